// Receive times from the transport to the splitter's callbacks: each frame is
// handed on with the time of its last byte, live (ring buffer) and in the
// replay of the dump written beside it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ACircularBufEx.h"
#include "ClockedModule.h"
#include "DumpFileBuf.h"
#include "FrameEncoder.h"
#include "RecordTime.h"
#include "TempDir.h"
#include "commFrame.h"

namespace {

// A source over another one: reads of at most `most` bytes; the run ends
// once the inner source is dry (a ring) or exhausted (a dump).
class CutSource : public BufBase {
public:
    CutSource(BufBase& inner, commFrame& splitter, int most, const DumpFileBuf* dump = nullptr)
        : inner_(inner), splitter_(splitter), most_(most), dump_(dump) {}
    int ReadSome(unsigned char* dest, int maxCount) override {
        const int n = inner_.ReadSome(dest, maxCount < most_ ? maxCount : most_);
        if (n == 0 && (!dump_ || dump_->IsEof()))
            splitter_.RequestStop();
        return n;
    }
    FileTime LastReadTime() const override { return inner_.LastReadTime(); }

private:
    BufBase& inner_;
    commFrame& splitter_;
    int most_;
    const DumpFileBuf* dump_;
};

// Every callback as "<kind> <time>".
struct TimeSeen {
    std::vector<std::string> events;
    void Add(const char* kind) {
        events.push_back(std::string(kind) + " " + std::to_string(FrameReceiveTime()));
    }
    static void OnL1(const uint8_t*, int, void* c) { static_cast<TimeSeen*>(c)->Add("L1"); }
    static void OnPs(const uint8_t*, const uint8_t*, int, void* c) { static_cast<TimeSeen*>(c)->Add("PS"); }
    static void OnError(const std::string&, void* c) { static_cast<TimeSeen*>(c)->Add("ERR"); }
    static void OnAsm(const uint8_t*, int, void* c) { static_cast<TimeSeen*>(c)->Add("BUS"); }
};

std::vector<std::string> Split(BufBase& inner, int most, bool busMonitorDetection, uint8_t escapeMode = 0,
                               DumpFileBuf* dump = nullptr) {
    commFrame splitter;
    TimeSeen seen;
    CutSource source(inner, splitter, most, dump);
    splitter.SetAsmOutputs(busMonitorDetection, &TimeSeen::OnAsm, nullptr, &seen, nullptr, nullptr, nullptr);
    EXPECT_TRUE(splitter.Setup(&source, &TimeSeen::OnL1, &TimeSeen::OnError, &seen, &TimeSeen::OnPs, &TimeSeen::OnError,
                               &seen, escapeMode, false, false));
    splitter.Run();
    EXPECT_EQ(FrameReceiveTime(), 0u) << "no time is left behind after the run";
    return seen.events;
}

const FrameEncoder kEncoder(0);
const Bytes kL1a = kEncoder.L1Frame({0x01, 0x02, 0x03});
const Bytes kTimePs = kEncoder.PsFrame(0x60, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
const Bytes kL1b = kEncoder.L1Frame({0x07});
const Bytes kBus = FrameEncoder::BusMonitorRecord(0x01, 0x02, 0xC2, {1, 2, 3, 4, 5, 6, 7, 8});
const Bytes kSpoiled = [] {
    FrameFaults f;
    f.checkXor = 0x5C;
    return kEncoder.PsFrame(0x60, {0x11, 0x22}, f);
}();

} // namespace

// Chunks: t=100 holds the first L1 frame and half of the PS frame, t=200 the
// rest of the PS frame and the first byte of the second L1 frame, t=300 the
// rest of it, a bus-monitor record and a spoiled PS frame. A frame takes the
// time of the chunk that completed it, whatever the reads look like and also
// while the bus-monitor detection reads ahead.
TEST(FrameReceiveTime, FramesTakeTheTimeOfTheirLastByte) {
    const size_t half = kTimePs.size() / 2;
    struct Chunk {
        Bytes bytes;
        FileTime time;
    };
    const std::vector<Chunk> chunks = {
        {Concat({kL1a, Bytes(kTimePs.begin(), kTimePs.begin() + static_cast<long>(half))}), 100},
        {Concat({Bytes(kTimePs.begin() + static_cast<long>(half), kTimePs.end()),
                 Bytes(kL1b.begin(), kL1b.begin() + 1)}),
         200},
        {Concat({Bytes(kL1b.begin() + 1, kL1b.end()), kBus, kSpoiled}), 300},
    };
    for (bool detection : {false, true}) {
        for (int most : {1, 2, 5, 65536}) {
            ACircularBufEx ring;
            ASSERT_TRUE(ring.Init(256, 1));
            for (const Chunk& p : chunks)
                ASSERT_TRUE(ring.Write(p.bytes.data(), static_cast<int>(p.bytes.size()), p.time));
            std::vector<std::string> expected = {"L1 100", "PS 200", "L1 300"};
            if (detection)
                expected.push_back("BUS 300");
            expected.push_back("ERR 300");
            EXPECT_EQ(Split(ring, most, detection), expected)
                << "reads of " << most << ", detection " << detection;
        }
    }
}

// The transport gives each received chunk one time for the dump's index and
// for the ring: splitting the live ring and replaying the dump hand every
// frame on with the same time, though the dump is read in other chunks.
TEST(FrameReceiveTime, LiveRingAndDumpReplayAgree) {
    TempDir dir;
    const std::string path = dir.File("live.dmp");
    FrameEncoder enc(2);
    Bytes stream;
    for (int k = 0; k < 40; ++k) {
        const Bytes l1 = enc.L1Frame(Bytes(static_cast<size_t>(1 + k % 9), static_cast<uint8_t>(0x11 + k)));
        const Bytes ps =
            enc.PsFrame(0x60, Bytes(static_cast<size_t>(3 + k % 5), static_cast<uint8_t>(0x77 - k)));
        stream.insert(stream.end(), l1.begin(), l1.end());
        stream.insert(stream.end(), ps.begin(), ps.end());
    }
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(static_cast<int>(stream.size()) + 1, 1));
    ClockedModule m;
    ASSERT_EQ(m.Start(&ring, true, true, path, false, 2, 0), ModuleThread::kOpened);
    // Chunks of 1 to 13 bytes; the clock moves on after every second chunk.
    size_t at = 0;
    FileTime clock = 5000;
    for (int k = 0; at < stream.size(); ++k) {
        const size_t n = std::min(stream.size() - at, static_cast<size_t>(1 + (k * 7) % 13));
        ASSERT_TRUE(m.Chunk(stream.data() + at, n, clock));
        at += n;
        if (k % 2)
            clock += 10000;
    }
    ASSERT_TRUE(m.CloseDump());
    const std::vector<std::string> live = Split(ring, 65536, false, 2);
    ASSERT_EQ(live.size(), 80u);
    EXPECT_EQ(live.front(), "L1 5000");
    std::set<std::string> times;
    for (const std::string& e : live)
        times.insert(e.substr(e.find(' ')));
    EXPECT_GT(times.size(), 20u) << "the frames span many receive times";

    for (int most : {3, 65536}) {
        DumpFileBuf dump;
        uint8_t mode = 0;
        ASSERT_TRUE(dump.Open(path, &mode, 0));
        EXPECT_EQ(Split(dump, most, false, 2, &dump), live) << "reads of " << most;
    }
    RecordTimeOverride = 0;
}
