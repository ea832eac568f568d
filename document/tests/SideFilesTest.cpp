// The side files of a capture: names and thresholds of the moves at a save,
// the bus-monitor file (layout, save, reopen, hostile headers), the RAZE and
// RARU files of the ASM channel with their roll-over, the channel dumps, the
// dump folders beside the log, and that nothing leaves its folders through a
// link or a short log name.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "ACriticalSection.h"
#include "ASMTraceDB.h"
#include "ByteStream.h"
#include "CaptureSideFiles.h"
#include "LumbrixDoc.h"
#include "ProgramFolder.h"
#include "RegData.h"
#include "SampleTargetDatabase.h"
#include "TargetCapability.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// Expected file images are built with these helpers, so they come out in little-endian order on
// any host. The explicit length of 4 keeps zero bytes: Le32(1) is the four bytes 01 00 00 00,
// which a C-string constructor would cut after the first.
std::string Le32(uint32_t v) {
    uint8_t b[4];
    StoreLe32(b, v);
    return std::string(reinterpret_cast<char*>(b), 4);
}

// The eight-byte counterpart of Le32, used for the index offset in the bus-monitor header and for
// the times in its index.
std::string Le64(uint64_t v) {
    uint8_t b[8];
    StoreLe64(b, v);
    return std::string(reinterpret_cast<char*>(b), 8);
}

// Callers choose different fill letters, so a compare of the contents also tells which source file
// ended up under a name.
std::string Bytes(size_t n, char c = 'x') {
    return std::string(n, c);
}

// The header written out by hand, independent of WriteRazePrefixHeader: 8 characters, a 4-byte
// word and 1024 zero bytes, 1036 bytes together.
std::string RazeHeader() {
    return "RAZEBINV" + Le32(3) + std::string(1024, '\0');
}

// Same idea as RazeHeader with a four-character magic: 4 + 4 + 1024 = 1032 bytes.
std::string RaruHeader() {
    return "RARU" + Le32(640) + std::string(1024, '\0');
}

// Uses lstat, not stat, so a symbolic link counts as present by itself, even when what it names is
// gone. The link tests depend on this: they ask about the name in the folder, not about the file
// behind it.
bool SideExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Makes a record whose bytes count up from the seed, wrapping at 256: seed 0x10 gives 10 11 12 and
// so on. Different seeds therefore give different records, and a misplaced or shifted one shows up
// in a byte compare.
ASMTrace Frame(uint8_t seed, FileTime time) {
    ASMTrace r;
    for (int i = 0; i < ASMTrace::kRawSize; ++i)
        r.raw[i] = static_cast<uint8_t>(seed + i);
    r.time = time;
    return r;
}

// The part of a record that goes into the record area of the bus-monitor file. The time is not
// among these bytes; on disk it appears in the index behind the records.
std::string RawOf(const ASMTrace& r) {
    return std::string(reinterpret_cast<const char*>(r.raw), ASMTrace::kRawSize);
}

// One 16-byte entry of the time index: the number of the first record with a new time, a zero word
// that brings the next field to offset 8, and the time itself.
std::string IndexEntry(int32_t key, FileTime value) {
    return Le32(static_cast<uint32_t>(key)) + Le32(0) + Le64(value);
}

// A fixed moment in which just the second varies. Dump files are named after the clock, so the
// tests can spell out whole file names and step to a new name by changing the second.
SystemTime At(uint16_t second) {
    SystemTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 16;
    t.hour = 9;
    t.minute = 50;
    t.second = second;
    return t;
}

// Folders of one test: the program folder, the capture's and the log's.
class SideFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = dir.Path() + "/program/";
        captureFolder = dir.Path() + "/capture/";
        logFolder = dir.Path() + "/logs/";
        outside = dir.Path() + "/outside/";
        for (const std::string& f : {program, captureFolder, logFolder, outside})
            fs::create_directories(f);
        // The program folder and the capability set are process-wide. Both are put into a known
        // state here and undone in TearDown, so that no test sees what an earlier one left.
        SetProgramFolder(program);
        TargetCapability::Global().Clear();
        // Messages to the user are collected instead of shown; tests compare their text and their
        // number.
        files.SetMessageSink([this](const std::string& text) { messages.push_back(text); });
        files.SetClock([this] { return clock; });
        // The store and the side files get the same lock, because records are added through one
        // object while the file beneath them is created, moved or closed through the other.
        store.SetCriticalSection(&lock);
        files.SetBusMonitorStore(&store, &lock);
    }
    void TearDown() override {
        TargetCapability::Global().Clear();
        ResetProgramFolder();
    }
    // Two naming schemes start from this path. The transport's files use its folder with the fixed
    // name "Lumbrix", as in "Lumbrix_raze_0.bin", while the ASM temporary files use its stem, as
    // in "cap_1_bm.tmp".
    std::string Capture() const { return captureFolder + "cap_1.lmg"; }
    // Without its last four characters this path ends in "saved", the prefix of the files that a
    // save puts beside the log.
    std::string Log() const { return logFolder + "saved.lmg"; }
    // Path of a file in the temporary ASM folder, which lies in the program folder and not beside
    // the capture.
    std::string Asm(const std::string& name) const { return program + "ASM.tmp/" + name; }

    // Declared first and so destroyed last: the folders still exist while the members below close
    // their files.
    TempDir dir;
    std::string program, captureFolder, logFolder, outside;
    std::vector<std::string> messages;
    // The clock handed to the side files reads this member at each call, so assigning to it in the
    // middle of a test changes the name of the next dump.
    SystemTime clock = At(0);
    ACriticalSection lock;
    ASMTraceDB store;
    // Declared behind the lock and the store it holds pointers to, so it is destroyed before them.
    CaptureSideFiles files;
    // Filled by the move calls with what stayed behind. Tests that loop over moves clear it before
    // each case, so an entry belongs to the case at hand.
    std::vector<std::string> notMoved;
};

// ---------------------------------------------------------------------------
// Names

TEST(SideFileNamesTest, NameBases) {
    // Everything after the folder is replaced by the fixed name; the fixture's "cap_1.lmg" leads
    // to the same "Lumbrix" prefix.
    EXPECT_EQ(CaptureNameBase("/data/cap/Lumbrix_3.lmg"), "/data/cap/Lumbrix");
    // A path without a folder gives an empty base, which callers take as "no side files" instead
    // of looking in the current directory.
    EXPECT_EQ(CaptureNameBase("nofolder.lmg"), "");
    EXPECT_EQ(SavedLogNameBase("/logs/a.lmg"), "/logs/a");
    // Without an extension the last four characters go all the same.
    EXPECT_EQ(SavedLogNameBase("/logs/mylogname"), "/logs/mylog");
    // Fewer than four characters leave nothing to cut, and the result is empty rather than a
    // wrapped length.
    EXPECT_EQ(SavedLogNameBase("abc"), "");
    // The dot in the folder name must not be taken for the start of an extension, which is why
    // both paths have "/x.y/" in them.
    EXPECT_EQ(CaptureStem("/x.y/cap_1.lmg"), "cap_1");
    EXPECT_EQ(CaptureStem("/x.y/noext"), "noext");
    // The slash at the end stays, so a file name can be appended directly.
    EXPECT_EQ(FolderOfPath("/a/b/c.lmg"), "/a/b/");
}

// Both headers go into one file back to back, so a header that writes a byte too many or too few
// shifts the other and spoils the total of 1036 + 1032 = 2068 bytes.
TEST(SideFileNamesTest, PrefixHeadersByteForByte) {
    TempDir dir;
    const std::string path = dir.File("h.bin");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(WriteRazePrefixHeader(f));
    ASSERT_TRUE(WriteRaruPrefixHeader(f));
    std::fclose(f);
    const std::string bytes = ReadWholeFile(path);
    // Checked with ASSERT because substr below throws when its start lies beyond the end of a
    // shorter string.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kRazePrefixHeaderSize + kRaruPrefixHeaderSize));
    EXPECT_EQ(bytes.substr(0, kRazePrefixHeaderSize), RazeHeader());
    EXPECT_EQ(bytes.substr(kRazePrefixHeaderSize), RaruHeader());
}

// ---------------------------------------------------------------------------
// Files of the transport beside the capture

