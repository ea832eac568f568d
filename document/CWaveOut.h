#pragma once
// The sound player: a thread of its own that loads a sound file and plays it
// through a SoundOutput in chunks of 4096 bytes, keeping three chunks queued
// in the device until the sound ends. Requests come from any thread and
// return at once: the newest request replaces one still waiting, and a new
// sound stops the one playing. The device stays open after a sound and is
// closed when the next sound starts or the player goes.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "AThread.h"
#include "SoundOutput.h"

class CWaveOut : private AThread {
public:
    static constexpr size_t kChunkSize = 4096;
    static constexpr int kChunksInFlight = 3;

    // The output is made on the player thread when the first sound plays.
    explicit CWaveOut(SoundOutputFactory makeOutput = MakeSoundOutput);
    ~CWaveOut() override;

    // Plays the sound file at path (silently nothing when it is missing, not
    // a sound this reader takes, or the device refuses it).
    void PlayFile(const std::string& path);
    // Ends the sound playing and drops a waiting request.
    void StopPlaying();
    bool IsPlaying() const;
    // Waits up to timeout until no request waits and no sound plays.
    bool WaitIdle(std::chrono::milliseconds timeout) const;
    // Sounds whose playing began (the device took the format).
    uint64_t SoundsStarted() const;

private:
    // How long the player waits for the device before it looks for new requests.
    static constexpr int kPollMs = 20;

    int Run() override;
    void Stop() override;
    void PlayOne(const std::string& path);
    bool Interrupted() const;

    SoundOutputFactory makeOutput_;
    std::unique_ptr<SoundOutput> output_; // the player thread's
    bool opened_ = false;                 // the player thread's

    mutable std::mutex lock_;
    std::condition_variable wake_;
    mutable std::condition_variable idle_;
    std::optional<std::string> pending_;
    bool started_ = false;
    bool stop_ = false;
    bool stopSound_ = false;
    bool playing_ = false;
    uint64_t soundsStarted_ = 0;
};
