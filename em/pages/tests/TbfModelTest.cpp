// The GPRS TBF pages without a window: the older record's texts and radios,
// the real-time graph's bars and boxes.
#include <gtest/gtest.h>

#include "CGraph.h"
#include "TbfModel.h"

namespace {

TEST(TbfModelTest, OlderRecordTexts) {
    // The stored coding scheme counts from 0 and the text from 1, so 3 reads "CodingScheme 4". 4
    // and 255 lie past the named schemes and give an empty text.
    const struct {
        uint8_t codingScheme;
        const char* text;
    } cases[] = {{0, "CodingScheme 1"}, {3, "CodingScheme 4"}, {4, ""}, {255, ""}};
    for (const auto& c : cases) {
        RrEmTbfInfo info;
        info.tbfOld.ul_coding_scheme = c.codingScheme;
        info.tbfOld.dl_coding_scheme = c.codingScheme;
        TbfModel m;
        m.Show(info);
        EXPECT_EQ(m.Values().Text(1194), c.text) << int(c.codingScheme);
        EXPECT_EQ(m.Values().Text(1209), c.text) << int(c.codingScheme);
    }
    RrEmTbfInfo info;
    info.tbfOld.ul_tbf_status = 2;
    info.tbfOld.dl_tbf_status = 2;
    // The uplink cause gets no name here and is shown as its number, 7. The downlink cause has a
    // name set, and that name is shown instead.
    info.tbfOld.ul_rel_cause = 7;
    info.dlRelCauseName = "TBF_REL_NORMAL";
    info.tbfOld.dl_rlc_mode = 1;
    info.tbfOld.ul_mac_mode = 9;
    // 0x81 has bits 0 and 7 set, so the first and last entries are 0 and the six between them are
    // -1. The downlink allocation is not set and gives -1 in all eight.
    info.tbfOld.ul_ts_allocation = 0x81;
    TbfModel m;
    m.Show(info);
    EXPECT_EQ(m.Values().Text(1106), "Active");
    EXPECT_EQ(m.Values().Text(1197), "Release pending");
    EXPECT_EQ(m.Values().Text(1107), "7");
    EXPECT_EQ(m.Values().Text(1198), "TBF_REL_NORMAL");
    EXPECT_EQ(m.Values().Text(1208), "RLC unacknowledged");
    EXPECT_EQ(m.Values().Text(1110), "");
    EXPECT_EQ(m.UlTimeslots(), (std::array<int32_t, 8>{0, -1, -1, -1, -1, -1, -1, 0}));
    EXPECT_EQ(m.DlTimeslots(), (std::array<int32_t, 8>{-1, -1, -1, -1, -1, -1, -1, -1}));
}

TEST(TbfModelTest, RealTimeGraphBarsAndBoxes) {
    EXPECT_EQ(TbfNewModel::CountBits(0x0F), 4);
    EXPECT_EQ(TbfNewModel::CountBits(0xFF), 8);
    // The count covers just the low eight bits, so bit 8 of 0x100 adds nothing.
    EXPECT_EQ(TbfNewModel::CountBits(0x100), 0);
    // Text and bar have different limits: 12 still has a text but its bar is 0, while 255 gives an
    // empty text, a bar of 0 and a disabled box. 9 and 3 reach both unchanged.
    const struct {
        uint8_t dlCs;
        int32_t bar;
        const char* text;
        bool enabled;
    } cases[] = {{12, 0, "12", true}, {255, 0, "", false}, {9, 9, "9", true}, {3, 3, "3", true}};
    for (const auto& c : cases) {
        RrEmTbfInfo tbf;
        // 0x0F has four bits set, and the slot bar, the count and the text of the count must all
        // agree on 4.
        tbf.tbf.ul_ts_allocation = 0x0F;
        tbf.tbf.tbf_mode = 1;
        RrEmBlkInfo blk;
        blk.dl_coding_scheme = c.dlCs;
        // 40 does not reach the BEP chart, whose two bars are expected as 0 and 31; the GMSK level
        // of 31 is drawn as it is.
        blk.dl_8psk_mean_bep_lev = 40;
        blk.dl_gmsk_mean_bep_lev = 31;
        TbfNewModel m;
        m.Show(tbf, blk);
        EXPECT_EQ(m.Bars(TbfNewModel::kCsChart)[1], c.bar) << int(c.dlCs);
        EXPECT_EQ(m.Values().Text(TbfNewModel::kDlCodingScheme), c.text);
        EXPECT_EQ(m.Values().Enabled(TbfNewModel::kDlCodingScheme), c.enabled);
        EXPECT_EQ(m.Bars(TbfNewModel::kSlotChart)[0], 4);
        EXPECT_EQ(m.UlTimeslotCount(), 4);
        EXPECT_EQ(m.Values().Text(TbfNewModel::kUlTimeslotCount), "4");
        EXPECT_EQ(m.Bars(TbfNewModel::kBepChart), (std::array<int32_t, 2>{0, 31}));
        EXPECT_EQ(m.Values().Text(TbfNewModel::kTbfMode), "EGPRS_TBF");
        EXPECT_FALSE(m.Values().Enabled(TbfNewModel::kUlBsn));
        std::unique_ptr<CGraph> chart = TbfNewModel::MakeChart(TbfNewModel::kCsChart);
        EXPECT_EQ(chart->GraphType(), 0);
        EXPECT_EQ(chart->GraphSubType(), 5);
        EXPECT_EQ(chart->GetDataColor(0), 0xB97456u);
        m.ApplyChart(TbfNewModel::kCsChart, chart.get());
        // Bar 1 of the model goes to point 0 of series 1, not to point 1 of one shared series.
        EXPECT_EQ(chart->Series(1)->GetData(0), c.bar);
        m.ApplyChart(TbfNewModel::kCsChart, nullptr); // a chart that could not be made is skipped
    }
}

} // namespace
