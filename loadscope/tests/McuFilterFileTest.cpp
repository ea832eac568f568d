// The timeline's filter files byte for byte, the import matched by id, and
// truncated and hostile files.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <unistd.h>
#include <sys/stat.h>

#include "McuFilterFile.h"
#include "TempDir.h"

namespace {
// Checks the filter file format by building files by hand and comparing them with what the
// exporter writes and the importer reads. FilterLe32 and FilterRecordBytes assemble the expected
// bytes without using the code under test, so an error shared by writer and reader cannot cancel
// out. FilterDialogState supplies the lists that the export, the import and the round trip on disk
// start from. A table of damaged inputs then fixes how much is still read when a file is short or
// inconsistent.
std::string FilterLe32(int32_t v) {
    std::string out(4, '\0');
    // The value is shifted as unsigned so that negative numbers give their two's complement bytes:
    // -5 becomes FB FF FF FF.
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return out;
}

// A record is 12 bytes: three 32-bit fields in the order id, shown, colour.
std::string FilterRecordBytes(int32_t id, int32_t shown, int32_t colour) {
    return FilterLe32(id) + FilterLe32(shown) + FilterLe32(colour);
}

// Two tasks, one function, one extra-information channel, no labels.
McuFilterLists FilterDialogState() {
    McuFilterLists lists;
    // The array has four sections. The fourth is left empty here, and the export must still write
    // a count of 0 for it.
    lists[0] = {{0x4C31, 1, 0x0000FF}, {0x49444C45, 0, 0xB4B4B4}};
    lists[1] = {{0x66, 1, 0x00FF00}};
    lists[2] = {{0, 1, 0x123456}};
    return lists;
}

TEST(McuFilterFileTest, ExportWritesTheKnownBytes) {
    // The layout is 10 bytes of magic, the version, then a count and its records per section. Here
    // that is 14 + 28 + 16 + 16 + 4 = 78 bytes.
    const std::string expected = std::string("RAZEFilter") + FilterLe32(1) +
                                 // tasks: the last entry first
                                 FilterLe32(2) + FilterRecordBytes(0x49444C45, 0, 0xB4B4B4) +
                                 FilterRecordBytes(0x4C31, 1, 0x0000FF) +
                                 FilterLe32(1) + FilterRecordBytes(0x66, 1, 0x00FF00) +
                                 FilterLe32(1) + FilterRecordBytes(0, 1, 0x123456) + FilterLe32(0);
    EXPECT_EQ(McuFilterFileBytes(FilterDialogState()), expected);
}

TEST(McuFilterFileTest, ImportMatchesByIdAndKeepsEntriesNotMentioned) {
    const McuFilterImport read = McuReadFilterBytes(McuFilterFileBytes(FilterDialogState()));
    ASSERT_EQ(read.status, McuFilterReadStatus::Ok);
    // The empty fourth section counts as read, because its count was present.
    EXPECT_EQ(read.sectionsRead, 4);
    // The list now in another order, with an entry the file does not know.
    std::vector<McuFilterRecord> tasks = {{0x1234, 1, 0x777777}, {0x49444C45, 1, 0}, {0x4C31, 0, 0}};
    // Entries are matched by id and not by position. The list keeps its own order, the two known
    // ids take over shown and colour from the file, and 0x1234 stays as it was.
    McuApplyFilterSection(tasks, read.sections[0]);
    const std::vector<McuFilterRecord> expected = {{0x1234, 1, 0x777777}, {0x49444C45, 0, 0xB4B4B4}, {0x4C31, 1, 0x0000FF}};
    EXPECT_EQ(tasks, expected);
}

TEST(McuFilterFileTest, TruncatedAndHostileFiles) {
    const std::string head = std::string("RAZEFilter") + FilterLe32(1);
    struct Case {
        const char* what;
        std::string bytes;
        McuFilterReadStatus status;
        int sectionsRead;
        // Records left after those with equal ids were merged, which can be fewer than the file
        // holds.
        size_t firstSectionRecords;
    };
    // A count is checked against the bytes that follow and is not believed. In the row with
    // 1000000 records, 14 bytes follow: one whole record, with "xy" dropped. The count 0x7FFFFFFF
    // would need about 25 GB if it were reserved ahead of reading. A negative count makes the
    // status NotAFilter, while the section before it stays in the result. A file that ends before
    // a further count is still Ok.
    const Case cases[] = {
        {"empty", "", McuFilterReadStatus::NotAFilter, 0, 0},
        {"short magic", "RAZEFil", McuFilterReadStatus::NotAFilter, 0, 0},
        {"another magic", std::string("RAZEFilteR") + FilterLe32(1), McuFilterReadStatus::NotAFilter, 0, 0},
        {"no version", "RAZEFilter", McuFilterReadStatus::NotAFilter, 0, 0},
        {"newer version", std::string("RAZEFilter") + FilterLe32(2), McuFilterReadStatus::NewerVersion, 0, 0},
        {"version 0 and negative versions are read",
         std::string("RAZEFilter") + FilterLe32(-5) + FilterLe32(1) + FilterRecordBytes(7, 1, 2),
         McuFilterReadStatus::Ok, 1, 1},
        {"a count past the end: the records present", head + FilterLe32(1000000) + FilterRecordBytes(7, 1, 2) + "xy",
         McuFilterReadStatus::Ok, 1, 1},
        {"a huge count and no records", head + FilterLe32(0x7FFFFFFF), McuFilterReadStatus::Ok, 1, 0},
        {"a negative count", head + FilterLe32(1) + FilterRecordBytes(7, 1, 2) + FilterLe32(-1),
         McuFilterReadStatus::NotAFilter, 1, 1},
        {"ends before a section's count", head + FilterLe32(0), McuFilterReadStatus::Ok, 1, 0},
        {"a later record with the same id wins", head + FilterLe32(2) + FilterRecordBytes(7, 1, 2) + FilterRecordBytes(7, 0, 3),
         McuFilterReadStatus::Ok, 1, 1},
    };
    for (const Case& c : cases) {
        const McuFilterImport read = McuReadFilterBytes(c.bytes);
        EXPECT_EQ(read.status, c.status) << c.what;
        EXPECT_EQ(read.sectionsRead, c.sectionsRead) << c.what;
        EXPECT_EQ(read.sections[0].size(), c.firstSectionRecords) << c.what;
    }
    // Takes the row with the repeated id by its position, so a row added before it must move this
    // index.
    const McuFilterImport last = McuReadFilterBytes(cases[10].bytes);
    EXPECT_EQ(last.sections[0].at(7), (McuFilterRecord{7, 0, 3}));
    EXPECT_STREQ(McuFilterReadMessage(McuFilterReadStatus::NotAFilter), "Incorrect RAZE filter file.");
    EXPECT_STREQ(McuFilterReadMessage(McuFilterReadStatus::NewerVersion),
                 "Please use the latest Lumbrix to import this file.");
    EXPECT_STREQ(McuFilterReadMessage(McuFilterReadStatus::CannotOpen), "Can't open file.");
}

TEST(McuFilterFileTest, FilesRoundTripAndAFailedExportLeavesTheOldFile) {
    TempDir dir("lumbrix-filter-file");
    const std::string path = dir.File("tasks.txt");
    // Starts at -1 so that the 0 checked below must have been set by the export.
    int error = -1;
    ASSERT_TRUE(McuWriteFilterFile(path, FilterDialogState(), error));
    EXPECT_EQ(error, 0);
    const McuFilterImport read = McuReadFilterFile(path);
    ASSERT_EQ(read.status, McuFilterReadStatus::Ok);
    EXPECT_EQ(read.sections[1].at(0x66), (McuFilterRecord{0x66, 1, 0x00FF00}));
    EXPECT_EQ(McuReadFilterFile(dir.File("missing.txt")).status, McuFilterReadStatus::CannotOpen);
    // A folder that cannot be written: the export fails with the system's
    // error and the file already there stays as it was.
    if (geteuid() != 0) {
        // Mode 0500 forbids creating or renaming files in the folder, while a writable file inside
        // it could still be overwritten. Root passes such checks, so this part is skipped for
        // root.
        ASSERT_EQ(chmod(dir.Path().c_str(), 0500), 0);
        // Empty lists: had they reached the file, section 1 would read back with no record instead
        // of one.
        McuFilterLists other;
        EXPECT_FALSE(McuWriteFilterFile(path, other, error));
        EXPECT_EQ(error, EACCES);
        // Write permission is needed again before the folder's content can be deleted.
        chmod(dir.Path().c_str(), 0700);
        EXPECT_EQ(McuReadFilterFile(path).sections[1].size(), 1u);
    }
    EXPECT_FALSE(McuWriteFilterFile(dir.File("no/such/folder/f.txt"), FilterDialogState(), error));
    EXPECT_EQ(error, ENOENT);
}
} // namespace
