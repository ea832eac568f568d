/*
 * Lets the user enter four hexadecimal address ranges and a timestamp type, then sends start and
 * stop commands for the bus monitor through a target engine. Start, Stop and OK each first commit
 * the parsing checkbox to a variable owned by the caller, which must outlive the dialog. The
 * result text of a command goes both to a message and to an optional log callback. SetEngine has
 * to run before the dialog is initialised, because the button states are set from it then.
 */
#include "CASMBMDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "DialogRules.h"
#include "DialogTargetActions.h"
#include "TargetCapability.h"

CASMBMDlg::CASMBMDlg(uint8_t& busMonitorParseOption, QWidget* parent)
    : CommonDialog(parent), parseOption_(busMonitorParseOption) {
    setWindowTitle(QStringLiteral("Config Bus Monitor"));
    auto* grid = new QGridLayout(this);
    // Each range takes two neighbouring slots, start at the even index and end at the odd one,
    // with control ids in step: range = 2 fills edits_[4] and edits_[5] with ids 1972 and 1973.
    // OnStart passes the words on in this order.
    for (int range = 0; range < 4; ++range) {
        edits_[2 * range] = MakeControl<QLineEdit>(IDC_RANGE_FIRST + 2 * range);
        edits_[2 * range + 1] = MakeControl<QLineEdit>(IDC_RANGE_FIRST + 2 * range + 1);
        grid->addWidget(new QLabel(QStringLiteral("0x"), this), range, 0);
        grid->addWidget(edits_[2 * range], range, 1);
        grid->addWidget(new QLabel(QStringLiteral("~ 0x"), this), range, 2);
        grid->addWidget(edits_[2 * range + 1], range, 3);
    }
    auto* type = new QGroupBox(this);
    auto* typeLayout = new QHBoxLayout(type);
    micro_ = MakeControl<QRadioButton>(IDC_MICRO_SECOND, QStringLiteral("Micro second counter"));
    time3g_ = MakeControl<QRadioButton>(IDC_3G_TIME, QStringLiteral("3G time"));
    typeLayout->addWidget(micro_);
    typeLayout->addWidget(time3g_);
    auto* group = new QButtonGroup(this);
    group->addButton(micro_, 0);
    group->addButton(time3g_, 1);
    micro_->setChecked(true);
    grid->addWidget(type, 4, 0, 1, 4);
    parse_ = MakeControl<QCheckBox>(IDC_PARSE, QStringLiteral("Parse bus monitor trace (E1)"));
    grid->addWidget(parse_, 5, 0, 1, 4);
    start_ = MakeControl<QPushButton>(IDC_START, QStringLiteral("&Start Logging"));
    stop_ = MakeControl<QPushButton>(IDC_STOP, QStringLiteral("S&top Logging"));
    // Qt makes push buttons in a dialog auto-default, so without this Enter in an address field
    // could start or stop logging.
    start_->setAutoDefault(false);
    stop_->setAutoDefault(false);
    grid->addWidget(start_, 0, 4);
    grid->addWidget(stop_, 1, 4);
    grid->addWidget(MakeButton(1, "OK"), 3, 4);
    grid->addWidget(MakeButton(2, "Cancel"), 4, 4);
    connect(start_, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(stop_, &QPushButton::clicked, this, [this] { OnStop(); });
}

void CASMBMDlg::SetEngine(DialogTargetActions* engine, bool connected) {
    engine_ = engine;
    connected_ = connected;
}

void CASMBMDlg::OnInitDialog() {
    if (!engine_)
        return;
    start_->setEnabled(connected_);
    stop_->setEnabled(connected_);
    parse_->setChecked(parseOption_ != 0);
    parse_->setEnabled(TargetCapability::Global().IsSupported(TargetCapability::kBusMonitorWorkaround));
}

void CASMBMDlg::TakeParseOption() {
    if (!TargetCapability::Global().IsSupported(TargetCapability::kBusMonitorWorkaround))
        return;
    const uint8_t checked = parse_->isChecked() ? 1 : 0;
    // Both sides are reduced to 0 or 1, so a stored 5 with the box ticked counts as unchanged: it
    // stays 5 and no command goes to the engine.
    if (checked == (parseOption_ != 0 ? 1 : 0))
        return;
    parseOption_ = checked;
    if (engine_)
        engine_->SetBusMonitorWorkaround(checked != 0);
}

void CASMBMDlg::Report(const std::string& text) {
    ShowDialogMessage(text);
    if (log_)
        log_(text);
}

void CASMBMDlg::OnStart() {
    TakeParseOption();
    // Parsed before the engine check, so Ranges() reflects the fields even when no engine is set
    // and nothing is sent.
    for (size_t i = 0; i < edits_.size(); ++i)
        words_[i] = ParseHexWord(edits_[i]->text().toStdString());
    if (!engine_)
        return;
    uint32_t ranges[8];
    std::copy(words_.begin(), words_.end(), ranges);
    int status = 0;
    const bool ok = engine_->StartBusMonitor(ranges, time3g_->isChecked() ? 1 : 0, &status);
    Report(BusMonitorResultText(true, ok, status));
}

void CASMBMDlg::OnStop() {
    TakeParseOption();
    if (!engine_)
        return;
    int status = 0;
    const bool ok = engine_->StopBusMonitor(&status);
    Report(BusMonitorResultText(false, ok, status));
}

void CASMBMDlg::accept() {
    TakeParseOption();
    QDialog::accept();
}
