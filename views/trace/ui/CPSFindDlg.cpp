#include "CPSFindDlg.h"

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

int IntOf(const QLineEdit* edit) {
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok);
    return ok ? v : 0;
}

QLineEdit* NumberEdit(QLineEdit* edit) {
    edit->setValidator(new QIntValidator(edit));
    return edit;
}

} // namespace

CPSFindDlg::CPSFindDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Find"));
    find_ = MakeControl<QComboBox>(IDC_FIND_TEXT);
    find_->setEditable(true);
    find_->setInsertPolicy(QComboBox::NoInsert);
    find_->setMinimumWidth(260);
    case_ = MakeControl<QCheckBox>(IDC_CASE, QStringLiteral("Case sensitive"));

    auto* directionBox = new QGroupBox(QStringLiteral("Direction"), this);
    directionGroup_ = new QButtonGroup(this);
    auto* up = MakeControl<QRadioButton>(IDC_UP, QStringLiteral("Up"));
    auto* down = MakeControl<QRadioButton>(IDC_DOWN, QStringLiteral("Down"));
    directionGroup_->addButton(up, 0);
    directionGroup_->addButton(down, 1);
    auto* directionLayout = new QHBoxLayout(directionBox);
    directionLayout->addWidget(up);
    directionLayout->addWidget(down);

    static const char* const kCheckTexts[kOptionCount] = {"Trace",  "Primitive",   "Frame", "Time",
                                                          "Source", "Destination", "Sap",   "Message"};
    for (int i = 0; i < kOptionCount; ++i)
        checks_[static_cast<size_t>(i)] = MakeControl<QCheckBox>(IDC_TRACE + i, QString::fromUtf8(kCheckTexts[i]));
    auto* typeBox = new QGroupBox(QStringLiteral("Message type"), this);
    auto* typeLayout = new QHBoxLayout(typeBox);
    typeLayout->addWidget(checks_[0]);
    typeLayout->addWidget(checks_[1]);
    auto* partLayout = new QGridLayout;
    for (int i = 2; i < kOptionCount; ++i)
        partLayout->addWidget(checks_[static_cast<size_t>(i)], (i - 2) / 3, (i - 2) % 3);

    rangeKindGroup_ = new QButtonGroup(this);
    auto* byIndex = MakeControl<QRadioButton>(IDC_RANGE_INDEX, QStringLiteral("Index"));
    auto* byTime = MakeControl<QRadioButton>(IDC_RANGE_TIME, QStringLiteral("From current time"));
    rangeKindGroup_->addButton(byIndex, 0);
    rangeKindGroup_->addButton(byTime, 1);
    from_ = NumberEdit(MakeControl<QLineEdit>(IDC_FROM));
    to_ = NumberEdit(MakeControl<QLineEdit>(IDC_TO));
    before_ = NumberEdit(MakeControl<QLineEdit>(IDC_BEFORE));
    after_ = NumberEdit(MakeControl<QLineEdit>(IDC_AFTER));
    connect(rangeKindGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        rangeKind_ = id;
        ApplyRangeKind();
    });
    auto* rangeBox = new QGroupBox(QStringLiteral("Range (Find all)"), this);
    auto* rangeLayout = new QGridLayout(rangeBox);
    rangeLayout->addWidget(byIndex, 0, 0);
    rangeLayout->addWidget(from_, 0, 1);
    rangeLayout->addWidget(new QLabel(QStringLiteral("~"), rangeBox), 0, 2);
    rangeLayout->addWidget(to_, 0, 3);
    rangeLayout->addWidget(byTime, 1, 0);
    rangeLayout->addWidget(before_, 1, 1);
    rangeLayout->addWidget(new QLabel(QStringLiteral("~"), rangeBox), 1, 2);
    rangeLayout->addWidget(after_, 1, 3);
    rangeLayout->addWidget(new QLabel(QStringLiteral("ms"), rangeBox), 1, 4);

    auto* next = MakeControl<QPushButton>(IDOK, QStringLiteral("Find &Next"));
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, [this] { OnFindNext(); });
    findAll_ = MakeControl<QPushButton>(IDFINDALL, QStringLiteral("&Find All"));
    findAll_->setAutoDefault(false);
    connect(findAll_, &QPushButton::clicked, this, [this] { OnFindAll(); });
    auto* cancel = MakeButton(IDCANCEL, "Cancel");

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Find :"), this), 0, 0);
    grid->addWidget(find_, 0, 1, 1, 3);
    grid->addWidget(case_, 1, 0, 1, 2);
    grid->addWidget(directionBox, 1, 2, 1, 2);
    grid->addWidget(typeBox, 2, 0, 1, 4);
    grid->addLayout(partLayout, 3, 0, 1, 4);
    grid->addWidget(rangeBox, 4, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Note: Press \"Esc\" to abort find process."), this), 5, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Note: If you want to find out the target address of peer buffer "
                                              "or local parameter, please input \"addr = 0x00123456\"."),
                               this),
                    6, 0, 1, 4);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(next);
    buttons->addWidget(findAll_);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void CPSFindDlg::SetSearchContext(bool findAllAllowed, bool caseSensitive, int direction,
                                  const std::string& text) {
    findAllAllowed_ = findAllAllowed;
    caseSensitive_ = caseSensitive ? 1 : 0;
    direction_ = direction ? 1 : 0;
    text_ = text;
}

