/*
 * Holds the shared part of a find dialog: search text, direction, case, range and the text
 * history. The controls are made in steps, the text grid, one of the two range sets and the
 * buttons, and all must exist before OnInitDialog, which uses them unchecked. Values live in
 * members; PutData copies them to the controls and TakeData reads them back. A null
 * rangeKindGroup_ marks the form with index edits only. No search runs here: the buttons only call
 * Finish with different ids.
 */
#include "CTextFindDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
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

namespace {

// Empty text, a lone minus sign and a number too large for int all give 0, since the validator
// lets unfinished input stand while it is typed.
int NumberIn(const QLineEdit* edit) {
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok);
    return ok ? v : 0;
}

QLineEdit* NumberEdit(QLineEdit* edit) {
    // The edit owns its validator and deletes it.
    edit->setValidator(new QIntValidator(edit));
    return edit;
}

} // namespace

CTextFindDlg::CTextFindDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Find"));
}

QGridLayout* CTextFindDlg::MakeTextGrid(int caseId) {
    find_ = MakeControl<QComboBox>(IDC_FIND_TEXT);
    find_->setEditable(true);
    // The combo box must not add typed text by itself; RememberText decides what enters the
    // history.
    find_->setInsertPolicy(QComboBox::NoInsert);
    find_->setMinimumWidth(260);
    case_ = MakeControl<QCheckBox>(caseId, QStringLiteral("Case sensitive"));

    auto* directionBox = new QGroupBox(QStringLiteral("Direction"), this);
    directionGroup_ = new QButtonGroup(this);
    auto* up = MakeControl<QRadioButton>(IDC_UP, QStringLiteral("Up"));
    auto* down = MakeControl<QRadioButton>(IDC_DOWN, QStringLiteral("Down"));
    // The button ids are the values of direction_, 0 up and 1 down. PutData looks the button up by
    // that value, so the two must stay in step.
    directionGroup_->addButton(up, 0);
    directionGroup_->addButton(down, 1);
    auto* directionLayout = new QHBoxLayout(directionBox);
    directionLayout->addWidget(up);
    directionLayout->addWidget(down);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Find :"), this), 0, 0);
    grid->addWidget(find_, 0, 1, 1, 3);
    grid->addWidget(case_, 1, 0, 1, 2);
    grid->addWidget(directionBox, 1, 2, 1, 2);
    return grid;
}

CTextFindDlg::RangeControls CTextFindDlg::MakeRangeControls() {
    rangeKindGroup_ = new QButtonGroup(this);
    auto* byIndex = MakeControl<QRadioButton>(IDC_RANGE_INDEX, QStringLiteral("Index"));
    auto* byTime = MakeControl<QRadioButton>(IDC_RANGE_TIME, QStringLiteral("From current time"));
    // These ids are likewise the values of rangeKind_.
    rangeKindGroup_->addButton(byIndex, 0);
    rangeKindGroup_->addButton(byTime, 1);
    from_ = NumberEdit(MakeControl<QLineEdit>(IDC_FROM));
    to_ = NumberEdit(MakeControl<QLineEdit>(IDC_TO));
    before_ = NumberEdit(MakeControl<QLineEdit>(IDC_BEFORE));
    after_ = NumberEdit(MakeControl<QLineEdit>(IDC_AFTER));
    // idClicked comes from user clicks, not from setChecked, which is why OnInitDialog calls
    // ApplyRangeKind itself.
    connect(rangeKindGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        rangeKind_ = id;
        ApplyRangeKind();
    });
    return {byIndex, byTime, from_, to_, before_, after_};
}

CTextFindDlg::IndexRangeEdits CTextFindDlg::MakeIndexRangeEdits() {
    // Leaves rangeKindGroup_ alone, so the code for the time range is skipped.
    from_ = NumberEdit(MakeControl<QLineEdit>(IDC_FROM));
    to_ = NumberEdit(MakeControl<QLineEdit>(IDC_TO));
    return {from_, to_};
}

