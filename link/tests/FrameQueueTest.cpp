/*
 * Drives the frame queues with hand-built words and checks which output each frame, side record
 * and message reaches. Words enter a FrameQueueSet, where header words choose the current queue
 * and other words feed it; finished frames come back through callbacks that copy them into an
 * Outputs object. Some tests feed a single FrameQueue bytes directly, and others put a
 * PrimaryQueueFeeder in front, which cuts records into words. The text callback finds its Outputs
 * through a global pointer, so that pointer has to be set before a queue can report anything.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteStream.h"
#include "FrameEncoder.h"
#include "FrameQueue.h"
#include "RecordTime.h"

namespace {
// Each callback copies the bytes it is handed, so the tests can compare them after the queue has
// moved on.
struct Outputs {
    std::vector<Bytes> trace, raze, qbr;
    std::vector<std::string> texts;
};
// The text callback has no context argument, unlike the byte callbacks, so it reaches the current
// Outputs through this pointer.
Outputs* g_out = nullptr;

void OnTrace(void* owner, const uint8_t* b, int n) {
    static_cast<Outputs*>(owner)->trace.emplace_back(b, b + n);
}
void OnRaze(void* ctx, const uint8_t* b, int n) {
    static_cast<Outputs*>(ctx)->raze.emplace_back(b, b + n);
}
void OnQbr(void* ctx, const uint8_t* b, int n) {
    static_cast<Outputs*>(ctx)->qbr.emplace_back(b, b + n);
}
void OnText(int, const char* text, int) {
    g_out->texts.emplace_back(text);
}

// Building a fixture redirects g_out to it. With two fixtures in one test, messages go to the
// newer one, so the texts of the first have to be checked before the second is built.
struct QueueFixture {
    Outputs out;
    FrameQueueSet set{&out, &out, &out, OnTrace, OnRaze, OnQbr, OnText};
    QueueFixture() { g_out = &out; }
    // Feeds bytes (a multiple of four) as words; returns the results.
    std::vector<int> Words(const Bytes& bytes) {
        std::vector<int> r;
        // The bound i + 4 keeps the load inside the buffer; a tail of one to three bytes would be
        // dropped.
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
            r.push_back(set.ProcessWord(LoadLe32(bytes.data() + i)));
        return r;
    }
    bool Said(const std::string& text) const {
        for (const auto& t : out.texts)
            if (t == text)
                return true;
        return false;
    }
};

// Lowest byte first, the inverse of LoadLe32, so Words hands the set the same value again:
// 0xE5CF0000 becomes 00 00 CF E5.
Bytes QueueWord(uint32_t w) {
    return {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
}
// The header is 0x60, the length low byte first, then the XOR of those three bytes. Four payload
// bytes give 60 04 00 64.
Bytes QbrFrame(const Bytes& payload) {
    const uint8_t lo = uint8_t(payload.size()), hi = uint8_t(payload.size() >> 8);
    Bytes f{0x60, lo, hi, uint8_t(0x60 ^ lo ^ hi)};
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}
} // namespace

// The upper half must be 0xE5CF, else the result is -1. Bits 8 to 13 do not alter the type in
// these cases: 0x8003 and 0x8203 both give 4, 0x8004 and 0xBF04 both give 5. Bit 15 matters for
// some low bytes only: 0x0105 is type 1 and 0x8105 type 6, while 0x0000 and 0x8000 are both type
// 0.
TEST(FrameQueueSet, HeaderClassification) {
    const struct {
        uint32_t word;
        int type;
    } cases[] = {
        {0x12345678, -1}, {0xE5CFFFFF, 7}, {0xE5CF0000, 0}, {0xE5CF8000, 0},  {0xE5CF0300, 0},
        {0xE5CF4000, 1},  {0xE5CFC000, 6}, {0xE5CF8001, 2}, {0xE5CF8002, 3},  {0xE5CF8003, 4},
        {0xE5CF8004, 5},  {0xE5CF8105, 6}, {0xE5CF0105, 1}, {0xE5CE0000, -1}, {0xE5CF8203, 4},
        {0xE5CFBF04, 5},  {0xE5CF8A01, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameQueueSet::ClassifyHeader(c.word), c.type) << std::hex << c.word;
}

TEST(FrameQueueSet, EscapedHeaderWordIsData) {
    QueueFixture f;
    EXPECT_EQ(f.set.ProcessWord(0xE5CFFFFF), 0);
    EXPECT_EQ(f.set.ProcessWord(0xE5CF0000), FrameQueueSet::kQueueError)
        << "fed to queue 0 as data: 0x00 is no frame header";
    // The word 0xE5CF0000 is stored as 00 00 CF E5, so the first byte the parser meets is 0x00.
    // All four bytes were queued, hence the count in the clearing message.
    EXPECT_TRUE(f.Said("Queue 0x0: Expect a header character but encounter unknown chars: 0x0\n"));
    EXPECT_TRUE(f.Said("Clear All Queues: 4 bytes.\n"));
    QueueFixture g;
    EXPECT_EQ(g.set.ProcessWord(0xE5CF0000), 0) << "unescaped it selects a queue";
    EXPECT_EQ(g.set.ProcessWord(0x00000009), 0);
    EXPECT_EQ(g.set.CurrentQueueId(), 9u);
}

TEST(FrameQueueSet, SelectPushAndPop) {
    QueueFixture f;
    f.Words(Concat({QueueWord(0xE5CF0000), QueueWord(5)}));
    EXPECT_EQ(f.set.CurrentQueueId(), 5u);
    f.Words(Concat({QueueWord(0xE5CF0000), QueueWord(0xBBBBBBBB)}));
    EXPECT_EQ(f.set.CurrentQueueId(), 5u) << "0xBBBBBBBB keeps the queue";
    // This header pushes the current id 5 before 7 takes over, which the first pop below relies
    // on.
    f.Words(Concat({QueueWord(0xE5CF8001), QueueWord(7)}));
    EXPECT_EQ(f.set.CurrentQueueId(), 7u);
    f.Words(Concat({QueueWord(0xE5CF8002), QueueWord(0x12345678)})); // the word after a header is its parameter
    EXPECT_EQ(f.set.CurrentQueueId(), 5u) << "pop brings the pushed id back";
    f.Words(Concat({QueueWord(0xE5CF8002), QueueWord(11)}));
    EXPECT_EQ(f.set.CurrentQueueId(), 11u) << "pop on an empty stack takes the id from the next word";
    EXPECT_TRUE(f.out.raze.empty());
}

// PS frames with and without a trailing check and the L1 frame share the trace output in stream
// order, and only the 0x60 frame goes to the qbr output. Words drops an incomplete last word, so
// the joined frames must add up to whole words.
TEST(FrameQueueSet, FramesOfEachKindReachTheirOutput) {
    QueueFixture f;
    const Bytes v = FrameEncoder::ShortPsFrame(0x61, {1, 2, 3, 4}, true);
    const Bytes w = FrameEncoder::LongPsFrame(0x62, {5, 6, 7, 8, 9, 10, 11, 12}, true, 0xAB, 0xCD);
    const Bytes x = FrameEncoder::ShortPsFrame(0x63, {13, 14, 15, 16}, false);
    const Bytes y = FrameEncoder::LongPsFrame(0x65, {}, false);
    const Bytes a6 = FrameEncoder(0).L1FrameNoCheck({0x21, 0x22, 0x23, 0x24});
    const Bytes q = QbrFrame({0x31, 0x32, 0x33, 0x34});
    auto results = f.Words(Concat({v, w, x, y, a6, q}));
    for (int r : results)
        EXPECT_EQ(r, 0);
    EXPECT_EQ(f.out.trace, (std::vector<Bytes>{v, w, x, y, a6}));
    EXPECT_EQ(f.out.qbr, (std::vector<Bytes>{q}));
    // The message part is evaluated only when the check fails, so texts[0] is not read while the
    // list is empty.
    EXPECT_TRUE(f.out.texts.empty()) << f.out.texts[0];
}

TEST(FrameQueue, TwoFramesInOneCallAreEmittedInOrder) {
    Outputs out;
    g_out = &out;
    FrameQueue q(3, &out, OnTrace, &out, OnQbr, OnText);
    const Bytes a = FrameEncoder::ShortPsFrame(0x61, {1, 2, 3, 4}, true);
    const Bytes b = FrameEncoder::ShortPsFrame(0x62, {}, false);
    const Bytes both = Concat({a, b});
    int accepted = 0;
    bool completed = false, error = false;
    q.Feed(both.data(), static_cast<int>(both.size()), &accepted, &completed, &error);
    EXPECT_EQ(accepted, static_cast<int>(both.size()));
    EXPECT_TRUE(completed);
    EXPECT_FALSE(error);
    EXPECT_EQ(out.trace, (std::vector<Bytes>{a, b}));
    // Nothing stays buffered once the second frame, which has no payload, has been emitted.
    EXPECT_EQ(q.Fill(), 0);
}

// Each case carries one fault, and a null text means that some message must come but its wording
// is left open.
TEST(FrameQueue, ParserErrors) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* text;
    };
    // The correct header check is 0x56 ^ 0x04 ^ 0x61 = 0x33. Flipping it with 0x40 gives 0x73, and
    // the expected message shows both values.
    FrameFaults crc1;
    crc1.headerCheckXor = 0x40;
    FrameFaults crc2;
    crc2.sumXor = 0x01;
    // The bad-length cases have consistent check bytes, so the length is what fails: in the last
    // one 0x57 ^ 0x01 ^ 0x61 = 0x37.
    const Case cases[] = {
        {"short length", Bytes{0x56, 0x06, 0x61, uint8_t(0x56 ^ 0x06 ^ 0x61), 1, 2, 3, 4, 5, 6, 0, 0},
         "Queue 0x3: Length of SHORT PS incorrect\n"},
        {"crc1", FrameEncoder::ShortPsFrame(0x61, {1, 2, 3, 4}, true, crc1),
         "Queue 0x3: CRC1 error (0x33,0x73)\n"},
        {"crc2", FrameEncoder::ShortPsFrame(0x61, {1, 2, 3, 4}, true, crc2), nullptr},
        {"garbage", Bytes{0x11, 0x22, 0x33, 0x44},
         "Queue 0x3: Expect a header character but encounter unknown chars: 0x11\n"},
        {"too long", Bytes{0x57, 0x00, 0x00, 0x01, 0, 0, 0x61, 0x37}, nullptr},
    };
    for (const auto& c : cases) {
        Outputs out;
        g_out = &out;
        // A new queue for each case keeps bytes left by one error from reaching the next.
        FrameQueue q(3, &out, OnTrace, &out, OnQbr, OnText);
        int accepted = 0;
        bool completed = false, error = false;
        q.Feed(c.bytes.data(), static_cast<int>(c.bytes.size()), &accepted, &completed, &error);
        EXPECT_TRUE(error) << c.name;
        // Guards the texts[0] access below; a failure here ends the whole test, not just this
        // case.
        ASSERT_FALSE(out.texts.empty()) << c.name;
        if (c.text) {
            EXPECT_EQ(out.texts[0], c.text) << c.name;
        }
    }
}

TEST(FrameQueueSet, WrongShortLengthClearsAllQueues) {
    QueueFixture f;
    // The complete frame leaves nothing behind in queue 2, so the four bytes reported as cleared
    // are the header word in queue 1.
    f.Words(Concat({QueueWord(0xE5CF0000), QueueWord(2), FrameEncoder::ShortPsFrame(0x61, {}, false)}));
    f.Words(Concat({QueueWord(0xE5CF0000), QueueWord(1)}));
    // The header word alone triggers the error; the parser does not wait for the six announced
    // bytes.
    auto r = f.Words(Bytes{0x56, 0x06, 0x61, uint8_t(0x56 ^ 0x06 ^ 0x61)});
    EXPECT_EQ(r, (std::vector<int>{FrameQueueSet::kQueueError}));
    EXPECT_TRUE(f.Said("Queue 0x1: Length of SHORT PS incorrect\n"));
    EXPECT_TRUE(f.Said("Clear All Queues: 4 bytes.\n"));
    EXPECT_EQ(f.set.Queue(1)->Fill(), 0);
}

// The header's second-lowest byte gives the record length in words, after its top bit is set
// aside: 0xE5CF8203 announces two, 0xE5CF8304 three and 0xE5CF8103 one. The parameter word counts
// as the first of them.
TEST(FrameQueueSet, SideRecordsGoToTheRazeOutput) {
    QueueFixture f;
    // Type 4 with two words: the parameter word and one more.
    f.Words(Concat({QueueWord(0xE5CF8203), QueueWord(0x11111111), QueueWord(0x22222222)}));
    // Type 5 with the marker, three words.
    f.Words(Concat({QueueWord(0xE5CF8304), QueueWord(0x33333333), QueueWord(0xE5CF0000), QueueWord(0x44444444)}));
    // A one-word side record is complete with its parameter word.
    f.Words(Concat({QueueWord(0xE5CF8103), QueueWord(0x55555555)}));
    // Select with a side record: the queue id starts it.
    f.Words(Concat({QueueWord(0xE5CF0200), QueueWord(6), QueueWord(0x66666666)}));
    // Stops the test before the indexed reads below if a record is absent.
    ASSERT_EQ(f.out.raze.size(), 4u);
    EXPECT_EQ(f.out.raze[0], Concat({QueueWord(0x11111111), QueueWord(0x22222222)}));
    EXPECT_EQ(f.out.raze[1],
              Concat({Bytes{0xFC, 0xFD, 0xFE, 0xFF}, QueueWord(0x33333333), QueueWord(0xE5CF0000), QueueWord(0x44444444)}))
        << "the word right after the parameter is data even when it looks like a header";
    EXPECT_EQ(f.out.raze[2], QueueWord(0x55555555));
    EXPECT_EQ(f.out.raze[3], Concat({QueueWord(6), QueueWord(0x66666666)}));
    EXPECT_EQ(f.set.CurrentQueueId(), 6u);
    // After the one-word record the stream goes on normally.
    const Bytes v = FrameEncoder::ShortPsFrame(0x61, {1, 2, 3, 4}, true);
    f.Words(v);
    EXPECT_EQ(f.out.trace, (std::vector<Bytes>{v}));
}

TEST(PrimaryQueueFeeder, RecordsBecomeWordsAndFrames) {
    QueueFixture f;
    PrimaryQueueFeeder feeder(f.set, &f.out, OnTrace);
    const Bytes v = FrameEncoder::ShortPsFrame(0x61, {1, 2, 3, 4}, true);
    const Bytes stream = Concat({QueueWord(0xE5CF0000), QueueWord(4), v});
    // Words split across records.
    feeder.Feed(kQueuedData, stream.data(), 6);
    // Six bytes make one whole word, and the other two wait for the next record.
    EXPECT_EQ(feeder.Leftover(), 2u);
    feeder.Feed(kQueuedData, stream.data() + 6, static_cast<int>(stream.size()) - 6);
    EXPECT_EQ(feeder.Leftover(), 0u);
    EXPECT_EQ(f.out.trace, (std::vector<Bytes>{v}));

    // Emptied so that the indices below count only the frames the feeder makes itself.
    f.out.trace.clear();
    feeder.Feed(kQueuedLoss, nullptr, 0);
    const Bytes c3 = QueueWord(3), cffff = QueueWord(0xFFFF);
    // A count of 0xFFFF yields no frame: of the five records fed here, only the loss, the error
    // count of 3 and the overflow do.
    feeder.Feed(kQueuedErrorCount, cffff.data(), 4);
    feeder.Feed(kQueuedErrorCount, c3.data(), 4);
    feeder.Feed(kQueuedBufferOverflow, c3.data(), 4);
    feeder.Feed(kQueuedErrorCount, c3.data(), 2); // too short to carry a count
    ASSERT_EQ(f.out.trace.size(), 3u);
    EXPECT_EQ(f.out.trace[0], (Bytes{0x56, 0x00, 0xE1, 0xB7, 0x56, 0x00, 0xE1, 0xB7}));
    // The header check is 0x56 ^ 0x04 ^ 0xE2 = 0xB0, and the closing word is the header word XORed
    // with the payload word. The loss frame above has no payload, so its closing word equals its
    // header.
    EXPECT_EQ(f.out.trace[1], Concat({Bytes{0x56, 0x04, 0xE2, 0xB0}, QueueWord(3), QueueWord(0xB0E20456 ^ 3)}));
    EXPECT_EQ(f.out.trace[2], Concat({Bytes{0x56, 0x04, 0xE3, 0xB1}, QueueWord(3), QueueWord(0xB1E30456 ^ 3)}));

    // The time is stored lowest byte first, so 0x88 ends up as the lowest byte of the value.
    const Bytes t = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    feeder.Feed(kQueuedTime, t.data(), 8);
    EXPECT_EQ(RecordTimeOverride.load(), 0x1122334455667788ull);
    feeder.Feed(42, t.data(), 8); // other kinds are skipped
}

TEST(PrimaryQueueFeeder, MarkerSkipsBytesAndFaultyWordsShiftByOne) {
    QueueFixture f;
    PrimaryQueueFeeder feeder(f.set, &f.out, OnTrace);
    const Bytes v = FrameEncoder::ShortPsFrame(0x61, {1, 2, 3, 4}, true);
    // The marker, then a skip of three bytes, then a select of queue 0 and a frame.
    const Bytes stream =
        Concat({QueueWord(0xE5CFFEDC), QueueWord(0xE5CFFE03), Bytes{9, 9, 9}, QueueWord(0xE5CF0000), QueueWord(0), v});
    // The low byte of 0xE5CFFE03 is the number of bytes to skip. After the three 9s, words start
    // at offsets that are no longer multiples of four from the start of the stream.
    feeder.Feed(kQueuedData, stream.data(), static_cast<int>(stream.size()));
    EXPECT_EQ(f.out.trace, (std::vector<Bytes>{v}));

    // One stray byte before a frame: the error realigns the words byte by byte.
    QueueFixture g;
    PrimaryQueueFeeder realign(g.set, &g.out, OnTrace);
    // The first word begins with 0x00 and fails; moving on by one byte puts the frame's header at
    // the start of a word. The three zeros complete the last word of the unshifted stream, and
    // after the shift they are too few to form another.
    const Bytes shifted = Concat({Bytes{0x00}, v, Bytes{0, 0, 0}});
    realign.Feed(kQueuedData, shifted.data(), static_cast<int>(shifted.size()));
    EXPECT_EQ(g.out.trace, (std::vector<Bytes>{v}));
}
