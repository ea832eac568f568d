/*
 * Exercises a fixed-size list of recent paths that is kept newest first and stored under numbered
 * keys in one profile section. Add and Remove change the list in memory only; WriteList and
 * ReadList carry it to and from the profile. The fixture deletes the profile before a test, so the
 * keys found are those the test itself wrote. Other tests derive folders, menu items and shortened
 * names from the entries.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "CTwoRecentFileList.h"
#include "IniFile.h"
#include "ProgramFolder.h"

namespace {

constexpr const char* kSection = CTwoRecentFileList::kSection;

std::vector<std::string> Entries(const CTwoRecentFileList& list) {
    std::vector<std::string> out;
    // GetSize counts the slots, not the used ones, so unused slots come out as empty strings at
    // the end.
    for (int i = 0; i < list.GetSize(); ++i)
        out.push_back(list[i]);
    return out;
}

// The section's keys and values as the profile holds them.
std::vector<std::pair<std::string, std::string>> ProfileSection() {
    return GetPrivateProfileSection(kSection, ProfilePath());
}

// Every case starts from an empty profile.
struct RecentList : testing::Test {
    // Removing a file that does not exist is no error here, so the first test needs no special
    // case.
    void SetUp() override { std::filesystem::remove(ProfilePath()); }
};

} // namespace

TEST_F(RecentList, SixLogsLeaveTheFourNewestNewestFirst) {
    CTwoRecentFileList logs(0, kSection, "Log%d", 4);
    // Six paths go into four slots: run1 and run2 fall off the end, and run6 ends up in front as
    // Log1.
    for (int i = 1; i <= 6; ++i)
        logs.Add("/logs/run" + std::to_string(i) + ".lmg");
    ASSERT_TRUE(logs.WriteList());

    EXPECT_EQ(ProfileSection(),
              (std::vector<std::pair<std::string, std::string>>{{"Log1", "/logs/run6.lmg"},
                                                                {"Log2", "/logs/run5.lmg"},
                                                                {"Log3", "/logs/run4.lmg"},
                                                                {"Log4", "/logs/run3.lmg"}}));

    CTwoRecentFileList again(0, kSection, "Log%d", 4);
    again.ReadList();
    EXPECT_EQ(Entries(again), Entries(logs));
}

TEST_F(RecentList, AddMovesAnExistingEntryToTheFrontAndQualifiesPaths) {
    CTwoRecentFileList logs(0, kSection, "Log%d", 4);
    logs.Add("/a/one.lmg");
    logs.Add("/a/two.lmg");
    logs.Add("/a/three.lmg");
    // Qualifying turns this into /a/two.lmg, which is already second in the list. It moves to the
    // front and the list still holds three paths.
    logs.Add("/a/x/../two.lmg");
    EXPECT_EQ(Entries(logs), (std::vector<std::string>{"/a/two.lmg", "/a/three.lmg", "/a/one.lmg", ""}))
        << "the same file under another spelling is the same entry";
    logs.Add("/a/ONE.lmg");
    EXPECT_EQ(logs[0], "/a/ONE.lmg");
    // The list is now full: ONE, two, three, one. The next Add therefore pushes /a/one.lmg out.
    EXPECT_EQ(logs[3], "/a/one.lmg") << "names differing in case are different files";

    logs.Add("relative.lmg");
    // The leading folder depends on where the test runs, so only the two ends of the path are
    // checked.
    EXPECT_EQ(logs[0].front(), '/') << logs[0];
    EXPECT_NE(logs[0].find("/relative.lmg"), std::string::npos);
    logs.Add("");
    EXPECT_EQ(logs[1], "/a/ONE.lmg") << "an empty path is ignored";
}

TEST_F(RecentList, AShrunkListLeavesNoStaleEntryAndKeepsTheOtherLists) {
    // A longer list of an earlier run, another list in the same section and
    // an unrelated key.
    ASSERT_TRUE(WriteProfileString(kSection, "Log5", "/old/five.lmg"));
    // Log5 and Log12 lie beyond the four slots of the list below, so clearing only Log1 to Log4
    // would leave them behind.
    ASSERT_TRUE(WriteProfileString(kSection, "Log12", "/old/twelve.lmg"));
    ASSERT_TRUE(WriteProfileString(kSection, "Workspace1", "/w/a.csw"));
    // The key begins with "Log" but no number follows, so it does not belong to the list and has
    // to survive.
    ASSERT_TRUE(WriteProfileString(kSection, "Logbook", "keep"));

    CTwoRecentFileList logs(0, kSection, "Log%d", 4);
    for (const char* p : {"/l/1.lmg", "/l/2.lmg", "/l/3.lmg"})
        logs.Add(p);
    ASSERT_TRUE(logs.WriteList());
    // The first write stored 3, 2, 1 as Log1 to Log3. Two removals at the front leave /l/1.lmg,
    // which must become Log1 while Log2 and Log3 disappear.
    logs.Remove(0);
    logs.Remove(0);
    ASSERT_TRUE(logs.WriteList());

    // Log1 comes after the untouched keys because the old numbered keys were removed before the
    // new one was written.
    EXPECT_EQ(ProfileSection(), (std::vector<std::pair<std::string, std::string>>{
                                    {"Workspace1", "/w/a.csw"}, {"Logbook", "keep"}, {"Log1", "/l/1.lmg"}}));
}

TEST_F(RecentList, DatabaseListHoldsOne) {
    CTwoRecentFileList dbs(0, kSection, "DB%d", 1);
    dbs.Add("/db/first.db");
    dbs.Add("/db/second.db");
    ASSERT_TRUE(dbs.WriteList());
    EXPECT_EQ(Entries(dbs), (std::vector<std::string>{"/db/second.db"}));
    EXPECT_EQ(GetProfileString(kSection, "DB1", ""), "/db/second.db");
    // Getting the default back shows that the key is absent, not merely empty.
    EXPECT_EQ(GetProfileString(kSection, "DB2", "none"), "none");
    EXPECT_EQ(dbs.GetRecentFolder(), "/db/");
}

TEST_F(RecentList, RecentFolder) {
    struct Case {
        const char* entry;
        const char* folder;
    } cases[] = {
        {"/home/u/logs/a.lmg", "/home/u/logs/"},
        {"bare.lmg", "bare.lmg"}, // no '/': the whole text
        {"/top.lmg", "/top.lmg"}, // the only '/' first: the whole text
        {"rel/dir/b.lmg", "rel/dir/"},
    };
    for (const Case& c : cases) {
        // The entry goes straight into the profile because Add would turn a relative path such as
        // bare.lmg into an absolute one.
        ASSERT_TRUE(WriteProfileString(kSection, "Log1", c.entry));
        CTwoRecentFileList logs(0, kSection, "Log%d", 4);
        logs.ReadList();
        EXPECT_EQ(logs.GetRecentFolder(), c.folder) << c.entry;
    }
    // Log1 is still in the same section, but the other key format does not pick it up.
    CTwoRecentFileList empty(0, kSection, "Workspace%d", 4);
    empty.ReadList();
    EXPECT_EQ(empty.GetRecentFolder(), "") << "nothing recorded";
}

TEST_F(RecentList, RecentFolderOtherThan) {
    const std::string own = "/cfg/Workspace/";
    CTwoRecentFileList ws(0, kSection, "Workspace%d", 4);
    EXPECT_EQ(ws.GetRecentFolderOtherThan(own), own) << "empty list";
    ws.Add("/mine/a.csw");
    ws.Add("/cfg/Workspace/b.csw");
    ws.Add("/cfg/Workspace/c.csw");
    // The order is c.csw, b.csw, a.csw. The first two lie in the given folder and are skipped, so
    // the third decides.
    EXPECT_EQ(ws.GetRecentFolderOtherThan(own), "/mine/");
    // Here the newest entry already differs from the given folder, so its own folder is the
    // answer.
    EXPECT_EQ(ws.GetRecentFolderOtherThan("/elsewhere/"), own);
    // Index 2 is /mine/a.csw, the one entry outside the folder; without it the function falls back
    // to its argument.
    ws.Remove(2);
    EXPECT_EQ(ws.GetRecentFolderOtherThan(own), own) << "every entry in the given folder";
}

TEST_F(RecentList, MenuItemsNumberFromOneAndDoubleAmpersands) {
    CTwoRecentFileList logs(0, kSection, "Log%d", 4);
    EXPECT_TRUE(logs.MenuItems(100, "/").empty());
    logs.Add("/b/R&D log.lmg");
    logs.Add("/a/first.lmg");
    // The ids count up from the first argument. A single ampersand marks the access key in a menu
    // text, so one that belongs to a file name is doubled.
    EXPECT_EQ(logs.MenuItems(100, "/nowhere"),
              (std::vector<RecentMenuItem>{{100, "&1 /a/first.lmg"}, {101, "&2 /b/R&&D log.lmg"}}));
    EXPECT_EQ(logs.MenuItems(7, "/a")[0], (RecentMenuItem{7, "&1 first.lmg"}))
        << "an entry in the current directory shows relative to it";

    // The tenth item of a list numbered from 1 gets &0; the numbers wrap.
    CTwoRecentFileList ten(0, kSection, "Log%d", 11);
    // Adding 11 first and 1 last puts /f/1 in front, so index n holds /f/(n+1) and the key digit
    // is (n+1) modulo 10.
    for (int i = 11; i >= 1; --i)
        ten.Add("/f/" + std::to_string(i));
    const std::vector<RecentMenuItem> items = ten.MenuItems(200, "");
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items[8], (RecentMenuItem{208, "&9 /f/9"}));
    EXPECT_EQ(items[9], (RecentMenuItem{209, "&0 /f/10"}));
    EXPECT_EQ(items[10], (RecentMenuItem{210, "&1 /f/11"}));

    // A list start of 4 shifts the shown number to 5, while the command id still begins at the
    // argument.
    CTwoRecentFileList shifted(4, kSection, "Log%d", 4);
    shifted.Add("/x.lmg");
    EXPECT_EQ(shifted.MenuItems(1, "")[0].text, "&5 /x.lmg") << "numbered after the list start";
}

TEST_F(RecentList, MenuStopsAtTheFirstEmptyEntry) {
    ASSERT_TRUE(WriteProfileString(kSection, "Log1", "/a.lmg"));
    // Log2 is missing on purpose: ReadList keeps the gap as an empty entry, and the menu ends
    // there although Log3 has a path.
    ASSERT_TRUE(WriteProfileString(kSection, "Log3", "/c.lmg"));
    CTwoRecentFileList logs(0, kSection, "Log%d", 4);
    logs.ReadList();
    EXPECT_EQ(logs.MenuItems(1, "").size(), 1u);
}

TEST_F(RecentList, DisplayNamesAreAbbreviatedKeepingTheFileName) {
    struct Case {
        const char* path;
        bool atLeastName;
        const char* shown;
    } cases[] = {
        {"/home/user/logs/a.lmg", true, "/home/user/logs/a.lmg"}, // fits
        {"/home/user/logs/2024/very/deep/capture.lmg", true, "/home/.../deep/capture.lmg"},
        {"/home/user/logs/deep/abcdefghijkl.lmg", true, "/home/.../abcdefghijkl.lmg"},
        {"/a_rather_long_first_folder/x/y/name.lmg", true, "name.lmg"}, // "/..." does not fit
        {"/home/a_file_name_that_is_far_too_long.lmg", true, "a_file_name_that_is_far_too_long.lmg"},
        {"/home/a_file_name_that_is_far_too_long.lmg", false, ""},
        {"logs/and/some/more/folders/x.lmg", true, "logs/.../more/folders/x.lmg"}, // relative
        {"/h/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9/abcdefghijkl.lmg", true,
         "/h/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9/abcdefghijkl.lmg"}, // 26 characters, 35 bytes
    };
    for (const Case& c : cases) {
        // The limit is 30 characters, not bytes. For capture.lmg the short form takes 26; putting
        // "/very" back would make 31, so that folder is dropped. If even the shortest form is too
        // long, the flag decides between the bare name, which may exceed the limit, and an empty
        // text.
        EXPECT_EQ(CTwoRecentFileList::AbbreviateName(c.path, 30, c.atLeastName), c.shown) << c.path;
    }
}

TEST_F(RecentList, RejectsAFormatWithoutOneNumber) {
    EXPECT_THROW(CTwoRecentFileList(0, kSection, "Log", 4), std::invalid_argument);
    EXPECT_THROW(CTwoRecentFileList(0, kSection, "Log%d%d", 4), std::invalid_argument);
    EXPECT_THROW(CTwoRecentFileList(0, kSection, "Log%s", 4), std::invalid_argument);
    // The format is valid here; it is the size of 0 that is refused.
    EXPECT_THROW(CTwoRecentFileList(0, kSection, "Log%d", 0), std::invalid_argument);
}
