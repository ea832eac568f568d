/*
 * Formats a copy of the 3G groups as the labels, boxes and list grids of one page. Refresh takes
 * the copy and Show hands it to one helper per part of the page. The lists are written cell by
 * cell from the left, so each helper must put its cells in the order Columns gives for the same
 * list and the same tdd flag. Cell records carry only a cellidx, which is looked up in the R, H
 * and APBCR tables to fill the reselection columns. Fields with an unknown or "no change" value
 * keep what the previous Show left there.
 */
#include "UasBasicModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "EMInfoDecoder.h"
#include "EmPageFormat.h"

using EmFormat::Signed;
using EmFormat::Unsigned;

namespace {
// Writes the cells of one row from the left.
class UasRowWriter {
public:
    // Each writer starts at column 0 of its row. A cell without a value still needs a Put of an
    // empty text, or every later value of the row would land one column too far left.
    UasRowWriter(EmGridValues& grid, int row) : grid_(grid), row_(row) {}
    void Put(std::string text) { grid_.SetCell(row_, column_++, std::move(text)); }
    // A text of a table; null leaves the cell as it was.
    void PutOrKeep(const char* text) {
        // The column advances for null too, so that the ARFCN after an unknown frequency band
        // still lands in column 1.
        if (text)
            grid_.SetCell(row_, column_, text);
        ++column_;
    }

private:
    EmGridValues& grid_;
    int row_;
    int column_ = 0;
};

const char* UasTrueFalse(bool v) {
    return v ? "true" : "false";
}

// First match among the first min(count, slots) cells.
template <class List> const auto* UasLookUp(const List& list, uint8_t cellidx, size_t count) {
    using Cell = typename decltype(list.cells)::value_type;
    // The count comes from the report and may exceed the array, so the smaller of the two bounds
    // the search. Entries past the count are not looked at, even if their cellidx would match.
    const size_t n = std::min(count, list.cells.size());
    for (size_t i = 0; i < n; ++i)
        if (list.cells[i].cellidx == cellidx)
            return &list.cells[i];
    // The cast gives both returns the same pointer type; a bare nullptr would not fit the deduced
    // return type.
    return static_cast<const Cell*>(nullptr);
}

const CsceEmCellRStatus* UasLookUpR(const CsceEmRStatusInfo& r, uint8_t cellidx) {
    return UasLookUp(r, cellidx, r.cell_count);
}
const CsceEmCellHStatus* UasLookUpH(const CsceEmHStatusInfo& h, uint8_t cellidx) {
    return UasLookUp(h, cellidx, h.cell_count);
}

// CellType, R Value, Tresel, ChanFailType, then H Value.
void UasReselectionColumns(UasRowWriter& w, const UasBasicModel::Groups& g, uint8_t cellidx, bool withApbcr) {
    // Each of the three branches writes exactly four cells, and the H value always follows as the
    // fifth, so the columns after it do not move. The R table wins when it knows the cell. The
    // APBCR table is only a second choice for neighbours; it has no R value, so that cell stays
    // blank.
    if (const CsceEmCellRStatus* r = UasLookUpR(g.r, cellidx)) {
        w.Put(UasBasicModel::CellTypeText(r->celltype));
        w.Put(UasBasicModel::Q12(r->r_value));
        w.Put(Unsigned(static_cast<uint32_t>(r->Treselection)));
        w.Put(UasBasicModel::ChanFailText(r->chan_fail_type));
    } else if (const CsceEmCellApbcrStatus* a = withApbcr ? UasLookUp(g.apbcr, cellidx, g.apbcr.cells.size()) : nullptr) {
        w.Put(UasBasicModel::CellTypeText(a->celltype));
        w.Put("");
        w.Put(Signed(a->Treselection));
        w.Put(UasBasicModel::ChanFailText(a->chan_fail_type));
    } else {
        for (int i = 0; i < 4; ++i)
            w.Put("");
    }
    const CsceEmCellHStatus* h = UasLookUpH(g.h, cellidx);
    w.Put(h ? UasBasicModel::Q12(h->h_value) : std::string());
}

std::string UasHcsPrio(const UasBasicModel::Groups& g, uint8_t cellidx) {
    // A cell missing from the H table gives a blank priority, which keeps it apart from a real
    // priority of 0.
    const CsceEmCellHStatus* h = UasLookUpH(g.h, cellidx);
    return h ? Unsigned(h->HCS_PRIO) : std::string();
}

// ApbcrPriority, ThreshxHigh, ThreshxLow of a neighbour (FDD only).
void UasApbcrColumns(UasRowWriter& w, int32_t priority, uint8_t high, uint8_t low) {
    // A priority of -2 marks a cell without APBCR data. Its thresholds are then not shown either,
    // but three blanks are written to keep the row complete.
    if (priority == -2) {
        w.Put("");
        w.Put("");
        w.Put("");
        return;
    }
    w.Put(Signed(priority));
    w.Put(Unsigned(high));
    w.Put(Unsigned(low));
}

// UARFCN, CellParamId/PSC, (EcNo), RSCP, S satisfied, Srxlev, (Squal).
void UasCellColumns(UasRowWriter& w, const CsceEm3gCellValues& c, bool tdd) {
    w.Put(Unsigned(c.uarfcn_DL));
    w.Put(Unsigned(c.psc));
    // TDD rows leave out EcNo and Squal. They therefore have five cells here against seven for
    // FDD, and CellType follows in column 5 or column 7, as in the two column sets.
    if (!tdd)
        w.Put(UasBasicModel::Q12(c.ec_no));
    w.Put(UasBasicModel::Q12(c.rscp));
    w.Put(UasTrueFalse(c.is_s_criteria_satisfied));
    w.Put(UasBasicModel::Q12(c.srxlev));
    if (!tdd)
        w.Put(UasBasicModel::Q12(c.squal));
}

// The neighbour order of the first count cells.
template <class Cells> std::vector<int> UasOrderOf(const Cells& cells, size_t count, const CsceEmRStatusInfo& r) {
    std::vector<UasBasicModel::OrderEntry> entries;
    // Every cell is added, satisfied or not, so that position k in the entries equals index k in
    // the report. The callers use the returned numbers directly as indexes into the same array.
    for (size_t k = 0; k < std::min(count, cells.size()); ++k)
        entries.push_back({cells[k].is_s_criteria_satisfied, cells[k].cellidx});
    return UasBasicModel::NeighbourOrder(entries, r);
}

template <size_t N> const char* UasTableText(const char* const (&texts)[N], uint32_t v, const char* other) {
    // The value is unsigned, so one comparison covers the whole range. Values past the table give
    // the caller's own fallback, which may be null.
    return v < N ? texts[v] : other;
}
} // namespace

