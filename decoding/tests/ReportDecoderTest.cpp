// Memory, variable and acknowledgement reports of the PS report decoder.
#include <gtest/gtest.h>

#include "HexBytes.h"
#include "ReportTestSupport.h"

namespace {

// --- run-length data ---

struct ReportRleCase {
    // Encoded input as hex pairs. An item starts with a code C: 0 to 210 repeats the next byte C
    // times, a larger C announces C - 210 literal bytes. So 03 41 gives 41 41 41, and D5 (213)
    // takes the next three bytes as they are.
    const char* source;
    const char* expected; // hex, or "fail"
};

// Parameterised on one input and its expected result, so each row of the `Items` list below runs
// as a test of its own.
class MemoryRleTest : public testing::TestWithParam<ReportRleCase> {};

// Decodes one row and checks the return value, the count in `produced` and the bytes together. A
// refused row must give false and a count of -1; a decoded row must give the exact byte count.
TEST_P(MemoryRleTest, DecodesItemsAndRefusesCutItems) {
    const Bytes source = HexBytes(GetParam().source);
    std::vector<uint8_t> out;
    // Starts at a value that no row expects, so a call that leaves the count untouched fails the
    // test, also for the rows where nothing is written and the count must be 0.
    int produced = 12345;
    const bool ok = DecodeMemoryRle(source.data(), static_cast<int>(source.size()), out, produced);
    if (std::string(GetParam().expected) == "fail") {
        EXPECT_FALSE(ok);
        EXPECT_EQ(produced, -1);
        return;
    }
    // ASSERT rather than EXPECT, because after a failed decode `produced` would be -1 and the
    // range built from it below would be invalid.
    ASSERT_TRUE(ok);
    const Bytes expected = HexBytes(GetParam().expected);
    ASSERT_EQ(produced, static_cast<int>(expected.size()));
    // The buffer may be larger than the decoded data, so only its first `produced` bytes are
    // compared.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + produced), expected);
    // Holds for an empty result too, since 0 is a multiple of 1,024.
    EXPECT_EQ(out.size() % 1024, 0u) << "the output grows in steps of 1,024 bytes";
}

// The rows cover both item kinds, both orders of them, a zero count, empty input and a cut in each
// kind. In the last row 41 00 is a complete item of 65 zeros, so the refusal comes from D5, which
// announces three literals and finds two.
INSTANTIATE_TEST_SUITE_P(Items, MemoryRleTest,
                         testing::Values(ReportRleCase{"03 41 D5 42 43 44", "41 41 41 42 43 44"},
                                         ReportRleCase{"00 41 01 42", "42"}, // C = 0 writes nothing
                                         ReportRleCase{"", ""},              // nothing to decode
                                         ReportRleCase{"D5 01 02 03 02 FF", "01 02 03 FF FF"},
                                         ReportRleCase{"05", "fail"},               // repeated byte missing
                                         ReportRleCase{"41 00 D5 42 43", "fail"})); // literal cut short

// Decodes items of maximum length across a growth step of the output, then probes the first and
// last byte of the neighbouring runs, where an offset wrong by one would show.
TEST(MemoryRle, LongestItemsAndGrowth) {
    // 210 repeats and 45 literals are the longest items.
    Bytes source = {210, 0x11, 255};
    // Fills the 45 literals that code 255 announces (255 - 210). Their values equal their index,
    // so they land at output positions 210 to 254 and a shifted copy would be noticed.
    for (int i = 0; i < 45; ++i)
        source.push_back(static_cast<uint8_t>(i));
    // Four more full repeats add 840 bytes. With the 255 before them the total is 1,095, which no
    // longer fits in the first 1,024 bytes of output.
    for (int i = 0; i < 4; ++i) {
        source.push_back(210);
        source.push_back(0x22);
    }
    std::vector<uint8_t> out;
    int produced = 0;
    ASSERT_TRUE(DecodeMemoryRle(source.data(), static_cast<int>(source.size()), out, produced));
    ASSERT_EQ(produced, 210 + 45 + 4 * 210);
    EXPECT_EQ(out[0], 0x11);
    EXPECT_EQ(out[209], 0x11);
    EXPECT_EQ(out[210], 0);
    EXPECT_EQ(out[254], 44);
    EXPECT_EQ(out[255], 0x22);
    EXPECT_EQ(out[static_cast<size_t>(produced - 1)], 0x22);
    // 1,095 bytes rounded up to the next multiple of 1,024.
    EXPECT_EQ(out.size(), 2048u);
}

TEST(MemoryRle, OutputIsCappedAtTheLimit) {
    // Repeat items that produce exactly the limit decode; one byte more is
    // refused instead of growing the output without bound.
    Bytes source;
    // Whole items of 210 bytes come first; the division rounds down, so they reach the limit or
    // stop less than one item short of it.
    for (int i = 0; i < kMaxMemoryRleOutput / 210; ++i) {
        source.push_back(210);
        source.push_back(0x5A);
    }
    // The remainder is below 210 and therefore a valid repeat code that lands exactly on the
    // limit. Its byte differs from the earlier items, so the check of the last output byte proves
    // that this item was written; that check needs a limit that is not a multiple of 210.
    source.push_back(static_cast<uint8_t>(kMaxMemoryRleOutput % 210));
    source.push_back(0xA5);
    std::vector<uint8_t> out;
    int produced = 0;
    ASSERT_TRUE(DecodeMemoryRle(source.data(), static_cast<int>(source.size()), out, produced));
    ASSERT_EQ(produced, kMaxMemoryRleOutput);
    EXPECT_EQ(out[static_cast<size_t>(produced - 1)], 0xA5);
    EXPECT_LE(out.size(), static_cast<size_t>(kMaxMemoryRleOutput));

    // One more byte is tried through each item kind, since code 1 repeats one byte and code 211
    // copies one literal. Both must respect the cap.
    for (const Bytes& more : {Bytes{1, 0x00}, Bytes{211, 0x00}}) {
        Bytes over = source;
        over.insert(over.end(), more.begin(), more.end());
        // Reuses `out` and `produced` from the successful decode, so the -1 below has to be
        // written by this call.
        ASSERT_FALSE(DecodeMemoryRle(over.data(), static_cast<int>(over.size()), out, produced));
        EXPECT_EQ(produced, -1);
        EXPECT_LE(out.size(), static_cast<size_t>(kMaxMemoryRleOutput));
    }
}

// --- memory read report ---

class MemoryReportTest : public ReportTest {
protected:
    // Builds a report whose data is not encoded. `length` is passed apart from `data` and need not
    // match its size, which lets the refusal tests announce more bytes than are there.
    Bytes PlainReport(uint8_t token, uint32_t address, int64_t length, const Bytes& data) const {
        Bytes out = Frame("tst_read_memory_addr_report_struct",
                          {{"token", token}, {"address", address}, {"length", length}, {"encoded", 0}});
        // Cuts the built structure at offset 12, so the data follows the header directly and no
        // filler of the structure stays between them.
        out.resize(12); // data starts at buf
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

TEST_F(MemoryReportTest, PlainReadBecomesRawDataRecordAndReachesHandler) {
    const Bytes data = {0xDE, 0xAD, 0xBE, 0xEF};
    // The live path is used, so both outputs of a memory read can be checked: the record for the
    // receiver and the call of the handler.
    Live(114, PlainReport(7, 0x1000, 4, data));

    ASSERT_EQ(out_.ps2.records.size(), 1u) << "memory reads go to the second PS receiver";
    EXPECT_EQ(out_.ps.count, 0u);
    const PS_Trc_Prim& r = out_.ps2.records[0];
    EXPECT_EQ(r.kind, kPsRawData);
    EXPECT_EQ(LocalParam(r), data);
    EXPECT_EQ(r.localLen, 4);
    // The label field has a fixed width of 11 bytes: "0x", up to eight hex digits and the closing
    // NUL.
    EXPECT_EQ(r.peerLen, 11);
    Bytes label = BytesOf("0x1000");
    // "0x1000" has six characters, so five zero bytes fill the label up to 11.
    label.resize(11, 0);
    EXPECT_EQ(PeerMsg(r), label);

    ASSERT_EQ(handlers_.calls.size(), 1u) << "type 114 does not write the dump file";
    const HandlerCall& c = handlers_.calls[0];
    EXPECT_EQ(c.name, "memoryRead");
    EXPECT_EQ(c.values, (std::vector<int64_t>{7, 4}));
    EXPECT_EQ(c.bytes[0], data);
    // The handler must get back the context pointer it was installed with, here the recorder
    // itself.
    EXPECT_EQ(c.context, &handlers_);
}

// Type 156 has the same layout as type 114 but calls two handlers, the memory one first. There is
// still just one record.
TEST_F(MemoryReportTest, SecondFormAlsoReachesDumpHandler) {
    const Bytes data = {1, 2, 3};
    Live(156, PlainReport(9, 0x80000000u, 3, data));
    ASSERT_EQ(handlers_.calls.size(), 2u);
    EXPECT_EQ(handlers_.calls[0].name, "memoryRead");
    EXPECT_EQ(handlers_.calls[1].name, "sdDumpRead");
    EXPECT_EQ(handlers_.calls[1].values, (std::vector<int64_t>{9, 3}));
    EXPECT_EQ(handlers_.calls[1].bytes[0], data);
    ASSERT_EQ(out_.ps2.records.size(), 1u);
    // An address with eight hex digits gives ten characters, the longest label, which leaves
    // exactly one byte for the NUL. It also shows that an address with the top bit set is printed
    // unsigned.
    EXPECT_STREQ(reinterpret_cast<const char*>(out_.ps2.records[0].peerMsg.get()), "0x80000000");
}

TEST_F(MemoryReportTest, EncodedDataIsRunLengthDecoded) {
    // `length` is set to 99 although six coded bytes follow and six are decoded from them. A plain
    // report with that length would be refused, so passing shows that the length check does not
    // apply to encoded data.
    Bytes report = Frame("tst_read_memory_addr_report_struct",
                         {{"token", 3}, {"address", 0x20}, {"length", 99}, {"encoded", 1}});
    report.resize(12);
    const Bytes coded = HexBytes("03 41 D5 42 43 44");
    report.insert(report.end(), coded.begin(), coded.end());
    Live(114, report);

    const Bytes decoded = HexBytes("41 41 41 42 43 44");
    ASSERT_EQ(out_.ps2.records.size(), 1u);
    EXPECT_EQ(LocalParam(out_.ps2.records[0]), decoded);
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.calls[0].values, (std::vector<int64_t>{3, 6})) << "the decoded length, not `length`";
    EXPECT_EQ(handlers_.calls[0].bytes[0], decoded);
}

// Each case must give the error text and neither a record nor a handler call; partly decoded data
// must not get out.
TEST_F(MemoryReportTest, BrokenDataIsRefused) {
    struct Case {
        const char* what;
        Bytes payload;
    };
    // The header says encoded, so this case goes through the run-length decoder, whose failure
    // must end in the same error text as a bad plain length. D8 is 216, and 216 - 210 gives the
    // six literals.
    Bytes cutCode = Frame("tst_read_memory_addr_report_struct", {{"length", 4}, {"encoded", 1}});
    cutCode.resize(12);
    cutCode.push_back(0xD8); // six literals announced, none present
    const Case cases[] = {
        {"length beyond the bytes after buf", PlainReport(1, 0x1000, 5, {1, 2, 3, 4})},
        {"negative length", PlainReport(1, 0x1000, 0xFFFFFFFF, {1, 2, 3, 4})},
        {"cut run-length item", cutCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Receivers and recorded calls are emptied for each case, because otherwise an error left
        // by the previous case would satisfy the check.
        out_.Clear();
        handlers_.calls.clear();
        Live(114, c.payload);
        EXPECT_TRUE(ReportedError("Incorrect Memory addr return frame."));
        EXPECT_EQ(out_.ps2.count, 0u);
        EXPECT_TRUE(handlers_.calls.empty());
    }
}

TEST_F(MemoryReportTest, CutHeaderIsRefused) {
    // The header is checked before its fields are used, with a text that names the structure.
    // `length` occupies bytes 8 to 11, so ten bytes hold just two of its four.
    Bytes report = PlainReport(1, 0x1000, 0, {});
    report.resize(10); // `length` cut in half
    Live(114, report);
    EXPECT_TRUE(ReportedError("Report frame shorter than struct tst_read_memory_addr_report_struct."));
    EXPECT_TRUE(handlers_.calls.empty());
}

TEST_F(MemoryReportTest, RecordWithoutHandler) {
    // Removes the handlers that the fixture installed. The record must not depend on them, unlike
    // the reports at the end of this file that exist just for a handler.
    decoder_.Handlers() = {};
    Live(114, PlainReport(1, 0x1000, 2, {5, 6}));
    ASSERT_EQ(out_.ps2.records.size(), 1u) << "a memory read always gives its record";
    EXPECT_EQ(LocalParam(out_.ps2.records[0]), (Bytes{5, 6}));
}

// Decoding a stored frame again must fill the read-back area and leave receivers and handlers
// alone, or viewing a log would repeat its live effects.
TEST_F(MemoryReportTest, RedecodingFillsOnlyTheArea) {
    Redecode(114, PlainReport(1, 0xABC, 2, {5, 6}));
    EXPECT_TRUE(NothingHappened());
    EXPECT_EQ(ReadBackRecord().kind, kPsRawData);
    EXPECT_EQ(LocalParam(ReadBackRecord()), (Bytes{5, 6}));
    // The hex digits of the label are lower case.
    EXPECT_STREQ(reinterpret_cast<const char*>(ReadBackRecord().peerMsg.get()), "0xabc");
}

// Missing structure and missing required fields, each with its text.
TEST(MemoryReportFields, MissingStructureAndFields) {
    const char* name = "tst_read_memory_addr_report_struct";
    // Each row gives the report type, the structure, its members and the expected text; nullptr as
    // members leaves the structure undefined. A row omits one of the named fields, and the field
    // named in the text is the omitted one. `encoded` is absent from all the layouts here, yet no
    // text asks for it.
    const MissingFieldCase cases[] = {
        {114, name, nullptr, "struct tst_read_memory_addr_report_struct is not defined."},
        {114, name, "kal_uint32 address; kal_uint32 length; kal_uint8 buf[4]",
         "There isn't field \"token\" in tst_read_memory_addr_report_struct."},
        {114, name, "kal_uint8 token; kal_uint32 length; kal_uint8 buf[4]",
         "There isn't field \"address\" in tst_read_memory_addr_report_struct."},
        {156, name, "kal_uint8 token; kal_uint32 address; kal_uint8 buf[4]",
         "There isn't field \"length\" in tst_read_memory_addr_report_struct."},
        {114, name, "kal_uint8 token; kal_uint32 address; kal_uint32 length",
         "There isn't field \"buf\" in tst_read_memory_addr_report_struct."},
    };
    for (const MissingFieldCase& c : cases)
        ExpectOnlyError(c);
}

// --- global-variable return ---

TEST_F(ReportTest, VariableReturnCarriesPendingLabel) {
    // The reply carries a token and a value but no name, so the name has to be set before the
    // frame is decoded.
    decoder_.SetPendingReadLabel("g_counter");
    Bytes report = Frame("tst_gv_return", {{"token", 0x21}, {"size", 3}});
    // The value starts at offset 5, right behind `token` and `size`; cutting there removes what
    // the builder added for `data`.
    report.resize(5);
    report.insert(report.end(), {0x0A, 0x0B, 0x0C, 0xEE}); // one byte beyond the value
    Live(102, report);

    ASSERT_EQ(out_.ps2.records.size(), 1u);
    const PS_Trc_Prim& r = out_.ps2.records[0];
    EXPECT_EQ(r.kind, kPsRawData);
    EXPECT_EQ(LocalParam(r), (Bytes{0x0A, 0x0B, 0x0C}));
    // Nine characters and the NUL. Unlike an address label, this one is as long as its name and is
    // not padded.
    EXPECT_EQ(r.peerLen, 10);
    EXPECT_EQ(PeerMsg(r), BytesOf(std::string("g_counter", 10)));
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.calls[0].name, "memoryRead");
    EXPECT_EQ(handlers_.calls[0].values, (std::vector<int64_t>{0x21, 3}));
    EXPECT_EQ(handlers_.calls[0].bytes[0], (Bytes{0x0A, 0x0B, 0x0C}));
}

// Two decodes are compared: a live one that produces the stored frame, and a second one of that
// frame under a different pending name.
TEST_F(ReportTest, VariableReturnStoredAsFrameKeepsItsName) {
    // A raw-frame log stores the reply with the name it was read under; the
    // stored frame decoded again (views, a reopened log) gives that name,
    // whatever the engine read since, and still gives the value.
    decoder_.SetRawFrameLog(true);
    decoder_.SetPendingReadLabel("g_counter");
    Bytes report = Frame("tst_gv_return", {{"token", 0x21}, {"size", 3}});
    report.resize(5);
    report.insert(report.end(), {0x0A, 0x0B, 0x0C});
    Live(102, report);
    ASSERT_EQ(out_.ps2.records.size(), 1u);
    const PS_Trc_Prim& live = out_.ps2.records[0];
    // Guards the pointer arithmetic on the next line; the raw frame is attached to the live record
    // because the raw-frame log is on.
    ASSERT_NE(live.rawFrame, nullptr);
    const Bytes stored(live.rawFrame.get(), live.rawFrame.get() + live.rawLength);
    // The stored bytes must begin with the unchanged reply, so whatever keeps the name can only
    // stand behind it.
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + static_cast<long>(report.size())), report);

