/*
 * Drives EMInfoDecoder from the outside: a report is built by field name or from raw bytes,
 * wrapped as a PS_Trc_Prim and passed to Dispatch, and the outcome is read back through the
 * decoder's copies and counters. The fixture gives each test a new database, builder and decoder,
 * so nothing dispatched in one test reaches the next. The tests go from the checks that drop a
 * record to Reset, field conversion, the measurement ring, the history series and a reader running
 * beside a writer. The final test leaves the decoder aside and follows host requests through a
 * message queue to a window.
 */
#include <gtest/gtest.h>

#include <climits>
#include <thread>

#include "EmDecoderHost.h"
#include "EmTestDb.h"
#include "MessageSink.h"

namespace {
class EMInfoDecoderTest : public ::testing::Test {
protected:
    // Comes first because b and d are both built from t.db; members are destroyed in reverse
    // order, so the database also outlives them.
    EmTestDb t;
    EmReportBuilder b{t.db};
    std::unique_ptr<EMInfoDecoder> d = BoundDecoder(t.db);

    // Starts a new structure in the shared builder, so what b held before is gone, and the LAI
    // bytes stay in it after the call.
    PS_Trc_Prim Lai(uint32_t module = kSim1Module, uint8_t mcc0 = 4) {
        b.Start("rr_em_lai_info_struct").Set("mcc[0]", mcc0).Set("cell_id", 0x1234);
        return b.Record("RR_EM_LAI_INFO", module);
    }
};
} // namespace

TEST_F(EMInfoDecoderTest, AReportOfTheDecodersSimFillsItsGroup) {
    d->Dispatch(Lai());
    const EmValueGroups g = d->CopyGroups();
    EXPECT_EQ(g.rrLai.mcc[0], 4);
    EXPECT_EQ(g.rrLai.cell_id, 0x1234);
    EXPECT_EQ(d->DecodedReportCount(), 1);
    EXPECT_EQ(d->KindReportCount(EMInfoDecoder::KindIndex("RR_EM_LAI_INFO")), 1);
}

