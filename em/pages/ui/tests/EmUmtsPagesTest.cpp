// The UMTS, GPRS NAS and layer-2 pages offscreen: the sheet makes them by
// kind, each in both layouts, filled from a decoder's hand-made values.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "CEngineerSheet.h"
#include "CUASBasicPage.h"
#include "CUMACStatusPage.h"
#include "EmHistoryTable.h"
#include "EmReportBuilder.h"
#include "CTopPage.h"
#include "CUpperPage.h"
#include "CGraph.h"
#include <QScrollBar>
#include "CVTConfigPage.h"
#include "CVTPage.h"
#include "EmChartPane.h"
#include "EmForm.h"
#include "FieldReading.h"
#include "LoopbackTarget.h"
#include "LumbrixTran.h"
#include "commModule.h"
#include "EMInfoDecoder.h"
#include "QtTestEnvironment.h"
#include "TestTargetDb.h"
#include <QComboBox>
#include <QPushButton>

namespace {

// Each value here is read back in ThreeGCommonInBothLayouts: state 4 as CELL_DCH, service status 3
// as the lamp's colour, srnc 42 in the SRNC label. A change here has to be matched there.
EmValueGroups UasGroups() {
    EmValueGroups g;
    g.uas3gGeneralStatus.umts_rrc_state = 4;
    g.uas3gGeneralStatus.service_status = 3;
    g.uas3gGeneralStatus.psc = 220;
    g.uas3gGeneralStatus.workingFreq = 10080;
    // Differs from workingFreq on purpose, so the test can tell which of the two the visible
    // frequency label took: 10700 in one layout, 10080 in the other.
    g.shared3g.campedUarfcn = 10700;
    g.shared3g.measTgtCellsLow = true;
    // 0x9 sets bits 0 and 3, and the serving mask 0x8 below sets bit 3. Bit n belongs to box 1620
    // + n: box 1620 is enabled but shows a dash (scheduled, not in the mask), box 1623 shows V (in
    // both), and box 1621 is disabled because bit 1 is clear.
    g.sib3g.current.Sib_Scheduled = 0x9;
    g.shared3g.servingSibMask = 0x8;
    g.csceMultiplePlmn.multi_plmn_count = 1;
    // One digit per element. The expected text is 46001, so the sixth element, 15, adds no digit.
    g.csceMultiplePlmn.multi_plmn_id[0] = {4, 6, 0, 0, 1, 15};
    // The count decides how many entries are valid. With 2, rows 0 and 1 show frequencies and row
    // 2 stays blank.
    g.csceNeighCell.neigh_cells_count = 2;
    g.csceNeighCell.neigh_cells[0].uarfcn_DL = 10713;
    g.csceNeighCell.neigh_cells[1].uarfcn_DL = 10738;
    g.urrSrncId.srnc = 42;
    return g;
}

TEST(EmUmtsPagesTest, ThreeGCommonIsMadeForKindTwelve) {
    EMInfoDecoder decoder;
    CEngineerSheet sheet({&decoder}, nullptr, nullptr, 12, 0, nullptr);
    // dynamic_cast gives null for a page of another type, so this checks the type the sheet made
    // and not just that a page exists.
    EXPECT_NE(dynamic_cast<CUASBasicPage*>(sheet.Page(0)), nullptr);
}

TEST(EmUmtsPagesTest, ThreeGCommonInBothLayouts) {
    for (bool tdd : {false, true}) {
        EMInfoDecoder decoder;
        decoder.ReplaceGroups(UasGroups());
        // The layout comes from the callback, so this test doesn't depend on any target feature
        // flag. The flag is captured by value.
        CUASBasicPage page(12, nullptr, [tdd] { return tdd; });
        // The page needs both calls before a tick: the first hands over the list of decoders, the
        // second picks the one to read. Without a source the tick leaves the fields blank, as
        // NoSourceLeavesThePageEmpty shows.
        page.SetDecoders({&decoder});
        page.SelectDecoder(0);
        page.resize(800, 600);
        page.OnTimer(122);
        EXPECT_EQ(page.Label(UasBasicModel::kRrcState)->text(), "RRC State : CELL_DCH") << tdd;
        EXPECT_EQ(page.Label(UasBasicModel::kSrnc)->text(), "SRNC ID: 42");
        EXPECT_EQ(page.Lamp()->Colour(), 0xFF0000u);
        EXPECT_EQ(page.Box(1620)->text(), "      -");
        EXPECT_TRUE(page.Box(1620)->isEnabled());
        EXPECT_EQ(page.Box(1623)->text(), "      V");
        EXPECT_FALSE(page.Box(1621)->isEnabled());
        QTableWidget* serving = page.List(UasBasicModel::kServingList);
        EXPECT_EQ(serving->columnCount(), tdd ? 10 : 17);
        EXPECT_EQ(serving->horizontalHeaderItem(1)->text(), tdd ? "CellParamId" : "PSC");
        QTableWidget* neighbours = page.List(UasBasicModel::kUmtsNeighbourList);
        // The row count stays at 16 however many cells are reported; unused rows hold empty items,
        // which is why item(2, 0) can be read below.
        EXPECT_EQ(neighbours->rowCount(), 16);
        EXPECT_EQ(neighbours->item(0, 0)->text(), "10713");
        EXPECT_EQ(neighbours->item(1, 0)->text(), "10738");
        EXPECT_EQ(neighbours->item(2, 0)->text(), "");
        EXPECT_TRUE(neighbours->isEnabled());
        // The groups name no GSM neighbours, so this list is expected to be disabled while the
        // UMTS list, with two cells, is enabled.
        EXPECT_FALSE(page.List(UasBasicModel::kGsmNeighbourList)->isEnabled());
        // The same PLMN is in the groups both times, yet the TDD layout leaves this box blank.
        EXPECT_EQ(page.Box(UasBasicModel::kFirstPlmn)->text(), tdd ? "" : "46001");
        // The page is not shown in this test, so isVisible() would be false for every child.
        // isVisibleTo() tells whether the label would appear if the page were shown.
        EXPECT_EQ(page.Label(UasBasicModel::kCarrierFreq)->isVisibleTo(&page), !tdd);
        EXPECT_EQ(page.Label(UasBasicModel::kWorkingFreq)->isVisibleTo(&page), tdd);
        if (tdd)
            EXPECT_EQ(page.Label(UasBasicModel::kWorkingFreq)->text(), "Working Freq : 10080");
        else
            EXPECT_EQ(page.Label(UasBasicModel::kCarrierFreq)->text(), "Carrier Freq : 10700");
    }
}

TEST(EmUmtsPagesTest, AutoSwitchTogglesTheDecodersFlag) {
    EMInfoDecoder decoder;
    CUASBasicPage page(12, nullptr, [] { return false; });
    page.resize(800, 600);
    // Without a source a click changes nothing.
    page.AutoSwitchBox()->click();
    // The decoder starts with the flag set, and the page has not been given this decoder yet, so
    // the click above can't have reached it.
    EXPECT_TRUE(decoder.AutoPageSwitch());
    page.SetDecoders({&decoder});
    page.SelectDecoder(0);
    // The tick copies the decoder's flag into the box. It also brings the box back in line after
    // the click made without a source.
    page.OnTimer(122);
    EXPECT_TRUE(page.AutoSwitchBox()->isChecked());
    page.AutoSwitchBox()->click();
    EXPECT_FALSE(decoder.AutoPageSwitch());
    // A further tick must read the cleared flag back and leave the box unchecked, which shows that
    // the click was stored in the decoder and not just in the widget.
    page.OnTimer(122);
    EXPECT_FALSE(page.AutoSwitchBox()->isChecked());
    page.AutoSwitchBox()->click();
    EXPECT_TRUE(decoder.AutoPageSwitch());
}

TEST(EmUmtsPagesTest, NoSourceLeavesThePageEmpty) {
    CUASBasicPage page(12, nullptr, [] { return false; });
    // A tick with no decoder must be harmless: captions stay without a value, the lamp stays white
    // and the list cells exist but are empty.
    page.OnTimer(122);
    EXPECT_EQ(page.Label(UasBasicModel::kRrcState)->text(), "RRC State :");
    EXPECT_EQ(page.Lamp()->Colour(), 0xFFFFFFu);
    EXPECT_EQ(page.List(UasBasicModel::kServingList)->item(0, 0)->text(), "");
}

TEST(EmUmtsPagesTest, GprsNasPageInBothForms) {
    for (bool readable : {false, true}) {
        TestTargetDb decl;
        // The presence of human_readable_neg_delay_class in the struct is the sole difference
        // between the two runs. The page's model takes its readable or raw form from it.
        decl.Declare({{TestDecl::Struct, "sm_em_pdp_info_struct",
                       readable ? "unsigned char nsapi; unsigned char human_readable_neg_delay_class"
                                : "unsigned char nsapi"}});
        TargetTypeDB db;
        decl.LoadInto(db);
        EMInfoDecoder decoder;
        decoder.Reset(0, 2);
        EmValueGroups g;
        g.gmm.ms_state = 2;
        // One valid entry for NSAPI 5, while the session data below holds NSAPIs 5 and 6. The
        // readable form counts 2, so its combo is filled from the session contexts and not from
        // this entry.
        g.tcmContext.num_of_valid_entries = 1;
        g.tcmContext.dataSpeed[0] = {5, 3};
        g.sm.pdp[0].nsapi = 5;
        g.sm.pdp[0].pdp_context_status = 3;
        g.sm.pdp[0].ip = {10, 0, 0, 1};
        // The second context gets an NSAPI but no status, so choosing it must show PDP-INACTIVE
        // where the first, with status 3, shows PDP-ACTIVE.
        g.sm.pdp[1].nsapi = 6;
        decoder.ReplaceGroups(g);
        // The sheet needs the type database here, since the page's form depends on the fields
        // declared in it.
        CEngineerSheet sheet({&decoder}, &db, nullptr, 9, 0, nullptr);
        auto* page = dynamic_cast<CUpperPage*>(sheet.Page(0));
        // Stops the test on a wrong page type, because the pointer is dereferenced from here on.
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Model().Readable(), readable);
        // Checked before the first tick: the field already shows 0 when the page has just been
        // made.
        EXPECT_EQ(page->Form().Edit(UpperModel::kResidualBer)->text(), "0");
        // The tick goes to the sheet this time, which passes it on to its page.
        sheet.OnTimer(122);
        EXPECT_EQ(page->Form().Edit(UpperModel::kMsState)->text(), "STANDBY");
        EXPECT_EQ(page->Form().Edit(1682)->text(), "UMTS");
        EXPECT_FALSE(page->Form().Edit(1683)->isEnabled());
        // The raw form waits for the TCM contexts report; the readable one
        // lists both NSAPIs.
        EXPECT_EQ(page->NsapiCombo()->count(), readable ? 2 : 0);
        EXPECT_EQ(page->Form().Edit(UpperModel::kIpv4)->text(), readable ? "10.0.0.1" : "");
        EXPECT_EQ(page->Form().Edit(UpperModel::kDetailStatus)->text(), readable ? "PDP-ACTIVE" : "");
        if (readable) {
            page->NsapiCombo()->setCurrentIndex(1);
            // setCurrentIndex() doesn't emit activated(), which Qt keeps for a choice made by the
            // user. The test emits it by hand so that the page's handler runs.
            emit page->NsapiCombo()->activated(1);
            EXPECT_EQ(page->Model().Selection(), 1);
            EXPECT_EQ(page->Form().Edit(UpperModel::kDetailStatus)->text(), "PDP-INACTIVE");
        }
    }
}

