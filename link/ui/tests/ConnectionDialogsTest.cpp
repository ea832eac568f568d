// The connection dialogs, driven headless (QT_QPA_PLATFORM=offscreen).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "CGpsDlg.h"
#include "CMailrunDlg.h"
#include "CRS232Dlg.h"
#include "CSelectHalvexDlg.h"
#include "ConnectionSettings.h"
#include "FakePeerWindow.h"
#include "FakeSysfs.h"
#include "LinkDialogSupport.h"
#include "QtTestEnvironment.h"
#include "UsbPortWatch.h"
#include "VirtualComPort.h"

namespace {
// Port numbers carry the device family in the thousands: ttyS0 is 0, ttyUSB1 is 1000 + 1 and
// ttyACM0 is 2000 + 0.
constexpr int kAcm0 = 2000, kUsb1 = 1001, kS0 = 0;

// ttyS0, an auto-connect port ttyACM0 and a plain USB-serial port ttyUSB1.
struct PortsFixture : testing::Test {
    PortsFixture() {
        sys.AddPlainPort("ttyS0");
        sys.AddUsbPort("ttyACM0", "1-1", "0e8d", "2000", 0, 1, "cdc_acm");
        sys.AddUsbPort("ttyUSB1", "1-2", "067b", "2303", 0, 1, "pl2303", true);
        // Only ttyACM0 has the vendor id named in the filter, so it alone counts as an
        // auto-connect port; ttyUSB1 stays a plain port.
        locator = std::make_unique<UsbPortLocator>(sys.Roots("VID_0E8D"));
        // Messages are collected instead of shown, because a modal box would wait for a click that
        // no test makes.
        SetLinkMessageHook([this](const std::string& text) { messages.push_back(text); });
    }
    // The hook captures this fixture, so it must be removed before the fixture is gone; the empty
    // function brings the message box back.
    ~PortsFixture() override { SetLinkMessageHook({}); }
    // The port dialog over the settings, shown (which fills its lists).
    std::unique_ptr<CRS232Dlg> OpenPortDialog(ConnectionSettings& s) {
        auto dlg = std::make_unique<CRS232Dlg>(locator.get());
        // Init has to come before show, since the first show event fills the controls from these
        // settings. OK writes back into the same object, so it must outlive the dialog's use.
        dlg->Init(s);
        dlg->show();
        return dlg;
    }
    // Declared before the locator, so that the fake device tree is destroyed after the locator
    // that was built over it.
    FakeSysfs sys;
    std::unique_ptr<UsbPortLocator> locator;
    std::vector<std::string> messages;
};

// Returns the visible texts in list order, so a comparison checks both the content and the
// sorting.
std::vector<std::string> Items(const QComboBox* combo) {
    std::vector<std::string> out;
    for (int i = 0; i < combo->count(); ++i)
        out.push_back(combo->itemText(i).toStdString());
    return out;
}

// Finds the button by its object name, which is the dialog id as text: "1" accepts and "2"
// rejects.
void Click(QDialog& dlg, const char* button) {
    QTest::mouseClick(dlg.findChild<QPushButton*>(button), Qt::LeftButton);
}

// A baseline in which each port exists in the fixture and the main port is a plain one, so the
// baud rate and flow control start out enabled. Tests change single fields to reach their case.
ConnectionSettings PlainSettings() {
    ConnectionSettings s;
    s.comPort = kUsb1;
    s.baudRate = 921600;
    s.flowControl = 2;
    s.l1ComPort = kS0;
    s.l1BaudRate = 460800;
    s.l1FlowControl = 1;
    s.gpsComPort = kAcm0;
    s.connMode = 0;
    return s;
}
} // namespace

using PortDialog = PortsFixture;

