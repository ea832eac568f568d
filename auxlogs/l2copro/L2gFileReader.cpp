/*
 * Opens a coprocessor log, keeps an index of where each record starts, and decodes records from
 * the file when they are asked for. OpenL2gFile has to succeed first: it fills the index, the file
 * size and the version that ReadHead checks every request against. Record reads go through
 * ReadHead, which finds the payload's place and length, and then through ReadWords for the
 * payload. The single-record calls make a short-lived Bytes source, while a Scan keeps one block
 * buffer over many records. Descriptions from the plug-in are cached per channel and frame type,
 * and one lock covers both the filling of that cache and the calls into the plug-in.
 */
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

// The result is cut to 255 characters; snprintf ends it with a null in any case, so a long %s
// argument shortens the text instead of overrunning the array.
std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Changes the letters a to z alone, whatever the locale; bytes of other alphabets stay as they are
// and so still compare by case.
void ToUpperLetters(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

// Rounds a byte count up to whole 32-bit words: 0 gives 0, 5 gives 2, 8 gives 2. Lengths come from
// a 16-bit field, so the addition cannot wrap; the largest, 65535, gives 16384.
uint32_t PayloadWords(int32_t length) {
    return (static_cast<uint32_t>(length) + 3) / 4;
}

} // namespace

// The source of file bytes behind every record read. Each request may overwrite what the last one
// returned, so an object belongs to one thread, and a caller copies what it needs before asking
// again. It borrows the descriptor and never closes it.
class L2gFileReader::Bytes {
public:
    // blocks: keep what a read brought in and read ahead (a scan); else
    // each request is read on its own.
    Bytes(int fd, uint64_t fileSize, bool blocks) : fd_(fd), fileSize_(fileSize), blocks_(blocks) {}

    // size bytes at offset, or null when the file does not give them. The
    // bytes stay valid until the next request.
    const uint8_t* Get(uint64_t offset, size_t size) {
        if (!blocks_) {
            // A record's head fits the bytes on the stack.
            uint8_t* out = size <= sizeof small_ ? small_ : Room(size);
            return ReadFileAt(fd_, offset, out, size) ? out : nullptr;
        }
        // The size is tested before the subtraction, so filled_ - size cannot wrap. With 16384
        // bytes held from offset 1000, a request for 13 bytes at 17000 lies 16000 into the block,
        // within the limit of 16371, and is answered without a read.
        if (filled_ > 0 && offset >= start_ && size <= filled_ && offset - start_ <= filled_ - size)
            return buffer_.data() + (offset - start_);
        // Onwards from the block held: a large block; after a jump (a sparse
        // list of records) only a little beyond the request.
        const bool onwards = filled_ > 0 && offset >= start_ && offset - start_ <= filled_ + kNearGap;
        size_t want = std::max(size, onwards ? kLargeBlock : kSmallBlock);
        // The block is cut at the end of the file but never below the request. In a file of 100000
        // bytes, a small block at 95000 becomes 5000 bytes. From the file's end on nothing is cut,
        // and the read itself finds no bytes.
        if (offset < fileSize_)
            want = std::max(size, static_cast<size_t>(std::min<uint64_t>(want, fileSize_ - offset)));
        Room(want);
        // From here the old block no longer counts, since start_ and the buffer are about to
        // describe another place in the file.
        filled_ = 0;
        start_ = offset;
        // A short read is enough when it holds the request (a file cut
        // since it was opened fails only where the request lies).
        while (filled_ < want) {
            const ssize_t got =
                ::pread(fd_, buffer_.data() + filled_, want - filled_, static_cast<off_t>(offset + filled_));
            if (got < 0 && errno == EINTR)
                continue;
            // Zero means the end of the file and a negative value an error; both keep what has
            // arrived so far, and the test below decides whether that is enough.
            if (got <= 0)
                break;
            filled_ += static_cast<size_t>(got);
        }
        // With filled_ back at zero the next request cannot be answered from this partial block,
        // nor count as onwards from it.
        if (filled_ < size) {
            filled_ = 0;
            return nullptr;
        }
        return buffer_.data();
    }

private:
    // The buffer grows and never shrinks, so its size says nothing about valid bytes; filled_
    // does. Growing may move it, which ends pointers handed out earlier.
    uint8_t* Room(size_t size) {
        if (buffer_.size() < size)
            buffer_.resize(size);
        return buffer_.data();
    }