    // Changing the pending name makes the check meaningful: if "g_counter" comes back below, it
    // came out of the stored frame.
    decoder_.SetPendingReadLabel("g_other");
    Redecode(102, stored);
    EXPECT_EQ(ReadBackRecord().kind, kPsRawData);
    EXPECT_EQ(LocalParam(ReadBackRecord()), (Bytes{0x0A, 0x0B, 0x0C}));
    EXPECT_EQ(PeerMsg(ReadBackRecord()), BytesOf(std::string("g_counter", 10)));
}

TEST_F(ReportTest, VariableReturnFramesWithoutAStoredNameTakeThePendingOne) {
    // Frames of logs written before the name was kept, and tails that are no
    // name: the value as before, the engine's pending name.
    const Bytes head = [&] {
        Bytes b = Frame("tst_gv_return", {{"token", 1}, {"size", 2}});
        b.resize(5);
        b.insert(b.end(), {0x11, 0x22});
        return b;
    }();
    // Where a tail has a count, it is the last two bytes, low byte first, and it includes the NUL.
    // In {'a', 0, 'b', 0, 4, 0} the 4 covers all four bytes before it, so the length fits and only
    // the inner NUL rules the name out.
    const std::vector<Bytes> tails = {
        {},                       // the reply exactly
        {0xEE},                   // one byte beyond the value
        {'a', 'b', 0, 9, 0},      // a count larger than the tail
        {'a', 'b', 'c', 3, 0},    // no NUL behind the name
        {'a', 0, 'b', 0, 4, 0},   // a NUL inside the name
        {0, 0},                   // a count of 0
    };
    decoder_.SetPendingReadLabel("v");
    for (const Bytes& tail : tails) {
        Bytes frame = head;
        frame.insert(frame.end(), tail.begin(), tail.end());
        Redecode(99, frame);
        // The tail is printed with a failure, since the loop has no other mark of which one was
        // being tried. The value must stay two bytes long whatever follows it.
        EXPECT_EQ(LocalParam(ReadBackRecord()), (Bytes{0x11, 0x22})) << testing::PrintToString(tail);
        EXPECT_EQ(PeerMsg(ReadBackRecord()), BytesOf(std::string("v", 2))) << testing::PrintToString(tail);
    }
}

