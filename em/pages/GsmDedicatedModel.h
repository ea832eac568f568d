#pragma once
// What the "2G Dedicated" page shows while the GSM stack holds a dedicated
// channel: the inter-RAT handover progress, the parameters of the FDD
// neighbour description and their source, the GSM serving cell with six
// neighbours and the first six UMTS neighbours. One layout (FDD).
#include "IratTables.h"

class EMInfoDecoder;

class GsmDedicatedModel {
public:
    // (The reselection candidates are not shown here.)
    using Groups = IratGroups;
    static constexpr int kUmtsRows = 6;

    GsmDedicatedModel();
    void Refresh(const EMInfoDecoder& decoder);
    void Show(const Groups& g);

    bool AutoSwitch() const { return autoSwitch_; }
    const IratParameterRow& Parameters() const { return parameters_; }
    const EmGridValues& Neighbours() const { return neighbours_; }
    const EmGridValues& GsmCells() const { return gsmCells_; }

    static const std::vector<const char*>& NeighbourTitles();
    static const std::vector<IratProgressEntry>& ProgressTable();

private:
    bool autoSwitch_ = false;
    IratParameterRow parameters_;
    EmGridValues neighbours_;
    EmGridValues gsmCells_;
};
