/*
 * Callers and the player thread meet in a one-request slot, pending_, guarded by lock_. PlayFile
 * fills the slot, Run empties it and hands the path to PlayOne, which asks Interrupted between
 * rounds of writing whether to give up the sound. wake_ signals a request or the end, idle_ a
 * change WaitIdle may be waiting for. The lock is not held while a sound loads or plays, so
 * callers need not wait for the device.
 */
#include "CWaveOut.h"

#include <algorithm>
#include <filesystem>
#include <utility>

CWaveOut::CWaveOut(SoundOutputFactory makeOutput) : makeOutput_(std::move(makeOutput)) {}

CWaveOut::~CWaveOut() {
    Stop();
}

void CWaveOut::Stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    Join();
}

void CWaveOut::PlayFile(const std::string& path) {
    bool start = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stop_)
            return;
        pending_ = path;
        // A sound cut off by StopPlaying still ends although the flag is cleared here, because the
        // filled slot also makes Interrupted true.
        stopSound_ = false;
        start = !started_;
        started_ = true;
    }
    // started_ was set under the lock, so two callers cannot both start the thread. A failed start
    // takes it back, and the next PlayFile tries again.
    if (start && !Start()) {
        std::lock_guard<std::mutex> guard(lock_);
        started_ = false;
        pending_.reset();
        idle_.notify_all();
        return;
    }
    wake_.notify_all();
}

void CWaveOut::StopPlaying() {
    std::lock_guard<std::mutex> guard(lock_);
    pending_.reset();
    stopSound_ = true;
    idle_.notify_all();
}

bool CWaveOut::IsPlaying() const {
    std::lock_guard<std::mutex> guard(lock_);
    return playing_;
}

bool CWaveOut::WaitIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> guard(lock_);
    return idle_.wait_for(guard, timeout, [this] { return !pending_ && !playing_; });
}

uint64_t CWaveOut::SoundsStarted() const {
    std::lock_guard<std::mutex> guard(lock_);
    return soundsStarted_;
}

bool CWaveOut::Interrupted() const {
    std::lock_guard<std::mutex> guard(lock_);
    return stop_ || stopSound_ || pending_.has_value();
}

int CWaveOut::Run() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stop_ || pending_.has_value(); });
        if (stop_)
            break;
        const std::string path = std::move(*pending_);
        // A moved-from optional still holds a value, which would make Interrupted end the new
        // sound at once.
        pending_.reset();
        stopSound_ = false;
        playing_ = true;
        guard.unlock();
        PlayOne(path);
        guard.lock();
        playing_ = false;
        idle_.notify_all();
    }
    guard.unlock();
    if (opened_)
        output_->Close();
    opened_ = false;
    return 0;
}

void CWaveOut::PlayOne(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return;
    CWave wave;
    if (!wave.LoadFile(path))
        return;
    if (!output_)
        output_ = makeOutput_ ? makeOutput_() : nullptr;
    if (!output_)
        output_ = std::make_unique<NullSoundOutput>();
    if (opened_) {
        output_->Close();
        opened_ = false;
    }
    if (!output_->CanPlay(wave.GetFormat()) || !output_->Open(wave.GetFormat()))
        return;
    opened_ = true;
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++soundsStarted_;
    }
    const uint8_t* data = wave.GetData();
    size_t position = 0;
    size_t end = wave.GetDataSize();
    int inFlight = 0;
    // 10000 bytes go out as 4096, 4096 and 1808, all queued in the first round.
    for (;;) {
        while (inFlight < kChunksInFlight && position < end) {
            const size_t chunk = std::min(kChunkSize, end - position);
            if (!output_->Write(data + position, chunk)) {
                // After a failed write nothing more is sent, but chunks already queued are waited
                // for.
                end = position;
                break;
            }
            position += chunk;
            ++inFlight;
        }
        if (inFlight == 0)
            return;
        if (Interrupted()) {
            output_->Stop();
            return;
        }
        inFlight -= std::min(inFlight, output_->WaitDone(kPollMs));
    }
}
