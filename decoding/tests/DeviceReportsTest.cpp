// Device and tool reports of the PS report decoder.
#include <gtest/gtest.h>

#include <string>

#include "HexBytes.h"
#include "ReportTestSupport.h"
#include "Utf16Text.h"

namespace {

// Sends device and tool reports through the PS report decoder and checks where each one ends up:
// as a PS record, as an information text or as a handler call. Frame builds a report from its
// structure's fields, Live sends it as new and Redecode as a stored one. Deliveries gather in out_
// and calls in handlers_, so a test that sends several reports clears them in between. Tests with
// a custom database take a structure or a field away and expect the text that names it.
Bytes Repeat(uint8_t value, size_t n) {
    return Bytes(n, value);
}

// --- version ---

Bytes VersionReport(const std::string& hw, const std::string& sw, const Bytes& rest = {}) {
    // Lays out two 16-bit lengths, low byte first, then both texts without terminators.
    // "ABCDEFGHIJ" and "SW123" give 0A 00 05 00 and 15 characters. The bytes in rest are counted
    // in neither length, so they reach the decoder as a tail.
    Bytes out = {static_cast<uint8_t>(hw.size()), static_cast<uint8_t>(hw.size() >> 8),
                 static_cast<uint8_t>(sw.size()), static_cast<uint8_t>(sw.size() >> 8)};
    out.insert(out.end(), hw.begin(), hw.end());
    out.insert(out.end(), sw.begin(), sw.end());
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

class VersionReportTest : public ReportTest {
protected:
    // A database with the target's version entries; trace definitions
    // present (the warning needs them).
    void UseVersionDb(const std::string& hw, const std::string& sw, bool withTraces = true) {
        // The typedefs are declared before Load, which makes the database from the declarations.
        custom_.decl.VersionTypedefs(hw, sw);
        custom_.Load();
        // One default-made definition is enough to allow the warning.
        if (withTraces)
            decoder_.TraceMessages()[1] = TraceMessageDef();
    }
    // decoder_ belongs to the base class, so it exists before custom_ is built and outlives it.
    CustomReportDb custom_{decoder_};
};

TEST_F(VersionReportTest, InformationLineAndMatchingDatabase) {
    UseVersionDb("ABCDEF", "SW123");
    const Bytes report = VersionReport("ABCDEFGHIJ", "SW123"); // H = 10, S = 5: 19 bytes
    ASSERT_EQ(report.size(), 19u);
    Live(120, report);
    EXPECT_EQ(InfoTexts(),
              (std::vector<std::string>{"[LumInfo] Target version   -- HW: ABCDEF, SW: SW123."}));
    EXPECT_EQ(out_.ps.count, 0u) << "the first six HW characters match: no warning";
    EXPECT_EQ(out_.info2.count, 1u);
}

TEST_F(VersionReportTest, InternalVersion) {
    UseVersionDb("ABCDEF", "SW123");
    // The tail is a 16-bit length of 3 followed by exactly three characters, which gives "i42".
    Live(120, VersionReport("ABCDEF", "SW123", {3, 0, 'i', '4', '2'}));
    EXPECT_EQ(InfoTexts(), (std::vector<std::string>{"[LumInfo] Target version   -- HW: ABCDEF, SW: SW123.",
                                                     "[LumInfo] Internal SW version of Target: i42."}));
    EXPECT_EQ(out_.ps.count, 0u);
}

TEST_F(VersionReportTest, SizeErrors) {
    UseVersionDb("ABCDEF", "SW123");
    const std::string error = "Report size is error in tst_report_version_header_struct.";
    Bytes shortReport = VersionReport("ABCDEFGHIJ", "SW123");
    // The lengths still announce 4 + 10 + 5 = 19 bytes, so one character is missing.
    shortReport.pop_back(); // 18 bytes
    // The three-byte payload cannot even hold the two lengths. Both payloads must be refused with
    // the same text.
    for (const Bytes& payload : {Bytes{1, 0, 0}, shortReport}) {
        out_.Clear();
        Live(120, payload);
        EXPECT_TRUE(ReportedError(error));
    }
    // A tail that is not exactly one internal version: the information line,
    // then the error.
    for (const Bytes& tail : {Bytes{7}, Bytes{3, 0, 'i', '4'}, Bytes{1, 0, 'x', 'y'}}) {
        out_.Clear();
        // The tails are half a length, a length of 3 with two characters, and a length of 1 with
        // two characters. The version itself is whole, so its line comes out before the error.
        Live(120, VersionReport("ABCDEF", "SW123", tail));
        ASSERT_EQ(InfoTexts().size(), 2u);
        EXPECT_EQ(InfoTexts()[1], error);
        ASSERT_EQ(out_.ps.records.size(), 1u);
        EXPECT_EQ(out_.ps.records[0].text, error);
    }
}

TEST_F(VersionReportTest, WrongDatabaseWarning) {
    UseVersionDb("ABCDEF", "SW123");
    // The sixth hardware character differs (X for F), and so does the software version.
    Live(120, VersionReport("ABCDEX-1", "SW124"));
    // Spelled out in full, so a change of wording makes the test fail. The target's hardware name
    // appears with all its eight characters, not cut to six.
    const std::string warning =
        "Database WARNING!\r\nYou may be using a wrong Database!\r\nPlease Stop logging and check Database "
        "Version Right Now!\r\nTarget Version:\r\nABCDEX-1\r\nSW124";
    ASSERT_EQ(out_.ps.records.size(), 1u);
    EXPECT_EQ(out_.ps.records[0].kind, kPsErrorText);
    EXPECT_EQ(out_.ps.records[0].text, warning);
    EXPECT_EQ(InfoTexts().back(), warning);
}

TEST_F(VersionReportTest, NoWarningWithoutTraceDefinitions) {
    UseVersionDb("ABCDEF", "SW123", false);
    // Both versions differ from the database, so the missing trace definitions are what holds the
    // warning back; the information line still comes.
    Live(120, VersionReport("ZZZZZZ", "other"));
    EXPECT_EQ(out_.ps.count, 0u);
    EXPECT_EQ(InfoTexts().size(), 1u);
}

// The fixture's own database is used here, without the version typedefs that UseVersionDb adds.
// Having nothing to compare with counts as a mismatch.
TEST_F(ReportTest, VersionWarningWhenDatabaseHasNoVersion) {
    decoder_.TraceMessages()[1] = TraceMessageDef();
    Live(120, VersionReport("ABCDEF", "SW123"));
    ASSERT_EQ(out_.ps.records.size(), 1u);
    // rfind with position 0 can match at the start alone, so a result of 0 means the text begins
    // with these words.
    EXPECT_EQ(out_.ps.records[0].text.rfind("Database WARNING!", 0), 0u);
}

// --- KDWP and CTI packets ---

struct PacketCase {
    uint8_t type;
    const char* structName;
    // The name under which the recording handlers log the call.
    const char* handler;
    // Expected when the payload is too short for the header.
    const char* shortFrame;
    // Expected when the header announces more bytes than are present.
    const char* badLength;
    // Expected when the announced length is above 1,024, even if the bytes are there.
    const char* tooLong;
};

// Each test below runs once for the KDWP report (118) and once for the CTI report (119), which
// keep the same rules with different texts.
class PacketReportTest : public ReportTest, public testing::WithParamInterface<PacketCase> {
protected:
    // The announced length and the number of bytes present are separate, so a test can build a
    // header that does not match its packet.
    Bytes Packet(int64_t length, size_t present) const {
        return Frame(GetParam().structName, {{"buf_length", length}}, Repeat(0x5A, present));
    }
};

TEST_P(PacketReportTest, PacketReachesHandlerThroughDecoderBuffer) {
    Bytes body = HexBytes("01 02 03 04 05");
    Bytes report = Frame(GetParam().structName, {{"buf_length", 5}}, body);
    report.push_back(0xEE); // not part of the packet
    Live(GetParam().type, report);
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.calls[0].name, GetParam().handler);
    EXPECT_EQ(handlers_.calls[0].values, (std::vector<int64_t>{5}));
    EXPECT_EQ(handlers_.calls[0].bytes[0], body);
    EXPECT_EQ(out_.Total(), 0u);

    handlers_.calls.clear();
    // 1,024 is the largest length accepted; one more is refused in the next test.
    Live(GetParam().type, Packet(1024, 1024));
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.calls[0].values, (std::vector<int64_t>{1024}));
}

