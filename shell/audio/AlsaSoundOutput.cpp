/*
 * Plays PCM sound through the default ALSA device; builds without ALSA get a null output instead.
 * Open validates the format, opens the device and configures it, Write then feeds it whole frames,
 * and WaitDone reports how many written chunks have finished since the last report. Write and
 * WaitDone share the count of queued chunks, which Stop and Close reset together with any partial
 * frame.
 */
#include "AlsaSoundOutput.h"

#ifdef LUMBRIX_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// Sample formats of the interface (the values ALSA gives them).
constexpr int kU8 = 1;
constexpr int kS16Le = 2;
constexpr int kS32Le = 10;
constexpr int kS24Le3 = 32;
} // namespace

int AlsaSampleFormat(const WaveFormat& format) {
    if (format.formatTag != 1 || format.channels < 1 || format.channels > 8 || format.samplesPerSec < 1000 ||
        format.samplesPerSec > 384000)
        return -1;
    // The frame size must match exactly: 24-bit stereo needs 2 * (24 / 8) = 6 bytes. The remainder
    // test rejects sizes such as 12 bits, which the integer division would round down to one byte.
    if (format.blockAlign != format.channels * (format.bitsPerSample / 8) || format.bitsPerSample % 8 != 0)
        return -1;
    switch (format.bitsPerSample) {
    case 8:
        return kU8;
    case 16:
        return kS16Le;
    case 24:
        return kS24Le3;
    case 32:
        return kS32Le;
    default:
        return -1;
    }
}

#ifdef LUMBRIX_HAVE_ALSA
// The constants are spelled out so that the format check also compiles without ALSA; this keeps
// them equal to the library's values.
static_assert(kU8 == SND_PCM_FORMAT_U8 && kS16Le == SND_PCM_FORMAT_S16_LE && kS32Le == SND_PCM_FORMAT_S32_LE &&
              kS24Le3 == SND_PCM_FORMAT_S24_3LE);

namespace {

// The longest a write waits for room in the device before it gives up.
constexpr int kWriteWaitMs = 2000;

class AlsaSoundOutput final : public SoundOutput {
public:
    ~AlsaSoundOutput() override { Close(); }

    bool CanPlay(const WaveFormat& format) override { return AlsaSampleFormat(format) >= 0; }

    bool Open(const WaveFormat& format) override {
        Close();
        const int sampleFormat = AlsaSampleFormat(format);
        if (sampleFormat < 0)
            return false;
        // In non-blocking mode a full device makes writes return -EAGAIN, which lets Write limit
        // its own waiting.
        if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
            pcm_ = nullptr;
            return false;
        }
        frameBytes_ = format.blockAlign;
        // A chunk is 4096 bytes counted in frames, for example 1024 frames of 4 bytes. The format
        // check guarantees a blockAlign of at least 1, so the division is defined.
        chunkFrames_ = std::max<snd_pcm_uframes_t>(1, 4096 / frameBytes_);
        if (!Configure(format, static_cast<snd_pcm_format_t>(sampleFormat))) {
            Close();
            return false;
        }
        return true;
    }

