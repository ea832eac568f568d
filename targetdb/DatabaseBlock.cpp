/*
 * Converts a database block between its plain bytes and its stored form, which is a zlib stream
 * passed through RC4, and reads and writes the header with tag and versions. Packing does both
 * steps in one call, compressing first; loading needs two, DecipherDatabaseBlock and then
 * InflateDatabaseBlock. The key comes from config.ini or, failing that, from the built-in table.
 * It is looked up on first use and then shared by the process behind a mutex until a reload drops
 * it. The header functions use neither the key nor zlib.
 */
#include "DatabaseBlock.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "ByteStream.h"
#include "DebugOutput.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "TextFormat.h"

// ---------------------------------------------------------------- the cipher

void Rc4SetKey(Rc4State& state, size_t keyLength, const uint8_t* key) {
    // The state starts as the numbers 0 to 255 and is only ever swapped, so it stays a permutation
    // of them.
    for (int n = 0; n < 256; ++n)
        state.s[n] = static_cast<uint8_t>(n);
    uint8_t j = 0;
    for (size_t n = 0; n < 256; ++n) {
        // An empty key counts as zero bytes, which also avoids a remainder by 0. A shorter key
        // repeats: with 5 bytes, n = 7 uses key[2].
        const uint8_t k = keyLength != 0 ? key[n % keyLength] : 0;
        j = static_cast<uint8_t>(j + k + state.s[n]);
        std::swap(state.s[n], state.s[j]);
    }
    state.i = 0;
    state.j = 0;
}

// Since i and j are kept in the state, several calls in a row give the same bytes as one call over
// the joined data. Each input byte is read before its output is written, so both pointers may be
// the same buffer. The same operation enciphers and deciphers, provided the state is set up afresh
// with the same key.
void Rc4Process(Rc4State& state, size_t length, uint8_t* output, const uint8_t* input) {
    uint8_t i = state.i;
    uint8_t j = state.j;
    uint8_t* s = state.s;
    for (size_t n = 0; n < length; ++n) {
        // The casts keep the indexes within 0 to 255: after 255 comes 0.
        i = static_cast<uint8_t>(i + 1);
        j = static_cast<uint8_t>(j + s[i]);
        std::swap(s[i], s[j]);
        output[n] = static_cast<uint8_t>(input[n] ^ s[static_cast<uint8_t>(s[i] + s[j])]);
    }
    state.i = i;
    state.j = j;
}

