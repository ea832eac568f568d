/*
 * Supplies the snapshot list with rows, column titles, widths and cell texts, and finds the row
 * for a record number or a time. Rows are fetched from the store on demand, and the searches use
 * only Count and Fetch. Both go through Bisect, which needs the rows in ascending order of the key
 * searched.
 */
#include "GdiSnapshotRows.h"

#include <functional>

#include "ByteStream.h"
#include "GdiSnapshotShow.h"
#include "PS_Trc_PrimDB.h"
#include "TargetTypeDB.h"

bool PsStoreGdiRows::Fetch(int64_t row, GdiSnapshotRow& out) {
    if (row < 0 || row >= Count())
        return false;
    PS_Trc_Prim record;
    try {
        if (!store_.GetRecord(list_[static_cast<size_t>(row)], record, false))
            return false;
    } catch (...) {
        // An exception from the store counts as an unreadable row, which the searches pass over;
        // out is still untouched here.
        return false;
    }
    out = GdiSnapshotRow{};
    out.record = list_[static_cast<size_t>(row)];
    out.frameNumber = record.frameNumber;
    out.timeStamp = record.timeStamp;
    out.status = static_cast<int32_t>(record.GdiStatus());
    // n is the first four bytes of the report, low byte first; a shorter report gives 0.
    out.n = record.GdiBufferLength() >= 4 ? LoadLe32(record.GdiBuffer()) : 0;
    out.pcTime = record.time;
    return true;
}

const char* GdiListColumnTitle(int column) {
    static const char* const kTitles[kGdiListColumns] = {"Frame #", "Time", "Status"};
    return column >= 0 && column < kGdiListColumns ? kTitles[column] : "";
}

int GdiListDefaultWidth(int column) {
    static const int kWidths[kGdiListColumns] = {100, 70, 200};
    return column >= 0 && column < kGdiListColumns ? kWidths[column] : 0;
}

std::string GdiRowText(const GdiSnapshotRow& row, int column) {
    switch (column) {
    case 0:
        // Shown as a signed number, so 0xFFFFFFFF reads as -1.
        return std::to_string(static_cast<int32_t>(row.frameNumber));
    case 1:
        return std::to_string(static_cast<int32_t>(row.timeStamp));
    case 2:
        return GdiReportStatusText(row.status, row.n);
    default:
        return {};
    }
}

namespace {

// Bisection over rows by a key taken from the row's report; a row that
// cannot be fetched is passed over downwards.
template <typename Key>
int64_t Bisect(GdiSnapshotRows& rows, Key target, const std::function<Key(const GdiSnapshotRow&)>& key) {
    int64_t lo = 0;
    int64_t hi = rows.Count() - 1;
    GdiSnapshotRow row;
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        // Tries lower rows until one can be fetched; -1 means that none from the middle down to
        // row 0 could be.
        int64_t at = mid;
        while (at >= 0 && !rows.Fetch(at, row))
            --at;
        if (at < 0)
            return -1;
        const Key value = key(row);
        // Among rows with equal keys, whichever is met first is returned, not necessarily the
        // lowest.
        if (value == target)
            return at;
        if (target < value)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    // Without an exact match the row below the target wins: for keys 10, 20, 30 and target 25, hi
    // ends on the row of 20. For target 5, hi ends at -1 and row 0 is returned.
    return hi >= 0 ? hi : lo;
}

} // namespace

int64_t FindGdiRowByRecord(GdiSnapshotRows& rows, int64_t record) {
    return Bisect<int64_t>(rows, record, [](const GdiSnapshotRow& r) { return r.record; });
}

int64_t FindGdiRowByPcTime(GdiSnapshotRows& rows, FileTime pcTime, int64_t timeStamp) {
    const int64_t found = Bisect<FileTime>(rows, pcTime, [](const GdiSnapshotRow& r) { return r.pcTime; });
    // A timeStamp of -1 asks for the PC time alone; otherwise the stamp refines the row found.
    if (found < 0 || timeStamp == -1)
        return found;
    const auto stamp = static_cast<uint32_t>(timeStamp);
    GdiSnapshotRow row;
    if (!rows.Fetch(found, row))
        return found;
    if (stamp < row.timeStamp) {
        // Back to the first row whose stamp is not above the one asked.
        for (int64_t i = found - 1; i >= 0; --i)
            if (rows.Fetch(i, row) && row.timeStamp <= stamp)
                return i;
    } else if (stamp > row.timeStamp) {
        // Forward to the first row whose stamp is not below it; the row
        // before that one.
        for (int64_t i = found + 1; i < rows.Count(); ++i)
            if (rows.Fetch(i, row) && row.timeStamp >= stamp)
                return i - 1;
    }
    // The stamp matches, or no row in that direction qualified: the PC time result stands.
    return found;
}

bool GdiBuffersCompressed(const TargetTypeDB& db) {
    // The database's definition decides, not the snapshot's bytes; an unknown struct counts as
    // uncompressed.
    const DataFormat* report = db.FindStruct("tst_gdi_snapshot_report_struct", false);
    return report && report->FindField("layer_count") != nullptr;
}
