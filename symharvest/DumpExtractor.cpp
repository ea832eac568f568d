/*
 * Unpacks a dump container into separate files in a folder and picks the load information text out
 * of the sys_mem content on the way. ReadDumpContainer looks for a trailer, reads the magic and
 * version, and hands the open file to one of three readers: fixed regions, plain entries, or zlib
 * blocks listed in a table. These read through one DumpFile, write to files made by CreateOutput
 * and, for entries and blocks, feed a LoadInfoScanner. Sizes found in the file are checked against
 * the bytes left or a fixed limit before memory is reserved for them. A cancel ends the run
 * without a further message.
 */
#include "DumpExtractor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "ByteStream.h"
#include "DumpContainer.h"
#include "RegularFile.h"
#include "SymharvestLog.h"

namespace {
constexpr std::string_view kExtendedMagic = "EDBGINFO";
constexpr std::string_view kFormatError = "File Format Error.";
// Output is inflated in pieces of 1 MiB, so a large block needs no buffer of its full size.
constexpr size_t kInflateChunk = 1u << 20;

// Matches anywhere in the name. Entries that pass are scanned for load information; with
// versionOnly set, the first one that does not pass ends the reading.
bool NameHasSysMem(const std::string& name) { return name.find("sys_mem") != std::string::npos; }

// zlib shrinks no content more than about 1032 to 1.
bool DumpSizesPlausible(uint64_t uncompressed, uint64_t compressed) {
    // 100 compressed bytes allow at most 100 * 1032 + 64 = 103264; the 64 leaves room for very
    // small inputs. The sizes come from 32-bit fields, so the 64-bit product cannot overflow.
    return uncompressed <= compressed * 1032 + 64;
}
} // namespace

// ------------------------------------------------------------ load information

size_t LoadInfoScanner::Collect(const uint8_t* data, size_t size) {
    // Takes text up to a zero byte or until kMaxText bytes are held, and returns how many bytes
    // were used so that Feed can search on behind them. With "abc" and a zero at the front of data
    // it returns 4, the zero included.
    const size_t room = kMaxText - text_.size();
    const size_t scan = std::min(size, room);
    const void* zero = std::memchr(data, 0, scan);
    const size_t length = zero ? size_t(static_cast<const uint8_t*>(zero) - data) : scan;
    text_.append(reinterpret_cast<const char*>(data), length);
    if (zero) {
        EndText();
        return length + 1;
    }
    if (text_.size() >= kMaxText)
        EndText();
    return length;
}

void LoadInfoScanner::EndText() {
    // Accepts or drops the collected text. An empty one, or one holding %s when skipFormatTexts_
    // is set, is dropped; found_ then stays false and the search for another marker goes on.
    collecting_ = false;
    if (!text_.empty() && !(skipFormatTexts_ && text_.find("%s") != std::string::npos))
        found_ = true;
    else
        text_.clear();
}

void LoadInfoScanner::Finish() {
    // The end of the content ends a text just as a zero byte would. Clearing the carry keeps a
    // marker from being pieced together out of two separate contents.
    if (collecting_)
        EndText();
    carry_.clear();
}

