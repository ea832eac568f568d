/*
 * Moves a target-database block between stdio files and the engine. ReadDatabaseBlock reads the
 * fixed header first and lets its version choose the path: a block with stored lengths is read in
 * one piece, an older one through a window that grows until the engine can parse it.
 * LoadDatabaseFile opens a path and goes the same way, while LoadSlaveDatabase hands the engine
 * the whole file from memory.
 */
#include "LogDatabaseBlock.h"

#include <algorithm>
#include <vector>

#include "ByteStream.h"
#include "DatabaseBlock.h"
#include "LumbrixTran.h"
#include "RecordIndexFormat.h"

namespace {

constexpr size_t kBlockHeaderSize = 12;
constexpr int64_t kFirstPlainWindow = int64_t{1} << 20;

void SetError(std::string* error, const char* text) {
    if (error)
        *error = text;
}

bool ReadExactly(FILE* f, void* to, size_t n) {
    return n == 0 || std::fread(to, 1, n, f) == n;
}

} // namespace

bool ReadDatabaseBlock(FILE* f, LumbrixTran& engine, std::string* error) {
    if (!f) {
        SetError(error, "No file to read the database block from.");
        return false;
    }
    const int64_t start = ftello(f);
    const int64_t size = FileSizeOf(f);
    if (start < 0 || size < 0) {
        SetError(error, "The database block cannot be located in the file.");
        return false;
    }
    // Counted from the block's start, not from the start of the file, so the limits below also
    // hold for a block that begins further in.
    const int64_t available = size - start;
    std::vector<uint8_t> bytes(kBlockHeaderSize);
    if (available < static_cast<int64_t>(kBlockHeaderSize) || !ReadExactly(f, bytes.data(), bytes.size())) {
        SetError(error, "The file ends inside the database block header.");
        return false;
    }
    DatabaseBlockHeader header;
    {
        // The probe only looks at the header; ReadDatabaseSection later gets a reader of its own
        // that starts at the header again.
        ByteReader probe(bytes);
        if (!ReadDatabaseBlockHeader(probe, header)) {
            SetError(error, "The database block header is not an accepted \"LUMD\" header.");
            return false;
        }
    }
    if (header.version >= 5) {
        // Stored length, stored bytes, plain length: every length is checked
        // against the bytes the file holds before anything is allocated.
        uint8_t lengthBytes[4];
        if (available < static_cast<int64_t>(kBlockHeaderSize) + 4 || !ReadExactly(f, lengthBytes, 4)) {
            SetError(error, "The file ends inside the database block.");
            return false;
        }
        const uint32_t storedLength = LoadLe32(lengthBytes);
        if (storedLength > kDatabaseBlockMaxLength) {
            SetError(error, "The database block's stored length is above 256 MiB.");
            return false;
        }
        // A stored length of 100 gives 12 + 4 + 100 + 4 = 120 bytes. The sum is made in 64 bits,
        // so it cannot wrap before it is compared with what the file holds.
        const int64_t whole = static_cast<int64_t>(kBlockHeaderSize) + 4 + storedLength + 4;
        if (whole > available) {
            SetError(error, "The database block's stored length runs past the end of the file.");
            return false;
        }
        bytes.resize(static_cast<size_t>(whole));
        std::copy(lengthBytes, lengthBytes + 4, bytes.begin() + kBlockHeaderSize);
        if (!ReadExactly(f, bytes.data() + kBlockHeaderSize + 4, storedLength + 4)) {
            SetError(error, "The file ends inside the database block.");
            return false;
        }
        ByteReader in(bytes);
        // The section has to use up exactly the bytes its lengths announced; anything left over
        // counts as damage.
        if (!ReadDatabaseSection(in, engine) || !in.AtEnd()) {
            SetError(error, "The database block does not unpack into a readable database.");
            return false;
        }
        return fseeko(f, start + whole, SEEK_SET) == 0;
    }
    // Below version 5 the content follows plain and ends where its parts end:
    // look through a growing window (never more than the file holds).
    const int64_t limit = std::min(available, kMaxPlainDatabaseBlockSize);
    // The window includes the header already read. For 3 MiB available it grows from 1 to 2 to 3
    // MiB.
    int64_t window = std::min(limit, kFirstPlainWindow);
    for (;;) {
        const size_t had = bytes.size();
        bytes.resize(static_cast<size_t>(window));
        // Only the bytes added since the last round are read, from where the stream stopped.
        if (!ReadExactly(f, bytes.data() + had, bytes.size() - had)) {
            SetError(error, "The file ends inside the database block.");
            return false;
        }
        ByteReader in(bytes);
        // Each try parses from the header again. A failure may only mean that the content goes on
        // behind the window, so it is final only once the window has reached the limit.
        if (ReadDatabaseSection(in, engine))
            return fseeko(f, start + static_cast<int64_t>(in.Position()), SEEK_SET) == 0;
        if (window >= limit) {
            SetError(error, "The database block's content cannot be read.");
            return false;
        }
        window = std::min(limit, window * 2);
    }
}

bool WriteDatabaseBlock(FILE* f, LumbrixTran& engine) {
    if (!f)
        return false;
    std::vector<uint8_t> block;
    ByteWriter out(&block);
    // The block is complete in memory before the first byte goes out, so a block that cannot be
    // built leaves the file untouched.
    if (!engine.WriteDatabaseBlock(out))
        return false;
    return std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::ferror(f) == 0;
}

bool LoadDatabaseFile(const std::string& path, LumbrixTran& engine, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        SetError(error, "The database file cannot be opened.");
        return false;
    }
    // Bytes behind the block are not looked at and do not make the load fail.
    const bool ok = ReadDatabaseBlock(f, engine, error);
    std::fclose(f);
    return ok;
}

bool LoadSlaveDatabase(const std::string& path, LumbrixTran& engine, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        SetError(error, kSlaveDatabaseOpenError);
        return false;
    }
    // The engine's reader takes the block from memory; a database file is the
    // block alone, so the whole file is the block (bounded like any block).
    const int64_t size = FileSizeOf(f);
    bool ok =
        size > 0 && size <= static_cast<int64_t>(kDatabaseBlockMaxLength) + 32 + kMaxPlainDatabaseBlockSize;
    std::vector<uint8_t> bytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        ok = ReadExactly(f, bytes.data(), bytes.size());
    }
    std::fclose(f);
    if (ok) {
        // Whatever the parser throws becomes the same read error as a plain failure; the file is
        // closed by then.
        try {
            ByteReader in(bytes);
            ok = engine.LoadDatabaseBlock(in);
        } catch (...) {
            ok = false;
        }
    }
    if (!ok)
        SetError(error, kSlaveDatabaseReadError);
    return ok;
}
