/*
 * Checks where the program keeps its settings, its files and its runtime folder. The program
 * folder is state shared by the whole process, so a test that points it at a TempDir ends with
 * ResetProgramFolder, which keeps later tests off a folder that is gone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "ProgramFolder.h"
#include "TempDir.h"

TEST(ProgramFolder, LivesUnderTheUsersConfigFolder) {
    ResetProgramFolder();
    const std::string folder = GetProgramFolder();
    // XDG_CONFIG_HOME must be set for this run: building a std::string from a null getenv result
    // is undefined.
    EXPECT_EQ(folder, std::string(std::getenv("XDG_CONFIG_HOME")) + "/Korvane/Lumbrix");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(ProgramFilePath("Workspace\\!Default_offline.csw"), folder + "/Workspace/!Default_offline.csw");
}

TEST(ProgramFolder, ProfileValuesPersistInProfileIni) {
    TempDir dir;
    SetProgramFolder(dir.Path());
    // Nothing is stored yet, so the fallback 4 comes back.
    EXPECT_EQ(GetProfileInt("Recent File List", "Count", 4), 4);
    ASSERT_TRUE(WriteProfileString("Recent File List", "Log1", "/tmp/a.lmg"));
    ASSERT_TRUE(WriteProfileInt("Settings", "Mode", 3));
    // Written as "Recent File List" and "Log1": the lookup ignores case.
    EXPECT_EQ(GetProfileString("recent file list", "log1", ""), "/tmp/a.lmg");
    EXPECT_EQ(GetProfileInt("Settings", "Mode", 0), 3);
    EXPECT_TRUE(std::filesystem::exists(dir.File("profile.ini")));
    ResetProgramFolder();
}

TEST(ProgramFolder, FindProgramFileLooksInTheProgramFolderOnly) {
    TempDir dir;
    SetProgramFolder(dir.Path());
    EXPECT_EQ(FindProgramFile("Sound.ini"), "");
    ASSERT_TRUE(WriteWholeFile(dir.File("Sound.ini"), "[s]\n"));
    EXPECT_EQ(FindProgramFile("Sound.ini"), dir.File("Sound.ini"));
    ResetProgramFolder();
}

TEST(ProgramFolder, RuntimeFolderIsPrivate) {
    const std::string folder = GetRuntimeFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
