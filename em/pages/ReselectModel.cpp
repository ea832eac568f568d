/*
 * Formats the inter-RAT groups for one of two layouts, chosen at construction. The titles set the
 * grid widths, and the values written later rely on the same column order. A refresh copies the
 * groups first, then shows progress, the layout's own parameters and cells, and last the parts
 * common to both layouts. Changing a column therefore means changing its title, its value and, for
 * parameters, the masks together.
 */
#include "ReselectModel.h"

#include "EMInfoDecoder.h"
#include "EmPageFormat.h"

namespace {
using U = std::string (*)(uint32_t);

// The position in the list is the link between a title, its mask character and its value in
// ShowParameters. FDD has 18 entries and TD-SCDMA 8; an entry added in one place only would shift
// the columns behind it.
const std::vector<const char*>& ReselectParameterTitles(bool tdd) {
    static const std::vector<const char*> fdd = {
        "3g_srh_pri", "Qsrh_I",    "Qsrh_C",    "Qsrh_c_ini", "Qsrch_P",     "f_qoff",      "f_qmin",
        "f_qmin_off", "f_rep_qua", "f_mul_rep", "f_rep_off",  "f_rep_thr",   "f_rep_thr_2", "gsm_pri",
        "thr_pri_srh", "thr_gsm_low", "h_pri",  "t_resel"};
    // There is no Qsrh_C here, so from the third entry on the positions differ from the FDD list
    // and the two layouts cannot share masks.
    static const std::vector<const char*> td = {"3g_srh_pri", "Qsrh_I",    "Qsrh_c_ini", "Qsrch_P",
                                                "t_qoff",     "t_mul_rep", "t_rep_off",  "t_rep_thr"};
    return tdd ? td : fdd;
}

// The columns each source shows ('1') and hides ('0'), sources 0 to 4.
std::array<const char*, 5> ReselectMasks(bool tdd) {
    // One character for each of the 8 TD-SCDMA titles. Source 2 hides Qsrh_I and t_qoff; source 4
    // hides Qsrh_c_ini as well.
    if (tdd)
        return {"11111111", "11111111", "10110111", "11111111", "10010111"};
    // One character for each of the 18 FDD titles. Only source 2 shows Qsrh_C, the third column,
    // and it hides Qsrh_I in return. Sources 2 and 3 also hide the last five columns, from gsm_pri
    // on.
    return {"110111111111111111", "110111111111111111", "101100001111100000", "110111111111100000",
            "110111111111111111"};
}
} // namespace

// Grid widths come from the title lists, so they follow a change there: candidates have 9 columns
// in FDD and 7 in TD-SCDMA, neighbours 11 and 6. The row counts are written out and must cover the
// arrays that ShowFdd and ShowTdd walk through. The title functions are static, so calling them
// before the object is complete is allowed.
ReselectModel::ReselectModel(bool tdd)
    : tdd_(tdd),
      parameters_(ReselectParameterTitles(tdd), ReselectMasks(tdd)),
      candidates_(tdd ? 2 : 6, static_cast<int>(CandidateTitles(tdd).size())),
      neighbours_(tdd ? 6 : 18, static_cast<int>(NeighbourTitles(tdd).size())),
      gsmCells_(MakeIratGsmCells()) {}

const std::vector<const char*>& ReselectModel::CandidateTitles(bool tdd) {
    // The first six columns come from the cell helper shared with the neighbour grid; ShowFdd
    // writes columns 6 to 8 itself by number, so the order here is fixed.
    static const std::vector<const char*> fdd = {"Is_valid",    "Uarfcn",       "scrambling_code",
                                                 "cpich_rscp",  "cpich_ec_n0",  "tx_diversity",
                                                 "umts_resel_counter", "resel_hit_duration", "hit_criteria"};
    static const std::vector<const char*> td = {"Is_valid", "Uarfcn", "Cell_parameter",    "rscp",
                                                "sctd",     "tstd",   "umts_resel_counter"};
    return tdd ? td : fdd;
}

const std::vector<const char*>& ReselectModel::NeighbourTitles(bool tdd) {
    // Columns 6 to 10, from priority on, are written by number in ShowFdd.
    static const std::vector<const char*> fdd = {"Is_valid",    "Uarfcn",       "scrambling_code", "cpich_rscp",
                                                 "cpich_ec_n0", "tx_diversity", "priority",        "thr_high",
                                                 "thr_low",     "qrx_lev_min",  "fail_type"};
    static const std::vector<const char*> td = {"Is_valid", "Uarfcn", "Cell_parameter", "rscp", "sctd", "tstd"};
    return tdd ? td : fdd;
}

