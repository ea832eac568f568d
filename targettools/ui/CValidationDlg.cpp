/*
 * Builds a form for one test case and carries its values between the Qt controls and the rows of
 * form_, which does the sending and saving. BuildParameterControls makes one control per row, and
 * edits_, lists_ and form_.Rows() share the same index from then on. Start, Next and
 * SetParameterText first read the controls into the rows, then let form_ act, then write the rows
 * back, since form_ may have changed them. Closing or cancelling only hides the dialog, so its
 * controls and values live on until it is destroyed.
 */
#include "CValidationDlg.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "CCheckComboBox.h"
#include "CNumEdit.h"
#include "CommonDialog.h"
#include "TargetToolWidgets.h"

// The test case is copied, but db, structure and host are held by reference and must outlive the
// dialog.
CValidationDlg::CValidationDlg(const TargetTypeDB& db, const DataFormat& structure,
                               const L1ValidationDef& testCase, StoreLookup store, ValidationRunHost& host,
                               QWidget* parent)
    : QDialog(parent), db_(db), structure_(structure), testCase_(testCase), store_(std::move(store)),
      host_(host) {
    setModal(false);
    setWindowTitle(QString::fromStdString(testCase_.name));
    BuildParameterControls();
}

CValidationDlg::~CValidationDlg() = default;

void CValidationDlg::BuildParameterControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(false);
    // The dialog is as wide as its contents; it scrolls vertically only.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    // Created without a parent; scroll->setWidget below takes ownership.
    auto* content = new QWidget;
    const QFontMetrics metrics(font());
    const int w = std::max(1, metrics.horizontalAdvance(QLatin1Char('A')));
    const int h = metrics.height();
    // Lengths are counted in characters and turned into pixels later. Starting at 10 keeps the
    // controls usable when all choices are short or there are none.
    size_t longestLabel = 0, longestOption = 10;
    for (const L1ParameterItem& item : testCase_.parameters) {
        longestLabel = std::max(longestLabel, item.paramKey.size());
        for (const L1ParameterChoice& choice : item.choices)
            longestOption = std::max(longestOption, choice.name.size());
    }
    std::string message;
    // Build has to come before the widths are worked out, because LongestEnumerator is only known
    // from the built form. A missing store is passed on as null.
    const bool built = form_.Build(db_, structure_, testCase_, store_ ? store_() : nullptr, message);
    const int labelWidth = w * int(longestLabel);
    // With w = 7 and a longest option of 10, the width is 9 * 10 + 20 = 110. An enumerator of 24
    // characters raises it to 24 * 9 + 20 = 236.
    int controlWidth = (w + 2) * int(longestOption) + 20;
    if (form_.LongestEnumerator() > longestOption)
        controlWidth = int(form_.LongestEnumerator()) * (w + 2) + 20;
    int y = 20, bottom = 0;
    // With h = 16 the rows start at 20, 51 and 82; each is 26 high with a gap of 5. bottom
    // remembers the lower edge of the last one.
    for (ValidationRow& row : form_.Rows()) {
        auto* label = new QLabel(QString::fromStdString(row.label), content);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(0, y, labelWidth, h + 10);
        QWidget* control = nullptr;
        if (row.kind == kValidationEdit) {
            auto* edit = new QLineEdit(content);
            new CNumEdit(edit);
            edit->setText(QString::fromStdString(row.editText));
            edits_.push_back(edit);
            // The null keeps both vectors in step, so that index k names the same row in each.
            lists_.push_back(nullptr);
            control = edit;
        } else {
            auto* list = new CCheckComboBox(content);
            for (size_t i = 0; i < row.choices.size(); ++i) {
                list->addItem(QString::fromStdString(row.choices[i].text));
                list->SetItemValue(int(i), int(row.choices[i].value));
                list->SetCheck(int(i), row.checked[i] ? 1 : 0);
            }
            // Selected after the items are in, as an empty box has no entry to select.
            list->setCurrentIndex(row.selected);
            // The drop-down shows every row, at most five at a time.
            list->setMaxVisibleItems(std::min(int(row.choices.size()) + 1, 5));
            edits_.push_back(nullptr);
            lists_.push_back(list);
            control = list;
        }
        control->setGeometry(labelWidth + 10, y, controlWidth, h + 10);
        bottom = y + h + 10;
        y += h + 15;
    }
    const int x = labelWidth + 10 + controlWidth;
    start_ = NamedControl<QPushButton>(content, IDC_START, QStringLiteral("&Start"));
    cancel_ = NamedControl<QPushButton>(content, 2, QStringLiteral("&Cancel"));
    next_ = NamedControl<QPushButton>(content, IDC_NEXT, QStringLiteral("&Next"));
    start_->setGeometry(x + 15, 20, 65, h + 10);
    cancel_->setGeometry(x + 15, h + 35, 65, h + 10);
    next_->setGeometry(x + 15, 2 * h + 50, 65, h + 10);
    // 3 * (h + 10) + 30 is the lower edge of "Next": 108 for h = 16. With four rows bottom is 139
    // and wins, giving 159 with the margin; with one row the buttons decide, giving 128.
    const int contentHeight = std::max(3 * (h + 10) + 30, bottom) + 20;
    const int contentWidth = x + 115;
    content->resize(contentWidth, contentHeight);
    scroll->setWidget(content);
    const int frame = 2 * scroll->frameWidth();
    resize(contentWidth + frame, std::min(kMaxHeight, contentHeight + frame));
    connect(start_, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(next_, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });
    if (!built)
        ShowDialogMessage(message);
}