void CPSFindDlg::SetHistory(FindHistoryList* list, size_t size) {
    history_ = list;
    historySize_ = size;
}

void CPSFindDlg::SetLastIndex(int last) {
    if (rangeTo_ == lastIndex_)
        rangeTo_ = 0;
    if (rangeTo_ == 0)
        rangeTo_ = last;
    lastIndex_ = last;
}

void CPSFindDlg::OnInitDialog() {
    findAll_->setEnabled(findAllAllowed_);
    if (store_) {
        if (store_->size() < kStoreBits)
            store_->resize(kStoreBits, true);
        for (int i = 0; i < kOptionCount; ++i)
            options_[static_cast<size_t>(i)] = (*store_)[static_cast<size_t>(i)];
    }
    find_->clear();
    if (history_) {
        for (const std::string& text : *history_)
            find_->addItem(QString::fromStdString(text));
    }
    if (find_->count() > 0)
        find_->setCurrentIndex(0);
    PutData();
    ApplyRangeKind();
    find_->lineEdit()->selectAll();
    find_->setFocus();
}

void CPSFindDlg::ApplyRangeKind() {
    const bool byIndex = rangeKind_ == 0;
    from_->setEnabled(byIndex);
    to_->setEnabled(byIndex);
    before_->setEnabled(!byIndex);
    after_->setEnabled(!byIndex);
}

void CPSFindDlg::PutData() {
    if (!text_.empty())
        find_->setEditText(QString::fromStdString(text_));
    case_->setChecked(caseSensitive_ != 0);
    directionGroup_->button(direction_)->setChecked(true);
    for (int i = 0; i < kOptionCount; ++i)
        checks_[static_cast<size_t>(i)]->setChecked(options_[static_cast<size_t>(i)]);
    rangeKindGroup_->button(rangeKind_)->setChecked(true);
    from_->setText(QString::number(rangeFrom_));
    to_->setText(QString::number(rangeTo_));
    before_->setText(QString::number(timeBefore_));
    after_->setText(QString::number(timeAfter_));
}

void CPSFindDlg::TakeData() {
    text_ = find_->currentText().toStdString();
    caseSensitive_ = case_->isChecked() ? 1 : 0;
    direction_ = directionGroup_->checkedId() == 0 ? 0 : 1;
    rangeKind_ = rangeKindGroup_->checkedId() == 1 ? 1 : 0;
    rangeFrom_ = IntOf(from_);
    rangeTo_ = IntOf(to_);
    timeBefore_ = IntOf(before_);
    timeAfter_ = IntOf(after_);
}

void CPSFindDlg::Finish(int result) {
    TakeData();
    std::array<bool, kOptionCount> checked{};
    for (int i = 0; i < kOptionCount; ++i)
        checked[static_cast<size_t>(i)] = checks_[static_cast<size_t>(i)]->isChecked();
    if (!checked[0] && !checked[1]) {
        ShowDialogMessage(kChooseTypeText);
        done(result);
        return;
    }
    options_ = checked;
    if (history_) {
        if (find_->findText(QString::fromStdString(text_), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            AddToHistoryList(*history_, text_, historySize_);
        else
            PromoteInHistoryList(*history_, text_);
    }
    if (store_) {
        if (store_->size() < kStoreBits)
            store_->resize(kStoreBits, true);
        for (int i = 0; i < kOptionCount; ++i)
            (*store_)[static_cast<size_t>(i)] = options_[static_cast<size_t>(i)];
    }
    done(result);
}

void CPSFindDlg::OnFindNext() {
    Finish(IDOK);
}

void CPSFindDlg::OnFindAll() {
    if (findAll_->isEnabled())
        Finish(IDFINDALL);
}