    // After a 16 KiB block read at offset 0, a request at up to 81920 (16384 + 65536) counts as
    // onwards and brings in 1 MiB; one further on brings in 16 KiB again.
    static constexpr size_t kLargeBlock = size_t{1} << 20;
    static constexpr size_t kSmallBlock = size_t{16} << 10;
    static constexpr uint64_t kNearGap = uint64_t{64} << 10;
    int fd_;
    uint64_t fileSize_;
    bool blocks_;
    uint8_t small_[64];
    std::vector<uint8_t> buffer_;
    uint64_t start_ = 0;
    size_t filled_ = 0;
};

// One search over many records, with its own block buffer and payload buffer so that neither is
// set up anew per record. It copies the descriptor and file size when made, so it must be gone
// before the reader closes or opens a file.
class L2gFileReader::Scan final : public L2CoproRecordScan {
public:
    explicit Scan(const L2gFileReader& reader) : reader_(reader), bytes_(reader.fd_, reader.fileSize_, true) {}
    int FindText(const std::string& text, int record, bool caseSensitive, bool notExist,
                 const bool* columns) override {
        return reader_.FindTextFrom(bytes_, text, record, caseSensitive, notExist, columns);
    }
    bool MatchRawData(const std::string& query, int record, bool notExist, bool& syntaxError) override {
        return reader_.MatchRawDataFrom(bytes_, data_, query, record, notExist, syntaxError);
    }

private:
    const L2gFileReader& reader_;
    Bytes bytes_;
    std::vector<uint8_t> data_;
};

std::unique_ptr<L2CoproRecordScan> L2gFileReader::NewScan() const {
    return std::make_unique<Scan>(*this);
}

void L2gFileReader::CloseFile() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    fileSize_ = 0;
}

void L2gFileReader::Reset() {
    // The file goes first, as ClearDescriptions frees rows and texts that lookups read without the
    // lock. Reads on other threads must have ended before this call.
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

// Whatever was open is dropped even when the new file then fails to open. After a failure the
// reader is empty, with no descriptor, index or path.
bool L2gFileReader::OpenL2gFile(const std::string& path) {
    Reset();
    // Only a regular file: a FIFO named in the dialog would hold the thread.
    FILE* file = OpenRegularFile(path);
    if (!file) {
        host_->ShowMessage(kCouldNotOpenText);
        return false;
    }
    path_ = path;
    // Nothing but path_ has been set since Reset, so clearing it is enough here. The failures
    // further down call Reset, because the index may be partly filled by then.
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
        // A failing fstat adds nothing to error, so an empty text falls back to the general
        // message.
        host_->ShowMessage(error.empty() ? kL2gParseFailedText : error);
        return false;
    }
    // Records are read by position from here on: the descriptor alone.
    fd_ = ::fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
    // Closes the stream's own descriptor; the duplicate in fd_ stays open and is not inherited by
    // programs started with exec.
    std::fclose(file);
    if (fd_ < 0) {
        Reset();
        host_->ShowMessage(kCouldNotOpenText);
        return false;
    }
    // The size is fixed at this moment: bytes appended to the file later are not seen until it is
    // opened again.
    fileSize_ = static_cast<uint64_t>(st.st_size);
    version_ = static_cast<int32_t>(index_.version);
    return true;
}

int L2gFileReader::GetRecordCount() const {
    return static_cast<int>(index_.recordPositions.Count());
}