UasBasicModel::UasBasicModel() {
    // Each grid gets the wider of its TDD and FDD column sets, so one grid serves both modes. The
    // GSM neighbour list, for example, has 12 columns for TDD and 15 for FDD and is created with
    // 15.
    for (int id : ListIds())
        lists_.emplace_back(id, EmGridValues(Rows(id), static_cast<int>(std::max(Columns(id, true).size(),
                                                                                   Columns(id, false).size()))));
    // The boxes start empty and disabled until a Show fills them. SibBox gives 0 for a bit without
    // a box, and such bits are passed over.
    for (int bit = 0; bit < kSibBits; ++bit)
        for (bool neighbour : {false, true})
            if (int box = SibBox(bit, neighbour))
                boxes_.SetOrDisable(box, false, "");
    for (int i = 0; i < kPlmnBoxes; ++i)
        boxes_.SetOrDisable(kFirstPlmn + i, false, "");
}

// ------------------------------------------------------------------ tables

const char* UasBasicModel::RrcStateText(uint32_t state) {
    static const char* const texts[] = {
        "RRC State : Idle",
        "RRC State : CELL_FACH",
        "RRC State : CELL_PCH",
        "RRC State : URA_PCH",
        "RRC State : CELL_DCH",
        "RRC State : Inactive",
        "RRC State : No Change",
        "RRC State : CELL_FACH_HSDPA",
        "RRC State : CELL_PCH_HSDPA_DATA",
        "RRC State : CELL_PCH_HSDPA_PAGING",
        "RRC State : URA_PCH_HSDPA_PAGING",
        "RRC State : CELL_FACH_HSUPA",
        "RRC State : CELL_PCH_HSUPA_DATA",
        "RRC State : CELL_PCH_READYtoHSPA",
    };
    // States past the table give null, and Show then leaves the RRC label with its last text.
    return UasTableText(texts, state, nullptr);
}

bool UasBasicModel::LampColourOf(uint32_t serviceStatus, uint32_t& colour) {
    static constexpr uint32_t colours[] = {0x00FF00, 0xFFFF00, 0xFF8000, 0xFF0000, 0xFFFFFF};
    // On an unknown status the caller's colour is left untouched. Show ignores the result and
    // passes lamp_ itself, so the lamp keeps its last colour.
    if (serviceStatus >= std::size(colours))
        return false;
    colour = colours[serviceStatus];
    return true;
}

char UasBasicModel::PlmnDigit(uint8_t digit) {
    if (digit <= 9)
        return static_cast<char>('0' + digit);
    // Values 10 to 15 become hexadecimal letters, so 12 gives C. Anything larger does not fit a
    // digit and gives an asterisk.
    if (digit <= 15)
        return static_cast<char>('A' + (digit - 10));
    return '*';
}

std::string UasBasicModel::PlmnText(const PlmnRecord& p) {
    std::string text;
    for (uint8_t d : {p.mcc1, p.mcc2, p.mcc3, p.mnc1, p.mnc2})
        text += PlmnDigit(d);
    // A third MNC digit of 15 means that the MNC has two digits. The digits 2, 6, 2, 0, 1 with 15
    // give "26201", and with 0 instead of 15 they give "262010". The text therefore has at least
    // five characters and is never empty.
    if (p.mnc3 != 15)
        text += PlmnDigit(p.mnc3);
    return text;
}

