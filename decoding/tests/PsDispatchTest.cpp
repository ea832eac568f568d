// The PS frame dispatch of TraceDecoder: which parser each frame type
// reaches in both dispatch columns, the stamping of the work records, the
// loss indicator, SIB errors, tunnelled frames, stored errors and payloads,
// error and information reports, statistics, the frame time base, the
// second processor's stream, and re-decoding that touches nothing live.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <thread>

#include "FrameEncoder.h"
#include "L1Statistics.h"
#include "PsDecoderTestSupport.h"
#include "commFrame.h"

namespace {

// The text is compared character for character, both as delivered and as the payload of a stored
// type-7 frame, so a change of wording in the dispatch has to be made here too.
const std::string kIncorrectType = "Incorrect Rs232Frame type.";

// Sends frames through the fixture's decoder and folds what came out into one string, so a whole
// dispatch column can be compared type by type.
class PsDispatch : public PsDecoderTest {
protected:
    // A payload each route decodes without error.
    Bytes PayloadFor(uint8_t type) const {
        // These types carry a plain primitive. The same sample serves them all, since the route
        // under test shows in the kind of the delivered record and not in its contents.
        if (type == 96 || (type >= 103 && type <= 105) || type == 112 || (type >= 176 && type <= 183))
            return build_.Primitive(SamplePrimitive());
        if (type == 133)
            return build_.CompressedPrimitive(SamplePrimitive());
        if (type == 132)
            return build_.Container(SamplePrimitive(), 5, 4, {6});
        // Three messages lost, group bits 0 and 2 set (0x05), and a size of 10 that is reported as
        // 40 bytes.
        if (type == 192)
            return PsFrameBuilder::LossIndicator(3, 0x05, 10);
        // The inner type is 96, so a tunnel that is unpacked properly shows up as an ordinary
        // kind-1 primitive.
        if (type >= 216 && type <= 223)
            return PsFrameBuilder::Tunnel(96, build_.Primitive(SamplePrimitive()));
        if (type == 7)
            return {'o', 'l', 'd', 0};
        // Types 226 and 227 read the first four of these bytes little-endian: 11 22 33 44 gives
        // 0x44332211, the 1144201745 in the expected table.
        return {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    }

    // What the decoder did with the last frame: parser calls, then records
    // delivered to each receiver, joined by "; ".
    std::string Observed() const {
        // The string is grouped by recorder, not by time. It shows what was delivered and how
        // often, but not whether a PS record came before its information line.
        std::string s;
        auto add = [&](const std::string& chunk) { s += (s.empty() ? "" : "; ") + chunk; };
        for (const ParserCall& c : parsers_.calls)
            add(c.what);
        for (const PS_Trc_Prim& r : out_.ps.records)
            add("ps " + std::to_string(r.kind) + (r.kind == kPsErrorText ? " " + r.text : ""));
        for (const PS_Trc_Prim& r : out_.ps2.records)
            add("ps2 " + std::to_string(r.kind));
        // System records add a fixed word because RecordingParsers creates none itself. Any
        // "sys-record" in the result would therefore come from the dispatch.
        for (size_t i = 0; i < out_.sys.records.size(); ++i)
            add("sys-record");
        for (const InfoText& t : out_.info.records)
            add("info " + t.text);
        for (const InfoText& t : out_.info2.records)
            add("info2 " + t.text);
        return s;
    }
    // Clears the recorders only. The decoder's work records, the statistics and the frame time
    // base carry over from one frame to the next.
    void Forget() {
        out_.Clear();
        parsers_.calls.clear();
    }
};

// What Observed() gives for one reported error: the kind-7 record first, then the information
// line, because ps is listed before info. There is no info2 part, as errors do not go to the
// second information receiver.
std::string Error(const std::string& text) {
    return "ps 7 " + text + "; info " + text;
}

// The frame types and what each column does with them.
struct Column {
    // An empty string means the type is accepted without any parser call or delivery. That differs
    // from a type absent from the table, which must give the incorrect-type error.
    std::string normal;
    std::string rawDump;
};

// Builds the routing table for processor 0. Whoever adds or moves a route in the dispatch has to
// change the matching row here, since the test walks all 256 type values.
std::map<int, Column> ExpectedTable() {
    const std::string loss = "System lost 3 msg. Total 40 bytes. Group 0~3: 1 0 1 0 .";
    // A loss is the one route here that reaches both information receivers. The PS record holds
    // the bare text, and only the lines carry the "[Lost] PS: " prefix.
    const std::string lossSeen = "ps 18; info [Lost] PS: " + loss + "; info2 [Lost] PS: " + loss;
    std::map<int, Column> t;
    auto both = [&](int type, const std::string& what) { t[type] = {what, what}; };
    // In raw-dump mode these types are dropped silently; they do not turn into type errors.
    auto normalOnly = [&](int type, const std::string& what) { t[type] = {what, ""}; };
    // A stored error is only rebuilt in the work record, if at all, and not delivered again, so
    // nothing can be observed in either column.
    both(7, "");
    // The normal column puts the payload in the work record without delivering it, while raw-dump
    // mode does not know the type and reports an error.
    t[10] = {"", Error(kIncorrectType)};
    both(96, "ps 1");
    both(97, "index 0");
    both(98, "prompt");
    normalOnly(99, "report");
    both(101, "sys");
    normalOnly(102, "report");
    both(103, "ps 2");
    normalOnly(104, "ps 3");
    normalOnly(105, "ps 4");
    both(112, "ps 5");
    both(113, "wap");
    both(114, "report");
    both(116, "report");
    for (int type : {118, 119, 120, 123, 124, 125, 126, 128, 130, 155, 156})
        normalOnly(type, "report");
    normalOnly(122, "raw-data");
    for (int type : {127, 131, 136, 144, 145, 146, 147, 152, 157})
        both(type, "report");
    // Accepted and ignored: no parser and no record, yet no type error either. The statistics
    // still count it as a frame.
    both(129, "");
    both(132, "ps 1");
    both(133, "ps 1");
    both(137, "index 16");
    both(148, "brief 17");
    both(149, "brief 16");
    both(150, "brief 17 no-module");
    both(151, "brief 16 no-module");
    both(154, "mini-log");
    for (int type = 176; type <= 183; ++type)
        both(type, "ps 1");
    for (int type = 184; type <= 191; ++type)
        both(type, "sys");
    both(192, lossSeen);
    // The kind comes from the inner type-96 frame that PayloadFor() wraps, not from the tunnel
    // type itself.
    for (int type = 216; type <= 223; ++type)
        both(type, "ps 1");
    both(225, Error("[SIB] Trace CRC Error."));
    both(226, Error("[SIB] Trace Error Count = 1144201745."));
    both(227, Error("[SIB] Buffer Overflow = 1144201745."));
    return t;
}

TEST_F(PsDispatch, EveryFrameTypeReachesItsParserInBothColumns) {
    // Built once and used for both passes; the rawDump value picks the column.
    const std::map<int, Column> table = ExpectedTable();
    // In raw-dump mode primitives pass the decode filter by their source.
    decoder_.SetDecodeFilters({{kModL4c, 0xFFFF}}, {});
    for (int rawDump = 0; rawDump <= 1; ++rawDump) {
        decoder_.SetRawDumpMode(rawDump == 1);
        for (int type = 0; type < 256; ++type) {
            // Without this the records of earlier types would pile up in the next Observed()
            // string.
            Forget();
            Live(static_cast<uint8_t>(type), PayloadFor(static_cast<uint8_t>(type)));
            auto it = table.find(type);
            // A type without a row must fail in both modes, so the lookup result is tested before
            // the column is chosen.
            const std::string expected = it == table.end() ? Error(kIncorrectType)
                                         : rawDump == 1    ? it->second.rawDump
                                                           : it->second.normal;
            EXPECT_EQ(Observed(), expected) << "type " << type << (rawDump ? " (raw dump)" : "");
        }
    }
}

TEST_F(PsDispatch, StatisticsNamesOfUnparsedTypesStillGiveTheTypeError) {
    // None of these four has a row in ExpectedTable(), so the dispatch must refuse them even if
    // the statistics have a name for such a type.
    for (int type : {135, 153, 160, 167}) {
        Forget();
        Live(static_cast<uint8_t>(type), {1, 2, 3});
        EXPECT_TRUE(ReportedError(kIncorrectType)) << type;
    }
}

TEST_F(PsDispatch, ParsersGetThePayloadTheDatabaseAndTheStampedRecord) {
    // The override is a global that replaces the record time, which makes the stamp predictable.
    // The fixture sets it back to 0 before and after each test.
    RecordTimeOverride = 0x01D0000000000000ull;
    const Bytes payload = {9, 8, 7, 6, 5};
    Live(97, payload);
    ASSERT_EQ(parsers_.calls.size(), 1u);
    const ParserCall& c = parsers_.calls[0];
    EXPECT_EQ(c.type, 97);
    EXPECT_EQ(c.payload, payload);
    EXPECT_EQ(c.db, &primary_);
    EXPECT_FALSE(c.redecode);
    EXPECT_FALSE(c.secondary);
    // The record is reset and stamped before the parser runs, so the parser finds an empty kind
    // together with the type, raw bytes and time of the current frame.
    EXPECT_EQ(c.ps.kind, kPsEmpty);
    EXPECT_EQ(c.ps.frameType, 97);
    ASSERT_EQ(c.ps.rawLength, payload.size());
    EXPECT_EQ(0, std::memcmp(c.ps.rawFrame.get(), payload.data(), payload.size()));
    EXPECT_EQ(c.ps.time, 0x01D0000000000000ull) << "the record time override stamps the record";
    EXPECT_EQ(c.ps.sfnLow, -1);
}

TEST_F(PsDispatch, ResetKeepsFrameNumbersTimeStampAndSfnOfThePreviousRecord) {
    const PS_Trc_Prim prim = SamplePrimitive();
    // Fills the live record with non-zero values in the header fields and both buffers, so the
    // next frame shows which of them survive the reset.
    Live(96, build_.Primitive(prim));
    ASSERT_EQ(out_.ps.records.size(), 1u);
    // Type 0x94 is 148, the brief trace. The primitive before it went to a receiver and not to a
    // parser, so this is the first recorded call.
    Live(0x94, {0x05, 0x00, 0x03, 0x00});
    ASSERT_EQ(parsers_.calls.size(), 1u);
    const PS_Trc_Prim& r = parsers_.calls[0].ps;
    // These four fields are carried over, so a frame that brings no frame number or time of its
    // own still has the latest known ones. The module and message ids, the buffers and the text
    // must not be carried over.
    EXPECT_EQ(r.frameNumber, prim.frameNumber);
    EXPECT_EQ(r.frameNumber2, prim.frameNumber2);
    EXPECT_EQ(r.timeStamp, prim.timeStamp);
    EXPECT_EQ(r.sfn, prim.sfn);
    EXPECT_EQ(r.sfnLow, -1);
    EXPECT_EQ(r.kind, kPsEmpty);
    EXPECT_EQ(r.srcModId, 0u);
    EXPECT_EQ(r.msgId, 0u);
    EXPECT_EQ(r.localParam, nullptr);
    EXPECT_EQ(r.localLen, 0);
    EXPECT_EQ(r.peerMsg, nullptr);
    EXPECT_TRUE(r.text.empty());
}

TEST_F(PsDispatch, SystemTraceFramesStampTheSystemTraceRecord) {
    RecordTimeOverride = 5555;
    // Plants a leftover in the live area, so the check for an empty text below can only pass if
    // the dispatch resets the record.
    decoder_.SysWorkRecord(DecodeWorkArea::kLive).text = "previous line";
    const Bytes payload = {1, 2, 3};
    // 186 lies in the range 184 to 191, where each type goes to the system trace parser.
    Live(186, payload);
    ASSERT_EQ(parsers_.calls.size(), 1u);
    const SYS_Trace& s = parsers_.calls[0].sys;
    EXPECT_EQ(s.frameType, 186);
    ASSERT_EQ(s.rawLength, 3u);
    EXPECT_EQ(0, std::memcmp(s.rawFrame.get(), payload.data(), 3));
    EXPECT_EQ(s.time, 5555u);
    EXPECT_EQ(s.sfnLow, -1);
    EXPECT_TRUE(s.text.empty()) << "no text of the previous line rides along";
}

TEST_F(PsDispatch, LossIndicatorBecomesAKind18RecordAndALostLine) {
    // Mask 0x05 has bits 0 and 2 set, printed from the lowest bit up as "1 0 1 0". The size 10 is
    // multiplied by 4 to give 40 bytes.
    Live(192, PsFrameBuilder::LossIndicator(3, 0x05, 10));
    const std::string text = "System lost 3 msg. Total 40 bytes. Group 0~3: 1 0 1 0 .";
    ASSERT_EQ(out_.ps.records.size(), 1u);
    const PS_Trc_Prim& r = out_.ps.records[0];
    EXPECT_EQ(r.kind, kPsLossIndicator);
    EXPECT_EQ(r.text, text);
    EXPECT_EQ(r.srcModId, 0u);
    EXPECT_EQ(r.destModId, 0u);
    EXPECT_EQ(r.sapId, 0u);
    EXPECT_EQ(InfoTexts(), std::vector<std::string>{"[Lost] PS: " + text});
    ASSERT_EQ(out_.info2.records.size(), 1u);
    EXPECT_EQ(out_.info2.records[0].text, "[Lost] PS: " + text);
}

TEST_F(PsDispatch, LossIndicatorCountsBytesIn64Bits) {
    // 0xFFFFFFFF times 4 is 17179869180. In 32 bits the product would wrap to 4294967292, so the
    // multiplication has to be done in the wider type. Mask 0x0A prints as "0 1 0 1".
    Live(192, PsFrameBuilder::LossIndicator(65535, 0x0A, 0xFFFFFFFF));
    ASSERT_EQ(out_.ps.records.size(), 1u);
    EXPECT_EQ(out_.ps.records[0].text,
              "System lost 65535 msg. Total 17179869180 bytes. Group 0~3: 0 1 0 1 .");
}

// Each payload is too short for its layout and must end in that layout's own error text instead of
// the general type error.
TEST_F(PsDispatch, ShortFixedLayoutFramesAreErrorsNotReadsPastTheEnd) {
    struct Case {
        uint8_t type;
        Bytes payload;
        std::string error;
    };
    // The tunnel case has exactly four bytes: the inner payload starts at byte four, so nothing is
    // left to decode.
    const Case cases[] = {
        {192, {3, 0, 5, 0, 10, 0, 0}, "Incorrect drop indicator frame."},
        {226, {1, 2, 3}, "Incorrect SIB frame."},
        {227, {}, "Incorrect SIB frame."},
        {216, {1, 2, 3, 96}, "Incorrect tunnel frame."},
    };
    for (const Case& c : cases) {
        // ReportedError() wants exactly one information line and one PS record, so the previous
        // case has to be cleared first.
        out_.Clear();
        Live(c.type, c.payload);
        EXPECT_TRUE(ReportedError(c.error)) << int(c.type);
    }
}

TEST_F(PsDispatch, SibErrorsReadTheirValueLittleEndian) {
    Live(226, PsFrameBuilder::SibValue(7));
    EXPECT_TRUE(ReportedError("[SIB] Trace Error Count = 7."));
    out_.Clear();
    // The bytes differ so that a swapped order would show: 0x01020304 is 16909060.
    Live(227, PsFrameBuilder::SibValue(0x01020304));
    EXPECT_TRUE(ReportedError("[SIB] Buffer Overflow = 16909060."));
    out_.Clear();
    // The CRC error carries no value, so an empty payload is valid here, unlike for 226 and 227.
    Live(225, {});
    EXPECT_TRUE(ReportedError("[SIB] Trace CRC Error."));
}

TEST_F(PsDispatch, TunnelledPrimitiveIsDecodedFromByteFour) {
    const PS_Trc_Prim prim = SamplePrimitive();
    const Bytes inner = build_.Primitive(prim);
    // 0xB2 is 178, one of the primitive types 176 to 183, and 0xDA is 218, one of the tunnel types
    // 216 to 223.
    const Bytes tunnel = PsFrameBuilder::Tunnel(0xB2, inner);
    Live(0xDA, tunnel);
    ASSERT_EQ(out_.ps.records.size(), 1u);
    const PS_Trc_Prim& r = out_.ps.records[0];
    EXPECT_EQ(r.kind, kPsPrimitive);
    EXPECT_EQ(r.msgId, prim.msgId);
    EXPECT_EQ(r.srcModId, prim.srcModId);
    ASSERT_EQ(r.localLen, prim.localLen);
    EXPECT_EQ(0, std::memcmp(r.localParam.get(), prim.localParam.get(), prim.localLen));
    EXPECT_EQ(r.frameType, 0xDA) << "the record keeps the tunnelled frame";
    // The raw frame covers the whole tunnel, not just the inner primitive, so that it matches the
    // tunnel type stored beside it and can be decoded again.
    EXPECT_EQ(r.rawLength, tunnel.size());
}

TEST_F(PsDispatch, TunnelledSystemTraceStoresAFrameThatReadsBackTheSame) {
    const Bytes line = {'h', 'e', 'l', 'l', 'o'};
    // 101 and 185 are system trace types outside a tunnel as well. 0x61 is 97, which goes to the
    // index parser when it comes on its own but to the system trace parser when tunnelled.
    for (uint8_t innerType : {uint8_t{101}, uint8_t{185}, uint8_t{0x61}}) {
        parsers_.calls.clear();
        Live(0xD8, PsFrameBuilder::Tunnel(innerType, line));
        ASSERT_EQ(parsers_.calls.size(), 1u);
        // This reference and the one to its system trace point into the calls vector. Redecode()
        // appends to that vector and may move its elements, so neither may be used after that
        // call.
        const ParserCall& live = parsers_.calls[0];
        EXPECT_EQ(live.what, "sys");
        EXPECT_EQ(live.payload, line) << "the parser reads the inner payload";
        const SYS_Trace& s = live.sys;
        // Kept as 97, the stored line would go to the index parser when read back, so it is stored
        // as 101. Type 185 already leads to the system trace parser and stays as it is.
        const uint8_t storedType = innerType == 0x61 ? 101 : innerType;
        EXPECT_EQ(s.frameType, storedType);
        ASSERT_EQ(s.rawLength, line.size());
        EXPECT_EQ(Bytes(s.rawFrame.get(), s.rawFrame.get() + s.rawLength), line);

        // What the system-trace store keeps decodes to the same line again.
        Redecode(s.frameType, Bytes(s.rawFrame.get(), s.rawFrame.get() + s.rawLength));
        ASSERT_EQ(parsers_.calls.size(), 2u);
        EXPECT_EQ(parsers_.calls[1].what, "sys");
        EXPECT_EQ(parsers_.calls[1].payload, line);
    }
}

TEST_F(PsDispatch, StoredErrorFrameRereadsAsItsErrorRecord) {
    // Live, with a raw-frame log: the error is delivered with its text as a
    // type-7 frame; the live record keeps no frame afterwards.
    decoder_.SetRawFrameLog(true);
    // Type 0x87 is 135, which has no route, so the two payload bytes are never parsed and only the
    // error matters.
    Live(0x87, {1, 2});
    ASSERT_EQ(out_.ps.records.size(), 1u);
    const PS_Trc_Prim& delivered = out_.ps.records[0];
    EXPECT_EQ(delivered.frameType, 7);
    // Copied out now because the recorder that holds the delivered record is cleared before the
    // frame is read back.
    const Bytes stored(delivered.rawFrame.get(), delivered.rawFrame.get() + delivered.rawLength);
    // The stored payload is the text with its terminating NUL, the form that a type-7 frame is
    // read from.
    Bytes expected(kIncorrectType.begin(), kIncorrectType.end());
    expected.push_back(0);
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(LiveRecord().rawFrame, nullptr);
    EXPECT_EQ(LiveRecord().rawLength, 0u);

    out_.Clear();
    PS_Trc_Prim& area = decoder_.PsWorkRecord(DecodeWorkArea::kViewReadBack);
    // Other frames keep these three values from the record before. A stored error must set them to
    // zero, and starting from 9 makes the difference visible.
    area.frameNumber = area.frameNumber2 = area.timeStamp = 9;
    Redecode(7, stored);
    EXPECT_EQ(area.kind, kPsErrorText);
    EXPECT_EQ(area.text, kIncorrectType);
    EXPECT_EQ(area.frameNumber, 0u);
    EXPECT_EQ(area.frameNumber2, 0u);
    EXPECT_EQ(area.timeStamp, 0u);
    EXPECT_EQ(out_.Total(), 0u);
}

TEST_F(PsDispatch, ErrorOfARecordModeLogKeepsTheFramesRawBytes) {
    // Without a raw-frame log the error text does not replace the frame: the record still shows
    // type 0x87 and its two original bytes.
    decoder_.SetRawFrameLog(false);
    Live(0x87, {1, 2});
    ASSERT_EQ(out_.ps.records.size(), 1u);
    EXPECT_EQ(out_.ps.records[0].frameType, 0x87);
    EXPECT_EQ(out_.ps.records[0].rawLength, 2u);
}

TEST_F(PsDispatch, StoredErrorFrameOfALiveStreamWithoutRawFrameLogIsDropped) {
    // The fixture has not turned the raw-frame log on, so the type-7 frame leaves the work record
    // empty.
    Live(7, {'x', 0});
    EXPECT_EQ(LiveRecord().kind, kPsEmpty);
    decoder_.SetRawFrameLog(true);
    Live(7, {'a', 'b'}); // no NUL: the text ends with the payload
    EXPECT_EQ(LiveRecord().kind, kPsErrorText);
    EXPECT_EQ(LiveRecord().text, "ab");
    EXPECT_EQ(out_.Total(), 0u) << "a stored error is never delivered again";
}

TEST_F(PsDispatch, StoredKind10PayloadIsTheLocalParameter) {
    const Bytes gps = {'$', 'G', 'P', 'G', 'G', 'A'};
    Live(10, gps);
    // Nothing is delivered for this type, so the result can only be checked in the live work
    // record.
    EXPECT_EQ(LiveRecord().kind, kPsStoredKind10);
    ASSERT_EQ(LiveRecord().localLen, gps.size());
    EXPECT_EQ(0, std::memcmp(LiveRecord().localParam.get(), gps.data(), gps.size()));
    EXPECT_EQ(out_.Total(), 0u);
}

TEST_F(PsDispatch, StoredFramesReadBackWhileTheConnectionRecordsRawDumps) {
    decoder_.SetRawDumpMode(true);
    Redecode(10, {1, 2, 3});
    // A reference to the area's record, not a copy, so the last check sees what the second
    // Redecode() wrote there.
    const PS_Trc_Prim& r = decoder_.PsWorkRecord(DecodeWorkArea::kViewReadBack);
    EXPECT_EQ(r.kind, kPsStoredKind10);
    EXPECT_TRUE(decoder_.RedecodeErrors(DecodeWorkArea::kViewReadBack).empty());
    // In the raw-dump column type 104 does nothing and type 10 is an error. Getting a record from
    // both shows that reading back ignores the connection's mode.
    Redecode(104, build_.Primitive(SamplePrimitive()));
    EXPECT_EQ(r.kind, kPsSimData) << "the normal column, not the raw-dump one";
}

TEST_F(PsDispatch, ReportInfoPrefixesAndReachesBothInformationReceivers) {
    RecordTimeOverride = 42;
    decoder_.ReportInfo("note", true);
    decoder_.ReportInfo("plain", false);
    // The flag decides about the "[LumInfo] " prefix only; both lines are delivered, in the order
    // of the calls.
    EXPECT_EQ(InfoTexts(), (std::vector<std::string>{"[LumInfo] note", "plain"}));
    ASSERT_EQ(out_.info2.records.size(), 2u);
    EXPECT_EQ(out_.info2.records[0].text, "[LumInfo] note");
    EXPECT_EQ(out_.info.records[0].time, 42u);
    EXPECT_EQ(out_.ps.count, 0u);
}

TEST_F(PsDispatch, ReportInfoNeedsTheFirstInformationReceiver) {
    PsDecoderReceivers receivers = out_.Receivers();
    // The first receiver acts as the switch for both: without it the second gets nothing either,
    // although it is still set.
    receivers.info = nullptr;
    decoder_.SetReceivers(receivers);
    decoder_.ReportInfo("note", true);
    EXPECT_EQ(out_.info2.count, 0u);
}

TEST_F(PsDispatch, SplitterErrorTextsBecomeErrorsWithoutTouchingTheLiveRecord) {
    // Leaves a primitive in the live record, so the last check can tell whether reporting the
    // error overwrote it.
    Live(96, build_.Primitive(SamplePrimitive()));
    out_.Clear();
    RecordTimeOverride = 77;
    OnPSErrorText("Get PS Frame (0x55) failed (0x2)", &decoder_);
    EXPECT_TRUE(ReportedError("Get PS Frame (0x55) failed (0x2)"));
    EXPECT_EQ(out_.info.records[0].time, 77u);
    EXPECT_EQ(out_.ps.records[0].time, 77u);
    EXPECT_EQ(LiveRecord().kind, kPsPrimitive) << "the live record belongs to the splitter thread";
}

TEST_F(PsDispatch, ClearedReceiversDropEverything) {
    decoder_.ClearReceivers();
    // An error, a loss and a primitive each use a different way of delivering, and each must cope
    // with receivers that are not set.
    Live(0x87, {});
    Live(192, PsFrameBuilder::LossIndicator(1, 1, 1));
    Live(96, build_.Primitive(SamplePrimitive()));
    decoder_.ReportInfo("x", false);
    EXPECT_EQ(out_.Total(), 0u);
}

TEST_F(PsDispatch, RedecodingDeliversNothingCountsNothingAndKeepsTheTimeBase) {
    const std::map<int, Column> table = ExpectedTable();
    decoder_.SetNameMaps(nullptr);
    // The pairs hold four different values, so that any store, or a swap of first and last, would
    // be noticed at the end.
    TheFrameTimeBase.firstPair.Store(5, 6);
    TheFrameTimeBase.lastPair.Store(7, 8);
    for (int type = 0; type < 256; ++type) {
        Forget();
        // Redecode() clears the area's pending errors first, so the error count below belongs to
        // this type alone.
        Redecode(static_cast<uint8_t>(type), PayloadFor(static_cast<uint8_t>(type)));
        EXPECT_EQ(out_.Total(), 0u) << "type " << type;
        for (const ParserCall& c : parsers_.calls)
            EXPECT_TRUE(c.redecode) << "type " << type;
        // An error stays with the reader, in its area's record.
        const auto& errors = decoder_.RedecodeErrors(DecodeWorkArea::kViewReadBack);
        // Reading back uses the normal column, so an error is expected for types without a row and
        // for the three SIB types. Type 7 rebuilds an old error in the record but does not add one
        // to the list.
        const bool isError = table.find(type) == table.end() || (type >= 225 && type <= 227);
        EXPECT_EQ(errors.size(), isError ? 1u : 0u) << "type " << type;
        if (isError && !errors.empty()) {
            EXPECT_EQ(decoder_.PsWorkRecord(DecodeWorkArea::kViewReadBack).kind, kPsErrorText);
            EXPECT_EQ(decoder_.PsWorkRecord(DecodeWorkArea::kViewReadBack).text, errors[0]);
        }
    }
    // Statistics and time base describe the live stream. If a reader changed them, scrolling back
    // through old records would falsify both.
    EXPECT_EQ(stats_.Frames(), 0);
    EXPECT_EQ(stats_.Bytes(), 0);
    StatisticsItem item;
    EXPECT_FALSE(stats_.GetFrameItem(96, item));
    EXPECT_EQ(TheFrameTimeBase.firstPair.Load(), std::make_pair(5, 6));
    EXPECT_EQ(TheFrameTimeBase.lastPair.Load(), std::make_pair(7, 8));
    EXPECT_FALSE(TheFrameTimeBase.baseKnown.load());
    EXPECT_EQ(LiveRecord().kind, kPsEmpty) << "the live area is never used by a reader";
}

TEST_F(PsDispatch, RedecodeErrorsAreKeptPerAreaUntilClearPending) {
    // Errors are filed under the area they arose in, so a replay and a view reading back do not
    // see each other's.
    Redecode(0x87, {}, DecodeWorkArea::kReplay);
    EXPECT_EQ(decoder_.RedecodeErrors(DecodeWorkArea::kReplay), std::vector<std::string>{kIncorrectType});
    EXPECT_TRUE(decoder_.RedecodeErrors(DecodeWorkArea::kViewReadBack).empty());
    decoder_.ClearPending(DecodeWorkArea::kReplay);
    EXPECT_TRUE(decoder_.RedecodeErrors(DecodeWorkArea::kReplay).empty());
}

TEST_F(PsDispatch, LiveFramesAreCountedPerTypeAndPerModule) {
    Live(96, build_.Primitive(SamplePrimitive()));
    PS_Trc_Prim tst = SamplePrimitive();
    tst.srcModId = kModTst;
    Live(96, build_.Primitive(tst));
    // Type 0x81 is 129, which has no parser. It brings the frame total to 3 while the count for
    // type 96 stays at 2.
    Live(0x81, {1, 2, 3}); // ignored, but counted as a frame
    EXPECT_EQ(stats_.Frames(), 3);
    StatisticsItem item;
    ASSERT_TRUE(stats_.GetFrameItem(96, item));
    EXPECT_EQ(item.count, 2);
    ASSERT_TRUE(stats_.GetMessageItem(96, static_cast<int>(kModTst), item));
    // This test sets no name map, so module 0x3F appears by its hexadecimal id.
    EXPECT_EQ(item.name, "Primitive_3f") << "a module without a name in the engine's table";
    EXPECT_EQ(item.count, 1);
}

TEST_F(PsDispatch, MessageStatisticsUseTheEnginesModuleNames) {
    // TestNameMaps knows only id 0x10, which is the source module of the sample primitive.
    TestNameMaps names;
    decoder_.SetNameMaps(&names);
    Live(96, build_.Primitive(SamplePrimitive()));
    StatisticsItem item;
    ASSERT_TRUE(stats_.GetMessageItem(96, static_cast<int>(kModL4c), item));
    EXPECT_EQ(item.name, "Primitive_MOD_L4C");
}

TEST_F(PsDispatch, RawDumpModeCountsNoFrames) {
    decoder_.SetRawDumpMode(true);
    // Raw-dump mode lets a primitive through by its source module, so without this entry the
    // record expected below would not arrive.
    decoder_.SetDecodeFilters({{kModL4c, 1}}, {});
    Live(96, build_.Primitive(SamplePrimitive()));
    EXPECT_EQ(out_.ps.count, 1u);
    EXPECT_EQ(stats_.Frames(), 0);
}

TEST_F(PsDispatch, FrameTimeBaseFollowsLivePrimitives) {
    PS_Trc_Prim p = SamplePrimitive();
    // The offset between frame number and time stamp is what counts here. It starts at 100 - 40 =
    // 60.
    p.frameNumber = 100;
    p.timeStamp = 40;
    Live(96, build_.Primitive(p));
    EXPECT_EQ(TheFrameTimeBase.firstPair.Load(), std::make_pair(100, 40));
    EXPECT_EQ(TheFrameTimeBase.lastPair.Load(), std::make_pair(100, 40));
    EXPECT_TRUE(TheFrameTimeBase.baseKnown.load());

    // While the layer-1 decoder tracks, a pair with the same offset changes nothing ...
    TheFrameTimeBase.tracking = true;
    // 110 - 50 is 60 again, so the pair agrees with the tracked one. With a time stamp of 55 the
    // offset becomes 55 and the pair is stored.
    p.frameNumber = 110;
    p.timeStamp = 50;
    Live(96, build_.Primitive(p));
    EXPECT_EQ(TheFrameTimeBase.lastPair.Load(), std::make_pair(100, 40));
    EXPECT_TRUE(TheFrameTimeBase.tracking.load());
    // ... and another offset ends the tracking.
    p.timeStamp = 55;
    Live(96, build_.Primitive(p));
    EXPECT_EQ(TheFrameTimeBase.lastPair.Load(), std::make_pair(110, 55));
    EXPECT_FALSE(TheFrameTimeBase.tracking.load());
    EXPECT_EQ(TheFrameTimeBase.firstPair.Load(), std::make_pair(100, 40)) << "the first pair stays";

    // After a handover no pair is recorded.
    TheFrameTimeBase.handoverSeen = true;
    p.frameNumber = 500;
    Live(96, build_.Primitive(p));
    EXPECT_EQ(TheFrameTimeBase.lastPair.Load(), std::make_pair(110, 55));
}

TEST_F(PsDispatch, SecondProcessorDecodesInItsOwnAreaAgainstItsDatabase) {
    const PS_Trc_Prim prim = SamplePrimitive();
    Live(96, build_.Primitive(prim));
    const uint32_t liveFrame = LiveRecord().frameNumber;
    out_.Clear();

    PS_Trc_Prim other = prim;
    // A frame number unlike the live one shows which record the decoding wrote to.
    other.frameNumber = 999;
    Secondary(96, build_.Primitive(other));
    EXPECT_EQ(out_.ps.count, 0u);
    ASSERT_EQ(out_.ps2.records.size(), 1u) << "processor 1's primitives go to the second receiver";
    const PS_Trc_Prim& r = out_.ps2.records[0];
    EXPECT_EQ(r.frameNumber, 999u);
    // The primitives of processor 1 are delivered without a raw frame, whereas those of processor
    // 0 keep theirs.
    EXPECT_EQ(r.rawFrame, nullptr);
    EXPECT_EQ(r.rawLength, 0u);
    EXPECT_EQ(LiveRecord().frameNumber, liveFrame) << "processor 0's live record is untouched";

    Secondary(99, {1, 2});
    Secondary(0x61, {1, 2});
    ASSERT_EQ(parsers_.calls.size(), 2u);
    EXPECT_EQ(parsers_.calls[0].what, "report");
    EXPECT_TRUE(parsers_.calls[0].secondary);
    EXPECT_EQ(parsers_.calls[0].db, &secondary_);
    EXPECT_EQ(parsers_.calls[1].what, "index 0");
    EXPECT_EQ(parsers_.calls[1].ps.localParam, nullptr) << "no buffer of the earlier primitive rides along";

    out_.Clear();
    // Type 104 is a valid primitive for processor 0 only. The error goes to the first PS receiver,
    // even though processor 1's primitives go to the second.
    Secondary(104, build_.Primitive(prim));
    EXPECT_TRUE(ReportedError(kIncorrectType));
}

TEST_F(PsDispatch, SecondProcessorTable) {
    // A much smaller table than processor 0's. Loss indicators, tunnels, SIB errors and containers
    // are all type errors here, even with payloads that processor 0 accepts.
    std::map<int, std::string> routed = {
        {96, "ps2 1"}, {97, "index 0"}, {98, "prompt"}, {99, "report"},
        {101, "sys"},  {102, "report"}, {113, "wap"},
    };
    for (int type = 176; type <= 183; ++type)
        routed[type] = "ps2 1";
    for (int type = 184; type <= 191; ++type)
        routed[type] = "sys";
    for (int type = 0; type < 256; ++type) {
        Forget();
        Secondary(static_cast<uint8_t>(type), PayloadFor(static_cast<uint8_t>(type)));
        auto it = routed.find(type);
        EXPECT_EQ(Observed(), it == routed.end() ? Error(kIncorrectType) : it->second) << "type " << type;
    }
}

TEST_F(PsDispatch, SplitterEntryFunctionsCheckTheirArguments) {
    const uint8_t type = 96;
    const Bytes payload = build_.Primitive(SamplePrimitive());
    // No payload, no decoder and a length of zero are each given once with the other arguments
    // valid, so every check is exercised separately.
    OnPSFrame(&type, nullptr, 5, &decoder_);
    OnPSFrame(&type, payload.data(), static_cast<int>(payload.size()), nullptr);
    OnSecondaryPSFrame(&type, payload.data(), 0, &decoder_);
    EXPECT_EQ(out_.Total(), 0u);
    OnPSFrame(&type, payload.data(), static_cast<int>(payload.size()), &decoder_);
    OnSecondaryPSFrame(&type, payload.data(), static_cast<int>(payload.size()), &decoder_);
    EXPECT_EQ(out_.ps.count, 1u);
    EXPECT_EQ(out_.ps2.count, 1u);
    OnPSRunEnd(&decoder_);
    // The end of a run clears more than the reset between frames does: the frame number, which
    // normally carries over, returns to 0 as well.
    EXPECT_EQ(LiveRecord().kind, kPsEmpty);
    EXPECT_EQ(LiveRecord().rawFrame, nullptr);
    EXPECT_EQ(LiveRecord().frameNumber, 0u);
}

TEST_F(PsDispatch, HostileArgumentsAreRefused) {
    // A null payload with a length above zero and a negative length are refused before the frame
    // is counted. A null payload of length 0 is accepted, as the empty stored error below shows.
    decoder_.DecodePSFrame(96, nullptr, 10, DecodeWorkArea::kLive, false, true);
    const uint8_t byte = 0;
    decoder_.DecodePSFrame(96, &byte, -1, DecodeWorkArea::kLive, false, true);
    EXPECT_EQ(out_.Total(), 0u);
    EXPECT_EQ(stats_.Frames(), 0);
}

// Inputs the dispatch fuzzer found (fuzz/fuzz_ps_dispatch.cpp); each must
// decode without touching memory it does not own.
TEST_F(PsDispatch, FuzzRegressions) {
    struct Case {
        uint8_t type;
        Bytes payload;
        bool redecode;
        bool rawFrameLog;
    };
    // The live case needs the raw-frame log, or the type-7 frame would be dropped before its text
    // is read. Reading back works without it.
    const Case cases[] = {
        {7, {}, false, true}, // an empty stored error: no text to search for its end
        {7, {}, true, false},
    };
    for (const Case& c : cases) {
        decoder_.SetRawFrameLog(c.rawFrameLog);
        // The live branch passes a null pointer itself, since the data pointer of an empty vector
        // need not be null.
        if (c.redecode)
            Redecode(c.type, c.payload);
        else
            decoder_.DecodePSFrame(c.type, nullptr, 0, DecodeWorkArea::kLive, false, true);
        const PS_Trc_Prim& r =
            decoder_.PsWorkRecord(c.redecode ? DecodeWorkArea::kViewReadBack : DecodeWorkArea::kLive);
        EXPECT_EQ(r.kind, kPsErrorText);
        EXPECT_TRUE(r.text.empty());
    }
}

TEST(TraceDecoderIds, LastTraceIdNamedIgnoresCaseAndTakesTheLastMatch) {
    // The map is ordered by id, so "last match" means the highest one: ids 3 and 9 both match when
    // case is ignored, and 9 wins.
    TraceMessageDefMap map;
    map[3].name = "tst_msg2";
    map[9].name = "TST_MSG2";
    map[12].name = "TR_REDUMP_WARN";
    EXPECT_EQ(TraceDecoder::LastTraceIdNamed(map, "TST_MSG2"), 9);
    EXPECT_EQ(TraceDecoder::LastTraceIdNamed(map, "tr_redump_warn"), 12);
    // The whole name has to match; an entry that merely begins alike gives -1.
    EXPECT_EQ(TraceDecoder::LastTraceIdNamed(map, "TR_REDUMP_END_WARN"), -1);
}

// Frames as the link carries them, through the frame splitter into the
// decoder and on to the receivers.
TEST_F(PsDispatch, SplitterFeedsTheDecoder) {
    FrameEncoder enc;
    PS_Trc_Prim a = SamplePrimitive();
    PS_Trc_Prim b = SamplePrimitive();
    b.msgId = 0x102;
    // A damaged copy of the first frame, placed between two good ones to show that the splitter
    // reports it and then finds the next frame.
    Bytes bad = enc.PsFrame(96, build_.Primitive(a), FrameFaults{0x01});
    FrameStreamSource source(
        Concat({enc.PsFrame(96, build_.Primitive(a)), bad, enc.PsFrame(0x60, build_.Primitive(b))}), {7});
    commFrame splitter;
    L1Statistics l1Stats;
    splitter.SetStatistics(&l1Stats, &stats_);
    splitter.SetPsRunEndCallback(&OnPSRunEnd);
    // Without this Run() would not be told to stop when the input is used up, and the join below
    // could wait forever.
    source.SetOnEnd([&] { splitter.RequestStop(); });
    ASSERT_TRUE(splitter.Setup(&source, nullptr, nullptr, nullptr, &OnPSFrame, &OnPSErrorText, &decoder_, 0,
                               false, false));
    std::thread runner([&] { splitter.Run(); });
    // The callbacks fill the recorders on the runner thread, so they may only be read after the
    // join.
    runner.join();
    std::vector<uint32_t> messages;
    for (const PS_Trc_Prim& r : out_.ps.records)
        messages.push_back(r.kind == kPsPrimitive ? r.msgId : 0);
    EXPECT_EQ(messages, (std::vector<uint32_t>{0x101, 0, 0x102}));
    ASSERT_EQ(out_.info.records.size(), 1u);
    // A search limited to position 0 is a prefix test, so the failure details after these words
    // may vary.
    EXPECT_EQ(out_.info.records[0].text.rfind("Get PS Frame (0x55) failed", 0), 0u)
        << out_.info.records[0].text;
    EXPECT_EQ(LiveRecord().kind, kPsEmpty) << "the end of the run cleared the live record";
}

} // namespace
