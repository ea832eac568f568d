/*
 * Moves the RAZE logging settings between the caller's arguments, the controls and the shared
 * data. Prepare puts the callbacks, the capability and the frame-number settings into members,
 * OnInitDialog and enableBtn show them, and UpdateData reads the controls back. The command
 * buttons act at once through a McuConfigActions built from the members, while the edited
 * frame-number settings are written back by StoreSettings only after the dialog was accepted.
 */
#include "CMcuConfigDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "LoadscopeSharedData.h"
#include "McuJobList.h"
#include "TargetCapability.h"

namespace {
// Returns the pointer by reference so that Prepare can replace it. There is one slot for all
// dialogs, null until a Prepare succeeds. It holds only the address, so the capability object must
// stay alive while it is in use.
const TargetCapability*& McuConfigCapabilitySlot() {
    static const TargetCapability* capability = nullptr;
    return capability;
}
// The bounds repeat the test in UpdateData, so text and test have to change together.
constexpr const char* kMcuIrqRangeText = "Please enter an integer between 0 and 127.";
} // namespace

const TargetCapability* McuConfigCapability() {
    return McuConfigCapabilitySlot();
}

// The controls are not kept in members: the other methods look them up again by the ids given
// here. Their values are filled in later by OnInitDialog.
CMcuConfigDlg::CMcuConfigDlg(QWidget* parent) : CommonDialog(parent) {
    setObjectName("McuConfigDlg");
    setWindowTitle("Config Load Analysis");
    auto* layout = new QVBoxLayout(this);

    auto* group = new QGroupBox("Enable Load Analysis", this);
    auto* grid = new QGridLayout(group);
    auto* start = MakeControl<QPushButton>(kIdStart, "&Start Logging");
    auto* stop = MakeControl<QPushButton>(kIdStop, "S&top Logging");
    grid->addWidget(new QLabel("This function is active for the loads support dynamic enable RAZE.", group), 0, 0, 1,
                    3);
    grid->addWidget(start, 1, 0);
    grid->addWidget(stop, 1, 1);

    auto* frameNo = new QWidget(group);
    // enableBtn finds this widget by its name and shows or hides the whole frame-number block
    // through it, so the two strings must match.
    frameNo->setObjectName("FrameNoControls");
    auto* frameGrid = new QGridLayout(frameNo);
    frameGrid->setContentsMargins(0, 0, 0, 0);
    frameGrid->addWidget(MakeControl<QCheckBox>(kIdFrameNoEnable, "Enable"), 0, 0);
    frameGrid->addWidget(MakeControl<QLabel>(kIdFrameNoText, "Calculating duration according to FrameNo."), 0, 1, 1,
                         2);
    frameGrid->addWidget(MakeControl<QLabel>(kIdFrameIrqText, "FrameNo increases at:   IRQ0x"), 1, 1);
    frameGrid->addWidget(MakeControl<QLineEdit>(kIdFrameIrq), 1, 2);
    frameGrid->addWidget(MakeControl<QCheckBox>(kIdAutoWrap, "Auto wrap"), 2, 1);
    grid->addWidget(frameNo, 2, 0, 1, 3);

    grid->addWidget(new QLabel("Start RAZE when target is powered on:", group), 3, 0);
    grid->addWidget(MakeControl<QComboBox>(kIdPowerOnCombo), 3, 1);
    grid->addWidget(MakeControl<QPushButton>(kIdPowerOnSet, "Set"), 3, 2);
    grid->addWidget(new QLabel("Get RAZE from:", group), 4, 0);
    grid->addWidget(MakeControl<QComboBox>(kIdSource), 4, 1);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1, "OK"));
    buttons->addWidget(MakeButton(2, "Cancel"));
    layout->addLayout(buttons);

    connect(start, &QPushButton::clicked, this, [this] { OnButtonStart(); });
    connect(stop, &QPushButton::clicked, this, [this] { OnButtonStop(); });
    connect(Control<QPushButton>(kIdPowerOnSet), &QPushButton::clicked, this, [this] { OnButtonSetRAZEPowerOn(); });
    // activated fires when the user picks an item, not when enableBtn refills the combo, so
    // filling it does not run the handler.
    connect(Control<QComboBox>(kIdSource), &QComboBox::activated, this, [this](int) { OnSelChangeGetRAZEFrom(); });
}