// Exactly one of edits_[k] and lists_[k] is set for a row. The loop over the checks is bounded by
// both the list and the row, so neither is overrun.
void CValidationDlg::TakeControls() {
    std::vector<ValidationRow>& rows = form_.Rows();
    for (size_t k = 0; k < rows.size(); ++k) {
        if (edits_[k]) {
            rows[k].editText = edits_[k]->text().toStdString();
        } else if (CCheckComboBox* list = lists_[k]) {
            rows[k].selected = list->currentIndex();
            for (int i = 0; i < list->count() && size_t(i) < rows[k].checked.size(); ++i)
                rows[k].checked[size_t(i)] = list->GetCheck(i) == 1;
        }
    }
}

// Overwrites every control from the rows, so anything typed since the last TakeControls would be
// lost.
void CValidationDlg::ShowSelections() {
    const std::vector<ValidationRow>& rows = form_.Rows();
    for (size_t k = 0; k < rows.size(); ++k) {
        if (edits_[k]) {
            edits_[k]->setText(QString::fromStdString(rows[k].editText));
        } else if (CCheckComboBox* list = lists_[k]) {
            list->setCurrentIndex(rows[k].selected);
            for (size_t i = 0; i < rows[k].checked.size(); ++i)
                list->SetCheck(int(i), rows[k].checked[i] ? 1 : 0);
        }
    }
    next_->setEnabled(form_.HasNext());
}

// SaveParameters reads the controls only if there is a store, so they are read again here; a start
// without a store still uses what is on screen.
void CValidationDlg::OnStart() {
    SaveParameters();
    if (!form_.Built())
        return;
    TakeControls();
    form_.Start(host_);
    ShowSelections();
}

// Uses the current control values but, unlike OnStart, does not write them to the parameter store.
void CValidationDlg::OnNext() {
    if (!form_.Built())
        return;
    TakeControls();
    form_.Next(host_);
    ShowSelections();
}

// Leaves without saving, whereas closing the window saves first. Escape comes here too, through
// reject.
void CValidationDlg::OnCancel() {
    form_.FreeBuffer();
    hide();
}

void CValidationDlg::closeEvent(QCloseEvent* event) {
    SaveParameters();
    form_.FreeBuffer();
    hide();
    // An ignored close event keeps Qt from closing the dialog itself; it is already hidden and can
    // be shown again.
    event->ignore();
}

void CValidationDlg::SaveParameters() {
    L1ParamData* store = store_ ? store_() : nullptr;
    if (!form_.Built() || !store)
        return;
    TakeControls();
    form_.SaveParameters(*store);
}

// The controls are read first so that edits to other parameters survive the ShowSelections at the
// end.
void CValidationDlg::SetParameterText(const std::string& name, const std::string& text) {
    if (!form_.Built())
        return;
    TakeControls();
    form_.SetParameterText(name, text);
    ShowSelections();
}
