/*
 * Replays a recorded dump as a byte stream in which every read carries a single capture time. Open
 * checks the file and builds a table of segment bounds but reads no dump data; ReadSome opens the
 * segments one after another as it reaches them and cuts each read where the next time index entry
 * takes effect. The index is read in chunks through ReadNextEntry, which keeps one entry of
 * lookahead in next_. A queued dump bypasses all this: ReadSome passes the call to the
 * QueuedReplay object. The capture time and the progress go out through program-wide state and
 * window messages.
 */
#include "DumpFileBuf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ByteStream.h"
#include "RegularFile.h"
#include "MainFrameMessages.h"
#include "QueuedReplay.h"
#include "RecordTime.h"

namespace {
// A multiple of every index entry size (8, 12 and 16 bytes), so a full chunk holds whole entries:
// 1536, 1024 or 768 of them.
constexpr size_t kChunkSize = 12288;
// The position next_ takes when no index entry is left; ReadSome then reads on to the end of the
// segment's data.
constexpr uint64_t kEndMarker = ~0ull;

// 32-bit capture times are seconds since 1970 (UTC), kept as local time.
FileTime LocalFileTimeFromSeconds(uint32_t seconds) {
    // Zero means no time was recorded and must stay zero, not turn into a date in 1970.
    if (seconds == 0)
        return 0;
    return FileTimeToLocalFileTime(UnixSecondsToFileTime(seconds));
}
} // namespace

DumpFileBuf::DumpFileBuf() = default;
DumpFileBuf::~DumpFileBuf() {
    Close();
}

void DumpFileBuf::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// With eof_ set, ReadSome returns 0 until one of the open methods succeeds.
void DumpFileBuf::Reset() {
    Close();
    queued_.reset();
    eof_ = true;
}

bool DumpFileBuf::OpenQueued(const std::string& path, bool primaryIsMdarm, bool secondaryEnabled,
                             bool l2CoproEnabled, const std::string& l2CoproQueueNames) {
    Close();
    queued_ = std::make_unique<QueuedReplay>();
    // queued_ stays set even when this fails, so IsQueued still answers true; eof_ then keeps
    // ReadSome from using it.
    eof_ = !queued_->Open(path, primaryIsMdarm, secondaryEnabled, l2CoproEnabled, l2CoproQueueNames);
    return !eof_;
}

bool DumpFileBuf::ReadAt(uint64_t offset, void* dst, size_t n) const {
    return ReadFileAt(fd_, offset, dst, n);
}

