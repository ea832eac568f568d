#include "L2gFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ByteStream.h"
#include "RegularFile.h"

namespace {

std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

void ToUpperLetters(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

uint32_t PayloadWords(int32_t length) {
    return (static_cast<uint32_t>(length) + 3) / 4;
}

} // namespace

void L2gFileReader::CloseFile() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    fileSize_ = 0;
}

void L2gFileReader::Reset() {
    CloseFile();
    index_.recordPositions.Clear();
    index_.valueChanges.Clear();
    index_.timeChanges.Clear();
    index_.valueChanges.SetTableCount(0);
    index_.timeChanges.SetTableCount(0);
    version_ = 0;
    ClearDescriptions();
    path_.clear();
    filterInfoFetched_ = false;
    groups_.clear();
    lengthFilters_.clear();
}

bool L2gFileReader::OpenL2gFile(const std::string& path) {
    Reset();
    // Only a regular file: a FIFO named in the dialog would hold the thread.
    FILE* file = OpenRegularFile(path);
    if (!file) {
        host_->ShowMessage(kCouldNotOpenText);
        return false;
    }
    path_ = path;
    if (!IsDllLoaded() && !LoadDllForDocument()) {
        std::fclose(file);
        path_.clear();
        return false;
    }
    std::string error;
    struct stat st {};
    const bool parsed = ReadL2gFileIndex(file, index_, error) && ::fstat(fileno(file), &st) == 0;
    if (!parsed) {
        std::fclose(file);
        Reset();
        host_->ShowMessage(error.empty() ? kL2gParseFailedText : error);
        return false;
    }
    // Records are read by position from here on: the descriptor alone.
    fd_ = ::fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
    std::fclose(file);
    if (fd_ < 0) {
        Reset();
        host_->ShowMessage(kCouldNotOpenText);
        return false;
    }
    fileSize_ = static_cast<uint64_t>(st.st_size);
    version_ = static_cast<int32_t>(index_.version);
    return true;
}

int L2gFileReader::GetRecordCount() const {
    return static_cast<int>(index_.recordPositions.Count());
}

bool L2gFileReader::ReadHead(int record, Head& head) const {
    if (record < 0 || record >= GetRecordCount() || fd_ < 0)
        return false;
    const uint64_t start = index_.recordPositions.At(record);
    const uint64_t prefix = version_ >= 2 ? 1 : 0;
    // Channel byte, marker, an escape word and the header word at most.
    uint8_t bytes[13];
    if (start > fileSize_ || fileSize_ - start < prefix + 8)
        return false;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof bytes, fileSize_ - start));
    if (!ReadFileAt(fd_, start, bytes, want))
        return false;
    L2CoproRecord& r = head.record;
    r = L2CoproRecord{};
    r.channelId = prefix ? bytes[0] : kNoChannel;
    const uint32_t marker = LoadLe32(bytes + prefix);
    if ((marker & kMarkerMask) != kMarker)
        return false;
    r.frameType = static_cast<uint8_t>(marker >> 24);
    head.position = start + prefix;
    uint64_t at = prefix + 4;
    uint32_t word = LoadLe32(bytes + at);
    at += 4;
    if (r.frameType != kTimeStampType && word == kEscapeWord) {
        if (want < at + 4)
            return false;
        word = LoadLe32(bytes + at);
        at += 4;
    }
    head.word = word;
    head.headerEnd = start + at;
    // What follows the head must lie in the file: the payload and checksum
    // of a PDU frame, the skipped words of a 0xE6 record.
    if (r.frameType != kTimeStampType) {
        r.length = static_cast<int32_t>(word & 0xFFFF);
        uint64_t rest = 0;
        if (r.frameType == 0xE6)
            rest = 4ull * PayloadWords(r.length);
        else if ((r.frameType & 0xF0) != 0xE0)
            rest = 4ull * PayloadWords(r.length) + 4;
        if (fileSize_ - head.headerEnd < rest)
            return false;
    }
    auto& targetTimes = const_cast<SegmentedArray<KeyValue32>&>(index_.valueChanges);
    auto& localTimes = const_cast<SegmentedArray<KeyValue64>&>(index_.timeChanges);
    r.targetTime = targetTimes.GetFloorValue(record);
    r.localTime = localTimes.GetFloorValue(record);
    return true;
}