namespace {
struct UasSibEntry {
    const char* label;
    int serving;
    int neighbour;
};
// The position in this table is the bit number in the scheduled and received masks, so entries
// must not be sorted or removed. SIB18 stands at bit 12 before SIB16 at bit 14, and the null entry
// holds the place of bit 13, which has no box.
const UasSibEntry kUasSibs[UasBasicModel::kSibBits] = {
    {"MIB", 1620, 1634},       {"SB1", 1621, 1635},       {"SB2", 1622, 1636},   {"SIB1", 1623, 1637},
    {"SIB2", 1624, 1638},      {"SIB3", 1625, 1639},      {"SIB4", 1626, 1640},  {"SIB5", 1627, 1641},
    {"SIB6", 1628, 1642},      {"SIB7", 1629, 1643},      {"SIB11", 1630, 1644}, {"SIB12", 1631, 1645},
    {"SIB18", 1633, 1647},     {nullptr, 0, 0},           {"SIB16", 1632, 1646}, {"SIB5bits", 1655, 1660},
    {"SIB11bits", 1656, 1662}, {"SIB19", 1659, 1664},     {"SIB20", 1657, 1665},
};
} // namespace

int UasBasicModel::SibBox(int bit, bool neighbour) {
    // A result of 0 stands for "no box", both for a bit outside the table and for the empty entry.
    // Callers must test for it before using the id.
    if (bit < 0 || bit >= kSibBits)
        return 0;
    return neighbour ? kUasSibs[bit].neighbour : kUasSibs[bit].serving;
}

const char* UasBasicModel::SibLabel(int bit) {
    return bit >= 0 && bit < kSibBits ? kUasSibs[bit].label : nullptr;
}

const char* UasBasicModel::CellTypeText(uint32_t v) {
    static const char* const texts[] = {"unknown",             "ServCell",           "IntraFreq NeighCell",
                                        "InterFreq NeighCell", "InterRAT NeighCell", "Detected NieghCell"};
    return UasTableText(texts, v, "unknown");
}

const char* UasBasicModel::ChanFailText(uint32_t v) {
    static const char* const texts[] = {"Normal", "BCH failure", "Attempt failure", "unknown", "MainCH failure"};
    return UasTableText(texts, v, "unknown");
}

const char* UasBasicModel::MeasTargetText(uint32_t v) {
    // The index works as a mask: 1 adds intra-frequency, 2 inter-frequency and 4 inter-RAT cells.
    // A value of 5 is 4 + 1 and gives "Serv with IntraFreq/InterRAT Cell".
    static const char* const texts[] = {"Serv Cell only",
                                        "Serv with IntraFreq Cell",
                                        "Serv with InterFreq Cell",
                                        "Serv with Intra/InterFreq Cell",
                                        "Serv with InterRAT Cell",
                                        "Serv with IntraFreq/InterRAT Cell",
                                        "Serv with InterFreq/InterRAT Cell",
                                        "Serv with Intra/InterFreq/InterRAT Cell"};
    return UasTableText(texts, v, "unknown");
}

const char* UasBasicModel::ApbcrEnabledText(uint32_t v) {
    static const char* const texts[] = {"unknown", "MEAS_RULE", "MEAS_RULE_AND_APB_H_PRIO",
                                        "MEAS_RULE_AND_APB_ALL_PRIO"};
    return UasTableText(texts, v, "unknown");
}

const char* UasBasicModel::ApbMeasTargetText(uint32_t v) {
    // Also a mask, with 1 for intra-frequency, 2 for inter-frequency, 4 for GSM and 8 for LTE. A
    // value of 12 is 8 + 4 and gives "GSM/LTE Cell", so the order of the sixteen texts is fixed.
    static const char* const texts[] = {"None cell",
                                        "IntraFreq Cell",
                                        "InterFreq Cell",
                                        "Intra/InterFreq Cell",
                                        "GSM Cell",
                                        "IntraFreq/GSM Cell",
                                        "InterFreq/GSM Cell",
                                        "Intra/InterFreq/GSM Cell",
                                        "LTE Cell",
                                        "IntraFreq/LTE Cell",
                                        "InterFreq/LTE Cell",
                                        "IntraFreq/interFreq/LTE Cell",
                                        "GSM/LTE Cell",
                                        "IntraFreq/GSM/LTE Cell",
                                        "InterFreq/GSM/LTE Cell",
                                        "Intra/InterFreq/GSM/LTE Cell"};
    return UasTableText(texts, v, "unknown");
}

const char* UasBasicModel::QualityMeasureText(uint32_t v) {
    static const char* const texts[] = {"RSCP", "EcN0"};
    return UasTableText(texts, v, "unknow");
}

const char* UasBasicModel::FreqBandText(uint32_t v) {
    static const char* const texts[] = {"1800Band", "1900Band"};
    // Unlike most tables here this one falls back to null, which the list writers hand to
    // PutOrKeep.
    return UasTableText(texts, v, nullptr);
}

std::string UasBasicModel::Q12(int32_t v) {
    char text[32];
    // The values are fixed point with 12 fraction bits, so 4096 stands for 1.0, and -6144 gives
    // "-1.5".
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v) / 4096.0);
    return text;
}

