/*
 * Assembles trace files from four byte strings: information items, init data, the header computed
 * from them, and the records. Item and init calls append to their own strings, and every kind of
 * record or packet goes into one shared record string in call order. The file methods put a
 * signature before the header, pad where the kind needs it and append the records, leaving the
 * builder unchanged. Flags must be set before standard records are added, because a record takes
 * its layout from the flags at that moment, while the header reads them only when it is built.
 */
#include "RazeFileBuilder.h"

namespace {

// The identifier has four bytes and the first is taken by b0, so n must not exceed 3. A shorter
// name leaves zeros: 0xE0 with "ab" gives E0 61 62 00.
std::string Id(uint8_t b0, const std::string& name, size_t n) {
    std::string id(4, '\0');
    id[0] = static_cast<char>(b0);
    for (size_t i = 0; i < n && i < name.size(); ++i)
        id[1 + i] = name[i];
    return id;
}

} // namespace

void RazeFileBuilder::PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// Writes the low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void RazeFileBuilder::PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void RazeFileBuilder::PutU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

RazeFileBuilder& RazeFileBuilder::Flags(uint32_t flags) {
    flags_ = flags;
    return *this;
}

RazeFileBuilder& RazeFileBuilder::JobSize(uint32_t jobSize) {
    jobSize_ = jobSize;
    return *this;
}

RazeFileBuilder& RazeFileBuilder::FirstFrame(uint32_t firstFrameNo, uint32_t frameCounter) {
    firstFrameNo_ = firstFrameNo;
    frameCounter_ = frameCounter;
    return *this;
}

RazeFileBuilder& RazeFileBuilder::Item(uint32_t type, uint32_t size, uint32_t parameter0, uint32_t parameter1) {
    PutU32(items_, type);
    PutU32(items_, size);
    PutU32(items_, parameter0);
    PutU32(items_, parameter1);
    return *this;
}

RazeFileBuilder& RazeFileBuilder::PluginItem(uint32_t type, uint32_t size, const std::string& name) {
    PutU32(items_, type);
    PutU32(items_, size);
    // The name takes the place of the two 4-byte parameters, so it is cut or zero-padded to 8
    // bytes to keep the item at 16 bytes like any other.
    std::string parameters = name.substr(0, 8);
    parameters.resize(8, '\0');
    items_ += parameters;
    return *this;
}

// The offset travels in the first parameter and the size stays 0. The offsets 0, 4 and 8 must
// match the order in which TarskPayload writes its fields.
RazeFileBuilder& RazeFileBuilder::TarskOffsets(bool withTimeStamp) {
    Item(kTarskContextIdItem, 0, 0);
    Item(kTarskCounterItem, 0, 4);
    if (withTimeStamp)
        Item(kTarskTimeStampItem, 0, 8);
    return *this;
}

RazeFileBuilder& RazeFileBuilder::Init(uint32_t type, const std::string& bytes) {
    PutU32(init_, type);
    PutU32(init_, static_cast<uint32_t>(bytes.size()));
    init_ += bytes;
    return *this;
}

// Packs the names into one entry without separators, so three names give a length of 24 and an
// empty list gives an entry of length 0.
RazeFileBuilder& RazeFileBuilder::InitNames(uint32_t type, const std::vector<std::string>& names) {
    std::string bytes;
    for (const std::string& name : names) {
        std::string field = name.substr(0, 8);
        field.resize(8, '\0');
        bytes += field;
    }
    return Init(type, bytes);
}

RazeFileBuilder& RazeFileBuilder::HeaderLengthDelta(int32_t delta) {
    headerLengthDelta_ = delta;
    return *this;
}

// A separate flag marks the override, so that 0 can be forced too. Only the length fields change;
// Header still writes all the item bytes.
RazeFileBuilder& RazeFileBuilder::ItemsLengthOverride(uint32_t itemsLength) {
    itemsLengthSet_ = true;
    itemsLength_ = itemsLength;
    return *this;
}