bool DumpFileBuf::Open(const std::string& path, uint8_t* escapeMode, int segment) {
    PostToMainWindow(UM_PARSE_PROGRESS, 0, 0);
    Close();
    queued_.reset();
    eof_ = false;
    lastMegabytes_ = 0;
    segment_ = -1;
    table_.clear();
    // Shared by the whole program and set again below for integrated dumps; cleared here so that
    // it does not carry over from the dump before.
    TheFrameTimeBase.useFirstPair = false;
    currentTime_ = 0;
    escapeMode_ = escapeMode;
    chunk_.resize(kChunkSize);
    chunkFill_ = chunkRead_ = 0;

    // Every failure after this point leaves the file closed and eof_ set, so a ReadSome after a
    // failed Open just returns 0.
    auto fail = [this] {
        Close();
        eof_ = true;
        return false;
    };
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return fail();
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return fail();
    fileSize_ = static_cast<uint64_t>(st.st_size);
    uint8_t word[4];
    if (!ReadAt(0, word, 4))
        return fail();
    // For a single dump this same word is read again as the kind of its one segment, since that
    // segment starts at offset 0. In an integrated dump it is followed by the segment table, and
    // each segment has a kind word of its own.
    version_ = LoadLe32(word);

    // End of the dump data: a "DMPV" or "BASC" trailer, else the file size.
    auto trailerEnd = [this]() -> uint64_t {
        uint8_t t[16];
        // The end offset is the last 8 bytes of the file under either tag; only the distance of
        // the tag from the end differs, 16 or 12 bytes. The offset is capped at the file size
        // because it comes from the file itself.
        if (fileSize_ >= 16 && ReadAt(fileSize_ - 16, t, 16) && std::memcmp(t, "DMPV", 4) == 0)
            return std::min<uint64_t>(LoadLe64(t + 8), fileSize_);
        if (fileSize_ >= 12 && ReadAt(fileSize_ - 12, t, 12) && std::memcmp(t, "BASC", 4) == 0)
            return std::min<uint64_t>(LoadLe64(t + 4), fileSize_);
        return fileSize_;
    };

    switch (version_) {
    // This kind has no time index (OpenNextSegment gives it entry size 0), so its start time is
    // taken from the file name.
    case 2:
        RecordTimeOverride = kRecordTimeFromFrames;
        DumpStartTime = TimeFromDumpName(path);
        [[fallthrough]];
    case 1:
    case 4:
    case 11:
    case 21:
        table_ = {0, trailerEnd()};
        break;
    case 3:
    case 13: {
        uint8_t cnt[4];
        if (!ReadAt(4, cnt, 4))
            return fail();
        const uint64_t n = LoadLe32(cnt);
        const size_t width = version_ == 3 ? 4 : 8;
        // Version 13 stores the end offset after the segment starts, version 3 leaves it to the
        // trailer. Two segments take 2 * 8 + 8 = 24 bytes in version 13 and 2 * 4 = 8 in version
        // 3. The size is checked against the file before the buffer is allocated, so a damaged
        // count cannot ask for a huge one.
        const uint64_t tableBytes = n * width + (version_ == 13 ? 8 : 0);
        if (n == 0 || tableBytes > fileSize_ - 8)
            return fail();
        std::vector<uint8_t> raw(static_cast<size_t>(tableBytes));
        if (!ReadAt(8, raw.data(), raw.size()))
            return fail();
        for (uint64_t i = 0; i < n; ++i)
            table_.push_back(width == 4 ? LoadLe32(&raw[i * 4]) : LoadLe64(&raw[i * 8]));
        table_.push_back(version_ == 13 ? LoadLe64(&raw[n * 8]) : trailerEnd());
        TheFrameTimeBase.useFirstPair = true;
        if (segment != 0) {
            if (segment < 0 || static_cast<uint64_t>(segment) > n)
                return fail(); // no such segment: nothing beyond the table is read
            // Keeps just the start and end of the chosen segment. With three segments the table is
            // {s0, s1, s2, end}, and segment 2 leaves {s1, s2}.
            table_ = {table_[static_cast<size_t>(segment - 1)], table_[static_cast<size_t>(segment)]};
        }
        break;
    }
    default:
        return fail();
    }
    return true;
}

// Moves on to the next pair of bounds, reads the segment's header, locates its index and loads the
// first entry, so next_ is valid before any data is read. On false ReadSome ends the whole replay;
// later segments are not tried.
bool DumpFileBuf::OpenNextSegment() {
    const size_t i = static_cast<size_t>(segment_ + 1);
    if (fd_ < 0 || i + 1 >= table_.size())
        return false;
    segment_ = static_cast<int>(i);
    segStart_ = table_[i];
    const uint64_t segEnd = std::min<uint64_t>(table_[i + 1], fileSize_);
    if (segEnd < segStart_ + 4)
        return false;
    const uint64_t segLen = segEnd - segStart_;
    uint8_t head[13];
    if (!ReadAt(segStart_, head, 4))
        return false;
    kind_ = LoadLe32(head);
    uint64_t indexAt = 0;
    uint8_t mode = 0;
    uint64_t headerSize = 4;
    switch (kind_) {
    case 1:
        // The 9 bytes are the kind (4), the index offset (4) and the flow-control mode (1). Kinds
        // 11 and 21 widen the offset to 8 bytes, which makes 13. An offset of all ones counts as
        // no index, like 0.
        if (segLen < 9 || !ReadAt(segStart_, head, 9))
            return false;
        indexAt = LoadLe32(head + 4);
        if (indexAt == 0xFFFFFFFFull)
            indexAt = 0;
        mode = head[8];
        headerSize = 9;
        entrySize_ = 8;
        break;
    case 11:
    case 21:
        if (segLen < 13 || !ReadAt(segStart_, head, 13))
            return false;
        indexAt = LoadLe64(head + 4);
        if (indexAt == ~0ull)
            indexAt = 0;
        mode = head[12];
        headerSize = 13;
        entrySize_ = kind_ == 11 ? 12 : 16;
        break;
    case 2:
    case 4:
        entrySize_ = 0;
        break;
    default:
        return false;
    }
    // Kinds 2 and 4 have no mode byte and report 0.
    if (escapeMode_)
        *escapeMode_ = mode;
    // An index position outside the segment means no usable index.
    if (indexAt != 0 && (indexAt < headerSize || indexAt > segLen))
        indexAt = 0;
    // The data stops where the index begins, otherwise index bytes would reach the frame splitter
    // as port data.
    dataEnd_ = indexAt ? indexAt : segLen;
    readPos_ = headerSize;
    chunkFill_ = chunkRead_ = 0;
    indexPos_ = indexEnd_ = 0;
    if (indexAt) {
        uint64_t at = segStart_ + indexAt + (kind_ == 21 ? 4 : 0); // "NEWT" is skipped unread
        uint8_t cnt[4];
        if (at + 4 <= segEnd && ReadAt(at, cnt, 4)) {
            // Holds a damaged count to the whole entries that fit in the segment: 100 bytes left
            // at 12 bytes each allow 8. The division is sound because only kinds with a nonzero
            // entry size can have indexAt set.
            const uint64_t room = (segEnd - at - 4) / entrySize_;
            const uint64_t count = std::min<uint64_t>(LoadLe32(cnt), room);
            indexPos_ = at + 4;
            indexEnd_ = indexPos_ + count * entrySize_;
        }
    }
    ReadNextEntry();
    return true;
}