// Decodes what precedes the payload: a channel byte from version 2 on, the marker word with the
// frame type in its top byte, perhaps an escape word, then the header word. For a version 2 record
// at 100, position is 101 and headerEnd is 109, or 113 with an escape. Head can be partly filled
// when this returns false.
bool L2gFileReader::ReadHead(Bytes& source, int record, Head& head) const {
    if (record < 0 || record >= GetRecordCount() || fd_ < 0)
        return false;
    const uint64_t start = index_.recordPositions.At(record);
    const uint64_t prefix = version_ >= 2 ? 1 : 0;
    // Channel byte, marker, an escape word and the header word at most.
    constexpr size_t kHeadBytes = 13;
    // The first test keeps the subtraction from wrapping; the second asks for the shortest head,
    // one without an escape.
    if (start > fileSize_ || fileSize_ - start < prefix + 8)
        return false;
    // A last record may have fewer than 13 bytes left and still be whole, so the request is cut to
    // the file rather than refused.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kHeadBytes, fileSize_ - start));
    const uint8_t* bytes = source.Get(start, want);
    if (!bytes)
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
    // A time stamp's word is taken as it stands, even when it equals kEscapeWord. In other records
    // the escape is dropped and the real header word follows it.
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
        // A PDU frame of length 10 needs 3 payload words and the checksum, 16 bytes; a 0xE6 record
        // of that length needs 12. The other 0xE0 to 0xEF records need nothing more. Escapes
        // inside the payload are not counted here; ReadWords checks for them.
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
    // The record's own bytes hold neither of these times; both are looked up in the index by
    // record number.
    r.targetTime = targetTimes.GetFloorValue(record);
    r.localTime = localTimes.GetFloorValue(record);
    return true;
}

bool L2gFileReader::ReadRecord(int record, L2CoproRecord& out) const {
    Bytes bytes(fd_, fileSize_, false);
    return ReadRecordFrom(bytes, record, out);
}

bool L2gFileReader::ReadRecordFrom(Bytes& bytes, int record, L2CoproRecord& out) const {
    Head head;
    if (!ReadHead(bytes, record, head))
        return false;
    L2CoproRecord& r = head.record;
    if (r.frameType == kTimeStampType)
        r.description = kTimeStampText;
    else if ((r.frameType & 0xF0) == 0xE0)
        r.description = ErrorText(r, head.word);
    else
        r.description = GetPDUDescription(r.channelId, r.frameType);
    // Written last, so a failed read leaves the caller's record untouched.
    out = std::move(r);
    return true;
}

// The header word is split by frame type. For 0xE6, 0x05000010 reads as channel 5 and 16 bytes, so
// 4 words. For 0xE9, 0x33020000 reads as 2 lost traces of type 0x33, described for the record's
// own channel. That case may take descriptionLock_, so the caller must not hold it.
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

// Copies count words to out and drops the escape before any of them. For two words stored as
// escape, A, B it reads 12 bytes and writes 8. No words at all succeeds without a read; on failure
// out may be partly written.
bool L2gFileReader::ReadWords(Bytes& source, uint64_t offset, size_t count, uint8_t* out) const {
    // Every word may come with an escape before it: at most twice the bytes.
    if (offset > fileSize_)
        return false;
    const size_t span = static_cast<size_t>(std::min<uint64_t>(8ull * count, fileSize_ - offset));
    const uint8_t* raw = nullptr;
    if (span > 0 && !(raw = source.Get(offset, span)))
        return false;
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        if (span - at < 4)
            return false;
        // The word after an escape is copied without a test, so two escape words in a row yield
        // one data word of that value.
        if (LoadLe32(raw + at) == kEscapeWord) {
            at += 4;
            if (span - at < 4)
                return false;
        }
        std::memcpy(out + 4 * i, raw + at, 4);
        at += 4;
    }
    return true;
}

bool L2gFileReader::GetRecordData(int record, std::vector<uint8_t>& bytes, int& size, bool withHeader) const {
    Bytes source(fd_, fileSize_, false);
    return GetRecordDataFrom(source, record, bytes, size, withHeader);
}