void LoadInfoScanner::Feed(const uint8_t* data, size_t size) {
    // Chunks may have any size: a marker or a text can begin in one call and end in a later one.
    // Once a text was accepted, further calls return at once.
    if (found_ || size == 0)
        return;
    const size_t m = kMarker.size();
    // Position 0 is the first byte of data and the carried bytes lie below it, so 5 carried bytes
    // start the search at -5.
    ptrdiff_t searchFrom = -ptrdiff_t(carry_.size());
    if (collecting_) {
        const size_t used = Collect(data, size);
        searchFrom = ptrdiff_t(used);
    }
    // Finds the marker at or after from; positions below 0 begin in the
    // bytes carried over from the chunk before.
    auto find = [&](ptrdiff_t from) -> ptrdiff_t {
        // Tries the starts inside the carry one by one. The not-found value is -m - 1, which no
        // hit can equal because the carry holds at most m - 1 bytes.
        for (ptrdiff_t at = from; at < 0; ++at) {
            // A marker that would run past this chunk cannot be decided yet, and later starts
            // reach further still. The carry saved at the end of Feed keeps these bytes for the
            // next call.
            if (at + ptrdiff_t(m) > ptrdiff_t(size))
                return -ptrdiff_t(m) - 1;
            bool match = true;
            for (size_t i = 0; i < m && match; ++i) {
                const ptrdiff_t index = at + ptrdiff_t(i);
                // The unsigned sum wraps round and so counts from the end of the carry: with 5
                // carried bytes, index -2 reads carry_[3].
                const uint8_t byte = index < 0 ? uint8_t(carry_[carry_.size() + size_t(index)]) : data[index];
                match = byte == uint8_t(kMarker[i]);
            }
            if (match)
                return at;
        }
        const size_t start = size_t(std::max<ptrdiff_t>(from, 0));
        if (start >= size)
            return -ptrdiff_t(m) - 1;
        const void* hit = memmem(data + start, size - start, kMarker.data(), m);
        return hit ? static_cast<const uint8_t*>(hit) - data : -ptrdiff_t(m) - 1;
    };
    while (!found_ && !collecting_) {
        const ptrdiff_t at = find(searchFrom);
        if (at < -ptrdiff_t(m))
            break;
        // Even a hit in the carry gives a start of at least 1, since at is no lower than -(m - 1).
        const size_t textStart = size_t(at + ptrdiff_t(m));
        collecting_ = true;
        text_.clear();
        if (textStart >= size)
            break; // the text begins in the next chunk
        // If the text was dropped, the loop goes round again from just behind it.
        searchFrom = ptrdiff_t(textStart + Collect(data + textStart, size - textStart));
    }
    // Keep the last bytes for a marker that crosses into the next chunk.
    if (size >= m - 1) {
        // One byte less than the marker, so a marker already found whole cannot be found again
        // from the carry alone.
        carry_.assign(reinterpret_cast<const char*>(data + size - (m - 1)), m - 1);
    } else {
        carry_.append(reinterpret_cast<const char*>(data), size);
        if (carry_.size() > m - 1)
            carry_.erase(0, carry_.size() - (m - 1));
    }
}

// ------------------------------------------------------------ the container file

// The container opened for binary reading, with its position and length.
class DumpExtractor::DumpFile {
public:
    // Only a regular file has a length to go by; a FIFO or a device is
    // refused without waiting on it.
    explicit DumpFile(const std::string& path) : file_(OpenRegularFile(path)) {
        if (file_ && fseeko(file_, 0, SEEK_END) == 0) {
            const off_t end = ftello(file_);
            // A failed ftello gives -1, which counts as length 0 instead of wrapping to a huge
            // one.
            size_ = end > 0 ? uint64_t(end) : 0;
        }
        if (file_)
            fseeko(file_, 0, SEEK_SET);
    }
    ~DumpFile() {
        if (file_)
            std::fclose(file_);
    }
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    uint64_t Size() const { return size_; }
    uint64_t Position() const { return position_; }
    // Gives 0 instead of wrapping if the file grew after it was measured and was read past that
    // length.
    uint64_t Left() const { return position_ < size_ ? size_ - position_ : 0; }
    bool AtEnd() const { return position_ >= size_; }

    size_t Read(void* into, size_t n) {
        const size_t got = n ? std::fread(into, 1, n, file_) : 0;
        // Counts what fread delivered, so the position stays right after a short read too.
        position_ += got;
        return got;
    }
    bool ReadExact(void* into, size_t n) { return Read(into, n) == n; }
    bool U32(uint32_t& value) {
        uint8_t bytes[4];
        if (!ReadExact(bytes, 4))
            return false;
        value = LoadLe32(bytes);
        return true;
    }
    bool U64(uint64_t& value) {
        uint8_t bytes[8];
        if (!ReadExact(bytes, 8))
            return false;
        value = LoadLe64(bytes);
        return true;
    }
    // A position past the end leaves the file at its end (nothing more to read).
    bool Seek(uint64_t position) {
        const uint64_t target = std::min(position, size_);
        if (fseeko(file_, off_t(target), SEEK_SET) != 0)
            return false;
        position_ = target;
        // False here means the target lay past the end, although the position did move to the end.
        return position <= size_;
    }

private:
    FILE* file_;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
};

// Twelve bytes in the file, three 32-bit values. The checksum is the Adler-32 of the uncompressed
// bytes.
struct DumpExtractor::Block {
    uint32_t uncompressedSize = 0;
    uint32_t compressedSize = 0;
    uint32_t checksum = 0;
};

struct DumpExtractor::TableEntry {
    uint32_t nameLength = 0; // as stored in the name, plain
    std::string name;        // plain
    std::vector<Block> blocks;
    // Offset of the entry's header from the start of the file; filled from the table only and left
    // 0 for headers read in sequence.
    uint64_t position = 0;
};