CMcuConfigDlg::~CMcuConfigDlg() = default;

// The required arguments are checked before anything is assigned, so a refused call leaves the
// members and the capability slot as they were. The query, power-on and log callbacks may be null
// here and are passed on as they are.
bool CMcuConfigDlg::Prepare(const McuConfigArgs& args) {
    if (!args.startStop || !args.capability || !args.findEnum)
        return false;
    startStopCallback = args.startStop;
    queryHeaderCallback = args.queryHeader;
    powerOnCallback = args.powerOn;
    logCallback = args.log;
    McuConfigCapabilitySlot() = args.capability;
    // Receives the shared switch and interrupt code, and the members copy those two only
    // afterwards, so the dialog starts from what this call leaves in them.
    showFrameNoOptions = McuApplyFrameNoSettings(args.findEnum, args.capability, loadscope_shared_data.frameNoSwitch,
                                                 LoadscopeFrameIrqCode())
                             ? 1
                             : 0;
    frameNoEnabled = loadscope_shared_data.frameNoSwitch;
    frameNoIrqCode = LoadscopeFrameIrqCode();
    dynamicControlAvailable = args.dynamicControlAvailable;
    stopAvailable = args.stopAvailable;
    powerOnSettingAvailable = args.powerOnSettingAvailable;
    return true;
}

void CMcuConfigDlg::OnAdvanceConfigRAZE(FindEnumContentFn findEnum, const TargetCapability* capability,
                                        McuStartStopFn startStop, McuLogFn log, McuQueryHeaderFn queryHeader,
                                        McuPowerOnFn powerOn, bool dynamic, bool stop, bool powerOnSetting) {
    McuConfigArgs args;
    args.findEnum = findEnum;
    args.capability = capability;
    args.startStop = startStop;
    args.log = log;
    args.queryHeader = queryHeader;
    args.powerOn = powerOn;
    args.dynamicControlAvailable = dynamic;
    args.stopAvailable = stop;
    args.powerOnSettingAvailable = powerOnSetting;
    if (!Prepare(args))
        return;
    // After Cancel the edited members are simply not written back; commands already sent by the
    // buttons are not undone.
    if (exec() == QDialog::Accepted)
        StoreSettings();
}

void CMcuConfigDlg::StoreSettings() {
    loadscope_shared_data.frameNoSwitch = frameNoEnabled;
    LoadscopeFrameIrqCode() = frameNoIrqCode;
}

void CMcuConfigDlg::OnInitDialog() {
    Control<QCheckBox>(kIdFrameNoEnable)->setChecked(frameNoEnabled != 0);
    Control<QLineEdit>(kIdFrameIrq)->setText(QString::number(frameNoIrqCode));
    enableBtn();
}

void CMcuConfigDlg::enableBtn() {
    const McuConfigControls c = McuControlsFor(McuConfigCapability(), dynamicControlAvailable, stopAvailable,
                                               powerOnSettingAvailable, showFrameNoOptions != 0);
    Control<QPushButton>(kIdStart)->setEnabled(c.startEnabled);
    Control<QPushButton>(kIdStop)->setEnabled(c.stopEnabled);
    auto* source = Control<QComboBox>(kIdSource);
    // Emptied first so that a second call does not double the items. Without the capability the
    // list stays empty and its index is -1.
    source->clear();
    if (McuConfigCapability() && McuConfigCapability()->IsSupported(TargetCapability::kTarskRamRazeSwitch)) {
        source->addItems({kMcuFromMemoryDump, kMcuFromLogFolder});
        // The item order defines getRazeFrom: 0 is kMcuFromMemoryDump and 1 is kMcuFromLogFolder.
        source->setCurrentIndex(getRazeFrom);
    }
    source->setEnabled(c.sourceEnabled);
    auto* powerOn = Control<QComboBox>(kIdPowerOnCombo);
    powerOn->clear();
    if (powerOnSettingAvailable) {
        powerOn->addItems({"No change", "Enable", "Disable"});
        powerOn->setCurrentIndex(0);
    }
    powerOn->setEnabled(c.powerOnComboEnabled);
    Control<QPushButton>(kIdPowerOnSet)->setEnabled(c.powerOnSetEnabled);
    if (auto* frameNo = findChild<QWidget*>("FrameNoControls")) {
        frameNo->setVisible(c.frameNoVisible);
        // Without them the dialog is that much shorter.
        adjustSize();
    }
}