TEST_P(PacketReportTest, BadPacketsAreRefused) {
    struct Case {
        Bytes payload;
        const char* text;
    };
    // Each row breaks one rule. The 1,025 bytes are all present, so the limit alone is at fault;
    // then six bytes are announced with five present; then two bytes are too few for the header.
    const Case cases[] = {
        {Packet(1025, 1025), GetParam().tooLong},
        {Packet(6, 5), GetParam().badLength},
        {Bytes{1, 0}, GetParam().shortFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        out_.Clear();
        Live(GetParam().type, c.payload);
        EXPECT_TRUE(ReportedError(c.text));
        EXPECT_TRUE(handlers_.calls.empty());
    }
}

TEST_P(PacketReportTest, NoOpWithoutContext) {
    // A reference into the decoder's own handler table, so clearing the context acts on the
    // decoder and not on a copy.
    auto& entry = GetParam().type == 118 ? decoder_.Handlers().kdwpHandler : decoder_.Handlers().ctiHandler;
    entry.context = nullptr;
    Live(GetParam().type, Packet(1025, 2)); // bad too: still nothing
    EXPECT_TRUE(NothingHappened());
}

INSTANTIATE_TEST_SUITE_P(
    Packets, PacketReportTest,
    testing::Values(PacketCase{118, "tst_kdwp_packet_header_struct", "kdwp", "Incorrect KDWP packet frame.",
                               "Incorrect KDWP packet.", "KDWP packet length exceeds 1024."},
                    PacketCase{119, "tst_cti_response_header_struct", "cti",
                               "Incorrect CTI response packet frame.", "Incorrect CTI packet.",
                               "CTI packet length exceeds 1024."}));

TEST(PacketFields, MissingStructureAndFields) {
    // Each row gives the report type, the structure, the fields it is declared with (nullptr
    // leaves the structure out) and the expected text. The row for 146 lacks token as well, yet
    // the text names addon_desc_len.
    const MissingFieldCase cases[] = {
        {118, "tst_kdwp_packet_header_struct", nullptr,
         "struct tst_kdwp_packet_header_struct is not defined."},
        {118, "tst_kdwp_packet_header_struct", "kal_uint32 len",
         "There isn't field \"buf_length\" in tst_kdwp_packet_header_struct."},
        {119, "tst_cti_response_header_struct", "kal_uint32 len",
         "There isn't field \"buf_length\" in tst_cti_response_header_struct."},
        {131, "tst_vc_packet_header_struct", nullptr, "struct tst_vc_packet_header_struct is not defined."},
        {131, "tst_vc_packet_header_struct", "kal_uint16 buf_length",
         "There isn't field \"channel_id\" in tst_vc_packet_header_struct."},
        {131, "tst_vc_packet_header_struct", "kal_uint8 channel_id",
         "There isn't field \"buf_length\" in tst_vc_packet_header_struct."},
        {146, "tst_raze_query_header_report", "kal_uint32 main_desc_len; kal_uint32 init_blk_len",
         "There isn't field \"addon_desc_len\" in tst_raze_query_header_report."},
        {147, "tst_query_buf_monitor_report_struct", "kal_uint8 token; kal_uint16 path_length",
         "There isn't field \"ack_type\" in tst_query_buf_monitor_report_struct."},
        {147, "tst_query_buf_monitor_report_struct",
         "kal_uint8 token; kal_uint8 ack_type; kal_uint16 path_length",
         "There isn't field \"buf\" in tst_query_buf_monitor_report_struct."},
        {152, "tst_lumbrix_data_loopback_header_struct", "kal_uint32 token",
         "There isn't field \"data_len\" in tst_lumbrix_data_loopback_header_struct."},
        {157, "ST_TARSK_ASM_LoggingHeader", "kal_uint32 count",
         "There isn't field \"cnt\" in ST_TARSK_ASM_LoggingHeader."},
    };
    for (const MissingFieldCase& c : cases)
        ExpectOnlyError(c);
}

// --- virtual channels ---

class VirtualChannelTest : public ReportTest {
protected:
    VirtualChannelTest() {
        // The index is the channel number: 0 keeps a default entry without a function, 1 is
        // complete, 2 lacks its context, and from 3 on there is no entry.
        std::vector<VirtualChannelEndpoint> channels(3);
        channels[1] = {&RecordingHandlers::VirtualChannelData, &handlers_};
        channels[2] = {&RecordingHandlers::VirtualChannelData, nullptr}; // no context
        decoder_.SetVirtualChannels(channels);
    }
    Bytes Packet(int64_t channel, int64_t length, const Bytes& body) const {
        return Frame("tst_vc_packet_header_struct", {{"channel_id", channel}, {"buf_length", length}}, body);
    }
};

TEST_F(VirtualChannelTest, PacketReachesItsChannel) {
    // Four bytes follow the header but three are announced; the fourth must not reach the channel.
    Live(131, Packet(1, 3, {7, 8, 9, 10}));
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.calls[0].name, "vc");
    EXPECT_EQ(handlers_.calls[0].values, (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(handlers_.calls[0].bytes[0], (Bytes{7, 8, 9}));
    EXPECT_EQ(out_.Total(), 0u);
}

TEST_F(VirtualChannelTest, ChannelsWithoutEntryDropSilently) {
    // An entry without a function, one without a context, the first number past the table and one
    // far past it.
    for (int64_t id : {0, 2, 3, 200}) {
        SCOPED_TRACE(id);
        Live(131, Packet(id, 5000, {1})); // a bad length too: the channel decides first
        EXPECT_TRUE(NothingHappened());
    }
}

TEST_F(VirtualChannelTest, BadPacketsAreRefused) {
    // All 1,025 bytes are present, so the limit is the reason for refusal; the next packet
    // announces four bytes and holds two.
    Live(131, Packet(1, 1025, Repeat(1, 1025)));
    EXPECT_TRUE(ReportedError("Virtual Channel packet length exceeds 1024."));
    out_.Clear();
    Live(131, Packet(1, 4, {1, 2}));
    EXPECT_TRUE(ReportedError("Incorrect Virtual Channel packet."));
    out_.Clear();
    Live(131, Bytes{1, 0});
    EXPECT_TRUE(ReportedError("Incorrect Virtual Channel packet frame."));
    EXPECT_TRUE(handlers_.calls.empty());
}

TEST_F(VirtualChannelTest, StoredPacketIsNotSentAgain) {
    // The packet is valid and its channel has a complete entry, so it is the re-decoding that
    // holds the call back.
    Redecode(131, Packet(1, 3, {7, 8, 9}));
    EXPECT_TRUE(NothingHappened());
}

// --- records ---

TEST_F(ReportTest, GdiSnapshotRecord) {
    const Bytes image = {0x10, 0x20, 0x30, 0x40, 0x50};
    Bytes frame = Frame("tst_gdi_snapshot_report_struct", {{"frame_number", 1000},
                                                           {"time_stamp", 400},
                                                           {"sfn", 0x1234},
                                                           {"status", 1},
                                                           {"layer_count", 2},
                                                           {"drive_index", 3},
                                                           {"clip_index", 4},
                                                           {"token", 5},
                                                           {"clip_length", 5}});
    // Sets the frame to the 20 bytes before buf, so the image appended next starts at buf and not
    // behind the structure's declared end.
    frame.resize(20); // buf
    frame.insert(frame.end(), image.begin(), image.end());
    Live(124, frame);

    ASSERT_EQ(out_.ps.records.size(), 1u);
    const PS_Trc_Prim& r = out_.ps.records[0];
    EXPECT_EQ(r.kind, kPsScreenImage);
    EXPECT_EQ(r.frameNumber, 1000u);
    EXPECT_EQ(r.timeStamp, 400u);
    EXPECT_EQ(r.sfn, 0x1234);
    // The low byte of 0x1234.
    EXPECT_EQ(r.sfnLow, 0x34);
    // Status, layer count, drive, clip and token were given the distinct values 1 to 5, so two
    // swapped fields would show.
    EXPECT_EQ(r.GdiStatus(), 1u);
    EXPECT_EQ(r.GdiLayerCount(), 2u);
    EXPECT_EQ(r.GdiDriveIndex(), 3u);
    EXPECT_EQ(r.GdiClipIndex(), 4u);
    EXPECT_EQ(r.GdiToken(), 5u);
    EXPECT_EQ(LocalParam(r), image);
    EXPECT_TRUE(handlers_.calls.empty());
    // A live snapshot also sets the program's time base to its frame number and time stamp. The
    // screen capture report, which gives the same kind of record, does not.
    const auto last = TheFrameTimeBase.lastPair.Load();
    EXPECT_EQ(last.first, 1000);
    EXPECT_EQ(last.second, 400);

    // Read back: the area's record, nothing delivered.
    out_.Clear();
    Redecode(124, frame);
    EXPECT_EQ(out_.Total(), 0u);
    EXPECT_EQ(ReadBackRecord().kind, kPsScreenImage);
    EXPECT_EQ(LocalParam(ReadBackRecord()), image);
}

TEST_F(ReportTest, RecordLengthsBeyondPayloadAreCut) {
    // GDI clip_length, stack buf_length and capture data_len larger than the
    // bytes present: the record takes the bytes present.
    Bytes gdi = Frame("tst_gdi_snapshot_report_struct", {{"time_stamp", 1}, {"clip_length", 5000}});
    // In each of the three reports the data starts at buf: offset 20 here, 12 for the stack
    // statistics and 8 for the capture.
    gdi.resize(20);
    gdi.insert(gdi.end(), {1, 2, 3});
    Bytes stack = Frame("tst_dynamic_stack_statistics", {{"time_stamp", 1}, {"buf_length", 900}});
    stack.resize(12);
    stack.insert(stack.end(), {4, 5});
    Bytes capture = Frame("tst_quick_capture_screen_report_struct", {{"data_len", 0xFFFF}});
    capture.resize(8);
    capture.insert(capture.end(), {6});
    Live(124, gdi);
    Live(127, stack);
    Live(155, capture);
    ASSERT_EQ(out_.ps.records.size(), 3u);
    EXPECT_EQ(LocalParam(out_.ps.records[0]), (Bytes{1, 2, 3}));
    EXPECT_EQ(LocalParam(out_.ps.records[1]), (Bytes{4, 5}));
    EXPECT_EQ(LocalParam(out_.ps.records[2]), (Bytes{6}));
    // Cutting a length is not an error, so no text is reported.
    EXPECT_EQ(out_.info.count, 0u);
}

TEST(RecordReportFields, MissingStructureAndFields) {
    // The rows for 124 lack frame_number and sfn too, yet the text names token or buf. The two
    // rows for 155 show that res is asked for before time.
    const MissingFieldCase cases[] = {
        {124, "tst_gdi_snapshot_report_struct", nullptr,
         "struct tst_gdi_snapshot_report_struct is not defined."},
        {124, "tst_gdi_snapshot_report_struct",
         "kal_uint32 time_stamp; kal_uint8 status; kal_uint8 layer_count; kal_uint8 drive_index; kal_uint8 "
         "clip_index; kal_uint32 clip_length; kal_uint8 buf[4]",
         "There isn't field \"token\" in tst_gdi_snapshot_report_struct."},
        {124, "tst_gdi_snapshot_report_struct",
         "kal_uint32 time_stamp; kal_uint8 status; kal_uint8 layer_count; kal_uint8 drive_index; kal_uint8 "
         "clip_index; kal_uint8 token; kal_uint32 clip_length",
         "There isn't field \"buf\" in tst_gdi_snapshot_report_struct."},
        {127, "tst_dynamic_stack_statistics", "kal_uint16 buf_length; kal_uint8 buf[4]",
         "There isn't field \"time_stamp\" in tst_dynamic_stack_statistics."},
        {127, "tst_dynamic_stack_statistics", "kal_uint32 time_stamp; kal_uint16 buf_length",
         "There isn't field \"buf\" in tst_dynamic_stack_statistics."},
        {155, "tst_quick_capture_screen_report_struct", "kal_uint8 token",
         "There isn't field \"res\" in tst_quick_capture_screen_report_struct."},
        {155, "tst_quick_capture_screen_report_struct", "kal_uint8 res; kal_uint8 token; kal_uint16 data_len",
         "There isn't field \"time\" in tst_quick_capture_screen_report_struct."},
        {125, "tst_sleep_mode_report_struct", "kal_uint32 time_stamp; kal_uint8 status",
         "There isn't field \"token\" in tst_sleep_mode_report_struct."},
        {126, "tst_file_transfer_report_header_struct",
         "kal_uint8 token; kal_uint32 time_stamp; kal_uint32 start_address; kal_uint16 data_length",
         "There isn't field \"path_length\" in tst_file_transfer_report_header_struct."},
        {128, "tst_st_report_struct",
         "kal_uint32 time_stamp; kal_uint32 start_time1; kal_uint32 start_time2; kal_uint32 "
         "buffer_start_addr",
         "There isn't field \"buffer_end_addr\" in tst_st_report_struct."},
    };
    for (const MissingFieldCase& c : cases)
        ExpectOnlyError(c);
}

TEST_F(ReportTest, SleepModeRecordAndHandler) {
    const Bytes report =
        Frame("tst_sleep_mode_report_struct",
              {{"frame_number", 77}, {"time_stamp", 66}, {"sfn", 0x0102}, {"token", 9}, {"status", 2}});
    Live(125, report);
    ASSERT_EQ(out_.ps.records.size(), 1u);
    const PS_Trc_Prim& r = out_.ps.records[0];
    EXPECT_EQ(r.kind, kPsSleepMode);
    EXPECT_EQ(r.frameNumber, 77u);
    EXPECT_EQ(r.timeStamp, 66u);
    EXPECT_EQ(r.sfnLow, 2);
    // The record keeps the status in msgId; the token goes to the handler alone, ahead of the
    // status.
    EXPECT_EQ(r.msgId, 2u);
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.calls[0].name, "sleepMode");
    EXPECT_EQ(handlers_.calls[0].values, (std::vector<int64_t>{9, 2}));
    EXPECT_EQ(TheFrameTimeBase.lastPair.Load().first, 77);

    // Without a handler a live report is dropped; a stored one still reads back.
    out_.Clear();
    handlers_.calls.clear();
    // Clears the entry in the decoder's own table. The record of a live report depends on it as
    // well, not just the call.
    decoder_.Handlers().sleepModeHandler.Clear();
    Live(125, report);
    EXPECT_TRUE(NothingHappened());
    Redecode(125, report);
    EXPECT_EQ(ReadBackRecord().kind, kPsSleepMode);
    EXPECT_EQ(ReadBackRecord().msgId, 2u);
}

TEST_F(ReportTest, FileTransferRecordAndHandler) {
    const Bytes path = {'a', 0, 'b', 0};
    const Bytes data = {1, 2, 3};
    // The path comes first and the data right behind it, so the decoder finds the data at
    // path_length bytes into the tail.
    Bytes tail = path;
    tail.insert(tail.end(), data.begin(), data.end());
    const Bytes report = Frame("tst_file_transfer_report_header_struct",
                               {{"frame_number", 5},
                                {"time_stamp", 6},
                                {"token", 4},
                                {"start_address", 0x400},
                                {"path_length", 4},
                                {"data_length", 3}},
                               tail);
    Live(126, report);
    ASSERT_EQ(out_.ps.records.size(), 1u);
    const PS_Trc_Prim& r = out_.ps.records[0];
    EXPECT_EQ(r.kind, kPsFileTransfer);
    EXPECT_EQ(r.FileTransferStartAddress(), 0x400u);
    // The record splits the tail: the four path bytes become the local parameter and the three
    // data bytes the peer message. The handler gets the data without the path.
    EXPECT_EQ(LocalParam(r), path);
    EXPECT_EQ(PeerMsg(r), data);
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.calls[0].name, "fileTransfer");
    EXPECT_EQ(handlers_.calls[0].values, (std::vector<int64_t>{4, 3}));
    EXPECT_EQ(handlers_.calls[0].bytes[0], data);

    out_.Clear();
    handlers_.calls.clear();
    Bytes cut = report;
    // The lengths announce 4 + 3 = 7 bytes and six are left. Here the report is refused whole,
    // unlike the records whose data is cut to what is present.
    cut.pop_back();
    Live(126, cut);
    EXPECT_TRUE(ReportedError("Incorrect buffer length."));
    EXPECT_TRUE(handlers_.calls.empty());
}

