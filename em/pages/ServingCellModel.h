#pragma once
// What the "Serving Cell" page shows: every box of the GSM serving cell's
// value groups as text by control id, the 8 x 8 carrier grid and the
// 32-row neighbour list.
//
//   ServingCellModel model;
//   model.Refresh(decoder);  // copies the groups under the decoder's lock
//   box->setText(model.Values().Text(ServingCellModel::kAcs));
#include "EmFormValues.h"
#include "EmValueGroups.h"

class EMInfoDecoder;
class TargetTypeDB;

class ServingCellModel {
public:
    // Control ids of the boxes the tests and the page name.
    enum : int {
        kChannelType = 1044,
        kAcs = 1109,
        kChannelMode = 1750,
        kImeisv = 1751,
        kServingArfcn = 1072,
        kRlaInDbm = 1095,
        kC1ServCell = 1080,
        kC2ServCell = 1081,
        kC31 = 1103,
        kC32 = 1104,
        kMsgType = 1075,
        kSupportedBand = 1747,
        kAmrCmr = 1077,
        kAmrCmc = 1088,
        kAmrCmiUplink = 1089,
        kAmrCmiDownlink = 1090,
        kAmrCi = 1085,
        kAmrIcm = 1086,
        kAmrAcs = 1087,
        kCarrierGrid = 1083,
        kNeighbourList = 1357,
    };
    static constexpr int kNeighbourRows = 32;
    static constexpr int kNeighbourColumns = 4; // Index, nc_arfcn, nc_info_status, nc_bsic

    // The groups the page shows, copied together.
    struct Groups {
        RrEmCellSelectParaInfo cellSelect;
        RrEmChannelDescrInfo channel;
        RrEmCtrlChannelDescrInfo ctrlChannel;
        RrEmRachCtrlParaInfo rach;
        RrEmLaiInfo lai;
        RrEmRadioLinkCounterInfo radioLink;
        RrEmControlMsgInfo controlMsg;
        RrEmMiInfo mi;
        RrEmSi2qInfo si2q;
        RrEmMeasurementReportInfo measurement;
    };

    ServingCellModel();
    // The groups, copied under the decoder's lock (held only for the copy).
    static Groups Copy(const EMInfoDecoder& decoder);
    // Copies the groups, then formats.
    void Refresh(const EMInfoDecoder& decoder);
    // Formats groups (the database gives the enumeration names; may be null).
    void Show(const Groups& groups, const TargetTypeDB* database);

    const EmFormValues& Values() const { return values_; }
    const EmGridValues& Carriers() const { return carriers_; }
    const EmGridValues& Neighbours() const { return neighbours_; }

    // The name tables of the page.
    static const char* MessageName(uint32_t msgType);
    static const char* ChannelModeName(uint32_t channelMode);
    // The longest of the names ChannelModeName gives.
    static const char* LongestChannelModeName();
    static const char* CodecName(int bit);

private:
    void ShowAmr(const RrEmMeasurementReportInfo& m);

    EmFormValues values_;
    EmGridValues carriers_{8, 8};
    EmGridValues neighbours_{kNeighbourRows, kNeighbourColumns};
};