std::string UasBasicModel::DrxCycleText(uint16_t cycleLength) {
    // The length is an exponent: 7 gives 2^7 / 100 and thus "1.28". Zero is a case of its own,
    // since the formula would give "0.01" for it.
    if (cycleLength == 0)
        return "0.2";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", std::ldexp(1.0, cycleLength) / 100.0);
    return text;
}

std::string UasBasicModel::RateText(uint32_t bitsPerSecond) {
    char text[32];
    // The rate is shown in thousands with one decimal, so 384000 gives "384.0".
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bitsPerSecond) / 1000.0);
    return text;
}

const char* UasBasicModel::FrequencyLabel(uint16_t value, const char* bare, std::string& text) {
    // Two values are reserved. 0xFFFE returns null, which tells the caller to leave the label
    // alone, and 0xFFFF gives the bare text without a number. Any other value is appended after a
    // space, so 10700 gives "Carrier Freq : 10700". The returned pointer refers to the caller's
    // string and lasts only until that string changes or goes away.
    if (value == 0xFFFE)
        return nullptr;
    text = bare;
    if (value != 0xFFFF) {
        text += ' ';
        text += std::to_string(value);
    }
    return text.c_str();
}

std::vector<int> UasBasicModel::NeighbourOrder(const std::vector<OrderEntry>& entries, const CsceEmRStatusInfo& r) {
    struct Ranked {
        int index;
        float rValue;
    };
    // The result joins four groups: usable cells by falling R value, cells with a channel failure
    // by falling R value, cells the R table does not know, and cells that miss the S criteria.
    // Take cell 0 with R 2.0, cell 1 with R 5.0 and a failure, cell 2 with R 3.0 and cell 3
    // unsatisfied: the order is 2, 0, 1, 3.
    std::vector<Ranked> normal, failed;
    std::vector<int> notInR, unsatisfied;
    // A new entry goes before the first of its group with a strictly smaller
    // R value, so equal values keep report order.
    const auto insertRanked = [](std::vector<Ranked>& group, Ranked e) {
        const auto at = std::find_if(group.begin(), group.end(), [&](const Ranked& o) { return o.rValue < e.rValue; });
        group.insert(at, e);
    };
    for (size_t k = 0; k < entries.size(); ++k) {
        const int index = static_cast<int>(k);
        // This test comes before the lookup, so an unsatisfied cell ends up in the last group even
        // when it has a high R value.
        if (!entries[k].satisfied) {
            unsatisfied.push_back(index);
            continue;
        }
        const CsceEmCellRStatus* found = UasLookUpR(r, entries[k].cellidx);
        if (!found) {
            notInR.push_back(index);
            continue;
        }
        const Ranked e{index, static_cast<float>(found->r_value) / 4096.0f};
        // The failure type picks the group before R is compared, so a failed cell never ranks
        // above a normal one.
        insertRanked(found->chan_fail_type == 0 ? normal : failed, e);
    }
    std::vector<int> order;
    order.reserve(entries.size());
    for (const auto* group : {&normal, &failed})
        for (const Ranked& e : *group)
            order.push_back(e.index);
    // The last two groups keep report order. Each input index has gone into exactly one group, so
    // the result is as long as the input and holds every index once.
    order.insert(order.end(), notInR.begin(), notInR.end());
    order.insert(order.end(), unsatisfied.begin(), unsatisfied.end());
    return order;
}

// ------------------------------------------------------------------ lists

const std::vector<int>& UasBasicModel::ListIds() {
    // The constructor creates one grid per id in this list, and Grid and List find only those. A
    // new list must be added here as well as in Rows and Columns. The serving list comes first,
    // which matters for the fallback in Grid.
    static const std::vector<int> ids = {kServingList,      kUmtsNeighbourList, kGsmNeighbourList, kMeasRuleList,
                                         kServingParamList, kUmtsParamList,     kGsmParamList,     kPsList};
    return ids;
}

int UasBasicModel::Rows(int listId) {
    // The neighbour lists have 16 rows but their parameter lists only 8, so ShowParameters may
    // show fewer cells than the neighbour lists do. The remaining lists describe a single cell or
    // rule and have one row, apart from the PS list with 4.
    switch (listId) {
    case kUmtsNeighbourList:
    case kGsmNeighbourList:
        return 16;
    case kUmtsParamList:
    case kGsmParamList:
        return 8;
    case kPsList:
        return 4;
    default:
        return 1;
    }
}