TEST_F(ReportTest, StackStatisticsRecordWithoutHandler) {
    // Empties the whole handler table. Unlike sleep mode, this report needs no handler to become a
    // record.
    decoder_.Handlers() = {};
    Bytes report = Frame("tst_dynamic_stack_statistics",
                         {{"frame_number", 8}, {"time_stamp", 9}, {"sfn", 3}, {"buf_length", 3}});
    // buf lies at offset 12. Four bytes are appended and three announced, so 0xD must stay out of
    // the record.
    report.resize(12);
    report.insert(report.end(), {0xA, 0xB, 0xC, 0xD});
    Live(127, report);
    ASSERT_EQ(out_.ps.records.size(), 1u);
    EXPECT_EQ(out_.ps.records[0].kind, kPsStackStatistics);
    EXPECT_EQ(out_.ps.records[0].frameNumber, 8u);
    EXPECT_EQ(LocalParam(out_.ps.records[0]), (Bytes{0xA, 0xB, 0xC}));
}

TEST_F(ReportTest, SoftTracerHandlerAndRecord) {
    const Bytes report = Frame("tst_st_report_struct", {{"frame_number", 11},
                                                        {"time_stamp", 12},
                                                        {"start_time1", 100},
                                                        {"start_time2", 200},
                                                        {"buffer_start_addr", 0x1000},
                                                        {"buffer_end_addr", 0x2000},
                                                        {"buffer_current_index_addr", 0x1800},
                                                        {"time_scale_for_one_sec", 32768},
                                                        {"buffer_wrap_around", 2}});
    Live(128, report);
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.calls[0].name, "softTracer");
    // The last value is 1 although the report holds 2: the wrap-around field is passed on as yes
    // or no. The other six arrive unchanged.
    EXPECT_EQ(handlers_.calls[0].values, (std::vector<int64_t>{100, 200, 0x1000, 0x2000, 0x1800, 32768, 1}));
    ASSERT_EQ(out_.ps.records.size(), 1u);
    const PS_Trc_Prim& r = out_.ps.records[0];
    EXPECT_EQ(r.kind, kPsSoftTracer);
    EXPECT_EQ(r.frameNumber, 11u);
    EXPECT_EQ(r.timeStamp, 12u);
    // The record's data starts at offset 8 and runs to the end of the report, so it also holds the
    // fields passed to the handler.
    EXPECT_EQ(LocalParam(r), Bytes(report.begin() + 8, report.end())) << "from start_time1 to the end";

    // A stored report reads back without reaching the engine's waiter.
    handlers_.calls.clear();
    Redecode(128, report);
    EXPECT_TRUE(handlers_.calls.empty());
    EXPECT_EQ(ReadBackRecord().kind, kPsSoftTracer);
}