TEST_F(PortDialog, ListsThePortsByDevicePath) {
    ConnectionSettings s = PlainSettings();
    auto open = OpenPortDialog(s);
    CRS232Dlg& dlg = *open;
    // The main list differs from the other two: its first entry already uses the value 0, so ttyS0
    // is left out. The remaining ports follow in ascending number, 1001 before 2000.
    EXPECT_EQ(Items(dlg.Combo(CRS232Dlg::IDC_PORT)),
              (std::vector<std::string>{"USB Auto Connect", "None", "/dev/ttyUSB1", "/dev/ttyACM0 (USB)"}))
        << "/dev/ttyS0 would collide with the auto-connect entry's 0";
    EXPECT_EQ(Items(dlg.Combo(CRS232Dlg::IDC_L1_PORT)),
              (std::vector<std::string>{"None", "/dev/ttyS0", "/dev/ttyUSB1", "/dev/ttyACM0 (USB)"}));
    // The GPS list has no such special entry and therefore matches the L1 list, ttyS0 included.
    EXPECT_EQ(Items(dlg.Combo(CRS232Dlg::IDC_GPS_PORT)), Items(dlg.Combo(CRS232Dlg::IDC_L1_PORT)));
    EXPECT_EQ(dlg.Combo(CRS232Dlg::IDC_BAUD)->count(), kBaudRateCount);
    EXPECT_EQ(Items(dlg.Combo(CRS232Dlg::IDC_CONN_MODE)).back(), "Kiva Mode Logging (MD 2)");
    EXPECT_EQ(dlg.Combo(CRS232Dlg::IDC_PORT)->currentText(), "/dev/ttyUSB1");
    EXPECT_EQ(dlg.Combo(CRS232Dlg::IDC_GPS_PORT)->currentText(), "/dev/ttyACM0 (USB)");
    EXPECT_EQ(dlg.Combo(CRS232Dlg::IDC_BAUD)->currentText(), "921600");
}

TEST_F(PortDialog, WritesEverySettingOnOkOnly) {
    ConnectionSettings s = PlainSettings();
    // The split mode makes the L1 panel visible, so its controls can be changed in the second
    // half.
    s.connMode = 1;
    {
        auto open = OpenPortDialog(s);
        CRS232Dlg& dlg = *open;
        // Entry 0 is 2400 baud. The change is made before Cancel so that a premature write would
        // show up in the settings.
        dlg.Combo(CRS232Dlg::IDC_BAUD)->setCurrentIndex(0);
        Click(dlg, "2");
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(s.baudRate, 921600) << "Cancel writes nothing";
    }
    auto open = OpenPortDialog(s);
    CRS232Dlg& dlg = *open;
    EXPECT_TRUE(dlg.IsL1PanelShown());
    dlg.Combo(CRS232Dlg::IDC_BAUD)->setCurrentIndex(0);
    // Entry 2 is ttyUSB1, after "None" and ttyS0, so 1001 is expected below.
    dlg.Combo(CRS232Dlg::IDC_L1_PORT)->setCurrentIndex(2);
    dlg.Combo(CRS232Dlg::IDC_L1_BAUD)->setCurrentIndex(10);
    // The flow lists count from 0 but the settings from 1: entry 1, Software, is stored as 2.
    dlg.Combo(CRS232Dlg::IDC_L1_FLOW)->setCurrentIndex(1);
    // Entry 0 is "None", which is stored as -1 and not as 0, since 0 means ttyS0 here.
    dlg.Combo(CRS232Dlg::IDC_GPS_PORT)->setCurrentIndex(0);
    Click(dlg, "1");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(s.comPort, kUsb1);
    EXPECT_EQ(s.baudRate, 2400);
    EXPECT_EQ(s.flowControl, 2) << "a plain port selects Software";
    EXPECT_EQ(s.l1ComPort, kUsb1);
    EXPECT_EQ(s.l1BaudRate, 1500000);
    EXPECT_EQ(s.l1FlowControl, 2);
    EXPECT_EQ(s.gpsComPort, -1);
    EXPECT_EQ(s.connMode, 1);
}