RazeFileBuilder& RazeFileBuilder::InitLengthOverride(uint32_t initLength) {
    initLengthSet_ = true;
    initLength_ = initLength;
    return *this;
}

std::string RazeFileBuilder::Header() const {
    // The two first-frame words exist only when bits 8-11 hold 1 and the Tarsk bit is clear; they
    // grow the fixed part from 8 to 16 bytes.
    const bool firstFrame = ((flags_ >> 8) & 0xF) == 1 && !(flags_ & kTarsk);
    std::string fixed;
    PutU32(fixed, flags_);
    if (firstFrame) {
        PutU32(fixed, firstFrameNo_);
        PutU32(fixed, frameCounter_);
    }
    PutU32(fixed, jobSize_);
    const uint32_t itemsLength = itemsLengthSet_ ? itemsLength_ : static_cast<uint32_t>(items_.size());
    const uint32_t initLength = initLengthSet_ ? initLength_ : static_cast<uint32_t>(init_.size());
    const uint32_t fixedLength = static_cast<uint32_t>(fixed.size());
    std::string out;
    // The total counts the four length words themselves (16 bytes): one item, no init data and an
    // 8-byte fixed part give 16 + 0 + 8 + 16 = 40. A negative delta works through unsigned
    // wrap-around, so -4 yields 36.
    PutU32(out, itemsLength + initLength + fixedLength + 16 + static_cast<uint32_t>(headerLengthDelta_));
    PutU32(out, fixedLength);
    PutU32(out, itemsLength);
    PutU32(out, initLength);
    return out + fixed + items_ + init_;
}

RazeFileBuilder& RazeFileBuilder::Record(const std::string& id, uint32_t counter, uint32_t frameNo,
                                         const std::vector<uint32_t>& extra, uint16_t frameLength) {
    // Longer identifiers are cut but shorter ones are not padded, so pass four bytes, as Task and
    // the other identifier helpers return.
    records_ += id.substr(0, 4);
    // The old clock shares one word between the low 16 bits of the counter and the frame length:
    // 10 and 5000 give 0A 00 88 13. Otherwise the counter fills the word and frameLength is
    // ignored.
    if ((flags_ & 0xF) == kOldClock && !(flags_ & kTarsk)) {
        PutU16(records_, static_cast<uint16_t>(counter));
        PutU16(records_, frameLength);
    } else {
        PutU32(records_, counter);
    }
    if (((flags_ >> 8) & 0xF) != 1)
        PutU32(records_, frameNo);
    for (uint32_t v : extra)
        PutU32(records_, v);
    return *this;
}

RazeFileBuilder& RazeFileBuilder::Packet(uint8_t packetId, uint8_t sequence, const std::string& payload) {
    records_.push_back(static_cast<char>(packetId));
    records_.push_back(static_cast<char>(sequence));
    records_.push_back('\0');
    PutU32(records_, static_cast<uint32_t>(payload.size()));
    records_ += payload;
    return *this;
}

// Uses the same 7-byte packet head as Packet, but the length states what was lost and no payload
// follows.
RazeFileBuilder& RazeFileBuilder::Loss(uint32_t length) {
    records_.push_back(static_cast<char>(0xC5));
    records_.push_back('\0');
    records_.push_back('\0');
    PutU32(records_, length);
    return *this;
}

std::string RazeFileBuilder::TarskPayload(const std::string& id, uint32_t counter, uint32_t frameNo,
                                          const std::vector<uint32_t>& extra) {
    std::string payload = id.substr(0, 4);
    PutU32(payload, counter);
    PutU32(payload, frameNo);
    for (uint32_t v : extra)
        PutU32(payload, v);
    return payload;
}

// The sequence byte is 0 for every job; call Packet with TarskPayload to number the packets.
RazeFileBuilder& RazeFileBuilder::TarskJob(const std::string& id, uint32_t counter, uint32_t frameNo,
                                           const std::vector<uint32_t>& extra) {
    return Packet(0xC8, 0, TarskPayload(id, counter, frameNo, extra));
}

