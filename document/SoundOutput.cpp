/*
 * Provides the silent output and the process-wide choice of which output gets made. The silent one
 * counts chunks in flight: Write raises the count, WaitDone lowers it by one, and Open, Stop and
 * Close reset it. Its mutex covers the count and the recording, so another thread can read copies
 * while a player runs.
 */
#include "SoundOutput.h"

#include <utility>

namespace {
std::mutex& FactoryLock() {
    static std::mutex lock;
    return lock;
}
SoundOutputFactory& Factory() {
    static SoundOutputFactory factory;
    return factory;
}
} // namespace

bool NullSoundOutput::CanPlay(const WaveFormat& format) {
    return format.blockAlign != 0 && format.channels != 0;
}

bool NullSoundOutput::Open(const WaveFormat& format) {
    std::lock_guard<std::mutex> guard(lock_);
    format_ = format;
    inFlight_ = 0;
    Record(Event::Open);
    return true;
}

bool NullSoundOutput::Write(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> guard(lock_);
    ++inFlight_;
    if (recording_)
        bytes_.insert(bytes_.end(), data, data + size);
    Record(Event::Write, size);
    return true;
}

// The time-out is ignored, since nothing is ever waited for. After two Writes, three calls return
// 1, 1 and 0.
int NullSoundOutput::WaitDone(int) {
    std::lock_guard<std::mutex> guard(lock_);
    if (inFlight_ == 0)
        return 0;
    --inFlight_;
    Record(Event::Done);
    return 1;
}

void NullSoundOutput::Stop() {
    std::lock_guard<std::mutex> guard(lock_);
    inFlight_ = 0;
    Record(Event::Stop);
}

void NullSoundOutput::Close() {
    std::lock_guard<std::mutex> guard(lock_);
    inFlight_ = 0;
    Record(Event::Close);
}

// Callers hold lock_, which is not recursive, and change inFlight_ first so that the event carries
// the new count.
void NullSoundOutput::Record(Event::Kind kind, size_t size) {
    if (recording_)
        events_.push_back(Event{kind, size, inFlight_});
}

std::vector<NullSoundOutput::Event> NullSoundOutput::Events() const {
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
}

std::vector<uint8_t> NullSoundOutput::Bytes() const {
    std::lock_guard<std::mutex> guard(lock_);
    return bytes_;
}

WaveFormat NullSoundOutput::LastFormat() const {
    std::lock_guard<std::mutex> guard(lock_);
    return format_;
}

void SetSoundOutputFactory(SoundOutputFactory factory) {
    std::lock_guard<std::mutex> guard(FactoryLock());
    Factory() = std::move(factory);
}

std::unique_ptr<SoundOutput> MakeSoundOutput() {
    SoundOutputFactory factory;
    {
        // Only the copy happens under the lock; a factory that itself calls SetSoundOutputFactory
        // would otherwise deadlock.
        std::lock_guard<std::mutex> guard(FactoryLock());
        factory = Factory();
    }
    std::unique_ptr<SoundOutput> output = factory ? factory() : nullptr;
    // A factory that returns null also ends here, so callers always get an output.
    return output ? std::move(output) : std::make_unique<NullSoundOutput>();
}
