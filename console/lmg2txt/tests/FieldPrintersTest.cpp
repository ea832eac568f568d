// The field printers, the PS record lines that depend on the log version,
// and the codec binding's file helpers, called directly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

#include "ByteStream.h"
#include "FieldPrinters.h"
#include "Lmg2TxtTestSupport.h"
#include "LogFormatVersion.h"
#include "LumbrixTran.h"
#include "MessageCodecLibrary.h"
#include "PsTestLog.h"
#include "PsTextWriter.h"
#include "TempDir.h"

namespace {

// Collects what a printer writes.
class Capture {
public:
    Capture() : file_(open_memstream(&buffer_, &size_)) {}
    // The stream has to be closed before the buffer is freed, because closing flushes pending text
    // into the buffer and may reallocate it.
    ~Capture() {
        if (file_)
            std::fclose(file_);
        std::free(buffer_);
    }
    FILE* File() const { return file_; }
    // The memory stream brings buffer_ and size_ up to date only on a flush or a close, so the
    // flush must come before they are read. The stream stays open, and more can be written
    // afterwards.
    std::string Text() {
        std::fflush(file_);
        return std::string(buffer_, size_);
    }

private:
    // buffer_ and size_ must stay declared before file_. Members are initialised in declaration
    // order, and their null and zero initialisers would otherwise run after open_memstream had
    // already stored through these addresses.
    char* buffer_ = nullptr;
    size_t size_ = 0;
    FILE* file_;
};

// Gives each test an engine filled with the PS test database and a cleared PsRun() state. The
// printers keep depth, field counts and descriptors in that shared state, so it is reset on both
// sides of a test to keep one test's leftovers out of the next.
class FieldPrintersTest : public ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        FillPsTestDatabase(engine_);
        PsRun().Reset();
    }
    void TearDown() override {
        PsRun().Reset();
        ConverterTest::TearDown();
    }
    LumbrixTran engine_;
};