const std::vector<EmListColumn>& UasBasicModel::Columns(int listId, bool tdd) {
    using C = std::vector<EmListColumn>;
    // The order of the entries is a contract with the Show helpers, which write by position and
    // not by title. A column added, moved or dropped here needs the same change in the helper that
    // fills the list, for the same mode.
    static const C servingTdd = {{"UARFCN", 60},      {"CellParamId", 60}, {"RSCP", 45},    {"S satisfied", 45},
                                 {"Srxlev", 45},      {"CellType", 110},   {"R Value", 60}, {"Tresel_s", 65},
                                 {"ChanFailType", 85}, {"H Value", 60}};
    static const C servingFdd = {{"UARFCN", 55},        {"PSC", 35},          {"EcNo", 40},         {"RSCP", 45},
                                 {"S satisfied", 45},   {"Srxlev", 45},       {"Squal", 45},        {"CellType", 60},
                                 {"R Value", 55},       {"Tresel_s", 60},     {"ChanFailType", 80}, {"H Value", 50},
                                 {"ApbcrPriority", 75}, {"SprioSearch1", 55}, {"SprioSearch2", 55},
                                 {"ThreshservLow", 85}, {"CsgId", 40}};
    static const C umtsTdd = {{"UARFCN", 60},      {"CellParamId", 60}, {"RSCP", 45},    {"S satisfied", 45},
                              {"Srxlev", 45},      {"CellType", 110},   {"R Value", 60}, {"Tresel_acc", 65},
                              {"ChanFailType", 85}, {"H Value", 60}};
    static const C umtsFdd = {{"UARFCN", 55},      {"PSC", 35},           {"EcNo", 40},          {"RSCP", 45},
                              {"S satisfied", 45}, {"Srxlev", 45},        {"Squal", 45},         {"CellType", 60},
                              {"R Value", 55},     {"Tresel_acc", 70},    {"ChanFailType", 80},  {"H Value", 55},
                              {"ApbcrPriority", 75}, {"ThreshxHigh", 75}, {"ThreshxLow", 75}};
    static const C gsmTdd = {{"FreqBand", 60},     {"ARFCN", 50},  {"BSIC", 40},          {"RSSI", 40},
                             {"S satisfied", 45},  {"Srxlev", 45}, {"BSIC Verified", 60}, {"CellType", 60},
                             {"R Value", 55},      {"Tresel_acc", 70}, {"ChanFailType", 80}, {"H Value", 55}};
    // Built from gsmTdd, which must therefore be defined above it. The three APBCR columns go at
    // the end, matching ShowGsmNeighbours, which writes them last and only for FDD.
    static const C gsmFdd = [] {
        C c = gsmTdd;
        c.insert(c.end(), {{"ApbcrPriority", 75}, {"ThreshxHigh", 75}, {"ThreshxLow", 75}});
        return c;
    }();
    static const C ruleTdd = {{"Sx(Srxlev)", 70},   {"Sintra_search", 80}, {"Sinter_search", 80},
                              {"Ssearch_hcs", 80},  {"Ssearch_rat", 80},   {"Shcs,rat", 80},
                              {"Slimit,search_rat", 100}, {"Meas Target Type", 120}};
    static const C ruleFdd = {{"Sx(Squal)", 65},          {"Sintra_search", 70},       {"Sinter_search", 70},
                              {"Ssearch_hcs", 70},        {"Ssearch_rat", 60},         {"Shcs,rat", 55},
                              {"Slimit,search_rat", 95},  {"MeasTargetType", 80},      {"Apbcr_enabled_type", 90},
                              {"ApbMeasTargetCells", 90}, {"Is_gsm_apbcr_enabled", 60}, {"Apbcr_uarfcn[0]", 60},
                              {"Apbcr_uarfcn[1]", 60}};
    // From here on the second number of each column is negative and equals minus the number of
    // columns in its list: -3 for three columns, -5 for five. Adding a column means changing every
    // entry of that list to keep this pattern.
    static const C servParamTdd = {{"DRXCL", -3}, {"Qrxlevmin", -3}, {"HCS_PRIO_s", -3}};
    static const C servParamFdd = {
        {"DRXCL", -5}, {"QualityMeasure", -5}, {"Qualmin", -5}, {"Qrxlevmin", -5}, {"HCS_PRIO_s", -5}};
    static const C umtsParamTdd = {{"UARFCN", -4}, {"CellParamId", -4}, {"Qrxlevmin", -4}, {"HCS_PRIO_n", -4}};
    static const C umtsParamFdd = {
        {"UARFCN", -5}, {"PSC", -5}, {"Qualmin", -5}, {"Qrxlevmin", -5}, {"HCS_PRIO_n", -5}};
    static const C gsmParam = {
        {"FreqBand", -5}, {"ARFCN", -5}, {"BSIC", -5}, {"Qrxlevmin", -5}, {"HCS_PRIO_n", -5}};
    static const C ps = {{"RAB Id", -4}, {"RB Id", -4}, {"DL rate", -4}, {"UL rate", -4}};
    // The function returns a reference, so the answer for an unknown id has to be a static object
    // as well.
    static const C none;
    switch (listId) {
    case kServingList:
        return tdd ? servingTdd : servingFdd;
    case kUmtsNeighbourList:
        return tdd ? umtsTdd : umtsFdd;
    case kGsmNeighbourList:
        return tdd ? gsmTdd : gsmFdd;
    case kMeasRuleList:
        return tdd ? ruleTdd : ruleFdd;
    case kServingParamList:
        return tdd ? servParamTdd : servParamFdd;
    case kUmtsParamList:
        return tdd ? umtsParamTdd : umtsParamFdd;
    case kGsmParamList:
        return gsmParam;
    case kPsList:
        return ps;
    default:
        return none;
    }
}

const EmGridValues& UasBasicModel::List(int id) const {
    // A static empty grid lets an unknown id return a valid reference, so callers need no null
    // check.
    static const EmGridValues none;
    for (const auto& [listId, grid] : lists_)
        if (listId == id)
            return grid;
    return none;
}

