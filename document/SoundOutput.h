#pragma once
// Where the sound alerts go: a sound device that is opened with a format,
// takes chunks of sample data, and reports when chunks have been played. The
// player (CWaveOut) calls it from its own thread only. The program installs
// a device of the system (SetSoundOutputFactory); without one, and in tests,
// the null output plays nothing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CWave.h"

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // True when the device can play this format (nothing is opened).
    virtual bool CanPlay(const WaveFormat& format) = 0;
    virtual bool Open(const WaveFormat& format) = 0;
    // Queues one chunk; the bytes stay valid until the chunk is reported
    // played or the output is stopped. False when the device refuses it.
    virtual bool Write(const uint8_t* data, size_t size) = 0;
    // Waits at most timeoutMs for queued chunks to finish; how many finished
    // since the last call (0 on time-out). A device that failed counts every
    // queued chunk as finished.
    virtual int WaitDone(int timeoutMs) = 0;
    // Drops the chunks not yet played.
    virtual void Stop() = 0;
    virtual void Close() = 0;
};

// Plays nothing, at once: every Write finishes with the next WaitDone, one
// chunk per call. With recording on it keeps what it was given.
class NullSoundOutput : public SoundOutput {
public:
    struct Event {
        enum Kind { Open, Write, Done, Stop, Close } kind;
        size_t size = 0;   // Write: the chunk's bytes
        int inFlight = 0;  // chunks queued and not finished after the event
        bool operator==(const Event&) const = default;
    };

    explicit NullSoundOutput(bool recording = false) : recording_(recording) {}

    bool CanPlay(const WaveFormat& format) override;
    bool Open(const WaveFormat& format) override;
    bool Write(const uint8_t* data, size_t size) override;
    int WaitDone(int timeoutMs) override;
    void Stop() override;
    void Close() override;

    // What was recorded so far (copies; safe from any thread).
    std::vector<Event> Events() const;
    std::vector<uint8_t> Bytes() const;
    WaveFormat LastFormat() const;

private:
    void Record(Event::Kind kind, size_t size = 0);

    const bool recording_;
    mutable std::mutex lock_;
    int inFlight_ = 0;
    std::vector<Event> events_;
    std::vector<uint8_t> bytes_;
    WaveFormat format_;
};

// The output made for each document's sound player.
using SoundOutputFactory = std::function<std::unique_ptr<SoundOutput>()>;
// Installs the program's device; an empty factory restores the null output.
void SetSoundOutputFactory(SoundOutputFactory factory);
std::unique_ptr<SoundOutput> MakeSoundOutput();