// A decoder of SIM 1 (module 10) on a database with the report types, fed
// with reports of the given fields.
struct EmPagesReportFeed {
    // The database is filled before the decoder gets its address. Module 10 is registered for the
    // first source here and must match the module Send() puts on its records.
    EmPagesReportFeed() {
        TestTargetDb decl;
        DeclareEmReportTypes(decl);
        decl.LoadInto(db);
        decoder.SetSourceModules(0, {10});
        decoder.SetDatabase(&db);
        decoder.Reset(0, 0);
    }
    // Looks up the struct for the report kind, sets the named fields and dispatches the record
    // straight to the decoder, so the values are there when the call returns. A field name may be
    // a path, such as dl_adm_pool_info.max_usage_kbytes or vt_downlink_mc_tbl[4].
    void Send(const char* kind, const std::vector<std::pair<const char*, int64_t>>& fields) {
        EmReportBuilder b(db);
        b.Start(EmReportStructName(kind));
        for (const auto& [field, value] : fields)
            b.Set(field, value);
        decoder.Dispatch(b.Record(kind, 10));
    }
    // Declared before the decoder, which is given a pointer to it. Members are destroyed in
    // reverse order, so the database outlives the decoder.
    TargetTypeDB db;
    EMInfoDecoder decoder;
};