// ------------------------------------------------------------ the readers

DumpExtractor::DumpExtractor(MessageSink messages, SymharvestLog* log)
    : messageSink_(std::move(messages)), log_(log) {}

void DumpExtractor::Message(const std::string& text) {
    messages_.push_back(text);
    if (messageSink_)
        messageSink_(text);
}

void DumpExtractor::Log(const std::string& text) {
    if (log_)
        log_->Write(text);
}

std::string DumpExtractor::OutputFileName(const std::string& name, size_t n, bool alwaysAppend) {
    // A name that is empty, a dot name, or holds a separator or a zero byte is replaced by its
    // number, so the file lands in the output folder itself: "a/b" as entry 2 becomes entry_2.bin.
    // The explicit length 3 keeps the zero byte in the searched set.
    const bool unsafe = name.empty() || name == "." || name == ".." ||
                        name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos;
    if (unsafe) {
        std::string fallback = "entry_";
        fallback += std::to_string(n);
        fallback += ".bin";
        return fallback;
    }
    // Without alwaysAppend "x.bin" stays as it is; with it the result is "x.bin.bin".
    if (!alwaysAppend && name.size() >= 4 && name.compare(name.size() - 4, 4, ".bin") == 0)
        return name;
    return name + ".bin";
}

bool DumpExtractor::CancelRequested() {
    // The request is latched: once seen, the run stays cancelled even if the caller resets its
    // flag. Methods that return false on a cancel rely on cancelled_ to tell it from a failure.
    if (!cancelled_ && cancel_ && cancel_->load(std::memory_order_relaxed))
        cancelled_ = true;
    return cancelled_;
}

void DumpExtractor::DiscardOutput(FILE*& out, const std::string& path) {
    // With versionOnly there is no output, and a null out is left alone. Otherwise out becomes
    // null, so that the caller does not close it a second time.
    if (!out)
        return;
    std::fclose(out);
    out = nullptr;
    std::remove(path.c_str());
    written_.erase(std::remove(written_.begin(), written_.end(), path), written_.end());
}

FILE* DumpExtractor::CreateOutput(const std::string& path, const char* mode) {
    FILE* out = std::fopen(path.c_str(), mode);
    if (out)
        written_.push_back(path);
    return out;
}

void DumpExtractor::ReportTrailer(bool blockLayout) {
    static constexpr std::string_view kEntryTexts[] = {
        "File incomplete. Failed to Read Memory at that time.",
        "File incomplete. Failed to Write File at that time.",
    };
    static constexpr std::string_view kBlockTexts[] = {
        "File incomplete. Failed to read memory at that time.",
        "File incomplete. Failed to write file at that time.",
        "File incomplete. Failed to save RAZE at that time.",
        "File Incomplete! User had cancelled dump at that time.",
    };
    // Code -1, no trailer, gives no message. Codes 2 and 3 have a text in the block layout only.
    if (blockLayout && trailerCode >= 0 && trailerCode < 4)
        Message(std::string(kBlockTexts[trailerCode]));
    else if (!blockLayout && trailerCode >= 0 && trailerCode < 2)
        Message(std::string(kEntryTexts[trailerCode]));
}

void DumpExtractor::ReadDumpContainer(const std::string& dumpPath, const std::string& folder) {
    // State left by an earlier run is cleared first, so the object can be used again. The folder
    // is put in front of each file name as it stands and therefore has to end in a separator.
    messages_.clear();
    written_.clear();
    cancelled_ = false;
    loadInformation.clear();
    DumpFile file(dumpPath);
    if (!file.IsOpen()) {
        Message("Could not open the bin file.");
        return;
    }
    trailerCode = -1;
    // Entry data ends at the file's length, or kTrailerSize bytes earlier when a trailer code is
    // recognised below.
    dataEnd = int64_t(file.Size());
    if (file.Size() >= DumpContainer::kTrailerSize) {
        uint8_t tail[DumpContainer::kTrailerSize];
        if (file.Seek(file.Size() - DumpContainer::kTrailerSize) && file.ReadExact(tail, sizeof tail)) {
            trailerCode = DumpContainer::TrailerCodeAtEnd(tail, sizeof tail);
            if (trailerCode >= 0)
                dataEnd -= int64_t(DumpContainer::kTrailerSize);
        }
        file.Seek(0);
    }
    // Seven bytes decide between the legacy and the extended layout; the next two name the legacy
    // version.
    char magic[9] = {};
    if (!file.ReadExact(magic, 7)) {
        Message(std::string(kFormatError));
        ReportTrailer(false);
        return;
    }
    if (std::string_view(magic, 7) != DumpContainer::kMagicLegacy) {
        ReadEDumpContainer(file, folder);
        return;
    }
    if (!file.ReadExact(magic + 7, 2)) {
        Message(std::string(kFormatError));
        ReportTrailer(false);
        return;
    }
    const std::string_view mark(magic + 7, 2);
    if (mark == "V2" || mark == "V3") {
        ExtractDumpEntries(file, folder);
        return;
    }
    if (mark == "V4") {
        ExtractDumpBlocks(file, folder, false);
        return;
    }
    if (mark[0] == 'V' && mark[1] >= '5' && mark[1] <= '9') {
        Message("Symharvest version is too old. Please upgrade your Symharvest.");
        return;
    }
    // Version 1 has no mark: the two bytes just read already belong to its data, so reading
    // resumes right behind the 7-byte magic.
    file.Seek(7);
    ReadVersion1(file, folder);
}

