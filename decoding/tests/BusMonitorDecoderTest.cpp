// BusMonitorDecoder: records from ASM frames, error records, and the
// read-back decoding of stored bus-monitor bytes.
#include <gtest/gtest.h>

#include <vector>

#include "BusMonitorDecoder.h"
#include "L1RecordingReceivers.h"
#include "RecordTime.h"

using Bytes = std::vector<uint8_t>;

namespace {

// Checks the bus-monitor decoder in both directions. Live frames go in through OnFrame or the
// callback functions and come out at a recording receiver as raw 11-byte records with a time;
// DecodeBMFrame later turns such bytes into type, id, field and text. A frame error is stored as
// bytes too, so the same read-back yields its text. RecordTimeOverride is global: the fixture sets
// it before each of its tests and puts it back to zero afterwards.
constexpr FileTime kT0 = 130000000000000000ull;

// One row of the table: the bytes to read back and the expected outcome. For a refused row (ok
// false) the expected values are those the record held before the call.
struct BmCase {
    const char* name;
    Bytes bytes; // padded to 11 with zeros
    bool ok;
    uint32_t type;
    uint32_t id;
    uint32_t field;
    const char* text;
};

TEST(BusMonitorDecoder, DecodeBMFrameFieldByField) {
    // Numbers are stored low byte first: 0x34 0x12 is id 0x1234. In the row with a field, 0xAB and
    // the low half of 0xCD form id 0xABD, and the high half, 0xC, is field 12.
    const BmCase cases[] = {
        {"bus write",
         {0xC2, 0x34, 0x12, 0x00, 0x10, 0x00, 0x00, 0x5A, 0x00, 0x00, 0x00},
         true,
         0,
         0x1234,
         0,
         "*0x00001000 = 0x5A"},
        {"bus write with field",
         {0xC3, 0xAB, 0xCD, 0x78, 0x56, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE},
         true,
         1,
         0xABD,
         12,
         "*0x12345678 = 0xDEADBEEF"},
        {"trace lost",
         {0xC5, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00},
         true,
         2,
         0,
         0,
         "BM trace lost. Drop 16 bytes"},
        {"trace lost negative",
         {0xC5, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
         true,
         2,
         0,
         0,
         "BM trace lost. Drop -1 bytes"},
        {"marker", {0xC6, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11}, true, 3, 0x11223344, 0, ""},
        {"error get bytes", {0xFF, 0, 0, 0, 0, 0, 0}, true, 4, 0, 0, "Get ASM frame failed (get bytes)"},
        {"error unknown type",
         {0xFF, 0, 0, 0x41, 0x01, 0, 0},
         true,
         4,
         0,
         0,
         "Get ASM frame failed (unknown type: 65)"},
        {"error other code", {0xFF, 0, 0, 0x00, 0x02, 0, 0}, true, 4, 0, 0, ""},
        {"unknown", {0x41, 1, 2, 3, 4, 5, 6}, false, 9, 8, 7, "unchanged"},
    };
    BusMonitorDecoder decoder;
    const BusMonitorRedecoder& redecoder = decoder;
    for (const BmCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared on each pass, so a seven-byte row leaves bytes 7 to 10 at zero.
        uint8_t bytes[ASMTrace::kRawSize] = {};
        std::copy(c.bytes.begin(), c.bytes.end(), bytes);
        ASMTrace r;
        // None of these presets is the expected value of a decoded row, so a member left unset
        // shows up; the refused row must leave all four as they are.
        r.type = 9;
        r.id = 8;
        r.field = 7;
        r.text = "unchanged";
        EXPECT_EQ(redecoder.DecodeBMFrame(bytes, r), c.ok);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.id, c.id);
        EXPECT_EQ(r.field, c.field);
        EXPECT_EQ(r.text, c.text);
    }
}

class BusMonitor : public testing::Test {
protected:
    void SetUp() override {
        RecordTimeOverride = kT0;
        decoder_.SetReceivers(&records_, &info_);
    }
    // Without this the fixed time would carry over into later tests of the program.
    void TearDown() override { RecordTimeOverride = 0; }
    // The receivers are declared before the decoder that gets their addresses, so they are
    // destroyed after it.
    RecordingAsmReceiver records_;
    RecordingInfoReceiver info_;
    BusMonitorDecoder decoder_;
};

TEST_F(BusMonitor, FramesPassUnchangedPaddedAndStamped) {
    const Bytes seven = {0xC5, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00};
    const Bytes eleven = {0xC2, 0x34, 0x12, 0x00, 0x10, 0x00, 0x00, 0x5A, 0x00, 0x00, 0x09};
    BusMonitorDecoderOnFrame(eleven.data(), 11, &decoder_);
    BusMonitorDecoderOnFrame(seven.data(), 7, &decoder_);
    // Zero length, a null frame and a null context are ignored, as is the twelve-byte frame below,
    // one byte longer than a record holds.
    BusMonitorDecoderOnFrame(seven.data(), 0, &decoder_);
    BusMonitorDecoderOnFrame(nullptr, 7, &decoder_);
    BusMonitorDecoderOnFrame(seven.data(), 7, nullptr);
    const Bytes twelve(12, 0xC2);
    decoder_.OnFrame(twelve.data(), 12);
    ASSERT_EQ(records_.records.size(), 2u);
    EXPECT_EQ(Bytes(records_.records[0].raw, records_.records[0].raw + 11), eleven);
    Bytes padded = seven;
    padded.resize(11, 0);
    EXPECT_EQ(Bytes(records_.records[1].raw, records_.records[1].raw + 11), padded);
    EXPECT_EQ(records_.records[1].time, kT0);
    // Type, id and text are left to the reader.
    EXPECT_EQ(records_.records[0].type, 0u);
    EXPECT_TRUE(records_.records[0].text.empty());
}

TEST_F(BusMonitor, UnreadableFrameBecomesInfoTextAndErrorRecord) {
    const Bytes frame = {0xC6, 0, 0, 1, 0, 0, 0};
    decoder_.OnFrame(frame.data(), 7);
    // Moving the clock separates the two times: the info text keeps that of the frame before, the
    // error record gets the new one.
    RecordTimeOverride = kT0 + 1000;
    // 0x141 is 256 + 65, hence type 65 in the text; the record holds the code as 0x41, 0x01 in
    // bytes 3 and 4.
    BusMonitorDecoderOnError(0x141, &decoder_);
    ASSERT_EQ(info_.records.size(), 1u);
    EXPECT_EQ(info_.records[0].text, "Get ASM frame failed (unknown type: 65)");
    EXPECT_EQ(info_.records[0].time, kT0); // that of the last record
    ASSERT_EQ(records_.records.size(), 2u);
    const ASMTrace& error = records_.records[1];
    EXPECT_EQ(Bytes(error.raw, error.raw + 11), (Bytes{0xFF, 0, 0, 0x41, 0x01, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(error.time, kT0 + 1000);
    ASMTrace back = error;
    ASSERT_TRUE(decoder_.DecodeBMFrame(back.raw, back));
    EXPECT_EQ(back.type, 4u);
    EXPECT_EQ(back.text, "Get ASM frame failed (unknown type: 65)");
}

TEST(BusMonitorDecoder, AsmErrorTexts) {
    EXPECT_EQ(BusMonitorDecoder::AsmErrorText(0), "Get ASM frame failed (get bytes)");
    // Codes 256 to 511 carry the unknown type as code minus 256; codes on either side of the known
    // ones give an empty text.
    EXPECT_EQ(BusMonitorDecoder::AsmErrorText(256), "Get ASM frame failed (unknown type: 0)");
    EXPECT_EQ(BusMonitorDecoder::AsmErrorText(511), "Get ASM frame failed (unknown type: 255)");
    EXPECT_EQ(BusMonitorDecoder::AsmErrorText(512), "");
    EXPECT_EQ(BusMonitorDecoder::AsmErrorText(-1), "");
    // Without receivers nothing is delivered and nothing fails.
    BusMonitorDecoder lone;
    lone.OnAsmError(0);
    const uint8_t b[7] = {0xC2};
    lone.OnFrame(b, 7);
}

} // namespace
