/*
 * Checks the shared helpers against exact results: file and folder work, time texts, number and
 * string conversions, port kinds and the typed debug-dump switch. File checks run on real files in
 * a temporary folder, while message boxes, the name probe and the USB ports are replaced by
 * recorders and fakes. Several helpers depend on state that outlives a call, such as the message
 * box hook, the program folder and the log format version, so a test sets what it needs before
 * calling. Hooks that capture locals have to be removed before those locals go away.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <tuple>

#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "DebugDump.h"
#include "FakeSysfs.h"
#include "FilterTextSection.h"
#include "LogFormatVersion.h"
#include "ProgramFolder.h"
#include "TempDir.h"
#include "TestTargetDb.h"
#include "TraceFilterSet.h"

namespace {

// Records message boxes as "caption|text" for as long as the object lives. The installed hook
// captures this, so the object must not be copied or moved while in use, and the destructor takes
// the hook out before the vector it writes to is gone.
struct Boxes {
    std::vector<std::string> shown;
    Boxes() {
        SetCommonMessageBox([this](std::string_view text, std::string_view caption) {
            shown.push_back(std::string(caption) + "|" + std::string(text));
        });
    }
    ~Boxes() { SetCommonMessageBox(nullptr); }
};

TEST(CommonHelpersTest, UniqueTempFileNameTakesTheFirstFreeNumber) {
    TempDir dir;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(WriteWholeFile(dir.File("name_" + std::to_string(i) + ".txt"), "x"));
    // Numbers 0 to 2 are taken, so 3 is the first free one. Below, other_1 exists but other_0 does
    // not, so the search has to start at 0 rather than continue after the highest number.
    EXPECT_EQ(GetUniqueTempFileName(dir.Path(), "name", "txt"), dir.File("name_3.txt"));
    ASSERT_TRUE(WriteWholeFile(dir.File("other_1.txt"), "x"));
    EXPECT_EQ(GetUniqueTempFileName(dir.Path(), "other", "txt"), dir.File("other_0.txt"));
}

TEST(CommonHelpersTest, UniqueTempFileNameGivesUpAfter9999) {
    // Every name is taken: the probe answers for the file system and records
    // what was asked.
    std::vector<std::string> asked;
    SetUniqueTempNameProbe([&](const std::string& path) {
        asked.push_back(path);
        return true;
    });
    Boxes boxes;
    const std::string found = GetUniqueTempFileName("/some/folder", "n", "d");
    // The probe holds a reference to the local vector, so it is removed before the checks; an
    // ASSERT that returns early then cannot leave it installed.
    SetUniqueTempNameProbe(nullptr);
    EXPECT_EQ(found, "");
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"ERROR|Failed to get temp file name."});
    // Numbers 0 to 9999 inclusive make 10000 probes.
    ASSERT_EQ(asked.size(), 10000u);
    EXPECT_EQ(asked.front(), "/some/folder/n_0.d");
    EXPECT_EQ(asked.back(), "/some/folder/n_9999.d");
}

TEST(CommonHelpersTest, TempFileInTheProgramFolderIsCreatedOnce) {
    TempDir dir;
    SetProgramFolder(dir.Path());
    std::string first, second;
    ASSERT_EQ(GetTempFileNameInTempPath(first), 1);
    ASSERT_EQ(GetTempFileNameInTempPath(second), 1);
    EXPECT_EQ(first, dir.File("Lum0000.TMP"));
    EXPECT_EQ(second, dir.File("Lum0001.TMP"));
    // The first call leaves an empty file behind. That file reserves the name, which is why the
    // second call moves on to 0001.
    EXPECT_EQ(FileExists(first), 1);
    EXPECT_EQ(GetFileSizeByName(first), 0);
}

TEST(CommonHelpersTest, FilesAndSizes) {
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.File("five"), "12345"));
    EXPECT_EQ(FileExists(dir.File("five")), 1);
    EXPECT_EQ(FileExists(dir.Path()), 1);
    EXPECT_EQ(FileExists(dir.File("none")), 0);
    EXPECT_EQ(FileExists(""), 0);
    EXPECT_EQ(GetFileSizeByName(dir.File("five")), 5);
    // A missing file gives -1, which keeps it apart from an empty file with size 0.
    EXPECT_EQ(GetFileSizeByName(dir.File("none")), -1);
    EXPECT_EQ(IsDotOrDotDot("."), 1);
    EXPECT_EQ(IsDotOrDotDot(".."), 1);
    EXPECT_EQ(IsDotOrDotDot("..."), 0);
    EXPECT_EQ(IsDotOrDotDot(".a"), 0);

    std::string folder;
    ASSERT_EQ(GetModuleFolder(folder), 1);
    EXPECT_FALSE(folder.empty());
    // The module folder comes without a trailing slash, whereas GetLumbrixFolder below includes
    // one; callers that join paths must not mix them up.
    EXPECT_NE(folder.back(), '/');
    SetProgramFolder(dir.Path());
    EXPECT_EQ(GetLumbrixFolder(), dir.Path() + "/");
}

TEST(CommonHelpersTest, CopyAndDeleteFolderTrees) {
    TempDir dir;
    const std::string src = dir.File("src");
    ASSERT_EQ(::mkdir(src.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((src + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((src + "/sub/deeper").c_str(), 0700), 0);
    ASSERT_TRUE(WriteWholeFile(src + "/a.txt", "alpha"));
    // The length is given because the data starts with a zero byte; built from the bare literal,
    // the string would be empty.
    ASSERT_TRUE(WriteWholeFile(src + "/sub/b.bin", std::string("\0\1\2", 3)));
    ASSERT_TRUE(WriteWholeFile(src + "/sub/deeper/c", "gamma"));
    // A link back up the tree is not followed (no endless copy).
    ASSERT_EQ(::symlink(src.c_str(), (src + "/sub/loop").c_str()), 0);

    const std::string dst = dir.File("dst");
    ASSERT_EQ(::mkdir(dst.c_str(), 0700), 0);
    // The old content is longer than "alpha", so a copy that did not truncate the target would
    // leave a tail behind.
    ASSERT_TRUE(WriteWholeFile(dst + "/a.txt", "overwritten by the copy"));
    // One failed step makes the result 0 but does not stop the copy: the files checked next still
    // arrive.
    EXPECT_EQ(CopyFolderTree(src, dst), 0); // the link to a folder is a failed step
    EXPECT_EQ(ReadWholeFile(dst + "/a.txt"), "alpha");
    EXPECT_EQ(ReadWholeFile(dst + "/sub/b.bin"), std::string("\0\1\2", 3));
    EXPECT_EQ(ReadWholeFile(dst + "/sub/deeper/c"), "gamma");
    EXPECT_EQ(FileExists(dst + "/sub/loop"), 0);

    ASSERT_EQ(::unlink((src + "/sub/loop").c_str()), 0);
    const std::string dst2 = dir.File("dst2");
    ASSERT_EQ(::mkdir(dst2.c_str(), 0700), 0);
    // With the link gone, the same tree copies whole and the result turns to 1.
    EXPECT_EQ(CopyFolderTree(src, dst2), 1);
    EXPECT_EQ(CopyFolderTree(dir.File("missing"), dst2), 0);

    // Deleting removes links without touching what they name.
    ASSERT_EQ(::symlink(src.c_str(), (dst + "/link").c_str()), 0);
    EXPECT_EQ(DeleteFolderTree(dst), 1);
    EXPECT_EQ(FileExists(dst), 0);
    EXPECT_EQ(ReadWholeFile(src + "/sub/deeper/c"), "gamma");
    EXPECT_EQ(DeleteFolderTree(dir.File("missing")), 0);
}

TEST(CommonHelpersTest, FileTimeTextDependsOnTheLogVersion) {
    SystemTime st;
    st.year = 2024;
    st.month = 3;
    st.day = 7;
    st.hour = 9;
    st.minute = 5;
    st.second = 4;
    st.milliseconds = 12;
    FileTime ft = 0;
    ASSERT_TRUE(SystemTimeToFileTime(st, &ft));
    struct Case {
        int32_t major, minor;
        bool withDate;
        const char* expected;
    };
    // The major number is compared first: 4.0 gives a text although its minor is below 3. Within
    // major 3, the text starts between minor 2 and 3.
    const Case cases[] = {
        {4, 0, true, "09:05:04:012 2024/03/07"},
        {3, 3, false, "09:05:04:012"},
        {3, 2, true, ""},
        {2, 9, true, ""},
    };
    for (const Case& c : cases) {
        SetLogFormatVersion(c.major, c.minor);
        // The old content shows that an unsupported version clears the output instead of leaving
        // it alone.
        std::string text = "stale";
        FileTimeToText(ft, text, c.withDate);
        EXPECT_EQ(text, c.expected) << c.major << "." << c.minor;
    }
    // The version stays set after the loop, so 2.9 from the last case must not be left for later
    // tests.
    SetLogFormatVersion(4, 0);
}

TEST(CommonHelpersTest, NumberHelpers) {
    struct CycleCase {
        bool forward;
        int maximum, index, expected;
    };
    // The maximum is itself a valid index: with 5, stepping back from 0 lands on 5 and stepping
    // forward from 5 lands on 0.
    const CycleCase cycles[] = {{false, 5, 0, 5}, {false, 5, 3, 2}, {true, 5, 5, 0}, {true, 5, 2, 3}};
    for (const CycleCase& c : cycles) {
        int i = c.index;
        CycleIndex(c.forward, c.maximum, i);
        EXPECT_EQ(i, c.expected) << c.forward << " " << c.index;
    }
    // Each row is index, flags, expected result. 0x05 has bits 0 and 2 set; indexes 3 and -1 give
    // 0 even with all eight bits set, so they count as out of range.
    const int flagCases[][3] = {{0, 0x05, 1}, {1, 0x05, 0}, {2, 0x05, 1}, {3, 0xFF, 0}, {-1, 0xFF, 0}};
    for (const auto& c : flagCases)
        EXPECT_EQ(TestFlagByIndex(c[0], static_cast<uint8_t>(c[1])), c[2]) << c[0];
    EXPECT_TRUE(IsCheckedState(1));
    EXPECT_FALSE(IsCheckedState(2));

    // An empty list means no restriction, so any value passes.
    EXPECT_EQ(IsInAnyRange(1LL << 40, std::vector<ValueRange>{}), 1);
    const std::vector<ValueRange> ranges = {{-5, -1}, {10, 20}};
    const std::pair<int64_t, int> rangeCases[] = {{-5, 1}, {-1, 1}, {0, 0}, {20, 1}, {21, 0}, {1LL << 33, 0}};
    for (const auto& [value, expected] : rangeCases)
        EXPECT_EQ(IsInAnyRange(value, ranges), expected) << value;
    std::vector<L1ParameterChoice> choices(1);
    // Stored unsigned, -3 becomes 4294967293, above the maximum of 3. That -2 is still accepted
    // shows the bounds are compared as signed numbers.
    choices[0].min = static_cast<uint32_t>(-3);
    choices[0].max = 3;
    EXPECT_EQ(IsInAnyRange(-2, choices), 1);
    EXPECT_EQ(IsInAnyRange(4, choices), 0);

    // A leading space is not skipped, text without a leading number gives 0, and a number too
    // large for int is clamped to INT_MAX.
    const std::pair<const char*, int> parses[] = {{"42 rest", 42}, {"-7", -7}, {" 5", 0},
                                                  {"x1 2", 0},     {"", 0},    {"99999999999 1", INT_MAX}};
    for (const auto& [text, expected] : parses)
        EXPECT_EQ(ParseLeadingInt(text), expected) << text;
}

TEST(CommonHelpersTest, MessageIdAndL1ParameterTexts) {
    TestTypeDb db;
    // MSG_B has no value of its own and follows MSG_A, so it is 0x11.
    db.SetIdentifierEnumNames("module_type", "sap_type", "msg_type").Enum("msg_type", "MSG_A = 0x10, MSG_B");
    EXPECT_EQ(GetMessageIdText(&db.Db(), 0x11), "MSG_B");
    EXPECT_EQ(GetMessageIdText(&db.Db(), 3), "MsgID = 3");
    EXPECT_EQ(GetMessageIdText(nullptr, -4), "MsgID = -4");

    L1ParamItemTexts() = {"first", "second"};
    std::string text = "kept";
    EXPECT_TRUE(GetL1ParamItemText(1, text));
    EXPECT_EQ(text, "second");
    // Index 2 is one past the end. A failed lookup returns false and leaves the caller's text
    // untouched.
    EXPECT_FALSE(GetL1ParamItemText(2, text));
    EXPECT_FALSE(GetL1ParamItemText(-1, text));
    EXPECT_EQ(text, "second");

    IntStringMap map;
    IntStringMapInsert(map, 1, "one");
    IntStringMapInsert(map, 1, "uno"); // an existing key is kept
    std::string value;
    EXPECT_EQ(IntStringMapLookup(map, 1, value), 1);
    EXPECT_EQ(value, "one");
    IntStringMapErase(map, 1);
    IntStringMapErase(map, 2);
    EXPECT_EQ(IntStringMapLookup(map, 1, value), 0);
}

TEST(CommonHelpersTest, StringHelpers) {
    const std::tuple<const char*, const char*, int> ends[] = {{"log.lmg", ".lmg", 1},
                                                              {"log.lmg", "log.lmg", 1},
                                                              {"lmg", ".lmg", 0},
                                                              {"log.LMG", ".lmg", 0},
                                                              {"", "", 1}};
    for (const auto& [text, suffix, expected] : ends)
        EXPECT_EQ(StringEndsWith(text, suffix), expected) << text << " " << suffix;

    // The last two bytes are one UTF-8 letter outside ASCII, which both conversions must pass
    // through unchanged.
    std::string s = "MiXeD 9z\xC3\x84";
    ToLowerAscii(s);
    EXPECT_EQ(s, "mixed 9z\xC3\x84");
    ToUpperAscii(s);
    EXPECT_EQ(s, "MIXED 9Z\xC3\x84");
    // Every byte value: a to z alone change, and only from the given place.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    std::string folded = all;
    ToUpperAscii(folded, 'b');
    for (int b = 0; b < 256; ++b) {
        // The comparison uses the int b, because a char above 127 may be negative.
        const char expected = b >= 'b' && b <= 'z' ? static_cast<char>(b - 32) : static_cast<char>(b);
        EXPECT_EQ(folded[static_cast<size_t>(b)], expected) << b;
    }

    // Lower-case letters become their zero-based place in the alphabet, so "k" grows to "10";
    // capitals and separators stay as they are.
    const std::pair<const char*, const char*> letters[] = {
        {"a,c|z", "0,2|25"}, {"k", "10"}, {"A-b", "A-1"}, {"", ""}};
    for (const auto& [in, out] : letters) {
        std::string t = in;
        ConvertLettersToIndices(t);
        EXPECT_EQ(t, out) << in;
    }
}

TEST(CommonHelpersTest, FitTextWithEllipsis) {
    // One unit per byte makes the sums easy: width 11 less 2 leaves 9, which is six letters and
    // three dots.
    const TextWidthFunction bytes = [](std::string_view t) { return static_cast<int>(t.size()); };
    const char* text = "abcdefghij";
    // This compares pointers: a text that fits is returned as is, without a copy.
    EXPECT_EQ(FitTextWithEllipsis(bytes, text, 12, 2), text); // the text itself
    EXPECT_STREQ(FitTextWithEllipsis(bytes, text, 11, 2), "abcdef...");
    EXPECT_STREQ(FitTextWithEllipsis(bytes, text, 4, 0), "a...");
    EXPECT_STREQ(FitTextWithEllipsis(bytes, text, 1, 0), "...");
    // Never cuts inside a character: "ä" is two bytes.
    EXPECT_STREQ(FitTextWithEllipsis(bytes, "x\xC3\xA4yzzz", 5, 0), "x...");
    // Width 6 leaves three bytes before the dots, enough for x and the whole two-byte letter;
    // width 5 leaves two, which would split it.
    EXPECT_STREQ(FitTextWithEllipsis(bytes, "x\xC3\xA4yzzz", 6, 0), "x\xC3\xA4...");
    // At most 4092 bytes before the dots.
    const std::string huge(10000, 'w');
    EXPECT_EQ(std::string(FitTextWithEllipsis(bytes, huge.c_str(), 9000, 0)), std::string(4092, 'w') + "...");
}

TEST(CommonHelpersTest, UsbModemAndDiagnosticPorts) {
    FakeSysfs fs;
    fs.AddUsbPort("ttyACM0", "1-1", "0e8d", "2000", 0, 2, "cdc_acm");
    fs.AddUsbPort("ttyUSB0", "1-2", "0403", "6001", 0, 1, "ftdi_sio", true);
    fs.AddUsbPort("ttyUSB1", "1-3", "1234", "5678", 1, 2, "voredara_diag", true);
    fs.AddPlainPort("ttyS0");
    // Ports are numbered 1000 + n for ttyUSBn and 2000 + n for ttyACMn, so 2001 names a port that
    // was not added.
    EXPECT_TRUE(IsUsbModemComPort(2000, fs.sys));
    EXPECT_FALSE(IsUsbModemComPort(1000, fs.sys));
    EXPECT_FALSE(IsUsbModemComPort(0, fs.sys));
    EXPECT_FALSE(IsUsbModemComPort(2001, fs.sys));
    EXPECT_TRUE(IsUsbDiagComPort(1001, fs.sys, fs.dev));
    EXPECT_FALSE(IsUsbDiagComPort(1000, fs.sys, fs.dev));
    EXPECT_FALSE(IsUsbDiagComPort(2000, fs.sys, fs.dev));
}

TEST(CommonHelpersTest, TypedKeywordsOpenAndCloseTheDebugDump) {
    TempDir dir;
    SetProgramFolder(dir.Path());
    Boxes boxes;
    ResetDebugDump();
    for (char c : std::string("sstarx"))
        DebugDumpKeyHook(c);
    EXPECT_FALSE(IsDebugDumpOpen());
    EXPECT_FALSE(DebugDumpWrite("lost"));
    // The doubled s checks that a mismatch can itself begin the keyword; "stostop" below does the
    // same for closing.
    for (char c : std::string("sstart"))
        DebugDumpKeyHook(c);
    ASSERT_TRUE(IsDebugDumpOpen());
    EXPECT_TRUE(DebugDumpWrite("\nSend AT Command: AT"));
    for (char c : std::string("start")) // not the keyword while open
        DebugDumpKeyHook(c);
    EXPECT_TRUE(IsDebugDumpOpen());
    for (char c : std::string("stostop"))
        DebugDumpKeyHook(c);
    EXPECT_FALSE(IsDebugDumpOpen());
    // Exactly two boxes: neither the mistyped word nor "start" typed while open showed one.
    EXPECT_EQ(boxes.shown, (std::vector<std::string>{"Lumbrix|Start to dump.", "Lumbrix|Stop to dump."}));
    EXPECT_EQ(ReadWholeFile(DebugDumpPath()), "\nSend AT Command: AT");
    EXPECT_EQ(DebugDumpPath(), dir.File("Lumbrix.dmp"));
}

TEST(CommonHelpersTest, LastSystemErrorGoesToTheMessageBox) {
    Boxes boxes;
    // The helper reports errno, so it is set directly before the call; ENOENT is 2 on Linux, hence
    // "Code 2".
    errno = ENOENT;
    ShowLastSystemError();
    ASSERT_EQ(boxes.shown.size(), 1u);
    // Searching backwards from position 0 matches only at the start, leaving the system's own
    // wording open.
    EXPECT_EQ(boxes.shown[0].rfind("ERROR|[ERROR] Code 2, ", 0), 0u) << boxes.shown[0];
}

} // namespace