void CTextFindDlg::ArrangeWithButtons(QGridLayout* grid, const char* findNextText, const char* findAllText,
                                      const char* cancelText) {
    auto* next = MakeControl<QPushButton>(IDOK, QString::fromUtf8(findNextText));
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, [this] { OnFindNext(); });
    findAll_ = MakeControl<QPushButton>(IDFINDALL, QString::fromUtf8(findAllText));
    // With autoDefault on, Enter would press this button while it has the focus, instead of Find
    // Next.
    findAll_->setAutoDefault(false);
    connect(findAll_, &QPushButton::clicked, this, [this] { OnFindAll(); });
    auto* cancel = MakeButton(IDCANCEL, cancelText);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(next);
    buttons->addWidget(findAll_);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void CTextFindDlg::SetSearchContext(bool findAllAllowed, bool caseSensitive, int direction,
                                    const std::string& text) {
    findAllAllowed_ = findAllAllowed;
    // Reduced to 0 or 1, because direction_ serves as a button id: a direction of 5 becomes 1.
    // Call this before OnInitDialog, which puts the values into the controls.
    caseSensitive_ = caseSensitive ? 1 : 0;
    direction_ = direction ? 1 : 0;
    text_ = text;
}

void CTextFindDlg::UseHistory(FindHistoryList* list, size_t size) {
    // Only the pointer is kept, so the list must outlive its use here. Null turns the history off.
    history_ = list;
    historySize_ = size;
}

void CTextFindDlg::SetLastIndex(int last) {
    // An end that still equals the old last index follows the new one, while a chosen end stays.
    // With the last index going from 99 to 149, an end of 99 or 0 becomes 149 and an end of 50
    // stays 50.
    if (rangeTo_ == lastIndex_)
        rangeTo_ = 0;
    if (rangeTo_ == 0)
        rangeTo_ = last;
    lastIndex_ = last;
}

void CTextFindDlg::OnInitDialog() {
    findAll_->setEnabled(findAllAllowed_);
    LoadOptions();
    // Cleared first, so opening the dialog again does not list the history twice.
    find_->clear();
    if (history_) {
        for (const std::string& text : *history_)
            find_->addItem(QString::fromStdString(text));
    }
    if (find_->count() > 0)
        find_->setCurrentIndex(0);
    // After the history, so that a given text replaces the first entry in the box. The selection
    // comes later still, so typing overwrites the final text.
    PutData();
    ApplyRangeKind();
    find_->lineEdit()->selectAll();
    find_->setFocus();
}

void CTextFindDlg::ApplyRangeKind() {
    if (!rangeKindGroup_)
        return; // index edits only
    const bool byIndex = rangeKind_ == 0;
    from_->setEnabled(byIndex);
    to_->setEnabled(byIndex);
    before_->setEnabled(!byIndex);
    after_->setEnabled(!byIndex);
}

void CTextFindDlg::PutData() {
    // An empty text leaves the first history entry in the box.
    if (!text_.empty())
        find_->setEditText(QString::fromStdString(text_));
    case_->setChecked(caseSensitive_ != 0);
    directionGroup_->button(direction_)->setChecked(true);
    from_->setText(QString::number(rangeFrom_));
    to_->setText(QString::number(rangeTo_));
    if (!rangeKindGroup_)
        return;
    rangeKindGroup_->button(rangeKind_)->setChecked(true);
    before_->setText(QString::number(timeBefore_));
    after_->setText(QString::number(timeAfter_));
}

void CTextFindDlg::TakeData() {
    text_ = find_->currentText().toStdString();
    caseSensitive_ = case_->isChecked() ? 1 : 0;
    // With no button checked the id is -1, which counts as down here and as an index range below.
    direction_ = directionGroup_->checkedId() == 0 ? 0 : 1;
    rangeFrom_ = NumberIn(from_);
    rangeTo_ = NumberIn(to_);
    if (!rangeKindGroup_)
        return;
    rangeKind_ = rangeKindGroup_->checkedId() == 1 ? 1 : 0;
    timeBefore_ = NumberIn(before_);
    timeAfter_ = NumberIn(after_);
}

void CTextFindDlg::RememberText() {
    if (!history_)
        return;
    // Looks in the combo box, which OnInitDialog filled from the history, and uses text_, so
    // TakeData has to come first. Case counts: "Abc" and "abc" are two entries. A known text is
    // only moved, so the size limit matters just for new ones.
    if (find_->findText(QString::fromStdString(text_), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        AddToHistoryList(*history_, text_, historySize_);
    else
        PromoteInHistoryList(*history_, text_);
}

void CTextFindDlg::OnFindNext() {
    Finish(IDOK);
}

void CTextFindDlg::OnFindAll() {
    // Also covers a call that does not come from the button, which takes no clicks while disabled.
    if (findAll_->isEnabled())
        Finish(IDFINDALL);
}