TEST_F(ReportTest, VariableReturnOfSecondProcessor) {
    // Same report through the entry point for the second processor: the record still goes to the
    // second PS receiver, and a handler is called once.
    decoder_.SetPendingReadLabel("v");
    Bytes report = Frame("tst_gv_return", {{"token", 1}, {"size", 1}});
    report.resize(5);
    report.push_back(0x77);
    decoder_.DecodeSecondaryPSFrame(99, report.data(), static_cast<int>(report.size()), DecodeWorkArea::kLive,
                                    false);
    ASSERT_EQ(out_.ps2.records.size(), 1u);
    EXPECT_EQ(LocalParam(out_.ps2.records[0]), Bytes{0x77});
    ASSERT_EQ(handlers_.calls.size(), 1u);
}

// Two ways for `size` to be wrong: larger than the bytes present (4 against 3), and 0xFFFFFFFF,
// which is -1 as a signed 32-bit number and would pass a plain "not larger than" comparison.
TEST_F(ReportTest, VariableReturnTooShortIsRefused) {
    Bytes report = Frame("tst_gv_return", {{"token", 1}, {"size", 4}});
    report.resize(5);
    report.insert(report.end(), {1, 2, 3});
    Live(99, report);
    EXPECT_TRUE(ReportedError("Incorrect GV return frame."));
    EXPECT_TRUE(handlers_.calls.empty());

    // Removes the first error, so that the second check can succeed only through the second frame.
    out_.Clear();
    Bytes negative = Frame("tst_gv_return", {{"token", 1}, {"size", 0xFFFFFFFF}});
    Live(99, negative);
    EXPECT_TRUE(ReportedError("Incorrect GV return frame."));
}

