// "Convert Caller Address" offscreen: locked and normal modes, the focus
// moving along full build-time fields, the build-time part of the path
// rewritten from the fields, one address converted through a DbgInfo
// database, and the "Convert all" choices handed to the document.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "CDlgConvertCallerAddr.h"
#include "DbgInfoDatabase.h"
#include "DbgInfoFileBuilder.h"
#include "TempDir.h"

namespace {

// Fixture for the caller-address dialog. Its hooks stand in for the document and record what the
// dialog hands over in converted, assertFiles, boxes and folder, while logOpen and derivedPath are
// the answers a test sets. The hooks capture this and read those members when called, so a test
// can change an answer between two conversions. Each test builds its dialog as a local, so the
// dialog is gone before the hooks and the database are.
class ConvertCallerAddrTest : public ::testing::Test {
protected:
    ConvertCallerAddrTest() {
        hooks.database = &database;
        hooks.logOpen = [this] { return logOpen; };
        // An empty derivedPath plays the failing trace: the hook returns false and gives a reason.
        // Any other text counts as success, even when no such file exists. The counter shows
        // whether the dialog asked at all.
        hooks.derivePath = [this](std::string& path, std::string& error) {
            ++derived;
            path = derivedPath;
            error = derivedPath.empty() ? "Failed to get DbgInfo DB path from SYS trace." : "";
            return !derivedPath.empty();
        };
        // One string per call keeps path and choices together, so a single comparison checks them:
        // "<path> ps sys" means both boxes were ticked.
        hooks.convertAll = [this](const std::string& path, bool ps, bool sys) {
            converted.push_back(path + (ps ? " ps" : "") + (sys ? " sys" : ""));
        };
        // The parameter hides the member of the same name, hence this->folder.
        hooks.setDbgInfoFolder = [this](const std::string& folder) { this->folder = folder; };
        hooks.setAssertFileName = [this](const std::string& file) { assertFiles.push_back(file); };
        hooks.showMessage = [this](const std::string& text) { boxes.push_back(text); };
    }
    // Finds a control by its object name, the resource id in decimal. An id without such a control
    // gives null, which the tests would dereference.
    QLineEdit* Edit(CDlgConvertCallerAddr& d, int id) { return d.findChild<QLineEdit*>(QString::number(id)); }
    QCheckBox* Box(CDlgConvertCallerAddr& d, int id) { return d.findChild<QCheckBox*>(QString::number(id)); }
    // A database file whose name carries the builder's build time.
    std::string WriteDatabase(const std::string& name) {
        // The one function and its source range both hold 0x1A2B, the address the tests convert,
        // and neither holds 0x10, the one used for a miss. The write is checked with EXPECT
        // because gtest's ASSERT macros can't be used in a function that returns a value.
        DbgInfoFileBuilder b;
        b.Fn("main", 0x1A00, 0x1B00).Src("main.c", {{0x1A00, 0x1AFF}});
        const std::string path = dir.File(name);
        EXPECT_TRUE(WriteWholeFile(path, b.Bytes()));
        return path;
    }

