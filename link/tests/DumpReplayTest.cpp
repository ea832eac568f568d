// A recorded stream plays back through the unchanged splitter.
#include <gtest/gtest.h>

#include <thread>

#include "ClockedModule.h"
#include "DumpFileBuf.h"
#include "FrameEncoder.h"
#include "ModuleThread.h"
#include "RecordTime.h"
#include "TempDir.h"
#include "commFrame.h"

namespace {

// Ends the splitter's run when the replay is exhausted, as the channel does.
class EndingSource : public BufBase {
public:
    // Keeps references only, so the dump and the splitter must outlive this object.
    EndingSource(DumpFileBuf& dump, commFrame& splitter) : dump_(dump), splitter_(splitter) {}
    int ReadSome(unsigned char* dest, int max) override {
        const int n = dump_.ReadSome(dest, max);
        // A zero read alone is passed on without a stop, because more data may follow. Without the
        // stop at the true end, Run would have no reason to return.
        if (n == 0 && dump_.IsEof())
            splitter_.RequestStop();
        return n;
    }
    FileTime LastReadTime() const override { return dump_.LastReadTime(); }

private:
    DumpFileBuf& dump_;
    commFrame& splitter_;
};

// Filled by the callbacks on the splitter's thread and read by the test only after that thread has
// been joined.
struct Seen {
    std::vector<std::pair<Bytes, FileTime>> l1;
    std::vector<std::pair<uint8_t, Bytes>> ps;
    std::vector<FileTime> psTimes;
    std::vector<std::string> errors;
};
} // namespace

TEST(DumpReplay, RecordedFramesComeBackThroughTheSplitterWithTheirTimes) {
    TempDir dir;
    const std::string path = dir.File("run.dmp");
    FrameEncoder enc(2); // escapes of alphabet 2 in the recording
    // 0x11 and 0x13 are XON and XOFF, which must not appear raw on a line with software flow
    // control, so the payload makes the escaping do real work.
    const Bytes l1a{0x01, 0x11, 0x13, 0x77, 0xA5};
    const Bytes l1b{0x42};
    const Bytes ps{0x55, 0x5A, 0x00, 0x10};
    {
        ACircularBufEx ring;
        ASSERT_TRUE(ring.Init(64, 1));
        ClockedModule m;
        ASSERT_EQ(m.Start(&ring, false, true, path, false, 2, 0), ModuleThread::kOpened);
        // The two bytes between the frames belong to neither; the splitter has to skip them
        // without reporting an error.
        const Bytes first = Concat({enc.L1Frame(l1a), {0x00, 0x13}, enc.PsFrame(0x60, ps)});
        // The recording is cut in the middle of a frame: the splitter must not care.
        m.Chunk(Bytes(first.begin(), first.begin() + 4), 5000);
        // This chunk holds the rest of the first L1 frame and the whole PS frame, so both are
        // expected to carry 6000 and not 5000.
        m.Chunk(Bytes(first.begin() + 4, first.end()), 6000);
        m.Chunk(enc.L1Frame(l1b), 7000);
        ASSERT_TRUE(m.CloseDump());
    }

    DumpFileBuf dump;
    commFrame splitter;
    Seen seen;
    // Open stores the recorded mode straight into the splitter's slot, so it has to come before
    // Run starts decoding.
    ASSERT_TRUE(dump.Open(path, splitter.EscapeModeSlot(), 0));
    EndingSource source(dump, splitter);
    // The callbacks capture nothing and reach Seen through ctx. They copy the frame bytes and ask
    // for the receive time while the frame is being delivered.
    auto onL1 = [](const uint8_t* p, int n, void* ctx) {
        static_cast<Seen*>(ctx)->l1.emplace_back(Bytes(p, p + n), FrameReceiveTime());
    };
    auto onPs = [](const uint8_t* type, const uint8_t* p, int n, void* ctx) {
        static_cast<Seen*>(ctx)->ps.emplace_back(*type, Bytes(p, p + n));
        static_cast<Seen*>(ctx)->psTimes.push_back(FrameReceiveTime());
    };
    auto onError = [](const std::string& text, void* ctx) {
        static_cast<Seen*>(ctx)->errors.push_back(text);
    };
    ASSERT_TRUE(splitter.Setup(&source, onL1, onError, &seen, onPs, onError, &seen, 0, false, false));
    // Run returns once EndingSource has requested the stop. The join that follows also makes
    // everything written to seen visible to the checks below.
    std::thread runner([&] { splitter.Run(); });
    runner.join();

    EXPECT_EQ(splitter.EscapeMode(), 2) << "the recording's flow-control mode reached the splitter";
    EXPECT_TRUE(seen.errors.empty()) << (seen.errors.empty() ? "" : seen.errors[0]);
    ASSERT_EQ(seen.l1.size(), 2u);
    EXPECT_EQ(seen.l1[0].first, l1a);
    EXPECT_EQ(seen.l1[0].second, 6000u) << "the frame ended in the chunk received at 6000";
    EXPECT_EQ(seen.l1[1].first, l1b);
    EXPECT_EQ(seen.l1[1].second, 7000u);
    ASSERT_EQ(seen.ps.size(), 1u);
    EXPECT_EQ(seen.ps[0].first, 0x60);
    EXPECT_EQ(seen.ps[0].second, ps);
    EXPECT_EQ(seen.psTimes[0], 6000u) << "the frame completed in the chunk received at 6000";
}
