/*
 * Drives small Qt dialogs through their own controls: a test fills the fields, calls accept() or
 * clicks a button, then looks at the recorded message boxes, at whether the dialog is still
 * visible and at the value its getter returns. Many tests walk a table of cases and build a new
 * dialog per row, so one row's input can't reach the next. A refused value shows up as a box text
 * plus a dialog that stays open. The target capabilities and the program folder are shared by the
 * whole process, so the tests that set them put them back before they end.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

#include "CCompareDlg.h"
#include "CCompareIndexDlg.h"
#include "CConfigSPDlg.h"
#include "CDBWarningDlg.h"
#include "CDialogKdwpPort.h"
#include "CDlgAdjustLocaltime.h"
#include "CDlgAutoSaveNotify.h"
#include "CDlgChangeGpsBaudRate.h"
#include "CDlgConvType.h"
#include "CDlgPartialLogging.h"
#include "CDlgPostProcess.h"
#include "CDlgRegisterWindow.h"
#include "CDlgSetExportFilterName.h"
#include "DialogTestSupport.h"
#include "FakeTargetActions.h"
#include "MainWindowSpy.h"
#include "ProgramFolder.h"
#include "QtTestEnvironment.h"
#include "TargetCapability.h"
#include "TempDir.h"

namespace {

using Texts = std::vector<std::string>;

// ------------------------------------------------------- CCompareIndexDlg

TEST(CCompareIndexDlgTest, OffersOneRangePerFiftyMessages) {
    // The last range is cut off at the message count. 100 messages give exactly two ranges with no
    // empty third one, 120 end in "101 - 120", and 51 still get a second range, "51 - 51", for the
    // single message left over.
    struct Case {
        int count;
        Texts items;
    } cases[] = {
        {100, {"1 - 50", "51 - 100"}},
        {120, {"1 - 50", "51 - 100", "101 - 120"}},
        {51, {"1 - 50", "51 - 51"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        CCompareIndexDlg dlg;
        dlg.SetMessageCount(c.count);
        // Before the dialog is shown no block is chosen, which reads as -1. Showing it fills the
        // list and selects the first range, so the same getter then gives 0 without accept().
        EXPECT_EQ(dlg.ChosenBlock(), -1);
        dlg.show();
        Texts items;
        for (int i = 0; i < dlg.Ranges()->count(); ++i)
            items.push_back(dlg.Ranges()->itemText(i).toStdString());
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(dlg.ChosenBlock(), 0);
        // The block is the zero-based position in the list: the last of the three ranges for 120
        // messages is block 2.
        dlg.Ranges()->setCurrentIndex(dlg.Ranges()->count() - 1);
        dlg.accept();
        EXPECT_EQ(dlg.ChosenBlock(), static_cast<int>(c.items.size()) - 1);
    }
}

// ---------------------------------------------------- CDlgAdjustLocaltime

FileTime Time(uint16_t y, uint16_t mo, uint16_t d, uint16_t h, uint16_t mi, uint16_t s, uint16_t ms) {
    // Builds the expected times through the same SystemTime to FileTime conversion, so the tables
    // can be written as calendar dates. Use real dates here, since the table below keeps 0 for a
    // dialog that stays open.
    SystemTime st;
    st.year = y;
    st.month = mo;
    st.day = d;
    st.hour = h;
    st.minute = mi;
    st.second = s;
    st.milliseconds = ms;
    FileTime ft = 0;
    SystemTimeToFileTime(st, &ft);
    return ft;
}

// The order of the messages comes from the dialog and not from the order of the edits: the second
// row empties the hour first, yet the month is reported first. One accept() reports each bad field
// with its own box. The conversion to a file time comes after the field checks, so day 31 of April
// passes as a day and then fails with a single conversion message.
TEST(CDlgAdjustLocaltimeTest, FieldsAreCheckedInOrderWithTheirMessages) {
    // The edits are laid over the time the dialog starts with, and fields not listed keep their
    // shown value. The boxes must match in number and order, not just in content.
    struct Case {
        const char* name;
        std::vector<std::pair<LocalTimeField, const char*>> edits;
        Texts boxes;
        FileTime result; // 0: the dialog stays open
    } cases[] = {
        {"unchanged", {}, {}, Time(2020, 4, 15, 10, 20, 30, 400)},
        {"empty hour and month 13",
         {{kFieldHour, ""}, {kFieldMonth, "13"}},
         {"Please enter integer between 1 ~ 12 in month", "Please enter hour"},
         0},
        {"day 31 of April", {{kFieldDay, "31"}}, {"Failed to convert to file name"}, 0},
        {"29 February of a leap year",
         {{kFieldMonth, "2"}, {kFieldDay, "29"}},
         {},
         Time(2020, 2, 29, 10, 20, 30, 400)},
        {"year bounds",
         {{kFieldYear, "30288"}, {kFieldMillisecond, "1000"}},
         {"Please enter integer between 1601 ~ 30287 in year",
          "Please enter integer between 0 ~ 999 in milliesecond"},
         0},
        {"not a number", {{kFieldMinute, "x5"}}, {"Please enter integer between 0 ~ 59 in minute"}, 0},
        {"empty everything but the year",
         {{kFieldHour, ""},
          {kFieldMinute, ""},
          {kFieldSecond, ""},
          {kFieldMillisecond, ""},
          {kFieldMonth, ""},
          {kFieldDay, ""}},
         {"Please enter month", "Please enter day", "Please enter hour", "Please enter minute",
          "Please enter second", "Please enter milliesecond"},
         0},
    };
    // The start date is picked up by several rows: April has 30 days, so changing the day alone to
    // 31 makes an impossible date, and 2020 is a leap year, so 29 February is accepted. Changing
    // this date means working out those rows again.
    const FileTime shown = Time(2020, 4, 15, 10, 20, 30, 400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row and before accept(), so it holds the texts of this row alone.
        RecordedBoxes boxes;
        CDlgAdjustLocaltime dlg(shown);
        dlg.show();
        // The fields show plain numbers without leading zeros: April is "4", not "04".
        EXPECT_EQ(dlg.Field(kFieldMillisecond)->text(), "400");
        EXPECT_EQ(dlg.Field(kFieldMonth)->text(), "4");
        for (const auto& [field, text] : c.edits)
            dlg.Field(field)->setText(text);
        dlg.accept();
        EXPECT_EQ(boxes.texts, c.boxes);
        EXPECT_EQ(dlg.isVisible(), c.result == 0);
        // A refused accept() must leave the stored time alone, so for rows with result 0 the
        // getter is compared with the time given to the constructor.
        EXPECT_EQ(dlg.Time(), c.result ? c.result : shown);
    }
}

// ------------------------------------------------------------ CConfigSPDlg

TEST(CConfigSPDlgTest, SetChecksTheValuesAndReportsTheResult) {
    // The first three rows are refused before the engine is called. Two zeros get their own
    // message, ahead of the range message that a zero threshold gets with interval 5. An interval
    // of 0 is accepted when the threshold is in range, as in 50/0. The other rows show that the
    // status picks the text: an answer of true with status 3 is still reported as a failure.
    struct Case {
        const char* threshold;
        const char* interval;
        bool ok;
        int status;
        Texts calls;
        const char* text;
    } cases[] = {
        {"0", "5", true, 0, {}, "buffer size should be 1~100."},
        {"0", "0", true, 0, {}, "buffer size or time can't be 0."},
        {"101", "5", true, 0, {}, "buffer size should be 1~100."},
        {"50", "0", true, 0, {"sp 50 0"}, "Config smart phone succeeded."},
        {"50",
         "10",
         true,
         3,
         {"sp 50 10"},
         "Config smart phone failed. Can't to send command.\r\nPlease see [View] -> [Lumbrix "
         "information].\r\n"},
        {"25",
         "10",
         false,
         1,
         {"sp 25 10"},
         "Config smart phone failed. Received wrong report data.\r\nPlease see the return_code in [View] -> "
         "[Lumbrix information].\r\n"},
        {"25",
         "10",
         false,
         2,
         {"sp 25 10"},
         "Config smart phone failed. Timeout. The operation may be not successful.\r\nPlease set filter all "
         "off "
         "and try again.\r\n"},
    };
    // Must be set before the dialog is shown: without this capability the Set button is disabled,
    // and click() on a disabled button does nothing.
    TargetCapability::Global().Set(TargetCapability::kSpConfigSupport);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.threshold) + "/" + c.interval);
        RecordedBoxes boxes;
        FakeTargetActions engine;
        // The engine's answer has to be in place before the click, because the result is checked
        // straight after it.
        engine.Answer(c.ok, c.status);
        std::vector<std::string> notes;
        CConfigSPDlg dlg;
        dlg.SetEngine(&engine);
        // The callback writes to notes by reference. notes is declared before dlg and so outlives
        // it.
        dlg.SetLogLumInfo([&](const std::string& t) { notes.push_back(t); });
        dlg.show();
        dlg.Control<QLineEdit>(CConfigSPDlg::IDC_THRESHOLD)->setText(c.threshold);
        dlg.Control<QLineEdit>(CConfigSPDlg::IDC_INTERVAL)->setText(c.interval);
        dlg.Control<QPushButton>(CConfigSPDlg::IDC_SET)->click();
        // A call is recorded as "sp", threshold, interval. An empty list proves that refused
        // values did not reach the engine.
        EXPECT_EQ(engine.calls, c.calls);
        EXPECT_EQ(boxes.texts, Texts{c.text});
        // The result goes to the log as well as to the box, but only once a command was tried.
        // Refused input gives a box and no log entry.
        EXPECT_EQ(notes, c.calls.empty() ? Texts{} : Texts{c.text});
        // Set does not close the dialog, not even after success.
        EXPECT_TRUE(dlg.isVisible());
    }
    // The capability set is global and would carry over into later tests. The checks above are
    // EXPECTs, which don't leave the test early, so a failed one still gets here.
    TargetCapability::Global().Clear();
}

TEST(CConfigSPDlgTest, WithoutTheTargetFeatureNothingCanBeSet) {
    // Cleared here too, so the result does not depend on which tests ran before.
    TargetCapability::Global().Clear();
    CConfigSPDlg dlg;
    dlg.show();
    EXPECT_FALSE(dlg.Control<QPushButton>(CConfigSPDlg::IDC_SET)->isEnabled());
    EXPECT_FALSE(dlg.Control<QLineEdit>(CConfigSPDlg::IDC_THRESHOLD)->isEnabled());
    EXPECT_FALSE(dlg.Control<QLineEdit>(CConfigSPDlg::IDC_INTERVAL)->isEnabled());
}

// --------------------------------------------------------- CDlgPostProcess

TEST(CDlgPostProcessTest, ARangeMustNotEndBeforeItStarts) {
    // The order of the two numbers matters only when the range box is ticked: 10 and 5 pass
    // without it and are refused with it. Equal ends make a valid range. Text that is not a number
    // is refused even with the box off.
    struct Case {
        const char* first;
        const char* last;
        bool range;
        Texts boxes;
        bool closes;
    } cases[] = {
        {"10", "5", false, {}, true},
        {"10", "5", true, {"Wrong range."}, false},
        {"5", "5", true, {}, true},
        {"a", "5", false, {"Please enter an integer."}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "~" + c.last);
        RecordedBoxes boxes;
        CDlgPostProcess dlg;
        dlg.show();
        dlg.Control<QLineEdit>(CDlgPostProcess::IDC_FIRST)->setText(c.first);
        dlg.Control<QLineEdit>(CDlgPostProcess::IDC_LAST)->setText(c.last);
        dlg.Control<QCheckBox>(CDlgPostProcess::IDC_SET_RANGE)->setChecked(c.range);
        dlg.accept();
        EXPECT_EQ(boxes.texts, c.boxes);
        EXPECT_EQ(dlg.isVisible(), !c.closes);
        // The flag is read only for rows that close, as a refused accept() has no result to check.
        if (c.closes) {
            EXPECT_EQ(dlg.RangeFlag(), c.range ? 1 : 0);
        }
    }
}

// -------------------------------------------------- CDlgSetExportFilterName

TEST(CDlgSetExportFilterNameTest, TheKindDecidesWhatOkNeeds) {
    TempDir dir;
    // Has to come before the bin button is clicked, because the bin path is built from this
    // folder.
    SetProgramFolder(dir.Path());
    RecordedBoxes boxes;
    CDlgSetExportFilterName dlg;
    dlg.show();
    auto* name = dlg.Control<QLineEdit>(CDlgSetExportFilterName::IDC_NAME);
    auto* path = dlg.Control<QLineEdit>(CDlgSetExportFilterName::IDC_PATH);
    EXPECT_TRUE(dlg.Control<QRadioButton>(CDlgSetExportFilterName::IDC_INI)->isChecked());
    // ini: a name, then a path.
    dlg.accept();
    path->setText("/tmp/out.ini");
    name->setText("mine");
    // With the name filled and the path emptied, the second accept() gets past the name check and
    // stops at the path. Each accept() adds one box, hence the two texts below.
    path->clear();
    dlg.accept();
    EXPECT_EQ(boxes.texts, (Texts{"Invalid filter name.", "Invalid output path."}));
    EXPECT_TRUE(dlg.isVisible());
    // bin: the name is not needed and the file goes to the program folder.
    name->clear();
    // click() acts like a user's press and emits clicked(), which setChecked() would not do.
    dlg.Control<QRadioButton>(CDlgSetExportFilterName::IDC_BIN)->click();
    EXPECT_FALSE(name->isEnabled());
    EXPECT_EQ(path->text().toStdString(), dir.File("lumbrix_filter.bin"));
    dlg.accept();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.Kind(), 1);
    EXPECT_EQ(dlg.OutputPath(), dir.File("lumbrix_filter.bin"));
    // Still the two boxes from the ini part: accepting bin with an empty name raised none.
    EXPECT_EQ(boxes.texts.size(), 2u);
    // Back to ini: the name can be typed again and the path starts empty.
    dlg.show();
    // The name and path pointers were fetched before the dialog closed, so this part relies on the
    // controls outliving a hide and a new show.
    dlg.Control<QRadioButton>(CDlgSetExportFilterName::IDC_INI)->click();
    EXPECT_TRUE(name->isEnabled());
    EXPECT_EQ(path->text(), "");
    // The folder setting is global while dir ends with this test, so later tests must not be left
    // pointing at it.
    ResetProgramFolder();
}

TEST(CDlgSetExportFilterNameTest, BrowseSuggestsAFileForTheKind) {
    TempDir dir;
    ScriptedChooser chooser;
    std::vector<QString> suggested;
    std::vector<bool> confirms;
    // Plays the user in the file dialog: notes what was suggested, picks a file and accepts. The
    // cast to a reference throws if some other kind of dialog turns up, so that can't pass
    // unnoticed.
    auto remember = [&](QDialog& d) {
        auto& fd = dynamic_cast<QFileDialog&>(d);
        // Keeps just the part after the last slash, so the test does not depend on the folder
        // suggested. value(0) gives an empty string if nothing was preselected.
        suggested.push_back(fd.selectedFiles().value(0).section('/', -1));
        // The Qt option is a negative one, so it is inverted: true means the user is asked before
        // a file is overwritten.
        confirms.push_back(!fd.testOption(QFileDialog::DontConfirmOverwrite));
        fd.selectFile(QString::fromStdString(dir.File("chosen.x")));
        return int(QDialog::Accepted);
    };
    // One answer is queued for each of the two OnBrowse() calls below.
    chooser.Then(remember);
    chooser.Then(remember);
    CDlgSetExportFilterName dlg;
    dlg.show();
    dlg.Control<QLineEdit>(CDlgSetExportFilterName::IDC_NAME)->setText("night");
    dlg.OnBrowse();
    EXPECT_EQ(dlg.Control<QLineEdit>(CDlgSetExportFilterName::IDC_PATH)->text().toStdString(),
              dir.File("chosen.x"));
    // After the switch to bin the typed name "night" no longer shapes the suggestion, which
    // becomes the fixed bin name.
    dlg.OnChooseBin();
    dlg.OnBrowse();
    EXPECT_EQ(suggested, (std::vector<QString>{"night.ini", "lumbrix_filter.bin"}));
    // Choosing an ini file does not ask about overwriting, choosing a bin file does.
    EXPECT_EQ(confirms, (std::vector<bool>{false, true}));
}

// ------------------------------------------------------ CDlgPartialLogging

TEST(CDlgPartialLoggingTest, GetValuePacksTheChoice) {
    // Local sets 0x80, peer sets 0x40 and the size index sits in the bits from 3 up. With local,
    // peer and index 7 that makes 0x80 + 0x40 + 0x38 = 0xF8. Index 7 is the highest that fits,
    // since 8 << 3 would be the peer bit. Index -1 stands for "All" and gives 0 even with both
    // boxes ticked.
    struct Case {
        int local, peer, sizeIndex;
        int value;
    } cases[] = {
        {1, 1, -1, 0},                     // "All"
        {1, 0, 0, 0x80},                   // "16"
        {0, 1, 2, 0x40 | (2 << 3)},        // "64"
        {1, 1, 7, 0x80 | 0x40 | (7 << 3)}, // "2048"
        {0, 0, 3, 3 << 3},
    };
    for (const Case& c : cases) {
        CDlgPartialLogging dlg;
        dlg.SetValues(c.local, c.peer, c.sizeIndex, 1, 1);
        dlg.show();
        dlg.accept();
        EXPECT_EQ(dlg.GetValue(), c.value) << c.local << c.peer << c.sizeIndex;
    }
}

TEST(CDlgPartialLoggingTest, ResetChoosesAllAndDisallowedBoxesAreDisabled) {
    CDlgPartialLogging dlg;
    // The last two arguments say whether the local and the peer box may be used; here local may
    // not. Size index 4 is 16 << 4 = 256, in step with 0 for 16 and 7 for 2048.
    dlg.SetValues(1, 1, 4, 0, 1);
    dlg.show();
    EXPECT_FALSE(dlg.Control<QCheckBox>(CDlgPartialLogging::IDC_LOCAL)->isEnabled());
    EXPECT_TRUE(dlg.Control<QCheckBox>(CDlgPartialLogging::IDC_PEER)->isEnabled());
    EXPECT_EQ(dlg.Control<QComboBox>(CDlgPartialLogging::IDC_SIZE)->currentText(), "256");
    dlg.Control<QPushButton>(CDlgPartialLogging::IDC_RESET)->click();
    EXPECT_EQ(dlg.Control<QComboBox>(CDlgPartialLogging::IDC_SIZE)->currentText(), "All");
    EXPECT_FALSE(dlg.Control<QCheckBox>(CDlgPartialLogging::IDC_PEER)->isChecked());
    dlg.accept();
    // Reset leaves "All" chosen, which packs to 0.
    EXPECT_EQ(dlg.GetValue(), 0);
}

// ------------------------------------------- numbers refused by their range

TEST(NumberDialogsTest, PortAndBaudRateAreRefusedOutsideTheirRanges) {
    // Two checks with different texts: the text must first be a number of the right kind, then lie
    // in the range. So "-1" fails as not unsigned, while 0 and 65536 fail the range. Spaces around
    // the number are accepted.
    struct Case {
        const char* text;
        const char* box; // empty: accepted
    } ports[] = {
        {"0", "Please enter an integer between 1 and 65535."},
        {"1", ""},
        {"65535", ""},
        {"65536", "Please enter an integer between 1 and 65535."},
        {"99999", "Please enter an integer between 1 and 65535."},
        {"-1", "Please enter an unsigned integer."},
        {"80a", "Please enter an unsigned integer."},
        {" 8080 ", ""},
    };
    for (const Case& c : ports) {
        SCOPED_TRACE(c.text);
        RecordedBoxes boxes;
        CDialogKdwpPort dlg;
        dlg.show();
        dlg.Control<QLineEdit>(CDialogKdwpPort::IDC_PORT)->setText(c.text);
        dlg.accept();
        // *c.box is the first character of the expected text, so an empty string means that no box
        // may appear.
        EXPECT_EQ(boxes.texts, *c.box ? Texts{c.box} : Texts{});
        EXPECT_EQ(dlg.isVisible(), *c.box != 0);
        if (!*c.box) {
            // stoul skips leading spaces and stops at the trailing one, so " 8080 " is compared as
            // 8080.
            EXPECT_EQ(dlg.Port(), static_cast<uint32_t>(std::stoul(c.text)));
        }
    }
    // Unlike the port, a rate of 0 is accepted, and the upper bound 1500000 itself still passes.
    const Case rates[] = {
        {"4800", ""},
        {"0", ""},
        {"1500000", ""},
        {"1500001", "Please enter an integer between 0 and 1500000."},
        {"fast", "Please enter an integer."},
    };
    for (const Case& c : rates) {
        SCOPED_TRACE(c.text);
        RecordedBoxes boxes;
        CDlgChangeGpsBaudRate dlg;
        dlg.SetBaudRate(4800);
        dlg.show();
        EXPECT_EQ(dlg.Control<QLineEdit>(CDlgChangeGpsBaudRate::IDC_BAUD_RATE)->text(), "4800");
        dlg.Control<QLineEdit>(CDlgChangeGpsBaudRate::IDC_BAUD_RATE)->setText(c.text);
        dlg.accept();
        EXPECT_EQ(boxes.texts, *c.box ? Texts{c.box} : Texts{});
    }
}

// ------------------------------------------------------- modeless notices

TEST(NoticeDialogsTest, TheDatabaseWarningShowsItsTextAndTellsTheMainWindowWhenClosed) {
    // Declared before the dialog that gets a reference from it, so it is still there when the
    // dialog is destroyed.
    MainWindowSpy spy;
    CDBWarningDlg dlg(spy.Ref());
    dlg.show();
    EXPECT_EQ(dlg.ShownText(),
              "You may be using a wrong Database!\nPlease Stop logging and check Database Version Right "
              "Now!\nPlease "
              "check Target version is the same as DataBase version\nin \"View\"->\"Lumbrix Information\".");
    // The text can be replaced while the dialog is open. Line ends given as \r\n are read back as
    // \n.
    dlg.SetMessage("Version 1 expected\r\nbut 2 found");
    EXPECT_EQ(dlg.ShownText(), "Version 1 expected\nbut 2 found");
    EXPECT_FALSE(dlg.isModal());
    dlg.Control<QPushButton>(2)->click();
    EXPECT_FALSE(dlg.isVisible());
    // Exactly one message per closing: the click and the hiding that follows must not both report
    // it.
    EXPECT_EQ(spy.Events(CDBWarningDlg::kMsgClosed).size(), 1u);
    // Shown again: the owner's text stays.
    dlg.show();
    EXPECT_EQ(dlg.ShownText(), "Version 1 expected\nbut 2 found");
}

TEST(NoticeDialogsTest, TheAutoSaveNoticeListsTheFilesAndTellsTheMainWindow) {
    MainWindowSpy spy;
    CDlgAutoSaveNotify dlg(spy.Ref());
    dlg.FillFileList({"/logs/a_0.lmg", "/logs/a_1.lmg"});
    dlg.show();
    // Each path is followed by a line break, the last one included.
    EXPECT_EQ(dlg.ShownText(), "/logs/a_0.lmg\n/logs/a_1.lmg\n");
    dlg.Control<QPushButton>(1)->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(spy.Events(CDlgAutoSaveNotify::kMsgClosed).size(), 1u);
    // The two notices report under different message ids, so the main window can tell which one
    // was closed.
    EXPECT_TRUE(spy.Events(CDBWarningDlg::kMsgClosed).empty());
}

// ------------------------------------------------------ value dialogs

TEST(ValueDialogsTest, RegisterKeepsItsOwnTextsUnlessGivenOthers) {
    {
        // With just a value given, the title and the prompt are the dialog's own.
        CDlgRegisterWindow dlg("Lumbrix");
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), "Register");
        EXPECT_EQ(dlg.Control<QLabel>(CDlgRegisterWindow::IDC_PROMPT)->text(),
                  "Please input the application name that Lumbrix will register to :");
        auto* edit = dlg.Control<QLineEdit>(CDlgRegisterWindow::IDC_VALUE);
        // The value comes preselected, so that typing replaces it.
        EXPECT_EQ(edit->selectedText(), "Lumbrix");
        edit->setText("Lumbrix2");
        dlg.accept();
        EXPECT_EQ(dlg.Value(), "Lumbrix2");
    }
    // The order is value, prompt, title.
    CDlgRegisterWindow named("crit", "Criterion name:", "Save Criterion");
    named.show();
    EXPECT_EQ(named.windowTitle(), "Save Criterion");
    EXPECT_EQ(named.Control<QLabel>(CDlgRegisterWindow::IDC_PROMPT)->text(), "Criterion name:");
}

TEST(ValueDialogsTest, ConversionTypeAndCompareKeepTheirValues) {
    CDlgConvType conv;
    // -1 means that no type has been set yet. Below, 2 goes with IDC_ONLY_L1 and 1 with
    // IDC_ONLY_PS.
    EXPECT_EQ(conv.ConversionType(), -1);
    conv.SetConversionType(2);
    conv.show();
    EXPECT_TRUE(conv.Control<QRadioButton>(CDlgConvType::IDC_ONLY_L1)->isChecked());
    conv.Control<QRadioButton>(CDlgConvType::IDC_ONLY_PS)->setChecked(true);
    conv.accept();
    EXPECT_EQ(conv.ConversionType(), 1);

    // One recorder spans both accept() calls on the compare dialog. The single text at the end
    // shows that "x" was refused and 42 went through without a box.
    RecordedBoxes boxes;
    CCompareDlg compare;
    compare.SetBaseIndex(17);
    compare.show();
    EXPECT_EQ(compare.Control<QLineEdit>(CCompareDlg::IDC_BASE_INDEX)->text(), "17");
    compare.Control<QLineEdit>(CCompareDlg::IDC_BASE_INDEX)->setText("x");
    compare.accept();
    EXPECT_TRUE(compare.isVisible());
    compare.Control<QLineEdit>(CCompareDlg::IDC_BASE_INDEX)->setText("42");
    compare.accept();
    EXPECT_EQ(compare.BaseIndex(), 42);
    EXPECT_EQ(boxes.texts, Texts{"Please enter an integer."});
}

} // namespace