    TempDir dir;
    DbgInfoDatabase database;
    ConvertCallerAddrHooks hooks;
    bool logOpen = true;
    int derived = 0;
    std::string derivedPath;
    std::string folder;
    std::vector<std::string> converted, assertFiles, boxes;
};

TEST_F(ConvertCallerAddrTest, LockedModeTakesTheBuildFieldsAway) {
    // The "Convert all" boxes need both an unlocked dialog and an open log, while the build fields
    // depend on the lock alone: with the log closed and no lock, the fields stay enabled and only
    // the two boxes go grey.
    struct Case {
        bool locked;
        bool logOpen;
        bool fields;
        bool all;
    } cases[] = {{true, true, false, false}, {false, true, true, true}, {false, false, true, false}};
    for (const Case& c : cases) {
        // Set before the dialog is built, so the hook gives this case's answer whenever the dialog
        // asks, in its constructor or later.
        logOpen = c.logOpen;
        CDlgConvertCallerAddr d(hooks);
        d.SetBuildInfo("2010", "09", "30", "14", "03", "1A2B", true, c.locked, "");
        for (int id : {CDlgConvertCallerAddr::IDC_YEAR, CDlgConvertCallerAddr::IDC_MONTH, CDlgConvertCallerAddr::IDC_DAY,
                       CDlgConvertCallerAddr::IDC_HOUR, CDlgConvertCallerAddr::IDC_MINUTE,
                       CDlgConvertCallerAddr::IDC_ADDRESS})
            EXPECT_EQ(Edit(d, id)->isEnabled(), c.fields) << id;
        EXPECT_EQ(Box(d, CDlgConvertCallerAddr::IDC_NO_AUTO_CONVERT)->isEnabled(), c.fields);
        EXPECT_EQ(Box(d, CDlgConvertCallerAddr::IDC_ALL_PS)->isEnabled(), c.all);
        EXPECT_EQ(Box(d, CDlgConvertCallerAddr::IDC_ALL_SYS)->isEnabled(), c.all);
        // The seventh argument of SetBuildInfo comes back here in locked mode too, though the
        // check box itself is disabled then. The path stays editable in each case because a locked
        // dialog still needs one.
        EXPECT_TRUE(d.AutoConvertDisabled());
        EXPECT_TRUE(Edit(d, CDlgConvertCallerAddr::IDC_PATH)->isEnabled());
    }
}

TEST_F(ConvertCallerAddrTest, FullFieldsMoveTheFocusOn) {
    CDlgConvertCallerAddr d(hooks);
    d.SetBuildInfo("", "", "", "", "", "", false, false, "");
    d.show();
    d.activateWindow();
    // hasFocus is true only in the active window, so without this wait the checks below could fail
    // for reasons outside the dialog.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    const int order[] = {CDlgConvertCallerAddr::IDC_YEAR, CDlgConvertCallerAddr::IDC_MONTH,
                         CDlgConvertCallerAddr::IDC_DAY,  CDlgConvertCallerAddr::IDC_HOUR,
                         CDlgConvertCallerAddr::IDC_MINUTE, CDlgConvertCallerAddr::IDC_ADDRESS};
    Edit(d, CDlgConvertCallerAddr::IDC_YEAR)->setFocus();
    QTest::keyClicks(Edit(d, CDlgConvertCallerAddr::IDC_YEAR), "201");
    EXPECT_TRUE(Edit(d, CDlgConvertCallerAddr::IDC_YEAR)->hasFocus()) << "not full yet";
    // The first text is the year's missing fourth digit: "201" plus "0" fills the field. There are
    // five texts for six fields, so order[i + 1] ends at the address, which gets the focus after
    // the minute.
    const char* texts[] = {"0", "09", "30", "14", "03"};
    for (int i = 0; i < 5; ++i) {
        QTest::keyClicks(Edit(d, order[i]), texts[i]);
        EXPECT_TRUE(Edit(d, order[i + 1])->hasFocus()) << i;
    }
    // The next field's text is selected, so typing replaces it.
    Edit(d, CDlgConvertCallerAddr::IDC_DAY)->setText("31");
    Edit(d, CDlgConvertCallerAddr::IDC_MONTH)->setFocus();
    // The month already holds "09" from the loop; selecting it lets "11" replace it and fill the
    // field again.
    Edit(d, CDlgConvertCallerAddr::IDC_MONTH)->selectAll();
    QTest::keyClicks(Edit(d, CDlgConvertCallerAddr::IDC_MONTH), "11");
    EXPECT_TRUE(Edit(d, CDlgConvertCallerAddr::IDC_DAY)->hasFocus());
    EXPECT_EQ(Edit(d, CDlgConvertCallerAddr::IDC_DAY)->selectedText(), "31");
}