TEST_F(SideFilesTest, TransportFilesMovedAboveTheirThresholdElseDeleted) {
    // A file moves when its size is above the threshold for its suffix; at or below it the file
    // counts as empty and is deleted.
    struct Case {
        const char* suffix;
        size_t size;
        bool moved;
    };
    // Each suffix appears on both sides of its limit: 512 bytes of "_raze_0.bin" are deleted and
    // 513 moved, 8 bytes of "_QBR.cqbr" are deleted and 9 moved, and the two ".ptd" files need a
    // single byte.
    const Case cases[] = {
        {"_raze_0.bin", 512, false}, {"_raze_0.bin", 513, true}, {"_L2Copro.ptd", 0, false},
        {"_L2Copro.ptd", 1, true},   {"_Fcore.ptd", 0, false},   {"_Fcore.ptd", 1, true},
        {"_QBR.cqbr", 8, false},     {"_QBR.cqbr", 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.suffix) + " " + std::to_string(c.size));
        const std::string from = captureFolder + "Lumbrix" + c.suffix;
        const std::string to = logFolder + "saved" + c.suffix;
        // Clears the target name first, so that a file found there afterwards can have come from
        // this case alone.
        fs::remove(to);
        ASSERT_TRUE(WriteWholeFile(from, Bytes(c.size, 'd')));
        notMoved.clear();
        files.MoveCaptureFiles(Capture(), Log(), notMoved);
        EXPECT_TRUE(notMoved.empty());
        // The source is gone in both outcomes, moved or deleted.
        EXPECT_FALSE(SideExists(from));
        EXPECT_EQ(SideExists(to), c.moved);
        if (c.moved) {
            EXPECT_EQ(ReadWholeFile(to), Bytes(c.size, 'd'));
        }
    }
}

// The run of RAZE files is walked by number until one is missing. File 0 is dropped at 512 bytes
// without ending the walk, files 1 and 2 move under their own numbers with no renumbering, and the
// gap at 3 keeps file 4 out.
TEST_F(SideFilesTest, EmptyRazeFileZeroIsDeletedWhileLaterOnesStillMove) {
    const std::string c = captureFolder + "Lumbrix";
    ASSERT_TRUE(WriteWholeFile(c + "_raze_0.bin", Bytes(512)));
    ASSERT_TRUE(WriteWholeFile(c + "_raze_1.bin", Bytes(600, '1')));
    ASSERT_TRUE(WriteWholeFile(c + "_raze_2.bin", Bytes(700, '2')));
    ASSERT_TRUE(WriteWholeFile(c + "_raze_4.bin", Bytes(700, '4'))); // behind a gap: not part of the run
    files.MoveCaptureFiles(Capture(), Log(), notMoved);
    EXPECT_FALSE(SideExists(c + "_raze_0.bin"));
    EXPECT_FALSE(SideExists(logFolder + "saved_raze_0.bin"));
    EXPECT_EQ(ReadWholeFile(logFolder + "saved_raze_1.bin"), Bytes(600, '1'));
    EXPECT_EQ(ReadWholeFile(logFolder + "saved_raze_2.bin"), Bytes(700, '2'));
    EXPECT_TRUE(SideExists(c + "_raze_4.bin"));
}

TEST_F(SideFilesTest, LogNameWithoutExtensionStillCutsFourCharacters) {
    ASSERT_TRUE(WriteWholeFile(captureFolder + "Lumbrix_QBR.cqbr", Bytes(20)));
    files.MoveCaptureFiles(Capture(), logFolder + "mylogname", notMoved);
    EXPECT_EQ(ReadWholeFile(logFolder + "mylog_QBR.cqbr"), Bytes(20));
}

TEST_F(SideFilesTest, ANameThatWouldLeaveTheLogFolderIsNotUsed) {
    // "<logs>/ab" cut by four characters leaves the folder "<logs>".
    ASSERT_TRUE(WriteWholeFile(captureFolder + "Lumbrix_Fcore.ptd", Bytes(5)));
    // Cutting "s/ab" turns "<dir>/logs/ab" into "<dir>/log", so the target would be
    // "<dir>/log_Fcore.ptd", outside the log's folder. The move is refused, the file stays with
    // the capture and its name is put on the list.
    files.MoveCaptureFiles(Capture(), logFolder + "ab", notMoved);
    ASSERT_EQ(notMoved.size(), 1u);
    EXPECT_NE(notMoved[0].find("Lumbrix_Fcore.ptd"), std::string::npos);
    EXPECT_TRUE(SideExists(captureFolder + "Lumbrix_Fcore.ptd"));
    EXPECT_FALSE(SideExists(dir.Path() + "/log_Fcore.ptd"));
    EXPECT_FALSE(SideExists(dir.Path() + "/_Fcore.ptd"));
}

// The linked file holds 2000 bytes, well above the 512 of a RAZE file, so a size taken through the
// link would qualify it for the move. The link itself has to be recognised and put on the list.
TEST_F(SideFilesTest, ALinkAtASideFileNameIsNeitherFollowedNorMoved) {
    const std::string secret = outside + "secret.bin";
    ASSERT_TRUE(WriteWholeFile(secret, Bytes(2000, 's')));
    ASSERT_EQ(::symlink(secret.c_str(), (captureFolder + "Lumbrix_raze_0.bin").c_str()), 0);
    files.MoveCaptureFiles(Capture(), Log(), notMoved);
    ASSERT_EQ(notMoved.size(), 1u);
    EXPECT_FALSE(SideExists(logFolder + "saved_raze_0.bin"));
    EXPECT_EQ(ReadWholeFile(secret), Bytes(2000, 's'));
    // Deleting the capture's side files removes the link, never what it names.
    files.DeleteCaptureFiles(Capture());
    EXPECT_FALSE(SideExists(captureFolder + "Lumbrix_raze_0.bin"));
    EXPECT_EQ(ReadWholeFile(secret), Bytes(2000, 's'));
}

