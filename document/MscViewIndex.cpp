/*
 * Keeps the chart rows as an append-only list of PS record numbers beside a set of module ids, and
 * moves both to and from log blocks. A normal save and a rebased copy share one block writer, but
 * each has its own count of rows already written, so neither takes rows away from the other. A
 * count moves up only after its whole block succeeded. The module set has no such count and goes
 * out in full each time.
 */
#include "MscViewIndex.h"

#include <algorithm>

#include "ByteStream.h"
#include "RecordIndexFormat.h"
#include "TableBlockIo.h"

namespace {

// Numbers moved between the file and memory per transfer.
constexpr int64_t kTransferNumbers = 1024;

} // namespace

MscViewIndex::MscViewIndex() = default;

void MscViewIndex::AddEntry(int32_t recordNumber, int32_t sourceModule, int32_t destModule) {
    modules_.insert(sourceModule);
    modules_.insert(destModule);
    rows_.Append(recordNumber);
}

int32_t MscViewIndex::GetRecord(int32_t row) const {
    if (row < 0 || row >= rows_.Count())
        return -1;
    return rows_.At(row);
}

int32_t MscViewIndex::FindRow(int32_t recordNumber) const {
    const int64_t count = rows_.Count();
    for (int64_t row = 0; row < count; ++row)
        if (rows_.At(row) == recordNumber)
            return static_cast<int32_t>(row);
    return -1;
}

void MscViewIndex::Clear() {
    rows_.Clear();
    // The row count alone cannot tell refilled rows from the old ones, so this number goes to the
    // prepared-entry calls along with it.
    ++resets_;
    modules_.clear();
    rowsWritten_ = 0;
    rowsWrittenRebased_ = 0;
}

bool MscViewIndex::SetProgressCallback(ProgressCallback callback, int32_t n) {
    if (!callback)
        return false;
    callback_ = std::move(callback);
    progressStep_ = n;
    return true;
}

int64_t MscViewIndex::GetWriteSize() const {
    // With 10 rows, 4 of them written, and 3 modules: 24 + 12 + 8 = 44 bytes, the 8 being the two
    // counts.
    return 4 * (rows_.Count() - rowsWritten_) + 4 * static_cast<int64_t>(modules_.size()) + 8;
}

int64_t MscViewIndex::GetMemorySize() const {
    // A set node holds the id beside three pointers and a colour.
    return 4 * rows_.Count() + 40 * static_cast<int64_t>(modules_.size());
}

bool MscViewIndex::WriteBlock(FILE* f, int64_t from, int32_t base, const std::set<int32_t>& modules,
                              bool withProgress, const PreparedEntries* prepared) {
    if (!f || fseeko(f, 0, SEEK_END) != 0)
        return false;
    const int64_t count = rows_.Count();
    // A copy leaves out the rows of records before its first one.
    const auto keep = [base](int32_t record) { return base <= 0 || record >= base; };
    // The row count precedes the rows in the block, so it must be known first. Without a base it
    // is a subtraction; with one, the rows are scanned: records 5, 12 and 14 with base 10 give 2,
    // stored as 2 and 4.
    int64_t kept = base <= 0 ? std::max<int64_t>(0, count - from) : 0;
    for (int64_t row = from; base > 0 && row < count; ++row)
        kept += keep(rows_.At(row)) ? 1 : 0;
    // Written before from moves past the prepared rows, so that they are counted too.
    if (!WriteLe32(f, static_cast<uint32_t>(kept)))
        return false;
    // Prepared rows are those of a save (no base).
    if (base <= 0 && (from = WritePreparedEntries(f, prepared, from, resets_, count)) < 0)
        return false;
    StepCounter step(withProgress ? &callback_ : nullptr, progressStep_);
    uint8_t buffer[4 * kTransferNumbers];
    int64_t n = 0;
    // Succeeds on an empty buffer and resets n, which lets the module ids reuse the buffer.
    auto flush = [&] {
        const bool ok = std::fwrite(buffer, 4, static_cast<size_t>(n), f) == static_cast<size_t>(n);
        n = 0;
        return ok;
    };
    for (int64_t row = from; row < count; ++row) {
        const int32_t record = rows_.At(row);
        if (!keep(record))
            continue;
        StoreLe32(buffer + 4 * n, static_cast<uint32_t>(record) - static_cast<uint32_t>(base));
        step.Tick();
        if (++n == kTransferNumbers && !flush())
            return false;
    }
    // The last partial batch of rows must reach the file before the module count, which bypasses
    // the buffer.
    if (!flush() || !WriteLe32(f, static_cast<uint32_t>(modules.size())))
        return false;
    for (const int32_t id : modules) {
        StoreLe32(buffer + 4 * n, static_cast<uint32_t>(id));
        if (++n == kTransferNumbers && !flush())
            return false;
    }
    return flush();
}

bool MscViewIndex::WriteToFile(FILE* f, const PreparedEntries* prepared) {
    if (!WriteBlock(f, rowsWritten_, 0, modules_, true, prepared))
        return false;
    rowsWritten_ = GetCount();
    return true;
}

bool MscViewIndex::WriteRebased(FILE* f, int32_t base, const std::set<int32_t>& modules) {
    if (!WriteBlock(f, rowsWrittenRebased_, base, modules, false))
        return false;
    // Rows left out for lying below base count as done too.
    rowsWrittenRebased_ = GetCount();
    return true;
}

void MscViewIndex::RewindRowsWritten(int32_t rowsWritten, int32_t rowsWrittenRebased) {
    // The minimum matters after a Clear: the counts are then 0, and an older, higher mark must not
    // skip new rows.
    rowsWritten_ = std::min(rowsWritten_, rowsWritten);
    rowsWrittenRebased_ = std::min(rowsWrittenRebased_, rowsWrittenRebased);
}

bool MscViewIndex::ReadFromFile(FILE* f) {
    uint32_t rows = 0;
    if (!f || !ReadLe32(f, &rows))
        return false;
    StepCounter step(&callback_, progressStep_);
    uint32_t modules = 0;
    const bool ok = ReadTableEntries(f, rows, 4,
                                     [&](const uint8_t* record) {
                                         rows_.Append(static_cast<int32_t>(LoadLe32(record)));
                                         step.Tick();
                                     }) &&
                    ReadLe32(f, &modules) && ReadTableEntries(f, modules, 4, [&](const uint8_t* id) {
                        modules_.insert(static_cast<int32_t>(LoadLe32(id)));
                    });
    if (ok)
        rowsWritten_ = GetCount();
    return ok;
}