TEST_F(PortDialog, AMissingPortOpensOnUsbAutoConnect) {
    ConnectionSettings s = PlainSettings();
    // None of these three numbers is in the lists. The main port falls back to the auto-connect
    // entry, while the L1 and GPS ports fall back to "None".
    s.comPort = 1007; // no longer present
    s.l1ComPort = 1008;
    s.gpsComPort = 1009;
    s.baudRate = 38400; // not in the list
    s.connMode = -3;
    auto open = OpenPortDialog(s);
    CRS232Dlg& dlg = *open;
    EXPECT_EQ(dlg.Combo(CRS232Dlg::IDC_PORT)->currentIndex(), 0);
    EXPECT_EQ(dlg.Combo(CRS232Dlg::IDC_L1_PORT)->currentText(), "None");
    EXPECT_EQ(dlg.Combo(CRS232Dlg::IDC_GPS_PORT)->currentText(), "None");
    EXPECT_EQ(dlg.Combo(CRS232Dlg::IDC_BAUD)->currentIndex(), -1) << "38400 selects no entry";
    EXPECT_EQ(dlg.Combo(CRS232Dlg::IDC_CONN_MODE)->currentIndex(), 0) << "a negative mode becomes None";
    EXPECT_EQ(dlg.Combo(CRS232Dlg::IDC_FLOW)->currentText(), "Hardware");
    // The fallback also applies the rule of the auto-connect entry: Hardware flow control, with
    // the baud rate and flow control locked.
    EXPECT_FALSE(dlg.Combo(CRS232Dlg::IDC_BAUD)->isEnabled());
    EXPECT_FALSE(dlg.Combo(CRS232Dlg::IDC_FLOW)->isEnabled());
    Click(dlg, "1");
    // OK stores the fallbacks and not the missing numbers: 1007 becomes 0, while 1008 and 1009
    // become -1.
    EXPECT_EQ(s.comPort, 0);
    EXPECT_EQ(s.baudRate, -1) << "a list without a selection writes -1";
    EXPECT_EQ(s.flowControl, 1);
    EXPECT_EQ(s.l1ComPort, -1);
    EXPECT_EQ(s.gpsComPort, -1);
    EXPECT_EQ(s.connMode, 0);
}

// Checks both directions of the layout change: the panel appears with the split mode, and the
// original geometry comes back exactly when the mode is left.
TEST_F(PortDialog, TheL1PanelFollowsTheSplitMode) {
    ConnectionSettings s = PlainSettings();
    auto open = OpenPortDialog(s);
    CRS232Dlg& dlg = *open;
    QWidget* ok = dlg.findChild<QPushButton*>("1");
    QWidget* cancel = dlg.findChild<QPushButton*>("2");
    QWidget* l1 = dlg.Combo(CRS232Dlg::IDC_L1_PORT);
    EXPECT_FALSE(dlg.IsL1PanelShown());
    EXPECT_FALSE(l1->isVisible());
    EXPECT_FALSE(dlg.findChild<QLabel*>("1404")->isVisible());
    // The narrow geometry is recorded before the mode changes, as the reference for the shifts
    // measured below.
    const int narrow = dlg.width(), okX = ok->x(), cancelX = cancel->x();

    dlg.Combo(CRS232Dlg::IDC_CONN_MODE)->setCurrentIndex(kConnModeSplitL1Ps);
    EXPECT_TRUE(dlg.IsL1PanelShown());
    EXPECT_TRUE(l1->isVisible());
    EXPECT_TRUE(dlg.findChild<QLabel*>("1403")->isVisible());
    EXPECT_GT(dlg.width(), narrow);
    // The dialog grows by exactly the distance OK moves, and Cancel moves equally far, so the
    // margin and the gap between the buttons stay the same.
    EXPECT_EQ(dlg.width() - narrow, ok->x() - okX);
    EXPECT_EQ(ok->x() - okX, cancel->x() - cancelX);
    EXPECT_EQ(okX, l1->x()) << "hidden, the buttons moved left by the distance from the panel to OK";
    EXPECT_GT(ok->x(), l1->x() + l1->width());

    dlg.Combo(CRS232Dlg::IDC_CONN_MODE)->setCurrentIndex(kConnModeNone);
    EXPECT_FALSE(dlg.IsL1PanelShown());
    EXPECT_FALSE(l1->isVisible());
    // Exact equality shows that the shift is undone in full; a remainder would add up with each
    // change of mode.
    EXPECT_EQ(dlg.width(), narrow);
    EXPECT_EQ(ok->x(), okX);
    EXPECT_EQ(cancel->x(), cancelX);
}

