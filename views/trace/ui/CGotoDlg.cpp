/*
 * Asks for an index or a time to go to, with an optional range for the time. OnInitDialog copies
 * the fields into the controls, TakeData reads them back, and accept checks the index before
 * closing. ApplyMode and ApplyRangeKind decide which range controls are enabled, from mode_,
 * rangeKind_, indexOnly_ and noBootSegments_. SetRange must come before the dialog opens, since it
 * supplies the item count that accept checks against.
 */
#include "CGotoDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Empty text, a lone minus sign or a number too large for int all give 0.
int IntOf(const QLineEdit* edit) {
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace

CGotoDlg::CGotoDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Go To ..."));
    valueEdit_ = MakeControl<QLineEdit>(IDC_VALUE);
    valueEdit_->setValidator(new QIntValidator(valueEdit_));
    modeGroup_ = new QButtonGroup(this);
    auto* modeIndex = MakeControl<QRadioButton>(IDC_MODE_INDEX, QStringLiteral("Index"));
    modeTime_ = MakeControl<QRadioButton>(IDC_MODE_TIME, QStringLiteral("Time"));
    modeGroup_->addButton(modeIndex, 0);
    modeGroup_->addButton(modeTime_, 1);
    rangeGroup_ = new QButtonGroup(this);
    rangeIndex_ = MakeControl<QRadioButton>(IDC_RANGE_INDEX, QStringLiteral("Index"));
    rangeLocal_ = MakeControl<QRadioButton>(IDC_RANGE_LOCAL_TIME, QStringLiteral("From local time:"));
    rangeGroup_->addButton(rangeIndex_, 0);
    rangeGroup_->addButton(rangeLocal_, 1);
    from_ = MakeControl<QLineEdit>(IDC_FROM);
    from_->setValidator(new QIntValidator(from_));
    to_ = MakeControl<QLineEdit>(IDC_TO);
    to_->setValidator(new QIntValidator(to_));
    boot_ = MakeControl<QComboBox>(IDC_BOOT_SEGMENT);
    note_ = MakeControl<QLabel>(
        IDC_NOTE, QStringLiteral("If the target has been rebooted, you may need to set the range."));
    note_->setWordWrap(true);
    // idClicked follows user clicks and not setChecked, so OnInitDialog has to call ApplyMode
    // itself.
    connect(modeGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        mode_ = id;
        ApplyMode();
    });
    connect(rangeGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        rangeKind_ = id;
        ApplyRangeKind();
    });

    auto* goBox = new QGroupBox(QStringLiteral("Go to"), this);
    auto* goLayout = new QHBoxLayout(goBox);
    goLayout->addWidget(modeIndex);
    goLayout->addWidget(modeTime_);
    goLayout->addWidget(valueEdit_);
    auto* rangeBox = new QGroupBox(QStringLiteral("Set range"), this);
    auto* rangeLayout = new QGridLayout(rangeBox);
    rangeLayout->addWidget(rangeIndex_, 0, 0);
    rangeLayout->addWidget(from_, 0, 1);
    rangeLayout->addWidget(new QLabel(QStringLiteral("~"), rangeBox), 0, 2);
    rangeLayout->addWidget(to_, 0, 3);
    rangeLayout->addWidget(rangeLocal_, 1, 0);
    rangeLayout->addWidget(boot_, 1, 1, 1, 3);
    rangeLayout->addWidget(note_, 2, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1, "OK"));
    buttons->addWidget(MakeButton(2, "Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(goBox);
    layout->addWidget(rangeBox);
    layout->addLayout(buttons);
}

void CGotoDlg::SetRange(int count, bool indexOnly) {
    itemCount_ = count;
    indexOnly_ = indexOnly;
    // An upper end of 0 counts as not yet set and becomes the last index: 500 items give 499. Any
    // other value is kept.
    if (rangeTo_ == 0)
        rangeTo_ = count - 1;
}

std::string CGotoDlg::BootSegmentText(bool hasLocalTime, unsigned hour, unsigned minute, unsigned second,
                                      unsigned millisecond) {
    // An empty string stands for a segment without local time. Otherwise 9, 5, 7 and 42 give
    // "09:05:07:042".
    if (!hasLocalTime)
        return {};
    char text[32];
    // The casts match %hu and hold each number to five digits, so the longest text is 23
    // characters and fits the buffer.
    std::snprintf(text, sizeof text, "%02hu:%02hu:%02hu:%03hu", static_cast<unsigned short>(hour),
                  static_cast<unsigned short>(minute), static_cast<unsigned short>(second),
                  static_cast<unsigned short>(millisecond));
    return text;
}

void CGotoDlg::OnInitDialog() {
    valueEdit_->setText(QString::number(value_));
    modeGroup_->button(mode_)->setChecked(true);
    rangeGroup_->button(rangeKind_)->setChecked(true);
    from_->setText(QString::number(rangeFrom_));
    to_->setText(QString::number(rangeTo_));
    modeTime_->setEnabled(!indexOnly_);
    boot_->clear();
    noBootSegments_ = false;
    // In index-only use the segment list stays empty, as the time mode that needs it is disabled.
    if (!indexOnly_) {
        for (const std::string& text : bootTimes_)
            boot_->addItem(QString::fromStdString(text));
        // A remembered segment that no longer exists leaves the box at its own default selection.
        if (bootSegment_ >= 0 && bootSegment_ < boot_->count())
            boot_->setCurrentIndex(bootSegment_);
        if (bootTimes_.empty())
            noBootSegments_ = true;
    }
    // Must follow the filling of the controls: in time mode ApplyMode calls TakeData, which would
    // otherwise overwrite the fields with stale text.
    ApplyMode();
    valueEdit_->selectAll();
    valueEdit_->setFocus();
}

// The boot segment is not read here; accept takes it, and only when it applies.
void CGotoDlg::TakeData() {
    value_ = IntOf(valueEdit_);
    mode_ = modeGroup_->checkedId() == 1 ? 1 : 0;
    rangeKind_ = rangeGroup_->checkedId() == 1 ? 1 : 0;
    rangeFrom_ = IntOf(from_);
    rangeTo_ = IntOf(to_);
}

void CGotoDlg::ApplyMode() {
    // Going to an index needs no range, so that whole section is turned off.
    if (mode_ == 0) {
        for (QWidget* w : {static_cast<QWidget*>(rangeIndex_), static_cast<QWidget*>(rangeLocal_),
                           static_cast<QWidget*>(from_), static_cast<QWidget*>(to_),
                           static_cast<QWidget*>(boot_), static_cast<QWidget*>(note_)})
            w->setEnabled(false);
        return;
    }
    // Brings rangeKind_ in line with the checked button before ApplyRangeKind relies on it.
    TakeData();
    rangeIndex_->setEnabled(true);
    const bool boots = !noBootSegments_ && !indexOnly_;
    rangeLocal_->setEnabled(boots);
    boot_->setEnabled(boots);
    note_->setEnabled(true);
    ApplyRangeKind();
}

// The two kinds exclude each other: either the from and to edits are enabled, or the segment box
// is, provided there are segments.
void CGotoDlg::ApplyRangeKind() {
    const bool byIndex = rangeKind_ == 0;
    from_->setEnabled(byIndex);
    to_->setEnabled(byIndex);
    boot_->setEnabled(!byIndex && !noBootSegments_);
}

void CGotoDlg::accept() {
    TakeData();
    // With 500 items, 0 to 499 pass; 500 brings up the message naming 499 as the last index.
    // Returning without the base accept keeps the dialog open for a correction. A time is not
    // checked here.
    if (mode_ == 0 && (value_ < 0 || value_ >= itemCount_)) {
        char text[96];
        std::snprintf(text, sizeof text, kIndexErrorFormat, itemCount_ - 1);
        ShowDialogMessage(text);
        return;
    }
    // In the other modes the earlier segment is kept. A box without a selection reports -1, which
    // is stored as 0.
    if (mode_ == 1 && rangeKind_ == 1)
        bootSegment_ = boot_->currentIndex() < 0 ? 0 : boot_->currentIndex();
    CommonDialog::accept();
}