namespace {

// The built-in key of the database block: the one definition every program uses.
constexpr DatabaseBlockKey kBuiltInKey = {
    0x6c, 0xf7, 0xe6, 0x84, 0xe7, 0xeb, 0x3b, 0x20, 0x0a, 0xfb, 0x01, 0x5b, 0x62, 0x4a, 0x7a, 0x5d,
    0x48, 0x06, 0xaf, 0x84, 0x00, 0x7a, 0x67, 0x50, 0xd3, 0xc7, 0x58, 0xe4, 0x78, 0x38, 0x48, 0x7f,
    0x12, 0xcb, 0x20, 0xf3, 0x43, 0xc8, 0x45, 0x24, 0x45, 0xaa, 0xce, 0xf9, 0xff, 0xf0, 0x5c, 0xee,
    0x53, 0xfb, 0x8d, 0x37, 0x2d, 0xb7, 0x1c, 0x51, 0x6a, 0xdc, 0x0e, 0xd3, 0x65, 0x03, 0x2d, 0x57,
    0xbf, 0x66, 0x4a, 0xcf, 0x52, 0xcb, 0x7d, 0xa3, 0x13, 0x02, 0xef, 0x49, 0x75, 0x0c, 0xca, 0x47,
    0x98, 0x06, 0x36, 0xa4, 0x6e, 0xed, 0x97, 0x6e, 0x42, 0x88, 0x9b, 0xce, 0x7e, 0x94, 0xe1, 0x26,
    0x56, 0x9e, 0xc8, 0x3f, 0xf9, 0x40, 0x77, 0x41, 0x56, 0xdd, 0x9e, 0x84, 0xc9, 0x36, 0x1b, 0xe3,
    0xa9, 0x6d, 0x51, 0xc4, 0xad, 0x6e, 0x4d, 0x53, 0x96, 0x03, 0xe0, 0x5a, 0x83, 0xbc, 0x30, 0xca,
    0x36, 0x6d, 0x3b, 0xfe, 0x51, 0xd3, 0x4e, 0x3b, 0xa6, 0x78, 0x86, 0xc1, 0xd4, 0xde, 0x46, 0x77,
    0x5d, 0x89, 0xb0, 0xdd, 0xda, 0x6f, 0xe0, 0xaa, 0xdf, 0x31, 0x37, 0xb9, 0x7f, 0x75, 0x79, 0xfe,
    0x7f, 0x03, 0x46, 0x38, 0x46, 0x76, 0x22, 0x2a, 0x5d, 0xdd, 0xa7, 0xc7, 0xdc, 0x07, 0x65, 0x03,
    0x2d, 0xcc, 0xb6, 0x9b, 0xc1, 0x75, 0xea, 0x43, 0x82, 0xac, 0x0a, 0xdc, 0x4d, 0x42, 0x51, 0x78,
    0x80, 0x0a, 0x0a, 0xec, 0xce, 0x9a, 0xa0, 0xc7, 0x08, 0x92, 0x04, 0x7e, 0x62, 0x9b, 0xd4, 0x27,
    0x8a, 0x45, 0x70, 0x8e, 0x5c, 0xf6, 0x55, 0xee, 0x61, 0xa2, 0x21, 0x29, 0xdd, 0x2a, 0x4c, 0xc9,
    0x3f, 0x43, 0xc8, 0x8e, 0x61, 0x32, 0x2d, 0x14, 0xe7, 0x00, 0x69, 0xce, 0xc0, 0xec, 0x87, 0x9d,
    0xdc, 0xa7, 0xea, 0xdb, 0x51, 0xf3, 0x15, 0x48, 0x3b, 0x12, 0xf3, 0xbd, 0x2a, 0x8a, 0x71, 0xe6,
};

// Guards RememberedKey; whoever uses that reference must hold this lock. A static inside a
// function is built on first use, so it is ready even for calls made during start-up.
std::mutex& KeyLock() {
    static std::mutex m;
    return m;
}

std::optional<DatabaseBlockKey>& RememberedKey() {
    static std::optional<DatabaseBlockKey> key;
    return key;
}

// Reads the file each time it is called. An absent entry selects the built-in key silently, a
// malformed one with a debug message, so the caller gets a usable key in either case.
DatabaseBlockKey LoadKey() {
    std::string text;
    const IniFile ini = IniFile::Load(ProgramFilePath("config.ini"));
    if (!ini.Find(kDatabaseBlockKeySection, kDatabaseBlockKeyName, &text))
        return kBuiltInKey;
    DatabaseBlockKey key;
    if (ParseDatabaseBlockKey(text, key))
        return key;
    OutputDebugString(std::string("config.ini [") + kDatabaseBlockKeySection + "] " + kDatabaseBlockKeyName +
                      " is not 512 hexadecimal digits; the built-in database block key is used.\n");
    return kBuiltInKey;
}

} // namespace

const DatabaseBlockKey& BuiltInDatabaseBlockKey() {
    return kBuiltInKey;
}

// Accepts exactly two hex digits per key byte; blanks, tabs and line ends may stand anywhere, even
// between the two digits of a byte. The digits are gathered in a local copy, so key is unchanged
// when the text is refused.
bool ParseDatabaseBlockKey(std::string_view text, DatabaseBlockKey& key) {
    DatabaseBlockKey parsed{};
    size_t digits = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        const int d = HexDigitValue(c);
        // The count is tested before the store, so one digit too many is refused and never written
        // behind the array.
        if (d < 0 || digits >= 2 * kDatabaseBlockKeySize)
            return false;
        // Two digits share an index, the high one first: for "a5" the byte is 0x0a after the first
        // digit and 0xa5 after the second.
        parsed[digits / 2] = static_cast<uint8_t>((parsed[digits / 2] << 4) | d);
        ++digits;
    }
    if (digits != 2 * kDatabaseBlockKeySize)
        return false;
    key = parsed;
    return true;
}