// The codes have gaps, so each text is stored with its code instead of being found by index. The
// layouts need separate tables because the same code can differ in text: 2 is a fixed period start
// in FDD but a plain measurement start in TD-SCDMA, and codes 3 to 7 exist only in FDD.
const std::vector<IratProgressEntry>& ReselectModel::ProgressTable(bool tdd) {
    static const std::vector<IratProgressEntry> fdd = {
        {0, "Inter-Rat measurement not required"},
        {1, "Inter-Rat measurement no start due to fail to meet qsearch parameter"},
        {2, "Inter-Rat fixed period measurement start"},
        {3, "Inter-Rat fixed period measurement start for ranking resel"},
        {4, "Inter-Rat fixed period measurement start for prio resel"},
        {5, "Inter-Rat various period measurement start for prio resel"},
        {6, "Inter-Rat fixed period measurement stop for prio resel"},
        {7, "Inter-Rat various period measurement stop for prio resel"},
        {100, "Serving RLC_C doesn't valid"},
        {110, "No suitable UMTS cell found"},
        {120, "Suitable UMTS cell found but fail due to criteria 1"},
        {130, "Suitable UMTS cell found but fail due to criteria 2"},
        {140, "Suitable UMTS cell found but fail due to criteria 3"},
        {150, "IRHO success"},
        {200, "IRHO failure, command processing error"},
        {210, "IRHO failure, Handover failed in UMTS"},
        {220, "IRHO success"},
    };
    static const std::vector<IratProgressEntry> td = {
        {0, "Inter-Rat measurement not required"},
        {1, "Inter-Rat measurement no start due to fail to meet qsearch parameter"},
        {2, "Inter-Rat measurement start"},
        {100, "Serving RLC_C doesn't valid"},
        {110, "No suitable UMTS cell found"},
        {120, "Suitable UMTS cell found but fail due to criteria 1"},
        {130, "Suitable UMTS cell found but fail due to criteria 2"},
        {140, "Suitable UMTS cell found but fail due to criteria 3"},
        {150, "Do reselection to UMTS cell"},
        {200, "IRHO GSM_to_UMTS failure [command processing error]"},
        {210, "IRHO GSM_to_UMTS failure [Handover failed in UMTS]"},
        {220, "IRHO GSM_to_UMTS success"},
    };
    return tdd ? td : fdd;
}

void ReselectModel::Refresh(const EMInfoDecoder& decoder) {
    // Show works on a copy, so formatting does not read the decoder's live groups.
    Show(CopyIratGroups(decoder));
}

void ReselectModel::Show(const Groups& g) {
    // The code is looked up in the table of this model's own layout, as the same number may mean
    // something else in the other.
    parameters_.ShowProgress(g.progress.ir_progress, ProgressTable(tdd_));
    if (tdd_)
        ShowTdd(g);
    else
        ShowFdd(g);
    autoSwitch_ = g.autoSwitch;
    ShowIratGsmCells(g.measurement, gsmCells_);
}

void ReselectModel::ShowFdd(const Groups& g) {
    const RrmEmIrParameterInfo& p = g.parameter;
    const U u = EmFormat::Unsigned;
    // The values follow the FDD title order exactly. All 18 are passed whatever the source is;
    // ir_source picks the mask that decides which are shown. For example, qsearch_c is the third
    // value and is visible only for source 2.
    parameters_.ShowParameters(
        p.ir_source, {u(p.umts_3g_search_priority), u(p.qsearch_i), u(p.qsearch_c), u(p.qsearch_c_initial),
                      u(p.qsearch_p), u(p.fdd_qoffset), u(p.fdd_qmin), u(p.f_qmin_off), u(p.fdd_rep_quant),
                      u(p.fdd_multirat_reporting), u(p.fdd_reporting_offset), u(p.fdd_reporting_threshold),
                      u(p.f_rep_thr_2), std::to_string(p.gsm_pri), u(p.thr_pri_srh), u(p.thr_gsm_low), u(p.h_pri),
                      u(p.t_resel)});
    const RrmEmIrReselectInfo& r = g.reselect;
    // The bound is the array size, so entries not marked valid are passed on too and overwrite
    // what an earlier report left in their rows.
    for (size_t i = 0; i < r.is_valid.size(); ++i) {
        const int row = static_cast<int>(i);
        ShowIratFddCell(r, i, candidates_);
        candidates_.SetCell(row, 6, u(r.umts_resel_counter[i]));
        candidates_.SetCell(row, 7, u(r.umts_resel_hit_duration[i]));
        candidates_.SetCell(row, 8, EmFormat::Binary8(r.hit_critiria[i]));
    }
    const RrmEmIr3gNeighborMeasInfo& n = g.neighbours;
    for (size_t i = 0; i < n.is_valid.size(); ++i) {
        const int row = static_cast<int>(i);
        ShowIratFddCell(n, i, neighbours_);
        // Written with std::to_string because u takes a uint32_t, which would turn a negative
        // number into a large positive one.
        neighbours_.SetCell(row, 6, std::to_string(n.priority[i]));
        neighbours_.SetCell(row, 7, u(n.thr_high[i]));
        neighbours_.SetCell(row, 8, u(n.thr_low[i]));
        neighbours_.SetCell(row, 9, u(n.qrx_lev_min[i]));
        neighbours_.SetCell(row, 10, u(n.fail_type[i]));
    }
}

void ReselectModel::ShowTdd(const Groups& g) {
    const RrmEmIrParameterInfo& p = g.parameter;
    const U u = EmFormat::Unsigned;
    // Eight values in the TD-SCDMA title order. The tdd_ fields stand where the FDD row has its
    // fdd_ ones, and qsearch_c is left out because it has no column.
    parameters_.ShowParameters(p.ir_source,
                               {u(p.umts_3g_search_priority), u(p.qsearch_i), u(p.qsearch_c_initial), u(p.qsearch_p),
                                u(p.tdd_qoffset), u(p.tdd_multirat_reporting), u(p.tdd_reporting_offset),
                                u(p.tdd_reporting_threshold)});
    const RrmEmIrReselectInfo& r = g.reselect;
    // The size of cell_parameter sets the bound here, not that of is_valid as in ShowFdd; it has
    // to fit the two candidate rows made for this layout.
    for (size_t i = 0; i < r.cell_parameter.size(); ++i) {
        ShowIratTddCell(r, i, candidates_);
        candidates_.SetCell(static_cast<int>(i), 6, u(r.umts_resel_counter[i]));
    }
    // The six neighbour columns need nothing beyond the helper, unlike the candidates with their
    // counter in column 6.
    for (size_t i = 0; i < g.neighbours.cell_parameter.size(); ++i)
        ShowIratTddCell(g.neighbours, i, neighbours_);
}
