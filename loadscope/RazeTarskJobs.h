#pragma once
// Reading Tarsk RAZE data: a buffered source over the file, and the
// assembly of one job's payload from its packets (7-byte packet header: id,
// sequence number, one further byte, uint32 length; id 0xC8 data, 0xC5 a
// loss with no payload). The record reader and the split scan share them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ByteStream.h"
#include "McuJobList.h"

inline constexpr const char* kTarskBadPacketIdText = "Incorrect Tarsk RAZE file. Incorrect packet id.";
inline constexpr const char* kTarskBadPacketLengthText = "Incorrect Tarsk RAZE file. Incorrect packet length.";
inline constexpr const char* kTarskBadJobSizeText = "Incorrect RAZE data. Header job size: %d, record size: %d";
inline constexpr uint8_t kTarskDataPacket = 0xC8;
inline constexpr uint8_t kTarskLossPacket = 0xC5;

// Buffered reads from the current position with the position kept here
// (no seek per record).
class RazeRecordSource {
public:
    RazeRecordSource(FILE* file, int64_t position) : file_(file), position_(position) {}

    bool Read(void* out, size_t n) {
        auto* dst = static_cast<uint8_t*>(out);
        while (n > 0) {
            if (at_ == filled_) {
                filled_ = std::fread(buffer_, 1, sizeof buffer_, file_);
                at_ = 0;
                if (filled_ == 0)
                    return false;
            }
            const size_t take = std::min(n, filled_ - at_);
            std::memcpy(dst, buffer_ + at_, take);
            at_ += take;
            dst += take;
            n -= take;
            position_ += static_cast<int64_t>(take);
        }
        return true;
    }
    // The next n bytes in place (in the block read, or gathered into scratch
    // of at least n bytes where they cross the block's end); null at the
    // file's end.
    const uint8_t* Take(size_t n, uint8_t* scratch) {
        if (filled_ - at_ >= n) {
            const uint8_t* p = buffer_ + at_;
            at_ += n;
            position_ += static_cast<int64_t>(n);
            return p;
        }
        return Read(scratch, n) ? scratch : nullptr;
    }
    bool Skip(size_t n) {
        uint8_t scratch[256];
        while (n > 0) {
            const size_t take = std::min(n, sizeof scratch);
            if (!Read(scratch, take))
                return false;
            n -= take;
        }
        return true;
    }
    int64_t Position() const { return position_; }

private:
    FILE* file_;
    int64_t position_;
    uint8_t buffer_[65536];
    size_t at_ = 0;
    size_t filled_ = 0;
};

enum class TarskJobResult { Complete, ShortRead, Failed };

// Assembles the next job (info.jobSize bytes from info.packetsPerJob
// packets) into payload; packets must end by end. A loss packet (onLoss gets
// its length) or a sequence number out of turn drops the job being
// assembled. Failed appends its message to error.
template <typename OnLoss>
TarskJobResult AssembleTarskJob(RazeRecordSource& source, int64_t end, const HeaderInfo& info, uint8_t* payload,
                                OnLoss onLoss, std::string& error) {
    uint32_t assembled = 0;
    uint32_t sequence = 0;
    for (;;) {
        uint8_t head[7];
        if (source.Position() + 7 > end || !source.Read(head, 7))
            return TarskJobResult::ShortRead;
        const uint32_t length = LoadLe32(head + 3);
        if (head[0] == kTarskLossPacket) {
            onLoss(length);
            assembled = 0;
            sequence = 0;
            continue;
        }
        if (head[0] != kTarskDataPacket) {
            error += kTarskBadPacketIdText;
            return TarskJobResult::Failed;
        }
        if (source.Position() + static_cast<int64_t>(length) > end)
            return TarskJobResult::ShortRead;
        if (head[1] != sequence) {
            if (!source.Skip(length))
                return TarskJobResult::ShortRead;
            assembled = 0;
            sequence = 0;
            continue;
        }
        if (static_cast<uint64_t>(assembled) + length > info.jobSize) {
            error += kTarskBadPacketLengthText;
            return TarskJobResult::Failed;
        }
        if (!source.Read(payload + assembled, length))
            return TarskJobResult::ShortRead;
        assembled += length;
        if (++sequence >= info.packetsPerJob) {
            if (assembled != info.jobSize) {
                char text[128];
                std::snprintf(text, sizeof text, kTarskBadJobSizeText, static_cast<int>(info.jobSize),
                              static_cast<int>(assembled));
                error += text;
                return TarskJobResult::Failed;
            }
            return TarskJobResult::Complete;
        }
    }
}
