#pragma once
// What the "3G Common" page shows: the UMTS access-stratum status labels,
// the service-state lamp, the serving and neighbour SIB boxes, the serving
// cell's PLMN boxes and the eight cell lists, all as texts by control id.
// The model keeps what it showed: a value outside a text table leaves the
// label, colour or cell as it was.
//
//   UasBasicModel model;
//   model.Refresh(decoder, tdd);   // copies the groups under the decoder's lock
//   label->setText(model.Labels().Text(UasBasicModel::kRrcState));
#include <cstdint>
#include <string>
#include <vector>

#include "EmFormValues.h"
#include "EmValueGroups.h"

class EMInfoDecoder;

class UasBasicModel {
public:
    // Labels of the page.
    enum : int {
        kServiceStatus = 1648,
        kRrcState = 1556,
        kSrnc = 1613,
        kCarrierFreq = 1608,
        kServingCell = 1609,
        kPrimaryFreq = 1810,
        kCellParamId = 1811,
        kWorkingFreq = 1808,
        kUppchPosition = 1812,
        kFachDrx = 1663,
        kCsOverHspa = 1813,
        kServingUarfcn = 1610,
        kServingPsc = 1611,
        kServingDeferred = 1617,
        kServingFinished = 1612,
        kNeighbourUarfcn = 1614,
        kNeighbourPsc = 1615,
        kNeighbourDeferred = 1661,
        kNeighbourFinished = 1616,
        kAutoSwitch = 1658,
        kFirstPlmn = 1649, // 1649 to 1654
    };
    // The lists.
    enum : int {
        kServingList = 1391,
        kUmtsNeighbourList = 1392,
        kGsmNeighbourList = 1396,
        kMeasRuleList = 1393,
        kServingParamList = 1618,
        kUmtsParamList = 1421,
        kGsmParamList = 1422,
        kPsList = 1619,
    };
    static constexpr int kSibBits = 19;
    static constexpr int kPlmnBoxes = 6;
    static constexpr uint32_t kWhite = 0xFFFFFF;

    UasBasicModel();

    // The groups the page shows, copied together.
    struct Groups {
        Uas3gGeneralStatusInfo general;
        SibeEm3gSibInfo sib;
        Em3gSharedValues shared;
        CsceEmServCellStatus serving;
        CsceEmNeighCellInfo neighbours;
        CsceEmRStatusInfo r;
        CsceEmHStatusInfo h;
        CsceEmApbcrStatusInfo apbcr;
        CsceEmMeasRuleInfo measRule;
        CsceEmMultiplePlmnInfo plmn;
        SlceEmPsDataRateInfo ps;
        uint16_t srnc = 0xFFFF;
        bool fachDrx = false;
        bool csOverHspa = false;
        bool autoSwitch = false;
    };
    // The groups, copied under the decoder's lock.
    static Groups Copy(const EMInfoDecoder& decoder);
    void Refresh(const EMInfoDecoder& decoder, bool tdd);
    // One refresh of everything the page shows (tdd: the TD-SCDMA layout).
    void Show(const Groups& g, bool tdd);

    // Labels (text), SIB and PLMN boxes (text and enabled state) by id.
    const EmFormValues& Labels() const { return labels_; }
    const EmFormValues& Boxes() const { return boxes_; }
    // The list of that id (an empty grid for another id).
    const EmGridValues& List(int id) const;
    uint32_t LampColour() const { return lamp_; }
    bool AutoSwitch() const { return autoSwitch_; }
    // Whether the neighbour lists are enabled.
    bool UmtsListEnabled() const { return umtsEnabled_; }
    bool GsmListEnabled() const { return gsmEnabled_; }

    // ------------------------------------------------ tables and rules
    // Null: the value leaves the label (or cell) as it was.
    static const char* RrcStateText(uint32_t state);
    // The lamp colour 0xRRGGBB of a service state; false for 5 or more.
    static bool LampColourOf(uint32_t serviceStatus, uint32_t& colour);
    // A PLMN's digits: 0-9, A-F, "*" for anything else; the sixth digit
    // omitted when it is 15.
    static std::string PlmnText(const PlmnRecord& plmn);
    static char PlmnDigit(uint8_t digit);
    // The serving (or neighbour) box of SIB bit n; 0 for a bit without box.
    static int SibBox(int bit, bool neighbour);
    static const char* SibLabel(int bit);
    static const char* CellTypeText(uint32_t v);
    static const char* ChanFailText(uint32_t v);
    static const char* MeasTargetText(uint32_t v);
    static const char* ApbcrEnabledText(uint32_t v);
    static const char* ApbMeasTargetText(uint32_t v);
    static const char* QualityMeasureText(uint32_t v);
    static const char* FreqBandText(uint32_t v); // null for 2 or more
    // Q12: v / 4096 with "%.1f".
    static std::string Q12(int32_t v);
    // The DRX cycle: "0.2" for 0, else 2^cycleLength / 100 with "%.2f".
    static std::string DrxCycleText(uint16_t cycleLength);
    // bit/s as kbit/s with "%.1f".
    static std::string RateText(uint32_t bitsPerSecond);
    // A frequency label: 0xFFFE null (unchanged), 0xFFFF the bare text,
    // else "<bare> %u".
    static const char* FrequencyLabel(uint16_t value, const char* bare, std::string& text);

    // The neighbour order: entry indexes in row order. Satisfied cells found
    // in the R list with chan_fail_type 0, then those with another type, both
    // by descending R value (equal values keep report order), then satisfied
    // cells not in the R list, then unsatisfied cells, both in report order.
    struct OrderEntry {
        bool satisfied;
        uint8_t cellidx;
    };
    static std::vector<int> NeighbourOrder(const std::vector<OrderEntry>& entries, const CsceEmRStatusInfo& r);

    // The columns of a list in a layout.
    static const std::vector<EmListColumn>& Columns(int listId, bool tdd);
    static int Rows(int listId);
    static const std::vector<int>& ListIds();

private:
    void ShowServingTexts(const Groups& g, bool tdd);
    void ShowSibBlock(const SibeEmSibStatus& s, uint32_t received, bool neighbour);
    void ShowServingList(const Groups& g, bool tdd);
    void ShowUmtsNeighbours(const Groups& g, bool tdd);
    void ShowGsmNeighbours(const Groups& g, bool tdd);
    void ShowMeasRule(const Groups& g, bool tdd);
    void ShowParameters(const Groups& g, bool tdd);
    void ShowPs(const Groups& g);
    EmGridValues& Grid(int id);

    EmFormValues labels_;
    EmFormValues boxes_;
    std::vector<std::pair<int, EmGridValues>> lists_;
    uint32_t lamp_ = kWhite;
    bool autoSwitch_ = false;
    bool umtsEnabled_ = true;
    bool gsmEnabled_ = true;
};