EmGridValues& UasBasicModel::Grid(int id) {
    for (auto& [listId, grid] : lists_)
        if (listId == id)
            return grid;
    // An id left out of ListIds would end up here and write into the serving list's grid.
    return lists_.front().second; // every list id has its grid
}

// ------------------------------------------------------------------ refresh

UasBasicModel::Groups UasBasicModel::Copy(const EMInfoDecoder& decoder) {
    Groups g;
    // The callback only copies, and all formatting happens later on the copy. Since all groups are
    // taken in one callback, the cellidx values of the cells and of the R, H and APBCR tables
    // belong together.
    decoder.WithGroups([&g](const EmValueGroups& v) {
        g.general = v.uas3gGeneralStatus;
        g.sib = v.sib3g;
        g.shared = v.shared3g;
        g.serving = v.csceServCell.serv_cell;
        g.neighbours = v.csceNeighCell;
        g.r = v.csceRStatus;
        g.h = v.csceHStatus;
        g.apbcr = v.csceApbcrStatus;
        g.measRule = v.csceMeasRule;
        g.plmn = v.csceMultiplePlmn;
        g.ps = v.slcePsDataRate;
        g.srnc = v.urrSrncId.srnc;
        g.fachDrx = v.rrceFachConfig.eDRXcfgStatus;
        g.csOverHspa = v.rrceCsOverHspa.cs_over_hspa_status;
    });
    // The page switch setting is not one of the value groups, so it is asked for separately after
    // the callback has returned.
    g.autoSwitch = decoder.AutoPageSwitch();
    return g;
}

void UasBasicModel::Refresh(const EMInfoDecoder& decoder, bool tdd) {
    Show(Copy(decoder), tdd);
}

void UasBasicModel::Show(const Groups& g, bool tdd) {
    ShowServingTexts(g, tdd);
    ShowParameters(g, tdd);
    // An id of 0xFFFF means that no SRNC is known.
    labels_.Set(kSrnc, g.srnc == 0xFFFF ? std::string("SRNC ID: N/A") : "SRNC ID: " + Signed(g.srnc));
    autoSwitch_ = g.autoSwitch;
    LampColourOf(g.general.service_status, lamp_);
    if (const char* rrc = RrcStateText(g.general.umts_rrc_state))
        labels_.Set(kRrcState, rrc);
    labels_.Set(kFachDrx, g.fachDrx ? "FACH DRX: on" : "FACH DRX: off");
    labels_.Set(kCsOverHspa, g.csOverHspa ? "CS over HSPA: on" : "CS over HSPA: off");
    // The current SIB record and the serving mask fill the serving boxes, the pending pair the
    // neighbour boxes. Each record must stay with its own mask, since the ticks combine both.
    ShowSibBlock(g.sib.current, g.shared.servingSibMask, false);
    ShowSibBlock(g.sib.pending, g.shared.pendingSibMask, true);
    // The PLMN boxes are written for FDD only; with tdd set they keep their state.
    if (!tdd) {
        for (int i = 0; i < kPlmnBoxes; ++i) {
            // Both the reported count and the array size are checked before the access. Boxes past
            // either end get an empty text, which also disables them, so entries from a longer
            // earlier list disappear.
            const std::string text =
                i < g.plmn.multi_plmn_count && static_cast<size_t>(i) < g.plmn.multi_plmn_id.size()
                    ? PlmnText(g.plmn.multi_plmn_id[static_cast<size_t>(i)])
                    : std::string();
            boxes_.SetOrDisable(kFirstPlmn + i, !text.empty(), text);
        }
    }
    ShowServingList(g, tdd);
    gsmEnabled_ = g.shared.measTgtCellsBit2;
    umtsEnabled_ = g.shared.measTgtCellsLow;
    ShowUmtsNeighbours(g, tdd);
    ShowGsmNeighbours(g, tdd);
    ShowMeasRule(g, tdd);
    ShowPs(g);
}

void UasBasicModel::ShowServingTexts(const Groups& g, bool tdd) {
    struct Item {
        int id;
        uint16_t value;
        const char* bare;
    };
    // The two modes use different labels. The PSC field is shown as the cell parameter id for TDD
    // and as the serving cell for FDD, and only TDD has the working frequency and the UpPCH
    // position.
    const std::vector<Item> items =
        tdd ? std::vector<Item>{{kPrimaryFreq, g.shared.campedUarfcn, "Primary Freq :"},
                                {kCellParamId, g.general.psc, "Cell Param Id :"},
                                {kWorkingFreq, g.general.workingFreq, "Working Freq :"},
                                {kUppchPosition, g.general.uppch_Position, "UpPCH Position :"}}
            : std::vector<Item>{{kCarrierFreq, g.shared.campedUarfcn, "Carrier Freq :"},
                                {kServingCell, g.general.psc, "Serving Cell :"}};
    for (const Item& item : items) {
        std::string text;
        // For a value of 0xFFFE the label is not set at all and keeps its earlier text.
        if (!FrequencyLabel(item.value, item.bare, text))
            continue;
        // The carrier label's bare text is the dialog's own, misspelt.
        if (item.id == kCarrierFreq && item.value == 0xFFFF)
            text = "Carrirer Freq :";
        labels_.Set(item.id, text);
    }
}