TEST_F(ReportTest, ScreenCaptureFailureOnlyReachesHandler) {
    // A result other than 0 means there is no image: the handler gets the result, no record
    // follows, and the four announced but absent bytes raise no error.
    Live(155, Frame("tst_quick_capture_screen_report_struct", {{"res", 3}, {"token", 1}, {"data_len", 4}}));
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.calls[0].name, "screenCapture");
    EXPECT_EQ(handlers_.calls[0].values, (std::vector<int64_t>{3}));
    EXPECT_EQ(out_.Total(), 0u);
    // A failure report may be just its result byte.
    handlers_.calls.clear();
    Live(155, Bytes{5});
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.calls[0].values, (std::vector<int64_t>{5}));
}

// The handler runs before the record is delivered.
size_t g_recordsAtCapture = 99;
// Gives NoteCapture its view of the fixture's receivers, since the handler is installed with a
// null context.
RecordingPsDecoderReceivers* g_captureOut = nullptr;
// Notes how many records had been delivered when the handler ran. The count starts at 99, so a
// handler that was not called cannot be taken for one that ran before the record.
void NoteCapture(void*, int32_t) {
    g_recordsAtCapture = g_captureOut->ps.count;
}

TEST_F(ReportTest, ScreenCaptureImageRecord) {
    // Must be set before the report is sent, as NoteCapture reads through it without a test.
    g_captureOut = &out_;
    // This entry works with a null context, unlike the KDWP, CTI and virtual channel entries,
    // which then do nothing.
    decoder_.Handlers().screenCaptureHandler = {&NoteCapture, nullptr};
    // The time base is global and other reports set it. It is zeroed here so that the check at the
    // end can tell whether this report touched it.
    TheFrameTimeBase.lastPair.Store(0, 0);
    Bytes report = Frame("tst_quick_capture_screen_report_struct",
                         {{"res", 0}, {"token", 0x42}, {"data_len", 3}, {"time", 5555}});
    // Cuts the frame at offset 8, where buf starts, so the image bytes follow directly.
    report.resize(8);
    report.insert(report.end(), {9, 8, 7});
    Live(155, report);
    EXPECT_EQ(g_recordsAtCapture, 0u);
    ASSERT_EQ(out_.ps.records.size(), 1u);
    const PS_Trc_Prim& r = out_.ps.records[0];
    EXPECT_EQ(r.kind, kPsScreenImage);
    // The report's token is kept as the record's trace id.
    EXPECT_EQ(r.traceId, 0x42u);
    EXPECT_EQ(r.timeStamp, 5555u);
    EXPECT_EQ(r.msgId, 0xFFFFFFFFu);
    EXPECT_EQ(r.srcModId, 0u);
    EXPECT_EQ(r.destModId, 0u);
    EXPECT_EQ(r.sapId, 0u);
    EXPECT_EQ(LocalParam(r), (Bytes{9, 8, 7}));
    EXPECT_EQ(TheFrameTimeBase.lastPair.Load().second, 0) << "the time base is not updated";
    // The receivers go away with the fixture, so the pointer must not outlast this test.
    g_captureOut = nullptr;
}