// Sixteen bytes fill a line, and " - " stands between the eighth and ninth byte only when a ninth
// exists. Thus 8 bytes end without the dash, 20 bytes give a line of 16 and one of 4, and 0 bytes
// give no text, not even a line break.
TEST_F(FieldPrintersTest, HexDumpLines) {
    struct Case {
        size_t length;
        const char* text;
    } cases[] = {
        {0, ""},
        {3, "\t\t00 01 02 \n"},
        {8, "\t\t00 01 02 03 04 05 06 07 \n"},
        {9, "\t\t00 01 02 03 04 05 06 07 - 08 \n"},
        {20, "\t\t00 01 02 03 04 05 06 07 - 08 09 0a 0b 0c 0d 0e 0f \n\t\t10 11 12 13 \n"},
    };
    // The buffer is as long as the longest length in the table; a longer case needs a larger
    // buffer.
    uint8_t bytes[20];
    for (int i = 0; i < 20; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    for (const Case& c : cases) {
        Capture out;
        WriteHexDump(out.File(), bytes, c.length);
        EXPECT_EQ(out.Text(), c.text) << c.length;
    }
}

TEST_F(FieldPrintersTest, StructureEndingInsideAMemberStopsThere) {
    // short_struct: x, y, z (4 bytes each); 6 bytes hold x and half of y.
    const uint8_t bytes[6] = {1, 0, 0, 0, 2, 0};
    Capture out;
    PrintStructNamed(engine_, out.File(), "short_struct", bytes, sizeof bytes, "\t");
    // y would need bytes 4 to 7, but only 4 and 5 exist, so the member is dropped whole rather
    // than shown with a partial value. The heading and the complete x remain.
    EXPECT_EQ(out.Text(), "\tshort_struct = (struct)\n\t\tx = 0x00000001\n");
}

TEST_F(FieldPrintersTest, CountFromTheLogIsBoundedByTheBytes) {
    // counted_struct: numElements 0xFFFF, items[4]; only the bytes present print.
    const uint8_t bytes[6] = {0xFF, 0xFF, 0x01, 0x00, 0x02, 0x00};
    Capture out;
    PrintStructNamed(engine_, out.File(), "counted_struct", bytes, sizeof bytes, "");
    // The count takes 2 of the 6 bytes, which leaves room for two unsigned shorts: neither the
    // 65535 claimed by the log nor the 4 of the declaration decides how many are printed.
    EXPECT_EQ(out.Text(),
              "counted_struct = (struct)\n\tnumElements = 0xffff\n\titems = Array unsigned short\n"
              "\t\titems[0] = 0x0001\n\t\titems[1] = 0x0002\n");
}

TEST_F(FieldPrintersTest, CountMemberOutsideTheBytesPrintsNoArray) {
    DataFormat format;
    format.name = "late_count_struct";
    FieldFormat items;
    items.flags = FieldFormat::kChar | FieldFormat::kUnsigned;
    items.typeName = "unsigned char";
    items.fieldName = "items";
    items.SetDimensions({2});
    items.byteSize = 2;
    // Copying items gives the count the same unsigned char type. Clearing the dimensions then
    // makes it a single value of one byte.
    FieldFormat count = items;
    count.fieldName = "numElements";
    count.SetDimensions({});
    count.byteSize = 1;
    count.offset = 8; // beyond the 2 bytes given
    format.fields = {items, count};
    format.byteSize = 9;
    ASSERT_TRUE(engine_.primaryDb.InsertStruct(format.name, format));
    const uint8_t bytes[2] = {7, 8};
    Capture out;
    PrintStructNamed(engine_, out.File(), "late_count_struct", bytes, sizeof bytes, "");
    // Both bytes of items are present, yet none is printed: without a readable count the printer
    // does not fall back on the declared dimension of 2.
    EXPECT_EQ(out.Text(), "late_count_struct = (struct)\n");
}

TEST_F(FieldPrintersTest, SelfContainingStructureEndsAtTheDepthBound) {
    DataFormat format;
    format.name = "loop_struct";
    FieldFormat self;
    // The only member has the structure's own type and its full size, so the bytes never run out
    // on the way down. The depth bound alone can end this recursion.
    self.flags = FieldFormat::kStruct;
    self.typeName = "loop_struct";
    self.fieldName = "next";
    self.byteSize = 4;
    format.fields = {self};
    format.byteSize = 4;
    ASSERT_TRUE(engine_.primaryDb.InsertStruct(format.name, format));
    const uint8_t bytes[4] = {};
    Capture out;
    PrintStructNamed(engine_, out.File(), "loop_struct", bytes, sizeof bytes, "");
    const std::string text = out.Text();
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    // Each level prints one heading line, so the line count equals the number of levels entered.
    // The depth must also be back at 0, or later prints would start with part of their allowance
    // used up.
    EXPECT_EQ(lines, static_cast<size_t>(kMaxPrintDepth));
    EXPECT_EQ(PsRun().depth, 0);
}

TEST_F(FieldPrintersTest, FanningOutTypesEndAtTheFieldBound) {
    // Dimensions larger than the field's size leave zero-size elements: each
    // level would walk 65536 elements of the level below, without end.
    DataFormat format;
    format.name = "fanout_struct";
    FieldFormat items;
    items.flags = FieldFormat::kChar | FieldFormat::kUnsigned;
    items.typeName = "unsigned char";
    items.fieldName = "items";
    // The product of the dimensions is 2^64, which does not fit in 64 bits, and dividing the one
    // byte of the field by 65536 gives an element size of 0. Running out of bytes therefore cannot
    // stop the walk; the count of walked fields has to.
    items.SetDimensions({65536, 65536, 65536, 65536});
    items.byteSize = 1;
    format.fields = {items};
    format.byteSize = 1;
    ASSERT_TRUE(engine_.primaryDb.InsertStruct(format.name, format));
    const uint8_t bytes[1] = {7};
    Capture out;
    PrintStructNamed(engine_, out.File(), "fanout_struct", bytes, sizeof bytes, "");
    // The counter has to reach the bound, which proves that the bound ended the walk, and may pass
    // it by one at most.
    EXPECT_GE(PsRun().fieldsWalked, kMaxPrintedFields);
    EXPECT_LE(PsRun().fieldsWalked, kMaxPrintedFields + 1);
    EXPECT_EQ(PsRun().depth, 0);
    // The next record walks again.
    PsRun().BeginRecord();
    Capture next;
    PrintStructNamed(engine_, next.File(), "short_struct", bytes, sizeof bytes, "");
    // One byte is too little for the 4-byte x, so the heading is all that can appear. That it
    // appears at all shows that BeginRecord gave back the field allowance used up above.
    EXPECT_EQ(next.Text(), "short_struct = (struct)\n");
}

TEST_F(FieldPrintersTest, GpsSentenceOfAnUnknownKindShowsOnlyTheMessage) {
    const std::string sentence = "$GPXYZ,1,2";
    Capture out;
    PrintGpsSentence(out.File(), reinterpret_cast<const uint8_t*>(sentence.data()), sentence.size());
    EXPECT_EQ(out.Text(), "\tGPS: GPS\n\tMessage\n\t\t$GPXYZ,1,2\n");
}

// In these buffers bytes 8 and 9 hold the GPD's data length, low byte first, byte 10 must be zero,
// and the data starts at byte 12. Entries follow, each with a 2-byte signed length, a 2-byte kind
// and its data. A bad GPD header answers false; a bad entry only ends the walk, so the answer
// stays true. A descriptor counts only when a kind 1 entry is followed by a kind 2 entry.
TEST_F(FieldPrintersTest, GpdWalkRefusesDamagedBuffers) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool found;
        size_t descriptors;
    } cases[] = {
        {"too short", Bytes(12, 0), false, 0},
        {"GPD longer than the buffer", {0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 1}, false, 0},
        {"nonzero type byte", {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1}, false, 0},
        {"descriptor without data buffer",
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 2},
         true,
         0},
        {"negative entry length", {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0xFF, 0xFF, 1, 0, 1}, true, 0},
        {"entry longer than the bytes left", {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 2, 0, 1, 0, 7}, true, 0},
        {"a pair", {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 7, 2, 0, 2, 0, 8, 9}, true, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrintUmtsDlGpd(engine_, nullptr, c.bytes.data(), c.bytes.size()), c.found) << c.what;
        EXPECT_EQ(PsRun().descriptors.size(), c.descriptors) << c.what;
    }
    uint8_t b = 0;
    // These reads use the data of the last table row, so "a pair" must stay last. Its kind 2 entry
    // holds 8 and 9: index 1 gives 9, and index 2 lies past the end and is refused.
    ASSERT_TRUE(GetGpdDataByte(1, b));
    EXPECT_EQ(b, 9);
    EXPECT_FALSE(GetGpdDataByte(2, b));
}