// Without the header, bytes is padded to whole words but size is the true length: for length 10,
// 12 bytes and size 10. With it, size covers everything: 8 bytes of head, 3 payload words and the
// word after them, 24 in all. On failure bytes is empty and size 0.
bool L2gFileReader::GetRecordDataFrom(Bytes& source, int record, std::vector<uint8_t>& bytes, int& size,
                                      bool withHeader) const {
    bytes.clear();
    size = 0;
    Head head;
    if (!ReadHead(source, record, head))
        return false;
    const int32_t length = head.record.length;
    const size_t words = PayloadWords(length);
    if (!withHeader) {
        // From 8 bytes after the marker, whether or not an escape sat there.
        bytes.resize(4 * words);
        if (!ReadWords(source, head.position + 8, words, bytes.data())) {
            bytes.clear();
            return false;
        }
        size = length;
        return true;
    }
    bytes.resize(4 * words + 12);
    const uint8_t* start = source.Get(head.position, 8);
    // Copied at once, because ReadWords asks the same source and may overwrite these bytes.
    if (start)
        std::memcpy(bytes.data(), start, 8);
    if (!start || !ReadWords(source, head.position + 8, words + 1, bytes.data() + 8)) {
        bytes.clear();
        return false;
    }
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
    // The one to three bytes past the last whole word get no separator. A payload of 10 bytes
    // shows 8, the dash, then 2.
    for (int b = 4 * whole; b < size; ++b)
        byte(data[static_cast<size_t>(b)]);
    return text + "\n";
}

// Time stamps and 0xE0 to 0xEF records are answered here; PDU frames go to the plug-in, with their
// header. The text is empty when the record cannot be read, no plug-in function is set or the
// plug-in refuses.
std::string L2gFileReader::GetRecordText(int record) const {
    Head head;
    Bytes bytes(fd_, fileSize_, false);
    if (!ReadHead(bytes, record, head))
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
    // Room grows by 50 characters for every 16 payload bytes: length 100 makes 25 words and 1374
    // characters.
    std::vector<char> out(1074 + 50 * ((4 * words) / 16), '\0');
    // The channel is the low byte and the frame type the next: channel 0x02 with type 0x31 gives
    // 0x3102.
    const uint32_t key = r.channelId | (static_cast<uint32_t>(r.frameType) << 8);
    {
        // The plug-in is never called from two threads at once.
        std::lock_guard<std::mutex> guard(descriptionLock_);
        if (!parsingInfo_(key, raw.data(), out.data(), static_cast<uint32_t>(out.size())))
            return {};
    }
    // The search for the end stays inside the buffer, even if the plug-in filled it without a
    // closing null.
    return std::string(out.data(), strnlen(out.data(), out.size()));
}

std::string L2gFileReader::GetSummaryText(int record, const bool* columns) const {
    Bytes bytes(fd_, fileSize_, false);
    return GetSummaryTextFrom(bytes, record, columns);
}

// The chosen columns are joined into one string, so a search can match across two of them: "1200
// 10" finds target time 1200 with length 10. Null or no chosen columns give an empty text.
std::string L2gFileReader::GetSummaryTextFrom(Bytes& bytes, int record, const bool* columns) const {
    if (!columns || !(columns[0] || columns[1] || columns[2] || columns[3]))
        return {};
    L2CoproRecord r;
    if (!ReadRecordFrom(bytes, record, r))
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
    Bytes bytes(fd_, fileSize_, false);
    return FindTextFrom(bytes, text, record, caseSensitive, notExist, columns);
}

int L2gFileReader::FindTextFrom(Bytes& bytes, const std::string& text, int record, bool caseSensitive,
                                bool notExist, const bool* columns) const {
    std::string pattern = text;
    if (!caseSensitive)
        ToUpperLetters(pattern);
    std::string summary = GetSummaryTextFrom(bytes, record, columns);
    // An unreadable record or an empty column choice is no match, under notExist too.
    if (summary.empty())
        return -1;
    if (!caseSensitive)
        ToUpperLetters(summary);
    // An empty pattern is found in every summary, so it selects each such record, or none under
    // notExist.
    const bool found = summary.find(pattern) != std::string::npos;
    return found != notExist ? record : -1;
}

