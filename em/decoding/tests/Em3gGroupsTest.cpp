// The 3G, inter-RAT, layer-2/1, RRC, list and video-telephony groups, each
// filled from reports built by field name and dispatched as the hub does.
#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EmDecoderHost.h"
#include "EmTestDb.h"

namespace {
using Fields = std::initializer_list<std::pair<std::string, int64_t>>;

// Records what the decoders ask of the program.
struct RecordingHost : EmDecoderHost {
    // The calls come on the thread that dispatches and are recorded without a lock, so a test that
    // dispatches on another thread has to join it before it reads these vectors.
    void PostSetPage(int32_t page) override { pages.push_back(page); }
    void RestartMeasurementTimer(int32_t simIndex, bool start) override { timers.emplace_back(simIndex, start); }
    // Copies the text, because a string_view does not keep its characters alive after the call.
    void ReportMissingEnum(std::string_view name) override { missing.emplace_back(name); }
    void RestartWiFiTimer(int32_t, int32_t) override {}
    std::vector<int32_t> pages;
    std::vector<std::pair<int32_t, bool>> timers;
    std::vector<std::string> missing;
};

// The engineering-mode types plus the given declarations (declared first,
// so they replace the standard ones of the same names).
struct Db {
    explicit Db(std::initializer_list<TestDecl> extra = {}) {
        decl.Declare(extra);
        DeclareEmReportTypes(decl);
        decl.LoadInto(db);
    }
    TestTargetDb decl;
    TargetTypeDB db;
};

// A target with feature 4: the neighbour report with its choice of lists.
std::initializer_list<TestDecl> Feature4() {
    // Static, because an initializer_list does not own its elements: returning a local one would
    // leave the caller with a list of destroyed declarations.
    static const std::initializer_list<TestDecl> decls{
        {TestDecl::Enum, "Lumbrix_Version_Info_Enum",
         "Lumbrix_Info_Enum_Begin, LUMBRIX_ENGINEERING_MODE_INDEPENDENT_UPDATE"}};
    return decls;
}

class Em3gGroupsTest : public ::testing::Test {
protected:
    // The parameter lets a derived fixture change the target before the decoder is bound; the
    // default keeps the class usable by TEST_F, which constructs it without arguments. Reset(3, 2)
    // then gives three FLC pools and two PDP contexts.
    explicit Em3gGroupsTest(std::initializer_list<TestDecl> extra = {}) : t(extra) {
        d->SetHost(&host);
        d->Reset(3, 2);
    }
    // Dispatches one report of kind with the fields set.
    void Send(const char* kind, const std::string& structName, Fields fields, uint32_t timeStamp = 0) {
        // A new builder for each report: nothing set in an earlier one carries over, and fields
        // not given stay 0.
        EmReportBuilder b(t.db);
        b.Start(structName);
        for (const auto& [path, value] : fields)
            b.Set(path, value);
        const int64_t before = d->DecodedReportCount();
        d->Dispatch(b.Record(kind, kSim1Module, 0, timeStamp, 0));
        // The count also rises when the decoder refuses the values in a report, as with state 9 in
        // the IR progress test. Tests of reports that are too short call Dispatch themselves.
        EXPECT_EQ(d->DecodedReportCount(), before + 1) << kind;
    }
    // For kinds that come as a structure. Single values have an empty structure name and are
    // wrapped by hand.
    void Send(const char* kind, Fields fields) { Send(kind, EmReportStructName(kind), fields); }
    // The samples of a series under a label, oldest first.
    std::vector<int32_t> Series(int32_t series, const std::string& label) const {
        // A missing series and a missing label both give an empty vector, so an empty result does
        // not tell them apart.
        std::vector<int32_t> values;
        const EmHistoryMap h = d->CopyHistory();
        const auto s = h.Items().find(series);
        if (s == h.Items().end())
            return values;
        const auto l = s->second.find(label);
        if (l == s->second.end())
            return values;
        for (const auto& sample : l->second)
            values.push_back(sample.value);
        return values;
    }
    size_t SeriesCount(int32_t series) const {
        const EmHistoryMap h = d->CopyHistory();
        const auto s = h.Items().find(series);
        size_t n = 0;
        if (s != h.Items().end())
            for (const auto& [label, samples] : s->second)
                n += samples.size();
        return n;
    }

    // The order matters: d is built from t.db and is given the address of host, so both are
    // declared before it and destroyed after it.
    Db t;
    RecordingHost host;
    std::unique_ptr<EMInfoDecoder> d = BoundDecoder(t.db);
};

class Em3gFeature4Test : public Em3gGroupsTest {
protected:
    Em3gFeature4Test() : Em3gGroupsTest(Feature4()) {}
};
} // namespace

// ------------------------------------------------------------------ list, context and rate reports

TEST_F(Em3gGroupsTest, MeasurementReportFillsSixLaiRecordsWritesARingSampleAndRestartsTheTimer) {
    // The active flag is what the timer request passes on as its start argument: true for the
    // first report, false after SetEmActive(false).
    d->SetEmActive(true);
    Send("RR_EM_MEASUREMENT_REPORT_INFO", {{"serving_arfcn", 62},
                                           {"serv_rla_in_quarter_dbm", -300},
                                           {"is_serv_BCCH_rla_valid", 1},
                                           {"nc_arfcn[2]", 70},
                                           {"rla_in_quarter_dbm[2]", -320},
                                           {"frame_offset[31]", -5},
                                           {"num_of_nc_lai", 9},
                                           {"nc_lai[0].mcc[2]", 4},
                                           {"nc_lai[5].cell_id", 0x1234}});
    const RrEmMeasurementReportInfo g = d->CopyGroups().rrMeasurementReport;
    // Nine records are announced and the group has six. The count keeps 9, so a loop over nc_lai
    // needs the array's size as its bound.
    EXPECT_EQ(g.num_of_nc_lai, 9); // as reported
    EXPECT_EQ(g.nc_lai[0].mcc[2], 4);
    EXPECT_EQ(g.nc_lai[5].cell_id, 0x1234);
    EXPECT_TRUE(g.is_serv_BCCH_rla_valid);
    EXPECT_EQ(g.frame_offset[31], -5);
    const auto ring = d->CopyMeasurementRing();
    EXPECT_EQ(ring[0][0], (EMInfoDecoder::RingSample{62, -300}));
    // Series 0 is the serving cell and neighbour n goes to series n + 1, so nc_arfcn[2] is found
    // in ring[3].
    EXPECT_EQ(ring[3][0], (EMInfoDecoder::RingSample{70, -320}));
    EXPECT_EQ(d->MeasurementRingState(), (EMInfoDecoder::RingState{1, 0, 1, 0}));
    d->SetEmActive(false);
    Send("RR_EM_MEASUREMENT_REPORT_INFO", {});
    EXPECT_EQ(host.timers, (std::vector<std::pair<int32_t, bool>>{{0, true}, {0, false}}));
}

// The smaller of two numbers is the limit: the seven contexts a report yields and the count given
// to Reset. With eleven, entry 6 is the last one read; with two, the 7 sent in entry 2 is ignored.
TEST_F(Em3gGroupsTest, SmReportReadsAtMostSevenContexts) {
    d->Reset(3, 11);
    Send("SM_EM_INFO", {{"pdp[0].nsapi", 5}, {"pdp[6].nsapi", 11}, {"pdp[6].apn[1]", 'x'}});
    const SmEmInfo g = d->CopyGroups().sm;
    EXPECT_EQ(g.pdp[0].nsapi, 5);
    EXPECT_EQ(g.pdp[6].nsapi, 11);
    EXPECT_EQ(g.pdp[6].apn[1], 'x');
    // With two contexts only two are read.
    d->Reset(3, 2);
    Send("SM_EM_INFO", {{"pdp[1].nsapi", 6}, {"pdp[2].nsapi", 7}});
    EXPECT_EQ(d->CopyGroups().sm.pdp[1].nsapi, 6);
    EXPECT_EQ(d->CopyGroups().sm.pdp[2].nsapi, 0);
}