TEST_F(PortDialog, ThePortRuleSetsFlowControlAndMode) {
    ConnectionSettings s = PlainSettings();
    // Hardware is stored, but the plain port overrides it when the dialog opens, so the stored
    // value does not decide here.
    s.flowControl = 1;
    auto open = OpenPortDialog(s);
    CRS232Dlg& dlg = *open;
    QComboBox* port = dlg.Combo(CRS232Dlg::IDC_PORT);
    QComboBox* flow = dlg.Combo(CRS232Dlg::IDC_FLOW);
    QComboBox* baud = dlg.Combo(CRS232Dlg::IDC_BAUD);
    QComboBox* mode = dlg.Combo(CRS232Dlg::IDC_CONN_MODE);
    EXPECT_EQ(flow->currentText(), "Software") << "a plain port selects Software at start-up too";

    // The split mode is set before the port changes, so that the next two choices can show which
    // of them resets it.
    mode->setCurrentIndex(kConnModeSplitL1Ps);
    // Looked up by port number, because the position in the list depends on the ports present.
    port->setCurrentIndex(port->findData(kAcm0));
    EXPECT_EQ(flow->currentText(), "Hardware") << "an auto-connect USB port";
    EXPECT_FALSE(flow->isEnabled());
    EXPECT_FALSE(baud->isEnabled());
    EXPECT_EQ(mode->currentIndex(), kConnModeSplitL1Ps) << "only the auto-connect entry resets the mode";
    EXPECT_TRUE(dlg.IsL1PanelShown());

    // Going back to a plain port must undo the lock as well as the flow control value.
    port->setCurrentIndex(port->findData(kUsb1));
    EXPECT_EQ(flow->currentText(), "Software");
    EXPECT_TRUE(flow->isEnabled());
    EXPECT_TRUE(baud->isEnabled());

    // Entry 0 locks the same controls as ttyACM0 did, but also returns the mode to None, which
    // hides the L1 panel.
    port->setCurrentIndex(0);
    EXPECT_EQ(flow->currentText(), "Hardware");
    EXPECT_FALSE(flow->isEnabled());
    EXPECT_FALSE(baud->isEnabled());
    EXPECT_EQ(mode->currentIndex(), kConnModeNone);
    EXPECT_FALSE(dlg.IsL1PanelShown());

    port->setCurrentIndex(1); // "None": counts as port 0, a plain port
    EXPECT_EQ(flow->currentText(), "Software");
    Click(dlg, "1");
    // For the flow control rule "None" acts like port 0, yet the stored port is -1, so the two
    // cases remain distinct in the settings.
    EXPECT_EQ(s.comPort, -1);
    EXPECT_EQ(s.flowControl, 2);
}

// The simulated target's pseudo-terminal keeps its bytes: the dialog opens
// on "Hardware" for it, and choosing it selects "Hardware"; a plain port
// chosen afterwards selects "Software" again.
TEST_F(PortDialog, APseudoTerminalSelectsHardwareFlowControl) {
    std::filesystem::create_directories(sys.dev + "/pts");
    // An ordinary file is enough for the locator to list the device; no real pseudo-terminal is
    // opened.
    std::ofstream(sys.dev + "/pts/5").put('\n');
    // Pseudo-terminals are numbered from 3000, so pts/5 is 3005.
    constexpr int kPts5 = 3005;
    ConnectionSettings s = PlainSettings();
    s.comPort = kPts5;
    s.flowControl = 1;
    auto open = OpenPortDialog(s);
    CRS232Dlg& dlg = *open;
    QComboBox* port = dlg.Combo(CRS232Dlg::IDC_PORT);
    QComboBox* flow = dlg.Combo(CRS232Dlg::IDC_FLOW);
    ASSERT_EQ(port->currentData().toInt(), kPts5) << "the pseudo-terminal is listed and chosen";
    EXPECT_EQ(flow->currentText(), "Hardware");
    // Unlike an auto-connect port, a pseudo-terminal selects Hardware without locking the list.
    EXPECT_TRUE(flow->isEnabled());
    // Leaving the pseudo-terminal and coming back shows that the rule runs on each choice and not
    // just when the dialog opens.
    port->setCurrentIndex(port->findData(kUsb1));
    EXPECT_EQ(flow->currentText(), "Software");
    port->setCurrentIndex(port->findData(kPts5));
    EXPECT_EQ(flow->currentText(), "Hardware");
    Click(dlg, "1");
    EXPECT_EQ(s.comPort, kPts5);
    EXPECT_EQ(s.flowControl, 1);
}