// The layout comes from the arguments alone, not from flags_, since these records have no header
// to describe them.
RazeFileBuilder& RazeFileBuilder::LegacyRecord(const std::string& id, uint32_t counter, uint16_t frameLength,
                                               bool newClock, const std::vector<uint32_t>& values,
                                               size_t valuesBeforeFrame, bool withFrame, uint32_t frameNo) {
    records_ += id.substr(0, 4);
    if (newClock) {
        PutU32(records_, counter);
    } else {
        PutU16(records_, static_cast<uint16_t>(counter));
        PutU16(records_, frameLength);
    }
    for (size_t i = 0; i < values.size(); ++i) {
        if (i == valuesBeforeFrame && withFrame)
            PutU32(records_, frameNo);
        PutU32(records_, values[i]);
    }
    // The loop places the frame number only before an existing value: values 7, 8, 9 with one
    // before the frame give 7, frame, 8, 9. When it belongs after the last value, or there are no
    // values, it is added here, so it appears exactly once.
    if (withFrame && valuesBeforeFrame >= values.size())
        PutU32(records_, frameNo);
    return *this;
}

RazeFileBuilder& RazeFileBuilder::Raw(const std::string& bytes) {
    records_ += bytes;
    return *this;
}

std::string RazeFileBuilder::Version1() const {
    return "RAZE_BIN" + Header() + records_;
}

std::string RazeFileBuilder::Version2(bool withCheckpoint, uint64_t checkpoint) const {
    std::string out = "RAZEBIN2" + Header();
    if (withCheckpoint) {
        // The checkpoint sits directly behind the header and is not counted in the header's length
        // fields.
        out += "WHCP";
        PutU64(out, checkpoint);
    }
    // Pads but never cuts: a header that runs past 512 bytes pushes the records back instead of
    // losing bytes.
    if (out.size() < 512)
        out.resize(512, '\0');
    return out + records_;
}

std::string RazeFileBuilder::Prefixed(uint32_t version) const {
    std::string out = "RAZEBINV";
    PutU32(out, version);
    out += Header();
    // 1036 is the 12 bytes of signature and version plus 1,024 for the header and its padding.
    if (version == 3) {
        if (out.size() < 1036)
            out.resize(1036, '\0');
    } else if (version == 2) {
        if (out.size() < 512)
            out.resize(512, '\0');
    }
    return out + records_;
}

std::string RazeFileBuilder::Task(const std::string& name) {
    std::string id = name.substr(0, 4);
    id.resize(4, '\0');
    return id;
}

// Negative ids keep their two's complement bits, so -1 becomes FF FF FF FF.
std::string RazeFileBuilder::TaskId(int32_t id) {
    std::string out;
    PutU32(out, static_cast<uint32_t>(id));
    return out;
}

// Number 5 gives 05 00 AA AA. Number 0xAAAA would produce the same bytes as IrqExit.
std::string RazeFileBuilder::IrqEntry(uint16_t number) {
    return std::string{static_cast<char>(number & 0xFF), static_cast<char>(number >> 8), static_cast<char>(0xAA),
                       static_cast<char>(0xAA)};
}

std::string RazeFileBuilder::IrqExit() {
    return std::string(4, static_cast<char>(0xAA));
}

std::string RazeFileBuilder::BackToTask() {
    return std::string(4, static_cast<char>(0xBB));
}

// The five name-based markers differ only in their first byte, 0xE0 to 0xE4, so names that share
// their first three characters yield the same identifier.
std::string RazeFileBuilder::FunctionEntry(const std::string& name) {
    return Id(0xE0, name, 3);
}

std::string RazeFileBuilder::FunctionExit(const std::string& name) {
    return Id(0xE1, name, 3);
}

std::string RazeFileBuilder::SourceMark(const std::string& name) {
    return Id(0xE2, name, 3);
}

std::string RazeFileBuilder::HwStart(const std::string& name) {
    return Id(0xE3, name, 3);
}

std::string RazeFileBuilder::HwEnd(const std::string& name) {
    return Id(0xE4, name, 3);
}