// num_of_valid_entries bounds the reading: with 2, entries 0 and 1 are taken and the nsapi 9 of
// entry 2 is left. This form of the report belongs to the QoS layout, which is why the layout is
// asserted first.
TEST_F(Em3gGroupsTest, TcmDataSpeedsBelowTheValidEntries) {
    ASSERT_TRUE(d->IsPdpQosLayout());
    Send("TCM_EM_CONTEXT_INFO",
         {{"num_of_valid_entries", 2}, {"data_speed[1].data_speed_value", 40}, {"data_speed[2].nsapi", 9}});
    const TcmEmContextInfo g = d->CopyGroups().tcmContext;
    EXPECT_EQ(g.dataSpeed[1].data_speed_value, 40);
    EXPECT_EQ(g.dataSpeed[2].nsapi, 0);
    EXPECT_EQ(g.num_of_valid_entries, 2);
}

// In this layout the TCM report writes the PDP context list itself. One report is sent for two
// list sizes: with twelve contexts it fills those it holds but the received flag stays false; with
// two, the whole list is covered and the flag is set.
TEST(Em3gPdpContextsTest, PlainTcmReportFillsEveryContextThenMarksThemReceived) {
    // Without the QoS fields the TCM report carries the context records.
    Db t({{TestDecl::Struct, "sm_em_pdp_info_struct", "unsigned char nsapi"}});
    auto d = BoundDecoder(t.db);
    ASSERT_FALSE(d->IsPdpQosLayout());
    EmReportBuilder b(t.db);
    b.Start("tcm_em_pdp_context_info_struct").Set("pdp[1].traffic_class", 3).Set("pdp[1].ext_guarntd_bit_rate_down_lnk", 8);
    d->Reset(0, 12); // more contexts than the report holds
    d->Dispatch(b.Record("TCM_EM_CONTEXT_INFO", kSim1Module));
    EXPECT_FALSE(d->PdpContextsReceived());
    EXPECT_EQ(d->CopyPdpContexts()[1].traffic_class, 3);
    d->Reset(0, 2);
    d->Dispatch(b.Record("TCM_EM_CONTEXT_INFO", kSim1Module));
    EXPECT_TRUE(d->PdpContextsReceived());
    EXPECT_EQ(d->CopyPdpContexts()[1].ext_guarntd_bit_rate_down_lnk, 8);
}

// Each report adds a record instead of replacing the last one. The unknown status 12 does not drop
// the report: its record is added with service_status 0 and the other fields as sent.
TEST_F(Em3gGroupsTest, HandoverReportsGrowTheSequence) {
    for (int64_t status : {3, 12}) {
        Send("UAS_3G_TDD128_HANDOVER_SEQUENCE_IND_STRUCT_INFO",
             {{"uas_3g_general_status.service_status", status},
              {"uas_3g_general_status.old_cell_info.working_uarfcn", 10055},
              {"uas_3g_general_status.target_cell_info.physicalCellId", 77}});
    }
    const std::vector<HandoverRecord> h = d->CopyLists().handoverSequence;
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].service_status, 3);
    EXPECT_EQ(h[1].service_status, 0); // 12 is not a status
    EXPECT_EQ(h[1].old_working_uarfcn, 10055);
    EXPECT_EQ(h[1].target_physicalCellId, 77);
}

// Operation 0 starts the list again and operation 1 appends to it. Ten cells and ten more would
// make 20, but the list ends at 16, so the second report gives its first six, psc 200 to 205, in
// slots 10 to 15.
TEST_F(Em3gFeature4Test, NeighbourListsGrowUntilOperationZeroAndTheRatTypeChoosesTheList) {
    auto neighbours = [&](int64_t operation, int64_t first) {
        EmReportBuilder b(t.db);
        b.Start("csce_em_neigh_cell_s_status_ind_struct").Set("operation", operation).Set("neigh_cell_count", 10);
        for (int64_t i = 0; i < 10; ++i)
            b.Set("choice.neigh_cells[" + std::to_string(i) + "].psc", first + i);
        d->Dispatch(b.Record("CSCE_EM_NEIGH_CELL_IND_STRUCT_INFO", kSim1Module));
    };
    neighbours(0, 100);
    neighbours(1, 200);
    CsceEmNeighCellInfo g = d->CopyGroups().csceNeighCell;
    EXPECT_EQ(g.neigh_cells_count, 16);
    EXPECT_EQ(g.neigh_cells[9].psc, 109);
    EXPECT_EQ(g.neigh_cells[10].psc, 200);
    EXPECT_EQ(g.neigh_cells[15].psc, 205); // cut to 16 - 10
    neighbours(0, 300);
    g = d->CopyGroups().csceNeighCell;
    EXPECT_EQ(g.neigh_cells_count, 10);
    EXPECT_EQ(g.neigh_cells[0].psc, 300);

    // RAT_type 1 sends the entries to the GSM list, which has a count of its own. The label 3/62/0
    // is made of band, arfcn and the bsic left at 0; the sample is the rssi as sent.
    Send("CSCE_EM_NEIGH_CELL_IND_STRUCT_INFO", "csce_em_neigh_cell_s_status_ind_struct",
         {{"operation", 1}, {"RAT_type", 1}, {"neigh_cell_count", 2}, {"choice.GSM_neigh_cells[1].arfcn", 62},
          {"choice.GSM_neigh_cells[1].rssi", -90}, {"choice.GSM_neigh_cells[1].freq_band", 3}});
    const CsceEmNeighCellInfo after = d->CopyGroups().csceNeighCell;
    EXPECT_EQ(after.GSM_neigh_cells_count, 2);
    EXPECT_EQ(after.GSM_neigh_cells[1].arfcn, 62);
    EXPECT_EQ(after.neigh_cells_count, 10);
    EXPECT_EQ(after.neigh_cells, g.neigh_cells);
    EXPECT_EQ(Series(13, "3/62/0"), (std::vector<int32_t>{-90}));
}

TEST_F(Em3gGroupsTest, WithoutFeature4TheNeighbourReportHasOneListAndClearsTheRValues) {
    // Puts an r_value in place first, so that its clearing by the neighbour report can be seen.
    Send("CSCE_EM_R_STATUS_IND_STRUCT_INFO", {{"cell_count", 1}, {"cell_r_status[0].r_value", 5}});
    EXPECT_EQ(d->CopyGroups().csceRStatus.cells[0].r_value, 5);
    Send("CSCE_EM_NEIGH_CELL_IND_STRUCT_INFO",
         {{"neigh_cell_count", 20}, {"neigh_cells[15].uarfcn_DL", 10700}, {"neigh_cells[15].apbcr_priority", -1}});
    const EmValueGroups g = d->CopyGroups();
    EXPECT_EQ(g.csceNeighCell.neigh_cells_count, 16);
    EXPECT_EQ(g.csceNeighCell.neigh_cells[15].uarfcn_DL, 10700);
    EXPECT_EQ(g.csceNeighCell.neigh_cells[15].apbcr_priority, -1);
    EXPECT_EQ(g.csceRStatus, CsceEmRStatusInfo{});
    // Even a neighbour report too short to decode clears them.
    Send("CSCE_EM_R_STATUS_IND_STRUCT_INFO", {{"cell_count", 1}, {"cell_r_status[0].r_value", 5}});
    EmReportBuilder b(t.db);
    // Three bytes are too few for the structure. The R values go all the same, so the clearing
    // must not depend on the size check.
    b.Start("csce_em_s_satisfied_neigh_cell_s_status_ind_struct").Resize(3);
    d->Dispatch(b.Record("CSCE_EM_NEIGH_CELL_IND_STRUCT_INFO", kSim1Module));
    EXPECT_EQ(d->CopyGroups().csceRStatus, CsceEmRStatusInfo{});
}