TEST_F(ConvertCallerAddrTest, BuildTimePartOfThePathFollowsTheFields) {
    // Sixteen characters, the length of the build time it replaces. A tail such as "_a_bc_d" adds
    // seven, which gives the 23 of the length rule below. In "2010_09_30_14_03_a_bc_d", exactly 23
    // long, cutting the last 16 leaves "2010_09" with the new time put straight after it. A path
    // of just 16 characters gives an empty result, while one of 17 keeps its first character.
    const std::string time = "2011_01_02_03_04";
    const struct Case {
        std::string path;
        std::string rewritten;
    } cases[] = {
        {"/d/DbgInfo_P_V1_2_2010_09_30_14_03", "/d/DbgInfo_P_V1_2_" + time},
        {"/d/DbgInfo_P_V1_2_2010_09_30_14_03_a_bc_d", "/d/DbgInfo_P_V1_2_" + time + "_a_bc_d"},
        {"/DbgInfo_2010_09_30_14_03_a_bc_d", "/DbgInfo_" + time + "_a_bc_d"},
        // The tail needs a path longer than 23 characters; a shorter one loses its last 16.
        {"2010_09_30_14_03_a_bc_d", "2010_09" + time},
        {"x2010_09_30_14_03", "x" + time},
        {"2010_09_30_14_03", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDlgConvertCallerAddr::RewriteBuildTime(c.path, time), c.rewritten) << c.path;
}

TEST_F(ConvertCallerAddrTest, ConvertLooksTheAddressUpInTheRewrittenDatabase) {
    const std::string path = WriteDatabase(DbgInfoFileBuilder().FileName() + "_a_bc_d");
    CDlgConvertCallerAddr d(hooks);
    d.SetBuildInfo("2010", "09", "30", "14", "03", "1A2B", false, false, "");
    // The path names another build time: the fields decide.
    d.SetPath(dir.File("DbgInfo_P_V1_2_2012_12_12_12_12_a_bc_d"));
    QTest::mouseClick(d.findChild<QPushButton*>(QString::number(CDlgConvertCallerAddr::IDC_CONVERT)), Qt::LeftButton);
    EXPECT_EQ(d.Path(), path);
    // 0x1A2B lies in main's range from 0x1A00 and in the main.c range up to 0x1AFF. The address is
    // typed without a prefix here and with "0x" below; both are accepted.
    EXPECT_EQ(d.ResultText(), "File: main.c, Function: main");
    EXPECT_EQ(folder, dir.Path());
    EXPECT_EQ(assertFiles, std::vector<std::string>{"main.c"});
    // No match: no file for the console.
    Edit(d, CDlgConvertCallerAddr::IDC_ADDRESS)->setText("0x10");
    d.OnConvert();
    EXPECT_EQ(d.ResultText(), "File: N/A, Function: N/A");
    EXPECT_EQ(assertFiles.size(), 1u);
    // A failure shows its reason.
    Edit(d, CDlgConvertCallerAddr::IDC_YEAR)->setText("2009");
    d.OnConvert();
    // d.Path() is read after the conversion, so the expected text names the path already rewritten
    // to 2009, for which no file was written.
    EXPECT_EQ(d.ResultText(), "The DbgInfo DB doesn't exist!\r\nThe file path: " + d.Path());
}

TEST_F(ConvertCallerAddrTest, ConvertAllHandsTheDatabaseToTheDocument) {
    const std::string path = WriteDatabase(DbgInfoFileBuilder().FileName());
    CDlgConvertCallerAddr d(hooks);
    d.SetBuildInfo("2010", "09", "30", "14", "03", "", false, false, "");
    // click() does nothing on a disabled box, so this relies on logOpen being true and the dialog
    // unlocked. Once a box is ticked the single address no longer matters and its field is
    // disabled.
    Box(d, CDlgConvertCallerAddr::IDC_ALL_PS)->click();
    EXPECT_FALSE(Edit(d, CDlgConvertCallerAddr::IDC_ADDRESS)->isEnabled());
    d.SetPath(dir.File("DbgInfo_P_V1_2_2012_12_12_12_12"));
    d.OnConvert();
    EXPECT_EQ(converted, std::vector<std::string>{path + " ps"});
    // A build field left empty: the path comes from the log's system trace.
    Edit(d, CDlgConvertCallerAddr::IDC_MINUTE)->clear();
    Box(d, CDlgConvertCallerAddr::IDC_ALL_SYS)->click();
    d.OnConvert();
    // Exactly one call: the earlier conversion, with its build fields full, rewrote the path
    // itself and did not ask the hook.
    EXPECT_EQ(derived, 1);
    EXPECT_EQ(d.ResultText(), "Failed to get DbgInfo DB path from SYS trace.");
    derivedPath = path;
    d.OnConvert();
    EXPECT_EQ(converted.back(), path + " ps sys");
    // The hook succeeds but names a file that isn't there. The dialog checks for it before calling
    // convertAll, so converted keeps its two entries.
    derivedPath = path + "x";
    d.OnConvert();
    EXPECT_EQ(d.ResultText(), "The DbgInfo DB doesn't exist!\r\nThe file path: " + path + "x");
    EXPECT_EQ(converted.size(), 2u);
    Box(d, CDlgConvertCallerAddr::IDC_ALL_PS)->click();
    Box(d, CDlgConvertCallerAddr::IDC_ALL_SYS)->click();
    EXPECT_TRUE(Edit(d, CDlgConvertCallerAddr::IDC_ADDRESS)->isEnabled());
}

TEST_F(ConvertCallerAddrTest, LockedConvertChecksThePathAndCloses) {
    const std::string prompt = "Please input DbgInfo DB path for P_V1_2";
    CDlgConvertCallerAddr d(hooks);
    d.SetBuildInfo("2010", "09", "30", "14", "03", "1A2B", false, true, prompt);
    d.OnConvert();
    EXPECT_EQ(boxes, std::vector<std::string>{prompt});
    // The year differs from the 2010 in the build fields, so a second message appears and the
    // dialog is not accepted.
    d.SetPath("/d/DbgInfo_P_V1_2_2011_09_30_14_03");
    d.OnConvert();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_NE(d.result(), QDialog::Accepted);
    // The test creates no file of this name; a path whose build time agrees with the fields is
    // enough to accept the dialog.
    d.SetPath("/d/DbgInfo_P_V1_2_2010_09_30_14_03");
    d.OnConvert();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // With an empty prompt the dialog falls back to its own text for a missing path.
    CDlgConvertCallerAddr plain(hooks);
    plain.SetBuildInfo("2010", "09", "30", "14", "03", "1A2B", false, true, "");
    plain.OnConvert();
    EXPECT_EQ(boxes.back(), CDlgConvertCallerAddr::kNoPathText);
}

TEST_F(ConvertCallerAddrTest, ChosenFileMustBeADbgInfoDatabase) {
    CDlgConvertCallerAddr d(hooks);
    d.SetPath("/old/DbgInfo_x");
    // "DbgInfo" occurs only in the folder here, so the check must look at the file name and not at
    // the whole path. A refused choice leaves the old path in place.
    d.OnFileChosen("/d/DbgInfo/other_file");
    EXPECT_EQ(boxes, std::vector<std::string>{"The file name is not correct."});
    EXPECT_EQ(d.Path(), "/old/DbgInfo_x");
    d.OnFileChosen("/d/DbgInfo_P_V1_2_2010_09_30_14_03");
    EXPECT_EQ(d.Path(), "/d/DbgInfo_P_V1_2_2010_09_30_14_03");
}

} // namespace
