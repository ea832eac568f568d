/*
 * Loads the header and index of a layer-2 coprocessor log into an L2gFileIndex. The path overload
 * opens the file and hands it to the FILE overload, which checks the header, jumps to the index
 * and reads the record positions, then the value and time indexes in file order. Each failure sets
 * a text and returns false, and may leave the index partly filled.
 */
#include "L2CoproLogReader.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "ByteStream.h"
#include "StdioFile.h"

namespace {
using FilePtr = StdioFile;

// Returns false so that a caller can set the text and leave in one statement.
bool Fail(std::string& error, const char* text) {
    error = text;
    return false;
}
} // namespace

L2gFileIndex::L2gFileIndex() {
    recordPositions.InitLargeBlocks();
    valueChanges.InitSmallBlocks();
    timeChanges.InitSmallBlocks();
}

bool ReadL2gFileIndex(const std::string& path, L2gFileIndex& index, std::string& error) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        index.recordPositions.Clear();
        index.valueChanges.Clear();
        index.timeChanges.Clear();
        return Fail(error, kL2gParseFailedText);
    }
    return ReadL2gFileIndex(file.get(), index, error);
}

bool ReadL2gFileIndex(FILE* f, L2gFileIndex& index, std::string& error) {
    index.recordPositions.Clear();
    index.valueChanges.Clear();
    index.timeChanges.Clear();
    index.valueChanges.SetTableCount(0);
    index.timeChanges.SetTableCount(0);
    if (!f || fseeko(f, 0, SEEK_SET) != 0)
        return Fail(error, kL2gParseFailedText);
    uint8_t head[kL2gHeaderSize];
    const size_t got = std::fread(head, 1, sizeof head, f);
    // The magic is judged before the size, so a short file of another kind gets the wrong-header
    // text; below 4 bytes it is the parse text.
    if (got >= 4 && std::memcmp(head, kL2gMagic, 4) != 0)
        return Fail(error, kL2gWrongHeaderText);
    if (got != sizeof head)
        return Fail(error, kL2gParseFailedText);
    index.version = LoadLe32(head + 4);
    if (index.version > kL2gVersion)
        return Fail(error, kL2gNewerVersionText);
    index.indexPosition = LoadLe64(head + 8);
    if (fseeko(f, 0, SEEK_END) != 0)
        return Fail(error, kL2gParseFailedText);
    const long long size = ftello(f);
    // An index that was never written (0) or lies outside the file.
    if (size < 0 || index.indexPosition < static_cast<uint64_t>(kL2gHeaderSize) ||
        index.indexPosition > static_cast<uint64_t>(size) ||
        fseeko(f, static_cast<off_t>(index.indexPosition), SEEK_SET) != 0)
        return Fail(error, kL2gParseFailedText);
    uint8_t word[8];
    if (std::fread(word, 1, 4, f) != 4)
        return Fail(error, kL2gParseFailedText);
    const uint64_t count = LoadLe32(word);
    const uint64_t left = static_cast<uint64_t>(size) - index.indexPosition - 4;
    // Checked before the loop, so a false count cannot start a long read: 100 bytes left allow 12
    // positions of 8 bytes.
    if (count > left / 8)
        return Fail(error, kL2gParseFailedText);
    for (uint64_t i = 0; i < count; ++i) {
        if (std::fread(word, 1, 8, f) != 8)
            return Fail(error, kL2gParseFailedText);
        index.recordPositions.Append(LoadLe64(word));
    }
    if (!index.valueChanges.ReadFromFile(f) || !index.timeChanges.ReadFromFile(f))
        return Fail(error, kL2gParseFailedText);
    error.clear();
    return true;
}