// With padding before `data` the width test alone would let the value run
// past the payload: the value must lie inside it where the structure puts it.
TEST(VariableReturnLayout, PaddedValueMustFit) {
    // Uses its own decoder and database instead of the fixture, because the structure must be
    // declared with another layout than the usual one.
    ResetDecoderGlobals();
    TraceDecoder decoder;
    CustomReportDb custom(decoder);
    // `size` is aligned to offset 4, which leaves three bytes of padding behind `token` and moves
    // `data` to offset 8. The two field widths still add up to 5.
    custom.decl.Struct("tst_gv_return", "kal_uint8 token; kal_uint32 size; kal_uint8 data[4]"); // data@8
    custom.Load();
    RecordingPsDecoderReceivers out;
    decoder.SetReceivers(out.Receivers());
    PsFrameBuilder build(custom.db);
    Bytes report = build.Struct("tst_gv_return", {{"token", 1}, {"size", 3}});
    report.resize(10); // 10 - 5 >= 3, but data@8 holds 2 bytes only
    decoder.DecodePSFrame(102, report.data(), 10, DecodeWorkArea::kLive, false, true);
    ASSERT_EQ(out.info.records.size(), 1u);
    EXPECT_EQ(out.info.records[0].text, "Incorrect GV return frame.");
    EXPECT_EQ(out.ps2.count, 0u);

    // 8 + 3 = 11 is the smallest payload that holds the whole value. The same decoder is used on
    // purpose: the refused frame must not affect the next one.
    report.resize(11);
    report[8] = 4, report[9] = 5, report[10] = 6;
    decoder.DecodePSFrame(102, report.data(), 11, DecodeWorkArea::kLive, false, true);
    ASSERT_EQ(out.ps2.records.size(), 1u);
    EXPECT_EQ(Bytes(out.ps2.records[0].localParam.get(), out.ps2.records[0].localParam.get() + 3),
              (Bytes{4, 5, 6}));
}