// The lock is held while the key is loaded, so threads arriving together cause one read of the
// file. The key is returned as a copy, which stays valid when another thread reloads.
DatabaseBlockKey DatabaseBlockCipherKey() {
    std::lock_guard<std::mutex> lock(KeyLock());
    std::optional<DatabaseBlockKey>& key = RememberedKey();
    if (!key)
        key = LoadKey();
    return *key;
}

// Only forgets the key; the next request reads config.ini again. Work that already holds its copy
// finishes with the old key.
void ReloadDatabaseBlockCipherKey() {
    std::lock_guard<std::mutex> lock(KeyLock());
    RememberedKey().reset();
}

// Starts a fresh RC4 state on each call, so a block must be passed whole: a second call for its
// remainder would begin the key stream anew. PackDatabaseBlock uses it to encipher as well.
void DecipherDatabaseBlock(uint8_t* output, const uint8_t* input, size_t length) {
    const DatabaseBlockKey key = DatabaseBlockCipherKey();
    Rc4State state;
    Rc4SetKey(state, key.size(), key.data());
    Rc4Process(state, length, output, input);
}

// ---------------------------------------------------------------- the header

bool ReadDatabaseBlockHeader(ByteReader& in, DatabaseBlockHeader& header) {
    in.Bytes(header.tag, sizeof header.tag);
    header.version = in.I32();
    header.subVersion = in.I32();
    // One check after the three reads covers an input that ends in any of them.
    if (!in.Ok())
        return false;
    // Versions up to 4 pass with any sub-version, version 5 only below sub-version 1: 5/0 is
    // accepted, 5/1 and 6/0 are refused. The refusal is also passed to the reader, and header
    // keeps the values read.
    const bool accepted = std::memcmp(header.tag, "LUMD", 4) == 0 &&
                          (header.version <= 4 || (header.version == 5 && header.subVersion < 1));
    if (!accepted)
        in.Fail();
    return accepted;
}

// Writes the fields in the order ReadDatabaseBlockHeader expects them, without checking the
// versions.
void WriteDatabaseBlockHeader(ByteWriter& out, int32_t version, int32_t subVersion) {
    out.Bytes("LUMD", 4);
    out.I32(version);
    out.I32(subVersion);
}

// ------------------------------------------------------------------- packing