TEST(EmUmtsPagesTest, LayerTwoPagesShowTheirHistoriesNewestOnTop) {
    EmPagesReportFeed feed;
    TargetTypeDB& db = feed.db;
    EMInfoDecoder& decoder = feed.decoder;
    const auto send = [&](const char* kind, const char* field, int64_t value) { feed.Send(kind, {{field, value}}); };
    CEngineerSheet sheet({&decoder}, &db, nullptr, 16, 0, nullptr);
    auto* umac = dynamic_cast<CUMACStatusPage*>(sheet.Page(0));
    auto* urlc = dynamic_cast<CURLCStatusPage*>(sheet.Page(1));
    ASSERT_NE(umac, nullptr);
    ASSERT_NE(urlc, nullptr);
    // The pool names are in the list before any report has arrived; the reports fill the value
    // columns.
    EXPECT_EQ(umac->PoolList()->item(2, 0)->text(), "UL pool2");
    // Two reports of one kind make two history rows, whereas a pool report updates the cells of
    // its fixed row: max_usage_kbytes 12 appears in row 0, column 3.
    send("UL2_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO", "rx_mac_data_rate", 11);
    send("UL2_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO", "rx_mac_data_rate", 22);
    send("UL2_EM_URLC_EVENT_STATUS_IND_STRUCT_INFO", "rb_id", 5);
    send("UL2_EM_ADM_POOL_STATUS_IND_STRUCT_INFO", "dl_adm_pool_info.max_usage_kbytes", 12);
    // The reports went to the decoder alone. Each page pulls them in on its own tick, so both
    // pages have to be ticked.
    umac->OnTimer(122);
    urlc->OnTimer(122);
    // The same model pointer is used again after the next tick, so it has to stay the view's model
    // while records are added.
    QAbstractItemModel* rates = umac->RateList()->model();
    ASSERT_EQ(rates->rowCount(), 2);
    // Column 0 numbers the records from 0 in order of arrival. With two records the top row is
    // number 1 (value 22) and the row below is number 0 (value 11); after a third, number 0 has
    // moved down to row 2.
    EXPECT_EQ(rates->index(0, 0).data().toString(), "1");
    EXPECT_EQ(rates->index(0, 1).data().toString(), "22");
    EXPECT_EQ(rates->index(1, 1).data().toString(), "11");
    EXPECT_EQ(rates->headerData(1, Qt::Horizontal).toString(), "rx_mac_data_rate");
    EXPECT_EQ(umac->PoolList()->item(0, 3)->text(), "12");
    ASSERT_EQ(urlc->EventList()->model()->rowCount(), 1);
    // Column 1 is the first report field, as column 0 holds the record's number.
    EXPECT_EQ(urlc->EventList()->model()->index(0, 1).data().toString(), "5");
    EXPECT_EQ(urlc->EventList()->model()->columnCount(), 15);
    // A new record comes on top.
    send("UL2_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO", "rx_mac_data_rate", 33);
    umac->OnTimer(122);
    EXPECT_EQ(rates->rowCount(), 3);
    EXPECT_EQ(rates->index(0, 1).data().toString(), "33");
    EXPECT_EQ(rates->index(2, 0).data().toString(), "0");
    // Auto switch on both pages.
    umac->AutoSwitchBox()->click();
    // Both pages work on the one flag in the decoder: the click on the first page clears it, and
    // the click on the second, with no tick in between, sets it again.
    EXPECT_FALSE(decoder.AutoPageSwitch());
    urlc->AutoSwitchBox()->click();
    EXPECT_TRUE(decoder.AutoPageSwitch());
}

