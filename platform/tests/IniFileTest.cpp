/*
 * Checks the reading rules of IniFile on text in memory, then the profile functions, which take a
 * path and work on a file. The write tests compare the whole file afterwards, because comments,
 * blank lines and other sections must survive a change to one key.
 */
#include <gtest/gtest.h>

#include "IniFile.h"
#include "TempDir.h"

namespace {
// One sample holds the awkward forms together: padded names and values, quotes, a duplicate key, a
// line without '=', and a section that comes back in another case.
const char* kSample = "; leading comment\r\n"
                      "[Engine]\r\n"
                      "  LogLevel = 2  \r\n"
                      "Name=\"  quoted value \"\r\n"
                      "Single='x'\r\n"
                      "Dup=first\r\n"
                      "dup=second\r\n"
                      "; inner comment\r\n"
                      "NoEquals\r\n"
                      "\r\n"
                      "[ Other ]\r\n"
                      "Key=v\r\n"
                      "[engine]\r\n"
                      "Late=late\r\n";
}

struct IniCase {
    const char* section;
    const char* key;
    const char* expect;
};

TEST(IniFile, LookupRules) {
    IniFile ini{std::string(kSample)};
    const IniCase cases[] = {
        {"Engine", "LogLevel", "2"},           // blanks trimmed
        {"ENGINE", "loglevel", "2"},           // names without case
        {"Engine", "Name", "  quoted value "}, // one pair of quotes stripped, inside kept
        {"Engine", "Single", "x"},
        {"Engine", "Dup", "first"},      // first duplicate wins
        {"Engine", "NoEquals", "<def>"}, // a line without '=' is no key
        {"Other", "Key", "v"},           // section name trimmed
        {"Engine", "Late", "late"},      // a repeated section still answers
        {"Missing", "Key", "<def>"},
        {"Engine", "; inner comment", "<def>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.GetString(c.section, c.key, "<def>"), c.expect) << c.section << "/" << c.key;
}

TEST(IniFile, IntegerReading) {
    IniFile ini{std::string("[s]\na=12\nb=-7\nc=12abc\nd=abc\ne=\n")};
    EXPECT_EQ(ini.GetInt("s", "a", 5), 12);
    EXPECT_EQ(ini.GetInt("s", "b", 5), -7);
    // Reading stops at the first character that is not a digit, so "12abc" gives 12 and "abc"
    // gives 0. The default 5 is for a missing key, not for an empty or unreadable value.
    EXPECT_EQ(ini.GetInt("s", "c", 5), 12);
    EXPECT_EQ(ini.GetInt("s", "d", 5), 0);
    EXPECT_EQ(ini.GetInt("s", "e", 5), 0);
    EXPECT_EQ(ini.GetInt("s", "missing", 5), 5);
}

TEST(IniFile, SectionListing) {
    IniFile ini{std::string(kSample)};
    // The later "[engine]" adds no second name, and the first spelling is the one listed.
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"Engine", "Other"}));
    auto sec = ini.Section("engine");
    ASSERT_GE(sec.size(), 5u);
    EXPECT_EQ(sec[0].first, "LogLevel");
    // Entries keep file order: LogLevel, Name, Single, then the first Dup at index 3.
    EXPECT_EQ(sec[3].second, "first");
}

TEST(IniFile, WriteKeepsTheRestOfTheFile) {
    TempDir dir;
    const std::string path = dir.File("config.ini");
    ASSERT_TRUE(WriteWholeFile(path, "; top\n[A]\nx=1\n; keep me\n\n[B]\ny=2\n"));
    ASSERT_TRUE(WritePrivateProfileString("a", "X", "10", path));
    ASSERT_TRUE(WritePrivateProfileString("A", "z", "3", path));
    ASSERT_TRUE(WritePrivateProfileString("C", "w", "4", path));
    // Replacing x rewrites its line in place with the caller's spelling, "X=10". The new key z
    // goes after the last filled line of [A], before the blank one, and the new section C is
    // appended after a blank line.
    EXPECT_EQ(ReadWholeFile(path), "; top\n[A]\nX=10\n; keep me\nz=3\n\n[B]\ny=2\n\n[C]\nw=4\n");
    EXPECT_EQ(GetPrivateProfileInt("a", "x", 0, path), 10);
}

TEST(IniFile, RemoveKeyAndSection) {
    TempDir dir;
    const std::string path = dir.File("f.ini");
    ASSERT_TRUE(WriteWholeFile(path, "[A]\nx=1\ny=2\n[B]\nz=3\n"));
    // A null value removes the key; a null key, as in the next call, removes the whole section
    // with its header.
    ASSERT_TRUE(WritePrivateProfileString("A", "x", nullptr, path));
    ASSERT_TRUE(WritePrivateProfileString("B", nullptr, nullptr, path));
    EXPECT_EQ(ReadWholeFile(path), "[A]\ny=2\n");
}

TEST(IniFile, MissingFileGivesDefaultsAndWriteCreatesIt) {
    TempDir dir;
    const std::string path = dir.File("none.ini");
    EXPECT_EQ(GetPrivateProfileString("s", "k", "d", path), "d");
    EXPECT_TRUE(GetPrivateProfileSectionNames(path).empty());
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "v", path));
    EXPECT_EQ(GetPrivateProfileString("S", "K", "d", path), "v");
}

TEST(IniFile, WriteIntoUnwritableFolderFailsCleanly) {
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", "/nonexistent-folder/x.ini"));
}