TEST(VariableReturnFields, MissingFieldsAreErrors) {
    // Types 99 and 102 share this structure and its error texts, so the rows are spread over both.
    const MissingFieldCase cases[] = {
        {99, "tst_gv_return", nullptr, "struct tst_gv_return is not defined."},
        {99, "tst_gv_return", "kal_uint32 size; kal_uint8 data[4]",
         "There isn't field \"token\" in tst_gv_return."},
        {102, "tst_gv_return", "kal_uint8 token; kal_uint8 data[4]",
         "There isn't field \"size\" in tst_gv_return."},
        {99, "tst_gv_return", "kal_uint8 token; kal_uint32 size",
         "There isn't field \"data\" in tst_gv_return."},
    };
    for (const MissingFieldCase& c : cases)
        ExpectOnlyError(c);
}

// --- memory ranges ---

class MemoryRangeTest : public ReportTest {
protected:
    // The older form: the structure up to `buf`, then the tail.
    Bytes OlderForm(int64_t elements, int64_t mcu, int64_t softLength, const Bytes& tail) const {
        // The addresses and lengths are fixed, so a test can compare them directly; the two
        // element counts and `length_softLA` are parameters because they decide which tables the
        // handler gets.
        Bytes out = Frame("tst_query_memory_range_report_struct", {{"address_internal_ram", 0x1000},
                                                                   {"length_internal_ram", 0x200},
                                                                   {"address_external_ram", 0x80000000},
                                                                   {"length_external_ram", 0x100000},
                                                                   {"address_softLA", 0x3000},
                                                                   {"length_softLA", softLength},
                                                                   {"ptr_softLA", 0x3010},
                                                                   {"noOfElement", elements},
                                                                   {"noOfMcuElement", mcu}});
        out.resize(32);
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    }
};

