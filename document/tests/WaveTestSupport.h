#pragma once
// RIFF/WAVE images for the sound tests, laid out chunk by chunk.
#include <cstdint>
#include <string>

#include "ByteStream.h"

struct WaveImage {
    uint16_t blockAlign = 4;
    uint16_t extraSize = 0;     // with an 18-byte (or longer) format chunk
    bool extendedFormat = false;
    bool fact = false;
    bool dataChunk = true;
    uint32_t dataSize = 16;     // the size written in the "data" chunk
    uint32_t dataPresent = 16;  // the data bytes that follow it

    std::string Bytes() const {
        ByteWriter w;
        w.Bytes("RIFF", 4);
        w.U32(0); // patched below
        w.Bytes("WAVEfmt ", 8);
        w.U32(extendedFormat ? 18u + extraSize : 16u);
        w.U16(1);
        w.U16(2);
        w.U32(8000);
        w.U32(8000u * blockAlign);
        w.U16(blockAlign);
        w.U16(16);
        if (extendedFormat) {
            w.U16(extraSize);
            w.Zeros(extraSize);
        }
        if (fact) {
            w.Bytes("fact", 4);
            w.U32(4);
            w.U32(dataSize / (blockAlign ? blockAlign : 1));
        }
        if (dataChunk) {
            w.Bytes("data", 4);
            w.U32(dataSize);
            for (uint32_t i = 0; i < dataPresent; ++i)
                w.U8(static_cast<uint8_t>(i * 7 + 1));
        }
        w.PatchU32(4, static_cast<uint32_t>(w.Size() - 8));
        return std::string(w.Buffer().begin(), w.Buffer().end());
    }
};