// Takes the check box and the source before it tests the interrupt number, so these two are up to
// date even when the result is false. frameNoIrqCode then keeps its previous value.
bool CMcuConfigDlg::UpdateData(bool checkIrq) {
    frameNoEnabled = Control<QCheckBox>(kIdFrameNoEnable)->isChecked() ? 1 : 0;
    auto* source = Control<QComboBox>(kIdSource);
    // An empty combo reports -1; the guard keeps the last source instead of storing that.
    if (source->count() > 0 && source->currentIndex() >= 0)
        getRazeFrom = source->currentIndex();
    bool ok = false;
    // Surrounding blanks are dropped, so " 12 " gives 12. Empty text leaves ok false, and 128
    // fails the range test.
    const int irq = Control<QLineEdit>(kIdFrameIrq)->text().trimmed().toInt(&ok);
    if (!ok || irq < 0 || irq > 127) {
        // The commands only need the source; OK needs a valid number.
        if (checkIrq)
            Show(kMcuIrqRangeText);
        return false;
    }
    frameNoIrqCode = irq;
    return true;
}

// Collects the members into a new McuConfigActions for each command, so it sees their current
// values. Its message function captures this dialog, so the result must not outlive it. The cast
// is needed because Show is not const.
McuConfigActions CMcuConfigDlg::Actions() const {
    McuConfigArgs args;
    args.capability = McuConfigCapability();
    args.startStop = startStopCallback;
    args.queryHeader = queryHeaderCallback;
    args.powerOn = powerOnCallback;
    args.log = logCallback;
    args.dynamicControlAvailable = dynamicControlAvailable;
    args.stopAvailable = stopAvailable;
    args.powerOnSettingAvailable = powerOnSettingAvailable;
    return McuConfigActions(args, [this](const std::string& text) { const_cast<CMcuConfigDlg*>(this)->Show(text); });
}

void CMcuConfigDlg::Show(const std::string& text) {
    ShowDialogMessage(text);
}

void CMcuConfigDlg::OnButtonStart() {
    // The result is ignored on purpose: starting needs only the source, and a bad interrupt number
    // should neither block it nor raise a message.
    UpdateData(false);
    Actions().Start(getRazeFrom);
}

void CMcuConfigDlg::OnButtonStop() {
    UpdateData(false);
    Actions().Stop(getRazeFrom);
}

void CMcuConfigDlg::OnButtonSetRAZEPowerOn() {
    // Passes the item's position as filled in by enableBtn: 0 no change, 1 enable, 2 disable, or
    // -1 if the combo is empty.
    Actions().SetPowerOn(Control<QComboBox>(kIdPowerOnCombo)->currentIndex());
}

void CMcuConfigDlg::EnableRAZEPowerOn() {
    Actions().EnableRAZEPowerOn();
}

void CMcuConfigDlg::DisableRAZEPowerOn() {
    Actions().DisableRAZEPowerOn();
}

void CMcuConfigDlg::OnSelChangeGetRAZEFrom() {
    // Has to come first, because the next line decides from getRazeFrom, which still holds the
    // previous source until then.
    UpdateData(false);
    Control<QPushButton>(kIdStop)->setEnabled(McuStopEnabledForSource(getRazeFrom));
}

void CMcuConfigDlg::accept() {
    // A bad interrupt number has been reported by now, and returning keeps the dialog open for a
    // correction.
    if (!UpdateData(true))
        return;
    CommonDialog::accept();
}