void DumpExtractor::ReadEDumpContainer(DumpFile& file, const std::string& folder) {
    // The extended magic has 8 bytes, one more than was read so far, so the file is read from its
    // start again.
    char magic[8];
    if (!file.Seek(0) || !file.ReadExact(magic, sizeof magic) || std::string_view(magic, 8) != kExtendedMagic) {
        Message("File format error. Failed to read header.");
        return;
    }
    // If the version cannot be read, this value matches neither branch and leads to the message
    // about an unsupported version.
    uint32_t version = 0xFFFFFFFFu;
    file.U32(version);
    if (version == 1)
        ExtractDumpBlocks(file, folder, true);
    else if (version == 2)
        ExtractDumpEntries(file, folder);
    else
        Message("File format error. Not support this file version. Please upgrade Symharvest.");
}

// ------------------------------------------------------------ version 1

void DumpExtractor::ReadVersion1(DumpFile& file, const std::string& folder) {
    using DumpContainer::Scramble;
    using DumpContainer::UnscrambleValue;
    // Version 1 holds no load information: reading it for its version
    // writes nothing.
    if (versionOnly)
        return;
    uint32_t unused = 0, stored = 0;
    // Each step runs only if those before it succeeded, because a part is found solely by where
    // the previous one ended.
    bool ok = file.U32(unused) && file.U32(stored) &&
              CopyDumpRegion(file, UnscrambleValue(Scramble::B, stored), folder + "internal_ram.bin");
    // The external size is the first of its pair (the second repeats the
    // internal size).
    ok = ok && file.U32(stored) && file.U32(unused) &&
         CopyDumpRegion(file, UnscrambleValue(Scramble::C, stored), folder + "external_ram.bin");
    // Here the stored value is a number of items, not a size in bytes.
    ok = ok && file.U32(stored) &&
         CopyDumpItems(file, UnscrambleValue(Scramble::D, stored), folder + "mm_register.bin");
    ok = ok && ExtractDumpTail(file, folder);
    // A cancel also arrives here with ok false and must not be reported as a format error.
    if (cancelled_)
        return;
    if (!ok)
        Message(std::string(kFormatError));
    ReportTrailer(false);
}

DumpExtractor::CopyResult DumpExtractor::CopyContent(DumpFile& file, uint64_t size, FILE* out,
                                                     LoadInfoScanner* scanner) {
    // Each piece is limited by what the file still holds, so an oversized length reserves no extra
    // memory. With 100 bytes left and a size of 300, 100 are copied (kCopyChunk permitting), then
    // chunk is 0 and the result is ShortRead. With a null out the bytes are still read, for the
    // scanner and to reach the next entry.
    for (uint64_t left = size; left > 0;) {
        if (CancelRequested())
            return CopyResult::Cancelled;
        const size_t chunk = size_t(std::min<uint64_t>({left, kCopyChunk, file.Left()}));
        if (chunk == 0)
            return CopyResult::ShortRead;
        buffer_.resize(chunk);
        const size_t got = file.Read(buffer_.data(), chunk);
        if (scanner)
            scanner->Feed(buffer_.data(), got);
        if (out && std::fwrite(buffer_.data(), 1, got, out) != got)
            return CopyResult::ShortWrite;
        if (progress_)
            progress_(file.Position(), file.Size());
        if (got != chunk)
            return CopyResult::ShortRead;
        left -= got;
    }
    return CopyResult::Ok;
}

