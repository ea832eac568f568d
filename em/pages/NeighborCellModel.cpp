/*
 * Formats one RR measurement report into grid text. The constructor writes the fixed labels once;
 * a refresh copies the report inside the decoder's callback and formats the copy afterwards. The
 * same flag steers the serving and neighbour rows between the c2 and the c31/c32 layout.
 */
#include "NeighborCellModel.h"

#include <algorithm>

#include "EMInfoDecoder.h"
#include "EmPageFormat.h"

using EmFormat::Quarter;

namespace {
std::string Q(int32_t v) {
    return std::to_string(Quarter(v));
}
} // namespace

NeighborCellModel::NeighborCellModel() {
    static const char* const headers[kColumns] = {"",    "arfcn", "rssi", "c1",  "c2",  "offset",
                                                  "ebit", "bsic",  "c31",  "c32", "gprs"};
    for (int c = 0; c < kColumns; ++c)
        grid_.SetCell(0, c, headers[c]);
    grid_.SetCell(1, 0, "Serving Cell");
    // Neighbour n sits in row n + 1, so N1 is row 2 and N32 row 33. Show does not write these
    // labels again.
    for (int n = 1; n <= 32; ++n)
        grid_.SetCell(n + 1, 0, std::string("N").append(std::to_string(n)));
}

void NeighborCellModel::Refresh(const EMInfoDecoder& decoder) {
    RrEmMeasurementReportInfo m;
    decoder.WithGroups([&m](const EmValueGroups& v) { m = v.rrMeasurementReport; });
    Show(m);
}

void NeighborCellModel::Show(const RrEmMeasurementReportInfo& m) {
    // With the flag set, c2_serv_cell appears under c32 instead of c2. The unused cells are
    // written empty, so a change of the flag leaves no old value.
    const bool g = m.gprs_c31_c32_enable;
    // The serving cell; offset, ebit and bsic are not written.
    grid_.SetCell(1, kArfcn, EmFormat::Arfcn(m.serving_arfcn, m.serving_current_band == 4));
    grid_.SetCell(1, kRssi, Q(m.serv_rla_in_quarter_dbm));
    grid_.SetCell(1, kC1, Q(m.c1_serv_cell));
    grid_.SetCell(1, kC2, g ? "" : Q(m.c2_serv_cell));
    grid_.SetCell(1, kC31, g ? Q(m.c31_serv_cell) : "");
    grid_.SetCell(1, kC32, g ? Q(m.c2_serv_cell) : "");
    grid_.SetCell(1, kGprs, m.serv_gprs_supported ? "Yes" : "No");

    // The cap keeps the rows inside the grid: a count of 40 fills rows 2 to 33, a count of 5 rows
    // 2 to 6.
    const int n = std::min<int>(m.num_of_carriers, 32);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<size_t>(i);
        const int row = i + 2;
        const uint8_t s = m.nc_info_status[k];
        const uint16_t arfcn = m.nc_arfcn[k];
        grid_.SetCell(row, kArfcn, EmFormat::NeighbourArfcn(arfcn));
        grid_.SetCell(row, kRssi, Q(m.rla_in_quarter_dbm[k]));
        // Status 5, for example, has bits 1 and 4 but not 2: offset, ebit and bsic are shown, gprs
        // says Yes and the c columns stay empty.
        const bool measured = (s & 2) != 0;
        grid_.SetCell(row, kC1, measured ? Q(m.c1[k]) : "");
        grid_.SetCell(row, kC2, measured && !g ? Q(m.c2[k]) : "");
        const bool synced = (s & 1) != 0;
        grid_.SetCell(row, kOffset, synced ? std::to_string(m.frame_offset[k]) : "");
        grid_.SetCell(row, kEbit, synced ? std::to_string(m.ebit_offset[k]) : "");
        grid_.SetCell(row, kBsic, synced ? std::to_string(m.nc_bsic[k]) : "");
        grid_.SetCell(row, kC31, measured && g ? Q(m.c31[k]) : "");
        grid_.SetCell(row, kC32, measured && g ? Q(m.c2[k]) : "");
        grid_.SetCell(row, kGprs, (s & 4) ? "Yes" : "No");
    }
    // Rows past the count show nothing of an earlier report.
    grid_.ClearRows(n + 2, 1);
}
