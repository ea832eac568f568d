/*
 * Turns PDU frames, time stamps and error records into 32-bit words and lays them out as a log
 * file image in memory. The static makers only compute words; Record serialises them at once and
 * notes where the record starts, while the table setters collect index entries. Bytes joins
 * header, records and index without changing the builder, and Write puts that image on disk.
 * Records must be added before WriterTables or RecordPosition, which work on what is already
 * there.
 */
#include "L2gFileBuilder.h"

#include <fstream>

#include "ByteStream.h"

std::vector<uint32_t> L2gFileBuilder::Frame(uint8_t type, const std::vector<uint8_t>& payload, uint8_t lost,
                                            const std::set<size_t>& escapeBefore) {
    // The length shares its word with the lost count from bit 16 up, so a payload must stay below
    // 65,536 bytes.
    const uint32_t length = static_cast<uint32_t>(payload.size());
    // Type 1, lost 0 and 5 payload bytes give 0x01 ^ 0xFA = 0xFB, hence the header word
    // 0xFB000005.
    const uint32_t check = (type ^ lost ^ ((length >> 8) & 0xFF) ^ ~(length & 0xFF)) & 0xFF;
    std::vector<uint32_t> plain = {0x00A55Au | (uint32_t(type) << 24), length | (uint32_t(lost) << 16) | (check << 24)};
    for (size_t i = 0; i < payload.size(); i += 4) {
        uint32_t w = 0;
        for (size_t b = 0; b < 4 && i + b < payload.size(); ++b)
            w |= uint32_t(payload[i + b]) << (8 * b);
        plain.push_back(w);
    }
    // The checksum covers the payload words and the escapes among them and
    // before the checksum itself.
    uint32_t sum = 0;
    // Starts at 2 because marker and header stay out of the sum. Payload 01 02 03 04 05 sums to
    // 0x04030201 ^ 0x00000005 = 0x04030204; an escape before word 2 makes it 0xFB03A75E.
    for (size_t i = 2; i < plain.size(); ++i)
        sum ^= plain[i] ^ (escapeBefore.count(i) ? kEscapeWord : 0);
    // The checksum is not in the list yet, so the size is the index it is about to take.
    if (escapeBefore.count(plain.size()))
        sum ^= kEscapeWord;
    plain.push_back(sum);
    std::vector<uint32_t> words;
    for (size_t i = 0; i < plain.size(); ++i) {
        // An escape asked for before word 0 is ignored: the marker stays first.
        if (i > 0 && escapeBefore.count(i))
            words.push_back(kEscapeWord);
        words.push_back(plain[i]);
    }
    return words;
}

std::vector<uint32_t> L2gFileBuilder::TimeStamp(uint32_t targetTime) {
    return {0x00A55A, targetTime};
}

std::vector<uint32_t> L2gFileBuilder::Error(uint8_t type, uint32_t second, const std::vector<uint32_t>& skipped) {
    std::vector<uint32_t> words = {0x00A55Au | (uint32_t(type) << 24), second};
    words.insert(words.end(), skipped.begin(), skipped.end());
    return words;
}

L2gFileBuilder& L2gFileBuilder::Record(uint8_t channel, const std::vector<uint32_t>& words) {
    // Taken before the bytes are appended; 16 is the header (magic 4, version 4, index position
    // 8). In version 2 a two-word record takes 9 bytes, so the second record starts at 25.
    positions_.push_back(16 + records_.size());
    ByteWriter w(&records_);
    if (version_ >= 2)
        w.U8(channel);
    for (uint32_t word : words)
        w.U32(word);
    words_.push_back(words);
    return *this;
}

L2gFileBuilder& L2gFileBuilder::TargetTime(int32_t record, uint32_t time) {
    targetTimes_.emplace_back(record, time);
    return *this;
}

L2gFileBuilder& L2gFileBuilder::LocalTime(int32_t record, uint64_t fileTime) {
    localTimes_.emplace_back(record, fileTime);
    return *this;
}

L2gFileBuilder& L2gFileBuilder::WriterTables(uint64_t localTime) {
    // Entries added earlier through TargetTime or LocalTime are dropped here.
    targetTimes_.clear();
    localTimes_.clear();
    for (size_t i = 0; i < words_.size(); ++i) {
        const std::vector<uint32_t>& w = words_[i];
        // Stamps 100, 100, 200 in records 0 to 2 give the entries (0, 100) and (2, 200).
        if (w.size() >= 2 && w[0] < 0x1000000 && (targetTimes_.empty() || targetTimes_.back().second != w[1]))
            targetTimes_.emplace_back(static_cast<int32_t>(i), w[1]);
    }
    if (!words_.empty())
        localTimes_.emplace_back(0, localTime);
    return *this;
}

L2gFileBuilder& L2gFileBuilder::IndexPosition(uint64_t position) {
    indexPositionSet_ = true;
    indexPosition_ = position;
    return *this;
}

L2gFileBuilder& L2gFileBuilder::RecordPosition(size_t record, uint64_t position) {
    // Throws std::out_of_range for a record not added yet; PositionOf reports the replaced value
    // afterwards.
    positions_.at(record) = position;
    return *this;
}

void L2gFileBuilder::AppendIndex(std::vector<uint8_t>& out, const std::vector<uint64_t>& positions,
                                 const TargetTimes& targetTimes, const LocalTimes& localTimes) {
    ByteWriter w(&out);
    w.U32(static_cast<uint32_t>(positions.size()));
    for (uint64_t p : positions)
        w.U64(p);
    w.U32(static_cast<uint32_t>(targetTimes.size()));
    for (const auto& [record, time] : targetTimes) {
        w.I32(record);
        w.U32(time);
    }
    w.U32(static_cast<uint32_t>(localTimes.size()));
    for (const auto& [record, time] : localTimes) {
        w.I32(record);
        // Four zero bytes between record number and time bring the entry to 16 bytes.
        w.U32(0);
        w.U64(time);
    }
}

std::vector<uint8_t> L2gFileBuilder::Bytes() const {
    std::vector<uint8_t> out;
    out.reserve(16 + records_.size() + 4 + 8 * positions_.size() + 8 + 8 * targetTimes_.size() +
                16 * localTimes_.size());
    ByteWriter w(&out);
    // The magic a byte at a time: GCC 12 takes a copy into the vector for an
    // overflow of an empty one (a false warning in release builds).
    for (char c : {'L', '2', 'C', 'P'})
        w.U8(static_cast<uint8_t>(c));
    w.U32(version_);
    const uint64_t index = 16 + records_.size();
    // An override alters only this header field; the index itself still follows the records.
    w.U64(indexPositionSet_ ? indexPosition_ : index);
    w.Bytes(records_.data(), records_.size());
    AppendIndex(out, positions_, targetTimes_, localTimes_);
    return out;
}

bool L2gFileBuilder::Write(const std::string& path) const {
    const std::vector<uint8_t> bytes = Bytes();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}
