/*
 * Checks that CWave writes and reads wave files exactly and refuses malformed ones. A sound is
 * saved and loaded back, then images built by WaveImage, each with one feature changed, are fed
 * through a ByteReader to see which load. Refusal must leave the format already held by the wave
 * untouched. The last tests cover foreign tags, files cut at each length, and paths with nothing
 * to read.
 */
#include <gtest/gtest.h>

#include <string>

#include "ByteStream.h"
#include "CWave.h"
#include "TempDir.h"
#include "WaveTestSupport.h"

namespace {

TEST(WaveFile, SaveThenLoadGivesTheSameSoundByteForByte) {
    CWave wave;
    wave.SetFormat(WaveFormat{1, 1, 22050, 44100, 2, 16});
    std::string samples;
    // The step 13 is odd, so the samples run through each byte value, zero included; sizes must be
    // passed along, not taken from a terminator.
    for (int i = 0; i < 5000; ++i)
        samples.push_back(static_cast<char>(i * 13));
    wave.SetData(reinterpret_cast<const uint8_t*>(samples.data()), samples.size());

    const std::string image = wave.Save();
    // The header takes 44 bytes: 12 for RIFF and WAVE, 8 + 16 for the format chunk and 8 for the
    // head of the data chunk.
    ASSERT_EQ(image.size(), 44u + 5000u);
    EXPECT_EQ(image.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes, hence 36 and not 44.
    EXPECT_EQ(LoadLe32(reinterpret_cast<const uint8_t*>(image.data()) + 4), 36u + 5000u);
    EXPECT_EQ(image.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(LoadLe32(reinterpret_cast<const uint8_t*>(image.data()) + 16), 16u);
    EXPECT_EQ(image.substr(36, 4), "data");
    EXPECT_EQ(image.substr(44), samples);

    TempDir dir;
    ASSERT_TRUE(wave.SaveFile(dir.File("a.wav")));
    CWave back;
    ASSERT_TRUE(back.LoadFile(dir.File("a.wav")));
    EXPECT_EQ(back.GetFormat(), wave.GetFormat());
    EXPECT_EQ(back.GetBlockCount(), 2500);
    EXPECT_EQ(back.GetDataSize(), 5000u);
    EXPECT_EQ(back.Save(), image);
}

TEST(WaveFile, DataNotAWholeNumberOfBlocksIsPaddedToTheLastBlock) {
    WaveImage image;
    image.blockAlign = 4;
    // dataSize is what the header claims, dataPresent what really follows. Ten bytes at a block
    // align of 4 round up to 3 blocks, 12 bytes.
    image.dataSize = image.dataPresent = 10;
    const std::string bytes = image.Bytes();
    ByteReader in(bytes);
    CWave wave;
    ASSERT_TRUE(wave.Load(in));
    EXPECT_EQ(wave.GetBlockCount(), 3);
    EXPECT_EQ(wave.GetDataSize(), 12u);
    // Byte 9 is the last one from the file, with the value 64; the padding after it is zero.
    EXPECT_EQ(wave.GetData()[9], static_cast<uint8_t>(9 * 7 + 1));
    EXPECT_EQ(wave.GetData()[10], 0);
}

struct FixtureCase {
    const char* name;
    WaveImage image;
    bool loads;
};

void PrintTo(const FixtureCase& c, std::ostream* out) {
    *out << c.name;
}

// Starts from a default image each time, so a case differs only in the fields its lambda sets. The
// lambdas must not capture, or they would not convert to a function pointer.
WaveImage With(void (*change)(WaveImage&)) {
    WaveImage image;
    change(image);
    return image;
}

class WaveFixtures : public testing::TestWithParam<FixtureCase> {};

TEST_P(WaveFixtures, LoadOrRefuseCleanly) {
    const std::string bytes = GetParam().image.Bytes();
    ByteReader in(bytes);
    CWave wave;
    // A format no fixture uses, so an untouched wave can be told from one that was partly loaded.
    wave.SetFormat(WaveFormat{1, 1, 1, 1, 1, 8});
    std::string why;
    EXPECT_EQ(wave.Load(in, &why), GetParam().loads) << why;
    if (GetParam().loads) {
        EXPECT_EQ(wave.GetDataSize(), GetParam().image.dataSize);
        EXPECT_EQ(wave.GetFormat().samplesPerSec, 8000u);
    } else {
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(wave.GetFormat(), (WaveFormat{1, 1, 1, 1, 1, 8})) << "a refused file changes nothing";
    }
}

// The optional parts are accepted: an extended format chunk of 18 or 40 bytes (18 + 22) and a fact
// chunk. Refused are a zero block align, a missing data chunk, and sizes that claim more than the
// bytes present.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaveFixtures,
    testing::Values(
        FixtureCase{"plain", WaveImage{}, true},
        FixtureCase{"fmt18_extra0_fact", With([](WaveImage& i) { i.extendedFormat = true, i.fact = true; }), true},
        FixtureCase{"fmt18_extra0", With([](WaveImage& i) { i.extendedFormat = true; }), true},
        FixtureCase{"fmt40_extra22", With([](WaveImage& i) { i.extendedFormat = true, i.extraSize = 22; }), true},
        FixtureCase{"fact_then_data", With([](WaveImage& i) { i.fact = true; }), true},
        FixtureCase{"block_align_0", With([](WaveImage& i) { i.blockAlign = 0; }), false},
        FixtureCase{"truncated_data", With([](WaveImage& i) { i.dataPresent = 9; }), false},
        FixtureCase{"huge_data_size", With([](WaveImage& i) { i.dataSize = 0xFFFFFFF0u; }), false},
        FixtureCase{"no_data_chunk", With([](WaveImage& i) { i.dataChunk = false; }), false},
        FixtureCase{"fact_without_data", With([](WaveImage& i) { i.fact = true, i.dataChunk = false; }), false},
        FixtureCase{"extra_size_beyond_file",
                    With([](WaveImage& i) { i.extendedFormat = true, i.extraSize = 60000, i.dataChunk = false; }),
                    false}));

TEST(WaveFile, RefusesForeignHeadersAndOtherChunks) {
    const std::string good = WaveImage{}.Bytes();
    // The offsets are those of the RIFF, WAVE and format tags in the header.
    for (const auto& [offset, replacement] : std::initializer_list<std::pair<size_t, const char*>>{
             {0, "RIFX"}, {8, "WAVX"}, {12, "fmtX"}}) {
        std::string bytes = good;
        bytes.replace(offset, 4, replacement);
        ByteReader in(bytes);
        CWave wave;
        EXPECT_FALSE(wave.Load(in)) << replacement;
    }
    // A "LIST" chunk before "data" read as an extra size skips into the wrong bytes.
    std::string list = good;
    list.replace(36, 4, "LIST");
    ByteReader in(list);
    CWave wave;
    EXPECT_FALSE(wave.Load(in));
    // The complete image loads, so a refusal at each shorter length, from 0 up to one byte short,
    // comes from the cut alone.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        ByteReader shortIn(good.data(), cut);
        EXPECT_FALSE(wave.Load(shortIn)) << cut;
    }
}

TEST(WaveFile, AMissingOrEmptyFileIsRefused) {
    TempDir dir;
    CWave wave;
    EXPECT_FALSE(wave.LoadFile(dir.File("none.wav")));
    ASSERT_TRUE(WriteWholeFile(dir.File("empty.wav"), ""));
    EXPECT_FALSE(wave.LoadFile(dir.File("empty.wav")));
    // A folder is refused like a missing file.
    EXPECT_FALSE(wave.LoadFile(dir.Path()));
}

} // namespace