// Each report announces more entries than its group has slots and sets a field in the last slot.
// The announced number is stored unchanged, so cell_count can be 12 with nine slots: code that
// walks these groups has to stop at the array's end, not at the count.
TEST_F(Em3gGroupsTest, CellStatusCountsKeepTheReportedValueAndFillTheSlots) {
    struct Case {
        const char* kind;
        const char* count;
        const char* lastSlot; // a field of the last slot
        int64_t reported;
    };
    const Case cases[] = {
        {"CSCE_EM_R_STATUS_IND_STRUCT_INFO", "cell_count", "cell_r_status[8].Treselection", 12},
        {"CSCE_EM_H_STATUS_IND_STRUCT_INFO", "cell_count", "cell_h_status[8].HCS_PRIO", 12},
        {"CSCE_EM_APBCR_STATUS_IND_STRUCT_INFO", "cell_count", "cell_apbcr_status[15].Treselection", 20},
        {"MEME_EM_INFO_UMTS_CELL_STATUS_STRUCT_INFO", "num_cells", "umts_cell_list[63].CELLPARAID", 70},
        {"MEME_EM_INFO_GSM_CELL_STATUS_STRUCT_INFO", "num_cells", "gsm_cell_list[5].bsic", 9},
        {"SLCE_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO", "ps_number", "ps_data_status[4].RAB_ID", 8},
        {"MEME_EM_3G_BLER_IND_STRUCT_INFO", "num_trch", "TrCHBler[7].TrCHId", 10},
        {"CSCE_EM_INFO_MULTIPLE_PLMN_STRUCT_INFO", "multi_plmn_count", "multi_plmn_id[5].mnc3", 7},
    };
    for (const Case& c : cases) {
        Send(c.kind, {{c.count, c.reported}, {c.lastSlot, 9}});
    }
    const EmValueGroups g = d->CopyGroups();
    EXPECT_EQ(g.csceRStatus.cell_count, 12);
    EXPECT_EQ(g.csceRStatus.cells[8].Treselection, 9);
    EXPECT_EQ(g.csceHStatus.cells[8].HCS_PRIO, 9);
    EXPECT_EQ(g.csceApbcrStatus.cell_count, 20);
    EXPECT_EQ(g.csceApbcrStatus.cells[15].Treselection, 9);
    EXPECT_EQ(g.memeUmtsCellStatus.num_cells, 70);
    EXPECT_EQ(g.memeUmtsCellStatus.umts_cell_list[63].CELLPARAID, 9);
    EXPECT_EQ(g.memeGsmCellStatus.gsm_cell_list[5].bsic, 9);
    EXPECT_EQ(g.slcePsDataRate.ps_number, 8);
    EXPECT_EQ(g.slcePsDataRate.ps_data_status[4].RAB_ID, 9);
    EXPECT_EQ(g.meme3gBler.TrCHBler[7].TrCHId, 9);
    EXPECT_EQ(g.csceMultiplePlmn.multi_plmn_count, 7);
    EXPECT_EQ(g.csceMultiplePlmn.multi_plmn_id[5].mnc3, 9);
}

// The report has no count; all six entries are read. Purpose 4 is accepted and 6 is not, so the
// second report leaves the 4 of the first one in place.
TEST_F(Em3gGroupsTest, TgpsReadsAllSixAndKeepsAPurposeOutOfRange) {
    Send("URR_EM_TGPS_STATUS_IND_STRUCT_INFO", {{"tgps_status[5].existed", 1}, {"tgps_status[5].measure_purpose", 4}});
    Send("URR_EM_TGPS_STATUS_IND_STRUCT_INFO", {{"tgps_status[5].existed", 1}, {"tgps_status[5].measure_purpose", 6}});
    const UrrEmTgpsStatus s = d->CopyGroups().urrTgpsStatus.tgps_status[5];
    EXPECT_TRUE(s.existed);
    EXPECT_EQ(s.measure_purpose, 4u);
}

// Rates are bad CRCs in a thousand: 10 of 1000 gives 10 and 50 of 500 gives 100. The third channel
// has no CRCs and is left out; counted as 0 it would have become the minimum.
TEST_F(Em3gGroupsTest, BlerFeedsTheLargestAndSmallestRates) {
    Send("MEME_EM_3G_BLER_IND_STRUCT_INFO",
         {{"num_trch", 3},
          {"TrCHBler[0].TotalCRC", 1000},
          {"TrCHBler[0].BadCRC", 10},
          {"TrCHBler[1].TotalCRC", 500},
          {"TrCHBler[1].BadCRC", 50}}); // the third has no CRCs
    // A report without channels still adds a sample to both series: 0 for the largest rate and
    // 1000 for the smallest.
    Send("MEME_EM_3G_BLER_IND_STRUCT_INFO", {{"num_trch", 0}});
    EXPECT_EQ(Series(2, "Max BLER"), (std::vector<int32_t>{100, 0}));
    EXPECT_EQ(Series(3, "Min BLER"), (std::vector<int32_t>{10, 1000}));
}