void UasBasicModel::ShowSibBlock(const SibeEmSibStatus& s, uint32_t received, bool neighbour) {
    labels_.Set(neighbour ? kNeighbourUarfcn : kServingUarfcn, "UARFCN : " + Unsigned(s.uarfcn_DL));
    labels_.Set(neighbour ? kNeighbourPsc : kServingPsc, "PSC : " + Unsigned(s.psc));
    const int deferred = neighbour ? kNeighbourDeferred : kServingDeferred;
    // Only 1 and 2 have a text. With any other value the label keeps what it showed before.
    if (s.deferredSIB11_ongoing == 1)
        labels_.Set(deferred, "Deferred SIB 11/11bis/12 : ongoing");
    else if (s.deferredSIB11_ongoing == 2)
        labels_.Set(deferred, "Deferred SIB 11/11bis/12 : done");
    labels_.Set(neighbour ? kNeighbourFinished : kServingFinished,
                s.is_finished ? "Finished : ture" : "Finished : false");
    for (int bit = 0; bit < kSibBits; ++bit) {
        const int box = SibBox(bit, neighbour);
        if (!box)
            continue;
        const uint32_t mask = 1u << bit;
        // The scheduled mark must come first, because the received mark then replaces it. With
        // scheduled bits 0x9 and received bits 0x1, the MIB box shows V, the SIB1 box shows the
        // dash and the other boxes are disabled.
        boxes_.SetOrDisable(box, (s.Sib_Scheduled & mask) != 0, "      -");
        if (received & mask)
            boxes_.Set(box, "      V");
    }
}

void UasBasicModel::ShowServingList(const Groups& g, bool tdd) {
    const CsceEmServCellStatus& s = g.serving;
    UasRowWriter w(Grid(kServingList), 0);
    UasCellColumns(w, s, tdd);
    // The serving cell is looked up in the R table only; without an entry there its four cells
    // stay blank.
    UasReselectionColumns(w, g, s.cellidx, false);
    if (tdd)
        return;
    // Without APBCR data four blanks take the place of the priority, the two search values and the
    // threshold, so that CsgId still lands in the last column.
    if (s.apbcr_priority == -2) {
        for (int i = 0; i < 4; ++i)
            w.Put("");
    } else {
        w.Put(Signed(s.apbcr_priority));
        w.Put(Unsigned(s.sprio_search1));
        w.Put(Unsigned(s.sprio_search2));
        w.Put(Unsigned(s.threshserv_low));
    }
    // All bits set mean that the cell has no CSG id, which gives a blank cell.
    w.Put(s.csg_id == 0xFFFFFFFFu ? std::string() : Unsigned(s.csg_id));
}

void UasBasicModel::ShowUmtsNeighbours(const Groups& g, bool tdd) {
    EmGridValues& grid = Grid(kUmtsNeighbourList);
    // Rows follow the ranking and not the report, so row and order[row] must not be mixed up: the
    // first picks the grid line, the second the cell record.
    const std::vector<int> order = UasOrderOf(g.neighbours.neigh_cells, g.neighbours.neigh_cells_count, g.r);
    for (size_t row = 0; row < order.size(); ++row) {
        const CsceEmNeighCellStatus& c = g.neighbours.neigh_cells[static_cast<size_t>(order[row])];
        UasRowWriter w(grid, static_cast<int>(row));
        UasCellColumns(w, c, tdd);
        UasReselectionColumns(w, g, c.cellidx, true);
        if (!tdd)
            UasApbcrColumns(w, c.apbcr_priority, c.threshx_high, c.threshx_low);
    }
    // Done after the new rows are written and starting at the first unused one, so that a list
    // shorter than the last one leaves no old cells behind.
    grid.ClearRows(static_cast<int>(order.size()), 0);
}

void UasBasicModel::ShowGsmNeighbours(const Groups& g, bool tdd) {
    EmGridValues& grid = Grid(kGsmNeighbourList);
    const std::vector<int> order = UasOrderOf(g.neighbours.GSM_neigh_cells, g.neighbours.GSM_neigh_cells_count, g.r);
    for (size_t row = 0; row < order.size(); ++row) {
        const CsceEm2gNeighCellStatus& c = g.neighbours.GSM_neigh_cells[static_cast<size_t>(order[row])];
        UasRowWriter w(grid, static_cast<int>(row));
        // Seven cells of the GSM cell's own come first, then the five reselection columns, and for
        // FDD the three APBCR columns, which makes the 15 of gsmFdd.
        w.PutOrKeep(FreqBandText(c.freq_band));
        w.Put(Unsigned(c.arfcn));
        w.Put(Unsigned(c.bsic));
        w.Put(Q12(c.rssi));
        w.Put(UasTrueFalse(c.is_s_criteria_satisfied));
        w.Put(Q12(c.srxlev));
        w.Put(UasTrueFalse(c.is_bsic_verified));
        UasReselectionColumns(w, g, c.cellidx, true);
        if (!tdd)
            UasApbcrColumns(w, c.apbcr_priority, c.threshx_high, c.threshx_low);
    }
    grid.ClearRows(static_cast<int>(order.size()), 0);
}

