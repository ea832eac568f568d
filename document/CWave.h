#pragma once
// A RIFF/WAVE sound: its format and its sample data as blocks of the block
// align. The reader takes the layouts a sound file may have ("fmt " of 16
// bytes, or longer with an extra-size word, an optional "fact" chunk, then
// "data") and refuses anything else; it never trusts a size beyond the bytes
// present and never allocates more than the file holds.
#include <cstdint>
#include <string>
#include <vector>

class ByteReader;

// The WAVEFORMATEX fields without the extra size.
struct WaveFormat {
    uint16_t formatTag = 1; // 1: PCM
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    bool operator==(const WaveFormat&) const = default;
};

// The sample data: count blocks of size bytes each.
class CWaveBuffer {
public:
    void Allocate(int32_t blockCount, int32_t blockSize);
    int32_t GetNumSamples() const { return blockCount_; }
    int32_t GetSampleSize() const { return blockSize_; }
    uint8_t* GetBuffer() { return data_.data(); }
    const uint8_t* GetBuffer() const { return data_.data(); }
    size_t ByteSize() const { return data_.size(); }

private:
    int32_t blockCount_ = 0;
    int32_t blockSize_ = 0;
    std::vector<uint8_t> data_;
};

class CWave {
public:
    // Reads a RIFF/WAVE image; false (and this wave unchanged) when it is not
    // one this reader takes, with a short reason in *why when given.
    bool Load(ByteReader& in, std::string* why = nullptr);
    // Reads the file at path as above.
    bool LoadFile(const std::string& path, std::string* why = nullptr);
    // The RIFF/WAVE image: "RIFF", 36 + data size, "WAVEfmt ", 16, the six
    // format fields, "data", the data size, the data.
    std::string Save() const;
    bool SaveFile(const std::string& path) const;

    void SetFormat(const WaveFormat& format) { format_ = format; }
    // Sample data in blocks of the format's block align (the last block
    // zero-padded).
    void SetData(const uint8_t* data, size_t size);

    const WaveFormat& GetFormat() const { return format_; }
    const uint8_t* GetData() const { return buffer_.GetBuffer(); }
    int32_t GetBlockCount() const { return buffer_.GetNumSamples(); }
    // Block count x block align.
    uint32_t GetDataSize() const {
        return static_cast<uint32_t>(buffer_.GetNumSamples()) * format_.blockAlign;
    }

private:
    WaveFormat format_;
    CWaveBuffer buffer_;
};
