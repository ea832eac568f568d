// Monitor files to information files, their comparison and the check of a
// comparison's outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BufMonitorFileBuilder.h"
#include "CtrlBufMonitor.h"
#include "TempDir.h"

namespace {

using namespace CtrlBufMonitor;

// The stream is a temporary, so it is flushed and closed at the end of the statement. The code
// under test therefore finds a complete file when it opens the same path next. A file already
// there is replaced, which lets one test reuse a name.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Binary mode keeps each "\n" a single byte on platforms that would otherwise translate line ends,
// so the text on disk is exactly the string passed in.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file that can't be opened gives the same empty string as an empty file. A check against ""
// therefore means that no text is there, not that the file exists.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An information file as the converter writes it.
std::string InfoText(const MonitorFileContent& c) {
    // Any type other than kCtrlBufType gets the FLC2 name, so contents with a deliberately wrong
    // type don't belong here.
    std::string text = c.bufferType == kCtrlBufType ? "Buffer_type: MONITOR_CTRL_BUF_TYPE\n"
                                                    : "Buffer_type: MONITOR_FLC2_BUF_TYPE\n";
    // The level count is the number of level entries and is independent of the records. A content
    // object may thus claim more used buffers than it has records, which the tests on oversized
    // used counts depend on.
    text += "  total_levels: " + std::to_string(c.levels.size()) + "\n";
    for (const auto& [size, used] : c.levels)
        text += "  Used_count[ " + std::to_string(size) + " ]: " + std::to_string(used) + "\n";
    // Records are numbered through the whole file and don't restart at each level. The blank after
    // the colon in the heading is part of the format and has to match the converter's text byte
    // for byte.
    for (size_t i = 0; i < c.records.size(); ++i) {
        const MonitorBufferRecord& r = c.records[i];
        text += "  Allocated_buffer_info(" + std::to_string(i) + "): \n";
        text += RecordBlock(r.startAddress, r.fileName, r.line, r.allocId, r.size, r.ticksAlloc, r.reserved);
    }
    return text;
}

// googletest builds a new fixture object for each test, so every test starts with its own
// directory object and no file names have to be unique between tests.
class CtrlBufMonitorTest : public testing::Test {
protected:
    // Returns the converter's message and hands its success flag back through ok. Each call
    // rewrites m.bin and passes info.txt as the output again, so a test that wants an earlier
    // result must read it before converting once more.
    std::string Convert(const std::vector<uint8_t>& bytes, bool& ok) {
        WriteBytes(dir.File("m.bin"), bytes);
        std::string report;
        ok = ConvertBufMonitorFile("qctrlbufinfo", dir.File("m.bin"), dir.File("info.txt"), report);
        return report;
    }
    TempDir dir;
};

// The hand-made file, byte by byte: one level (16 bytes, 1 used), one record.
TEST_F(CtrlBufMonitorTest, HandMadeFileConverts) {
    // Numbers are little-endian: 00 10 00 20 is the address 0x20001000. The header takes 32 bytes,
    // the level count sits at 32, the level entries start at 36 with 8 bytes each, and the single
    // record starts at 44, which is what the three positions in the header say. Writing the bytes
    // out pins the layout without help from BuildMonitorFile.
    const std::vector<uint8_t> bytes = {
        0x54, 0x24, 0xCF, 0xE5, 'L', 'R', 'T', 'C', 1, 0, 0, 0, 32, 0, 0, 0,     // pattern, type, version, header
        32, 0, 0, 0, 36, 0, 0, 0, 44, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,           // positions, reserved
        1, 0, 0, 0,                                                              // level count
        16, 0, 0, 0, 1, 0, 0, 0,                                                 // level 0
        0x00, 0x10, 0x00, 0x20, 'a', '.', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // start, name...
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                   // ...name
        0x2A, 0, 0, 0, 3, 0, 0, 0, 16, 0, 0, 0, 0x99, 0, 0, 0, 0, 0, 0, 0,       // line .. reserved
        1, 2, 3};                                                                // a short tail
    bool ok = false;
    // The three bytes behind the record are too few for another one. They must neither fail the
    // conversion nor leave a message.
    EXPECT_EQ(Convert(bytes, ok), "");
    ASSERT_TRUE(ok);
    const std::string indent(29, ' ');
    // The level line shows the size in decimal and the record shows it in hexadecimal, so the same
    // 16 appears once as 16 and once as 0x10. Hexadecimal values are lower case and have no
    // leading zeros.
    EXPECT_EQ(ReadText(dir.File("info.txt")),
              "Buffer_type: MONITOR_CTRL_BUF_TYPE\n  total_levels: 1\n  Used_count[ 16 ]: 1\n"
              "  Allocated_buffer_info(0): \n" +
                  indent + "start_address == 0x20001000\n" + indent + "file_name     == a.c\n" + indent +
                  "line          == 0x2a\n" + indent + "alloc_id      == 0x3\n" + indent + "size          == 0x10\n" +
                  indent + "ticks_alloc   == 0x99\n" + indent + "reserved      == 0x0\n");
}

// Uses the FLC2 type because the hand-made file already covers the other one. Convert still passes
// the command name qctrlbufinfo, so this also shows that the accepted type isn't bound to the
// command that asks.
TEST_F(CtrlBufMonitorTest, WriterAndReaderRoundTrip) {
    MonitorFileContent c = SampleMonitorFileContent();
    c.bufferType = kFlc2BufType;
    bool ok = false;
    Convert(BuildMonitorFile(c), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ReadText(dir.File("info.txt")), InfoText(c));
}

TEST_F(CtrlBufMonitorTest, HeaderFaults) {
    const std::string m = dir.File("m.bin");
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each one spoils
        // a single field, so the expected message can only come from the check of that field.
        void (*spoil)(MonitorFileContent&);
        std::string report;
    };
    const Case cases[] = {
        {"pattern", [](MonitorFileContent& c) { c.pattern = 1; },
         "TCL qctrlbufinfo: The special pattern in the header of the check control buffer monitor file " + m +
             " is incorrect!\r\n"},
        {"type", [](MonitorFileContent& c) { c.bufferType = 7; },
         "TCL qctrlbufinfo: The type in the header of the check control buffer monitor file " + m +
             " is incorrect!\r\n"},
        {"version", [](MonitorFileContent& c) { c.version = 2; },
         "TCL qctrlbufinfo: The version 2 in the header of the check control buffer monitor file " + m +
             " is not 1!\r\n"},
        {"header size", [](MonitorFileContent& c) { c.headerSize = 28; },
         "TCL qctrlbufinfo: The header size 28 in the header of the check control buffer monitor file " + m +
             " is not 32!\r\n"},
        {"reserved", [](MonitorFileContent& c) { c.reserved = 0; },
         "TCL qctrlbufinfo: The reserved field in the header of the check control buffer monitor file " + m +
             " is not 0xFFFFFFFF!\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sample is built anew for each case. Otherwise the first spoiled field would stay
        // wrong and its message would hide those of the later cases.
        MonitorFileContent content = SampleMonitorFileContent();
        c.spoil(content);
        bool ok = true;
        EXPECT_EQ(Convert(BuildMonitorFile(content), ok), c.report);
        EXPECT_FALSE(ok);
        EXPECT_EQ(ReadText(dir.File("info.txt")), ""); // holds nothing
    }
    bool ok = true;
    // These are the first two bytes of the correct pattern. The file is too short for a header,
    // and that has to be reported as a failed read, not as a wrong pattern.
    EXPECT_EQ(Convert({0x54, 0x24}, ok),
              "TCL qctrlbufinfo: Failed to retrieve the header of the check control buffer monitor file " + m +
                  "!\r\n");
    std::vector<uint8_t> cut = BuildMonitorFile(SampleMonitorFileContent());
    // The cut leaves 47 bytes: 36 up to the first level entry, 8 for level 0 and 3 of the 8 bytes
    // of level 1. The message counts levels from 0. The sample content must keep at least two
    // levels, or the cut would fall into something other than a level entry.
    cut.resize(36 + 8 + 3); // the second level's entry is short
    EXPECT_EQ(Convert(cut, ok),
              "TCL qctrlbufinfo: Failed to read the information of level 1 in the check control buffer monitor file " +
                  m + "!\r\n");
    std::string report;
    // The other command name is passed here to show that the message prefix follows the first
    // argument and isn't fixed to qctrlbufinfo.
    EXPECT_FALSE(ConvertBufMonitorFile("qflcctrlbufinfo", dir.File("none.bin"), dir.File("i.txt"), report));
    EXPECT_EQ(report, "TCL qflcctrlbufinfo: Can't open file " + dir.File("none.bin") + "!\r\n");
}

// The parameters are in a different order from the record's fields, where the address comes first.
// The allocation id is fixed at 1, the ticks at 0x100 and the reserved field at 0, so expected
// texts have to pass the same values to RecordBlock.
MonitorBufferRecord Record(const char* file, uint32_t line, uint32_t address, uint32_t size) {
    return {address, file, line, 1, size, 0x100, 0};
}

class CompareTest : public CtrlBufMonitorTest {
protected:
    // Writes both contents as information files and leaves the comparison in cmp.txt. The return
    // value 0 only says that the comparison could be made; whether the files differ is told by the
    // report.
    int Compare(const MonitorFileContent& a, const MonitorFileContent& b, const std::vector<std::string>& valid,
                std::string& report) {
        WriteText(dir.File("a.txt"), InfoText(a));
        WriteText(dir.File("b.txt"), InfoText(b));
        return CompareCtrlBufInfoFiles(dir.File("a.txt"), dir.File("b.txt"), dir.File("cmp.txt"), valid, report);
    }
    // Judges the cmp.txt of the latest Compare, so Compare has to run first. The function's bool
    // says that the file could be parsed, while the verdict "1" or "0" arrives in the report.
    std::string Check() {
        std::string report;
        EXPECT_TRUE(CheckCcbuResultFile(dir.File("cmp.txt"), report));
        return report;
    }
};

TEST_F(CompareTest, EqualFilesAreTheSame) {
    const MonitorFileContent c = SampleMonitorFileContent();
    std::string report;
    EXPECT_EQ(Compare(c, c, {}, report), 0);
    EXPECT_EQ(report, "Same");
    const std::string text = ReadText(dir.File("cmp.txt"));
    // The expected line is 55 characters long, the padding blanks and the line end included.
    // Finding it at size minus 55 proves that it closes the file and no list of buffers follows.
    EXPECT_EQ(text.rfind("Difference of total used buffer number: Same          \n"), text.size() - 55) << text;
    EXPECT_EQ(text.find("Buffer_size"), std::string::npos);
    // Position 0 means the result opens with this heading: the two paths in the order they were
    // passed, then the buffer type the files share.
    EXPECT_EQ(text.find("Compare 2 control buffer information files:\n    " + dir.File("a.txt") + "\n    " +
                        dir.File("b.txt") + "\nBuffer_type: MONITOR_CTRL_BUF_TYPE\n*If:\n"),
              0u);
}

// The buffer y.c is in both files and must not be listed. Size 16 loses x.c, size 32 exists only
// in the first file and size 64 only in the second, so a level missing on one side is covered in
// both directions.
TEST_F(CompareTest, ReleasedAndNewBuffers) {
    MonitorFileContent a, b;
    a.levels = {{16, 2}, {32, 1}};
    a.records = {Record("x.c", 1, 0x100, 16), Record("y.c", 2, 0x200, 16), Record("z.c", 3, 0x300, 32)};
    b.levels = {{16, 1}, {64, 2}};
    b.records = {Record("y.c", 2, 0x200, 16), Record("n.c", 4, 0x400, 64), Record("m.c", 5, 0x500, 64)};
    std::string report;
    EXPECT_EQ(Compare(a, b, {}, report), 0);
    // The outcome is a difference of counts, here 3 - 3 = 0. "0" therefore isn't equality: files
    // with the same buffers give "Same".
    EXPECT_EQ(report, "0"); // three counted blocks in each file
    const std::string text = ReadText(dir.File("cmp.txt"));
    const std::string x = RecordBlock(0x100, "x.c", 1, 1, 16, 0x100, 0);
    const std::string z = RecordBlock(0x300, "z.c", 3, 1, 32, 0x100, 0);
    const std::string n = RecordBlock(0x400, "n.c", 4, 1, 64, 0x100, 0);
    const std::string m = RecordBlock(0x500, "m.c", 5, 1, 64, 0x100, 0);
    // Numbering restarts at 0 for each size and heading. Size 16 has no [New_allocated] heading
    // because nothing new of that size was found.
    const std::string listed = "\nBuffer_size 16 [Released]:\nReleased_buffer_info(0): \n" + x +
                               "\nBuffer_size 32 [Released]:\nReleased_buffer_info(0): \n" + z +
                               "\nBuffer_size 64 [New_allocated]:\nNew_allocated_buffer_info(0): \n" + n +
                               "New_allocated_buffer_info(1): \n" + m;
    // Only the end of the text is compared, since the part before it carries the temporary paths
    // and the summary.
    EXPECT_EQ(text.substr(text.size() - listed.size()), listed);
}

TEST_F(CompareTest, ValidNamesFilterTheBlocks) {
    MonitorFileContent a, b;
    a.levels = {{16, 1}};
    a.records = {Record("a.c", 1, 0x100, 16)};
    b.levels = {{16, 2}};
    b.records = {Record("a.c", 1, 0x100, 16), Record("b.c", 2, 0x200, 16)};
    std::string report;
    // With a.c as the only valid name, the b.c block is left out of the count and of the text,
    // which leaves one equal buffer on each side.
    EXPECT_EQ(Compare(a, b, {"a.c"}, report), 0);
    EXPECT_EQ(report, "Same");
    const std::string text = ReadText(dir.File("cmp.txt"));
    EXPECT_NE(text.find("Difference of the valid used buffer number:( a.c related): Same"), std::string::npos) << text;
    EXPECT_EQ(text.find("b.c"), std::string::npos);
    report.clear();
    EXPECT_EQ(Compare(a, b, {}, report), 0);
    // An empty list of names switches the filter off. The outcome is the first file's count minus
    // the second's: 1 - 2 = -1.
    EXPECT_EQ(report, "-1");
}

// A level line may claim far more buffers than the file holds (a monitor
// file's used count is the target's word): the walks end with the file.
TEST_F(CompareTest, UsedCountsBeyondTheFileEndWithTheFile) {
    constexpr uint32_t kClaimed = 0x7FFFFFFF;
    const MonitorBufferRecord x = Record("x.c", 1, 0x100, 16), y = Record("y.c", 2, 0x200, 16);
    struct Case {
        const char* name;
        uint32_t size1, size2;
        MonitorBufferRecord first, second;
        const char* outcome;
        std::string listed;
    };
    const std::string bx = RecordBlock(0x100, "x.c", 1, 1, 16, 0x100, 0);
    const std::string by = RecordBlock(0x200, "y.c", 2, 1, 16, 0x100, 0);
    // Each file holds a single record while its level claims 2147483647. The cases cover a match,
    // a mismatch within one size, and a size that the other file lacks.
    const Case cases[] = {
        {"the same buffer", 16, 16, x, x, "Same", ""},
        {"another buffer of the size", 16, 16, x, y, "0",
         "\nBuffer_size 16 [Released]:\nReleased_buffer_info(0): \n" + bx +
             "\nBuffer_size 16 [New_allocated]:\nNew_allocated_buffer_info(0): \n" + by},
        {"sizes only in one file", 16, 32, x, y, "0",
         "\nBuffer_size 16 [Released]:\nReleased_buffer_info(0): \n" + bx +
             "\nBuffer_size 32 [New_allocated]:\nNew_allocated_buffer_info(0): \n" + by},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorFileContent a, b;
        a.levels = {{c.size1, kClaimed}};
        a.records = {c.first};
        b.levels = {{c.size2, kClaimed}};
        b.records = {c.second};
        std::string report;
        EXPECT_EQ(Compare(a, b, {}, report), 0);
        EXPECT_EQ(report, c.outcome);
        const std::string text = ReadText(dir.File("cmp.txt"));
        if (!c.listed.empty()) {
            // Taking the smaller length keeps the start position from wrapping below zero when the
            // text is shorter than expected. Such a result then fails the comparison instead of
            // making substr throw.
            EXPECT_EQ(text.substr(text.size() - std::min(text.size(), c.listed.size())), c.listed);
        }
    }
    // The same through the converter: its information file compares with
    // itself as the same.
    MonitorFileContent m;
    // Two levels claim buffers, but only one record follows, so the second level has none at all.
    // The converter still has to succeed and write an information file that can be compared.
    m.levels = {{16, kClaimed}, {32, kClaimed}};
    m.records = {x};
    bool ok = false;
    Convert(BuildMonitorFile(m), ok);
    ASSERT_TRUE(ok);
    std::string report;
    EXPECT_EQ(CompareCtrlBufInfoFiles(dir.File("info.txt"), dir.File("info.txt"), dir.File("cmp.txt"), {}, report), 0);
    EXPECT_EQ(report, "Same");
}

TEST_F(CompareTest, CcbuRules) {
    struct Case {
        const char* name;
        std::vector<MonitorBufferRecord> before, after;
        const char* outcome;
        const char* verdict;
    };
    // In the first three cases the counts agree, so the outcome is "0" each time and only the
    // verdict separates them. A released and a new buffer at different addresses pass when file
    // name and line agree; a change of either one gives "0".
    const Case cases[] = {
        {"the query's own pair", {Record("tst_mod_func.c", 9, 0x100, 16)}, {Record("tst_mod_func.c", 9, 0x200, 16)},
         "0", "1"},
        {"another file", {Record("tst_mod_func.c", 9, 0x100, 16)}, {Record("rrc.c", 9, 0x200, 16)}, "0", "0"},
        {"another line", {Record("tst_mod_func.c", 9, 0x100, 16)}, {Record("tst_mod_func.c", 8, 0x200, 16)}, "0",
         "0"},
        {"two released", {Record("tst_mod_func.c", 9, 0x100, 16), Record("tst_mod_func.c", 9, 0x180, 16)}, {}, "2",
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorFileContent a, b;
        // The size 16 level is written even when a side has no records. The last case thus
        // compares used counts of 2 and 0 at the same level, and its outcome is 2 - 0 = 2.
        a.levels = {{16, static_cast<uint32_t>(c.before.size())}};
        a.records = c.before;
        b.levels = {{16, static_cast<uint32_t>(c.after.size())}};
        b.records = c.after;
        std::string report;
        EXPECT_EQ(Compare(a, b, {}, report), 0);
        EXPECT_EQ(report, c.outcome);
        EXPECT_EQ(Check(), c.verdict);
    }
}

TEST_F(CompareTest, CheckRefusesAnOverlongLineAndAMissingFile) {
    // The line has 1024 characters, one more than the 1023 the message names as the limit. If the
    // limit changes, this length and the text below have to change with it.
    WriteText(dir.File("cmp.txt"), "Released_buffer_info(0): \n" + std::string(1024, 'x') + "\n");
    std::string report;
    EXPECT_FALSE(CheckCcbuResultFile(dir.File("cmp.txt"), report));
    EXPECT_NE(report.find("longer than 1023 characters"), std::string::npos);
    report.clear();
    EXPECT_FALSE(CheckCcbuResultFile(dir.File("none.txt"), report));
    EXPECT_EQ(report, "TCL is_ccbu_result_same: Parse ccbu result file error! Failed to open file " +
                          dir.File("none.txt") + "!\r\n");
}

TEST_F(CompareTest, ParseErrors) {
    // Only the first file is malformed; b.txt stays valid for the whole test. Each later part
    // replaces a.txt alone, so the path named for a parse error is the one just written.
    WriteText(dir.File("a.txt"), "Buffer_kind: X\n");
    WriteText(dir.File("b.txt"), InfoText(SampleMonitorFileContent()));
    std::string report;
    EXPECT_EQ(CompareCtrlBufInfoFiles(dir.File("a.txt"), dir.File("b.txt"), dir.File("c.txt"), {}, report), 1);
    EXPECT_EQ(report, "TCL cmpctrlbufinfofile: Parse control buffer information file error! Failed to find "
                      "\"Buffer_type:\"in " +
                          dir.File("a.txt") + "!\r\n");
    // Both files are well formed here and differ in type alone. The return value is 1 as for a
    // malformed file, not 0 with a difference in the report.
    MonitorFileContent flc = SampleMonitorFileContent();
    flc.bufferType = kFlc2BufType;
    WriteText(dir.File("a.txt"), InfoText(flc));
    report.clear();
    EXPECT_EQ(CompareCtrlBufInfoFiles(dir.File("a.txt"), dir.File("b.txt"), dir.File("c.txt"), {}, report), 1);
    EXPECT_EQ(report, "TCL cmpctrlbufinfofile: Parse control buffer information file error! The Buffer_type is "
                      "different in " +
                          dir.File("a.txt") + " and " + dir.File("b.txt") + "!\r\n");
    // The type agrees with b.txt again, so parsing gets as far as the levels. Two are announced
    // and one is given; the missing one has index 1, counted from 0, hence "level 1th".
    WriteText(dir.File("a.txt"), "Buffer_type: MONITOR_CTRL_BUF_TYPE\n  total_levels: 2\n  Used_count[ 16 ]: 1\n");
    report.clear();
    EXPECT_EQ(CompareCtrlBufInfoFiles(dir.File("a.txt"), dir.File("b.txt"), dir.File("c.txt"), {}, report), 1);
    EXPECT_EQ(report, "TCL cmpctrlbufinfofile: Parse control buffer information file error! Failed to get the "
                      "Used_count of level 1th in " +
                          dir.File("a.txt") + "!\r\n");
}

} // namespace