bool L2gFileReader::ReadRecord(int record, L2CoproRecord& out) const {
    Head head;
    if (!ReadHead(record, head))
        return false;
    L2CoproRecord& r = head.record;
    if (r.frameType == kTimeStampType)
        r.description = kTimeStampText;
    else if ((r.frameType & 0xF0) == 0xE0)
        r.description = ErrorText(r, head.word);
    else
        r.description = GetPDUDescription(r.channelId, r.frameType);
    out = std::move(r);
    return true;
}

std::string L2gFileReader::ErrorText(const L2CoproRecord& record, uint32_t word) const {
    const unsigned channel = word >> 24;
    const int low = static_cast<int>(word & 0xFFFF);
    switch (record.frameType) {
    case 0xE1:
        return Format("[SIB] Trace CRC Error. (ChID = %u)", channel);
    case 0xE2:
        return Format("[SIB] Trace Error Count = %d. (ChID = %u)", low, channel);
    case 0xE3:
        return Format("[SIB] Buffer Overflow = %d. (ChID = %u)", low, channel);
    case 0xE6:
        return Format("Get incorrect L2Copro data = %d words. (ChID = %u)", low / 4, channel);
    case 0xE9:
        return Format("%d traces are lost. (Type = %s)", static_cast<int>((word >> 16) & 0xFF),
                      GetPDUDescription(record.channelId, static_cast<uint8_t>(word >> 24)).c_str());
    default:
        return Format("Get L2Copro Frame failed. (0x%2X) (ChID = %u)", static_cast<unsigned>(record.frameType),
                      channel);
    }
}

bool L2gFileReader::ReadWords(uint64_t offset, size_t count, uint8_t* out) const {
    // Every word may come with an escape before it: at most twice the bytes.
    if (offset > fileSize_)
        return false;
    const size_t span = static_cast<size_t>(std::min<uint64_t>(8ull * count, fileSize_ - offset));
    std::vector<uint8_t> raw(span);
    if (span > 0 && !ReadFileAt(fd_, offset, raw.data(), span))
        return false;
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        if (span - at < 4)
            return false;
        if (LoadLe32(raw.data() + at) == kEscapeWord) {
            at += 4;
            if (span - at < 4)
                return false;
        }
        std::memcpy(out + 4 * i, raw.data() + at, 4);
        at += 4;
    }
    return true;
}

bool L2gFileReader::GetRecordData(int record, std::vector<uint8_t>& bytes, int& size, bool withHeader) const {
    bytes.clear();
    size = 0;
    Head head;
    if (!ReadHead(record, head))
        return false;
    const int32_t length = head.record.length;
    const size_t words = PayloadWords(length);
    if (!withHeader) {
        // From 8 bytes after the marker, whether or not an escape sat there.
        std::vector<uint8_t> out(4 * words);
        if (!ReadWords(head.position + 8, words, out.data()))
            return false;
        bytes = std::move(out);
        size = length;
        return true;
    }
    std::vector<uint8_t> out(4 * words + 12);
    if (!ReadFileAt(fd_, head.position, out.data(), 8) || !ReadWords(head.position + 8, words + 1, out.data() + 8))
        return false;
    bytes = std::move(out);
    size = static_cast<int>(bytes.size());
    return true;
}

std::string L2gFileReader::DumpText(int record) const {
    std::vector<uint8_t> data;
    int size = 0;
    if (!GetRecordData(record, data, size, false))
        return {};
    std::string text = "Data =\n";
    auto byte = [&](uint8_t b) { text += Format("%02x ", static_cast<unsigned>(b)); };
    const int whole = size / 4;
    for (int w = 0; w < whole; ++w) {
        for (int b = 0; b < 4; ++b)
            byte(data[static_cast<size_t>(4 * w + b)]);
        if ((w + 1) % 4 == 0)
            text += '\n';
        else if ((w + 1) % 2 == 0)
            text += "- ";
    }
    for (int b = 4 * whole; b < size; ++b)
        byte(data[static_cast<size_t>(b)]);
    return text + "\n";
}

