#pragma once
// What the inter-RAT pages of the "3G/IRAT Status" window share: the names of
// the parameter sources, the GSM serving cell with six neighbours, the UMTS
// cell conversions and the three legends of coded parameters.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "EmFormValues.h"
#include "EmValueGroups.h"

class EMInfoDecoder;

// The groups the 2G inter-RAT pages show and the decoder's page switching,
// copied together under the decoder's lock.
struct IratGroups {
    RrmEmIrProgressInfo progress;
    RrmEmIrParameterInfo parameter;
    RrmEmIrReselectInfo reselect;
    RrmEmIr3gNeighborMeasInfo neighbours;
    RrEmMeasurementReportInfo measurement;
    bool autoSwitch = false;
};
IratGroups CopyIratGroups(const EMInfoDecoder& decoder);

namespace IratText {
// The parameter source (ir_source 0 to 4): "Invalid", "SI2Q", "MI", "PSI3Q",
// "PMO"; null for other values.
const char* SourceName(uint32_t source);
// cpich_rscp or rscp less 116, "%d".
std::string Rscp(int32_t value);
// (cpich_ec_n0 - 1) x 0.5 - 24, "%.1f".
std::string EcN0(int32_t value);
// "true" when not 0, else "false".
std::string Bool(int64_t value);
// "%.1f" of value.
std::string Fixed1(double value);
} // namespace IratText

// The first six columns of a UMTS cell row i of the reselection or
// neighbour arrays into row of grid: FDD "Is_valid", "Uarfcn",
// "scrambling_code", "cpich_rscp", "cpich_ec_n0", "tx_diversity"; TD-SCDMA
// "Is_valid", "Uarfcn", "Cell_parameter", "rscp", "sctd", "tstd".
template <size_t N, size_t M>
void ShowIratFddCell(const RrmEmIrCellArrays<N, M>& a, size_t i, EmGridValues& grid) {
    const int row = static_cast<int>(i);
    grid.SetCell(row, 0, IratText::Bool(a.is_valid[i]));
    grid.SetCell(row, 1, std::to_string(a.uarfcn[i]));
    grid.SetCell(row, 2, std::to_string(a.scrambling_code[i]));
    grid.SetCell(row, 3, IratText::Rscp(a.cpich_rscp[i]));
    grid.SetCell(row, 4, IratText::EcN0(a.cpich_ec_n0[i]));
    grid.SetCell(row, 5, IratText::Bool(a.tx_diversity[i]));
}
template <size_t N, size_t M>
void ShowIratTddCell(const RrmEmIrCellArrays<N, M>& a, size_t i, EmGridValues& grid) {
    const int row = static_cast<int>(i);
    grid.SetCell(row, 0, IratText::Bool(a.is_valid[i]));
    grid.SetCell(row, 1, std::to_string(a.uarfcn[i]));
    grid.SetCell(row, 2, std::to_string(a.cell_parameter[i]));
    grid.SetCell(row, 3, IratText::Rscp(a.rscp[i]));
    grid.SetCell(row, 4, std::to_string(a.sctd[i]));
    grid.SetCell(row, 5, IratText::Bool(a.tstd[i]));
}

// The GSM cell list: an untitled column with the row titles "Serving" and
// "NC1" to "NC6", "Arfcn" and "RLA_C".
constexpr int kIratGsmCellRows = 7;
constexpr int kIratGsmCellColumns = 3;
EmGridValues MakeIratGsmCells();
void ShowIratGsmCells(const RrEmMeasurementReportInfo& m, EmGridValues& grid);

// One legend: its name (the first cell) and the meaning of each code.
struct IratLegend {
    const char* name;
    std::vector<const char*> meanings;
};
// "qsearch_i_tb", "fdd_qoffset_tb", "fdd_qmin_tb".
const std::array<IratLegend, 3>& IratLegends();

// The progress text and the parameter row of the two 2G inter-RAT pages: the
// text of a progress code without a row, or of a source above 4, stays as it
// was (the template's "Progress" and "Static" at first).
struct IratProgressEntry {
    uint32_t code;
    const char* text;
};

class IratParameterRow {
public:
    // masks[source]: one character per column, '1' shown and '0' hidden.
    IratParameterRow(std::vector<const char*> titles, std::array<const char*, 5> masks);

    void ShowProgress(uint32_t progress, const std::vector<IratProgressEntry>& table);
    // Source 0 empties the row; the other values write values (one a column).
    void ShowParameters(uint32_t source, std::vector<std::string> values);

    const std::string& Progress() const { return progress_; }
    const std::string& Source() const { return source_; }
    const EmGridValues& Row() const { return row_; }
    const std::vector<const char*>& Titles() const { return titles_; }
    // Whether each column is shown (all before the first source).
    const std::vector<bool>& Shown() const { return shown_; }

private:
    std::vector<const char*> titles_;
    std::array<const char*, 5> masks_;
    std::string progress_ = "Progress";
    std::string source_ = "Static";
    EmGridValues row_;
    std::vector<bool> shown_;
};
