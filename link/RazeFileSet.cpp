/*
 * Writes side records into a run of numbered files, each with a fixed 512-byte header in front.
 * Open starts file 0; Write then appends plain data, or lets a marked record fill in the header
 * and possibly move on to the next file. Between calls the write position stays at the end of the
 * file, so data can be appended without seeking.
 */
#include "RazeFileSet.h"

#include <cstring>
#include <filesystem>

#include "ByteStream.h"

std::string RazeFileSet::PathOf(int n) const {
    return base_ + "_raze_" + std::to_string(n) + ".bin";
}

// The number is taken over before the file is opened, so after a failure it names the file that
// was tried. "wb+" empties a file of the same name. The caller keeps blockLength within kMaxBlock,
// since the copy into the header does not check it.
bool RazeFileSet::Create(int n, const uint8_t* block, uint32_t blockLength) {
    number_ = n;
    file_ = std::fopen(PathOf(n).c_str(), "wb+");
    if (!file_)
        return false;
    uint8_t header[kHeaderSize] = {'R', 'A', 'Z', 'E', 'B', 'I', 'N', '2'};
    if (block && blockLength > 0)
        std::memcpy(header + 8, block, blockLength);
    std::fwrite(header, 1, sizeof header, file_);
    return true;
}

bool RazeFileSet::Open(const std::string& base) {
    Close(false);
    base_ = base;
    return Create(0, nullptr, 0);
}

void RazeFileSet::Write(const uint8_t* bytes, int length) {
    if (!file_ || !bytes || length <= 0)
        return;
    static const uint8_t kMarker[4] = {0xFC, 0xFD, 0xFE, 0xFF};
    if (length < 4 || std::memcmp(bytes, kMarker, 4) != 0) {
        std::fwrite(bytes, 1, static_cast<size_t>(length), file_);
        return;
    }
    // A header record: the current file's header block and, when it
    // changed, the next file's.
    if (length < 20)
        return;
    // Each size counts its own four bytes, so a block starts at its size field. With a = b = 100
    // the first block is bytes 12 to 111, b is read at 112, the second block is bytes 112 to 211,
    // and the record needs 212 bytes.
    const uint32_t a = LoadLe32(bytes + 12);
    if (a > kMaxBlock || static_cast<uint32_t>(length) < a + 16)
        return;
    const uint32_t b = LoadLe32(bytes + a + 12);
    if (b > kMaxBlock || static_cast<uint32_t>(length) < a + b + 12)
        return;
    const uint8_t* first = bytes + 12;
    const uint8_t* second = bytes + a + 12;
    fseeko(file_, 8, SEEK_SET);
    std::fwrite(first, 1, a, file_);
    fseeko(file_, 0, SEEK_END);
    if (a == b && std::memcmp(first, second, a) == 0)
        return;
    std::fclose(file_);
    file_ = nullptr;
    Create(number_ + 1, second, b);
}

void RazeFileSet::Close(bool removeEmpty) {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
        if (removeEmpty) {
            std::error_code ec;
            const std::string path = PathOf(number_);
            const auto size = std::filesystem::file_size(path, ec);
            // Measured after fclose, so buffered data is already counted.
            if (!ec && size <= static_cast<uintmax_t>(kHeaderSize))
                std::filesystem::remove(path, ec);
        }
    }
    number_ = 0;
}