// --- logging set-up and tool replies ---

TEST_F(ReportTest, RazeHeaderPassesLengthsAndDescriptors) {
    const Bytes descriptors = {1, 2, 3, 4, 5, 6};
    const Bytes report =
        Frame("tst_raze_query_header_report",
              {{"token", 9}, {"main_desc_len", 3}, {"addon_desc_len", 2}, {"init_blk_len", 1}}, descriptors);
    Live(146, report);
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.calls[0].name, "razeHeader");
    // Three 32-bit words and six descriptor bytes: 12 + 6 = 18. The words come in the order main,
    // addon, init; the token is not passed on.
    EXPECT_EQ(handlers_.calls[0].values, (std::vector<int64_t>{18}));
    Bytes expected = LeWords({3, 2, 1});
    expected.insert(expected.end(), descriptors.begin(), descriptors.end());
    EXPECT_EQ(handlers_.calls[0].bytes[0], expected);
}

TEST_F(ReportTest, RazeHeaderErrors) {
    struct Case {
        Bytes payload;
        const char* text;
    };
    // In turn: a payload too short for the header; four bytes announced and three present; 1000 +
    // 25 = 1,025, where each length alone is within the limit but the sum is not; and 0xFFFFFFFF,
    // which is -1 when read as signed.
    const Case cases[] = {
        {Bytes(15, 0), "Incorrect RAZE Config frame."},
        {Frame("tst_raze_query_header_report", {{"main_desc_len", 4}}, {1, 2, 3}),
         "Incorrect RAZE Config packet."},
        {Frame("tst_raze_query_header_report", {{"main_desc_len", 1000}, {"init_blk_len", 25}},
               Repeat(0, 1025)),
         "RAZE Config length exceeds 1024 or less than 0."},
        {Frame("tst_raze_query_header_report", {{"main_desc_len", 0xFFFFFFFF}}),
         "RAZE Config length exceeds 1024 or less than 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        out_.Clear();
        Live(146, c.payload);
        EXPECT_TRUE(ReportedError(c.text));
        EXPECT_TRUE(handlers_.calls.empty());
    }
}

TEST_F(ReportTest, BufferMonitorPathIsConvertedFromUtf16) {
    // 0xFC becomes C3 BC. The surrogate pair D83D DE00 is the one character U+1F600 and becomes F0
    // 9F 98 80. The x stands behind the NUL and must not appear.
    const Bytes path = {'C', 0, ':', 0, '/', 0, 0xFC, 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0, 'x', 0};
    Live(147,
         Frame("tst_query_buf_monitor_report_struct",
               {{"token", 3}, {"ack_type", 2}, {"path_length", static_cast<int64_t>(path.size())}}, path));
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.calls[0].name, "bufMonitor");
    EXPECT_EQ(handlers_.calls[0].values, (std::vector<int64_t>{3, 2}));
    EXPECT_EQ(handlers_.calls[0].bytes[0], BytesOf("C:/\xC3\xBC\xF0\x9F\x98\x80")) << "up to the NUL";
}