TEST_F(MemoryRangeTest, OlderFormPassesTablesAndSoftLa) {
    // Four words for 2 system elements and 1 MCU element: words 0 and 1 go to the first table,
    // word 2 to the second, and word 3 belongs to neither.
    const Bytes tail = LeWords({0x11, 0x22, 0x33, 0x44});
    Live(116, OlderForm(2, 1, 0x40, tail));
    ASSERT_EQ(handlers_.calls.size(), 1u);
    const HandlerCall& c = handlers_.calls[0];
    EXPECT_EQ(c.name, "memoryRange");
    // The four RAM fields, then token 0 and last flag 1, which this form does not carry itself.
    EXPECT_EQ(c.values, (std::vector<int64_t>{0x1000, 0x200, 0x80000000, 0x100000, 0, 1}));
    EXPECT_EQ(c.bytes[0], LeWords({0x11, 0x22})) << "system elements";
    EXPECT_EQ(c.bytes[1], LeWords({0x3000, 0x40, 0x3010})) << "soft-LA values";
    EXPECT_EQ(c.bytes[2], LeWords({0x33})) << "MCU elements follow the system elements";
    EXPECT_TRUE(c.bytes[3].empty()) << "no whole report in the older form";
    EXPECT_EQ(out_.Total(), 0u) << "no record";
}

TEST_F(MemoryRangeTest, ElementCountsOutsideOneTo2047GiveEmptyTables) {
    const Bytes tail = LeWords({1, 2, 3});
    // The two values next to the accepted range. The tail holds three words, so the empty system
    // table results from the count and not from a lack of data.
    for (int64_t n : {0, 2048}) {
        SCOPED_TRACE(n);
        handlers_.calls.clear();
        Live(116, OlderForm(n, n, 0, tail));
        ASSERT_EQ(handlers_.calls.size(), 1u);
        EXPECT_TRUE(handlers_.calls[0].bytes[0].empty());
        EXPECT_TRUE(handlers_.calls[0].bytes[1].empty()) << "length_softLA 0: no soft-LA values";
        EXPECT_TRUE(handlers_.calls[0].bytes[2].empty());
    }
}

TEST_F(MemoryRangeTest, TablesBeyondThePayloadAreCut) {
    // 2,047 elements announced, two and a half words present.
    Bytes tail = LeWords({7, 8});
    tail.insert(tail.end(), {9, 9});
    // The MCU table would start behind 2,047 system elements, far past the ten bytes of tail, so
    // it is empty although 5 elements are announced.
    Live(116, OlderForm(2047, 5, 0, tail));
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.calls[0].bytes[0], LeWords({7, 8})) << "only whole words inside the payload";
    EXPECT_TRUE(handlers_.calls[0].bytes[2].empty());
}

