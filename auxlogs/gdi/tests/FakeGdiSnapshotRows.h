#pragma once
// Snapshot rows for the list's tests: reports at record indexes 10, 20, 30,
// 40 with PC times 100 .. 400, time stamps 5, 7, 7, 9, frame numbers 1000 ..
// 1003, status 1 but -1 for the last; rows listed in gone cannot be fetched.
#include <set>
#include <vector>

#include "GdiSnapshotRows.h"

class FakeGdiSnapshotRows : public GdiSnapshotRows {
public:
    FakeGdiSnapshotRows() {
        const uint32_t stamps[] = {5, 7, 7, 9};
        for (int i = 0; i < 4; ++i) {
            GdiSnapshotRow r;
            r.record = 10 * (i + 1);
            r.frameNumber = 1000u + static_cast<unsigned>(i);
            r.timeStamp = stamps[i];
            r.status = i == 3 ? -1 : 1;
            r.pcTime = 100u * static_cast<unsigned>(i + 1);
            list.push_back(r);
        }
    }
    int64_t Count() const override { return static_cast<int64_t>(list.size()); }
    bool Fetch(int64_t row, GdiSnapshotRow& out) override {
        if (row < 0 || row >= Count() || gone.count(row))
            return false;
        out = list[static_cast<size_t>(row)];
        return true;
    }
    std::vector<GdiSnapshotRow> list;
    std::set<int64_t> gone;
};