void UasBasicModel::ShowMeasRule(const Groups& g, bool tdd) {
    const CsceEmMeasRuleInfo& m = g.measRule;
    UasRowWriter w(Grid(kMeasRuleList), 0);
    w.Put(Q12(m.sx));
    // The pairs stand in column order from Sintra_search to Slimit,search_rat. A threshold whose
    // flag is false gives a blank cell, so its stored value is not mistaken for a real one.
    const std::pair<bool, int32_t> optional[] = {
        {m.is_s_intra_search_valid, m.s_intra_search_value},   {m.is_s_inter_search_valid, m.s_inter_search_value},
        {m.is_s_search_hcs_valid, m.s_search_hcs_value},       {m.is_s_search_rat_valid, m.s_search_rat_value},
        {m.is_s_hcs_rat_valid, m.s_hcs_rat_value},             {m.is_s_limit_search_rat_valid, m.s_limit_search_rat_value},
    };
    for (const auto& [valid, value] : optional)
        w.Put(valid ? Q12(value) : std::string());
    w.Put(MeasTargetText(m.meas_tgt_cells));
    if (tdd)
        return;
    w.Put(ApbcrEnabledText(m.apbcr_enabled_type));
    // Type 1 is MEAS_RULE, where only the measurement rule applies, so the four APBCR cells after
    // it are written as blanks.
    if (m.apbcr_enabled_type == 1) {
        for (int i = 0; i < 4; ++i)
            w.Put("");
        return;
    }
    w.Put(ApbMeasTargetText(m.apbMeasTargetCells));
    w.Put(UasTrueFalse(m.is_gsm_apbcr_enabled));
    w.Put(Unsigned(m.apbcr_uarfcn[0]));
    w.Put(Unsigned(m.apbcr_uarfcn[1]));
}

void UasBasicModel::ShowParameters(const Groups& g, bool tdd) {
    const CsceEmServCellStatus& s = g.serving;
    {
        UasRowWriter w(Grid(kServingParamList), 0);
        w.Put(DrxCycleText(s.cycleLength));
        // FDD has two more cells here, the quality measure and Qualmin. They sit between DRXCL and
        // Qrxlevmin, as in servParamFdd.
        if (!tdd) {
            w.Put(QualityMeasureText(s.quality_measure));
            w.Put(Signed(s.qQualmin));
        }
        w.Put(Signed(s.qRxlevmin));
        w.Put(UasHcsPrio(g, s.cellidx));
    }
    EmGridValues& umts = Grid(kUmtsParamList);
    // The count is capped at the grid's rows, so 12 reported neighbours fill 8 rows. The cells
    // stay in report order, unlike in the neighbour list, so the same row number can mean
    // different cells in the two lists.
    const int umtsCount = std::min<int>(g.neighbours.neigh_cells_count, umts.Rows());
    for (int k = 0; k < umtsCount; ++k) {
        const CsceEmNeighCellStatus& c = g.neighbours.neigh_cells[static_cast<size_t>(k)];
        UasRowWriter w(umts, k);
        w.Put(Signed(c.uarfcn_DL));
        w.Put(Signed(c.psc));
        if (!tdd)
            w.Put(Signed(c.qQualmin));
        w.Put(Signed(c.qRxlevmin));
        w.Put(UasHcsPrio(g, c.cellidx));
    }
    umts.ClearRows(umtsCount, 0);
    EmGridValues& gsm = Grid(kGsmParamList);
    const int gsmCount = std::min<int>(g.neighbours.GSM_neigh_cells_count, gsm.Rows());
    for (int k = 0; k < gsmCount; ++k) {
        const CsceEm2gNeighCellStatus& c = g.neighbours.GSM_neigh_cells[static_cast<size_t>(k)];
        UasRowWriter w(gsm, k);
        // A band without a name leaves this cell as it was, just as in the GSM neighbour list.
        w.PutOrKeep(FreqBandText(c.freq_band));
        w.Put(Signed(c.arfcn));
        w.Put(Signed(c.bsic));
        w.Put(Signed(c.qRxlevmin));
        w.Put(UasHcsPrio(g, c.cellidx));
    }
    gsm.ClearRows(gsmCount, 0);
}

void UasBasicModel::ShowPs(const Groups& g) {
    EmGridValues& grid = Grid(kPsList);
    // Three limits apply: the reported number of bearers, the four rows of the grid and the size
    // of the record array. The smallest one bounds both the rows written and the records read.
    const int count = std::min<int>({g.ps.ps_number, grid.Rows(), static_cast<int>(g.ps.ps_data_status.size())});
    for (int k = 0; k < count; ++k) {
        const SlceEmPsDataStatus& b = g.ps.ps_data_status[static_cast<size_t>(k)];
        UasRowWriter w(grid, k);
        w.Put(Unsigned(b.RAB_ID));
        w.Put(Signed(b.RB_ID));
        w.Put(RateText(b.DL_rate));
        w.Put(RateText(b.UL_rate));
    }
    grid.ClearRows(count, 0);
}