bool DumpExtractor::CopyDumpRegion(DumpFile& file, uint32_t size, const std::string& path) {
    FILE* out = CreateOutput(path, "wb");
    if (!out) {
        Message("Could not open the file.");
        return false;
    }
    const CopyResult result = CopyContent(file, size, out, nullptr);
    if (result == CopyResult::Cancelled) {
        DiscardOutput(out, path);
        return false;
    }
    // fclose stands first so that the file is closed whatever the result was; it also reports
    // buffered bytes that could not be written.
    return std::fclose(out) == 0 && result == CopyResult::Ok;
}

// Joins the contents of the items in one file, without their lengths. A count that cannot fit
// fails before the file is made: with 10 bytes left, 3 items are refused because 10 / 4 gives 2.
bool DumpExtractor::CopyDumpItems(DumpFile& file, uint32_t count, const std::string& path) {
    // Each item takes at least its length field.
    if (count > file.Left() / 4)
        return false;
    FILE* out = CreateOutput(path, "wb");
    if (!out) {
        Message("Could not open the file.");
        return false;
    }
    CopyResult result = CopyResult::Ok;
    for (uint32_t i = 0; i < count && result == CopyResult::Ok; ++i) {
        uint32_t stored = 0;
        result = file.U32(stored) ? CopyContent(file, DumpContainer::UnscrambleValue(DumpContainer::Scramble::E, stored),
                                                out, nullptr)
                                  : CopyResult::ShortRead;
    }
    if (result == CopyResult::Cancelled) {
        DiscardOutput(out, path);
        return false;
    }
    return std::fclose(out) == 0 && result == CopyResult::Ok;
}

bool DumpExtractor::ExtractDumpTail(DumpFile& file, const std::string& folder) {
    // Named records run to the end of the file: scrambled name length, name, plain size, content.
    // Ending exactly between two records is success, ending inside one is failure.
    for (size_t n = 0; !file.AtEnd(); ++n) {
        uint32_t stored = 0;
        if (CancelRequested() || !file.U32(stored))
            return false;
        const uint32_t nameLength = DumpContainer::RestoreNameLength(stored);
        // Checked before the string is sized, since a damaged length could ask for up to 4 GB.
        if (nameLength > file.Left())
            return false;
        std::string name(nameLength, '\0');
        uint32_t size = 0;
        if (!file.ReadExact(name.data(), nameLength) || !file.U32(size))
            return false;
        name = DumpContainer::RestoreName(name);
        const std::string path = folder + OutputFileName(name, n, true);
        FILE* out = CreateOutput(path, "wb");
        if (!out) {
            Message("Failed to output file.");
            return false;
        }
        const CopyResult result = CopyContent(file, size, out, nullptr);
        if (result == CopyResult::Cancelled) {
            DiscardOutput(out, path);
            return false;
        }
        if (std::fclose(out) != 0 || result != CopyResult::Ok)
            return false;
    }
    return true;
}

// ------------------------------------------------------------ versions 2 and 3, extended 2