// The same record gets three time texts: none at 3.1, where the tab for it still stands, the
// stored legacyText at 3.2, and the record's own time with its date at 4.0.
TEST_F(FieldPrintersTest, TimeTextByLogVersion) {
    PS_Trc_Prim r;
    r.kind = 7;
    r.frameNumber = 1;
    r.timeStamp = 3;
    r.time = FixtureTime(0);
    r.legacyText = "12:00:00:000";
    r.text = "e";
    struct Case {
        LogVersion version;
        const char* line;
    } cases[] = {
        {{3, 1}, "1:3 [Error]\t\t\"e\"\n\n"},
        {{3, 2}, "1:3 [Error]\t12:00:00:000\t\"e\"\n\n"},
        {{4, 0}, "1:3 [Error]\t05:06:07:089 2026/03/04\t\"e\"\n\n"},
    };
    // -99 is what FindBchsModuleId answers when the engine has no matching module.
    BeginPsOutput(engine_, -99, TextOutputOptions());
    for (const Case& c : cases) {
        // The version is not an argument of WritePsRecord but a separate setting, so it has to be
        // made before each record is written.
        SetLogFormatVersion(c.version.majorVersion, c.version.minorVersion);
        Capture out;
        WritePsRecord(out.File(), engine_, r);
        EXPECT_EQ(out.Text(), c.line) << c.version.majorVersion << "." << c.version.minorVersion;
    }
    EndPsOutput();
}

