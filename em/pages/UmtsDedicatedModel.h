#pragma once
// What the "3G Dedicated" page shows of the UMTS connected mode: the service
// lamp's colour, the RRC state, carrier, power and SRNC texts, the serving
// cells and HSPA configuration, the cell lists by cell type, the GSM cells,
// the compressed-mode gaps and the radio bearers, then either (FDD) the
// F-DPCH slot formats, BLER and ACK rates, or (TD-SCDMA) the TD-SCDMA cells
// and the handover sequence, newest on top.
//
//   UmtsDedicatedModel model(tdd);
//   model.Refresh(decoder);  // copies under the decoder's lock
//   lamp.setColor(model.LampColour());
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "EmFormValues.h"
#include "EmValueGroups.h"

class EMInfoDecoder;

class UmtsDedicatedModel {
public:
    // Control ids of the texts.
    enum : int {
        kRrcState = 1556,
        kCarrier = 1608,
        kWorkingFreq = 1808,
        kTxPower = 1621,
        kSrnc = 1613,
        kCsOverHspa = 1818,
        kQam64 = 1846,
        kQam16 = 1847,
        kDtx = 1848,
        kDrx = 1849,
        kHsdschCell = 1841,
        kEdchCell = 1842,
        kSecondHsdsch = 1845,
        kDlMacType = 1843,
        kUlMacType = 1844,
    };
    static constexpr int kUmtsCellRows = 64;
    static constexpr int kGsmRows = 6;
    static constexpr int kGapRows = 6;
    static constexpr int kBearerRows = 8;
    static constexpr int kHandoverColumns = 8;
    // COLORREF values (red in the low byte) of the lamp.
    static constexpr uint32_t kWhite = 0xFFFFFF;

    struct Groups {
        Uas3gGeneralStatusInfo status;
        Em3gSharedValues shared;
        MemeEmUmtsCellStatusInfo cells;
        MemeEmGsmCellStatusInfo gsmCells;
        MemeEmHServingCellInfo hServing;
        UrrEmTgpsStatusInfo gaps;
        SlceEmPsDataRateInfo bearers;
        UrrEmUmtsSrncIdInfo srnc;
        RrceEmDchConfigInfo dch;
        RrceEmCsOverHspaInfo csOverHspa;
        Ul1EmHsDschConfigInfo hsdsch;
        Ul1EmEdchConfigInfo edch;
        Ul1EmCpcConfigInfo cpc;
        Ul1EmSecondaryHsConfigInfo secondaryHs;
        Ul1EmHsDschBlerInfo primaryBler;
        Ul1EmHsDschBlerInfo secondaryBler;
        Ul1EmEdchAckRateInfo ackRate;
        bool autoSwitch = false;
    };
    using HandoverRow = std::array<std::string, kHandoverColumns>;

    explicit UmtsDedicatedModel(bool tdd);
    static Groups Copy(const EMInfoDecoder& decoder);
    // The groups, then (TD-SCDMA) the handover records the list lacks.
    void Refresh(const EMInfoDecoder& decoder);
    void Show(const Groups& g);
    // records: the sequence's records from index first on, where first is
    // the list's row count, or the whole sequence when length (the
    // sequence's) is below it: a reset emptied the sequence since, and the
    // list is built again from it.
    void ShowHandovers(const std::vector<HandoverRecord>& records, size_t length);

    bool Tdd() const { return tdd_; }
    bool AutoSwitch() const { return autoSwitch_; }
    uint32_t LampColour() const { return lampColour_; }
    const EmFormValues& Texts() const { return texts_; }
    const EmGridValues& ActiveSet() const { return active_; }
    // The monitored set (FDD) or the TD-SCDMA cells.
    const EmGridValues& MonitoredSet() const { return monitored_; }
    const EmGridValues& DetectedSet() const { return detected_; }
    const EmGridValues& GsmCells() const { return gsm_; }
    const EmGridValues& Gaps() const { return gaps_; }
    const EmGridValues& Bearers() const { return bearers_; }
    // Row 0: "F-DPCH slot format", then RL0 to RL5.
    const EmGridValues& Fdpch() const { return fdpch_; }
    const EmGridValues& PrimaryBler() const { return primaryBler_; }
    const EmGridValues& SecondaryBler() const { return secondaryBler_; }
    const EmGridValues& AckRate() const { return ackRate_; }
    // Newest first.
    const std::vector<HandoverRow>& Handovers() const { return handovers_; }

    static const std::vector<const char*>& CellTitles(bool tdd);
    static const char* MeasurePurpose(uint32_t purpose);
    // Handover types 0 to 9; empty for others.
    static const char* HandoverType(int32_t type);
    // Lamp colours by service_status 0 to 4; false for others.
    static bool LampColourOf(uint32_t status, uint32_t& colour);

private:
    void ShowFdd(const Groups& g);
    void ShowTdd(const Groups& g);

    const bool tdd_;
    bool autoSwitch_ = false;
    uint32_t lampColour_ = kWhite;
    EmFormValues texts_;
    EmGridValues active_, monitored_, detected_, gsm_, gaps_, bearers_;
    EmGridValues fdpch_, primaryBler_, secondaryBler_, ackRate_;
    std::vector<HandoverRow> handovers_;
    uint64_t handoverGeneration_ = 0; // the decoder's lists generation they belong to
};