TEST_F(PortDialog, TheModeRuleDisablesWhatTheModeDoesNotUse) {
    ConnectionSettings s = PlainSettings();
    auto open = OpenPortDialog(s);
    CRS232Dlg& dlg = *open;
    // Each row gives a mode and the enabled state expected for the four controls. The main port is
    // the plain ttyUSB1, so the port rule does not lock anything and a disabled control comes from
    // the mode.
    const struct {
        int mode;
        bool port, baud, flow, gps;
    } cases[] = {
        {kConnModeSmartPhoneMd1, false, false, false, false},
        {kConnModeSmartPhoneMd2, false, false, false, false},
        {kConnModeSmartPhoneExtMd2, false, false, false, false},
        {kConnModeKivaMd1, false, true, true, false},
        {kConnModeKivaMd2, false, true, true, false},
        {kConnModeSplitL1Ps, true, true, true, true},
        {kConnModeNone, true, true, true, true},
    };
    // One dialog goes through the rows in order. The last two follow restrictive modes and so also
    // prove that the controls are enabled again.
    for (const auto& c : cases) {
        dlg.Combo(CRS232Dlg::IDC_CONN_MODE)->setCurrentIndex(c.mode);
        EXPECT_EQ(dlg.Combo(CRS232Dlg::IDC_PORT)->isEnabled(), c.port) << c.mode;
        EXPECT_EQ(dlg.Combo(CRS232Dlg::IDC_BAUD)->isEnabled(), c.baud) << c.mode;
        EXPECT_EQ(dlg.Combo(CRS232Dlg::IDC_FLOW)->isEnabled(), c.flow) << c.mode;
        EXPECT_EQ(dlg.Combo(CRS232Dlg::IDC_GPS_PORT)->isEnabled(), c.gps) << c.mode;
        EXPECT_EQ(dlg.IsL1PanelShown(), c.mode == kConnModeSplitL1Ps) << c.mode;
    }

    // Opened in a smart-phone mode: the mode rule, not the port rule.
    s.connMode = kConnModeSmartPhoneMd2;
    // The port is still the plain ttyUSB1, for which the port rule would select Software. Hardware
    // staying in place shows that the mode rule was applied at opening.
    s.flowControl = 1;
    auto opened = OpenPortDialog(s);
    CRS232Dlg& phone = *opened;
    EXPECT_FALSE(phone.Combo(CRS232Dlg::IDC_PORT)->isEnabled());
    EXPECT_EQ(phone.Combo(CRS232Dlg::IDC_FLOW)->currentText(), "Hardware");
}

TEST_F(PortDialog, WithoutAllEightSettingsOkOnlyCloses) {
    int port = kUsb1, baud = 9600;
    CRS232Dlg dlg(locator.get());
    // Only the port and the baud rate have a destination. With a null among the eight pointers OK
    // writes none of them, not even the two that are given.
    dlg.Init(&port, nullptr, &baud, nullptr, nullptr, nullptr, nullptr, nullptr);
    dlg.show();
    // Selects 2400, so an unchanged 9600 proves that nothing was written.
    dlg.Combo(CRS232Dlg::IDC_BAUD)->setCurrentIndex(0);
    Click(dlg, "1");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(baud, 9600);
    EXPECT_EQ(port, kUsb1);
}