    bool Write(const uint8_t* data, size_t size) override {
        if (!pcm_)
            return false;
        // A chunk need not end on a frame: the rest waits for the next one.
        carry_.insert(carry_.end(), data, data + size);
        // Only whole frames go out: 4098 carried bytes at 4 bytes a frame send 1024 frames and
        // leave 2 bytes for the next call.
        const size_t frames = carry_.size() / frameBytes_;
        size_t done = 0;
        int waited = 0;
        while (done < frames) {
            const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, carry_.data() + done * frameBytes_, frames - done);
            if (n == -EAGAIN) {
                if (waited >= kWriteWaitMs)
                    return Fail();
                // The budget covers the whole call and progress does not reset it: 2000 / 100
                // allows 20 waits.
                snd_pcm_wait(pcm_, 100);
                waited += 100;
                continue;
            }
            // After an underrun or suspend the device is recovered and the loop retries the same
            // frames, since done has not moved.
            if (n < 0 && snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0)
                return Fail();
            if (n > 0)
                done += static_cast<size_t>(n);
        }
        carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(frames * frameBytes_));
        ++queued_;
        return true;
    }

    int WaitDone(int timeoutMs) override {
        if (!pcm_ || queued_ == 0)
            return 0;
        const int wait = snd_pcm_wait(pcm_, timeoutMs);
        snd_pcm_sframes_t delay = 0;
        if (wait < 0 || snd_pcm_delay(pcm_, &delay) < 0 || snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING) {
            // Played out (an underrun at the end of the sound) or failed.
            snd_pcm_prepare(pcm_);
            // Nothing is left playing, so all outstanding chunks are reported at once and the
            // count is cleared to avoid reporting them twice.
            return std::exchange(queued_, 0);
        }
        // Rounds up so that a partly played chunk still counts as queued: with 1024-frame chunks,
        // a delay of 1500 gives 2, so 3 queued chunks yield 1 done.
        const int stillQueued =
            static_cast<int>((std::max<snd_pcm_sframes_t>(delay, 0) + chunkFrames_ - 1) / chunkFrames_);
        const int done = std::max(0, queued_ - stillQueued);
        queued_ -= done;
        return done;
    }

    void Stop() override {
        if (!pcm_)
            return;
        snd_pcm_drop(pcm_);
        // A dropped stream must be prepared again before it accepts data; this keeps the open
        // device usable for the next Write.
        snd_pcm_prepare(pcm_);
        carry_.clear();
        queued_ = 0;
    }

    void Close() override {
        if (pcm_) {
            snd_pcm_drop(pcm_);
            snd_pcm_close(pcm_);
        }
        pcm_ = nullptr;
        carry_.clear();
        queued_ = 0;
    }

private:
    bool Configure(const WaveFormat& format, snd_pcm_format_t sampleFormat) {
        snd_pcm_hw_params_t* hw = nullptr;
        snd_pcm_hw_params_alloca(&hw);
        unsigned rate = format.samplesPerSec;
        snd_pcm_uframes_t period = chunkFrames_;
        snd_pcm_uframes_t buffer = chunkFrames_ * 4;
        if (snd_pcm_hw_params_any(pcm_, hw) < 0 ||
            snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
            snd_pcm_hw_params_set_format(pcm_, hw, sampleFormat) < 0 ||
            snd_pcm_hw_params_set_channels(pcm_, hw, format.channels) < 0 ||
            snd_pcm_hw_params_set_rate_resample(pcm_, hw, 1) < 0 ||
            snd_pcm_hw_params_set_rate_near(pcm_, hw, &rate, nullptr) < 0)
            return false;
        // Room for the three chunks the player keeps queued; the device may
        // round these.
        snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, nullptr);
        snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer);
        if (snd_pcm_hw_params(pcm_, hw) < 0)
            return false;
        snd_pcm_sw_params_t* sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        // A threshold of one frame starts playback with the first write, so a sound shorter than
        // the buffer is still heard.
        if (snd_pcm_sw_params_current(pcm_, sw) < 0 || snd_pcm_sw_params_set_start_threshold(pcm_, sw, 1) < 0 ||
            snd_pcm_sw_params(pcm_, sw) < 0)
            return false;
        return snd_pcm_prepare(pcm_) >= 0;
    }

    bool Fail() {
        Stop();
        return false;
    }

    snd_pcm_t* pcm_ = nullptr;
    size_t frameBytes_ = 1;
    snd_pcm_uframes_t chunkFrames_ = 4096;
    std::vector<uint8_t> carry_;
    int queued_ = 0;
};

} // namespace

std::unique_ptr<SoundOutput> MakeAlsaSoundOutput() {
    return std::make_unique<AlsaSoundOutput>();
}
#else
// Callers must test for null before using the output.
std::unique_ptr<SoundOutput> MakeAlsaSoundOutput() {
    return nullptr;
}
#endif