// The video-telephony status page over a decoder fed with reports: texts,
// multiplex table, the sequence-count and rate charts; "Reset All" clears the
// decoder's values and the charts start anew.
TEST(EmUmtsPagesTest, VtStatusPageShowsTheCallAndResetsIt) {
    EmPagesReportFeed feed;
    TargetTypeDB& db = feed.db;
    EMInfoDecoder& decoder = feed.decoder;
    EmValueGroups g;
    g.vt.callState = 1;
    g.vt.incomingVideo.codec_type = 11;
    // Replacing the groups comes before the reports, so that what the reports bring is laid over
    // these values and not overwritten by them.
    decoder.ReplaceGroups(g);
    // Five more samples than the chart's 40 points, so the ring wraps: sample 45 lands in slot 44
    // % 40 = 4 and samples 1 to 5 are gone. The sizes are multiples of 1000 because the chart
    // shows thousands: 45000 is drawn as 45, while edit 1484 shows it in full.
    for (int i = 1; i <= 45; ++i)
        feed.Send("VT_EM_STATISTIC_INFO", {{"vt_DL_video_frame_size", i * 1000}, {"vt_downlink_mc_tbl[4]", 7}});
    // The same sequence number twice, so its bar must reach 2 and not merely be present.
    feed.Send("VT_EM_INCOMING_XSRP_INFO", {{"sq", 20}, {"type", 0}});
    feed.Send("VT_EM_INCOMING_XSRP_INFO", {{"sq", 20}, {"type", 0}});

    CEngineerSheet sheet({&decoder}, &db, nullptr, 13, 0, nullptr);
    auto* page = dynamic_cast<CVTPage*>(sheet.Page(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PageKind(), 13);
    sheet.resize(800, 600);
    sheet.OnTimer(122);
    EXPECT_EQ(page->Form().Edit(VtStatusModel::kCallState)->text(), "CONNECTED");
    EXPECT_EQ(page->Form().Edit(1458)->text(), "H263");
    EXPECT_EQ(page->Form().Edit(1484)->text(), "45000");
    // Entry 4 of the downlink table appears in row 1, column 0. The other grid must stay at 0,
    // which proves the two tables are not mixed up.
    EXPECT_EQ(page->MuxGrid(true)->item(1, 0)->text(), "7");
    EXPECT_EQ(page->MuxGrid(false)->item(1, 0)->text(), "0");
    CGraph* dlVideo = page->RateChart(0);
    // The axis counts samples since the start, not ring slots: of 45 samples the last 40 are
    // numbers 6 to 45.
    EXPECT_EQ(dlVideo->XMinimum(), 6);
    EXPECT_EQ(dlVideo->XMaximum(), 45);
    // The forty samples kept, oldest first: the sixth (slot 5) to the newest
    // (slot 4).
    EXPECT_EQ(dlVideo->Series(0)->GetData(0), 6);
    EXPECT_EQ(dlVideo->Series(0)->GetData(38), 44);
    EXPECT_EQ(dlVideo->Series(0)->GetData(39), 45);
    EXPECT_EQ(page->RateChart(1)->Series(0)->GetData(0), 0);
    CGraph* command = page->BarChart(0);
    // The window of sequence numbers ends at the newest one. Bar i stands at the minimum + 1 + i,
    // so bar 14 is 5 + 1 + 14 = 20, counted twice, and bar 13 is 19, not seen.
    EXPECT_EQ(command->XMinimum(), 5);
    EXPECT_EQ(command->XMaximum(), 20);
    EXPECT_EQ(command->Series(14)->GetData(0), 2);
    EXPECT_EQ(command->Series(13)->GetData(0), 0);
    // The charts paint in their boxes.
    auto* widget = page->findChild<EmChartPane*>(QStringLiteral("chart1528"));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->Chart(), dlVideo);
    // grab() renders the widget even though the sheet was not shown, so the painting code runs
    // here.
    EXPECT_FALSE(widget->grab().toImage().isNull());
    // At 800 x 600 the page must scroll in at least one direction; the sum leaves open which.
    EXPECT_GT(page->Scroll().VRange() + page->Scroll().HRange(), 0);

    // No tick follows the click, so the handler itself must clear the decoder's values and rings
    // and refill the form and the charts.
    page->ResetAllButton()->click();
    EXPECT_EQ(decoder.CopyGroups().vt, VtEmGroups{});
    EXPECT_EQ(decoder.CopyVtRings(), VtRings{});
    EXPECT_EQ(page->Form().Edit(VtStatusModel::kCallState)->text(), "INIT");
    EXPECT_EQ(page->Form().Edit(1484)->text(), "0");
    for (int k = 0; k < VtStatusModel::kBarCharts; ++k) {
        // The empty window runs from -1 to 14, which puts bars 0 to 14 on the numbers 0 to 14 by
        // the same rule of minimum + 1 + i.
        EXPECT_EQ(page->BarChart(k)->XMinimum(), -1) << k;
        EXPECT_EQ(page->BarChart(k)->XMaximum(), 14) << k;
        for (int i = 0; i < VtStatusModel::kBars; ++i)
            EXPECT_EQ(page->BarChart(k)->Series(i)->GetData(0), 0) << k << " " << i;
    }
    for (int k = 0; k < VtStatusModel::kRateCharts; ++k) {
        EXPECT_EQ(page->RateChart(k)->XMaximum(), 40) << k;
        // -1 marks a point without a sample. It differs from a sample of zero, which the second
        // rate chart showed as 0 before the reset.
        for (int i = 0; i < VtStatusModel::kRatePoints; ++i)
            EXPECT_EQ(page->RateChart(k)->Series(0)->GetData(i), -1) << k << " " << i;
    }
    // The chart is fetched from the page again instead of using dlVideo from before the reset, so
    // the check also holds if the reset replaces the chart object.
    EXPECT_EQ(widget->Chart(), page->RateChart(0));
}