TEST_F(ReportTest, BufferMonitorPathBeyondPayloadIsRefused) {
    Live(147,
         Frame("tst_query_buf_monitor_report_struct", {{"token", 3}, {"path_length", 6}}, {'a', 0, 'b', 0}));
    EXPECT_TRUE(ReportedError("Incorrect control buffer information return frame."));
    EXPECT_TRUE(handlers_.calls.empty());
}

TEST(DeviceReportUtf16Text, ConversionCases) {
    struct Case {
        Bytes utf16;
        // The most UTF-8 bytes the result may have; the other limit is left open with SIZE_MAX.
        size_t max;
        std::string expected;
    };
    // A lone surrogate of either half becomes U+FFFD, which is EF BF BD. The euro sign takes three
    // bytes; after the a, two of the three allowed are left, so it is dropped whole instead of
    // being split.
    const Case cases[] = {
        {{'a', 0, 'b', 0, 'c'}, 511, "ab"}, // odd byte ignored
        {{0x00, 0xD8, 'a', 0},
         511,
         "\xEF\xBF\xBD"
         "a"},                               // lone high surrogate
        {{0x00, 0xDC}, 511, "\xEF\xBF\xBD"}, // lone low surrogate
        {{'a', 0, 0xAC, 0x20}, 3, "a"},      // the euro sign would not fit whole
        {{}, 511, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf16LeToUtf8(c.utf16.data(), c.utf16.size(), Utf16Limits{SIZE_MAX, c.max}), c.expected);
}

TEST_F(ReportTest, BufferMonitorPathIsCappedAt511Bytes) {
    // 600 characters of one UTF-8 byte each: 1,200 bytes in the report, 600 after conversion, of
    // which 511 are kept.
    Bytes path;
    for (int i = 0; i < 600; ++i)
        path.insert(path.end(), {'p', 0});
    Live(147, Frame("tst_query_buf_monitor_report_struct",
                    {{"token", 1}, {"path_length", static_cast<int64_t>(path.size())}}, path));
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.calls[0].bytes[0].size(), 511u);
}

