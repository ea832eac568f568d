#pragma once
// The database block container helpers: the block cipher (RC4 over the whole
// block with a 256-byte key, no keystream discarded), the block header
// ("LUMD", version, sub-version), and the packing of a version-5 block's
// content (zlib level 5, then enciphered) and its unpacking.
//
// The key is one built-in 256-byte table, the same for every program; the
// program folder's "config.ini" may replace it with the key "CipherKey" of
// the section "DatabaseBlock" (512 hexadecimal digits). Every program reaches
// the key through DatabaseBlockCipherKey().
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class ByteReader;
class ByteWriter;

// ---------------------------------------------------------------- the cipher

struct Rc4State {
    uint8_t s[256];
    uint8_t i;
    uint8_t j;
};

// The standard key schedule over keyLength bytes of key; both indices 0.
void Rc4SetKey(Rc4State& state, size_t keyLength, const uint8_t* key);
// The standard generator: output = input XOR keystream; output may be input.
void Rc4Process(Rc4State& state, size_t length, uint8_t* output, const uint8_t* input);

constexpr size_t kDatabaseBlockKeySize = 256;
using DatabaseBlockKey = std::array<uint8_t, kDatabaseBlockKeySize>;

// Where a program's "config.ini" may override the built-in key.
constexpr const char* kDatabaseBlockKeySection = "DatabaseBlock";
constexpr const char* kDatabaseBlockKeyName = "CipherKey";

// The built-in key table.
const DatabaseBlockKey& BuiltInDatabaseBlockKey();
// The key in force: the config.ini setting when it holds a valid key, else
// the built-in table. Read once per process and then remembered.
DatabaseBlockKey DatabaseBlockCipherKey();
// Forgets the remembered key so that the next use reads config.ini again.
void ReloadDatabaseBlockCipherKey();
// 512 hexadecimal digits (either case; blanks ignored) into a key.
bool ParseDatabaseBlockKey(std::string_view text, DatabaseBlockKey& key);

// A fresh key schedule with the key in force and one pass over the bytes;
// enciphers and deciphers alike. output and input may be the same buffer.
void DecipherDatabaseBlock(uint8_t* output, const uint8_t* input, size_t length);

// ---------------------------------------------------------------- the header

struct DatabaseBlockHeader {
    char tag[4] = {};
    int32_t version = 0;
    int32_t subVersion = 0;
};

// The largest stored length a reader takes, and the plain length it clamps to.
constexpr uint32_t kDatabaseBlockMaxLength = 0x10000000;
// The version and sub-version the program writes.
constexpr int32_t kDatabaseBlockWriteVersion = 5;
constexpr int32_t kDatabaseBlockWriteSubVersion = 0;

// Reads the 12-byte header. Accepts the tag "LUMD" with a version of at most
// 4, or 5 with a sub-version below 1; otherwise fails the reader. The header
// read is returned in every case.
bool ReadDatabaseBlockHeader(ByteReader& in, DatabaseBlockHeader& header);
void WriteDatabaseBlockHeader(ByteWriter& out, int32_t version, int32_t subVersion);

// ------------------------------------------------------------------- packing

// Inflates a deciphered block into output (replacing its content). True only
// when the block inflates to exactly expectedPlainLength bytes. Output memory
// grows with the bytes actually inflated, never to an unproven length. zlib
// failures write one line to standard error ("Load" in the texts).
bool InflateDatabaseBlock(std::vector<uint8_t>& output, size_t expectedPlainLength, const uint8_t* block,
                          size_t blockLength);

// Compresses plain bytes with zlib at level 5 and enciphers the result: the
// stored bytes of a version-5 block. False (one line on standard error,
// "Save" in the texts) when compression fails.
bool PackDatabaseBlock(const uint8_t* plain, size_t plainLength, std::vector<uint8_t>& stored);