void DumpExtractor::ExtractDumpEntries(DumpFile& file, const std::string& folder) {
    Log("Extract " + folder);
    // Running out between entries, a cancel and the versionOnly stop leave this false and end the
    // loop quietly. A failed read or write sets it and is reported once, below the loop.
    bool formatError = false;
    for (size_t n = 0;; ++n) {
        Log("File position " + std::to_string(file.Position()));
        if (file.AtEnd() || CancelRequested())
            break;
        uint32_t stored = 0;
        if (!file.U32(stored)) {
            Log("Failed to read filename_size.");
            formatError = true;
            break;
        }
        const uint32_t nameSize = DumpContainer::RestoreNameLength(stored);
        std::string name;
        // A length beyond the file leaves the name empty, and the size comparison below turns that
        // into the error. A length of 0 passes and gets a numbered file name.
        if (nameSize <= file.Left()) {
            name.resize(nameSize);
            file.ReadExact(name.data(), nameSize);
        }
        if (name.size() != nameSize) {
            // The cast shows lengths of 2^31 and more as negative numbers: 0xFFFFFFFF is logged as
            // -1.
            Log("Failed to read file name. filename_size: " + std::to_string(int32_t(nameSize)) + ".");
            formatError = true;
            break;
        }
        name = DumpContainer::RestoreName(name);
        if (versionOnly && !NameHasSysMem(name))
            break;
        const std::string fileName = OutputFileName(name, n, false);
        Log("File name size: " + std::to_string(int32_t(nameSize)) + ", File name: " + fileName + ".");
        const std::string outPath = folder + fileName;
        FILE* out = nullptr;
        if (!versionOnly) {
            out = CreateOutput(outPath, "wb");
            if (!out) {
                Message("Failed to output file.");
                formatError = true;
                break;
            }
        }
        uint32_t size = 0;
        if (!file.U32(size)) {
            Log("Failed to read file_size");
            if (out)
                std::fclose(out);
            formatError = true;
            break;
        }
        Log("File size: " + std::to_string(int32_t(size)) + ".");
        LoadInfoScanner scanner(false);
        // The first text found is kept; later sys_mem entries are then no longer scanned.
        const bool scan = loadInformation.empty() && NameHasSysMem(name);
        CopyResult result = CopyContent(file, size, out, scan ? &scanner : nullptr);
        // Has to come before the close below, because DiscardOutput closes the file itself.
        if (result == CopyResult::Cancelled) {
            DiscardOutput(out, outPath);
            return;
        }
        // A failed close counts as a failed write but does not replace an earlier error.
        if (out && std::fclose(out) != 0 && result == CopyResult::Ok)
            result = CopyResult::ShortWrite;
        scanner.Finish();
        if (scanner.Found())
            loadInformation = scanner.Text();
        if (result == CopyResult::ShortRead) {
            Log("Failed to read file content. file_size: " + std::to_string(int32_t(size)) + ".");
            formatError = true;
            break;
        }
        if (result == CopyResult::ShortWrite) {
            Log("Failed to write file content.");
            formatError = true;
            break;
        }
        // Only the trailer is left at this point; another round would take its bytes for an entry.
        if ((trailerCode == 0 || trailerCode == 1) && int64_t(file.Position()) >= dataEnd) {
            ReportTrailer(false);
            return;
        }
    }
    if (formatError) {
        Message(std::string(kFormatError));
        ReportTrailer(false);
    }
}

// ------------------------------------------------------------ version 4, extended 1

bool DumpExtractor::ReadEntryHeader(DumpFile& file, bool blockCounts, TableEntry& entry) {
    // Reads the header in front of an entry's blocks, used when the table is unusable: name
    // length, name, a block count if blockCounts is set, then 12 bytes per block. On success the
    // file stands at the first block's data; on failure entry may be half filled.
    uint32_t stored = 0;
    if (!file.U32(stored))
        return false;
    entry.nameLength = DumpContainer::RestoreNameLength(stored);
    if (entry.nameLength > file.Left())
        return false;
    std::string name(entry.nameLength, '\0');
    if (!file.ReadExact(name.data(), entry.nameLength))
        return false;
    entry.name = DumpContainer::RestoreName(name);
    if (entry.name.find('\0') != std::string::npos)
        return false;
    uint32_t count = 1;
    if (blockCounts && !file.U32(count))
        return false;
    // 50 bytes left can hold at most 4 block records, so a larger count is refused before the
    // vector grows.
    if (count > file.Left() / 12)
        return false;
    entry.blocks.resize(count);
    for (Block& block : entry.blocks)
        if (!file.U32(block.uncompressedSize) || !file.U32(block.compressedSize) || !file.U32(block.checksum))
            return false;
    return true;
}