TEST_F(FieldPrintersTest, CodecStructNames) {
    bool second = false;
    EXPECT_EQ(GetCodecStructName(engine_.primaryDb, 1, second), "qln_sample_struct");
    EXPECT_TRUE(second);
    // The flag is still true from the call before, so this also checks that a lookup sets it to
    // false instead of leaving it alone.
    EXPECT_EQ(GetCodecStructName(engine_.primaryDb, 3, second), "ma_result_struct");
    EXPECT_FALSE(second);
    EXPECT_EQ(GetCodecStructName(engine_.primaryDb, 7, second), "cell_info_struct");
    EXPECT_TRUE(second);
    EXPECT_EQ(GetCodecStructName(engine_.primaryDb, 99, second), "");
    EXPECT_EQ(GetDbStructName(engine_.primaryDb, 7), "cell_info_struct");
    EXPECT_EQ(GetDbStructName(engine_.primaryDb, 8), "");
}

TEST_F(FieldPrintersTest, PickFreeFileNameTakesTheFirstMissingNumber) {
    ASSERT_TRUE(WriteWholeFile(dir_.File("ruziru_0.dll"), "x"));
    ASSERT_TRUE(WriteWholeFile(dir_.File("ruziru_1.dll"), "x"));
    EXPECT_EQ(PickFreeFileName(dir_.Path(), "ruziru", "dll"), dir_.File("ruziru_2.dll"));
}

// The stored library is a 4-byte length followed by that many bytes, here at position 16 behind
// filler. Position 17 reads the length from one byte too far, taking in the "a" of the content,
// and gets a number far beyond the two bytes left.
TEST_F(FieldPrintersTest, ExtractEmbeddedDll) {
    Bytes log(16, 0xEE);
    ByteWriter w(&log);
    w.U32(3);
    w.Bytes("abc", 3);
    const std::string logPath = SaveBytes(log);
    EXPECT_TRUE(ExtractEmbeddedDll(logPath, dir_.File("a.dll"), 16));
    EXPECT_EQ(ReadWholeFile(dir_.File("a.dll")), "abc");
    EXPECT_FALSE(ExtractEmbeddedDll(logPath, dir_.File("b.dll"), 0)) << "position 0: no copy";
    EXPECT_FALSE(ExtractEmbeddedDll(logPath, dir_.File("c.dll"), 17)) << "length beyond the file";
    // The arguments are those of the first successful call, so only the existing a.dll can cause
    // the refusal.
    EXPECT_FALSE(ExtractEmbeddedDll(logPath, dir_.File("a.dll"), 16))
        << "an existing file is not overwritten";
    const Bytes empty(8, 0);
    EXPECT_FALSE(ExtractEmbeddedDll(SaveBytes(empty, "e.lmg"), dir_.File("d.dll"), 4)) << "stored length 0";
}

TEST_F(FieldPrintersTest, PointersInLogBytesAreNeverFollowed) {
    // A codec structure of the second database over bytes of the log: a
    // count of 3 and a pointer to address 0x10; the pointer is only shown.
    Bytes bytes(24, 0);
    // The count fills bytes 0 to 3, and the 8-byte pointer starts at its aligned offset 8.
    // Following it would read address 0x10 of this process and most likely crash the test.
    bytes[0] = 3;
    bytes[8] = 0x10;
    PsRun().secondDatabase = true;
    Capture out;
    PrintStructNamed(engine_, out.File(), "qln_sample_struct", bytes.data(),
                     static_cast<int64_t>(bytes.size()), "");
    EXPECT_EQ(out.Text(), "qln_sample_struct = (struct)\n\tnoname = 0x00000003\n\tdata = 0x0000000000000010\n"
                          "\ttag = 0x0000\n");
}

TEST_F(FieldPrintersTest, LibraryWithoutEitherInterfaceIsReported) {
    // The maths library loads but has none of the codec's functions, so the test reaches the
    // failing lookup of entry points and not a failing load.
    void* handle = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    // The binding takes over the handle here: the test does not close it itself but leaves that to
    // ReleaseCodecLibrary, which must also set it back to null.
    CodecBinding().handle = handle;
    testing::internal::CaptureStderr();
    ResolveCodecEntryPoints();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't find the functions in ruziru.dll\n");
    EXPECT_FALSE(CodecBinding().newInterface);
    ReleaseCodecLibrary();
    EXPECT_EQ(CodecBinding().handle, nullptr);
}

} // namespace
