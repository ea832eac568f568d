/*
 * Carries find settings from the caller into the controls and back. The setters come before the
 * dialog is run; OnInitDialog then fills the controls, and accept reads them into members that the
 * getters return. History and column flags are the caller's own vectors, held by pointer and
 * written in accept alone, so a cancelled dialog leaves them as they were.
 */
#include "CMscFindDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "FindHistory.h"

namespace {
// A null vector or one too short for the bit reads as false, so settings never stored show
// unchecked boxes.
bool Bit(const std::vector<bool>* flags, size_t bit) {
    return flags && bit < flags->size() && (*flags)[bit];
}
} // namespace

CMscFindDlg::CMscFindDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle("Find");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Find :", this), 0, 0);
    combo_ = MakeControl<QComboBox>(IDC_TEXT);
    combo_->setEditable(true);
    // Keeps Enter from adding the text to the list; accept maintains the history, and the items
    // stay equal to it.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setMinimumWidth(260);
    grid->addWidget(combo_, 0, 1, 1, 2);
    case_ = MakeControl<QCheckBox>(IDC_CASE, "Case sensitive");
    grid->addWidget(case_, 1, 0, 1, 2);

    auto* direction = new QGroupBox("Direction", this);
    // Sharing the group box as parent makes the two radio buttons exclusive.
    auto* dirLayout = new QHBoxLayout(direction);
    up_ = new QRadioButton("Up", direction);
    up_->setObjectName(QString::number(IDC_UP));
    down_ = new QRadioButton("Down", direction);
    down_->setObjectName(QString::number(IDC_DOWN));
    dirLayout->addWidget(up_);
    dirLayout->addWidget(down_);
    grid->addWidget(direction, 1, 2, 2, 1);

    auto* columns = new QHBoxLayout;
    messageBox_ = MakeControl<QCheckBox>(IDC_MESSAGE, "Message");
    frameBox_ = MakeControl<QCheckBox>(IDC_FRAME, "Frame");
    timeBox_ = MakeControl<QCheckBox>(IDC_TIME, "Time");
    columns->addWidget(messageBox_);
    columns->addWidget(frameBox_);
    columns->addWidget(timeBox_);
    grid->addLayout(columns, 2, 0, 1, 2);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(MakeButton(1, "&Find Next"));
    buttons->addWidget(MakeButton(2, "&Cancel"));
    buttons->addStretch();
    grid->addLayout(buttons, 0, 3, 3, 1);
}

void CMscFindDlg::SetSearch(bool caseSensitive, int direction, const std::string& text) {
    caseSensitive_ = caseSensitive;
    direction_ = direction ? 1 : 0;
    text_ = text;
}

// The vector is not copied, so it must outlive the dialog's use; null means no history.
void CMscFindDlg::SetHistory(std::vector<std::string>* history, int number) {
    history_ = history;
    historyNumber_ = number;
}

void CMscFindDlg::SetColumnFlags(std::vector<bool>* flags, int number) {
    flags_ = flags;
    flagsNumber_ = number;
}

void CMscFindDlg::OnInitDialog() {
    if (flags_) {
        frame_ = Bit(flags_, 2);
        time_ = Bit(flags_, 3);
        message_ = Bit(flags_, 7);
    }
    case_->setChecked(caseSensitive_);
    (direction_ ? down_ : up_)->setChecked(true);
    frameBox_->setChecked(frame_);
    timeBox_->setChecked(time_);
    messageBox_->setChecked(message_);
    combo_->clear();
    // With a history, its newest entry is shown and the text from SetSearch is not; that text
    // serves callers without one.
    if (history_) {
        for (const std::string& entry : *history_)
            combo_->addItem(QString::fromStdString(entry));
        if (!history_->empty())
            combo_->setCurrentIndex(0);
    } else {
        combo_->setEditText(QString::fromStdString(text_));
    }
    if (combo_->lineEdit()) {
        combo_->lineEdit()->selectAll();
        combo_->setFocus();
    }
}

void CMscFindDlg::accept() {
    caseSensitive_ = case_->isChecked();
    direction_ = down_->isChecked() ? 1 : 0;
    frame_ = frameBox_->isChecked();
    time_ = timeBox_->isChecked();
    message_ = messageBox_->isChecked();
    text_ = combo_->currentText().toStdString();
    CommonDialog::accept();
    if (history_ && !text_.empty()) {
        // An entry beginning with the text (without regard to case) moves
        // the text to the front; otherwise the text is added there.
        const QString text = QString::fromStdString(text_);
        bool listed = false;
        // The items were filled from the history, so searching them searches it. With "Attach
        // Request" listed, typing "att" counts as listed and "Request" does not, as only
        // beginnings match.
        for (int i = 0; i < combo_->count() && !listed; ++i)
            listed = combo_->itemText(i).startsWith(text, Qt::CaseInsensitive);
        if (listed)
            PromoteInHistoryList(*history_, text_);
        else
            AddToHistoryList(*history_, text_);
    }
    if (flags_) {
        // Bit 7 is the highest one written, so eight entries are needed; growing adds false and
        // keeps the existing bits.
        if (flags_->size() < 8)
            flags_->resize(8, false);
        (*flags_)[1] = true;
        (*flags_)[2] = frame_;
        (*flags_)[3] = time_;
        (*flags_)[7] = message_;
    }
}
