/*
 * Builds both trace file versions in memory by appending encoded bytes to strings. Samples go
 * straight into the version 639 string, while records collect in an open packet that is framed
 * when it fills, when another packet follows or on an explicit flush. The two file methods join
 * the header settings with those strings and change no state, so a builder can be extended and
 * written again. Field kinds must be set before the records they shape, because a record is laid
 * out when it is added.
 */
#include "RaruFileBuilder.h"

#include <utility>

#include "ByteStream.h"

namespace {
std::string Le32(uint32_t v) {
    std::vector<uint8_t> bytes;
    ByteWriter(&bytes).U32(v);
    return std::string(bytes.begin(), bytes.end());
}
} // namespace

RaruFileBuilder& RaruFileBuilder::SamplingPeriod(uint32_t period) {
    samplingPeriod_ = period;
    return *this;
}

RaruFileBuilder& RaruFileBuilder::StartTimes(uint32_t startTime1, uint32_t startTime2) {
    startTime1_ = startTime1;
    startTime2_ = startTime2;
    return *this;
}

RaruFileBuilder& RaruFileBuilder::TimeScale(uint32_t countsPerSecond) {
    timeScale_ = countsPerSecond;
    return *this;
}

RaruFileBuilder& RaruFileBuilder::Flags(uint8_t traceRegister, uint8_t traceCallStack, uint32_t stackSize,
                                        uint8_t traceData) {
    traceRegister_ = traceRegister;
    traceCallStack_ = traceCallStack;
    stackSize_ = stackSize;
    traceData_ = traceData;
    return *this;
}

RaruFileBuilder& RaruFileBuilder::DataAddresses(std::vector<uint32_t> addresses) {
    dataAddresses_ = std::move(addresses);
    return *this;
}

RaruFileBuilder& RaruFileBuilder::Fields(std::vector<uint32_t> kinds) {
    kinds_ = std::move(kinds);
    return *this;
}

// Cuts or pads to 1,024 bytes, so even an empty block ends up non-empty and HeaderBlock prefers it
// to the computed one.
RaruFileBuilder& RaruFileBuilder::RawBlock(const std::string& block) {
    rawBlock_ = block;
    rawBlock_.resize(1024, '\0');
    return *this;
}

std::string RaruFileBuilder::Name4(const std::string& task) {
    std::string name = task.substr(0, 4);
    name.resize(4, '\0');
    return name;
}

RaruFileBuilder& RaruFileBuilder::Sample(uint32_t tick, uint32_t idleCounter, const std::string& task,
                                         uint32_t address) {
    // Bits above the field widths are dropped: tick 20 with idle counter 1 packs to 0x40014, and
    // tick 0x40000 becomes 0.
    samples639_ += Le32(((idleCounter & 0x3FFF) << 18) | (tick & 0x3FFFF));
    samples639_ += Name4(task);
    samples639_ += Le32(address);
    return *this;
}

RaruFileBuilder& RaruFileBuilder::Record(uint32_t time, const std::string& task, uint32_t address) {
    // The layout the field kinds describe.
    int addressAt = 0, nameAt = 4, timeAt = 8;
    // Only the first three kinds can move a field: kinds 11, 0, 1 put time at 0, address at 4 and
    // name at 8.
    for (size_t i = 0; i < kinds_.size() && i < 3; ++i) {
        if (kinds_[i] == 0)
            addressAt = static_cast<int>(4 * i);
        else if (kinds_[i] == 1)
            nameAt = static_cast<int>(4 * i);
        else if (kinds_[i] == 11)
            timeAt = static_cast<int>(4 * i);
    }
    std::string rec(12, '\0');
    rec.replace(static_cast<size_t>(addressAt), 4, Le32(address));
    rec.replace(static_cast<size_t>(nameAt), 4, Name4(task));
    rec.replace(static_cast<size_t>(timeAt), 4, Le32(time));
    pending_ += rec;
    // Closes the packet once another 12-byte record would exceed 24,480 bytes, which is right
    // after the 2,040th record.
    if (pending_.size() + 12 > 24480)
        FlushRecords();
    return *this;
}

// With no open records nothing is written, so repeated flushes add no empty packets.
void RaruFileBuilder::FlushRecords() {
    if (pending_.empty())
        return;
    packets_ += static_cast<char>(199);
    packets_ += std::string(2, '\0');
    packets_ += Le32(static_cast<uint32_t>(pending_.size()));
    packets_ += pending_;
    pending_.clear();
}

RaruFileBuilder& RaruFileBuilder::Flush() {
    FlushRecords();
    return *this;
}

// The open packet is closed first to keep packets in call order. The length field carries the lost
// byte count, and no payload follows it.
RaruFileBuilder& RaruFileBuilder::Lost(uint32_t bytes) {
    FlushRecords();
    packets_ += static_cast<char>(197);
    packets_ += std::string(2, '\0');
    packets_ += Le32(bytes);
    return *this;
}

RaruFileBuilder& RaruFileBuilder::Packet(uint8_t type, uint32_t length, const std::string& payload) {
    FlushRecords();
    packets_ += static_cast<char>(type);
    packets_ += std::string(2, '\0');
    packets_ += Le32(length);
    packets_ += payload;
    return *this;
}

std::string RaruFileBuilder::Version639() const {
    std::string out = "RARU" + Le32(639) + Le32(samplingPeriod_);
    out += static_cast<char>(traceRegister_);
    out += static_cast<char>(traceCallStack_);
    out += Le32(stackSize_);
    out += static_cast<char>(traceData_);
    out += Le32(static_cast<uint32_t>(dataAddresses_.size()));
    for (uint32_t a : dataAddresses_)
        out += Le32(a);
    out += Le32(startTime1_) + Le32(startTime2_) + Le32(timeScale_);
    return out + samples639_;
}

std::string RaruFileBuilder::HeaderBlock() const {
    if (!rawBlock_.empty())
        return rawBlock_;
    std::string block = Le32(static_cast<uint32_t>(kinds_.size()));
    for (uint32_t k : kinds_)
        block += Le32(k);
    block += Le32(startTime1_) + Le32(startTime2_) + Le32(timeScale_) + Le32(samplingPeriod_);
    block.resize(1024, '\0');
    return block;
}

std::string RaruFileBuilder::Version640() const {
    std::string out = "RARU" + Le32(640) + HeaderBlock() + packets_;
    // Frames the open records in the output only; pending_ stays as it is, so a later record still
    // joins the same packet.
    if (!pending_.empty()) {
        out += static_cast<char>(199);
        out += std::string(2, '\0');
        out += Le32(static_cast<uint32_t>(pending_.size()));
        out += pending_;
    }
    return out;
}