TEST_F(ReportTest, LoopbackData) {
    // Four bytes are present and three announced, so the last one is left out.
    Live(152,
         Frame("tst_lumbrix_data_loopback_header_struct", {{"token", 12}, {"data_len", 3}}, {0, 1, 2, 3}));
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.calls[0].name, "loopback");
    EXPECT_EQ(handlers_.calls[0].values, (std::vector<int64_t>{12}));
    EXPECT_EQ(handlers_.calls[0].bytes[0], (Bytes{0, 1, 2}));

    // 1,024 bytes or more (a negative length too) drop the report silently.
    handlers_.calls.clear();
    // The limit lies one lower than for the packet reports, which accept 1,024. In the next report
    // 0xFFFFFFFF counts as -1.
    Live(152, Frame("tst_lumbrix_data_loopback_header_struct", {{"data_len", 1024}}, Repeat(1, 1024)));
    Live(152, Frame("tst_lumbrix_data_loopback_header_struct", {{"data_len", 0xFFFFFFFF}}));
    EXPECT_TRUE(NothingHappened());

    // A length beyond the payload passes the bytes present.
    Live(152, Frame("tst_lumbrix_data_loopback_header_struct", {{"data_len", 1000}}, {5, 6}));
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.calls[0].bytes[0], (Bytes{5, 6}));
}

