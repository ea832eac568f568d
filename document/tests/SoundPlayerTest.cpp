/*
 * Runs the sound player on real wave files against outputs that record what they are given, so
 * order, chunk sizes and timing can be checked without a sound device. The player works on a
 * thread of its own, so a test waits for idle or for a number of log entries before it reads
 * results. NullSoundOutput serves where chunks may finish by themselves, GatedOutput where the
 * test must hold the player at an exact point. Later tests go in through SoundEffects and the
 * document, following a record from rule to started sound.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "CWaveOut.h"
#include "DecodedRecords.h"
#include "DocTestSupport.h"
#include "RegData.h"
#include "SoundEffects.h"
#include "TempDir.h"

namespace {

using namespace std::chrono_literals;
using Event = NullSoundOutput::Event;

// Upper bound for one wait. WaitForLog returns as soon as its condition holds, so a long limit
// costs time only in a failing run.
constexpr auto kDeadline = 20s;

// A sound file of size data bytes (mono, 16-bit: block align 2).
std::string WriteSound(const TempDir& dir, const std::string& name, size_t size, uint8_t seed) {
    CWave wave;
    wave.SetFormat(WaveFormat{1, 1, 8000, 16000, 2, 16});
    std::vector<uint8_t> data(size);
    // The i >> 8 term makes the chunks tell apart: i * 31 alone is 0 modulo 256 at each multiple
    // of 4096, so each chunk would begin with the same byte. With it the first bytes rise by 16
    // per chunk, for seed 1: 1, 17, 33, 49, 65.
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(seed + i * 31 + (i >> 8));
    wave.SetData(data.data(), data.size());
    const std::string path = dir.File(name);
    EXPECT_TRUE(wave.SaveFile(path));
    return path;
}

std::vector<uint8_t> DataOf(const std::string& path) {
    CWave wave;
    EXPECT_TRUE(wave.LoadFile(path));
    // Copied out because the buffer belongs to the wave, which ends with this function.
    return std::vector<uint8_t>(wave.GetData(), wave.GetData() + wave.GetDataSize());
}

// The player owns its output; the test keeps the real one beyond the player.
class SharedOutput : public SoundOutput {
public:
    explicit SharedOutput(std::shared_ptr<SoundOutput> to) : to_(std::move(to)) {}
    bool CanPlay(const WaveFormat& format) override { return to_->CanPlay(format); }
    bool Open(const WaveFormat& format) override { return to_->Open(format); }
    bool Write(const uint8_t* data, size_t size) override { return to_->Write(data, size); }
    int WaitDone(int timeoutMs) override { return to_->WaitDone(timeoutMs); }
    void Stop() override { to_->Stop(); }
    void Close() override { to_->Close(); }

private:
    std::shared_ptr<SoundOutput> to_;
};

template <class Output> SoundOutputFactory Sharing(const std::shared_ptr<Output>& output) {
    // The lambda holds its own share of the output, so each wrapper it makes forwards to the same
    // object and one log covers them.
    return [output] { return std::make_unique<SharedOutput>(output); };
}

// The size gives seven full chunks and a rest of 1000 bytes, an even total that needs no padding
// to the block align of 2.
TEST(SoundPlayer, PlaysChunksOf4096BytesInOrderWithAtMostThreeQueued) {
    TempDir dir;
    const std::string path = WriteSound(dir, "long.wav", 4096 * 7 + 1000, 3);
    auto output = std::make_shared<NullSoundOutput>(true);
    {
        // Lives in an inner block so that its destructor has run before the last check looks for
        // Close.
        CWaveOut player(Sharing(output));
        player.PlayFile(path);
        ASSERT_TRUE(player.WaitIdle(kDeadline));
        EXPECT_EQ(player.SoundsStarted(), 1u);

        EXPECT_EQ(output->Bytes(), DataOf(path));
        std::vector<size_t> chunks;
        int most = 0;
        for (const Event& e : output->Events()) {
            most = std::max(most, e.inFlight);
            if (e.kind == Event::Write)
                chunks.push_back(e.size);
        }
        EXPECT_EQ(chunks, (std::vector<size_t>{4096, 4096, 4096, 4096, 4096, 4096, 4096, 1000}));
        EXPECT_EQ(most, 3);
        const std::vector<Event> events = output->Events();
        ASSERT_GE(events.size(), 4u);
        EXPECT_EQ(events[0].kind, Event::Open);
        // Open is event 0 and the writes 1 to 3 raise the count in flight to 3. The player must
        // then see a Done, which lowers it to 2, before it writes a fourth chunk.
        EXPECT_EQ(events[3], (Event{Event::Write, 4096, 3}));
        EXPECT_EQ(events[4], (Event{Event::Done, 0, 2}));
        // Idle means the last chunk has finished, not merely been written: nothing is in flight
        // any more.
        EXPECT_EQ(events.back(), (Event{Event::Done, 0, 0}));
        EXPECT_EQ(output->LastFormat(), (WaveFormat{1, 1, 8000, 16000, 2, 16}));
    }
    // The device stayed open after the sound; the player closed it at its end.
    EXPECT_EQ(output->Events().back().kind, Event::Close);
}

TEST(SoundPlayer, ASoundUnder4096BytesGoesInOneChunk) {
    TempDir dir;
    const std::string path = WriteSound(dir, "short.wav", 1500, 9);
    auto output = std::make_shared<NullSoundOutput>(true);
    CWaveOut player(Sharing(output));
    player.PlayFile(path);
    ASSERT_TRUE(player.WaitIdle(kDeadline));
    const std::vector<Event> events = output->Events();
    // Open, one Write and one Done.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], (Event{Event::Write, 1500, 1}));
    EXPECT_EQ(output->Bytes(), DataOf(path));
}

TEST(SoundPlayer, MissingOrBrokenSoundsPlayNothing) {
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.File("broken.wav"), "RIFF\x04\0\0\0WAVE"));
    auto output = std::make_shared<NullSoundOutput>(true);
    CWaveOut player(Sharing(output));
    // The third path is a folder. Waiting for idle after each request keeps the next one from
    // replacing it before it was tried.
    for (const std::string& path : {dir.File("none.wav"), dir.File("broken.wav"), dir.Path()}) {
        player.PlayFile(path);
        ASSERT_TRUE(player.WaitIdle(kDeadline));
    }
    EXPECT_EQ(player.SoundsStarted(), 0u);
}

// Chunks finish only when the test lets them; Write may be held up too.
class GatedOutput : public SoundOutput {
public:
    bool CanPlay(const WaveFormat&) override { return true; }
    bool Open(const WaveFormat&) override { return Log("open"); }
    bool Write(const uint8_t* data, size_t) override {
        std::unique_lock<std::mutex> guard(lock_);
        // Logged and announced before the wait below, so a test can tell from the log that the
        // player now sits inside a held Write. The first byte identifies the chunk.
        log_.push_back("write " + std::to_string(data[0]));
        changed_.notify_all();
        // The wait gives up lock_ while it blocks; otherwise HoldWrites could never get in to
        // release it.
        changed_.wait(guard, [this] { return !holdWrites_; });
        return true;
    }
    int WaitDone(int timeoutMs) override {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return finishable_ > 0; });
        // Hands over everything finished since the last call and resets the count, so no chunk is
        // reported twice. A timeout yields 0.
        const int done = finishable_;
        finishable_ = 0;
        return done;
    }
    void Stop() override { Log("stop"); }
    void Close() override { Log("close"); }

    void Finish(int chunks) {
        std::lock_guard<std::mutex> guard(lock_);
        // Adds up, so a Finish that comes before the player waits is not lost.
        finishable_ += chunks;
        changed_.notify_all();
    }
    void HoldWrites(bool hold) {
        std::lock_guard<std::mutex> guard(lock_);
        holdWrites_ = hold;
        changed_.notify_all();
    }
    bool WaitForLog(size_t entries) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, kDeadline, [&] { return log_.size() >= entries; });
    }
    std::vector<std::string> LogCopy() {
        std::lock_guard<std::mutex> guard(lock_);
        return log_;
    }

private:
    // Takes lock_ itself, so Write, which already holds that lock, must append to log_ directly.
    // The constant true lets Open return the result.
    bool Log(const std::string& entry) {
        std::lock_guard<std::mutex> guard(lock_);
        log_.push_back(entry);
        changed_.notify_all();
        return true;
    }

    // Guards the log, the count and the hold flag. The player and the test wait on the same
    // condition variable for different things, hence notify_all throughout.
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> log_;
    int finishable_ = 0;
    bool holdWrites_ = false;
};

TEST(SoundPlayer, ANewSoundStopsTheOneQueuedAndTheNewestRequestWins) {
    TempDir dir;
    const std::string first = WriteSound(dir, "first.wav", 4096 * 10, 1);
    const std::string second = WriteSound(dir, "second.wav", 4096 * 2, 100);
    const std::string third = WriteSound(dir, "third.wav", 100, 200);
    auto output = std::make_shared<GatedOutput>();
    CWaveOut player(Sharing(output));
    player.PlayFile(first);
    ASSERT_TRUE(output->WaitForLog(4)); // open and three chunks, none finished
    EXPECT_TRUE(player.IsPlaying());
    output->Finish(1);
    ASSERT_TRUE(output->WaitForLog(5)); // one more chunk takes the free place

    // Two requests while the first sound plays: the later replaces the waiting one.
    output->HoldWrites(true);
    output->Finish(1);
    ASSERT_TRUE(output->WaitForLog(6));
    player.PlayFile(second);
    player.PlayFile(third);
    output->HoldWrites(false);
    // Six entries so far, then stop, close, open and the single chunk of the third sound.
    ASSERT_TRUE(output->WaitForLog(10));
    output->Finish(1);
    ASSERT_TRUE(player.WaitIdle(kDeadline));

    const std::vector<std::string> expected = {
        "open",          "write " + std::to_string(DataOf(first)[0]),
        "write " + std::to_string(DataOf(first)[4096]), "write " + std::to_string(DataOf(first)[8192]),
        "write " + std::to_string(DataOf(first)[12288]), "write " + std::to_string(DataOf(first)[16384]),
        "stop",          "close",
        "open",          "write " + std::to_string(DataOf(third)[0])};
    std::vector<std::string> log = output->LogCopy();
    ASSERT_GE(log.size(), expected.size());
    // Whatever is logged after the tenth entry, such as a later close, is not compared.
    log.resize(expected.size());
    EXPECT_EQ(log, expected);
}

TEST(SoundPlayer, ADeviceThatNeverTakesAChunkDoesNotHoldUpTheRecordThread) {
    TempDir dir;
    const std::string chime = WriteSound(dir, "chime.wav", 4096 * 4, 5);
    auto output = std::make_shared<GatedOutput>();
    output->HoldWrites(true);
    // No name tables are supplied, so SOMETHING in the rule below stays unknown and gets the id
    // -99, the one the record carries.
    SoundEffects effects([](const std::string&) {}, [] { return SoundRuleNames{}; },
                         Sharing(output));
    effects.SetSoundFolder(dir.Path() + "/");
    ASSERT_TRUE(WriteWholeFile(dir.File("rules.ini"), "[Event]\nAny = [SOMETHING] TRUE chime\n"));
    ASSERT_TRUE(effects.Import(dir.File("rules.ini")));
    effects.SetPlaying(true);

    PS_Trc_Prim record;
    record.kind = kPsPrimitive;
    record.msgId = static_cast<uint32_t>(-99);
    effects.PlaySoundForRecord(record);
    ASSERT_TRUE(output->WaitForLog(2)); // the player is stuck in its first write
    // Every further record returns although the device takes nothing.
    for (int i = 0; i < 1000; ++i)
        effects.PlaySoundForRecord(record);
    EXPECT_TRUE(effects.Player().IsPlaying());
    // The held Write has to return before the player can react to the switch-off. Finish is not
    // called here, so the sound cannot end through completed chunks.
    output->HoldWrites(false);
    effects.SetPlaying(false);
    ASSERT_TRUE(effects.Player().WaitIdle(kDeadline));
}

class SoundDocHost : public LumbrixDocHost {
public:
    RegData& Settings() override { return settings; }
    int LoggingMode() const override { return 1; }
    // Kept so the test can assert that loading and playing showed no message.
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void SetMainWindowText(const std::string&) override {}
    RegData settings;
    std::vector<std::string> messages;
};

TEST(SoundPlayer, TheDocumentMatchesRecordsByTheNamesOfItsDatabase) {
    TempDir dir;
    SoundDocHost host;
    auto doc = NewSampleDoc(host);
    int32_t setup = 0;
    // The id comes from the sample database, so the test does not depend on its number.
    ASSERT_TRUE(doc->Engine().primaryDb.GetMsgTypeEnum()->GetValue("MSG_ID_CC_SETUP_REQ", setup));
    WriteSound(dir, "ring.wav", 3000, 1);
    ASSERT_TRUE(WriteWholeFile(dir.File("Sound.ini"), "[Trace]\nCall = [MSG_ID_CC_SETUP_REQ] TRUE ring\n"));
    doc->Sounds().SetSoundFolder(dir.Path() + "/");
    doc->Sounds().SetSettingsPath(dir.File("Sound.ini"));
    ASSERT_TRUE(doc->LoadSoundEffectRules());
    doc->Sounds().SetPlaying(true);

    PS_Trc_Prim record;
    record.kind = kPsPrimitive;
    record.msgId = static_cast<uint32_t>(setup);
    // Matching alone starts nothing: after this call and the next the count is 1.
    EXPECT_EQ(doc->Sounds().MatchRecord(record), dir.File("ring.wav"));
    doc->PlaySoundForRecord(record);
    ASSERT_TRUE(doc->Sounds().Player().WaitIdle(kDeadline));
    EXPECT_EQ(doc->Sounds().Player().SoundsStarted(), 1u);
    EXPECT_TRUE(host.messages.empty());
}

} // namespace