std::string L2gFileReader::GetRecordText(int record) const {
    Head head;
    if (!ReadHead(record, head))
        return {};
    const L2CoproRecord& r = head.record;
    if (r.frameType == kTimeStampType)
        return std::string(kTimeStampText) + "\n";
    if (r.frameType == 0xE6)
        return DumpText(record);
    if ((r.frameType & 0xF0) == 0xE0)
        return kDataWrongText;
    std::vector<uint8_t> raw;
    int size = 0;
    if (!parsingInfo_ || !GetRecordData(record, raw, size, true))
        return {};
    const uint32_t words = PayloadWords(r.length);
    std::vector<char> out(1074 + 50 * ((4 * words) / 16), '\0');
    const uint32_t key = r.channelId | (static_cast<uint32_t>(r.frameType) << 8);
    {
        // The plug-in is never called from two threads at once.
        std::lock_guard<std::mutex> guard(descriptionLock_);
        if (!parsingInfo_(key, raw.data(), out.data(), static_cast<uint32_t>(out.size())))
            return {};
    }
    return std::string(out.data(), strnlen(out.data(), out.size()));
}

std::string L2gFileReader::GetSummaryText(int record, const bool* columns) const {
    if (!columns || !(columns[0] || columns[1] || columns[2] || columns[3]))
        return {};
    L2CoproRecord r;
    if (!ReadRecord(record, r))
        return {};
    std::string text;
    if (columns[0])
        text += Format("0x%2X", static_cast<unsigned>(r.frameType));
    if (columns[1])
        text += Format("%u ", r.targetTime);
    if (columns[2])
        text += Format("%d ", r.length);
    if (columns[3])
        text += r.description;
    return text;
}

int L2gFileReader::FindText(const std::string& text, int record, bool caseSensitive, bool notExist,
                            const bool* columns) const {
    std::string pattern = text;
    if (!caseSensitive)
        ToUpperLetters(pattern);
    std::string summary = GetSummaryText(record, columns);
    if (summary.empty())
        return -1;
    if (!caseSensitive)
        ToUpperLetters(summary);
    const bool found = summary.find(pattern) != std::string::npos;
    return found != notExist ? record : -1;
}

bool L2gFileReader::MatchRawData(const std::string& query, int record, bool notExist, bool& syntaxError) const {
    const size_t close = query.find("]=0x");
    if (query.empty() || query[0] != '[' || close == std::string::npos) {
        syntaxError = true;
        return false;
    }
    std::vector<uint8_t> data;
    int size = 0;
    if (!GetRecordData(record, data, size, false))
        return false;
    // The byte index: its leading decimal digits (a sign or anything else
    // ends them), so it never points before the payload.
    int64_t index = 0;
    for (size_t i = 1; i < close && query[i] >= '0' && query[i] <= '9'; ++i)
        index = std::min<int64_t>(index * 10 + (query[i] - '0'), INT32_MAX);
    std::string pattern = query.substr(close + 4);
    bool matchedSomewhere = false;
    while (index < size && !pattern.empty()) {
        const std::string pair = Format("%02x", static_cast<unsigned>(data[static_cast<size_t>(index)]));
        const bool equal = pattern.compare(0, 2, pair) == 0;
        if (!notExist && !equal)
            return false;
        if (notExist && equal)
            matchedSomewhere = true;
        pattern.erase(0, 2);
        ++index;
    }
    if (!notExist)
        return index < size || pattern.empty();
    return !matchedSomewhere && (index < size || !pattern.empty());
}

std::string L2gFileReader::GetPDUDescription(uint8_t channelId, uint8_t frameType) const {
    if (const DescriptionRow* row = descriptionRows_[channelId].load(std::memory_order_acquire))
        if (const std::string* text = row->byType[frameType].load(std::memory_order_acquire))
            return *text;
    std::lock_guard<std::mutex> guard(descriptionLock_);
    std::unique_ptr<DescriptionRow>& row = descriptionRowStore_[channelId];
    if (!row) {
        row = std::make_unique<DescriptionRow>();
        descriptionRows_[channelId].store(row.get(), std::memory_order_release);
    }
    if (const std::string* text = row->byType[frameType].load(std::memory_order_acquire))
        return *text;
    char text[L2COPRO_DESCRIPTION_SIZE] = {};
    std::string description = kDescriptionUnknown;
    if (getPduDescription_ && getPduDescription_(channelId, frameType, text))
        description.assign(text, strnlen(text, sizeof text));
    descriptionTexts_.push_back(description);
    row->byType[frameType].store(&descriptionTexts_.back(), std::memory_order_release);
    return description;
}

void L2gFileReader::ClearDescriptions() {
    // With the file closed: no record read runs any more.
    std::lock_guard<std::mutex> guard(descriptionLock_);
    for (int i = 0; i < 256; ++i) {
        descriptionRows_[i].store(nullptr, std::memory_order_release);
        descriptionRowStore_[i].reset();
    }
    descriptionTexts_.clear();
}