// Takes the next entry from the chunk into next_ and refills the chunk when less than one entry is
// left. Once the index is used up, or when there is none, each call sets the end marker again.
void DumpFileBuf::ReadNextEntry() {
    if (chunkRead_ + entrySize_ > chunkFill_ || entrySize_ == 0) {
        chunkFill_ = chunkRead_ = 0;
        if (entrySize_ && indexPos_ < indexEnd_) {
            uint64_t n = std::min<uint64_t>(indexEnd_ - indexPos_, kChunkSize);
            n -= n % entrySize_;
            if (n && ReadAt(indexPos_, chunk_.data(), static_cast<size_t>(n))) {
                chunkFill_ = static_cast<size_t>(n);
                indexPos_ += n;
            } else {
                // An index that cannot be read is given up; the remaining data keeps the last time
                // found.
                indexPos_ = indexEnd_;
            }
        }
        if (chunkFill_ == 0) {
            next_ = {kEndMarker, 0};
            return;
        }
    }
    const uint8_t* p = chunk_.data() + chunkRead_;
    chunkRead_ += entrySize_;
    switch (kind_) {
    case 1:
        next_ = {LoadLe32(p), LocalFileTimeFromSeconds(LoadLe32(p + 4))};
        break;
    case 11:
        next_ = {LoadLe64(p), LocalFileTimeFromSeconds(LoadLe32(p + 8))};
        break;
    default:
        // Kind 21 stores a full FileTime, used as it stands; the other two store 32-bit seconds.
        next_ = {LoadLe64(p), LoadLe64(p + 8)};
        break;
    }
}

// Returns 0 at the end of the replay, but also when a segment breaks off early while more may
// follow, so callers must ask IsEof to tell the two apart.
int DumpFileBuf::ReadSome(unsigned char* dest, int maxCount) {
    if (eof_ || maxCount < 1)
        return 0;
    if (queued_) {
        bool ended = false;
        const int n = queued_->ReadSome(dest, maxCount, &ended);
        if (ended)
            eof_ = true;
        return n;
    }
    while (segment_ < 0 || readPos_ >= dataEnd_) {
        if (!OpenNextSegment()) {
            Close();
            eof_ = true;
            return 0;
        }
    }
    // An entry stores the first offset it covers plus one: its time applies
    // from that byte on, so every chunk keeps the time it was received at.
    auto startOf = [](const Entry& e) { return e.position == 0 ? 0 : e.position - 1; };
    // Several entries may start at or before this byte; the last of them wins.
    while (next_.position != kEndMarker && startOf(next_) <= readPos_) {
        RecordTimeOverride = next_.time;
        currentTime_ = next_.time;
        ReadNextEntry();
    }
    uint64_t limit = dataEnd_ - readPos_;
    // The loop above leaves only an entry that starts later, so the limit is at least 1. At
    // readPos_ 40 a stored position of 101 means byte 100, and at most 60 bytes are handed out.
    if (next_.position != kEndMarker)
        limit = std::min<uint64_t>(limit, startOf(next_) - readPos_);
    const size_t n = static_cast<size_t>(std::min<uint64_t>(limit, static_cast<uint64_t>(maxCount)));
    const uint64_t at = segStart_ + readPos_;
    ssize_t got;
    do {
        got = ::pread(fd_, dest, n, static_cast<off_t>(at));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        // The table or index points past the end of the file: this segment is done.
        readPos_ = dataEnd_;
        return 0;
    }
    readPos_ += static_cast<uint64_t>(got);
    const int64_t mb = static_cast<int64_t>((at + static_cast<uint64_t>(got)) >> 20);
    // Posts once for each new megabyte reached, not for each read.
    if (mb > lastMegabytes_) {
        lastMegabytes_ = mb;
        PostToMainWindow(UM_PARSE_PROGRESS, 0, static_cast<intptr_t>(mb));
    }
    return static_cast<int>(got);
}