// Each case takes a report that would be decoded and spoils one thing, so a failure names the
// check that let it through. One decoder serves all the cases, and its count must still be 0 after
// the last.
TEST_F(EMInfoDecoderTest, GuardsOfDispatchChangeNothing) {
    const EmValueGroups initial = d->CopyGroups();
    struct Case {
        const char* name;
        PS_Trc_Prim record;
    };
    std::vector<Case> cases;
    cases.push_back({"module of another SIM", Lai(kSim2Module)});
    {
        PS_Trc_Prim r = Lai();
        r.SetLocalParam(nullptr, 0);
        cases.push_back({"no local parameter", std::move(r)});
    }
    {
        PS_Trc_Prim r = Lai();
        r.peerMsg.reset();
        cases.push_back({"no peer buffer", std::move(r)});
    }
    {
        PS_Trc_Prim r = Lai();
        r.localLen = 2; // em_info not within the local parameter
        cases.push_back({"em_info outside its bytes", std::move(r)});
    }
    // b still holds the LAI structure of the last Lai() call, so it is the value 5000 that stops
    // this record, not its contents.
    cases.push_back({"a value without an em_info name", b.Wrap(5000, b.Bytes(), kSim1Module)});
    cases.push_back({"a name that is no kind", b.Wrap(b.KindValue("EM_INFO_NOT_A_KIND"), b.Bytes(), kSim1Module)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d->Dispatch(c.record);
        EXPECT_EQ(d->CopyGroups(), initial);
        EXPECT_EQ(d->DecodedReportCount(), 0);
    }
    // An unbound decoder decodes nothing.
    EMInfoDecoder unbound;
    unbound.SetSourceModules(0, {10});
    unbound.Dispatch(Lai());
    EXPECT_EQ(unbound.DecodedReportCount(), 0);
    // Neither does one without modules.
    EMInfoDecoder noModules;
    noModules.SetDatabase(&t.db);
    noModules.Dispatch(Lai());
    EXPECT_EQ(noModules.DecodedReportCount(), 0);
}

// The last argument of Wrap is the free space between the peer buffer's header and the report. A
// record is empty when peerLen is no more than header plus free space, and a report has to be read
// from behind that space.
TEST_F(EMInfoDecoderTest, PeerBufferMustHoldMoreThanItsHeader) {
    const DataFormat* peer = t.db.FindStruct("peer_buff_struct", false);
    ASSERT_NE(peer, nullptr);
    const int kind = EMInfoDecoder::KindIndex("RR_EM_CONTROL_MSG_INFO");
    // Nothing after the header and the free space: ignored before naming.
    PS_Trc_Prim empty = b.Wrap(b.KindValue("RR_EM_CONTROL_MSG_INFO"), {}, kSim1Module, 3);
    ASSERT_EQ(empty.peerLen, peer->byteSize + 3);
    d->Dispatch(empty);
    // One byte more reaches the decoder, which finds it too short.
    d->Dispatch(b.Wrap(b.KindValue("RR_EM_CONTROL_MSG_INFO"), {7}, kSim1Module, 3));
    // 255 is the initial msg_type: the structure needs two bytes, so the 7 of the one-byte report
    // is not stored and the kind's count stays 0.
    EXPECT_EQ(d->CopyGroups().rrControlMsg.msg_type, 255);
    EXPECT_EQ(d->KindReportCount(kind), 0);
    // The whole report behind the free space is read.
    d->Dispatch(b.Wrap(b.KindValue("RR_EM_CONTROL_MSG_INFO"), {7, 9}, kSim1Module, 3));
    EXPECT_EQ(d->CopyGroups().rrControlMsg.msg_type, 7);
    EXPECT_EQ(d->CopyGroups().rrControlMsg.rr_cause, 9);
}

TEST_F(EMInfoDecoderTest, AReportOneByteShortChangesNothingOneOfExactSizeIsDecoded) {
    b.Start("rr_em_radio_link_counter_info_struct").Set("max_value", 40).Set("is_dsf", 1);
    const size_t size = b.Bytes().size();
    // Copied before Resize shortens the builder's own bytes; the exact-size report below is
    // wrapped from this copy.
    const std::vector<uint8_t> full = b.Bytes();
    b.Resize(size - 1);
    d->Dispatch(b.Record("RR_EM_RADIO_LINK_COUNTER_INFO", kSim1Module));
    EXPECT_EQ(d->CopyGroups().rrRadioLinkCounter, RrEmRadioLinkCounterInfo{});
    d->Dispatch(b.Wrap(b.KindValue("RR_EM_RADIO_LINK_COUNTER_INFO"), full, kSim1Module));
    EXPECT_EQ(d->CopyGroups().rrRadioLinkCounter.max_value, 40);
    EXPECT_TRUE(d->CopyGroups().rrRadioLinkCounter.is_dsf);
}

TEST_F(EMInfoDecoderTest, TwoDecodersEachTakeOnlyTheirSimsReports) {
    auto second = BoundDecoder(t.db, 1);
    for (EMInfoDecoder* decoder : {d.get(), second.get()})
        decoder->Dispatch(Lai(kSim2Module, 9));
    EXPECT_EQ(d->CopyGroups().rrLai, RrEmLaiInfo{});
    EXPECT_EQ(second->CopyGroups().rrLai.mcc[0], 9);
    EXPECT_EQ(second->SimIndex(), 1);
    EXPECT_FALSE(d->IsAcceptedKey(20));
    EXPECT_TRUE(d->IsAcceptedKey(11));
}

// Groups, history and ring are first moved off their initial state; otherwise the comparisons
// after Reset would pass without it doing anything.
TEST_F(EMInfoDecoderTest, ResetGivesEveryGroupItsInitialValueAndSizesTheLists) {
    d->Dispatch(Lai());
    b.Start("rr_em_control_msg_info_struct").Set("msg_type", 3);
    d->Dispatch(b.Record("RR_EM_CONTROL_MSG_INFO", kSim1Module));
    d->AppendHistoryValue(1, 0, 0);
    d->AdvanceMeasurementRing();
    d->Reset(3, 2);
    EXPECT_EQ(d->CopyGroups(), EmValueGroups{});
    EXPECT_EQ(d->CopyFlcPoolStatus(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(d->CopyPdpContexts(), (std::vector<PdpContextRecord>(2)));
    EXPECT_EQ(d->MaxPdpContexts(), 2);
    EXPECT_EQ(d->FlcPoolCount(), 3);
    EXPECT_TRUE(d->CopyHistory().Items().empty());
    EXPECT_EQ(d->MeasurementRingState(), EMInfoDecoder::RingState{});
    d->Reset(-1, -1);
    EXPECT_TRUE(d->CopyFlcPoolStatus().empty());
    EXPECT_TRUE(d->CopyPdpContexts().empty());
    // The counts come from the database's enumerators: a hostile one does
    // not size the lists to gigabytes.
    d->Reset(INT32_MAX, INT32_MAX);
    EXPECT_EQ(d->CopyFlcPoolStatus().size(), 1024u);
    EXPECT_EQ(d->CopyPdpContexts().size(), 64u);
    // The getters return the counts after the cut, 1024 and 64, so a loop bounded by them stays
    // within the lists.
    EXPECT_EQ(d->FlcPoolCount(), 1024);
    EXPECT_EQ(d->MaxPdpContexts(), 64);

    // The values other than 0.
    const EmValueGroups g;
    EXPECT_EQ(g.rrControlMsg.msg_type, 255);
    EXPECT_EQ(g.rrTbf.tbf.ul_tqi, 65535);
    EXPECT_EQ(g.rrTbf.tbf.ul_window_size, 65535);
    EXPECT_EQ(g.rrTbf.tbf.dl_out_of_memory, 255);
    EXPECT_EQ(g.rrTbf.tbfOld.ul_tbf_status, 0);
    EXPECT_EQ(g.rrBlk.ul_coding_scheme, 255);
    EXPECT_EQ(g.rrBlk.dl_tn_interference_lev[7], 255);
    EXPECT_EQ(g.rrBlk.dl_bsn2, 65535);
    EXPECT_EQ(g.mm.lr_access_class, 3u);
    EXPECT_EQ(g.mm.paging_for_ppac, 4u);
}

TEST_F(EMInfoDecoderTest, ConstructionStateAndLayouts) {
    EMInfoDecoder fresh;
    EXPECT_TRUE(fresh.IsOldTbfLayout());
    EXPECT_FALSE(fresh.IsPdpQosLayout());
    EXPECT_TRUE(fresh.AutoPageSwitch());
    EXPECT_FALSE(fresh.IsEmActive());
    EXPECT_EQ(fresh.Database(), nullptr);
    fresh.SetDatabase(nullptr); // changes nothing
    EXPECT_EQ(fresh.Database(), nullptr);

    // The sample types have the block report and the QoS PDP fields.
    EXPECT_FALSE(d->IsOldTbfLayout());
    EXPECT_TRUE(d->IsPdpQosLayout());
    // Bound to a database without either: both flags follow it.
    TestTargetDb plain;
    plain.Declare({{TestDecl::Struct, "sm_em_pdp_info_struct", "unsigned char nsapi"}});
    TargetTypeDB plainDb;
    ASSERT_TRUE(plain.LoadInto(plainDb));
    d->SetDatabase(&plainDb);
    EXPECT_TRUE(d->IsOldTbfLayout());
    EXPECT_FALSE(d->IsPdpQosLayout());
    // Binding back to t.db also takes plainDb out of d: plainDb is a local of this test and ends
    // before the fixture's decoder does.
    d->SetDatabase(&t.db);
    EXPECT_FALSE(d->IsOldTbfLayout());
    EXPECT_TRUE(d->IsPdpQosLayout());
}

// ReadField widens a field by its own size and sign, then cuts the result to the read type. In the
// cases below 0, 1 and 2 act as signed 8, 16 and 32 bits, and 3, 4 and 5 as the unsigned ones. So
// u8 = 200 read as type 0 gives 200 - 256 = -56, and s8 = -1 read as type 5 gives 4294967295.
TEST_F(EMInfoDecoderTest, ReadFieldConvertsByReadTypeAndFallsBackToItsDefault) {
    TestTargetDb decl;
    decl.Declare({{TestDecl::Struct, "probe_struct",
                   "signed char s8; unsigned char u8; short s16; unsigned int u32; unsigned char odd[3]"}});
    TargetTypeDB db;
    decl.LoadInto(db);
    EMInfoDecoder probe;
    probe.SetDatabase(&db);
    const uint8_t bytes[] = {0xFF, 0xC8, 0xFE, 0xFF, 0x01, 0x02, 0x03, 0x84, 1, 2, 3};
    ASSERT_EQ(db.FindStruct("probe_struct", false)->byteSize, 12); // u32 aligned at 4
    uint8_t record[12] = {};
    std::copy(bytes, bytes + 4, record);
    // Low byte first, so these four bytes are 0x84030201. The top bit is set, which makes the
    // signed and unsigned 32-bit reads differ.
    record[4] = 0x01, record[5] = 0x02, record[6] = 0x03, record[7] = 0x84;
    struct Case {
        const char* path;
        int32_t type;
        int64_t dflt;
        // The number of bytes said to be there. u32 ends at byte 7, so a length of 7 gives the
        // default 77 and a length of 8 gives the value.
        size_t length;
        int64_t expected;
    };
    const Case cases[] = {
        {"s8", 5, 0, 12, 4294967295},   // a signed byte -1 widened by its own sign
        {"s8", 0, 0, 12, -1},
        {"s8", 3, 0, 12, 255},
        {"u8", 0, 0, 12, -56},          // 0xC8 taken as signed 8-bit
        {"u8", 2, 0, 12, 200},
        {"s16", 4, 0, 12, 65534},
        {"s16", 1, 0, 12, -2},
        {"u32", 3, 0, 12, 0x01},        // low byte only
        {"u32", 2, 0, 12, static_cast<int32_t>(0x84030201u)},
        {"u32", 5, 0, 12, 0x84030201},
        {"missing", 3, 255, 12, 255},   // absent field: the default
        {"missing", 0, -2, 12, -2},
        {"u32", 5, 77, 7, 77},          // not wholly inside the bytes
        {"u32", 5, 77, 8, 0x84030201},
        {"u8", 6, 9, 12, 9},            // unknown read type
        {"odd", 5, 9, 12, 0},           // a 3-byte field is not read: 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " type " + std::to_string(c.type) + " length " + std::to_string(c.length));
        EXPECT_EQ(probe.ReadField(record, c.length, c.path, "probe_struct", c.type, c.dflt), c.expected);
    }
    EXPECT_FALSE(EMInfoDecoder::IsOne(2));
    EXPECT_FALSE(EMInfoDecoder::IsOne(-1));
    EXPECT_TRUE(EMInfoDecoder::IsOne(1));
}

// The first dispatch makes the decoder look the fields up in the old layout. The database is then
// reloaded in place without a call to SetDatabase, so the unchanged pointer gives no hint that
// earlier offsets no longer hold.
TEST_F(EMInfoDecoderTest, AFieldLookupKeepsUpWithAChangedDatabase) {
    b.Start("rr_em_control_msg_info_struct").Set("msg_type", 3).Set("rr_cause", 4);
    d->Dispatch(b.Record("RR_EM_CONTROL_MSG_INFO", kSim1Module));
    EXPECT_EQ(d->CopyGroups().rrControlMsg.rr_cause, 4);
    // The same database object read again with the two fields swapped.
    TestTargetDb moved;
    moved.Declare({{TestDecl::Struct, "rr_em_control_msg_info_struct",
                    "unsigned char rr_cause; unsigned char msg_type"}});
    DeclareEmReportTypes(moved);
    ASSERT_TRUE(moved.LoadInto(t.db));
    // Raw bytes fix the position of each value: the 3 at offset 0 is rr_cause now, while the old
    // layout would return it as msg_type.
    d->Dispatch(b.Wrap(b.KindValue("RR_EM_CONTROL_MSG_INFO"), {3, 4}, kSim1Module));
    EXPECT_EQ(d->CopyGroups().rrControlMsg.rr_cause, 3);
    EXPECT_EQ(d->CopyGroups().rrControlMsg.msg_type, 4);
}

TEST_F(EMInfoDecoderTest, MeasurementRingSteps) {
    // The slots run from 0 to 120. After 120 steps the next write goes to slot 120 and start is
    // still 0; step 121 brings write back to 0 and moves start on to 1.
    for (int i = 0; i < 120; ++i)
        d->AdvanceMeasurementRing();
    int32_t start = -1, count = -1;
    d->GetMeasurementRing(start, count);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(count, 120);
    d->AdvanceMeasurementRing();
    d->GetMeasurementRing(start, count);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(d->MeasurementRingState().write, 0);
    EXPECT_EQ(EMInfoDecoder::NextMeasurementSlot(120), 0);
    EXPECT_EQ(EMInfoDecoder::NextMeasurementSlot(7), 8);

    EMInfoDecoder fresh;
    fresh.RepeatLastMeasurement();
    EXPECT_EQ(fresh.MeasurementRingState(), (EMInfoDecoder::RingState{1, 0, 1, 0}));

    std::array<EMInfoDecoder::RingSample, EMInfoDecoder::kRingSeries> sample{};
    sample[0] = {62, -300};
    sample[10] = {70, -400};
    fresh.WriteMeasurementSample(sample); // slot 1
    fresh.RepeatLastMeasurement();        // slot 2 repeats slot 1
    const auto ring = fresh.CopyMeasurementRing();
    EXPECT_EQ(ring[0][2], (EMInfoDecoder::RingSample{62, -300}));
    EXPECT_EQ(ring[10][2], (EMInfoDecoder::RingSample{70, -400}));
    EXPECT_EQ(fresh.MeasurementRingState(), (EMInfoDecoder::RingState{3, 0, 3, 2}));
    fresh.ResetRings();
    EXPECT_EQ(fresh.MeasurementRingState(), EMInfoDecoder::RingState{});
}

TEST_F(EMInfoDecoderTest, HistoryLabelsAndCellValues) {
    d->Dispatch(Lai()); // sets the current frame and time (0, 0)
    // The arguments are the value, the series and then the label parts, which are joined by
    // slashes: 6, 5, 10700, 33 puts the value 6 into series 5 under 10700/33.
    d->AppendHistoryValue(5, 23, 7);
    d->AppendHistoryPair(6, 5, 10700, 33);
    d->AppendHistoryTriple(7, 13, 1, 62, 5);
    d->AppendHistoryText(8, 31, "rx");
    const EmHistoryMap h = d->CopyHistory();
    EXPECT_EQ(h.Items().at(23).count("7"), 1u);
    EXPECT_EQ(h.Items().at(5).count("10700/33"), 1u);
    EXPECT_EQ(h.Items().at(13).count("1/62/5"), 1u);
    EXPECT_EQ(h.Items().at(31).at("rx").front().value, 8);
}

// Cell 4 is in all three lists. R goes to series 7 for the serving cell, 11 for a 3G neighbour and
// 15 for a GSM one; H goes to 8 and 12. That makes three samples of R and two of H, five in all,
// and cell 99 adds none.
TEST_F(EMInfoDecoderTest, AnRValueOfACellThatIsServingAndNeighbourLandsInBothSeries) {
    // The cell lists as the 3G cell reports fill them.
    EmValueGroups g;
    g.csceServCell.serv_cell.cellidx = 4;
    g.csceServCell.serv_cell.uarfcn_DL = 10700;
    g.csceServCell.serv_cell.psc = 33;
    g.csceNeighCell.neigh_cells_count = 2;
    g.csceNeighCell.neigh_cells[0] = {{9, 10712, 40}};
    g.csceNeighCell.neigh_cells[1] = {{4, 10700, 33}};
    g.csceNeighCell.GSM_neigh_cells_count = 1;
    g.csceNeighCell.GSM_neigh_cells[0] = {4, 62, 5};
    g.csceNeighCell.GSM_neigh_cells[0].freq_band = 1;
    d->ReplaceGroups(g);
    d->AppendCellRValue(-12, 4);
    d->AppendCellHValue(-7, 4);
    d->AppendCellRValue(3, 99); // no such cell
    const EmHistoryMap h = d->CopyHistory();
    EXPECT_EQ(h.Items().at(7).at("10700/33").front().value, -12);
    EXPECT_EQ(h.Items().at(11).at("10700/33").front().value, -12);
    EXPECT_EQ(h.Items().at(15).at("1/62/5").front().value, -12); // R goes on to the 2G list
    EXPECT_EQ(h.Items().at(8).at("10700/33").front().value, -7);
    EXPECT_EQ(h.Items().at(12).at("10700/33").front().value, -7);
    EXPECT_EQ(h.Items().count(16), 0u); // H ends at the 3G hit
    EXPECT_EQ(h.SampleCount(), 5u);
}

TEST_F(EMInfoDecoderTest, ADatabaseWithoutEmInfoReadsItAsZero) {
    // The request structure declared first keeps its form: no em_info. Every
    // report is then taken as the kind of value 0.
    TestTargetDb decl;
    decl.Struct("l4cps_em_info_req_struct",
                "unsigned char ref_count; unsigned char lp_reserved; unsigned short msg_len; unsigned int other");
    DeclareEmReportTypes(decl, false);
    TargetTypeDB db;
    ASSERT_TRUE(decl.LoadInto(db));
    auto noEmInfo = BoundDecoder(db);
    // Without em_info the kind value is 0, so the structure built below has to be that of the kind
    // whose value is 0.
    ASSERT_EQ(b.KindValue("RR_EM_CELL_SELECT_PARA_INFO"), 0u);
    b.Start("rr_em_cell_select_para_info_struct").Set("crh", 3).Set("ms_txpwr", 7).Set("rxlev_access_min", 9);
    // The em_info the record carries is not looked at.
    noEmInfo->Dispatch(b.Record("RR_EM_LAI_INFO", kSim1Module));
    const EmValueGroups g = noEmInfo->CopyGroups();
    EXPECT_EQ(g.rrCellSelectPara.crh, 3);
    EXPECT_EQ(g.rrCellSelectPara.ms_txpwr, 7);
    EXPECT_EQ(g.rrCellSelectPara.rxlev_access_min, 9);
    EXPECT_EQ(g.rrLai, EmValueGroups{}.rrLai);
    EXPECT_EQ(noEmInfo->DecodedReportCount(), 1);
}

TEST_F(EMInfoDecoderTest, ReadersTakeCopiesWhileReportsArrive) {
    // Each report carries one counter in two fields: a reader's copy never
    // holds one field of one report and the other of another.
    std::vector<PS_Trc_Prim> reports;
    // Built before the writer starts, because the builder holds one structure at a time. The
    // counter is taken modulo 256 to fit the byte mcc[0].
    for (int i = 0; i < 2000; ++i) {
        b.Start("rr_em_lai_info_struct").Set("mcc[0]", i % 256).Set("cell_id", i % 256);
        reports.push_back(b.Record("RR_EM_LAI_INFO", kSim1Module));
    }
    std::atomic<bool> done{false};
    std::atomic<int> copies{0};
    std::thread writer([&] {
        for (size_t i = 0; i < reports.size(); ++i) {
            // A copy is taken before the first report and within every 100:
            // the reader works all the while reports arrive.
            const int seen = copies.load();
            // At i = 0, 100, ... 1900 the writer waits for a further copy, which gives the 20
            // copies checked at the end. The wait ends because the reader goes on until done, and
            // done is set after this loop.
            while (i % 100 == 0 && copies.load() == seen)
                std::this_thread::yield();
            d->Dispatch(reports[i]);
        }
        done = true;
    });
    while (!done) {
        const EmValueGroups g = d->CopyGroups();
        ++copies;
        // EXPECT rather than ASSERT: returning from here would destroy a thread that is not
        // joined, which ends the whole program. The initial values have to be equal too, since the
        // first copy comes before the first report.
        EXPECT_EQ(static_cast<int>(g.rrLai.mcc[0]), static_cast<int>(g.rrLai.cell_id));
    }
    writer.join();
    EXPECT_EQ(d->DecodedReportCount(), 2000);
    EXPECT_GE(copies.load(), 20);
}

TEST(EmDecoderHostTest, RequestsArePostedToTheMainWindow) {
    struct Window : MessageReceiver {
        using MessageReceiver::MessageReceiver;
        // Detaching belongs in this destructor, whose body runs while ids, params and names still
        // exist; the base destructor runs after they are gone.
        ~Window() override { DetachReceiver(); }
        void OnMessage(WindowMessage& m) override {
            ids.push_back(m.id);
            // The timer request is recorded by the SIM index in wParam, the others by lParam.
            // Hence 3, 1, 0, 750 below, with 0 for the missing-enumeration notice, whose text is
            // in the payload.
            params.push_back(m.id == UM_EM_RESTART_MEASUREMENT_TIMER ? static_cast<intptr_t>(m.wParam) : m.lParam);
            if (auto* text = static_cast<std::string*>(m.payload.Get()))
                names.push_back(*text);
        }
        std::vector<uint32_t> ids;
        std::vector<intptr_t> params;
        std::vector<std::string> names;
    };
    MessageQueue queue;
    Window window(&queue);
    PostingEmDecoderHost host(window.Ref());
    host.PostSetPage(3);
    host.RestartMeasurementTimer(1, true);
    host.ReportMissingEnum("flc_pool_em_status_enum");
    host.RestartWiFiTimer(142, 750);
    queue.Pump();
    EXPECT_EQ(window.ids, (std::vector<uint32_t>{1159, UM_EM_RESTART_MEASUREMENT_TIMER, UM_EM_MISSING_ENUM,
                                                 UM_WIFI_RESTART_TIMER}));
    EXPECT_EQ(window.params, (std::vector<intptr_t>{3, 1, 0, 750}));
    EXPECT_EQ(window.names, (std::vector<std::string>{"flc_pool_em_status_enum"}));
}