// Pool 0 keeps 1 because a reported 0 does not replace a state, pool 1 takes 2, and pool 2 stays
// at 0 because 5 is outside 1 to 3.
TEST_F(Em3gGroupsTest, FlcStatesOneToThreeReplaceAPoolsState) {
    Send("FLC_EM_INFO", {{"pool_status[0]", 1}});
    Send("FLC_EM_INFO", {{"pool_status[0]", 0}, {"pool_status[1]", 2}, {"pool_status[2]", 5}});
    EXPECT_EQ(d->CopyFlcPoolStatus(), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(d->GetFlcPoolStatusText(1), "FLC_POOL_STATUS_SUSPEND");
    EXPECT_EQ(d->GetFlcPoolStatusText(2), "FLC_POOL_STATUS_NO_CHANGE");
    EXPECT_EQ(d->GetFlcPoolStatusText(3), "");
    EXPECT_TRUE(host.missing.empty());
}

// Three reports lead to one notice. Without the enumeration no state is stored either: the
// reported 2 leaves pool 0 at 0.
TEST(Em3gFlcTest, AMissingEnumerationIsToldOncePerBindingWithoutWaiting) {
    TestTargetDb without;
    DeclareEmReportTypes(without, false, {"flc_pool_em_status_enum"});
    TargetTypeDB db;
    ASSERT_TRUE(without.LoadInto(db));
    auto d = BoundDecoder(db);
    RecordingHost host;
    d->SetHost(&host);
    d->Reset(3, 2);
    EmReportBuilder b(db);
    b.Start("flc_em_info_struct").Set("pool_status[0]", 2);
    // The dispatching thread never waits on the notice.
    std::thread dispatcher([&] {
        for (int i = 0; i < 3; ++i)
            d->Dispatch(b.Record("FLC_EM_INFO", kSim1Module));
    });
    dispatcher.join();
    EXPECT_EQ(host.missing, (std::vector<std::string>{"flc_pool_em_status_enum"}));
    EXPECT_EQ(d->CopyFlcPoolStatus(), (std::vector<int32_t>{0, 0, 0}));
    // Binding the same pointer counts as a new binding, so the notice is due once more.
    d->SetDatabase(&db); // bound again: told again
    d->Dispatch(b.Record("FLC_EM_INFO", kSim1Module));
    EXPECT_EQ(host.missing.size(), 2u);
}

// The same three cell reports are sent with the switch off and then on, so the switch alone
// explains the difference: page 0 for the serving cell, page 1 for the UMTS list and again for the
// GSM list.
TEST_F(Em3gGroupsTest, PagesArePostedOnlyWhileAutoPageSwitchIsSet) {
    d->SetAutoPageSwitch(false);
    Send("CSCE_EM_SERV_CELL_IND_STRUCT_INFO", {});
    Send("MEME_EM_INFO_UMTS_CELL_STATUS_STRUCT_INFO", {});
    Send("MEME_EM_INFO_GSM_CELL_STATUS_STRUCT_INFO", {});
    Send("RRM_EM_IR_PROGRESS_STATUS_IND_STRUCT_INFO", {{"rrm_state", 3}});
    EXPECT_TRUE(host.pages.empty());
    d->SetAutoPageSwitch(true);
    Send("CSCE_EM_SERV_CELL_IND_STRUCT_INFO", {});
    Send("MEME_EM_INFO_UMTS_CELL_STATUS_STRUCT_INFO", {});
    Send("MEME_EM_INFO_GSM_CELL_STATUS_STRUCT_INFO", {});
    EXPECT_EQ(host.pages, (std::vector<int32_t>{0, 1, 1}));
}

// Four different rates show which field goes where: series 31 gets the received PDCP rate 2 and
// series 32 the transmitted MAC rate 3. One report adds four samples to the history and one entry
// to the list.
TEST_F(Em3gGroupsTest, LayerTwoRatesHsdschAndUrlcEventsGrowTheirLists) {
    Send("UL2_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO",
         {{"rx_mac_data_rate", 1}, {"rx_pdcp_data_rate", 2}, {"tx_mac_data_rate", 3}, {"tx_pdcp_data_rate", 4}});
    EXPECT_EQ(d->CopyLists().psDataRateSamples, (std::vector<PsDataRateSample>{{1, 2, 3, 4}}));
    EXPECT_EQ(d->CopyHistory().SampleCount(), 4u);
    EXPECT_EQ(Series(31, "pdcp_data_rate"), (std::vector<int32_t>{2}));
    EXPECT_EQ(Series(32, "mac_data_rate"), (std::vector<int32_t>{3}));

    EmReportBuilder b(t.db);
    b.Start("ul2_em_hsdsch_reconfig_status_ind_struct").Set("reconfig_info[0]", 7).Set("reconfig_info[1]", 8);
    // Built by hand rather than through Send because frameNumber is set on the record: the frame
    // and time of the list entry come from the record, not from the report's structure.
    PS_Trc_Prim hs = b.Record("UL2_EM_HSDSCH_RECONFIG_STATUS_IND_STRUCT_INFO", kSim1Module, 0, 500);
    hs.frameNumber = 1234;
    d->Dispatch(hs);
    const HsdschReconfigRecord h = d->CopyLists().hsdschReconfigEvents.at(0);
    EXPECT_EQ(h.frame_number, 1234);
    EXPECT_EQ(h.time_stamp, 500);
    EXPECT_EQ(h.reconfig_info[0], 7);
    // 8 is not an accepted value, so the new entry keeps 0; rlc_action 8 below is treated the same
    // way.
    EXPECT_EQ(h.reconfig_info[1], 0);

    Send("UL2_EM_URLC_EVENT_STATUS_IND_STRUCT_INFO", EmReportStructName("UL2_EM_URLC_EVENT_STATUS_IND_STRUCT_INFO"),
         {{"rb_id", -3}, {"rlc_action", 8}, {"rb_info.is_srb", 1}, {"rlc_parameter.discard_value", 600},
          {"flush_data_indicator", 1}, {"reset_cause", 4}},
         77);
    const UrlcEventRecord e = d->CopyLists().urlcEvents.at(0);
    EXPECT_EQ(e.time_stamp, 77);
    EXPECT_EQ(e.rb_id, -3);
    EXPECT_EQ(e.rlc_action, 0);
    EXPECT_TRUE(e.rb_info.is_srb);
    EXPECT_EQ(e.rlc_parameter.discard_value, 600);
    EXPECT_TRUE(e.flush_data_indicator);
    EXPECT_EQ(e.reset_cause, 4);
    d->Reset(3, 2);
    EXPECT_EQ(d->CopyLists(), EmListRecords{});
}

// A pool's maximum only rises until Reset: usage 50 and then 30 leaves the record at 50, while the
// usage series gets both values.
TEST_F(Em3gGroupsTest, AdmPoolsFeedTheirSeriesAndTheRecordOnlyGrows) {
    // A report without values still adds three samples for each pool: usage, record and average.
    // Series 23 and 27 to 30 belong to the five pools; 24 to 26 get nothing.
    Send("UL2_EM_ADM_POOL_STATUS_IND_STRUCT_INFO", {});
    EXPECT_EQ(SeriesCount(23), 3u);
    for (int32_t s : {24, 25, 26})
        EXPECT_EQ(SeriesCount(s), 0u) << s;
    for (int32_t s : {27, 28, 29, 30})
        EXPECT_EQ(SeriesCount(s), 3u) << s;
    d->Reset(3, 2);
    Send("UL2_EM_ADM_POOL_STATUS_IND_STRUCT_INFO",
         {{"ul_adm_pool_info[2].max_usage_kbytes", 50}, {"ul_adm_pool_info[2].avg_usage_kbytes", 20}});
    Send("UL2_EM_ADM_POOL_STATUS_IND_STRUCT_INFO", {{"ul_adm_pool_info[2].max_usage_kbytes", 30}});
    EXPECT_EQ(Series(29, "Max_usage"), (std::vector<int32_t>{50, 30}));
    EXPECT_EQ(Series(29, "MAX_record"), (std::vector<int32_t>{50, 50}));
    EXPECT_EQ(Series(29, "Avg_usage"), (std::vector<int32_t>{20, 0}));
    EXPECT_EQ(d->CopyGroups().ul2AdmPoolStatus.maxRecordKbytes, 50);
    // Each pool keeps its own maximum: pool 0's 40 does not raise pool 2's.
    Send("UL2_EM_ADM_POOL_STATUS_IND_STRUCT_INFO",
         {{"ul_adm_pool_info[0].max_usage_kbytes", 40}, {"ul_adm_pool_info[2].max_usage_kbytes", 10},
          {"dl_adm_pool_info.max_usage_kbytes", 7}});
    // Slot 0 is dl_adm_pool_info and ul_adm_pool_info[n] is slot n + 1, so the 40 of entry 0 is in
    // slot 1 and the 50 of entry 2 in slot 3. The 10 just sent does not lower that 50.
    EXPECT_EQ(d->CopyGroups().ul2AdmPoolStatus.poolMaxKbytes, (std::array<uint16_t, 5>{7, 40, 0, 50, 0}));
    d->Reset(3, 2);
    EXPECT_EQ(d->CopyGroups().ul2AdmPoolStatus.poolMaxKbytes, (std::array<uint16_t, 5>{}));
}

// ------------------------------------------------------------------ 3G cells

TEST_F(Em3gGroupsTest, UasStatusAcceptsItsStatesAndSetsTheCampedUarfcn) {
    // The later report has status 7 and state 6, both outside the accepted values, and leaves the
    // stored pair as it was. The DCH configuration report depends on the umts_rrc_state stored
    // here.
    Send("UAS_3G_GENERAL_STATUS_IND_STRUCT_INFO",
         {{"uas_3g_general_status.service_status", 2}, {"uas_3g_general_status.umts_rrc_state", 5},
          {"uas_3g_general_status.uarfcn_DL", 10700}});
    Uas3gGeneralStatusInfo g = d->CopyGroups().uas3gGeneralStatus;
    EXPECT_EQ(g.umts_rrc_state, 5u);
    EXPECT_EQ(g.service_status, 4u);
    EXPECT_EQ(d->CopyGroups().shared3g.campedUarfcn, 10700);
    Send("UAS_3G_GENERAL_STATUS_IND_STRUCT_INFO",
         {{"uas_3g_general_status.service_status", 7}, {"uas_3g_general_status.umts_rrc_state", 6}});
    g = d->CopyGroups().uas3gGeneralStatus;
    EXPECT_EQ(g.umts_rrc_state, 5u);
    EXPECT_EQ(g.service_status, 4u);
}

// csg_id 4000000000 is above the largest signed 32-bit number and must pass unchanged, while
// qQualmin and rscp keep their minus sign.
TEST_F(Em3gGroupsTest, ServingCellValuesAndSeries) {
    Send("CSCE_EM_SERV_CELL_IND_STRUCT_INFO", {{"ref_count", 1},
                                               {"serv_cell.uarfcn_DL", 10700},
                                               {"serv_cell.psc", 33},
                                               {"serv_cell.qQualmin", -24},
                                               {"serv_cell.rscp", -95},
                                               {"serv_cell.csg_id", 4000000000}});
    const CsceEmServCellInfo g = d->CopyGroups().csceServCell;
    EXPECT_EQ(g.ref_count, 1);
    EXPECT_EQ(g.serv_cell.qQualmin, -24);
    EXPECT_EQ(g.serv_cell.csg_id, 4000000000u);
    EXPECT_EQ(g.serv_cell.apbcr_priority, 0); // read: 0 in the report
    EXPECT_EQ(Series(5, "10700/33"), (std::vector<int32_t>{-95}));
    EXPECT_EQ(Series(19, "10700/33"), (std::vector<int32_t>{0}));
}

// The types received from the serving cell are joined by OR: 1 and 4 give 5. A finished record
// ends the cycle, so the next type, 8, replaces the mask instead of making it 13.
TEST_F(Em3gGroupsTest, SibRecordsFollowTheServingCell) {
    auto sib = [&](int64_t psc, int64_t type, int64_t finished) {
        Send("SIBE_EM_3G_SIB_IND_STRUCT_INFO", {{"sib_status.uarfcn_DL", 10700},
                                                {"sib_status.psc", psc},
                                                {"sib_status.received_Sib_Type", type},
                                                {"sib_status.is_finished", finished}});
    };
    // Sent first, because a SIB record is matched against the serving cell known at that time.
    Send("CSCE_EM_SERV_CELL_IND_STRUCT_INFO", {{"serv_cell.uarfcn_DL", 10700}, {"serv_cell.psc", 33}});
    sib(33, 1, 0);
    sib(33, 4, 1);
    EXPECT_EQ(d->CopyGroups().shared3g.servingSibMask, 5u);
    sib(33, 8, 0); // a new cycle after the finished one
    EXPECT_EQ(d->CopyGroups().shared3g.servingSibMask, 8u);

    sib(40, 2, 0); // another cell: pending
    EmValueGroups g = d->CopyGroups();
    EXPECT_EQ(g.sib3g.pending.psc, 40);
    EXPECT_EQ(g.shared3g.pendingSibMask, 2u);
    // The serving cell changes to the pending one: its record and its mask 2 become the current
    // ones, and the pending pair is emptied.
    Send("CSCE_EM_SERV_CELL_IND_STRUCT_INFO", {{"serv_cell.uarfcn_DL", 10700}, {"serv_cell.psc", 40}});
    g = d->CopyGroups();
    EXPECT_EQ(g.sib3g.current.psc, 40);
    EXPECT_EQ(g.sib3g.current.received_Sib_Type, 2u);
    EXPECT_EQ(g.shared3g.servingSibMask, 2u);
    EXPECT_EQ(g.sib3g.pending, SibeEmSibStatus{});
    EXPECT_EQ(g.shared3g.pendingSibMask, 0u);
}

// An index just outside its range is ignored, such as 64 for 64 UMTS cells or -1 for a neighbour;
// ReadPlmn gets a valid index but no bytes. The bytes are all 1, so a stored slot would show up in
// the comparison.
TEST_F(Em3gGroupsTest, IndexedReadersIgnoreSlotsOutsideTheirRange) {
    std::vector<uint8_t> bytes(64, 1);
    const EmValueGroups before = d->CopyGroups();
    d->ReadUmtsCell(bytes.data(), bytes.size(), 64);
    d->ReadGsmCell(bytes.data(), bytes.size(), 6);
    d->ReadCellRStatus(bytes.data(), bytes.size(), 9);
    d->ReadCellApbcrStatus(bytes.data(), bytes.size(), 16);
    d->ReadNeighCellStatus(bytes.data(), bytes.size(), -1);
    d->ReadPsDataStatus(bytes.data(), bytes.size(), 5);
    d->ReadAdmPool(bytes.data(), bytes.size(), 1, true);
    d->ReadPlmn(nullptr, 0, 0);
    EXPECT_EQ(d->CopyGroups(), before);
    // Index 63 with the same bytes does change the groups, which shows that it was the index 64
    // that stopped the first call.
    d->ReadUmtsCell(bytes.data(), bytes.size(), 63);
    EXPECT_NE(d->CopyGroups(), before);
}

// The cell type picks the series: type 4 goes to the serving cell's series 5, type 2 to series 18,
// and type 1 feeds none. The other two cells have UARFCN 0, so the 10712 left in campedUarfcn
// shows that they do not set it.
TEST_F(Em3gGroupsTest, UmtsAndGsmCellsFeedTheirSeries) {
    Send("MEME_EM_INFO_UMTS_CELL_STATUS_STRUCT_INFO",
         {{"tx_power", -20}, {"num_cells", 3}, {"umts_cell_list[0].cell_type", 4}, {"umts_cell_list[0].UARFCN", 10712},
          {"umts_cell_list[0].RSCP", -80}, {"umts_cell_list[1].cell_type", 2}, {"umts_cell_list[1].ECN0", -7},
          {"umts_cell_list[2].cell_type", 1}, {"umts_cell_list[2].ISCP[5]", -3}});
    EmValueGroups g = d->CopyGroups();
    EXPECT_EQ(g.memeUmtsCellStatus.tx_power, -20);
    EXPECT_EQ(g.memeUmtsCellStatus.umts_cell_list[2].ISCP[5], -3);
    EXPECT_EQ(g.shared3g.campedUarfcn, 10712);
    EXPECT_EQ(Series(5, "10712/0"), (std::vector<int32_t>{-80}));
    EXPECT_EQ(Series(18, "0/0"), (std::vector<int32_t>{-7}));
    EXPECT_EQ(SeriesCount(9) + SeriesCount(21), 0u); // type 1 feeds nothing

    Send("MEME_EM_INFO_GSM_CELL_STATUS_STRUCT_INFO",
         {{"num_cells", 1}, {"gsm_cell_list[0].rssi", -80}, {"gsm_cell_list[0].arfcn", 62},
          {"gsm_cell_list[0].frequency_band", 1}, {"gsm_cell_list[0].bsic", 5}});
    // In this report the rssi enters the series times 1024: -80 * 1024 = -81920.
    EXPECT_EQ(Series(13, "1/62/5"), (std::vector<int32_t>{-81920}));
}

// With no cell_type in the declared structure there is no type to ask for, and the cell's UARFCN
// is taken as the camped one.
TEST(Em3gOldTargetTest, UmtsCellsWithoutCellTypesAllSetTheCampedUarfcn) {
    Db t({{TestDecl::Struct, "meme_umts_cell_struct", "unsigned short UARFCN; unsigned short PSC"}});
    auto d = BoundDecoder(t.db);
    EmReportBuilder b(t.db);
    b.Start("meme_em_info_umts_cell_status_struct").Set("num_cells", 1).Set("umts_cell_list[0].UARFCN", 10800);
    d->Dispatch(b.Record("MEME_EM_INFO_UMTS_CELL_STATUS_STRUCT_INFO", kSim1Module));
    EXPECT_EQ(d->CopyGroups().shared3g.campedUarfcn, 10800);
}

// These R and H reports name a cell by its index alone. The label 10700/33 comes from the serving
// cell stored before, so the order of the reports matters.
TEST_F(Em3gGroupsTest, CellRAndHValuesGoToTheSeriesOfTheCellsTheyName) {
    Send("CSCE_EM_SERV_CELL_IND_STRUCT_INFO",
         {{"serv_cell.cellidx", 4}, {"serv_cell.uarfcn_DL", 10700}, {"serv_cell.psc", 33}});
    Send("CSCE_EM_R_STATUS_IND_STRUCT_INFO", {{"cell_count", 1}, {"cell_r_status[0].cellidx", 4},
                                              {"cell_r_status[0].r_value", -12}});
    Send("CSCE_EM_H_STATUS_IND_STRUCT_INFO", {{"cell_count", 1}, {"cell_h_status[0].cellidx", 4},
                                              {"cell_h_status[0].h_value", -7}});
    EXPECT_EQ(Series(7, "10700/33"), (std::vector<int32_t>{-12}));
    EXPECT_EQ(Series(8, "10700/33"), (std::vector<int32_t>{-7}));
}

// The 6 in meas_tgt_cells is binary 110: bit 2 sets measTgtCellsBit2, and one of the bits below it
// is set, which gives measTgtCellsLow.
TEST_F(Em3gGroupsTest, MeasurementRuleAndHServingCell) {
    Send("CSCE_EM_MEAS_RULE_STATUS_IND_STRUCT_INFO",
         {{"sx", -4}, {"meas_tgt_cells", 6}, {"apbcr_uarfcn[1]", 10800}, {"s_limit_search_rat_value", -9}});
    EmValueGroups g = d->CopyGroups();
    EXPECT_EQ(g.csceMeasRule.sx, -4);
    EXPECT_EQ(g.csceMeasRule.apbcr_uarfcn[1], 10800);
    EXPECT_EQ(g.csceMeasRule.s_limit_search_rat_value, -9);
    EXPECT_TRUE(g.shared3g.measTgtCellsLow);
    EXPECT_TRUE(g.shared3g.measTgtCellsBit2);
    // 65535 stands until the report arrives. After it, a field that the report holds as 0 is 0, as
    // HSDSCH_Serving_UARFCN shows.
    EXPECT_EQ(g.memeHServingCell.EDCH_Serving_PSC, 65535);
    Send("MEME_EM_INFO_H_SERVING_CELL_INFO", {{"EDCH_Serving_PSC", 12}});
    EXPECT_EQ(d->CopyGroups().memeHServingCell.EDCH_Serving_PSC, 12);
    EXPECT_EQ(d->CopyGroups().memeHServingCell.HSDSCH_Serving_UARFCN, 0);
}

// A count below the number of slots limits the reading: with 2, the MeasId 3 in entry 2 is
// ignored. With a count above it, such as 9 for six slots, the slots are the limit and the count
// is kept as sent.
TEST_F(Em3gGroupsTest, EventGroupsKeepTheCountAndFillTheSlots) {
    Send("MEME_EM_INFO_EVENT_TYPE_1_PARAMETER_STRUCT_INFO",
         {{"num_event_info", 9}, {"em_event_info[5].Threshold", -30}, {"em_event_info[0].TimeToTrigger", 640}});
    Send("MEME_EM_INFO_EVENT_TYPE_3_PARAMETER_STRUCT_INFO",
         {{"num_event_info", 2}, {"em_event_info[1].ThresholdOtherSystem", -100}, {"em_event_info[2].MeasId", 3}});
    Send("MEME_EM_INFO_EVENT_TYPE_5_PARAMETER_STRUCT_INFO", {{"num_event_info", 2}, {"em_event_info[1].BadCRC", 7}});
    const EmValueGroups g = d->CopyGroups();
    EXPECT_EQ(g.memeEvent1.num_event_info, 9);
    EXPECT_EQ(g.memeEvent1.em_event_info[5].Threshold, -30);
    EXPECT_EQ(g.memeEvent1.em_event_info[0].TimeToTrigger, 640);
    EXPECT_EQ(g.memeEvent3.em_event_info[1].ThresholdOtherSystem, -100);
    EXPECT_EQ(g.memeEvent3.em_event_info[2].MeasId, 0); // beyond the count
    EXPECT_EQ(g.memeEvent5.em_event_info[1].BadCRC, 7);
}

// ------------------------------------------------------------------ inter-RAT, layer 2 and 1, RRC

TEST_F(Em3gGroupsTest, IrProgressAcceptsItsValuesAndPostsByTheStoredState) {
    // 105 and 9 are refused, so 110 and 6 stay. The second report still posts page 3, because the
    // page follows the stored state 6 and not the reported 9. States 5 and 1 add a single post of
    // page 2 between them.
    Send("RRM_EM_IR_PROGRESS_STATUS_IND_STRUCT_INFO", {{"ir_progress", 110}, {"rrm_state", 6}});
    Send("RRM_EM_IR_PROGRESS_STATUS_IND_STRUCT_INFO", {{"ir_progress", 105}, {"rrm_state", 9}});
    const RrmEmIrProgressInfo g = d->CopyGroups().rrmIrProgress;
    EXPECT_EQ(g.ir_progress, 110u);
    EXPECT_EQ(g.rrm_state, 6u);
    Send("RRM_EM_IR_PROGRESS_STATUS_IND_STRUCT_INFO", {{"rrm_state", 5}});
    Send("RRM_EM_IR_PROGRESS_STATUS_IND_STRUCT_INFO", {{"rrm_state", 1}});
    EXPECT_EQ(host.pages, (std::vector<int32_t>{3, 3, 2}));
}

// An unknown ir_source is stored as 0 and the other fields of the report are still taken. The hit
// duration 70000 does not fit in 16 bits and has to arrive whole.
TEST_F(Em3gGroupsTest, IrParameterReselectAndNeighbourMeasurements) {
    Send("RRM_EM_IR_PARAMETER_STATUS_IND_STRUCT_INFO",
         {{"ir_source", 5}, {"f_qmin_off", 1}, {"h_pri", 2}, {"t_resel", 3}, {"gsm_pri", -2}});
    const RrmEmIrParameterInfo p = d->CopyGroups().rrmIrParameter;
    EXPECT_EQ(p.ir_source, 0u);
    EXPECT_EQ(p.f_qmin_off, 1);
    EXPECT_EQ(p.h_pri, 2);
    EXPECT_EQ(p.t_resel, 3);
    EXPECT_EQ(p.gsm_pri, -2);
    Send("RRM_EM_IR_RESELECT_STATUS_IND_STRUCT_INFO",
         {{"is_valid[5]", 1}, {"cpich_rscp[5]", -100}, {"umts_resel_hit_duration[5]", 70000}, {"tstd[1]", 1}});
    Send("RRM_EM_IR_3G_NEIGHBOR_MEAS_STATUS_IND_STRUCT_INFO",
         {{"uarfcn[17]", 10800}, {"priority[17]", -1}, {"cell_parameter[5]", 99}});
    const EmValueGroups g = d->CopyGroups();
    EXPECT_TRUE(g.rrmIrReselect.is_valid[5]);
    EXPECT_EQ(g.rrmIrReselect.cpich_rscp[5], -100);
    EXPECT_EQ(g.rrmIrReselect.umts_resel_hit_duration[5], 70000u);
    EXPECT_TRUE(g.rrmIrReselect.tstd[1]);
    EXPECT_EQ(g.rrmIr3gNeighborMeas.uarfcn[17], 10800);
    EXPECT_EQ(g.rrmIr3gNeighborMeas.priority[17], -1);
    EXPECT_EQ(g.rrmIr3gNeighborMeas.cell_parameter[5], 99);
}

// RB_ID -1 is stored as one byte, 255, and the series label is made from that byte; a label made
// from the signed value would be -1 and would not match the stored record.
TEST_F(Em3gGroupsTest, PsDataStatusStoresTheRbIdsLowByteAndLabelsWithIt) {
    Send("SLCE_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO",
         {{"ps_number", 1}, {"ps_data_status[0].RB_ID", -1}, {"ps_data_status[0].DL_rate", 384}});
    EXPECT_EQ(d->CopyGroups().slcePsDataRate.ps_data_status[0].RB_ID, 255);
    EXPECT_EQ(Series(0, "255"), (std::vector<int32_t>{384}));
    EXPECT_EQ(Series(1, "255"), (std::vector<int32_t>{0}));
}

// This report is decoded by what an earlier UAS report left in umts_rrc_state. In state 3 fdpch
// stays at six 10s although the report has a 1; in state 4 all six values are read.
TEST_F(Em3gGroupsTest, DchConfigurationReadsFdpchOnlyInRrcStateFour) {
    auto state = [&](int64_t s) {
        Send("UAS_3G_GENERAL_STATUS_IND_STRUCT_INFO", {{"uas_3g_general_status.umts_rrc_state", s}});
    };
    state(3);
    Send("RRCE_EM_INFO_UMTS_DCH_STATE_CONFIGURATION_INFO", {{"dl_mac_hspa_type", 2}, {"fdpch[0]", 1}});
    RrceEmDchConfigInfo g = d->CopyGroups().rrceDchConfig;
    EXPECT_EQ(g.dl_mac_hspa_type, 2);
    EXPECT_EQ(g.fdpch, (std::array<uint8_t, 6>{10, 10, 10, 10, 10, 10}));
    state(4);
    Send("RRCE_EM_INFO_UMTS_DCH_STATE_CONFIGURATION_INFO", {{"fdpch[0]", 1}});
    EXPECT_EQ(d->CopyGroups().rrceDchConfig.fdpch, (std::array<uint8_t, 6>{1, 0, 0, 0, 0, 0}));
}

// The received flags tell a report full of zeros from no report: after the empty EDCH report,
// received is true and ul_16QAM_on is false.
TEST_F(Em3gGroupsTest, SingleStructureGroupsAndTheirReceivedFlags) {
    EXPECT_EQ(d->CopyGroups().urrSrncId.srnc, 65535);
    Send("URR_EM_INFO_UMTS_SRNC_ID_INFO", {{"srnc", 12}});
    Send("RRCE_EM_INFO_UMTS_FACH_STATE_CONFIGURATION_INFO", {{"eDRXcfgStatus", 1}});
    Send("RRCE_EM_INFO_UMTS_CS_OVER_HSPA_STRUCT_INFO", {{"cs_over_hspa_status", 2}});
    Send("UL1_EM_HS_DSCH_CONFIGURATION_INFO", {{"dl_64QAM_on", 1}});
    Send("UL1_EM_EDCH_CONFIGURATION_INFO", {});
    Send("UL1_EM_CPC_CONFIGURATION_INFO", {{"drx_on", 1}});
    Send("UL1_EM_SECONDARY_HS_CONFIGURATION_STATUS_INFO", {{"dl_freq", 10650}, {"psc", 7}});
    Send("UL1_EM_PRIMARY_HS_DSCH_BLER_INFO", {{"dsch_error_after_retx", 3}});
    Send("UL1_EM_SECONDARY_HS_DSCH_BLER_INFO", {{"dsch_error_all", 4}});
    Send("UL1_EM_EDCH_ACK_RATE_INFO", {{"edch_ack_cnt", 500}});
    const EmValueGroups g = d->CopyGroups();
    EXPECT_EQ(g.urrSrncId.srnc, 12);
    EXPECT_TRUE(g.rrceFachConfig.eDRXcfgStatus);
    EXPECT_FALSE(g.rrceCsOverHspa.cs_over_hspa_status); // only 1 is set
    EXPECT_TRUE(g.ul1HsDschConfig.dl_64QAM_on);
    EXPECT_TRUE(g.ul1HsDschConfig.received);
    EXPECT_TRUE(g.ul1EdchConfig.received);
    EXPECT_FALSE(g.ul1EdchConfig.ul_16QAM_on);
    EXPECT_TRUE(g.ul1CpcConfig.drx_on && g.ul1CpcConfig.received);
    EXPECT_EQ(g.ul1SecondaryHsConfig.dl_freq, 10650);
    EXPECT_TRUE(g.ul1SecondaryHsConfig.received);
    EXPECT_EQ(g.ul1PrimaryHsDschBler.dsch_error_after_retx, 3);
    EXPECT_EQ(g.ul1SecondaryHsDschBler.dsch_error_all, 4);
    EXPECT_EQ(g.ul1EdchAckRate.edch_ack_cnt, 500);
    d->Reset(3, 2);
    EXPECT_EQ(d->CopyGroups(), EmValueGroups{});
}

// ------------------------------------------------------------------ video telephony

namespace {
// Low byte first. The cast to 32 bits turns a negative value into its two's complement, so -40
// becomes D8 FF FF FF.
std::vector<uint8_t> Le32(int64_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}
} // namespace

// These kinds have no structure: the report is one 32-bit value, which needs all four bytes. A
// value outside the accepted set leaves the old one, so 6 leaves callState at 3 and 2 leaves
// masterSlaveStatus at its initial -1.
TEST_F(Em3gGroupsTest, VtSingleValuesKeepValuesOutsideTheirSet) {
    EmReportBuilder b(t.db);
    auto send = [&](const char* kind, int64_t v) { d->Dispatch(b.Wrap(b.KindValue(kind), Le32(v), kSim1Module)); };
    EXPECT_EQ(d->CopyGroups().vt.callState, -1);
    send("VT_EM_CALL_STATE_INFO", 3);
    send("VT_EM_CALL_STATE_INFO", 6);
    EXPECT_EQ(d->CopyGroups().vt.callState, 3);
    // -1 is accepted as a state in its own right: it replaces the stored 3.
    send("VT_EM_CALL_STATE_INFO", -1);
    send("VT_EM_MASTER_SLAVE_STATUS_INFO", 2);
    send("VT_EM_RETRANSMISSION_PROTOCOL_INFO", 2);
    send("VT_EM_ROUND_TRIP_DELAY_INFO", -40);
    d->Dispatch(b.Wrap(b.KindValue("VT_EM_ADM_MEM_MAX_USED_INFO"), {1, 2, 3}, kSim1Module)); // too short
    const VtEmGroups g = d->CopyGroups().vt;
    EXPECT_EQ(g.callState, -1);
    EXPECT_EQ(g.masterSlaveStatus, -1);
    EXPECT_EQ(g.retransmissionProtocol, 2);
    EXPECT_EQ(g.roundTripDelay, -40);
    EXPECT_EQ(g.admMemMaxUsed, 0);
}

// The second report's codec 20 and resolution 3 are refused, so 19 and 2 stay from the first. The
// other fields follow the latest report: max_sdu_size goes from 9 back to 0. 4294967295 is -1 as a
// signed 32-bit number and is accepted for the audio codec.
TEST_F(Em3gGroupsTest, VtChannelsStoreOnlyAcceptedEnumerations) {
    Send("VT_EM_INCOMING_VIDEO_CHANNEL_INFO",
         {{"lcn", 3}, {"codec_type", 19}, {"resolution_choice", 2}, {"forward_al", 4294967295}, {"max_sdu_size", 9}});
    Send("VT_EM_INCOMING_VIDEO_CHANNEL_INFO", {{"codec_type", 20}, {"resolution_choice", 3}, {"forward_al", 1}});
    Send("VT_EM_OUTGOING_AUDIO_CHANNEL_INFO", {{"is_chan_duplex", 7}, {"codec_type", 4294967295}});
    const VtEmGroups g = d->CopyGroups().vt;
    EXPECT_EQ(g.incomingVideo.codec_type, 19);
    EXPECT_EQ(g.incomingVideo.resolution_choice, 2);
    EXPECT_EQ(g.incomingVideo.forward_al, 1);
    EXPECT_EQ(g.incomingVideo.max_sdu_size, 0u);
    EXPECT_EQ(g.outgoingAudio.is_chan_duplex, 7);
    EXPECT_EQ(g.outgoingAudio.codec_type, -1);
    EXPECT_EQ(g.outgoingAudio.resolution_choice, -1);
}

// The group keeps the sizes as sent, while the rings are cut to 64000. The cut has to be made on
// the unsigned number: 2147483648 taken as signed 32 bits would be negative and slip under the
// limit.
TEST_F(Em3gGroupsTest, VtStatisticFillsTheRingsClampedAsUnsignedSizes) {
    Send("VT_EM_STATISTIC_INFO", {{"vt_DL_video_frame_size", 70000},
                                  {"vt_UL_csr_size", 2147483648},
                                  {"vt_DL_csr_size", 500},
                                  {"vt_uplink_mc_tbl[15]", 4},
                                  {"vt_incoming_control_total_packets", 8}});
    const VtEmStatisticInfo s = d->CopyGroups().vt.statistic;
    EXPECT_EQ(s.vt_DL_video_frame_size, 70000u);
    EXPECT_EQ(s.vt_UL_csr_size, 2147483648u);
    EXPECT_EQ(s.vt_uplink_mc_tbl[15], 4u);
    EXPECT_EQ(s.vt_incoming_control_total_packets, 8u);
    const VtRings rings = d->CopyVtRings();
    EXPECT_EQ(rings.samples[0][0], 64000);
    EXPECT_EQ(rings.samples[7][0], 64000); // not a negative sample
    EXPECT_EQ(rings.samples[6][0], 500);
    // Each ring moves by one sample per report, also those whose size was 0, so one slot index
    // means the same report in all of them.
    for (int k = 0; k < VtRings::kRings; ++k)
        EXPECT_EQ(rings.state[k], (VtRings::State{1, 0, 1})) << k;
}

TEST_F(Em3gGroupsTest, VtRingsWrapAfterFortySamples) {
    for (int i = 0; i < 39; ++i)
        Send("VT_EM_STATISTIC_INFO", {{"vt_UL_audio_frame_size", i}});
    int32_t oldest = -1, count = -1;
    d->GetVtRing(4, oldest, count);
    EXPECT_EQ(oldest, 0);
    EXPECT_EQ(count, 39);
    // The fortieth fills the last slot: the first sample is still there and
    // still the oldest; the forty-first is written over it.
    Send("VT_EM_STATISTIC_INFO", {{"vt_UL_audio_frame_size", 39}});
    d->GetVtRing(4, oldest, count);
    EXPECT_EQ(oldest, 0);
    EXPECT_EQ(count, 40);
    EXPECT_EQ(d->CopyVtRings().state[4].write, 0);
    EXPECT_EQ(d->CopyVtRings().samples[4][0], 0);
    Send("VT_EM_STATISTIC_INFO", {{"vt_UL_audio_frame_size", 40}});
    d->GetVtRing(4, oldest, count);
    EXPECT_EQ(oldest, 1);
    // The count goes on past the forty slots, so it is the number of samples written, not of those
    // that can still be read.
    EXPECT_EQ(count, 41);
    EXPECT_EQ(d->CopyVtRings().samples[4][0], 40);
    d->GetVtRing(8, oldest, count); // no such ring: untouched
    EXPECT_EQ(count, 41);
    d->ResetVtRings();
    EXPECT_EQ(d->CopyVtRings().state[4], VtRings::State{});
}

// Incoming frames of type 0 are counted in table 0 and outgoing ones of type 1 in table 3.
TEST_F(Em3gGroupsTest, XsrpCountsFramesPerSequenceNumber) {
    auto xsrp = [&](int64_t sq, int64_t type) {
        Send("VT_EM_INCOMING_XSRP_INFO", {{"sq", sq}, {"type", type}});
    };
    xsrp(20, 0);
    VtXsrpTable table = d->CopyGroups().vt.xsrpTables[0];
    EXPECT_EQ(table.mark, 20);
    EXPECT_EQ(table.counters[20], 1);
    // With these ten frames number 20 has come eleven times, yet the counter reads 10: it stops
    // there.
    for (int i = 0; i < 10; ++i)
        xsrp(20, 0);
    EXPECT_EQ(d->CopyGroups().vt.xsrpTables[0].counters[20], 10);
    // The sequence number runs on from 255 to 0. Moving past the old numbers clears their
    // counters, so 20 is back at 0 while 0 has its first frame.
    xsrp(255, 0);
    xsrp(0, 0); // wrapped
    table = d->CopyGroups().vt.xsrpTables[0];
    EXPECT_EQ(table.mark, 14);
    EXPECT_EQ(table.counters[20], 0);
    EXPECT_EQ(table.counters[0], 1);
    // Type 2 is refused but the rest of the report is not: sq is stored, type stays 0, and table 0
    // counts no frame for 30.
    xsrp(30, 2);
    VtEmGroups g = d->CopyGroups().vt;
    EXPECT_EQ(g.incomingXsrp.sq, 30);
    EXPECT_EQ(g.incomingXsrp.type, 0);
    EXPECT_EQ(g.xsrpTables[0].counters[30], 0);
    Send("VT_EM_OUTGOING_XSRP_INFO", {{"sq", 16}, {"type", 1}});
    Send("VT_EM_OUTGOING_XSRP_INFO", {{"sq", 17}, {"type", 4294967295}});
    g = d->CopyGroups().vt;
    EXPECT_EQ(g.xsrpTables[3].counters[16], 1);
    EXPECT_EQ(g.outgoingXsrp.type, -1);
    EXPECT_EQ(g.outgoingXsrp.sq, 17);
}

// ------------------------------------------------------------------ every kind

TEST_F(Em3gGroupsTest, AMinimalReportOfEveryKindChangesWhatTheDecoderKeeps) {
    EmReportBuilder b(t.db);
    // Gathers the places where a kind can leave its result: groups, lists, history, ring, FLC
    // pools and PDP contexts. A kind that stores elsewhere needs its store added here, or the
    // comparison below fails for it.
    struct State {
        EmValueGroups groups;
        EmListRecords lists;
        size_t samples;
        EMInfoDecoder::RingState ring;
        std::vector<int32_t> flc;
        std::vector<PdpContextRecord> pdp;
        bool operator==(const State&) const = default;
    };
    auto state = [&] {
        return State{d->CopyGroups(), d->CopyLists(), d->CopyHistory().SampleCount(), d->MeasurementRingState(),
                     d->CopyFlcPoolStatus(), d->CopyPdpContexts()};
    };
    const std::vector<std::string> kinds = EmReportKinds();
    ASSERT_EQ(kinds.size(), static_cast<size_t>(EMInfoDecoder::kKindCount));
    for (size_t k = 0; k < kinds.size(); ++k) {
        // KindReportCount is asked by position in this list, so the list has to keep the order of
        // the decoder's own kind indexes.
        ASSERT_EQ(kinds[k], EMInfoDecoder::KindName(static_cast<int>(k)));
        const std::string structName = EmReportStructName(kinds[k]);
        // Every byte 1 (a single value: the value 1).
        std::vector<uint8_t> bytes = {1, 0, 0, 0};
        if (!structName.empty())
            bytes.assign(b.Start(structName).Bytes().size(), 1);
        // Its two values are taken only from a small set.
        if (kinds[k] == "RRM_EM_IR_PROGRESS_STATUS_IND_STRUCT_INFO")
            bytes = b.Start(structName).Set("ir_progress", 1).Bytes();
        ASSERT_FALSE(bytes.empty()) << kinds[k];
        // Taken anew for each kind because one decoder serves the whole loop and keeps what
        // earlier kinds stored; the comparison then shows the effect of this one report.
        const State before = state();
        d->Dispatch(b.Wrap(b.KindValue(kinds[k]), bytes, kSim1Module));
        EXPECT_NE(state(), before) << kinds[k];
        EXPECT_EQ(d->KindReportCount(static_cast<int>(k)), 1) << kinds[k];
    }
}