// A target whose configuration messages the page finds; nothing is sent.
struct VtPageLink : VtConfigLink {
    // Both pointers are borrowed. The test declares the database and the log before the page, so
    // they outlive the page that owns this link.
    explicit VtPageLink(const TargetTypeDB* database, std::vector<std::string>* log) : db(database), log(log) {}
    const TargetTypeDB* Database() const override { return db; }
    // Finds every module name under the same number, so a request can't fail on the lookup.
    bool FindModule(const std::string&, int32_t& id) const override {
        id = 4;
        return true;
    }
    // Logs the message number and length and drops the bytes; the bytes themselves are checked in
    // VtConfigApplyReachesTheTarget. Returning true makes the page report success.
    bool Inject(int32_t, int32_t messageId, const uint8_t*, int length) override {
        log->push_back("inject " + std::to_string(messageId) + " " + std::to_string(length));
        return true;
    }
    // Goes to the same log as the injections, so the log also gives the order of request and
    // message.
    void ShowMessage(const std::string& text) override { log->push_back(text); }
    const TargetTypeDB* db;
    std::vector<std::string>* log;
};

TEST(EmUmtsPagesTest, VtConfigPageShowsTheResponseAndSendsTheChoices) {
    TestTargetDb decl;
    // The enumerators count on from 5, so the get request is 5, the response 6 and the set request
    // 7. The configuration holds eight chars, hence the length 8 in the expected set request.
    decl.Declare({
        {TestDecl::Enum, "msg_type",
         "MSG_ID_MMI_VT_EM_GET_CONFIG_REQ = 5, MSG_ID_MMI_VT_EM_GET_CONFIG_RSP, MSG_ID_MMI_VT_EM_SET_CONFIG_REQ"},
        {TestDecl::Struct, "vt_cfg",
         "char mux_level_choice; char wnsrp_choice; char audio_al_choice; char video_al_choice; "
         "char video_reverse_data_type_choice; char video_codec_preference_choice; "
         "char auto_drop_if_channel_fail_choice; char terminal_type_choice"},
        {TestDecl::Struct, "vt_rsp", "vt_cfg em_config"},
        {TestDecl::Message, "MSG_ID_MMI_VT_EM_GET_CONFIG_RSP", "vt_rsp"},
        {TestDecl::Message, "MSG_ID_MMI_VT_EM_SET_CONFIG_REQ", "vt_rsp"},
    });
    TargetTypeDB db;
    decl.LoadInto(db);
    std::vector<std::string> log;
    CVTConfigPage page;
    EXPECT_EQ(page.Combo(0)->count(), 8);
    EXPECT_EQ(page.Combo(0)->currentText(), "No Change");
    // The page takes ownership of the link. Setting it must not send anything yet; the request
    // waits for the first showing.
    page.SetLink(std::make_unique<VtPageLink>(&db, &log));
    EXPECT_TRUE(log.empty());
    page.show(); // the first showing asks for the configuration
    page.hide();
    page.show();
    EXPECT_EQ(log, (std::vector<std::string>{"inject 5 0"}));
    PS_Trc_Prim record;
    // One byte per field in the order of the struct: 3 selects MuxLevel 2 in the first combo, 1
    // selects ON in the second and 2 selects Slave in the eighth.
    const uint8_t local[8] = {3, 1, 0, 0, 0, 0, 1, 2};
    record.SetLocalParam(local, sizeof local);
    page.OnGetConfigResponse(record);
    EXPECT_EQ(page.Combo(0)->currentText(), "MuxLevel 2");
    EXPECT_EQ(page.Combo(1)->currentText(), "ON");
    EXPECT_EQ(page.Combo(7)->currentText(), "Slave");
    // The ninth combo has no field in the eight-byte response, so it keeps its first entry.
    EXPECT_EQ(page.Combo(8)->currentText(), "No Change");
    page.Combo(2)->setCurrentIndex(3);
    page.ApplyButton()->click();
    // The model keeps the combo's index, here 3, not the byte that goes to the target.
    EXPECT_EQ(page.Model()->Choices()[2], 3);
    EXPECT_EQ(log.at(1), "inject 7 8");
    EXPECT_EQ(log.at(2), "Inject message successfully.");
    // Reset does two things: it puts the combos back to No Change and asks the target for its
    // configuration again.
    page.ResetButton()->click();
    EXPECT_EQ(page.Combo(0)->currentText(), "No Change");
    EXPECT_EQ(log.back(), "inject 5 0");
}

