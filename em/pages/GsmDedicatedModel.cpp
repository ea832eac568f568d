/*
 * Turns one copy of the inter-RAT groups into the texts of the dedicated-channel page. Refresh
 * takes the copy from the decoder and Show writes it into the parameter row and the two grids, so
 * Show can also be fed groups directly. The grids get their size and row titles once, in the
 * constructor, and later calls only overwrite cells.
 */
#include "GsmDedicatedModel.h"

#include "EMInfoDecoder.h"
#include "EmPageFormat.h"


// The five masks are indexed by the parameter source and their characters by the titles above
// them. Source 2, for example, hides columns 1 and 5, Qsrh_I and fdd_qoff. A new column needs a
// title, a character in each mask and a value in Show.
GsmDedicatedModel::GsmDedicatedModel()
    : parameters_({"3g_srh_pri", "Qsrh_I", "Qsrh_C", "Qsrh_c_ini", "Qsrch_P", "fdd_qoff", "f_rep_qua", "f_mul_rep",
                   "f_qmin", "f_rep_off", "f_rep_thr"},
                  {"11111111111", "11111111111", "10111011111", "11111111111", "10001011011"}),
      neighbours_(kUmtsRows, static_cast<int>(NeighbourTitles().size())),
      gsmCells_(MakeIratGsmCells()) {}

const std::vector<const char*>& GsmDedicatedModel::NeighbourTitles() {
    static const std::vector<const char*> titles = {"Is_valid",   "Uarfcn",      "scrambling_code",
                                                    "cpich_rscp", "cpich_ec_n0", "tx_diversity"};
    return titles;
}

const std::vector<IratProgressEntry>& GsmDedicatedModel::ProgressTable() {
    static const std::vector<IratProgressEntry> table = {
        {0, "Inter-Rat measurement not required"},
        {1, "Inter-Rat measurement no start due to fail to meet qsearch parameter"},
        {2, "Inter-Rat measurement start"},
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
    return table;
}

void GsmDedicatedModel::Refresh(const EMInfoDecoder& decoder) {
    Show(CopyIratGroups(decoder));
}

void GsmDedicatedModel::Show(const Groups& g) {
    autoSwitch_ = g.autoSwitch;
    parameters_.ShowProgress(g.progress.ir_progress, ProgressTable());
    const RrmEmIrParameterInfo& p = g.parameter;
    const auto u = EmFormat::Unsigned;
    // The values go by position, so their order has to stay that of the constructor's titles.
    parameters_.ShowParameters(p.ir_source,
                               {u(p.umts_3g_search_priority), u(p.qsearch_i), u(p.qsearch_c), u(p.qsearch_c_initial),
                                u(p.qsearch_p), u(p.fdd_qoffset), u(p.fdd_rep_quant), u(p.fdd_multirat_reporting),
                                u(p.fdd_qmin), u(p.fdd_reporting_offset), u(p.fdd_reporting_threshold)});
    ShowIratGsmCells(g.measurement, gsmCells_);
    // All six rows are rewritten whether or not the cell is valid; the first column tells which it
    // is.
    for (size_t i = 0; i < static_cast<size_t>(kUmtsRows); ++i)
        ShowIratFddCell(g.neighbours, i, neighbours_);
}
