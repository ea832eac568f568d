#pragma once
// The rows of the GDI snapshot list without the window: one row per snapshot
// report of the document's snapshot list, read from the PS record store when
// the list asks for it; the row texts; the row searches the view
// synchronisation uses (by record index, by PC time refined by the time
// stamp); the buffer encoding the target database implies.
#include <cstdint>
#include <string>
#include <vector>

#include "Time.h"

class PS_Trc_PrimDB;
class TargetTypeDB;

struct GdiSnapshotRow {
    int64_t record = -1; // the report's record index
    uint32_t frameNumber = 0;
    uint32_t timeStamp = 0;
    int32_t status = 0;
    uint32_t n = 0; // normal mode's snapshot number (the buffer's first word)
    FileTime pcTime = 0;
};

class GdiSnapshotRows {
public:
    virtual ~GdiSnapshotRows() = default;
    virtual int64_t Count() const = 0;
    // False when the row's report cannot be fetched.
    virtual bool Fetch(int64_t row, GdiSnapshotRow& out) = 0;
};

// Over the PS record store and the snapshot list (record indexes). A fetch
// that fails or raises is a failed row.
class PsStoreGdiRows : public GdiSnapshotRows {
public:
    explicit PsStoreGdiRows(PS_Trc_PrimDB& store) : store_(store) {}
    void SetList(std::vector<int32_t> list) { list_ = std::move(list); }
    const std::vector<int32_t>& List() const { return list_; }
    int64_t Count() const override { return static_cast<int64_t>(list_.size()); }
    bool Fetch(int64_t row, GdiSnapshotRow& out) override;

private:
    PS_Trc_PrimDB& store_;
    std::vector<int32_t> list_;
};

// Column 0 "Frame #", 1 "Time", 2 "Status".
inline constexpr int kGdiListColumns = 3;
const char* GdiListColumnTitle(int column);
int GdiListDefaultWidth(int column);
std::string GdiRowText(const GdiSnapshotRow& row, int column);

// The row of a record index by bisection: the row of that index, else the
// last row below it (row 0 when it lies below the first); -1 when no row's
// report can be fetched.
int64_t FindGdiRowByRecord(GdiSnapshotRows& rows, int64_t record);
// The row of a PC time the same way; a time stamp other than -1 moves the
// row found to the reports of that stamp (compared unsigned).
int64_t FindGdiRowByPcTime(GdiSnapshotRows& rows, FileTime pcTime, int64_t timeStamp);

// A snapshot's buffers are run-length compressed when the target database's
// "tst_gdi_snapshot_report_struct" has a field "layer_count".
bool GdiBuffersCompressed(const TargetTypeDB& db);