TEST_F(PortDialog, NoPortsPresentOffersTheFirstTwo) {
    FakeSysfs empty;
    // An empty device tree makes PortsForLists fall back to ports 0 and 1.
    UsbPortLocator none(empty.Roots(""));
    ConnectionSettings s;
    CRS232Dlg dlg(&none);
    dlg.Init(s);
    dlg.show();
    // Port 0 is dropped here because of the auto-connect entry, which leaves only ttyS1 of the
    // two; the L1 list below keeps both.
    EXPECT_EQ(Items(dlg.Combo(CRS232Dlg::IDC_PORT)),
              (std::vector<std::string>{"USB Auto Connect", "None", "/dev/ttyS1"}));
    EXPECT_EQ(Items(dlg.Combo(CRS232Dlg::IDC_L1_PORT)),
              (std::vector<std::string>{"None", "/dev/ttyS0", "/dev/ttyS1"}));
}

using GpsDialog = PortsFixture;

TEST_F(GpsDialog, OffersNoneThePortsAndTheVirtualPort) {
    // A value outside the list, so that the -1 after OK can only come from the dialog.
    int setting = 1234;
    CGpsDlg dlg(locator.get());
    dlg.Init(&setting);
    dlg.show();
    // This list shows ttyACM0 without the " (USB)" mark that the port dialog adds.
    EXPECT_EQ(Items(dlg.PortCombo()), (std::vector<std::string>{"None", "/dev/ttyS0", "/dev/ttyUSB1",
                                                                "/dev/ttyACM0", "Virtual COM"}));
    EXPECT_EQ(dlg.PortCombo()->currentIndex(), 0) << "the first entry is selected";
    Click(dlg, "1");
    EXPECT_EQ(setting, -1);

    CGpsDlg second(locator.get());
    second.Init(&setting);
    second.show();
    // Entry 2 is ttyUSB1, after "None" and ttyS0. A real port is stored without any message to the
    // user.
    second.PortCombo()->setCurrentIndex(2);
    Click(second, "1");
    EXPECT_EQ(setting, kUsb1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(GpsDialog, VirtualComOpensThePairAndNamesTheDeviceToOpen) {
    int setting = -1;
    CGpsDlg dlg(locator.get());
    dlg.Init(&setting);
    dlg.show();
    // The virtual port is the last entry, whatever the number of real ports before it.
    dlg.PortCombo()->setCurrentIndex(dlg.PortCombo()->count() - 1);
    Click(dlg, "1");
    EXPECT_EQ(setting, kVirtualComPort);
    std::string first, second;
    // A result of 0 means the pair exists. The names are read back here because the expected
    // message contains the first one.
    ASSERT_EQ(VcomGetPortPair(&first, &second), 0);
    EXPECT_EQ(messages, (std::vector<std::string>{"Please Open " + first +
                                                  " to receive GPS data in your Map Software."}));
    EXPECT_TRUE(VcomStartedByProgram());
    // The pair outlives the dialog, so it is stopped here to keep it from reaching later tests.
    VcomStopDriver();
}

TEST(RelayDialog, MasterFcoreLocksTheSwitches) {
    CMailrunDlg dlg;
    // Master 1 is Fcore. The three switches are passed as the opposite of what this master
    // requires, so each one checked below must have been changed by the rule.
    dlg.Init(1, true, false, true, "TRACE_A", "TRACE_F", "unused");
    dlg.show();
    auto* master = dlg.findChild<QComboBox*>("1778");
    auto* arm = dlg.findChild<QCheckBox*>("1772");
    auto* fcore = dlg.findChild<QCheckBox*>("1773");
    auto* l2 = dlg.findChild<QCheckBox*>("1777");
    EXPECT_EQ(master->currentText(), "Fcore");
    EXPECT_FALSE(master->isEnabled());
    EXPECT_FALSE(arm->isChecked());
    EXPECT_TRUE(fcore->isChecked());
    EXPECT_FALSE(l2->isChecked());
    EXPECT_FALSE(arm->isEnabled());
    EXPECT_FALSE(fcore->isEnabled());
    EXPECT_FALSE(l2->isEnabled());
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1774")->text(), "TRACE_A");
    EXPECT_TRUE(dlg.findChild<QLineEdit*>("1776")->isReadOnly());
    QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
    ConnectionSettings s;
    // The dialog keeps its result until CopyTo, which writes the forced switches and not the
    // values given to Init.
    dlg.CopyTo(s);
    EXPECT_EQ(s.mailrunMaster, 1);
    EXPECT_EQ(s.mailrunArm, 0);
    EXPECT_EQ(s.mailrunFcore, 1);
    EXPECT_EQ(s.mailrunL2Copro, 0);
    EXPECT_EQ(s.mailrunArmTrace, "TRACE_A");
    EXPECT_EQ(s.mailrunFcoreTrace, "TRACE_F");
}

TEST(RelayDialog, MasterArmKeepsArmOnAndTheOthersFree) {
    ConnectionSettings s;
    // Switched off on purpose: with ARM as master the dialog must turn it on again and lock it.
    s.mailrunArm = 0;
    CMailrunDlg dlg;
    dlg.Init(s);
    dlg.show();
    auto* arm = dlg.findChild<QCheckBox*>("1772");
    auto* l2 = dlg.findChild<QCheckBox*>("1777");
    EXPECT_TRUE(arm->isChecked());
    EXPECT_FALSE(arm->isEnabled());
    EXPECT_TRUE(l2->isEnabled());
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("1773")->isEnabled());
    // A check box reacts only on its indicator and label, so the click goes near the left edge;
    // the centre of a wide box could miss both.
    QTest::mouseClick(l2, Qt::LeftButton, {}, QPoint(5, l2->height() / 2));
    EXPECT_TRUE(l2->isChecked());
    QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
    dlg.CopyTo(s);
    EXPECT_EQ(s.mailrunMaster, 0);
    EXPECT_EQ(s.mailrunArm, 1);
    EXPECT_EQ(s.mailrunL2Copro, 1);
    // The test never sets this name: it is the default of the settings and must come through Init
    // and CopyTo unchanged.
    EXPECT_EQ(s.mailrunArmTrace, "TRACE_LMU_MDARM");
}

TEST(RelayDialog, AnUnknownMasterLeavesTheListOpen) {
    CMailrunDlg dlg;
    // Master 7 matches neither entry, so nothing is selected and the list stays enabled for the
    // user to choose.
    dlg.Init(7, true, false, false, "", "");
    dlg.show();
    auto* master = dlg.findChild<QComboBox*>("1778");
    EXPECT_TRUE(master->isEnabled());
    EXPECT_EQ(master->currentIndex(), -1);
    // Switching from Fcore to ARM in one dialog shows that the second choice releases the boxes
    // the first had locked.
    master->setCurrentIndex(1);
    EXPECT_FALSE(dlg.findChild<QCheckBox*>("1772")->isChecked());
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("1773")->isChecked());
    master->setCurrentIndex(0);
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("1772")->isChecked());
    EXPECT_FALSE(dlg.findChild<QCheckBox*>("1772")->isEnabled());
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("1773")->isEnabled()) << "ARM frees the other boxes";
    QTest::mouseClick(dlg.findChild<QPushButton*>("2"), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST(SimulatorDialog, SelectsTheRememberedEntries) {
    SimulatorChoice choice;
    choice.simulators = {"KVN_Simulator_1", "KVN_Simulator_2", "KVN_Simulator_12"};
    choice.networkSimulators = {"Q Network_Simulator_1 a", "Q Network_Simulator_2 b"};
    // The remembered name is matched as a substring: "Simulator_1" occurs in entry 0 and also in
    // "KVN_Simulator_12", entry 2, and the later match wins.
    choice.simulatorName = "Simulator_1";
    choice.networkSimulatorName = "Network_Simulator_1";
    CSelectHalvexDlg dlg(choice, 77);
    dlg.show();
    EXPECT_EQ(dlg.List(1876)->currentRow(), 2) << "the last entry containing the name";
    EXPECT_EQ(dlg.List(1877)->currentRow(), 0);

    // The two lists treat a missing match differently: the simulator list falls back to its first
    // entry, while the network list stays without a selection, as it is optional.
    choice.simulatorName = "absent";
    choice.networkSimulatorName.clear();
    CSelectHalvexDlg other(choice, 77);
    other.show();
    EXPECT_EQ(other.List(1876)->currentRow(), 0) << "the first entry when none contains the name";
    EXPECT_TRUE(other.List(1877)->selectedItems().isEmpty())
        << "no network simulator unless one is remembered";
    QTest::mouseClick(other.findChild<QPushButton*>("1"), Qt::LeftButton);
    EXPECT_TRUE(choice.choiceMade);
    // OK replaces the remembered "absent" with the full text of the selected entry.
    EXPECT_EQ(choice.simulatorName, "KVN_Simulator_1");
    EXPECT_EQ(choice.networkSimulatorName, "");
}

TEST(SimulatorDialog, RegistersTheChosenSimulatorWithTheNetworkSimulator) {
    // Both windows share the class name and the start of the title, so only a comparison of the
    // whole title can tell them apart.
    FakePeerWindow peer("QuadleClassName", "Quadle Network_Simulator_3 v2");
    FakePeerWindow bystander("QuadleClassName", "Quadle Network_Simulator_3");
    SimulatorChoice choice;
    choice.simulators = {"KVN_Simulator_1", "KVN_Simulator_2"};
    choice.networkSimulators = {"Quadle Network_Simulator_3", "Quadle Network_Simulator_3 v2"};
    // Four different bytes make the byte order visible: on the wire the handle is 04 03 02 01,
    // lowest byte first.
    CSelectHalvexDlg dlg(choice, 0x01020304);
    dlg.show();
    dlg.List(1876)->setCurrentRow(1);
    dlg.List(1877)->setCurrentRow(1);
    QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
    EXPECT_EQ(choice.simulatorName, "KVN_Simulator_2");
    EXPECT_EQ(choice.networkSimulatorName, "Network_Simulator_3") << "the second word";
    // Each record is a 4-byte id, a 4-byte length and the data: 8 + 4 = 12 bytes for the handle,
    // and 8 + 16 = 24 for the 15 characters of the name plus its zero. The explicit lengths keep
    // the embedded zeros.
    const std::string expected = std::string("\x03\0\0\0\x04\0\0\0\x04\x03\x02\x01", 12) +
                                 std::string("\x04\0\0\0\x10\0\0\0KVN_Simulator_2\0", 24);
    EXPECT_EQ(peer.Received(), expected);
    EXPECT_EQ(bystander.Received(), "") << "only the window titled exactly like the entry";
}

TEST(UsbPortWatchTimer, ChecksThePortEverySecond) {
    FakeSysfs sys;
    UsbPortLocator locator(sys.Roots("VID_0E8D"));
    FakePortWatchHost host;
    locator.SetHost(&host);
    // Removes the locator's own delay, so the test waits for nothing but the timer.
    locator.SetRescanDelayMs(0);
    int chosen;
    // Port 0 asks for auto-connect. It fails because no port is present yet, and the later
    // "connect" shows that the request was remembered.
    ASSERT_FALSE(locator.SelectPort(0, &chosen));
    {
        UsbPortWatch watch(&locator);
        EXPECT_TRUE(watch.Timer().isActive());
        // The default interval is only read, not waited for. This watch ends before the port
        // appears, so it cannot cause the call expected below.
        EXPECT_EQ(watch.Timer().interval(), 1000);
    }
    sys.AddUsbPort("ttyACM0", "1-1", "0e8d", "2000", 0, 1, "cdc_acm");
    // An interval of 0 fires as soon as the event loop is idle, which qWaitFor runs for up to ten
    // seconds.
    UsbPortWatch fast(&locator, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.calls.empty(); }, 10000));
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"connect"}));
}