TEST(EmUmtsPagesTest, TopPageFeedsTheChartAndNeverScrolls) {
    EMInfoDecoder decoder;
    EmValueGroups g;
    // In quarters of a dBm: -290 / 4 is -72.5, shown as -72 because the fraction is cut off
    // towards zero.
    g.rrMeasurementReport.serv_rla_in_quarter_dbm = -290;
    // Shown as 576, which is 1600 - 1024. It is point 1 of the series, as point 0 belongs to the
    // serving cell.
    g.rrMeasurementReport.nc_arfcn[0] = 1600;
    decoder.ReplaceGroups(g);
    CEngineerSheet sheet({&decoder}, nullptr, nullptr, 3, 0, nullptr);
    auto* page = dynamic_cast<CTopPage*>(sheet.Page(0));
    ASSERT_NE(page, nullptr);
    // The chart holds -50 until the first tick brings in the decoder's value.
    EXPECT_EQ(page->Chart()->Series(0)->GetData(0), -50);
    // A deliberately small window: the scroll ranges must still be 0 below, and the chart must
    // fill just the viewport.
    sheet.resize(300, 200);
    sheet.OnTimer(122);
    EXPECT_EQ(page->Chart()->Series(0)->GetData(0), -72);
    int range = 0, flag = 0;
    page->Chart()->Series(0)->GetDataRange(1, range, flag);
    EXPECT_EQ(range, 576);
    EXPECT_EQ(page->Scroll().VRange(), 0);
    EXPECT_EQ(page->Scroll().HRange(), 0);
    // The chart paints over the page.
    const QImage image = page->ChartWidget()->grab().toImage();
    EXPECT_EQ(image.size(), page->viewport()->size());
}

