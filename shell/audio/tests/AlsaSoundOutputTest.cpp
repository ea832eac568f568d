/*
 * Checks which wave formats AlsaSampleFormat turns into a format number and which it refuses with
 * -1, then takes one output through open, write, stop and close.
 */
#include <gtest/gtest.h>

#include "AlsaSoundOutput.h"

namespace {

struct FormatCase {
    WaveFormat format;
    int expected;
};

// Block align has to equal channels x bits / 8: two 16-bit channels need 4, so the row giving 2
// expects -1. The nine-channel row has a matching 18, which leaves its channel count as the
// reason.
TEST(AlsaSoundOutput, TakesWholeFramesOfPcmOnly) {
    const FormatCase cases[] = {
        {{1, 1, 8000, 8000, 1, 8}, 1},        {{1, 2, 44100, 176400, 4, 16}, 2},
        {{1, 2, 48000, 288000, 6, 24}, 32},   {{1, 1, 96000, 384000, 4, 32}, 10},
        {{3, 1, 8000, 32000, 4, 32}, -1},     {{1, 2, 44100, 176400, 2, 16}, -1},
        {{1, 0, 44100, 0, 0, 16}, -1},        {{1, 9, 44100, 0, 18, 16}, -1},
        {{1, 1, 999, 1998, 2, 16}, -1},       {{1, 1, 8000, 8000, 1, 12}, -1},
        {{1, 1, 8000, 8000, 1, 4}, -1},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(AlsaSampleFormat(c.format), c.expected)
            << c.format.channels << " channels, " << c.format.bitsPerSample << " bits";
}

TEST(AlsaSoundOutput, WithoutADeviceNothingPlaysAndNothingFails) {
    std::unique_ptr<SoundOutput> output = MakeAlsaSoundOutput();
    if (!output)
        GTEST_SKIP() << "built without ALSA";
    const WaveFormat format{1, 1, 8000, 16000, 2, 16};
    EXPECT_TRUE(output->CanPlay(format));
    // A device may or may not be there; either way the calls return.
    const uint8_t silence[64] = {};
    if (output->Open(format)) {
        EXPECT_TRUE(output->Write(silence, sizeof silence));
        output->Stop();
    } else {
        // After a failed open, writing reports false and no wait remains.
        EXPECT_FALSE(output->Write(silence, sizeof silence));
        EXPECT_EQ(output->WaitDone(0), 0);
    }
    output->Close();
}

} // namespace
