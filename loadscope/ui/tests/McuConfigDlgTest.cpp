// "Config Load Analysis" offscreen: the controls by the target's flags and
// the database, the buttons through fake callbacks, OK keeping the
// frame-number settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "CMcuConfigDlg.h"
#include "DialogTestSupport.h"
#include "LoadscopeSharedData.h"
#include "McuJobList.h"
#include "QtTestInput.h"
#include "TargetCapability.h"
#include "TestTargetDb.h"

namespace {

// The fakes below are free functions without access to the fixture, so the database, the call
// record and the next status live in globals that SetUp renews.
std::unique_ptr<TestTypeDb> g_mcuDlgDb;
std::vector<std::string> g_mcuDlgCalls;
int g_mcuDlgStatus = 0;

// Null without a database, as for a name the database does not have.
const EnumContent* McuDlgFindEnum(const std::string& name) {
    return g_mcuDlgDb ? g_mcuDlgDb->Db().FindEnum(name) : nullptr;
}
// Returns true in each case and passes the outcome through status, so a test fails an operation by
// setting g_mcuDlgStatus before the click.
bool McuDlgStartStop(bool start, bool fromMemoryDump, int& status) {
    g_mcuDlgCalls.push_back(std::string(start ? "start" : "stop") + (fromMemoryDump ? " memory" : " folder"));
    status = g_mcuDlgStatus;
    return true;
}
bool McuDlgPowerOn(bool enable, int& status) {
    g_mcuDlgCalls.push_back(enable ? "enable" : "disable");
    status = g_mcuDlgStatus;
    return true;
}
// Log lines go into the same vector as the target calls, so one comparison also checks that each
// operation is logged after it ran.
void McuDlgLog(const std::string& text) {
    g_mcuDlgCalls.push_back("log " + text);
}

class McuConfigDlgTest : public testing::Test {
protected:
    // The frame-number settings outlive a test, so they are set to known values again here. The
    // interrupt number 5 is what edit field 1723 is expected to show.
    void SetUp() override {
        g_mcuDlgDb = std::make_unique<TestTypeDb>();
        g_mcuDlgCalls.clear();
        g_mcuDlgStatus = 0;
        loadscope_shared_data.frameNoSwitch = 1;
        LoadscopeFrameIrqCode() = 5;
        args.findEnum = &McuDlgFindEnum;
        args.capability = &capability;
        args.startStop = &McuDlgStartStop;
        args.powerOn = &McuDlgPowerOn;
        args.log = &McuDlgLog;
    }
    // The dialogs are locals of the test bodies and are already destroyed when the database goes.
    void TearDown() override { g_mcuDlgDb.reset(); }
    bool Enabled(CMcuConfigDlg& d, int id) { return d.Control<QWidget>(id)->isEnabled(); }