// The page over the engine: the set request reaches the target on channel 0
// with the local parameter the choices give; a database without a required
// field sends nothing.
TEST(EmUmtsPagesTest, VtConfigApplyReachesTheTarget) {
    for (bool withAutoDrop : {true, false}) {
        SCOPED_TRACE(withAutoDrop);
        TestTargetDb decl;
        decl.Declare({
            {TestDecl::Enum, "msg_type",
             "MSG_ID_MMI_VT_EM_GET_CONFIG_REQ = 5, MSG_ID_MMI_VT_EM_GET_CONFIG_RSP, MSG_ID_MMI_VT_EM_SET_CONFIG_REQ"},
            {TestDecl::Enum, "module_type", "MOD_NIL, MOD_L4C = 9"},
            {TestDecl::Struct, "tst_inject_primitive_header_struct",
             "unsigned short src_mod_id; unsigned short dest_mod_id; unsigned short sap_id; "
             "unsigned short msg_id; unsigned short local_len; unsigned short peer_len"},
            {TestDecl::Struct, "vt_cfg",
             std::string("char mux_level_choice; char wnsrp_choice; char audio_al_choice; char video_al_choice; "
                         "char video_reverse_data_type_choice; char video_codec_preference_choice; ") +
                 (withAutoDrop ? "char auto_drop_if_channel_fail_choice; " : "") + "char terminal_type_choice"},
            {TestDecl::Struct, "vt_set", "vt_cfg em_config"},
            {TestDecl::Message, "MSG_ID_MMI_VT_EM_SET_CONFIG_REQ", "vt_set"},
        });
        std::vector<std::string> boxes;
        // Collects the messages instead of showing them. The handler refers to the local vector,
        // so it has to be taken out again before the vector goes.
        SetTargetDbMessageBox([&boxes](std::string_view text) { boxes.emplace_back(text); });
        {
            // The inner scope destroys the page and the engine while the message handler and its
            // vector are still in place.
            LumbrixTran engine;
            ASSERT_TRUE(decl.LoadInto(engine.primaryDb));
            engine.BuildIdentifierNameTables();
            auto owned = std::make_unique<LoopbackTarget>(engine.primaryDb, DecoderSink(engine.decoder));
            // Taken before the pointer is moved away. The object itself doesn't move, so the
            // reference stays good while the engine's channel owns the target.
            LoopbackTarget& target = *owned;
            ASSERT_TRUE(engine.Channel(0).AttachModule(std::move(owned)));
            CVTConfigPage page;
            // Uses the engine itself instead of the logging link of the test above, so the request
            // passes through the real channel code.
            page.SetEngine(&engine);
            page.show(); // the get request: no local parameter
            page.Combo(0)->setCurrentIndex(4);
            page.ApplyButton()->click();
            const std::vector<TstCommand> sent = target.Received();
            if (withAutoDrop) {
                // The get request from showing the page and the set request from Apply. It is an
                // assertion because sent[1] is read next.
                ASSERT_EQ(sent.size(), 2u);
                // The byte sent is the combo's index less one: index 4 gives 3, and the untouched
                // combos at index 0, No Change, give -1, which is 0xFF.
                const std::vector<uint8_t> local = {3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
                const std::vector<uint8_t>& payload = sent[1].payload;
                // The header: from module -1 to MOD_L4C (9), SAP -1, the set
                // request (7), eight bytes of local parameter, no peer buffer.
                ASSERT_EQ(payload.size(), 12 + local.size());
                // Six unsigned shorts, low byte first: 9 is sent as 9, 0 and -1 as 0xFF, 0xFF.
                EXPECT_EQ(std::vector<uint8_t>(payload.begin(), payload.begin() + 12),
                          (std::vector<uint8_t>{0xFF, 0xFF, 9, 0, 0xFF, 0xFF, 7, 0, 8, 0, 0, 0}));
                EXPECT_EQ(std::vector<uint8_t>(payload.end() - static_cast<long>(local.size()), payload.end()), local);
                EXPECT_EQ(boxes, (std::vector<std::string>{"Inject message successfully."}));
            } else {
                // The one command is the get request, which doesn't need the configuration struct.
                // The missing field stops the set request before it reaches the target, and the
                // user is told.
                EXPECT_EQ(sent.size(), 1u);
                EXPECT_EQ(boxes, (std::vector<std::string>{"Failed to inject message."}));
            }
        }
        SetTargetDbMessageBox(nullptr);
    }
}

// A history longer than the list: the view holds the rows it shows and its
// scroll bar moves them; scrolled down, new records leave the rows in view.
TEST(EmUmtsPagesTest, HistoryTableShowsAWindowOfTheHistory) {
    std::vector<int> records;
    // Row 0 is the newest record: with 1000 records, row 0 reads index 999 and row 499 reads index
    // 500. The callback holds a reference to the vector, which is declared first and so outlives
    // the table.
    EmHistoryTable table(1, {{"No.", 40}, {"Value", -1}}, [&records](size_t row, int column) {
        const size_t i = records.size() - 1 - row;
        return column == 0 ? std::to_string(i) : std::to_string(records[i]);
    });
    table.resize(300, 16 * 10);
    table.show();
    // Appends records worth ten times their number, then tells the table how many were added and
    // the new total. The vector must grow before Apply(), since the table reads the rows back
    // through the callback.
    const auto add = [&](int n) {
        EmHistorySync sync;
        for (int k = 0; k < n; ++k)
            records.push_back(static_cast<int>(records.size()) * 10);
        sync.added = static_cast<size_t>(n);
        table.Apply(sync, records.size());
    };
    add(1000);
    QAbstractItemModel* m = table.model();
    // Read from the model instead of being fixed, as the number of rows that fit depends on the
    // row height. The assertion below makes sure the history is far longer than the view.
    const int capacity = static_cast<int>(table.HistoryModel()->Capacity());
    ASSERT_LT(capacity, 100);
    EXPECT_EQ(m->rowCount(), capacity);
    EXPECT_EQ(m->index(0, 0).data().toString(), "999");
    // At the maximum the last window of rows is in view, so the range is the history less the rows
    // that fit.
    EXPECT_EQ(table.ScrollBar()->maximum(), 1000 - capacity);
    // The value is the number of newer records above the view: 999 - 500 = 499 for the top row.
    table.ScrollBar()->setValue(500);
    EXPECT_EQ(m->index(0, 0).data().toString(), "499");
    // The newest is now 1002. To keep 499 on top, the scroll value must grow by the three new
    // records to 503.
    add(3);
    EXPECT_EQ(m->index(0, 0).data().toString(), "499");
    EXPECT_EQ(table.ScrollBar()->value(), 503);
    table.ScrollBar()->setValue(0);
    EXPECT_EQ(m->index(0, 0).data().toString(), "1002");
    // At the top the view follows the newest record instead: number 1003 with value 10030.
    add(1);
    EXPECT_EQ(m->index(0, 1).data().toString(), "10030");
    // A reset shows the new history from the top.
    records = {7, 8};
    EmHistorySync reset;
    reset.reset = true;
    // Moves the view off the top first, so that the reset has a position to drop.
    table.ScrollBar()->setValue(40);
    table.Apply(reset, records.size());
    // With fewer records than the view can hold, the row count is the history's length and there
    // is nothing left to scroll.
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->index(0, 1).data().toString(), "8");
    EXPECT_EQ(table.ScrollBar()->maximum(), 0);
}

} // namespace