namespace {

// One line on standard error for a zlib failure; what is "Load" or "Save".
void ReportZlibError(int code, const char* what, bool saving) {
    switch (code) {
    case Z_BUF_ERROR:
        std::fprintf(stderr, "%s Error: There was not enough room in the output buffer.\n", what);
        break;
    case Z_MEM_ERROR:
        std::fputs("Out of memory.\n", stderr);
        break;
    case Z_DATA_ERROR:
        // Damaged input can only be met while loading, so a data error during saving gets the
        // general text.
        if (!saving) {
            std::fputs("Load Error: The input data was corrupted or incomplete.\n", stderr);
            break;
        }
        std::fprintf(stderr, "%s Error: There might be some bugs.\n", what);
        break;
    case Z_STREAM_ERROR:
        if (saving) {
            std::fputs("Save Error: The level parameter is invalid.\n", stderr);
            break;
        }
        std::fprintf(stderr, "%s Error: There might be some bugs.\n", what);
        break;
    default:
        std::fprintf(stderr, "%s Error: There might be some bugs.\n", what);
        break;
    }
}

// The inflation proper; answers a zlib code (Z_OK when the stream ended)
// and leaves the bytes produced in out.
int InflateInto(std::vector<uint8_t>& out, size_t expected, const uint8_t* block, size_t blockLength) {
    // The zeroed structure selects zlib's default allocators, and its avail_out of 0 makes the
    // first pass of the loop allocate the output.
    z_stream zs{};
    int ret = inflateInit(&zs);
    if (ret != Z_OK)
        return ret;
    // zlib counts its input and output in uInt, so longer buffers are handed over in portions of
    // at most this size.
    constexpr size_t kFeed = std::numeric_limits<uInt>::max();
    constexpr size_t kFirstChunk = 64 * 1024;
    size_t inLeft = blockLength;
    size_t produced = 0;
    uint8_t probe = 0;
    bool probing = false; // the output is full: one spare byte shows any excess
    zs.next_in = const_cast<Bytef*>(block);
    for (;;) {
        // Runs whenever the output is used up. For a block of 1000 bytes and an expected length of
        // 200000 the buffer grows to 65536, 131072 and 200000 bytes; after that only the probe
        // byte is offered. A wrong expected length therefore does not cause a huge allocation at
        // the start.
        if (zs.avail_out == 0 && !probing) {
            produced = out.size();
            if (produced < expected) {
                // Grow with what the block proves: a multiple of its own size,
                // then doubling, never beyond the expected length.
                const size_t want = std::max({kFirstChunk, produced * 2, blockLength * 4});
                out.resize(std::min(expected, want));
                // Has to be set after the resize, which may move the buffer.
                zs.next_out = out.data() + produced;
                zs.avail_out = static_cast<uInt>(std::min(out.size() - produced, kFeed));
            } else {
                probing = true;
                zs.next_out = &probe;
                zs.avail_out = 1;
            }
        }
        if (zs.avail_in == 0 && inLeft > 0) {
            zs.avail_in = static_cast<uInt>(std::min(inLeft, kFeed));
            inLeft -= zs.avail_in;
        }
        ret = inflate(&zs, Z_NO_FLUSH);
        // Tested before the stream end, so a stream that ends just after one excess byte is still
        // refused.
        if (probing && zs.avail_out == 0) {
            ret = Z_BUF_ERROR; // more output than the expected length
            break;
        }
        if (ret == Z_STREAM_END) {
            ret = Z_OK;
            break;
        }
        if (ret == Z_OK)
            continue;
        // Once all input is consumed, a further call cannot advance and answers Z_BUF_ERROR.
        // Turned into a data error, it is reported as incomplete input and not as lack of room.
        if (ret == Z_NEED_DICT || (ret == Z_BUF_ERROR && inLeft == 0 && zs.avail_in == 0))
            ret = Z_DATA_ERROR; // damaged, or the input ended inside the stream
        break;
    }
    // Cuts the buffer to what was really produced; an excess byte went to probe and must not be
    // counted.
    out.resize(static_cast<size_t>(zs.total_out) - (probing && zs.avail_out == 0 ? 1 : 0));
    inflateEnd(&zs);
    return ret;
}

} // namespace

// Expects bytes that are already deciphered. The result is built in a local vector, so output
// keeps its content on failure.
bool InflateDatabaseBlock(std::vector<uint8_t>& output, size_t expectedPlainLength, const uint8_t* block,
                          size_t blockLength) {
    std::vector<uint8_t> plain;
    int ret;
    try {
        ret = InflateInto(plain, expectedPlainLength, block, blockLength);
    } catch (const std::bad_alloc&) {
        ret = Z_MEM_ERROR;
    }
    if (ret != Z_OK) {
        ReportZlibError(ret, "Load", false);
        return false;
    }
    // A sound stream that yields less than expected is refused too, without a message.
    if (plain.size() != expectedPlainLength)
        return false;
    output = std::move(plain);
    return true;
}

bool PackDatabaseBlock(const uint8_t* plain, size_t plainLength, std::vector<uint8_t>& stored) {
    int ret;
    try {
        // compressBound gives the largest size the result can take, so compress2 has room enough;
        // the vector is cut to the real length afterwards.
        std::vector<uint8_t> packed(compressBound(static_cast<uLong>(plainLength)));
        uLongf packedLength = static_cast<uLongf>(packed.size());
        ret = compress2(packed.data(), &packedLength, plain, static_cast<uLong>(plainLength), 5);
        if (ret == Z_OK) {
            packed.resize(packedLength);
            // Enciphers in place, after the compression: enciphered bytes would hardly compress.
            // stored is replaced only once everything has succeeded.
            DecipherDatabaseBlock(packed.data(), packed.data(), packed.size());
            stored = std::move(packed);
            return true;
        }
    } catch (const std::bad_alloc&) {
        ret = Z_MEM_ERROR;
    }
    ReportZlibError(ret, "Save", true);
    return false;
}
