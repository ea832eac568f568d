/*
 * Turns the decoder's TBF and block records into the texts and numbers of two pages. In both
 * models Refresh copies what it needs inside the decoder's WithGroups callback, and Show formats
 * the copy afterwards, so Show can also be fed records directly. TbfModel leans on BlkModel for
 * its names and timeslot radios. TbfNewModel keeps texts and bar heights side by side; MakeChart
 * builds a chart once, and ApplyChart later pushes the bars of the last Show into it.
 */
#include "TbfModel.h"

#include "BlkModel.h"
#include "CGraph.h"
#include "EMInfoDecoder.h"
#include "EmPageFormat.h"

using EmFormat::Unsigned;

const std::array<int, 8> TbfModel::kUlTimeslotIds = {1111, 1126, 1157, 1158, 1161, 1162, 1163, 1164};
const std::array<int, 8> TbfModel::kDlTimeslotIds = {1200, 1201, 1202, 1203, 1204, 1205, 1206, 1207};

namespace {
// All bits set in an 8 or 16 bit field mean that no value was reported; the matching box is then
// disabled.
constexpr uint32_t kTbfInvalid8 = 255;
constexpr uint32_t kTbfInvalid16 = 65535;
} // namespace

std::string TbfModel::CodingSchemeText(uint32_t value) {
    std::string text;
    // Only 0 to 3 have a name, so 2 gives "CodingScheme 3" while 4 or 255 gives an empty text.
    if (value <= 3)
        text.append("CodingScheme ").append(std::to_string(value + 1));
    return text;
}

void TbfModel::Refresh(const EMInfoDecoder& decoder) {
    RrEmTbfInfo tbf;
    decoder.WithGroups([&tbf](const EmValueGroups& v) { tbf = v.rrTbf; });
    Show(tbf);
}

void TbfModel::Show(const RrEmTbfInfo& info) {
    const RrEmTbfOldRecord& t = info.tbfOld;
    values_.Set(1106, BlkModel::UplinkStatusName(t.ul_tbf_status));
    values_.Set(1107, BlkModel::RelCauseText(info.ulRelCauseName, t.ul_rel_cause));
    values_.Set(1194, CodingSchemeText(t.ul_coding_scheme));
    values_.Set(1193, BlkModel::RlcModeName(t.ul_rlc_mode));
    values_.Set(1110, BlkModel::MacModeName(t.ul_mac_mode));
    values_.Set(1197, BlkModel::DownlinkStatusName(t.dl_tbf_status));
    values_.Set(1198, BlkModel::RelCauseText(info.dlRelCauseName, t.dl_rel_cause));
    values_.Set(1209, CodingSchemeText(t.dl_coding_scheme));
    values_.Set(1208, BlkModel::RlcModeName(t.dl_rlc_mode));
    values_.Set(1199, BlkModel::MacModeName(t.dl_mac_mode));
    ulTimeslots_ = BlkModel::TimeslotRadios(t.ul_ts_allocation);
    dlTimeslots_ = BlkModel::TimeslotRadios(t.dl_ts_allocation);
}

int TbfNewModel::CountBits(uint32_t allocation) {
    int n = 0;
    // Only the low eight bits count, one per timeslot: 0x16 has bits 1, 2 and 4 set and gives 3.
    for (int i = 0; i < 8; ++i)
        n += (allocation >> i) & 1;
    return n;
}

std::unique_ptr<CGraph> TbfNewModel::MakeChart(Chart which) {
    struct Look {
        int yMax, yStep;
        ChartColor color; // COLORREF
    };
    // Indexed by Chart, so the rows must keep the order of that enum. The y limits here last only
    // until ApplyChart sets its own.
    static const Look looks[] = {{5, 1, 0xB97456}, {20, 5, 0x600463}, {20, 5, 0x5D009E}};
    const Look& look = looks[which];
    auto chart = std::make_unique<CGraph>(0);
    chart->SetGraphSubType(5);
    chart->SetXTickLimits(0, -1, 1);
    chart->SetGridLines(1);
    chart->SetYTickLimits(0, look.yMax, look.yStep);
    // The 10 and 15 are start values; ApplyChart overwrites point 0 of both series, and it needs
    // both to exist.
    for (int value : {10, 15}) {
        auto series = std::make_unique<CGraphSeries>();
        series->AddData(0, value);
        chart->AddSeries(std::move(series));
        chart->SetDataColor(0, look.color);
    }
    return chart;
}

