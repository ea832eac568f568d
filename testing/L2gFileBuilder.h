#pragma once
// Builds ".l2g" files (the layer-2 coprocessor log a queued dump replay
// writes) for byte-exact tests: the header, the records as their words, the
// record index and the two time tables.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

class L2gFileBuilder {
public:
    static constexpr uint32_t kEscapeWord = 0xFF00A55A;

    // The words of a PDU frame: marker, header (length, lost count, check
    // byte), the payload padded to whole words, the checksum. escapeBefore
    // names words (1 the header, 2 the first payload word, ... the last the
    // checksum) that get an escape word in front; escapes between the header
    // and the checksum count in the checksum.
    static std::vector<uint32_t> Frame(uint8_t type, const std::vector<uint8_t>& payload, uint8_t lost = 0,
                                       const std::set<size_t>& escapeBefore = {});
    // A time-stamp frame: marker of type 0 and the target time.
    static std::vector<uint32_t> TimeStamp(uint32_t targetTime);
    // An error record of the replay: marker of type 0xE0-0xEF, the second
    // word and, for 0xE6, the skipped words.
    static std::vector<uint32_t> Error(uint8_t type, uint32_t second, const std::vector<uint32_t>& skipped = {});

    using TargetTimes = std::vector<std::pair<int32_t, uint32_t>>;
    using LocalTimes = std::vector<std::pair<int32_t, uint64_t>>;
    // Appends the index block: the record count and positions, then both
    // time tables (count and entries).
    static void AppendIndex(std::vector<uint8_t>& out, const std::vector<uint64_t>& positions,
                            const TargetTimes& targetTimes, const LocalTimes& localTimes);

    explicit L2gFileBuilder(uint32_t version = 2) : version_(version) {}
    // One record: the channel byte (version 2 and later) and the words.
    L2gFileBuilder& Record(uint8_t channel, const std::vector<uint32_t>& words);
    // Table entries as given (the writer keeps one per change of value).
    L2gFileBuilder& TargetTime(int32_t record, uint32_t time);
    L2gFileBuilder& LocalTime(int32_t record, uint64_t fileTime);
    // The tables as the replay makes them: a target time for every record
    // whose first word is below 0x1000000 (a time stamp) when it changes,
    // and the local time once at record 0.
    L2gFileBuilder& WriterTables(uint64_t localTime);
    // The index position written at offset 8 (default: where the index is).
    L2gFileBuilder& IndexPosition(uint64_t position);
    // A record position of the index replaced (hostile files).
    L2gFileBuilder& RecordPosition(size_t record, uint64_t position);

    std::vector<uint8_t> Bytes() const;
    bool Write(const std::string& path) const;
    // Where record i starts (its channel byte).
    uint64_t PositionOf(size_t record) const { return positions_[record]; }

private:
    uint32_t version_;
    std::vector<uint8_t> records_;
    std::vector<uint64_t> positions_;
    std::vector<std::vector<uint32_t>> words_;
    TargetTimes targetTimes_;
    LocalTimes localTimes_;
    bool indexPositionSet_ = false;
    uint64_t indexPosition_ = 0;
};