// The table; unusable after its message, and a format error without its tag.
DumpExtractor::TableState DumpExtractor::ReadDumpTable(DumpFile& file, bool blockCounts, std::vector<TableEntry>& entries) {
    entries.clear();
    char tag[4];
    if (!file.ReadExact(tag, 4) || std::string_view(tag, 4) != DumpContainer::kTableTag)
        return TableState::FormatError;
    uint32_t count = 0, tableSize = 0, compressedSize = 0, checksum = 0;
    uint64_t dataPosition = 0;
    // The conditions run from left to right, so compressedSize is compared with the bytes left
    // behind the complete table header.
    bool usable = file.U32(count) && file.U32(tableSize) && file.U32(compressedSize) && file.U32(checksum) &&
                  file.U64(dataPosition) && compressedSize <= file.Left() && compressedSize <= kMaxBlockSize;
    std::vector<uint8_t> compressed;
    if (usable) {
        compressed.resize(compressedSize);
        usable = file.ReadExact(compressed.data(), compressedSize);
    }
    // Done before the table is verified: if it proves unusable, ExtractDumpBlocks reads the entry
    // headers one after another from this position.
    if (usable)
        file.Seek(dataPosition);
    std::vector<uint8_t> table;
    if (usable && tableSize <= kMaxBlockSize && DumpSizesPlausible(tableSize, compressedSize)) {
        table.resize(tableSize);
        // uncompress takes the buffer's size in length and returns the size produced there;
        // anything but tableSize is a failure. An empty table skips the call and needs only the
        // checksum of no bytes.
        uLongf length = tableSize;
        usable = tableSize == 0 ? DumpContainer::Checksum(nullptr, 0) == checksum
                                : uncompress(table.data(), &length, compressed.data(), compressedSize) == Z_OK &&
                                      length == tableSize &&
                                      DumpContainer::Checksum(table.data(), table.size()) == checksum;
    } else {
        usable = false;
    }
    ByteReader records(table);
    for (uint32_t i = 0; usable && i < count; ++i) {
        TableEntry entry;
        entry.nameLength = DumpContainer::RestoreNameLength(records.U32());
        // The view is cut to what the table still holds, and the size comparison below catches the
        // shortfall.
        entry.name = DumpContainer::RestoreName(records.View(std::min<size_t>(entry.nameLength, records.Remaining())));
        const uint32_t blocks = blockCounts ? records.U32() : 1;
        if (records.Failed() || entry.name.size() != entry.nameLength || blocks > records.Remaining() / 12) {
            usable = false;
            break;
        }
        entry.blocks.resize(blocks);
        for (Block& block : entry.blocks) {
            block.uncompressedSize = records.U32();
            block.compressedSize = records.U32();
            block.checksum = records.U32();
        }
        entry.position = records.U64();
        usable = records.Ok();
        entries.push_back(std::move(entry));
    }
    // Records read before the failure are dropped as well, so the caller gets either the whole
    // table or none of it.
    if (!usable) {
        entries.clear();
        Message("Failed to compare check sum of table");
        return TableState::Unusable;
    }
    return TableState::Usable;
}

bool DumpExtractor::InflateBlock(DumpFile& file, const Block& block, FILE* out, const std::string& outPath,
                                 LoadInfoScanner* scanner, bool& formatError) {
    // A false result has three forms. With formatError set, the container cannot be followed
    // further; with cancelled_ set, the run is over; with neither, only this block is bad, its
    // message is out and the file already stands behind it.
    if (block.compressedSize > file.Left() || block.uncompressedSize > kMaxBlockSize) {
        formatError = true;
        return false;
    }
    // The point to return to: a failed block is cut off here, while earlier blocks of the same
    // entry stay.
    const off_t start = out ? ftello(out) : 0;
    const LoadInfoScanner scannerBefore = scanner ? *scanner : LoadInfoScanner(false);
    z_stream stream{};
    bool ok = inflateInit(&stream) == Z_OK;
    bool ended = false;
    bool writeFailed = false;
    uint64_t produced = 0;
    // Adler-32 starts from 1, not 0.
    uint32_t adler = 1;
    buffer_.resize(std::min<size_t>(kInflateChunk, block.compressedSize));
    inflated_.resize(kInflateChunk);
    // All compressed bytes are read even when inflating has failed or ended early, so that the
    // next block is found where it starts.
    for (uint32_t left = block.compressedSize; left > 0;) {
        if (CancelRequested()) {
            inflateEnd(&stream);
            return false;
        }
        const size_t chunk = std::min<size_t>(left, buffer_.size());
        if (!file.ReadExact(buffer_.data(), chunk)) {
            if (ok)
                inflateEnd(&stream);
            formatError = true;
            return false;
        }
        left -= uint32_t(chunk);
        stream.next_in = buffer_.data();
        stream.avail_in = uInt(chunk);
        while (ok && !ended && stream.avail_in > 0) {
            stream.next_out = inflated_.data();
            stream.avail_out = uInt(inflated_.size());
            const int rc = inflate(&stream, Z_NO_FLUSH);
            const size_t got = inflated_.size() - stream.avail_out;
            produced += got;
            // Tested before the bytes are used: a block that claims 100 bytes but yields 1 MiB in
            // the first round stops with none of them written or scanned.
            if ((rc != Z_OK && rc != Z_STREAM_END) || produced > block.uncompressedSize) {
                ok = false;
                break;
            }
            ended = rc == Z_STREAM_END;
            adler = uint32_t(adler32(adler, inflated_.data(), uInt(got)));
            if (scanner)
                scanner->Feed(inflated_.data(), got);
            // Inflating goes on after a failed write, so damaged data is still detected and takes
            // precedence in the message.
            if (out && !writeFailed && std::fwrite(inflated_.data(), 1, got, out) != got)
                writeFailed = true;
        }
        if (progress_)
            progress_(file.Position(), file.Size());
    }
    inflateEnd(&stream);
    std::string text;
    // A stream that was cut short shows up as ended being false, even if every inflate call
    // returned Z_OK.
    if (!ok || !ended || produced != block.uncompressedSize)
        text = out ? "Failed to uncompressed file: " + outPath : "Failed to uncomressed file.";
    else if (adler != block.checksum)
        text = out ? "Failed to compare check sum of file: " + outPath : "Failed to compare check sum of file.";
    else if (writeFailed || (out && std::fflush(out) != 0))
        text = "Failed to write file: " + outPath;
    if (text.empty())
        return true;
    // A failed block leaves nothing behind.
    if (scanner)
        *scanner = scannerBefore;
    if (out) {
        // Buffered bytes go out first, or they would land in the file after the cut. Moving the
        // position back keeps a later write from leaving a gap.
        std::fflush(out);
        if (ftruncate(fileno(out), start) == 0)
            fseeko(out, start, SEEK_SET);
    }
    Message(text);
    return false;
}