bool L2gFileReader::MatchRawData(const std::string& query, int record, bool notExist, bool& syntaxError) const {
    Bytes source(fd_, fileSize_, false);
    std::vector<uint8_t> data;
    return MatchRawDataFrom(source, data, query, record, notExist, syntaxError);
}

// Takes queries such as "[2]=0x0aff": payload byte 2 must be 0a and byte 3 ff. syntaxError is only
// ever set, so the caller clears it beforehand. A record that cannot be read is no match, under
// notExist as well.
bool L2gFileReader::MatchRawDataFrom(Bytes& source, std::vector<uint8_t>& data, const std::string& query,
                                     int record, bool notExist, bool& syntaxError) const {
    const size_t close = query.find("]=0x");
    if (query.empty() || query[0] != '[' || close == std::string::npos) {
        syntaxError = true;
        return false;
    }
    int size = 0;
    if (!GetRecordDataFrom(source, record, data, size, false))
        return false;
    // The byte index: its leading decimal digits (a sign or anything else
    // ends them), so it never points before the payload.
    int64_t index = 0;
    // The cap keeps a long run of digits from overflowing and still lies past any payload, whose
    // length is at most 65535. No digits at all mean byte 0.
    for (size_t i = 1; i < close && query[i] >= '0' && query[i] <= '9'; ++i)
        index = std::min<int64_t>(index * 10 + (query[i] - '0'), INT32_MAX);
    // The pattern's hexadecimal pairs against the bytes from the index on,
    // each byte written as two lower-case digits.
    static constexpr char kHex[] = "0123456789abcdef";
    size_t at = close + 4;
    bool matchedSomewhere = false;
    while (index < size && at < query.size()) {
        const uint8_t byte = data[static_cast<size_t>(index)];
        const char pair[2] = {kHex[byte >> 4], kHex[byte & 15]};
        // A single digit left at the end of the query never equals a pair, as the compared parts
        // differ in length.
        const bool equal = query.compare(at, 2, pair, 2) == 0;
        if (!notExist && !equal)
            return false;
        // Under notExist the walk goes on past differences, since one equal pair at its place is
        // enough to reject the record.
        if (notExist && equal)
            matchedSomewhere = true;
        at += 2;
        ++index;
    }
    const bool patternLeft = at < query.size();
    // The pattern must have run out: with a payload of 3 bytes, "[2]=0x0aff" fails even when byte
    // 2 is 0a.
    if (!notExist)
        return index < size || !patternLeft;
    return !matchedSomewhere && (index < size || patternLeft);
}

// A description already cached is found without the lock: the acquire loads pair with the release
// stores below, so a pointer seen here leads to a finished row or text.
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
    // Looked up again under the lock, as another thread may have added the text in the meantime;
    // the plug-in is then not asked twice.
    if (const std::string* text = row->byType[frameType].load(std::memory_order_acquire))
        return *text;
    char text[L2COPRO_DESCRIPTION_SIZE] = {};
    // The unknown text is cached like any other, so a pair the plug-in could not describe is not
    // asked for again until ClearDescriptions.
    std::string description = kDescriptionUnknown;
    if (getPduDescription_ && getPduDescription_(channelId, frameType, text))
        description.assign(text, strnlen(text, sizeof text));
    // Rows keep bare pointers to these strings, so the container must not move its elements when
    // it grows.
    descriptionTexts_.push_back(description);
    row->byType[frameType].store(&descriptionTexts_.back(), std::memory_order_release);
    return description;
}

void L2gFileReader::ClearDescriptions() {
    // With the file closed: no record read runs any more.
    std::lock_guard<std::mutex> guard(descriptionLock_);
    for (int i = 0; i < 256; ++i) {
        // Each published pointer is cleared before its row is freed, and the texts go last because
        // the rows point into them.
        descriptionRows_[i].store(nullptr, std::memory_order_release);
        descriptionRowStore_[i].reset();
    }
    descriptionTexts_.clear();
}