void TbfNewModel::Refresh(const EMInfoDecoder& decoder) {
    RrEmTbfInfo tbf;
    RrEmBlkInfo blk;
    // Both groups are taken in one callback, so the block numbers and the timeslot allocation
    // belong to the same moment.
    decoder.WithGroups([&](const EmValueGroups& v) {
        tbf = v.rrTbf;
        blk = v.rrBlk;
    });
    Show(tbf, blk);
}

void TbfNewModel::Show(const RrEmTbfInfo& tbf, const RrEmBlkInfo& b) {
    const uint8_t mode = tbf.tbf.tbf_mode;
    values_.SetOrDisable(kTbfMode, mode != kTbfInvalid8,
                         mode == 0   ? "GPRS_TBF"
                         : mode == 1 ? "EGPRS_TBF"
                                     : Unsigned(mode));
    values_.SetOrDisable(kUlBsn, b.ul_bsn1 != kTbfInvalid16, Unsigned(b.ul_bsn1));
    values_.SetOrDisable(kDlBsn, b.dl_bsn1 != kTbfInvalid16, Unsigned(b.dl_bsn1));
    // A value above the chart's limit draws no bar. This also covers 255: a BEP level of 31 gives
    // a bar of 31, while 255 gives 0 and its box is disabled.
    auto bar = [](uint8_t v, uint32_t limit) { return v <= limit ? static_cast<int32_t>(v) : 0; };
    bars_[kCsChart] = {bar(b.ul_coding_scheme, 9), bar(b.dl_coding_scheme, 9)};
    values_.SetOrDisable(kUlCodingScheme, b.ul_coding_scheme != kTbfInvalid8, Unsigned(b.ul_coding_scheme));
    values_.SetOrDisable(kDlCodingScheme, b.dl_coding_scheme != kTbfInvalid8, Unsigned(b.dl_coding_scheme));
    bars_[kBepChart] = {bar(b.dl_8psk_mean_bep_lev, 31), bar(b.dl_gmsk_mean_bep_lev, 31)};
    values_.SetOrDisable(k8pskMeanBep, b.dl_8psk_mean_bep_lev != kTbfInvalid8,
                         Unsigned(b.dl_8psk_mean_bep_lev));
    values_.SetOrDisable(kGmskMeanBep, b.dl_gmsk_mean_bep_lev != kTbfInvalid8,
                         Unsigned(b.dl_gmsk_mean_bep_lev));
    ulTimeslotCount_ = CountBits(tbf.tbf.ul_ts_allocation);
    dlTimeslotCount_ = CountBits(tbf.tbf.dl_ts_allocation);
    bars_[kSlotChart] = {ulTimeslotCount_, dlTimeslotCount_};
    values_.Set(kUlTimeslotCount, std::to_string(ulTimeslotCount_));
    values_.Set(kDlTimeslotCount, std::to_string(dlTimeslotCount_));
}

void TbfNewModel::ApplyChart(Chart which, CGraph* chart) const {
    if (!chart || chart->SeriesCount() < 2)
        return;
    // The highest value of each chart in Chart order. The first two match the limits Show passes
    // to bar, and the last is the eight timeslots CountBits can count.
    static const int yMax[] = {9, 31, 8};
    chart->SetYTickLimits(0, yMax[which], 1);
    chart->Series(0)->SetData(0, bars_[which][0]);
    chart->Series(1)->SetData(0, bars_[which][1]);
}