void DumpExtractor::ExtractDumpBlocks(DumpFile& file, const std::string& folder, bool blockCounts) {
    std::vector<TableEntry> table;
    const TableState state = ReadDumpTable(file, blockCounts, table);
    // A missing tag ends the run, while a damaged table only switches to the headers in front of
    // the entries.
    bool formatError = state == TableState::FormatError;
    const bool fromTable = state == TableState::Usable;
    for (size_t k = 0; !formatError; ++k) {
        if (CancelRequested())
            return;
        TableEntry entry;
        if (fromTable) {
            if (k >= table.size())
                break;
            entry = std::move(table[k]);
            // Entries follow one another: one that begins in bytes already
            // read would have them inflated again (a few records could
            // make one large block expand without end).
            if (k > 0 && entry.position < file.Position()) {
                formatError = true;
                break;
            }
            // The header in the file is skipped, because the table already gave its values. The
            // constant is 4 for the name length plus 4 for the count, or plus 12 for the single
            // block: a 10-byte name with 3 blocks takes 10 + 36 + 8 = 54 bytes, and without counts
            // 10 + 16 = 26.
            const uint64_t header =
                uint64_t(entry.nameLength) + (blockCounts ? 12 * uint64_t(entry.blocks.size()) + 8 : 16);
            if ((file.Position() != entry.position && !file.Seek(entry.position)) || header > file.Left() ||
                !file.Seek(file.Position() + header)) {
                formatError = true;
                break;
            }
        } else {
            if (file.AtEnd())
                break;
            if (!ReadEntryHeader(file, blockCounts, entry)) {
                formatError = true;
                break;
            }
        }
        if (versionOnly && !NameHasSysMem(entry.name))
            break;
        const std::string outPath = folder + OutputFileName(entry.name, k, false);
        FILE* out = nullptr;
        if (!versionOnly) {
            out = CreateOutput(outPath, "w+b");
            if (!out) {
                Message("Failed to output file.");
                break;
            }
        }
        LoadInfoScanner scanner(true);
        const bool scan = loadInformation.empty() && NameHasSysMem(entry.name);
        for (const Block& block : entry.blocks) {
            // An empty block has no stream; InflateBlock would fail it for never reaching a stream
            // end.
            if (block.compressedSize == 0 && block.uncompressedSize == 0)
                continue;
            const bool inflated = InflateBlock(file, block, out, outPath, scan ? &scanner : nullptr, formatError);
            if (cancelled_) {
                DiscardOutput(out, outPath);
                return;
            }
            // After the first bad block nothing more is written for this entry, so its file holds
            // an unbroken beginning. Later blocks are still inflated with a null out, which checks
            // and scans them and moves the file on.
            if (!inflated && out) {
                std::fclose(out);
                out = nullptr;
            }
            if (formatError)
                break;
        }
        if (out && std::fclose(out) != 0)
            Message("Failed to write file: " + outPath);
        scanner.Finish();
        if (scanner.Found())
            loadInformation = scanner.Text();
        if (formatError)
            break;
        // With a trailer a shortfall is expected and ReportTrailer gives the reason: 5 listed
        // entries with data ending after 3 are a format error only when there is no trailer.
        if (int64_t(file.Position()) >= dataEnd) {
            // A complete container holds every entry its table lists.
            formatError = fromTable && k + 1 < table.size() && trailerCode < 0;
            break;
        }
    }
    if (formatError)
        Message(std::string(kFormatError));
    ReportTrailer(true);
}
