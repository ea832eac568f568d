#pragma once
// What the "Neighbor Cell + Serving Cell" page shows: a 34 x 11 grid with a
// header row and column, the serving cell in row 1 and up to 32 neighbours
// (rows 2 to 33) by the bits of their nc_info_status. Rows past the current
// neighbour count are emptied on every refresh, so no stale cell stays.
#include "EmFormValues.h"
#include "EmValueGroups.h"

class EMInfoDecoder;

class NeighborCellModel {
public:
    static constexpr int kRows = 34;
    static constexpr int kColumns = 11;
    enum Column : int { kArfcn = 1, kRssi, kC1, kC2, kOffset, kEbit, kBsic, kC31, kC32, kGprs };

    NeighborCellModel();
    void Refresh(const EMInfoDecoder& decoder);
    void Show(const RrEmMeasurementReportInfo& m);
    const EmGridValues& Grid() const { return grid_; }

private:
    EmGridValues grid_{kRows, kColumns};
};
