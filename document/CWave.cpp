/*
 * Reads a RIFF/WAVE sound into a buffer of equal blocks and writes it back behind a plain 44-byte
 * header. LoadFile brings the whole file into memory for Load, which checks the header, lets
 * FindData step over what may precede the sound, and fills the buffer through SetData. The format
 * and sound held so far are replaced only once all checks have passed.
 */
#include "CWave.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "ByteStream.h"
#include "IniFile.h"
#include "StdioFile.h"

namespace {

// Sounds larger than this are not read.
constexpr int64_t kMaxWaveFileSize = int64_t{1} << 30;

// Always returns false, so that a caller can give its reason and leave in one statement; why may
// be null.
bool Refuse(std::string* why, const char* reason) {
    if (why)
        *why = reason;
    return false;
}

bool ChunkIs(ByteReader& in, const char* id) {
    const std::string_view bytes = in.View(4);
    return in.Ok() && bytes == std::string_view(id, 4);
}

// After the format fields: "data", or "fact" then "data"; true with the
// reader at the data size. With allowExtra an unknown id is taken as the
// extra-size word of a longer format chunk, whose bytes are skipped before
// trying again.
bool FindData(ByteReader& in, bool allowExtra, std::string* why) {
    const size_t at = in.Position();
    const std::string_view id = in.View(4);
    if (!in.Ok())
        return Refuse(why, "no data chunk");
    if (id == "data")
        return true;
    if (id == "fact") {
        const uint32_t size = in.U32();
        if (!in.Skip(size) || !ChunkIs(in, "data"))
            return Refuse(why, "no data chunk after fact");
        return true;
    }
    if (!allowExtra)
        return Refuse(why, "unexpected chunk");
    // Goes back to read the same bytes as a length. With an extra size of 0 the four bytes were 00
    // 00 "da"; after the two-byte word the reader stands at "data". The second call forbids extra
    // bytes, so there is just one retry.
    in.Seek(at);
    const uint16_t extraSize = in.U16();
    if (!in.Skip(extraSize))
        return Refuse(why, "short extra format bytes");
    return FindData(in, false, why);
}


} // namespace

void CWaveBuffer::Allocate(int32_t blockCount, int32_t blockSize) {
    blockCount_ = blockCount;
    blockSize_ = blockSize;
    // Widened before multiplying, so the product is not formed in 32 bits.
    data_.assign(static_cast<size_t>(blockCount) * static_cast<size_t>(blockSize), 0);
}

bool CWave::Load(ByteReader& in, std::string* why) {
    if (!ChunkIs(in, "RIFF"))
        return Refuse(why, "no RIFF header");
    in.U32(); // RIFF size
    if (!ChunkIs(in, "WAVE") || !ChunkIs(in, "fmt "))
        return Refuse(why, "no WAVE format chunk");
    in.U32(); // fmt size: the layouts below decide
    WaveFormat format;
    format.formatTag = in.U16();
    format.channels = in.U16();
    format.samplesPerSec = in.U32();
    format.avgBytesPerSec = in.U32();
    format.blockAlign = in.U16();
    format.bitsPerSample = in.U16();
    if (!in.Ok())
        return Refuse(why, "short format chunk");
    if (format.blockAlign == 0)
        return Refuse(why, "block align 0");

    if (!FindData(in, true, why))
        return false;
    const uint32_t dataSize = in.U32();
    // Checked before SetData copies from the reader's memory. Bytes after the sound are ignored.
    if (!in.Ok() || dataSize > in.Remaining())
        return Refuse(why, "data size beyond the file");
    // Must come before SetData, which takes the block size from format_.
    format_ = format;
    SetData(in.Current(), dataSize);
    return true;
}

bool CWave::LoadFile(const std::string& path, std::string* why) {
    StdioFile f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return Refuse(why, "cannot open the file");
    struct stat st {};
    if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode))
        return Refuse(why, "not a file");
    if (st.st_size > kMaxWaveFileSize)
        return Refuse(why, "file too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    // An empty file skips the read and is refused by Load for its missing header.
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
        return Refuse(why, "cannot read the file");
    ByteReader in(bytes);
    return Load(in, why);
}

void CWave::SetData(const uint8_t* data, size_t size) {
    const size_t align = format_.blockAlign ? format_.blockAlign : 1;
    // Rounds up to whole blocks: 10 bytes with align 4 give 3 blocks, and the last 2 of the 12
    // bytes stay zero.
    buffer_.Allocate(static_cast<int32_t>((size + align - 1) / align), static_cast<int32_t>(align));
    if (size)
        std::copy(data, data + size, buffer_.GetBuffer());
}

std::string CWave::Save() const {
    ByteWriter out;
    const uint32_t dataSize = GetDataSize();
    out.Buffer().reserve(44 + static_cast<size_t>(dataSize));
    out.Bytes("RIFF", 4);
    // What follows this field besides the sound: 4 bytes "WAVE", 24 of format chunk and 8 of data
    // header.
    out.U32(36 + dataSize);
    out.Bytes("WAVEfmt ", 8);
    out.U32(16);
    out.U16(format_.formatTag);
    out.U16(format_.channels);
    out.U32(format_.samplesPerSec);
    out.U32(format_.avgBytesPerSec);
    out.U16(format_.blockAlign);
    out.U16(format_.bitsPerSample);
    out.Bytes("data", 4);
    out.U32(dataSize);
    out.Bytes(GetData(), dataSize);
    return std::string(out.Buffer().begin(), out.Buffer().end());
}

bool CWave::SaveFile(const std::string& path) const {
    return WriteFileAtomically(path, Save());
}