    TargetCapability capability;
    McuConfigArgs args;
    RecordedBoxes boxes;
};

// One dialog is followed through both source choices, then a second one is prepared without
// dynamic control to show that the same flags no longer enable anything.
TEST_F(McuConfigDlgTest, ControlsByFlagsAndArguments) {
    capability.Set(TargetCapability::kRazeRaruDynamicEnable);
    capability.Set(TargetCapability::kTarskRamRazeSwitch);
    CMcuConfigDlg dialog;
    ASSERT_TRUE(dialog.Prepare(args));
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Config Load Analysis");
    EXPECT_TRUE(Enabled(dialog, 1173));
    EXPECT_FALSE(Enabled(dialog, 1152)); // no flag 18
    auto* source = dialog.Control<QComboBox>(1963);
    ASSERT_EQ(source->count(), 2);
    EXPECT_EQ(source->itemText(0), "From memory dump");
    EXPECT_EQ(source->itemText(1), "From log folder");
    EXPECT_EQ(dialog.Control<QComboBox>(1959)->currentText(), "No change");
    EXPECT_FALSE(dialog.findChild<QWidget*>("FrameNoControls")->isHidden());
    EXPECT_EQ(dialog.Control<QLineEdit>(1723)->text(), "5");

    // The source chooses whether Stop is usable.
    ASSERT_TRUE(ChooseComboEntry(source, "From log folder"));
    // kRazeRaruDynamicDisable is still unset here, so the change of source alone enables the
    // button.
    EXPECT_TRUE(Enabled(dialog, 1152));
    ASSERT_TRUE(ChooseComboEntry(source, "From memory dump"));
    EXPECT_FALSE(Enabled(dialog, 1152));

    // Not connected: nothing reaches the target.
    CMcuConfigDlg offline;
    // The flags set above stay in place, so this argument alone accounts for the five disabled
    // controls.
    args.dynamicControlAvailable = false;
    ASSERT_TRUE(offline.Prepare(args));
    offline.show();
    for (int id : {1173, 1152, 1959, 1958, 1963})
        EXPECT_FALSE(Enabled(offline, id)) << id;
}

TEST_F(McuConfigDlgTest, MissingArgumentsOpenNothing) {
    CMcuConfigDlg dialog;
    // Each pass starts from a fresh copy of the full arguments and drops one: startStop at 0,
    // capability at 1, findEnum at 2.
    for (int missing = 0; missing < 3; ++missing) {
        McuConfigArgs a = args;
        if (missing == 0)
            a.startStop = nullptr;
        else if (missing == 1)
            a.capability = nullptr;
        else
            a.findEnum = nullptr;
        EXPECT_FALSE(dialog.Prepare(a));
        // Returns without a dialog.
        dialog.OnAdvanceConfigRAZE(a.findEnum, a.capability, a.startStop, a.log, a.queryHeader, a.powerOn, true, true,
                                   true);
    }
    // The refusals are silent: neither Prepare nor OnAdvanceConfigRAZE showed a message box in the
    // three passes.
    EXPECT_TRUE(boxes.texts.empty());
}

// "Irq_Code_Def_Enum" hides the frame-number controls and sets the IRQ value.
TEST_F(McuConfigDlgTest, IrqEnumHidesFrameNumberControls) {
    // The enum has to be in the database before Prepare, which is given the lookup function.
    g_mcuDlgDb->Enum("Irq_Code_Def_Enum", "Enum_IRQ_CTIRQ1_CODE = 42");
    // Moved away from the 1 that SetUp stores, so that the 1 expected below can only come from the
    // dialog.
    loadscope_shared_data.frameNoSwitch = 0;
    CMcuConfigDlg dialog;
    ASSERT_TRUE(dialog.Prepare(args));
    dialog.show();
    EXPECT_TRUE(dialog.findChild<QWidget*>("FrameNoControls")->isHidden());
    // Both shared settings have changed although the dialog was not accepted: 5 became 42 and the
    // switch went from 0 to 1.
    EXPECT_EQ(LoadscopeFrameIrqCode(), 42);
    EXPECT_EQ(loadscope_shared_data.frameNoSwitch, 1);
    EXPECT_EQ(dialog.frameNoIrqCode, 42);
}

TEST_F(McuConfigDlgTest, ButtonsReachTheTargetAndTell) {
    capability.Set(TargetCapability::kRazeRaruDynamicEnable);
    capability.Set(TargetCapability::kRazeRaruDynamicDisable);
    capability.Set(TargetCapability::kTarskRamRazeSwitch);
    CMcuConfigDlg dialog;
    ASSERT_TRUE(dialog.Prepare(args));
    dialog.show();
    // Index 1 is "From log folder", so the fake receives fromMemoryDump as false and records
    // "folder".
    dialog.Control<QComboBox>(1963)->setCurrentIndex(1);
    dialog.Control<QPushButton>(1173)->click();
    // A status other than 0 makes the dialog report failure, although the fake itself returns
    // true. It is set back to 0 before the power-on button, whose fake reads the same variable.
    g_mcuDlgStatus = 3;
    dialog.Control<QPushButton>(1152)->click();
    g_mcuDlgStatus = 0;
    dialog.Control<QPushButton>(1958)->click(); // "No change"
    dialog.Control<QComboBox>(1959)->setCurrentIndex(2);
    dialog.Control<QPushButton>(1958)->click();
    // Three operations leave two entries each, the call and its log line. The click on "No change"
    // leaves none, as it reaches neither the target nor the log.
    EXPECT_EQ(g_mcuDlgCalls,
              (std::vector<std::string>{"start folder", "log Start RAZE succeeded. (From log folder)", "stop folder",
                                        "log Stop RAZE failed.\r\nRAZE: Dynamic disable RAZE is not supported.\r\n",
                                        "disable", "log Disable RAZE by default succeeded."}));
    // Four clicks give four boxes, "No change" included. The box for the start leaves out the
    // "(From log folder)" that its log line carries.
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Start RAZE succeeded.",
                                                     "Stop RAZE failed.\r\nRAZE: Dynamic disable RAZE is not "
                                                     "supported.\r\n",
                                                     "Please select Enable or Disable",
                                                     "Disable RAZE by default succeeded."}));
}

// OK keeps the two settings; an interrupt number out of range keeps the
// dialog open.
TEST_F(McuConfigDlgTest, OkKeepsFrameNumberSettings) {
    CMcuConfigDlg dialog;
    ASSERT_TRUE(dialog.Prepare(args));
    dialog.show();
    dialog.Control<QCheckBox>(1722)->setChecked(false);
    // 128 is the first value above the accepted range of 0 to 127, so accept shows a box and
    // leaves the dialog visible.
    dialog.Control<QLineEdit>(1723)->setText("128");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Please enter an integer between 0 and 127."});
    dialog.Control<QLineEdit>(1723)->setText("17");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The test calls StoreSettings itself before it looks at the shared values: the cleared check
    // box gives 0, and the text "17" replaces the 5 from SetUp.
    dialog.StoreSettings();
    EXPECT_EQ(loadscope_shared_data.frameNoSwitch, 0);
    EXPECT_EQ(LoadscopeFrameIrqCode(), 17);
}

} // namespace