TEST_F(MemoryRangeTest, SecondCoreFormPassesWholeReport) {
    const Bytes report = Frame("tst_query_fcore_memory_range_report_struct", {{"token", 4}}, {0xAA, 0xBB});
    Live(145, report);
    ASSERT_EQ(handlers_.calls.size(), 1u);
    // The token in the frame is 4, but the handler gets 0 and a last flag of 1; the receiver of
    // the call finds the rest in the whole report.
    EXPECT_EQ(handlers_.calls[0].values, (std::vector<int64_t>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(handlers_.calls[0].bytes[3], report);
}

struct RangeFormCase {
    // Member list of the structure under test; the fields it contains decide which form the
    // decoder sees.
    const char* members;
    // Fields to set in the frame; the others keep what the builder gives them.
    std::vector<std::pair<std::string, int64_t>> values;
    // Token and last flag that the handler must receive, which are not always those in the frame.
    int64_t token;
    int64_t last;
};

TEST(MemoryRangeForms, NewerFormsPassWholeReport) {
    // Token and last flag are taken from the frame only in the first layout, which has them beside
    // `mem_type_num`. The second lacks them and gives 0 and 1. The third has both, with token 3
    // and last 0, but counts by `noOfSystemElement`, and the handler still gets 0 and 1.
    const RangeFormCase cases[] = {
        {"kal_uint8 token; kal_uint8 last; kal_uint16 mem_type_num; kal_uint32 buf[2]",
         {{"token", 3}, {"last", 0}, {"mem_type_num", 2}},
         3,
         0},
        {"kal_uint16 mem_type_num; kal_uint16 pad; kal_uint32 buf[2]", {{"mem_type_num", 2}}, 0, 1},
        {"kal_uint8 token; kal_uint8 last; kal_uint16 noOfSystemElement; kal_uint32 buf[2]",
         {{"token", 3}, {"last", 0}, {"noOfSystemElement", 1}},
         0,
         1},
    };
    for (const RangeFormCase& c : cases) {
        SCOPED_TRACE(c.members);
        // All the layouts share one structure name, so each needs a fresh decoder and database.
        ResetDecoderGlobals();
        TraceDecoder decoder;
        CustomReportDb custom(decoder);
        custom.decl.Struct("tst_query_memory_range_report_struct", c.members);
        custom.Load();
        RecordingHandlers handlers;
        handlers.InstallAll(decoder.Handlers());
        PsFrameBuilder build(custom.db);
        Bytes report = build.Struct("tst_query_memory_range_report_struct", {});
        for (const auto& [field, value] : c.values)
            build.SetField(report, "tst_query_memory_range_report_struct", field, value);
        decoder.DecodePSFrame(116, report.data(), static_cast<int>(report.size()), DecodeWorkArea::kLive,
                              false, true);
        ASSERT_EQ(handlers.calls.size(), 1u);
        EXPECT_EQ(handlers.calls[0].values, (std::vector<int64_t>{0, 0, 0, 0, c.token, c.last}));
        EXPECT_TRUE(handlers.calls[0].bytes[0].empty());
        EXPECT_TRUE(handlers.calls[0].bytes[1].empty());
        EXPECT_TRUE(handlers.calls[0].bytes[2].empty());
        EXPECT_EQ(handlers.calls[0].bytes[3], report);
    }
}

// Sets a count of 1, because with 0 elements there is no table to read and a missing `buf` would
// not matter.
Bytes RangeWithOneElement(PsFrameBuilder& build) {
    Bytes report = build.Struct("tst_query_memory_range_report_struct", {});
    build.SetField(report, "tst_query_memory_range_report_struct", "noOfElement", 1);
    return report;
}

TEST(MemoryRangeForms, OlderFormRequiresRamFields) {
    const char* name = "tst_query_memory_range_report_struct";
    const MissingFieldCase cases[] = {
        {116, name, nullptr, "struct tst_query_memory_range_report_struct is not defined."},
        {116, name,
         "kal_uint32 length_internal_ram; kal_uint32 address_external_ram; kal_uint32 length_external_ram",
         "There isn't field \"address_internal_ram\" in tst_query_memory_range_report_struct."},
        {116, name,
         "kal_uint32 address_internal_ram; kal_uint32 length_internal_ram; kal_uint32 address_external_ram",
         "There isn't field \"length_external_ram\" in tst_query_memory_range_report_struct."},
        {116, name,
         "kal_uint32 address_internal_ram; kal_uint32 length_internal_ram; kal_uint32 address_external_ram; "
         "kal_uint32 length_external_ram; kal_uint32 noOfElement",
         "There isn't field \"buf\" in tst_query_memory_range_report_struct."},
        {145, "tst_query_fcore_memory_range_report_struct", nullptr,
         "struct tst_query_fcore_memory_range_report_struct is not defined."},
    };
    // The special builder is chosen only for the layout that declares `noOfElement`, the field it
    // sets. The null test must come first, since a std::string cannot be made from a null pointer.
    for (const MissingFieldCase& c : cases)
        ExpectOnlyError(c, c.members && std::string(c.members).find("noOfElement") != std::string::npos
                               ? &RangeWithOneElement
                               : nullptr);
}

// --- UBDB and acknowledgements ---

TEST_F(ReportTest, UbdbDataOnlyForCommandsTwoAndFive) {
    // Expected bytes for one command; an empty list means that the handler is called without data.
    struct Case {
        int64_t command;
        Bytes expected;
    };
    const Bytes tail = {0x61, 0x00, 0x62, 0x63};
    const Case cases[] = {
        {2, {0, 0, 0x61, 0x00, 0x62, 0x63}}, // R = payload - 6 bytes from buf@6
        {5, {0, 0, 0x61, 0x00, 0x62, 0x63}},
        {3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        handlers_.calls.clear();
        // The structure takes 8 bytes and the tail 4, so 12 - 6 leaves 6 bytes from `buf` on. The
        // first two are the zero end of the structure, which is why the expected data starts with
        // 0, 0. `length` 6 is thus the largest that fits.
        Bytes report =
            Frame("tst_ubdb_response_struct", {{"token", 0x33}, {"command", c.command}, {"length", 6}}, tail);
        Live(123, report);
        ASSERT_EQ(handlers_.calls.size(), 1u);
        EXPECT_EQ(handlers_.calls[0].name, "ubdb");
        EXPECT_EQ(handlers_.calls[0].values, (std::vector<int64_t>{0x33}));
        EXPECT_EQ(handlers_.calls[0].bytes[0], c.expected);
    }
    EXPECT_EQ(out_.Total(), 0u);
}

TEST_F(ReportTest, UbdbLengthBeyondPayloadIsRefused) {
    // One more than the six bytes available from `buf`, with the same frame size as in the test
    // above.
    Live(123, Frame("tst_ubdb_response_struct", {{"token", 1}, {"command", 2}, {"length", 7}}, {1, 2, 3, 4}));
    EXPECT_TRUE(ReportedError("Incorrect UBDB return frame."));
    EXPECT_TRUE(handlers_.calls.empty());
    // Command 3 takes no data: the same lengths pass.
    out_.Clear();
    Live(123, Frame("tst_ubdb_response_struct", {{"token", 1}, {"command", 3}, {"length", 7}}, {1, 2, 3, 4}));
    EXPECT_EQ(out_.Total(), 0u);
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_TRUE(handlers_.calls[0].bytes[0].empty());
}

TEST_F(ReportTest, AcknowledgementsReachTheirHandlers) {
    // 0xBEEF has its top bit set and must arrive as a positive number, so the 16-bit token is read
    // unsigned.
    Live(130, Frame("tst_simple_ack_struct", {{"token", 0xBEEF}}));
    Live(136,
         Frame("tst_file_save_report_headerstruct", {{"token", 5}, {"action", 2}, {"fill_data_len", 4096}}));
    // The return code is the opposite case: -3 must keep its sign on the way to the 64-bit value
    // in the recorder.
    Live(144, Frame("tst_general_query_cmd_ack_report_struct",
                    {{"token", 6}, {"ack_cmd_type", 0x51}, {"return_code", -3}}));
    // The calls are recorded in the order of the three frames, so the index identifies the report.
    ASSERT_EQ(handlers_.calls.size(), 3u);
    EXPECT_EQ(handlers_.calls[0].name, "simpleAck");
    EXPECT_EQ(handlers_.calls[0].values, (std::vector<int64_t>{0xBEEF}));
    EXPECT_EQ(handlers_.calls[1].name, "fileSave");
    EXPECT_EQ(handlers_.calls[1].values, (std::vector<int64_t>{5, 2, 4096}));
    EXPECT_EQ(handlers_.calls[2].name, "queryAck");
    EXPECT_EQ(handlers_.calls[2].values, (std::vector<int64_t>{6, 0x51, -3}));
    EXPECT_EQ(out_.Total(), 0u);
}

// A UBDB response of command 2 (which takes the data at `buf`).
Bytes UbdbCommandTwo(PsFrameBuilder& build) {
    Bytes report = build.Struct("tst_ubdb_response_struct", {});
    // The builder leaves `command` at another value, for which `buf` is not needed and its absence
    // would go unreported.
    build.SetField(report, "tst_ubdb_response_struct", "command", 2);
    return report;
}

TEST(AcknowledgementFields, MissingStructureAndFields) {
    const MissingFieldCase cases[] = {
        {130, "tst_simple_ack_struct", nullptr, "struct tst_simple_ack_struct is not defined."},
        {130, "tst_simple_ack_struct", "kal_uint16 pad",
         "There isn't field \"token\" in tst_simple_ack_struct."},
        {136, "tst_file_save_report_headerstruct", nullptr,
         "struct tst_file_save_report_headerstruct is not defined."},
        {136, "tst_file_save_report_headerstruct", "kal_uint32 token; kal_uint32 fill_data_len",
         "There isn't field \"action\" in tst_file_save_report_headerstruct."},
        {144, "tst_general_query_cmd_ack_report_struct", "kal_uint32 token; kal_uint32 ack_cmd_type",
         "There isn't field \"return_code\" in tst_general_query_cmd_ack_report_struct."},
        {123, "tst_ubdb_response_struct", "kal_uint8 token; kal_uint32 length",
         "There isn't field \"command\" in tst_ubdb_response_struct."},
        {123, "tst_ubdb_response_struct", "kal_uint8 token; kal_uint8 command; kal_uint32 length",
         "There isn't field \"buf\" in tst_ubdb_response_struct."},
    };
    for (const MissingFieldCase& c : cases) {
        // The type test comes first and protects the string construction: rows with nullptr
        // members have other types, so they never reach it. The UBDB row without `command` gets no
        // special builder, as that would set a field which is not declared.
        const bool ubdbWithCommand =
            c.type == 123 && std::string(c.members).find("command") != std::string::npos;
        ExpectOnlyError(c, ubdbWithCommand ? &UbdbCommandTwo : nullptr);
    }
}

TEST_F(ReportTest, CutAcknowledgementIsRefused) {
    const Bytes shortAck = {0x01}; // half a 16-bit token
    // One byte cannot hold the token, so the frame is refused by the header check and the handler
    // is not called with a partial value.
    Live(130, shortAck);
    EXPECT_TRUE(ReportedError("Report frame shorter than struct tst_simple_ack_struct."));
    EXPECT_TRUE(handlers_.calls.empty());
}

// Reports that only answer a handler are dropped without it, even when the
// database lacks their structure, and never reach a handler from a stored
// frame.
TEST(HandlerOnlyReports, NoOpWithoutHandlerOrWhenRedecoded) {
    const uint8_t types[] = {116, 118, 119, 123, 130, 136, 144, 145, 146, 147, 152, 157};
    // Without the structures, a decoder that looked them up before checking for a handler would
    // report an error. With them, it would have everything needed to decode, so silence can only
    // come from the missing handler.
    for (bool withStructures : {false, true}) {
        ResetDecoderGlobals();
        TraceDecoder decoder;
        CustomReportDb custom(decoder);
        if (withStructures)
            DeclareReportHeaders(custom.decl);
        custom.Load();
        RecordingPsDecoderReceivers out;
        decoder.SetReceivers(out.Receivers());
        // 300 zero bytes are used for all types alike; the content does not matter, since nothing
        // may be decoded from it.
        const Bytes payload(300, 0);
        for (uint8_t type : types) {
            SCOPED_TRACE(static_cast<int>(type));
            decoder.DecodePSFrame(type, payload.data(), 300, DecodeWorkArea::kLive, false, true);
            EXPECT_EQ(out.Total(), 0u);
            // Installed, but the frame is a stored one decoded again.
            RecordingHandlers handlers;
            handlers.InstallAll(decoder.Handlers());
            // Errors of a repeated decode are kept per work area instead of going to the
            // receivers, so they are checked there, also in the round without structures.
            decoder.RedecodePSFrame(type, payload.data(), 300, DecodeWorkArea::kViewReadBack);
            EXPECT_TRUE(handlers.calls.empty());
            EXPECT_TRUE(decoder.RedecodeErrors(DecodeWorkArea::kViewReadBack).empty());
            // Must run before `handlers` goes out of scope, since the decoder would otherwise keep
            // a context pointer to a destroyed object. It also restores the state without handlers
            // that the first check of the next type relies on.
            decoder.Handlers() = {};
        }
    }
}

} // namespace
