/*
 * Checks the stored database block from the cipher up to a whole block: RC4 and its key, the key
 * setting in config.ini, the 12-byte header, compression and its failures, and finally a block
 * read back into two type databases. A last test covers the log format version. The program
 * folder, cipher key, debug output sink and log format version outlive a single test, so tests
 * that change the key, sink or version put back what later ones expect.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "DatabaseBlock.h"
#include "DatabaseStream.h"
#include "DebugOutput.h"
#include "IniFile.h"
#include "LogFormatVersion.h"
#include "ProgramFolder.h"
#include "TargetTypeDB.h"
#include "TempDir.h"
#include "TestTargetDb.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Writes the high nibble first, so the text reads in byte order.
std::string HexOf(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Sets up the key anew on each call, so the output starts at the beginning of the keystream.
std::vector<uint8_t> Rc4(const std::string& key, const std::vector<uint8_t>& input) {
    Rc4State state;
    Rc4SetKey(state, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
    std::vector<uint8_t> out(input.size());
    Rc4Process(state, input.size(), out.data(), input.data());
    return out;
}

std::vector<uint8_t> Compressed(const std::vector<uint8_t>& plain) {
    std::vector<uint8_t> out(compressBound(plain.size()));
    // Goes in as the buffer's capacity and comes back as the compressed length, to which the
    // buffer is then cut.
    uLongf n = out.size();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_EQ(compress2(out.data(), &n, plain.data(), plain.size(), 5), Z_OK);
    out.resize(n);
    return out;
}

std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    // Repeatable data that is not one plain cycle: the product repeats every 256 bytes while the
    // shifted index changes every 32. Bytes 0, 1 and 32 are 0, 7 and 225.
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
    return v;
}

} // namespace

// ---------------------------------------------------------------- the cipher

TEST(DatabaseBlock, Rc4PublishedVectors) {
    EXPECT_EQ(HexOf(Rc4("Key", Bytes("Plaintext"))), "bbf316e8d940af0ad3");
    EXPECT_EQ(HexOf(Rc4("Wiki", Bytes("pedia"))), "1021bf0420");
    EXPECT_EQ(HexOf(Rc4("Secret", Bytes("Attack at dawn"))), "4543cb48deea40ac797757fb1333");
}

TEST(DatabaseBlock, Rc4KeepsItsIndicesBetweenCallsAndWorksInPlace) {
    const std::vector<uint8_t> input = Pattern(1000);
    const std::vector<uint8_t> whole = Rc4("a key", input);
    Rc4State state;
    Rc4SetKey(state, 5, reinterpret_cast<const uint8_t*>("a key"));
    std::vector<uint8_t> chunks = input; // in place, in three calls
    Rc4Process(state, 10, chunks.data(), chunks.data());
    // A call of length zero must leave the state alone. The three calls cover 10 + 0 + 990 = 1000
    // bytes; had the indices restarted, the bytes from 10 on would differ from the single pass.
    Rc4Process(state, 0, chunks.data() + 10, chunks.data() + 10);
    Rc4Process(state, 990, chunks.data() + 10, chunks.data() + 10);
    EXPECT_EQ(chunks, whole);
}

TEST(DatabaseBlock, BuiltInKeyIsPinned) {
    // Logs written by any program must stay readable: the key never changes.
    const DatabaseBlockKey& key = BuiltInDatabaseBlockKey();
    EXPECT_EQ(HexOf({key.begin(), key.begin() + 4}), "6cf7e684");
    EXPECT_EQ(HexOf({key.end() - 4, key.end()}), "2a8a71e6");
    // Enciphering zeros exposes the keystream itself, which depends on the whole key, while the
    // two checks above see just its first and last four bytes.
    std::vector<uint8_t> zeros(16, 0), out(16);
    DecipherDatabaseBlock(out.data(), zeros.data(), zeros.size());
    EXPECT_EQ(HexOf(out), "6e0b6c171339bfe2c8025f780739c892"); // no keystream discarded
}

TEST(DatabaseBlock, DecipherTwiceGivesTheBlockBack) {
    const std::vector<uint8_t> plain = Pattern(5000);
    std::vector<uint8_t> a(plain.size());
    DecipherDatabaseBlock(a.data(), plain.data(), plain.size());
    // Rules out a cipher that does nothing, which would pass the round trip below.
    EXPECT_NE(a, plain);
    std::vector<uint8_t> b = a;
    // RC4 combines data and keystream by XOR, so a second pass restores the input provided it
    // starts from the same keystream position.
    DecipherDatabaseBlock(b.data(), b.data(), b.size()); // in place, fresh schedule
    EXPECT_EQ(b, plain);
}

TEST(DatabaseBlock, KeyTextParsing) {
    const std::string good(512, 'a');
    struct Case {
        std::string text;
        bool ok;
    };
    // A key is 512 hex digits for 256 bytes, in either case, with blanks and tabs between them
    // skipped. One digit too few, one too many, a single non-hex letter or an empty text is
    // refused.
    const Case cases[] = {
        {good, true},
        {std::string(256, 'F') + " \t" + std::string(256, '0'), true},
        {std::string(511, 'a'), false},
        {std::string(513, 'a'), false},
        {std::string(511, 'a') + "g", false},
        {"", false},
    };
    for (const Case& c : cases) {
        DatabaseBlockKey key{};
        // A marker that neither accepted text produces as its first byte, so a refused text that
        // still wrote to the key would show.
        key[0] = 0x11;
        EXPECT_EQ(ParseDatabaseBlockKey(c.text, key), c.ok) << c.text.size();
        if (c.ok)
            EXPECT_TRUE(key[0] == 0xaa || key[0] == 0xff);
        else
            EXPECT_EQ(key[0], 0x11);
    }
}

TEST(DatabaseBlock, ConfigIniOverridesTheKey) {
    TempDir dir;
    SetProgramFolder(dir.Path());
    const std::string path = ProgramFilePath("config.ini");

    // The key may be remembered from an earlier test, so it is reloaded once the folder has
    // changed.
    ReloadDatabaseBlockCipherKey();
    EXPECT_EQ(DatabaseBlockCipherKey(), BuiltInDatabaseBlockKey()); // no file

    std::string hex;
    // Builds the bytes 255 down to 0 as text, "FF" first and "00" last, so that a reversed or
    // shifted key would show in the two end bytes checked below.
    for (int i = 0; i < 256; ++i) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[(255 - i) >> 4];
        hex += digits[(255 - i) & 15];
    }
    ASSERT_TRUE(WritePrivateProfileString("DatabaseBlock", "CipherKey", hex.c_str(), path));
    EXPECT_EQ(DatabaseBlockCipherKey(), BuiltInDatabaseBlockKey()); // remembered until reloaded
    ReloadDatabaseBlockCipherKey();
    const DatabaseBlockKey key = DatabaseBlockCipherKey();
    EXPECT_EQ(key[0], 255);
    EXPECT_EQ(key[255], 0);
    // The block cipher uses it.
    const std::vector<uint8_t> plain = Pattern(64);
    // Compares the block cipher with plain RC4 under the configured key, which proves that the
    // setting reaches the cipher and not just the getter.
    std::vector<uint8_t> out(plain.size());
    DecipherDatabaseBlock(out.data(), plain.data(), plain.size());
    Rc4State state;
    Rc4SetKey(state, key.size(), key.data());
    std::vector<uint8_t> expected(plain.size());
    Rc4Process(state, plain.size(), expected.data(), plain.data());
    EXPECT_EQ(out, expected);

    // A malformed setting falls back to the built-in key, with a note.
    std::vector<std::string> notes;
    SetDebugOutputSink([&](std::string_view t) { notes.emplace_back(t); });
    // Written with lowercase names, yet it replaces the setting above: section and key names match
    // without case. Four digits are far too few for a key.
    ASSERT_TRUE(WritePrivateProfileString("databaseblock", "cipherkey", "0123", path));
    ReloadDatabaseBlockCipherKey();
    EXPECT_EQ(DatabaseBlockCipherKey(), BuiltInDatabaseBlockKey());
    // Removed before the ASSERT below, which may leave the test early; the sink refers to the
    // local notes.
    SetDebugOutputSink({});
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("CipherKey"), std::string::npos);
    // Leaves the built-in key in force for later tests, as a malformed setting and an absent file
    // both lead to it.
    ReloadDatabaseBlockCipherKey();
}

// ---------------------------------------------------------------- the header

TEST(DatabaseBlock, HeaderAcceptance) {
    struct Case {
        const char* tag;
        int32_t version, subVersion;
        bool accepted;
    };
    // The sub-version counts just for major version 5, where 1 is refused and -1 accepted; 4.9 and
    // 3.2 pass. A newer major version, another tag or a lowercase tag is refused.
    const Case cases[] = {
        {"LUMD", 5, 0, true},  {"LUMD", 5, 1, false}, {"LUMD", 5, -1, true},
        {"LUMD", 4, 9, true},  {"LUMD", 3, 2, true},  {"LUMD", 0, 0, true},
        {"LUMD", 6, 0, false}, {"LUML", 5, 0, false}, {"lumd", 4, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        ByteWriter out(&bytes);
        out.Bytes(c.tag, 4);
        out.I32(c.version);
        out.I32(c.subVersion);
        ASSERT_EQ(bytes.size(), 12u);
        ByteReader in(bytes);
        DatabaseBlockHeader h;
        EXPECT_EQ(ReadDatabaseBlockHeader(in, h), c.accepted) << c.tag << c.version << "." << c.subVersion;
        // A refused header also puts the reader into its failed state, yet the fields checked next
        // still hold what was read, so a caller can report them.
        EXPECT_EQ(in.Ok(), c.accepted);
        EXPECT_EQ(h.version, c.version);
        EXPECT_EQ(h.subVersion, c.subVersion);
        EXPECT_EQ(std::memcmp(h.tag, c.tag, 4), 0);
    }
    // Eight bytes end before the sub-version, so the reader runs out although the tag and version
    // are good.
    const std::vector<uint8_t> shortHeader = {'L', 'U', 'M', 'D', 5, 0, 0, 0};
    ByteReader in(shortHeader);
    DatabaseBlockHeader h;
    EXPECT_FALSE(ReadDatabaseBlockHeader(in, h));
    EXPECT_FALSE(in.Ok());

    std::vector<uint8_t> written;
    ByteWriter out(&written);
    WriteDatabaseBlockHeader(out, kDatabaseBlockWriteVersion, kDatabaseBlockWriteSubVersion);
    // The four tag letters, then 5 and 0 as 32-bit numbers with the least significant byte first.
    EXPECT_EQ(HexOf(written), "4c554d440500000000000000");
}

// ------------------------------------------------------------------- packing

TEST(DatabaseBlock, PackThenDecipherAndInflate) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{1000}, size_t{300000}}) {
        const std::vector<uint8_t> plain = Pattern(n);
        std::vector<uint8_t> stored;
        ASSERT_TRUE(PackDatabaseBlock(plain.data(), plain.size(), stored));
        // The stored bytes are the level-5 zlib stream, enciphered.
        std::vector<uint8_t> deciphered(stored.size());
        DecipherDatabaseBlock(deciphered.data(), stored.data(), stored.size());
        // Equality byte for byte pins the compression level too, not just that the data can be
        // inflated.
        EXPECT_EQ(deciphered, Compressed(plain));
        // Old content that inflating must replace rather than append to; with n = 0 the result
        // must come out empty.
        std::vector<uint8_t> back = {1, 2, 3};
        ASSERT_TRUE(InflateDatabaseBlock(back, plain.size(), deciphered.data(), deciphered.size())) << n;
        EXPECT_EQ(back, plain);
    }
}

TEST(DatabaseBlock, InflateFailures) {
    const std::vector<uint8_t> plain = Pattern(20000);
    const std::vector<uint8_t> z = Compressed(plain);
    std::vector<uint8_t> corrupted = z;
    corrupted[0] ^= 0xFF; // broken zlib header
    std::vector<uint8_t> damaged = z;
    // Flips bits in 16 bytes halfway through, leaving the zlib header and the length intact.
    for (size_t i = z.size() / 2; i < z.size() / 2 + 16; ++i)
        damaged[i] ^= 0x5A;
    const std::vector<uint8_t> truncated(z.begin(), z.begin() + static_cast<long>(z.size() / 2));
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        size_t expected;
        const char* stderrText;
    };
    // One byte too little room gives the output buffer message, as does expecting nothing. A
    // stream that ends cleanly but short of the expected length fails without any text. A broken,
    // truncated or empty stream reports corrupted input.
    const Case cases[] = {
        {"longer than expected", z, plain.size() - 1,
         "Load Error: There was not enough room in the output buffer.\n"},
        {"shorter than expected", z, plain.size() + 1, ""},
        {"expects far more than the block can hold", z, kDatabaseBlockMaxLength, ""},
        {"broken header", corrupted, plain.size(),
         "Load Error: The input data was corrupted or incomplete.\n"},
        {"truncated", truncated, plain.size(), "Load Error: The input data was corrupted or incomplete.\n"},
        {"empty", {}, plain.size(), "Load Error: The input data was corrupted or incomplete.\n"},
        {"expects nothing", z, 0, "Load Error: There was not enough room in the output buffer.\n"},
    };
    for (const Case& c : cases) {
        // The marker must survive every failure: the output is left as it was when inflating
        // fails.
        std::vector<uint8_t> out = {9};
        testing::internal::CaptureStderr();
        const bool ok = InflateDatabaseBlock(out, c.expected, c.block.data(), c.block.size());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(err, c.stderrText) << c.what;
        EXPECT_EQ(out, std::vector<uint8_t>{9}) << c.what;
    }
    // Damage inside the data: fails one way or another, never succeeds.
    std::vector<uint8_t> out;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(InflateDatabaseBlock(out, plain.size(), damaged.data(), damaged.size()));
    // Ends the capture and drops the text, as which message appears depends on how the damage is
    // noticed.
    testing::internal::GetCapturedStderr();
}

TEST(DatabaseBlock, WholeBlockCarriesBothDatabases) {
    TestTargetDb b;
    b.Declare({
        {TestDecl::Enum, "msg_type", "MSG_ID_X = 3"},
        {TestDecl::Struct, "x_struct", "int a; char b[10]"},
        {TestDecl::Message, "MSG_ID_X", "x_struct"},
    });
    b.Secondary().Struct("pc_struct", "long long a");
    const std::vector<uint8_t> content = b.TypeDbContent();
    // Version 5 stores a length, the enciphered compressed bytes and the plain length after the
    // header; version 4 has the plain content right there. Both must yield the same content.
    for (int32_t version : {5, 4}) {
        const std::vector<uint8_t> block = TestTargetDb::BlockFromContent(content, version, 0);
        ByteReader in(block);
        DatabaseBlockHeader h;
        ASSERT_TRUE(ReadDatabaseBlockHeader(in, h));
        // Has to stay in scope until both databases are read, since reading depends on the block
        // version in force.
        ScopedDatabaseBlockVersion v(h.version, h.subVersion);
        std::vector<uint8_t> plain;
        if (h.version == 5) {
            const uint32_t storedLength = in.U32();
            // Checked before the length is used to size the buffer.
            ASSERT_LE(storedLength, kDatabaseBlockMaxLength);
            std::vector<uint8_t> stored(storedLength);
            in.Bytes(stored.data(), stored.size());
            const uint32_t plainLength = in.U32();
            ASSERT_TRUE(in.Ok() && in.AtEnd());
            std::vector<uint8_t> work(stored.size());
            DecipherDatabaseBlock(work.data(), stored.data(), stored.size());
            ASSERT_TRUE(InflateDatabaseBlock(plain, plainLength, work.data(), work.size()));
        } else {
            plain.assign(block.begin() + 12, block.end());
        }
        EXPECT_EQ(plain, content);
        ByteReader content_in(plain);
        TargetTypeDB p0, p1;
        // Both databases come from one reader, the primary first, so the second starts where the
        // first stopped and must end exactly at the end of the content.
        p0.Read(content_in);
        p1.Read(content_in);
        ASSERT_TRUE(content_in.Ok() && content_in.AtEnd());
        EXPECT_TRUE(p0 == b.Db());
        EXPECT_TRUE(p1 == b.Secondary().Db());
        EXPECT_EQ(p1.ProcessorKind(), 1);
        p0.BuildIdentifierReverseTables();
        std::string name;
        ASSERT_TRUE(p0.GetMsgTypeEnum()->GetName(3, name));
        EXPECT_EQ(name, "MSG_ID_X");
        // Message id 3 leads to x_struct: 4 bytes of int and 10 of char make 14, rounded up to 16
        // by the int's alignment of 4.
        EXPECT_EQ(p0.Messages().GetLocalParamType(3)->byteSize, 16);
    }
}

// --------------------------------------------------------- log format version

TEST(LogFormatVersion, DefaultsToTheCurrentFormat) {
    // Holds just while nothing earlier in the process has set another version.
    EXPECT_EQ(LogFormatVersion(), (LogVersion{4, 0}));
    SetLogFormatVersion(3, 2);
    EXPECT_EQ(LogFormatVersion(), (LogVersion{3, 2}));
    struct Case {
        int32_t major, minor;
        bool atLeast;
    };
    // Against 3.2 the major number decides first: 2.9 is reached although 9 is above 2, and the
    // minor number counts on equal majors, so 3.3 is not reached.
    const Case cases[] = {{3, 2, true}, {3, 3, false}, {2, 9, true}, {4, 0, false}, {3, 1, true}};
    for (const Case& c : cases)
        EXPECT_EQ(LogFormatVersion().IsAtLeast(c.major, c.minor), c.atLeast) << c.major << "." << c.minor;
    // Puts the default back, as the setting is shared by the whole process.
    SetLogFormatVersion(4, 0);
}