class RaruConfigTest : public ReportTest {
protected:
    // Sets the first two fields and the last one, fields[51]. The frame has the full size of the
    // structure whatever the count, so the four words behind the array keep their place.
    Bytes Config(int64_t count) const {
        Bytes out = Frame("ST_TARSK_ASM_LoggingHeader", {{"cnt", count},
                                                         {"fields[0]", 0xA0},
                                                         {"fields[1]", 0xA1},
                                                         {"fields[51]", 0xB3},
                                                         {"start_time1", 1},
                                                         {"start_time2", 2},
                                                         {"time_scale_for_one_sec", 3},
                                                         {"sampling_period", 4}});
        return out;
    }
};

TEST_F(RaruConfigTest, WordsOfTheConfiguration) {
    Live(157, Config(2));
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.calls[0].name, "raruConfig");
    // The count, two fields and four closing words: 7 * 4 = 28 bytes. fields[51] lies beyond the
    // count and is left out.
    EXPECT_EQ(handlers_.calls[0].values, (std::vector<int64_t>{28}));
    EXPECT_EQ(handlers_.calls[0].bytes[0], LeWords({2, 0xA0, 0xA1, 1, 2, 3, 4}));

    handlers_.calls.clear();
    Live(157, Config(0));
    ASSERT_EQ(handlers_.calls.size(), 1u);
    // With no fields the closing words follow the count directly.
    EXPECT_EQ(handlers_.calls[0].bytes[0], LeWords({0, 1, 2, 3, 4}));

    handlers_.calls.clear();
    Live(157, Config(52));
    ASSERT_EQ(handlers_.calls.size(), 1u);
    // The largest count, 52, uses the whole array: 208 bytes of fields and 20 for the count and
    // the closing words.
    EXPECT_EQ(handlers_.calls[0].values, (std::vector<int64_t>{4 * 52 + 20}));
}

TEST_F(RaruConfigTest, CountsBeyondTheBufferAndShortFrames) {
    Live(157, Config(53));
    EXPECT_TRUE(ReportedError("RARU Config field count exceeds 52 or less than 0."));
    out_.Clear();
    Bytes cut = Config(2);
    // A count of 2 leaves most of the array unused, yet the frame must hold the whole structure;
    // one byte less is refused.
    cut.pop_back();
    Live(157, cut);
    EXPECT_TRUE(ReportedError("Incorrect RARU Config frame."));
    EXPECT_TRUE(handlers_.calls.empty());
    // Without its context the entry is not installed.
    out_.Clear();
    decoder_.Handlers().raruConfigHandler.context = nullptr;
    Live(157, Config(53));
    EXPECT_TRUE(NothingHappened());
}

TEST(RaruConfigFields, ElementsThatDoNotExist) {
    // There is no fixture here, so the test resets the global state and sets up the decoder,
    // receivers and handlers itself.
    ResetDecoderGlobals();
    TraceDecoder decoder;
    CustomReportDb custom(decoder);
    // The array has three elements instead of 52, and sampling_period is left out.
    custom.decl.Struct(
        "ST_TARSK_ASM_LoggingHeader",
        "kal_uint32 cnt; kal_uint32 fields[3]; kal_uint32 start_time1; kal_uint32 start_time2; "
        "kal_uint32 time_scale_for_one_sec");
    custom.Load();
    RecordingPsDecoderReceivers out;
    decoder.SetReceivers(out.Receivers());
    RecordingHandlers handlers;
    handlers.InstallAll(decoder.Handlers());
    PsFrameBuilder build(custom.db);
    const char* name = "ST_TARSK_ASM_LoggingHeader";
    // A count of 4 is within the limit of 52 but asks for fields[3], which this database does not
    // have, so the text names the array.
    Bytes report = build.Struct(name, {{"cnt", 4}});
    decoder.DecodePSFrame(157, report.data(), static_cast<int>(report.size()), DecodeWorkArea::kLive, false,
                          true);
    ASSERT_EQ(out.info.records.size(), 1u);
    EXPECT_EQ(out.info.records[0].text, "There isn't field \"fields\" in ST_TARSK_ASM_LoggingHeader.");

    out.Clear();
    // Three fields do exist, so the decoder gets past the array and stops at the missing
    // sampling_period. Neither report may reach the handler.
    build.SetField(report, name, "cnt", 3);
    decoder.DecodePSFrame(157, report.data(), static_cast<int>(report.size()), DecodeWorkArea::kLive, false,
                          true);
    ASSERT_EQ(out.info.records.size(), 1u);
    EXPECT_EQ(out.info.records[0].text,
              "There isn't field \"sampling_period\" in ST_TARSK_ASM_LoggingHeader.");
    EXPECT_TRUE(handlers.calls.empty());
}

} // namespace