// Moving onto a name replaces the directory entry. Opening the target for writing instead would go
// through the link and overwrite "victim.txt".
TEST_F(SideFilesTest, AMoveReplacesALinkAtTheTargetNotTheFileItNames) {
    const std::string secret = outside + "victim.txt";
    ASSERT_TRUE(WriteWholeFile(secret, "keep me"));
    ASSERT_EQ(::symlink(secret.c_str(), (logFolder + "saved_L2Copro.ptd").c_str()), 0);
    ASSERT_TRUE(WriteWholeFile(captureFolder + "Lumbrix_L2Copro.ptd", "copro data"));
    files.MoveCaptureFiles(Capture(), Log(), notMoved);
    EXPECT_TRUE(notMoved.empty());
    EXPECT_EQ(ReadWholeFile(secret), "keep me");
    struct stat st {};
    // lstat looks at the name itself. Reading the contents alone could not tell a regular file
    // from a link to a file with the same contents.
    ASSERT_EQ(::lstat((logFolder + "saved_L2Copro.ptd").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadWholeFile(logFolder + "saved_L2Copro.ptd"), "copro data");
}

// A rename between two file systems fails, so MoveFileReplacing has to copy the data and then
// remove the source. The copy must still replace a link at the target, as a plain rename does.
TEST_F(SideFilesTest, AMoveAcrossFileSystemsCopiesAndNeverWritesThroughALink) {
    // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/dev/shm/lumbrix-side-XXXXXX";
    if (!::mkdtemp(pattern))
        GTEST_SKIP() << "no second file system";
    const std::string other = pattern;
    const std::string source = other + "/Lumbrix_QBR.cqbr";
    ASSERT_TRUE(WriteWholeFile(source, Bytes(100, 'q')));
    const std::string secret = outside + "victim.txt";
    ASSERT_TRUE(WriteWholeFile(secret, "keep me"));
    const std::string target = logFolder + "saved_QBR.cqbr";
    ASSERT_EQ(::symlink(secret.c_str(), target.c_str()), 0);
    // Zero means success; the source must be gone afterwards just as after a rename.
    EXPECT_EQ(MoveFileReplacing(source, target), 0);
    EXPECT_FALSE(SideExists(source));
    EXPECT_EQ(ReadWholeFile(target), Bytes(100, 'q'));
    EXPECT_EQ(ReadWholeFile(secret), "keep me");
    // This folder lies outside the fixture's temporary directory, whose cleanup would not reach
    // it.
    fs::remove_all(other);
}

// Deletion goes by known names, not by the "Lumbrix_" prefix: "_other.bin" shares the prefix and
// stays, and so does the capture itself. Size plays no part here, unlike in a move.
TEST_F(SideFilesTest, DeleteTouchesOnlyTheCapturesOwnNames) {
    const std::string c = captureFolder + "Lumbrix";
    for (const char* s : {"_raze_0.bin", "_raze_1.bin", "_L2Copro.ptd", "_Fcore.ptd", "_QBR.cqbr"})
        ASSERT_TRUE(WriteWholeFile(c + s, "x"));
    ASSERT_TRUE(WriteWholeFile(c + "_other.bin", "x"));
    ASSERT_TRUE(WriteWholeFile(captureFolder + "cap_1.lmg", "x"));
    files.DeleteCaptureFiles(Capture());
    for (const char* s : {"_raze_0.bin", "_raze_1.bin", "_L2Copro.ptd", "_Fcore.ptd", "_QBR.cqbr"})
        EXPECT_FALSE(SideExists(c + s)) << s;
    EXPECT_TRUE(SideExists(c + "_other.bin"));
    EXPECT_TRUE(SideExists(captureFolder + "cap_1.lmg"));
    // A capture path without a folder names nothing.
    files.DeleteCaptureFiles("cap_1.lmg");
}

// ---------------------------------------------------------------------------
// Bus-monitor file

TEST_F(SideFilesTest, BusMonitorFileHeaderAndTimeIndexByteForByte) {
    // The header takes 21 bytes: magic (5), version (4), record count (4) and index offset (8). A
    // new file has zero for the count and the offset; a save fills in both.
    ASSERT_TRUE(files.CreateAsmTempFiles(Capture()));
    const std::string temp = Asm("cap_1_bm.tmp");
    EXPECT_EQ(files.BusMonitorPath(), temp);
    // Flushes all open output streams, since the header may still sit in the stdio buffer of a
    // file this test has no handle to.
    std::fflush(nullptr);
    EXPECT_EQ(ReadWholeFile(temp), "ASMBM" + Le32(1) + Le32(0) + Le64(0));

    // Two records share the time 1000, so the index gets one entry for them, pointing to the first
    // (0), and a second entry for record 2 at 5000.
    const ASMTrace a = Frame(0x10, 1000), b = Frame(0x20, 1000), c = Frame(0x30, 5000);
    for (const ASMTrace& r : {a, b, c})
        ASSERT_TRUE(store.AddRecord(r));
    ASSERT_TRUE(files.SaveAsmFiles(Log(), true, notMoved));
    EXPECT_FALSE(SideExists(temp));
    const std::string saved = logFolder + "saved_bm.bin";
    // After a save the moved file stays the one being recorded into, under its new path.
    EXPECT_EQ(files.BusMonitorPath(), saved);
    // The index begins right behind the records of 11 bytes each: 21 + 33 = 54.
    const int64_t end = 21 + 3 * 11;
    const std::string expected = "ASMBM" + Le32(1) + Le32(3) + Le64(end) + RawOf(a) + RawOf(b) + RawOf(c) +
                                 Le32(2) + IndexEntry(0, 1000) + IndexEntry(2, 5000);
    EXPECT_EQ(ReadWholeFile(saved), expected);

    // Records keep going into the saved file, over the old index; the next
    // save writes the index behind them again.
    const ASMTrace d = Frame(0x40, 9000);
    // This record lands at offset 54, where the old index began. The next save therefore puts the
    // index at 65, with the count at 4 and a third entry for record 3.
    ASSERT_TRUE(store.AddRecord(d));
    const std::string again = logFolder + "again.lmg";
    ASSERT_TRUE(files.SaveAsmFiles(again, true, notMoved));
    // The second save moves the file on from the first log to the next; it leaves no copy behind.
    EXPECT_FALSE(SideExists(saved));
    EXPECT_EQ(ReadWholeFile(logFolder + "again_bm.bin"),
              "ASMBM" + Le32(1) + Le32(4) + Le64(end + 11) + RawOf(a) + RawOf(b) + RawOf(c) + RawOf(d) +
                  Le32(3) + IndexEntry(0, 1000) + IndexEntry(2, 5000) + IndexEntry(3, 9000));
    EXPECT_TRUE(messages.empty());
}

TEST_F(SideFilesTest, BusMonitorFileRoundTripThroughOpen) {
    ASSERT_TRUE(files.CreateAsmTempFiles(Capture()));
    // The times are 100, 100, 101, 101 and 102 because i / 2 drops the fraction, so new times
    // begin at records 0, 2 and 4.
    for (uint8_t i = 0; i < 5; ++i)
        ASSERT_TRUE(store.AddRecord(Frame(i, 100 + i / 2)));
    ASSERT_TRUE(files.SaveAsmFiles(Log(), true, notMoved));

    // The file is read with a store, lock and side-files object of its own, so what is found there
    // came from disk and not from the writer's memory.
    ACriticalSection otherLock;
    ASMTraceDB reader;
    reader.SetCriticalSection(&otherLock);
    CaptureSideFiles opener;
    opener.SetBusMonitorStore(&reader, &otherLock);
    ASSERT_TRUE(opener.OpenBusMonitorFile(logFolder + "saved_bm.bin"));
    EXPECT_EQ(reader.GetCount(), 5);
    // Must hold before At(2) is asked for. The last of the three entries points to record 4 with
    // the time 102.
    ASSERT_EQ(reader.LocalTimeMap().TableCount(), 3);
    EXPECT_EQ(reader.LocalTimeMap().At(2).key, 4);
    EXPECT_EQ(reader.LocalTimeMap().At(2).value, 102u);
    // An opened file is not the capture's: a save leaves it where it is and
    // a new capture only closes it.
    ASSERT_TRUE(opener.SaveAsmFiles(logFolder + "elsewhere.lmg", true, notMoved));
    EXPECT_FALSE(SideExists(logFolder + "elsewhere_bm.bin"));
    EXPECT_EQ(opener.BusMonitorPath(), logFolder + "saved_bm.bin");
    // Making temporary files for a new capture closes the opened file. The result is not tested
    // here, just that the file is still in its place.
    opener.CreateAsmTempFiles(Capture());
    EXPECT_TRUE(SideExists(logFolder + "saved_bm.bin"));
}

// A file is checked before any of its records are taken over, and a refusal also drops what the
// store held before. Each refusal gives one message and leaves no bus-monitor file open.
TEST_F(SideFilesTest, OpeningABadBusMonitorFileLeavesTheStoreEmpty) {
    const std::string frame = Bytes(11, 'f');
    const std::string index = Le32(1) + IndexEntry(0, 7);
    struct Case {
        const char* name;
        std::string bytes; // "" with missing: no file at all
        bool missing;
        const char* message;
    };
    // Apart from its one bad field a case is kept plausible. The short header has 14 of 21 bytes.
    // An index count of 0x10000000 times 16 bytes is 2^32, which would wrap to zero in 32-bit
    // arithmetic, and 0x7FFFFFFF records of 11 bytes exceed 32 bits too, so these limits need
    // 64-bit sums.
    const Case cases[] = {
        {"wrong magic", "ASMBX" + Le32(1) + Le32(0) + Le64(21) + Le32(0), false,
         "The format of the BM file is not correct"},
        {"version 2", "ASMBM" + Le32(2) + Le32(0) + Le64(21) + Le32(0), false,
         "The version of BM file doesn't match. Please use the latest Lumbrix."},
        {"short header", "ASMBM" + Le32(1) + Le32(1) + "\x20", false, "Failed to read header of BM file."},
        {"missing file", "", true, "Failed to open BM file"},
        {"count beyond the file", "ASMBM" + Le32(1) + Le32(0x7FFFFFFF) + Le64(32) + frame + index, false,
         "Failed to read header of BM file."},
        {"index beyond the file", "ASMBM" + Le32(1) + Le32(1) + Le64(1u << 30) + frame + index, false,
         "Failed to read header of BM file."},
        {"index inside the header", "ASMBM" + Le32(1) + Le32(0) + Le64(3) + index, false,
         "Failed to read header of BM file."},
        {"index count beyond the file", "ASMBM" + Le32(1) + Le32(1) + Le64(32) + frame + Le32(0x10000000),
         false, "Failed to read header of BM file."},
    };
    // A store that held records before.
    ASSERT_TRUE(files.CreateAsmTempFiles(Capture()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the first round the record goes into the open temporary file, so the failed open has
        // something to empty. After that no file is open and the record may be refused, which is
        // accepted as long as the store is empty.
        ASSERT_TRUE(store.AddRecord(Frame(1, 1)) || store.GetCount() == 0);
        const std::string path = dir.File(std::string(c.name) + ".bin");
        if (!c.missing) {
            ASSERT_TRUE(WriteWholeFile(path, c.bytes));
        }
        messages.clear();
        EXPECT_FALSE(files.OpenBusMonitorFile(path));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.message);
        EXPECT_EQ(store.GetCount(), 0);
        EXPECT_FALSE(files.IsBusMonitorOpen());
    }
}

TEST_F(SideFilesTest, ABusMonitorFileThatCannotBeMovedIsKeptWithItsRecords) {
    ASSERT_TRUE(files.CreateAsmTempFiles(Capture()));
    for (uint8_t i = 0; i < 3; ++i)
        ASSERT_TRUE(store.AddRecord(Frame(i, 10)));
    // The target name is taken by a folder with something in it.
    fs::create_directories(logFolder + "saved_bm.bin/inner");
    // A file cannot be renamed onto a folder with contents. The save still reports success, since
    // the failure is told in a message and the recording goes on in the temporary file.
    ASSERT_TRUE(files.SaveAsmFiles(Log(), true, notMoved));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Failed to save bus monitor file");
    EXPECT_EQ(files.BusMonitorPath(), Asm("cap_1_bm.tmp"));
    EXPECT_EQ(store.GetCount(), 3);
    // Recording goes on into the kept file and the next save takes it all.
    ASSERT_TRUE(store.AddRecord(Frame(9, 20)));
    ASSERT_TRUE(files.SaveAsmFiles(logFolder + "other.lmg", true, notMoved));
    const std::string saved = ReadWholeFile(logFolder + "other_bm.bin");
    // 21 bytes of header and four records of 11 make 65, the least that the two substr calls below
    // need.
    ASSERT_GE(saved.size(), 21u + 44u);
    // The record count sits at offset 9, behind the magic (5) and the version (4).
    EXPECT_EQ(saved.substr(9, 4), Le32(4));
    // The fourth record begins at 21 + 3 * 11 = 54, so it was appended to the three from before
    // the failed save.
    EXPECT_EQ(saved.substr(21 + 33, 11), RawOf(Frame(9, 20)));
}

// A save after the link ended (Save Log As after Disconnect) keeps the
// records as one while it runs; a file without records is saved only while
// the link is active.
TEST_F(SideFilesTest, BusMonitorFileIsSavedWhileTheLinkIsActiveOrWhenItHoldsRecords) {
    // The file is saved when the link is active or at least one record is stored; of the four
    // combinations just "ended and empty" leaves it alone.
    struct Case {
        const char* name;
        bool linkActive;
        int records;
        bool saved;
    };
    const Case cases[] = {
        {"link active, records", true, 2, true},
        {"link active, no records", true, 0, true},
        {"link ended, records", false, 2, true},
        {"link ended, no records", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(logFolder + "saved_bm.bin");
        // Creating the files anew also empties the store, so each case starts at zero records.
        ASSERT_TRUE(files.CreateAsmTempFiles(Capture()));
        for (int i = 0; i < c.records; ++i)
            ASSERT_TRUE(store.AddRecord(Frame(static_cast<uint8_t>(i), 1)));
        ASSERT_TRUE(files.SaveAsmFiles(Log(), c.linkActive, notMoved));
        // When nothing is saved the temporary file stays under its own name instead of being
        // deleted.
        EXPECT_EQ(SideExists(Asm("cap_1_bm.tmp")), !c.saved);
        ASSERT_EQ(SideExists(logFolder + "saved_bm.bin"), c.saved);
        if (c.saved)
            EXPECT_EQ(ReadWholeFile(logFolder + "saved_bm.bin").substr(9, 4), Le32(c.records));
    }
}

// A copy of the running capture: "N_bm.bin" holds the records stored so far
// with their time index, as a save would have written it, while the
// capture's file stays where it is and takes the next records, which a later
// save keeps with the others.
TEST_F(SideFilesTest, ACopyOfTheCaptureGetsASavedBusMonitorFileOfTheRecordsSoFar) {
    ASSERT_TRUE(files.CreateAsmTempFiles(Capture()));
    const ASMTrace a = Frame(0x10, 1000), b = Frame(0x20, 5000);
    ASSERT_TRUE(store.AddRecord(a));
    ASSERT_TRUE(store.AddRecord(b));
    const std::string copy = logFolder + "copy.lmg";
    ASSERT_TRUE(files.CopyBusMonitorFile(copy));
    // Two records put the index at 21 + 22 = 43. The copy gets a complete header and index
    // although the live file has not been finished by a save.
    const std::string expected = "ASMBM" + Le32(1) + Le32(2) + Le64(21 + 22) + RawOf(a) + RawOf(b) + Le32(2) +
                                 IndexEntry(0, 1000) + IndexEntry(1, 5000);
    EXPECT_EQ(ReadWholeFile(logFolder + "copy_bm.bin"), expected);
    EXPECT_EQ(files.BusMonitorPath(), Asm("cap_1_bm.tmp"));
    const ASMTrace c = Frame(0x30, 9000);
    ASSERT_TRUE(store.AddRecord(c));
    // The copy is a separate file: a record stored later changes nothing in it, while the save
    // below counts all three.
    EXPECT_EQ(ReadWholeFile(logFolder + "copy_bm.bin"), expected);
    ASSERT_TRUE(files.SaveAsmFiles(Log(), true, notMoved));
    EXPECT_EQ(ReadWholeFile(logFolder + "saved_bm.bin").substr(9, 4), Le32(3));
    EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
    // An empty store writes nothing.
    ASSERT_TRUE(files.CreateAsmTempFiles(Capture()));
    // Having nothing to copy counts as success, so a caller need not ask for the number of records
    // first.
    ASSERT_TRUE(files.CopyBusMonitorFile(logFolder + "empty.lmg"));
    EXPECT_FALSE(SideExists(logFolder + "empty_bm.bin"));
}

// After a save the object still holds the saved file open for recording. A new capture has to let
// go of it without deleting or changing it, whereas a temporary file that was never saved is
// removed.
TEST_F(SideFilesTest, ANewCaptureKeepsTheSavedBusMonitorFileOfTheLastSave) {
    ASSERT_TRUE(files.CreateAsmTempFiles(Capture()));
    ASSERT_TRUE(store.AddRecord(Frame(1, 1)));
    ASSERT_TRUE(files.SaveAsmFiles(Log(), true, notMoved));
    const std::string saved = ReadWholeFile(logFolder + "saved_bm.bin");
    ASSERT_TRUE(files.CreateAsmTempFiles(Capture()));
    EXPECT_EQ(ReadWholeFile(logFolder + "saved_bm.bin"), saved);
    EXPECT_EQ(store.GetCount(), 0);
    // A temporary one that was never saved is replaced.
    ASSERT_TRUE(files.CreateAsmTempFiles(captureFolder + "cap_2.lmg"));
    EXPECT_FALSE(SideExists(Asm("cap_1_bm.tmp")));
    EXPECT_TRUE(SideExists(Asm("cap_2_bm.tmp")));
}

// ---------------------------------------------------------------------------
// RAZE and RARU files of the ASM channel

TEST_F(SideFilesTest, AsmFilesBeginWithTheirPrefixHeadersAndRollOver) {
    // A roll is a pair of calls: OpenNextAsmFile makes the next numbered file the current one, and
    // CloseRetiredAsmFile follows before the next roll. The two kinds count separately, so RAZE
    // reaches number 2 here and RARU number 1.
    ASSERT_TRUE(files.CreateAsmTempFiles(Capture()));
    FILE* first = files.AsmFile(CaptureSideFiles::kAsmRaze);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(files.OpenNextAsmFile(CaptureSideFiles::kAsmRaze), nullptr);
    files.CloseRetiredAsmFile(CaptureSideFiles::kAsmRaze);
    ASSERT_NE(files.OpenNextAsmFile(CaptureSideFiles::kAsmRaze), nullptr);
    files.CloseRetiredAsmFile(CaptureSideFiles::kAsmRaze);
    ASSERT_NE(files.OpenNextAsmFile(CaptureSideFiles::kAsmRaru), nullptr);
    files.CloseRetiredAsmFile(CaptureSideFiles::kAsmRaru);
    // File 0 of a kind ends in ".tmp" and the rolled ones in ".bin". A save gives all of them
    // ".bin" and keeps the numbers.
    const std::vector<std::string> razeNames = {Asm("cap_1_raze_0.tmp"), Asm("cap_1_raze_1.bin"),
                                                Asm("cap_1_raze_2.bin")};
    const std::vector<std::string> raruNames = {Asm("cap_1_raru_0.tmp"), Asm("cap_1_raru_1.bin")};
    EXPECT_EQ(files.AsmFileNames(CaptureSideFiles::kAsmRaze), razeNames);
    EXPECT_EQ(files.AsmFileNames(CaptureSideFiles::kAsmRaru), raruNames);
    // AsmFile hands out the current file, number 2 after two rolls, so the tail must appear there
    // and not in file 0.
    std::fwrite("tail", 1, 4, files.AsmFile(CaptureSideFiles::kAsmRaze));
    std::fflush(nullptr);
    EXPECT_EQ(ReadWholeFile(razeNames[0]), RazeHeader());
    EXPECT_EQ(ReadWholeFile(razeNames[2]), RazeHeader() + "tail");
    EXPECT_EQ(ReadWholeFile(raruNames[1]), RaruHeader());

    ASSERT_TRUE(files.SaveAsmFiles(Log(), true, notMoved));
    EXPECT_TRUE(notMoved.empty());
    // Files 0 and 1 hold nothing but their headers and move all the same; the test for an empty
    // file looks at the last one of a kind.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(SideExists(logFolder + "saved_raze_" + std::to_string(i) + ".bin")) << i;
    EXPECT_EQ(ReadWholeFile(logFolder + "saved_raze_2.bin"), RazeHeader() + "tail");
    // The last RARU file held its header only: one file moved.
    EXPECT_TRUE(SideExists(logFolder + "saved_raru_0.bin"));
    EXPECT_FALSE(SideExists(logFolder + "saved_raru_1.bin"));
    EXPECT_FALSE(SideExists(raruNames[1]));
    // A save ends these files: the handle is null and the list of names empty, so whoever wrote to
    // them has to ask again after the next CreateAsmTempFiles.
    EXPECT_EQ(files.AsmFile(CaptureSideFiles::kAsmRaze), nullptr);
    EXPECT_TRUE(files.AsmFileNames(CaptureSideFiles::kAsmRaze).empty());
    // After the save nothing rolls until the files are created again.
    EXPECT_EQ(files.OpenNextAsmFile(CaptureSideFiles::kAsmRaze), nullptr);
    EXPECT_TRUE(messages.empty());
}

// The limit for the last file is its prefix header: with no byte behind it the file is deleted,
// with a single byte it is moved.
TEST_F(SideFilesTest, LastAsmFileHoldingOnlyItsHeaderIsDeleted) {
    struct Case {
        int kind;
        size_t extra; // bytes behind the prefix header
        const char* moved;
    };
    const Case cases[] = {
        {CaptureSideFiles::kAsmRaze, 0, nullptr},
        {CaptureSideFiles::kAsmRaze, 1, "saved_raze_0.bin"},
        {CaptureSideFiles::kAsmRaru, 0, nullptr},
        {CaptureSideFiles::kAsmRaru, 1, "saved_raru_0.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "+" + std::to_string(c.extra));
        for (const char* n : {"saved_raze_0.bin", "saved_raru_0.bin"})
            fs::remove(logFolder + n);
        ASSERT_TRUE(files.CreateAsmTempFiles(Capture()));
        // Read before the save, which empties the list of names.
        const std::string source = files.AsmFileNames(c.kind).front();
        // With an extra of 0 this writes nothing and the file keeps its bare header.
        std::fwrite("z", 1, c.extra, files.AsmFile(c.kind));
        ASSERT_TRUE(files.SaveAsmFiles(Log(), true, notMoved));
        EXPECT_FALSE(SideExists(source));
        // A capture without data of a kind leaves no file of that kind.
        EXPECT_EQ(SideExists(logFolder + "saved_raze_0.bin"), c.moved && std::strstr(c.moved, "raze"));
        EXPECT_EQ(SideExists(logFolder + "saved_raru_0.bin"), c.moved && std::strstr(c.moved, "raru"));
    }
}

TEST_F(SideFilesTest, ReleasingTheOutputsComesBeforeTheFilesClose) {
    FILE* seenRaze = nullptr;
    bool openWhenReleased = false;
    {
        // Lives in an inner scope, so that its destructor runs before the checks. It has to call
        // the release function while its files are still open, giving a writer the chance to drop
        // its pointers first.
        CaptureSideFiles own;
        own.SetBusMonitorStore(&store, &lock);
        ASSERT_TRUE(own.CreateAsmTempFiles(Capture()));
        seenRaze = own.AsmFile(CaptureSideFiles::kAsmRaze);
        own.SetOutputsHanded(true);
        // Runs inside the destructor. Getting the same handle as before from AsmFile shows that
        // the file has not been closed yet.
        own.SetReleaseOutputs([&](CaptureSideFiles& self) {
            openWhenReleased = self.AsmFile(CaptureSideFiles::kAsmRaze) == seenRaze;
        });
    }
    EXPECT_TRUE(openWhenReleased);
    // The object's ASM temporary folder goes with it.
    EXPECT_FALSE(SideExists(program + "ASM.tmp"));
}

// ---------------------------------------------------------------------------
// Channel dumps

TEST_F(SideFilesTest, AstDumpBeginsWithVersionTwo) {
    // A dump of this channel starts with the word 2 in the file. The relay gets the channel's
    // bytes alone, without that word.
    const uint8_t chunk[] = {1, 2, 3};
    std::string relayed;
    files.SetAstRelay(
        [&](const uint8_t* b, size_t n) { relayed.append(reinterpret_cast<const char*>(b), n); });
    files.WriteChannelDump(CaptureSideFiles::kAstDump, chunk, sizeof chunk);
    const std::string path = files.DumpPath(CaptureSideFiles::kAstDump);
    EXPECT_EQ(path, program + "AST/2026-12-16-09-50-00.dmp");
    // Flushing writes the buffered bytes and also ends the dumps, which is why the write below
    // opens a new file.
    files.FlushChannelDumps();
    EXPECT_EQ(ReadWholeFile(path), Le32(2) + std::string("\x01\x02\x03", 3));
    EXPECT_EQ(relayed, std::string("\x01\x02\x03", 3));
    // The channel's client connected and the dump was closed: the next one in
    // the same second must not overwrite it.
    files.WriteChannelDump(CaptureSideFiles::kAstDump, chunk, 1);
    EXPECT_EQ(files.DumpPath(CaptureSideFiles::kAstDump), program + "AST/2026-12-16-09-50-00_1.dmp");
    files.FlushChannelDump(CaptureSideFiles::kAstDump);
    EXPECT_EQ(ReadWholeFile(path), Le32(2) + std::string("\x01\x02\x03", 3));
}

// A chunk that consists of a control word steers the file and is not stored in it. Data that
// arrives without a start word opens a dump by itself, both at the beginning and after a stop.
TEST_F(SideFilesTest, MiniLogStartAndStopWords) {
    const std::string start = Le32(CaptureSideFiles::kDumpStartWord);
    const std::string stop = Le32(CaptureSideFiles::kDumpStopWord);
    const auto write = [&](const std::string& s) {
        files.WriteChannelDump(CaptureSideFiles::kMiniLogDump, reinterpret_cast<const uint8_t*>(s.data()),
                               s.size());
    };
    write("before");
    const std::string first = files.DumpPath(CaptureSideFiles::kMiniLogDump);
    // Moves the clock on so that the next dump gets its own name from the time, without a running
    // number.
    clock = At(1);
    write(start); // closes the first, opens the next; the word is not stored
    const std::string second = files.DumpPath(CaptureSideFiles::kMiniLogDump);
    EXPECT_NE(first, second);
    write("during");
    write(stop);
    // An empty path means that no dump of this channel is open.
    EXPECT_EQ(files.DumpPath(CaptureSideFiles::kMiniLogDump), "");
    clock = At(2);
    // As long as a control word but with another value, so it has to be stored as data. The length
    // alone must not decide.
    write("abcd"); // four bytes that are no control word
    const std::string third = files.DumpPath(CaptureSideFiles::kMiniLogDump);
    files.FlushChannelDumps();
    EXPECT_EQ(ReadWholeFile(first), "before");
    EXPECT_EQ(ReadWholeFile(second), "during");
    EXPECT_EQ(ReadWholeFile(third), "abcd");
    EXPECT_EQ(third, program + "MiniLog/2026-12-16-09-50-02.dmp");
}

// Each start word closes the dump before it and opens a new one at once, so names collide within a
// second. The first gets the bare time, the next ones "_1" and "_2", and a new second begins
// without a number.
TEST_F(SideFilesTest, VmDumpsInOneSecondGetRunningNumbers) {
    const std::string start = Le32(CaptureSideFiles::kDumpStartWord);
    const auto startVm = [&] {
        files.WriteChannelDump(CaptureSideFiles::kVmDump, reinterpret_cast<const uint8_t*>(start.data()), 4);
        return files.DumpPath(CaptureSideFiles::kVmDump);
    };
    const std::string vm = program + "VM/2026-12-16-09-50-";
    EXPECT_EQ(startVm(), vm + "00.vm");
    EXPECT_EQ(startVm(), vm + "00_1.vm");
    EXPECT_EQ(startVm(), vm + "00_2.vm");
    clock = At(1);
    EXPECT_EQ(startVm(), vm + "01.vm");
    EXPECT_EQ(startVm(), vm + "01_1.vm"); // the number started again
    // A replayed dump's own time names the file.
    const SystemTime replay = At(30);
    const uint8_t data[] = {7};
    // Ends the current dump, since a file takes its name when it is opened. The replay time then
    // wins over the clock, which still stands at second 1.
    files.FlushChannelDumps();
    files.WriteChannelDump(CaptureSideFiles::kVmDump, data, 1, &replay);
    EXPECT_EQ(files.DumpPath(CaptureSideFiles::kVmDump), vm + "30.vm");
}

// Follows the buffer over its edges: 65000 + 535 = 65535 still fits and the file stays at 0 bytes,
// and one byte more sends the full buffer out and stays behind alone.
TEST_F(SideFilesTest, DumpBufferHolds65535BytesBeforeItIsWritten) {
    const auto write = [&](size_t n, char c) {
        const std::string s(n, c);
        files.WriteChannelDump(CaptureSideFiles::kVmDump, reinterpret_cast<const uint8_t*>(s.data()), n);
    };
    write(65000, 'a');
    const std::string path = files.DumpPath(CaptureSideFiles::kVmDump);
    write(535, 'b'); // exactly full
    EXPECT_EQ(files.DumpBuffered(CaptureSideFiles::kVmDump), 65535u);
    EXPECT_EQ(fs::file_size(path), 0u);
    write(1, 'c'); // would exceed: the buffer goes out first
    EXPECT_EQ(files.DumpBuffered(CaptureSideFiles::kVmDump), 1u);
    EXPECT_EQ(fs::file_size(path), 65535u);
    // The byte waiting in the buffer has to be written before the large block, or the two would
    // swap places. The file then holds 65535 + 1 + 70000 = 135536 bytes.
    write(70000, 'd'); // larger than the buffer: straight through, in order
    EXPECT_EQ(files.DumpBuffered(CaptureSideFiles::kVmDump), 0u);
    EXPECT_EQ(fs::file_size(path), 65535u + 1u + 70000u);
    write(2, 'e');
    files.FlushChannelDump(CaptureSideFiles::kVmDump);
    EXPECT_EQ(ReadWholeFile(path),
              std::string(65000, 'a') + std::string(535, 'b') + "c" + std::string(70000, 'd') + "ee");
}

TEST_F(SideFilesTest, ADumpThatCannotBeCreatedIsReportedOnce) {
    // A regular file takes the name of the dump folder, so neither the folder nor a dump in it can
    // be created. Three writes must lead to one message, not to one per chunk.
    ASSERT_TRUE(WriteWholeFile(program + "AST", "a file where the folder goes"));
    const uint8_t b[] = {1};
    for (int i = 0; i < 3; ++i)
        files.WriteChannelDump(CaptureSideFiles::kAstDump, b, 1);
    ASSERT_EQ(messages.size(), 1u);
    // rfind with position 0 looks at the start of the text alone, so this is a "begins with" test.
    EXPECT_EQ(messages[0].rfind("Can't create file : ", 0), 0u);
}

// ---------------------------------------------------------------------------
// Dump folders beside the log

TEST_F(SideFilesTest, DumpFolderMovesBesideTheLogWithAnOpenDump) {
    fs::create_directories(program + "AST/sub");
    ASSERT_TRUE(WriteWholeFile(program + "AST/old.dmp", "old"));
    ASSERT_TRUE(WriteWholeFile(program + "AST/sub/deep.dmp", "deep"));
    const uint8_t b[] = {9, 9};
    // These bytes are still in memory when the folder moves. The dump has to be written out first,
    // or the moved file would lack them.
    files.WriteChannelDump(CaptureSideFiles::kAstDump, b, 2); // still buffered
    files.MoveDumpFolder(Log(), "AST", notMoved);
    EXPECT_TRUE(notMoved.empty());
    EXPECT_FALSE(SideExists(program + "AST"));
    EXPECT_EQ(ReadWholeFile(logFolder + "AST/old.dmp"), "old");
    EXPECT_EQ(ReadWholeFile(logFolder + "AST/sub/deep.dmp"), "deep");
    // The word 2 in front comes from the AST channel, the two bytes behind it from the write
    // above.
    EXPECT_EQ(ReadWholeFile(logFolder + "AST/2026-12-16-09-50-00.dmp"), Le32(2) + "\x09\x09");
    // Nothing to move: nothing happens.
    files.MoveDumpFolder(Log(), "MiniLog", notMoved);
    EXPECT_TRUE(notMoved.empty());
}

// Each case puts a link at another place on the way from the program folder to the log's folder.
// In three of them something has to stay behind and be listed; a link at the target file is simply
// replaced, and the move completes.
TEST_F(SideFilesTest, DumpFolderLinksAreNeverFollowed) {
    const std::string secret = outside + "secret.dmp";
    ASSERT_TRUE(WriteWholeFile(secret, "secret"));
    // The steps are functions without a result, as ASSERT macros need. A failing ASSERT leaves the
    // lambda it stands in, not the whole test.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a link inside the program's folder",
         [&] {
             fs::create_directories(program + "VM");
             ASSERT_TRUE(WriteWholeFile(program + "VM/a.vm", "a"));
             ASSERT_EQ(::symlink(secret.c_str(), (program + "VM/link.vm").c_str()), 0);
         },
         [&] {
             EXPECT_FALSE(SideExists(logFolder + "VM/link.vm"));
             EXPECT_TRUE(SideExists(program + "VM/link.vm")); // the folder stays: not everything moved
         }},
        {"the program's folder is a link",
         [&] {
             fs::create_directories(outside + "vmdir");
             ASSERT_TRUE(WriteWholeFile(outside + "vmdir/b.vm", "b"));
             ASSERT_EQ(::symlink((outside + "vmdir").c_str(), (program + "VM").c_str()), 0);
         },
         [&] {
             EXPECT_TRUE(SideExists(outside + "vmdir/b.vm"));
             EXPECT_FALSE(SideExists(logFolder + "VM/b.vm"));
         }},
        {"the log's folder is a link",
         [&] {
             fs::create_directories(program + "VM");
             ASSERT_TRUE(WriteWholeFile(program + "VM/c.vm", "c"));
             fs::create_directories(outside + "target");
             ASSERT_EQ(::symlink((outside + "target").c_str(), (logFolder + "VM").c_str()), 0);
         },
         [&] {
             EXPECT_FALSE(SideExists(outside + "target/c.vm"));
             EXPECT_TRUE(SideExists(program + "VM/c.vm"));
         }},
        {"a link at a target file",
         [&] {
             fs::create_directories(program + "VM");
             fs::create_directories(logFolder + "VM");
             ASSERT_TRUE(WriteWholeFile(program + "VM/d.vm", "new"));
             ASSERT_EQ(::symlink(secret.c_str(), (logFolder + "VM/d.vm").c_str()), 0);
         },
         [&] {
             EXPECT_EQ(ReadWholeFile(logFolder + "VM/d.vm"), "new"); // the name replaced
             EXPECT_FALSE(SideExists(program + "VM"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all deletes a link itself and not what it points to, so clearing up after one
        // case does not touch the folders in "outside".
        fs::remove_all(program + "VM");
        fs::remove_all(logFolder + "VM");
        c.arrange();
        notMoved.clear();
        files.MoveDumpFolder(Log(), "VM", notMoved);
        c.check();
        EXPECT_EQ(ReadWholeFile(secret), "secret");
        // The list may be empty in the replaced-link case alone; in the others the user has to
        // learn that something was left.
        EXPECT_EQ(notMoved.empty(), std::string(c.name) == "a link at a target file");
    }
}

// For "program/inside.lmg" the target folder is the source folder itself, and for a log inside
// "MiniLog" it would lie within the folder being moved. The dump must survive both, and the two
// calls together list one entry.
TEST_F(SideFilesTest, ALogSavedInsideTheProgramFolderKeepsTheDumpFolder) {
    fs::create_directories(program + "MiniLog");
    ASSERT_TRUE(WriteWholeFile(program + "MiniLog/m.dmp", "m"));
    files.MoveDumpFolder(program + "inside.lmg", "MiniLog", notMoved);
    EXPECT_EQ(ReadWholeFile(program + "MiniLog/m.dmp"), "m");
    files.MoveDumpFolder(program + "MiniLog/nested.lmg", "MiniLog", notMoved);
    EXPECT_EQ(ReadWholeFile(program + "MiniLog/m.dmp"), "m");
    EXPECT_EQ(notMoved.size(), 1u);
}

// An open dump is closed before its folder is deleted. "MiniLog" is a link here: the link goes,
// while the folder it names keeps its file.
TEST_F(SideFilesTest, DeletingTheDumpFoldersClosesTheOpenDumpsAndFollowsNoLink) {
    const uint8_t b[] = {1};
    files.WriteChannelDump(CaptureSideFiles::kVmDump, b, 1);
    fs::create_directories(program + "AST/sub");
    ASSERT_TRUE(WriteWholeFile(program + "AST/sub/x.dmp", "x"));
    fs::create_directories(outside + "mini");
    ASSERT_TRUE(WriteWholeFile(outside + "mini/keep.dmp", "keep"));
    ASSERT_EQ(::symlink((outside + "mini").c_str(), (program + "MiniLog").c_str()), 0);
    files.DeleteDumpFolders();
    EXPECT_EQ(files.DumpPath(CaptureSideFiles::kVmDump), "");
    for (const char* f : {"AST", "MiniLog", "VM"})
        EXPECT_FALSE(SideExists(program + f)) << f;
    EXPECT_EQ(ReadWholeFile(outside + "mini/keep.dmp"), "keep");
}

// ---------------------------------------------------------------------------
// Text files beside the log

TEST_F(SideFilesTest, AssertWarningFileAndItsFailure) {
    files.SetAssertWarningText("assert at 0x1234\n");
    ASSERT_TRUE(files.WriteAssertWarningFile(Log()));
    EXPECT_EQ(ReadWholeFile(logFolder + "saved_assert_war.txt"), "assert at 0x1234\n");
    // The log's folder does not exist, so creating the file fails with error 2 (no such file or
    // directory), and the message carries the full name and that number.
    EXPECT_FALSE(files.WriteAssertWarningFile(dir.Path() + "/missing/x.lmg"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Can't create file : " + dir.Path() + "/missing/x_assert_war.txt. Error code: 2");
}

TEST_F(SideFilesTest, MaDumpTextMovesBesideTheLog) {
    int asked = 0;
    std::string answer;
    // Stands in for the file dialog: an empty answer means cancelled, otherwise the path is handed
    // back. It captures by reference, so filling in the answer later changes the next reply.
    const auto ask = [&](std::string& path) {
        ++asked;
        if (answer.empty())
            return false;
        path = answer;
        return true;
    };
    // Nothing to move: no question.
    EXPECT_FALSE(files.MoveMaDumpText(Log(), ask));
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(WriteWholeFile(program + "Lumbrix_SYS_MA.txt", "ma 1"));
    // The usual name is still free, so the file moves without a question.
    ASSERT_TRUE(files.MoveMaDumpText(Log(), ask));
    EXPECT_EQ(ReadWholeFile(logFolder + "saved_ma_dump.txt"), "ma 1");
    EXPECT_FALSE(SideExists(program + "Lumbrix_SYS_MA.txt"));
    // The target exists: another name is asked for; cancelled, nothing moves.
    ASSERT_TRUE(WriteWholeFile(program + "Lumbrix_SYS_MA.txt", "ma 2"));
    EXPECT_FALSE(files.MoveMaDumpText(Log(), ask));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(SideExists(program + "Lumbrix_SYS_MA.txt"));
    answer = logFolder + "chosen.txt";
    // The chosen name is used in place of the default one, whose earlier contents must remain.
    ASSERT_TRUE(files.MoveMaDumpText(Log(), ask));
    EXPECT_EQ(ReadWholeFile(answer), "ma 2");
    EXPECT_EQ(ReadWholeFile(logFolder + "saved_ma_dump.txt"), "ma 1");
}

// ---------------------------------------------------------------------------
// The document's side

class SideFilesHost : public LumbrixDocHost {
public:
    RegData settings;
    std::vector<std::string> messages;
    std::vector<std::string> eventInfo;
    int modemChoice = 1;
    bool asmOnSecondModem = false;
    // Counts the calls, which shows whether binding the outputs reached the application.
    int itemCountCalls = 0;
    std::string dialogFilter;

    RegData& Settings() override { return settings; }
    int LoggingMode() const override { return 1; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void SetMainWindowText(const std::string&) override {}
    void ExportEventInfo(const std::string& logPath) override { eventInfo.push_back(logPath); }
    int ModemChoice() const override { return modemChoice; }
    bool IsAsmOnSecondModem() const override { return asmOnSecondModem; }
    void ApplyBusMonitorItemCount() override { ++itemCountCalls; }
    // Answers each question as cancelled and keeps the filter, so a test can see that the dialog
    // was asked for and with which choice of types.
    bool AskSaveFile(const std::string& filter, const std::string&, std::string&) override {
        dialogFilter = filter;
        return false;
    }
};

class DocSideFilesTest : public SideFilesTest {
protected:
    void SetUp() override {
        // The base comes first: the document must find the program folder already set.
        SideFilesTest::SetUp();
        doc = std::make_unique<CLumbrixDoc>(host);
        doc->SetCapturePath(Capture());
        // The document has side files of its own, apart from the fixture's "files", so the clock
        // has to be set on them as well.
        doc->SideFiles().SetClock([this] { return clock; });
    }
    void TearDown() override {
        // The document goes first, while the program folder its temporary files lie in is still
        // set.
        doc.reset();
        SideFilesTest::TearDown();
    }
    // Declared before the document that is built on it, so it outlives the document.
    SideFilesHost host;
    std::unique_ptr<CLumbrixDoc> doc;
};

// The capability set is empty here, so binding the outputs must create neither files nor the
// temporary folder, and the engine gets no handle.
TEST_F(DocSideFilesTest, WithoutFeature32NoAsmFilesAreMade) {
    doc->BindAsmOutputs(true, false);
    EXPECT_EQ(doc->Engine().razeOutFile, nullptr);
    EXPECT_FALSE(SideExists(program + "ASM.tmp"));
}

TEST_F(DocSideFilesTest, TheEngineWritesTheCurrentFilesAndLetsGoBeforeTheyClose) {
    TargetCapability::Global().Set(TargetCapability::kTarskEnabled);
    host.modemChoice = 2;
    // With modem choice 2 and true as second argument the engine's flag becomes 1. The host itself
    // answers false to IsAsmOnSecondModem, which is why the roll-over below brings the flag to 0.
    doc->BindAsmOutputs(true, true);
    CaptureSideFiles& files = doc->SideFiles();
    EXPECT_EQ(host.itemCountCalls, 1);
    ASSERT_NE(files.AsmFile(0), nullptr);
    // Kind 0 is the RAZE output and kind 1 the RARU output; the engine holds the very handles of
    // the side files, not copies.
    EXPECT_EQ(doc->Engine().razeOutFile, files.AsmFile(0));
    EXPECT_EQ(doc->Engine().raruOutFile, files.AsmFile(1));
    EXPECT_EQ(doc->Engine().asmEnabled, 1);

    // The engine reports a full RARU file on the current document.
    CLumbrixDoc::AsmRolloverCallback(1, nullptr);
    EXPECT_EQ(files.AsmFileNames(1).back(), Asm("cap_1_raru_1.bin"));
    // The engine must be switched to the new file during the roll, as the former one gets closed.
    EXPECT_EQ(doc->Engine().raruOutFile, files.AsmFile(1));
    EXPECT_EQ(doc->Engine().asmEnabled, 0); // the roll asks the application for the modem

    // Bus-monitor records from the engine's receivers reach the file.
    doc->Intake().OnAsmRecord(Frame(3, 77));
    EXPECT_EQ(doc->Hub().GetAsmDB().GetCount(), 1);

    doc->Engine().channels[3].started = true;
    // Written straight through the handle, as the engine would do it, and possibly still buffered
    // when the save begins.
    std::fwrite("data", 1, 4, files.AsmFile(0));
    doc->SaveSideFiles(Capture(), Log());
    doc->Engine().channels[3].started = false;
    // The engine's pointers have to be cleared by the save, since the files behind them are
    // closed.
    EXPECT_EQ(doc->Engine().razeOutFile, nullptr);
    EXPECT_EQ(doc->Engine().raruOutFile, nullptr);
    EXPECT_EQ(ReadWholeFile(logFolder + "saved_raze_0.bin"), RazeHeader() + "data");
    EXPECT_TRUE(SideExists(logFolder + "saved_raru_0.bin")); // the first RARU file, the last was empty
    EXPECT_FALSE(SideExists(logFolder + "saved_raru_1.bin"));
    EXPECT_EQ(ReadWholeFile(logFolder + "saved_bm.bin").substr(9, 4), Le32(1));
    EXPECT_TRUE(host.messages.empty());

    // A late full report after the save rolls nothing.
    CLumbrixDoc::AsmRolloverCallback(0, nullptr);
    EXPECT_TRUE(files.AsmFileNames(0).empty());
}

TEST_F(DocSideFilesTest, ANewLogFileGetsItsBusMonitorOutputs) {
    ASSERT_TRUE(FillSampleTargetDatabase(doc->Engine()));
    TargetCapability::Global().Set(TargetCapability::kTarskEnabled);
    // A new capture file (the temporary name).
    ASSERT_TRUE(doc->OpenLogFile(1, nullptr, 0));
    // The test does not bind the outputs itself, so the call count and the handle show that
    // opening a log file for a new capture does it.
    EXPECT_EQ(host.itemCountCalls, 1);
    EXPECT_NE(doc->Engine().razeOutFile, nullptr);
    doc->Intake().OnAsmRecord(Frame(3, 77));
    EXPECT_EQ(doc->Hub().GetAsmDB().GetCount(), 1);
}

TEST_F(DocSideFilesTest, ARollOverThatCannotCreateItsFileStopsThatOutput) {
    TargetCapability::Global().Set(TargetCapability::kTarskEnabled);
    doc->BindAsmOutputs(true, false);
    // The open files stay usable under the renamed folder, but a new one can no longer be created
    // at the old path.
    fs::rename(program + "ASM.tmp", program + "moved.tmp");
    // The first failure clears the RAZE handle and gives the message; the two reports after it
    // find no such output and stay silent. The RARU output is not affected.
    for (int i = 0; i < 3; ++i) // the engine keeps reporting the full file
        CLumbrixDoc::AsmRolloverCallback(0, nullptr);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Failed to create ASM RAZE tmp file"});
    EXPECT_EQ(doc->Engine().razeOutFile, nullptr);
    EXPECT_NE(doc->Engine().raruOutFile, nullptr);
    // Puts the folder back under its own name before the document is taken down.
    fs::rename(program + "moved.tmp", program + "ASM.tmp");
}

TEST_F(DocSideFilesTest, RollOversOnTheTransportThreadWhileSavesAndConnectsRun) {
    TargetCapability::Global().Set(TargetCapability::kTarskEnabled);
    doc->BindAsmOutputs(true, false);
    // Rolls both kinds in turn while the main thread closes, moves and recreates the same files. A
    // report may arrive between a save and the next binding, when there is nothing to roll.
    std::thread transport([&] {
        for (int i = 0; i < 300; ++i)
            CLumbrixDoc::AsmRolloverCallback(i % 2, nullptr);
    });
    for (int i = 0; i < 30; ++i) {
        // The log names repeat after three rounds, so later saves also replace files of earlier
        // ones.
        doc->SaveSideFiles(Capture(), logFolder + "s" + std::to_string(i % 3) + ".lmg");
        doc->BindAsmOutputs(i % 2 == 0, false);
    }
    // Joined before the last save, so no roll-over runs any more while the results are read.
    transport.join();
    doc->SaveSideFiles(Capture(), Log());
    EXPECT_TRUE(host.messages.empty());
    // Whatever the threads did, a RAZE file that reached the log's folder must still begin with
    // its magic.
    for (const auto& entry : fs::directory_iterator(logFolder)) {
        const std::string name = entry.path().filename().string();
        if (name.find("_raze_") != std::string::npos) {
            EXPECT_EQ(ReadWholeFile(entry.path().string()).substr(0, 8), "RAZEBINV") << name;
        }
    }
}

TEST_F(DocSideFilesTest, MoveFailuresAreListedInOneMessage) {
    ASSERT_TRUE(WriteWholeFile(captureFolder + "Lumbrix_L2Copro.ptd", "c"));
    ASSERT_TRUE(WriteWholeFile(captureFolder + "Lumbrix_QBR.cqbr", Bytes(20)));
    // Folders with contents take both target names, so neither file can be moved.
    fs::create_directories(logFolder + "saved_L2Copro.ptd/x");
    fs::create_directories(logFolder + "saved_QBR.cqbr/x");
    doc->SaveSideFiles(Capture(), Log());
    // One message names both files instead of one message for each.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("Lumbrix_L2Copro.ptd"), std::string::npos);
    EXPECT_NE(host.messages[0].find("Lumbrix_QBR.cqbr"), std::string::npos);
    // The files that could not be moved are still beside the capture and can be deleted there.
    doc->DeleteSideFiles(Capture());
    EXPECT_FALSE(SideExists(captureFolder + "Lumbrix_QBR.cqbr"));
}

TEST_F(DocSideFilesTest, CompanionsOfASave) {
    fs::create_directories(program + "AST");
    fs::create_directories(program + "VM");
    ASSERT_TRUE(WriteWholeFile(program + "AST/a.dmp", "a"));
    ASSERT_TRUE(WriteWholeFile(program + "VM/v.vm", "v"));
    doc->SideFiles().SetAssertWarningText("warn");
    const uint8_t chunk[] = {5};
    // The size comes first, then the bytes. The chunk is still buffered when the companions are
    // written, so the dump has to be finished before its folder moves.
    doc->WriteMiniLogDump(1, chunk);
    doc->WriteLogCompanions(Log());
    EXPECT_EQ(host.eventInfo, std::vector<std::string>{Log()});
    EXPECT_EQ(ReadWholeFile(logFolder + "AST/a.dmp"), "a");
    EXPECT_EQ(ReadWholeFile(logFolder + "VM/v.vm"), "v");
    // The one byte stands alone: this channel's dumps have no version word, unlike those in "AST".
    EXPECT_EQ(ReadWholeFile(logFolder + "MiniLog/2026-12-16-09-50-00.dmp"), "\x05");
    EXPECT_EQ(ReadWholeFile(logFolder + "saved_assert_war.txt"), "warn");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(DocSideFilesTest, MaDumpTextAsksWithTheTextFilter) {
    ASSERT_TRUE(WriteWholeFile(program + "Lumbrix_SYS_MA.txt", "ma"));
    ASSERT_TRUE(WriteWholeFile(logFolder + "saved_ma_dump.txt", "earlier"));
    // The usual target exists, so the document asks for another name. The host cancels, and the
    // earlier file keeps its contents.
    doc->MoveMaDumpText(Log());
    EXPECT_EQ(host.dialogFilter, "Text file (*.txt)|*.txt|All files (*.*)|*.*||");
    EXPECT_EQ(ReadWholeFile(logFolder + "saved_ma_dump.txt"), "earlier");
}

TEST_F(DocSideFilesTest, OpenBusMonitorFileThroughTheDocument) {
    const std::string path = dir.File("bm.bin");
    const ASMTrace r = Frame(1, 3);
    // A valid file with one record: the index offset is 21 + 11 = 32, and the single entry gives
    // record 0 the time 3.
    ASSERT_TRUE(
        WriteWholeFile(path, "ASMBM" + Le32(1) + Le32(1) + Le64(32) + RawOf(r) + Le32(1) + IndexEntry(0, 3)));
    ASSERT_TRUE(doc->OpenBusMonitorFile(path));
    EXPECT_EQ(doc->Hub().GetAsmDB().GetCount(), 1);
    EXPECT_FALSE(doc->OpenBusMonitorFile(dir.File("none.bin")));
    EXPECT_EQ(host.messages, std::vector<std::string>{"Failed to open BM file"});
    // The failed open has also emptied the store that the first open had filled.
    EXPECT_EQ(doc->Hub().GetAsmDB().GetCount(), 0);
}

} // namespace
