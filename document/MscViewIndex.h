#pragma once
// The rows of the message sequence chart of a log and the PS modules taking
// part in them. The document adds a row for every PS primitive it keeps (row
// n -> PS record number) with the record's source and destination module,
// writes the index into the log at every save ("info of Msc view") and reads
// it back when a log is opened, so that an opened log has its chart rows
// without reading every record.
//
// Block in the log, all 32-bit little-endian: row count R, R record numbers
// in row order, module count M, M module ids ascending (signed). A save
// writes only the rows added since the previous one, but always the whole
// module set.
//
// Not locked: the document's record lock guards it.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>

#include "PreparedEntries.h"
#include "SegmentedArray.h"

class MscViewIndex {
public:
    using ProgressCallback = std::function<void()>;

    MscViewIndex();

    // Inserts both module ids into the set and maps the next row to the
    // record number.
    void AddEntry(int32_t recordNumber, int32_t sourceModule, int32_t destModule);
    int32_t GetCount() const { return static_cast<int32_t>(rows_.Count()); }
    // The row's PS record number; -1 when the row does not exist.
    int32_t GetRecord(int32_t row) const;
    // The lowest row holding the record number; -1 when none (a linear scan,
    // for view synchronisation only).
    int32_t FindRow(int32_t recordNumber) const;
    // The module ids of the rows, ascending.
    const std::set<int32_t>& Modules() const { return modules_; }
    int32_t GetModuleCount() const { return static_cast<int32_t>(modules_.size()); }
    // No rows, no modules; the next row and both written counts 0.
    void Clear();

    // The callback runs after rows N + 1, 2N + 2 ... written or read. False,
    // and no change, for a null callback.
    bool SetProgressCallback(ProgressCallback callback, int32_t n);
    void ClearProgressCallback() { callback_ = nullptr; }

    // Bytes the next WriteToFile appends: 4 x (rows - rows written) +
    // 4 x module count + 8.
    int64_t GetWriteSize() const;
    // Appends a block of the rows not yet written and the module set at the
    // end of f. False for a null f or a failed seek or write (rows written
    // then stays).
    // With prepared (PrepareStep), the rows it holds are written as they
    // are and only the later ones encoded: the same block.
    bool WriteToFile(FILE* f, const PreparedEntries* prepared = nullptr);
    // Begins p from the rows written up to the rows now.
    void BeginPrepared(PreparedEntries& p) const { p.Begin(rowsWritten_, rows_.Count(), resets_); }
    // Encodes up to max more rows of p; true when p is complete.
    bool PrepareStep(PreparedEntries& p, int64_t max) const {
        return PrepareEntryStep(p, rows_, resets_, max);
    }
    // Reads a block at f's position and adds its rows (numbered after the
    // rows present) and modules. False for a null f or a short read; rows
    // and modules read before it stay.
    bool ReadFromFile(FILE* f);
    // Appends a block for a copy of the log whose PS records start at record
    // base: the rows not yet written this way, each record number less base
    // (rows below base, records before the copy, left out), and the given
    // module set. No progress. False for a null f or a failed seek or write
    // (the rebased count then stays).
    bool WriteRebased(FILE* f, int32_t base, const std::set<int32_t>& modules);

    int32_t RowsWritten() const { return rowsWritten_; }
    int32_t RowsWrittenRebased() const { return rowsWrittenRebased_; }
    // Puts both written counts back after a failed save or copy (never
    // forward), so the next one writes the same rows again.
    void RewindRowsWritten(int32_t rowsWritten, int32_t rowsWrittenRebased);
    // 4 bytes per row, a set node per module.
    int64_t GetMemorySize() const;

private:
    bool WriteBlock(FILE* f, int64_t from, int32_t base, const std::set<int32_t>& modules, bool withProgress,
                    const PreparedEntries* prepared = nullptr);

    SegmentedArray<int32_t> rows_; // row -> PS record number; rows numbered 0, 1, 2 ...
    uint64_t resets_ = 0; // how often Clear emptied the rows
    std::set<int32_t> modules_;
    int32_t progressStep_ = 0;
    ProgressCallback callback_;
    int32_t rowsWritten_ = 0;
    int32_t rowsWrittenRebased_ = 0;
};
