#pragma once
// What the "2G Reselect" page shows: how the GSM stack in idle mode prepares
// and performs reselection to UMTS (progress, parameters and their source,
// candidates, UMTS neighbours) beside the GSM serving cell and six
// neighbours. The FDD and TD-SCDMA layouts differ in columns, rows and texts;
// a model keeps one for its life.
//
//   ReselectModel model(tdd);
//   model.Refresh(decoder);  // copies the groups under the decoder's lock
//   label->setText(model.Parameters().Progress());
#include "IratTables.h"

class EMInfoDecoder;

class ReselectModel {
public:
    using Groups = IratGroups;

    explicit ReselectModel(bool tdd);
    void Refresh(const EMInfoDecoder& decoder);
    void Show(const Groups& g);

    bool Tdd() const { return tdd_; }
    bool AutoSwitch() const { return autoSwitch_; }
    // Progress, source, the parameter row and its shown columns.
    const IratParameterRow& Parameters() const { return parameters_; }
    const EmGridValues& Candidates() const { return candidates_; }
    const EmGridValues& Neighbours() const { return neighbours_; }
    const EmGridValues& GsmCells() const { return gsmCells_; }

    static const std::vector<const char*>& CandidateTitles(bool tdd);
    static const std::vector<const char*>& NeighbourTitles(bool tdd);
    static const std::vector<IratProgressEntry>& ProgressTable(bool tdd);

private:
    void ShowFdd(const Groups& g);
    void ShowTdd(const Groups& g);

    const bool tdd_;
    bool autoSwitch_ = false;
    IratParameterRow parameters_;
    EmGridValues candidates_;
    EmGridValues neighbours_;
    EmGridValues gsmCells_;
};