FileTime DumpFileBuf::TimeFromDumpName(const std::string& path) {
    // A FILETIME counts units of 100 ns, so dividing and multiplying by 10,000,000 cuts the time
    // to a whole second.
    auto now = [] { return FileTimeToLocalFileTime(GetSystemTimeAsFileTime()) / 10000000ull * 10000000ull; };
    const size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return now();
    const std::string name = path.substr(slash + 1);
    // %d accepts any number of digits, so the underscores are checked by position to hold the year
    // and the month-day field to four characters each.
    auto at = [&](const std::string& s, size_t oneBased, char c) {
        return s.size() >= oneBased && s[oneBased - 1] == c;
    };
    SystemTime st;
    bool ok = false;
    // Eight characters and an underscore come before the time. From "2024_0315_142530.dmp" md is
    // 315, giving month 3 and day 15, and hms is 142530, giving 14:25:30.
    if (name.size() > 9 && name[8] == '_') {
        const std::string t = name.substr(9);
        int y = 0, md = 0, hms = 0;
        if (std::sscanf(t.c_str(), "%d_%d_%d.dmp", &y, &md, &hms) == 3 && at(t, 5, '_') && at(t, 10, '_') &&
            (y || md || hms)) {
            st = SystemTime{static_cast<uint16_t>(y),
                            static_cast<uint16_t>(md / 100),
                            0,
                            static_cast<uint16_t>(md % 100),
                            static_cast<uint16_t>(hms / 10000),
                            static_cast<uint16_t>(hms % 10000 / 100),
                            static_cast<uint16_t>(hms % 100),
                            0};
            ok = true;
        }
    } else if (name.size() > 8 && name[7] == '_') {
        // After a prefix of seven characters the seconds are a field of their own:
        // "2024_0315_1425_30.dmp" gives the same time.
        const std::string t = name.substr(8);
        int y = 0, md = 0, hm = 0, s = 0;
        if (std::sscanf(t.c_str(), "%d_%d_%d_%d.dmp", &y, &md, &hm, &s) == 4 && at(t, 5, '_') &&
            at(t, 10, '_') && at(t, 15, '_') && (y || md || hm || s)) {
            st = SystemTime{static_cast<uint16_t>(y),
                            static_cast<uint16_t>(md / 100),
                            0,
                            static_cast<uint16_t>(md % 100),
                            static_cast<uint16_t>(hm / 100),
                            static_cast<uint16_t>(hm % 100),
                            static_cast<uint16_t>(s),
                            0};
            ok = true;
        }
    }
    // Also tried when a prefix matched but its time did not parse. This form has no prefix:
    // "2024-03-15_14-25-30.dmp".
    if (!ok) {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        if (std::sscanf(name.c_str(), "%d-%d-%d_%d-%d-%d.dmp", &y, &mo, &d, &h, &mi, &s) == 6 &&
            name.size() > 4 && name[4] == '-' && (y || mo || d || h || mi || s)) {
            st = SystemTime{static_cast<uint16_t>(y),
                            static_cast<uint16_t>(mo),
                            0,
                            static_cast<uint16_t>(d),
                            static_cast<uint16_t>(h),
                            static_cast<uint16_t>(mi),
                            static_cast<uint16_t>(s),
                            0};
            ok = true;
        }
    }
    FileTime ft;
    // A date that the conversion refuses falls back to the current time.
    if (ok && SystemTimeToFileTime(st, &ft))
        return ft;
    return now();
}
