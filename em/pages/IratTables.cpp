/*
 * Supplies the conversions, legends and parameter row shared by the inter-RAT pages.
 * CopyIratGroups takes the decoder's groups as one set, and the Show functions turn such groups
 * into grid texts through the IratText helpers. IratParameterRow keeps state between calls, so a
 * code it does not know leaves the earlier text standing.
 */
#include "IratTables.h"

#include <cstdio>

#include "EMInfoDecoder.h"
#include "EmPageFormat.h"

IratGroups CopyIratGroups(const EMInfoDecoder& decoder) {
    IratGroups g;
    // Copying inside the callback lets the caller format the texts later without going back to the
    // decoder.
    decoder.WithGroups([&g](const EmValueGroups& all) {
        g.progress = all.rrmIrProgress;
        g.parameter = all.rrmIrParameter;
        g.reselect = all.rrmIrReselect;
        g.neighbours = all.rrmIr3gNeighborMeas;
        g.measurement = all.rrMeasurementReport;
    });
    g.autoSwitch = decoder.AutoPageSwitch();
    return g;
}

namespace IratText {

const char* SourceName(uint32_t source) {
    static const char* const names[] = {"Invalid", "SI2Q", "MI", "PSI3Q", "PMO"};
    return source < 5 ? names[source] : nullptr;
}

std::string Rscp(int32_t value) {
    return std::to_string(value - 116);
}

std::string EcN0(int32_t value) {
    // Half-unit steps from -24: a value of 1 gives "-24.0" and 49 gives "0.0".
    return Fixed1((value - 1) * 0.5 - 24);
}

std::string Bool(int64_t value) {
    return value != 0 ? "true" : "false";
}

std::string Fixed1(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

} // namespace IratText

EmGridValues MakeIratGsmCells() {
    EmGridValues grid(kIratGsmCellRows, kIratGsmCellColumns);
    grid.SetCell(0, 0, "Serving");
    for (int i = 1; i < kIratGsmCellRows; ++i) {
        std::string title = "NC";
        title += std::to_string(i);
        grid.SetCell(i, 0, std::move(title));
    }
    return grid;
}

void ShowIratGsmCells(const RrEmMeasurementReportInfo& m, EmGridValues& grid) {
    std::string serving = m.serving_current_band == 4 ? "PCS" : "";
    serving += std::to_string(m.serving_arfcn);
    grid.SetCell(0, 1, std::move(serving));
    // Integer division drops the quarters, so the level is shown in whole dBm.
    grid.SetCell(0, 2, std::to_string(m.serv_rla_in_quarter_dbm / 4));
    for (size_t i = 0; i < 6; ++i) {
        const int row = static_cast<int>(i) + 1;
        grid.SetCell(row, 1, EmFormat::NeighbourArfcn(m.nc_arfcn[i]));
        grid.SetCell(row, 2, std::to_string(m.rla_in_quarter_dbm[i] / 4));
    }
}

const std::array<IratLegend, 3>& IratLegends() {
    // A code is the position in its list. The fdd_qmin codes do not rise with their meaning (1 is
    // -6, 2 is -18), so they need a table rather than a formula.
    static const std::array<IratLegend, 3> legends = {{
        {"qsearch_i_tb",
         {"-98", "-94", "-90", "-86", "-82", "-78", "-74", "Always", "-78", "-74", "-70", "-66", "-62", "-58", "-54",
          "Never"}},
        {"fdd_qoffset_tb",
         {"0", "-28", "-24", "-20", "-16", "-12", "-8", "-4", "0", "4", "8", "12", "16", "20", "24", "28"}},
        {"fdd_qmin_tb", {"-20", "-6", "-18", "-8", "-16", "-10", "-14", "-12"}},
    }};
    return legends;
}

// The masks are kept as pointers, so their strings must outlive the row, and each needs at least
// one character per title. titles_ has to be declared before row_ and shown_, which take their
// size from it.
IratParameterRow::IratParameterRow(std::vector<const char*> titles, std::array<const char*, 5> masks)
    : titles_(std::move(titles)),
      masks_(masks),
      row_(1, static_cast<int>(titles_.size())),
      shown_(titles_.size(), true) {}

void IratParameterRow::ShowProgress(uint32_t progress, const std::vector<IratProgressEntry>& table) {
    for (const IratProgressEntry& entry : table) {
        if (entry.code == progress) {
            progress_ = entry.text;
            return;
        }
    }
}

void IratParameterRow::ShowParameters(uint32_t source, std::vector<std::string> values) {
    // A source above 4 has no name and must not index masks_; the column visibility then stays as
    // it was, while the values below are still written.
    if (const char* name = IratText::SourceName(source)) {
        source_ = name;
        const char* mask = masks_[source];
        for (size_t c = 0; c < shown_.size(); ++c)
            shown_[c] = mask[c] != '0';
    }
    for (int c = 0; c < row_.Columns(); ++c) {
        const size_t i = static_cast<size_t>(c);
        // A column without a value is blanked, so no text of an earlier call remains in it.
        row_.SetCell(0, c, source == 0 || i >= values.size() ? std::string() : std::move(values[i]));
    }
}
