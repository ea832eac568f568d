#include "CFindDlg.h"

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

CFindDlg::CFindDlg(QWidget* parent) : CommonDialog(parent) {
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

    rat_ = new QButtonGroup(this);
    auto* g2 = MakeControl<QRadioButton>(IDC_2G, QStringLiteral("2G"));
    auto* g3 = MakeControl<QRadioButton>(IDC_3G, QStringLiteral("3G"));
    rat_->addButton(g2, 0);
    rat_->addButton(g3, 1);
    grouping_ = new QButtonGroup(this);
    auto* nearest = MakeControl<QRadioButton>(IDC_NEAREST, QStringLiteral("Nearest"));
    auto* other = MakeControl<QRadioButton>(IDC_GROUP_OTHER, QString());
    grouping_->addButton(nearest, 0);
    grouping_->addButton(other, 1);
    sim_ = MakeControl<QComboBox>(IDC_SIM);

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
    auto* rangeLayout = new QHBoxLayout(rangeBox);
    rangeLayout->addWidget(byIndex);
    rangeLayout->addWidget(from_);
    rangeLayout->addWidget(new QLabel(QStringLiteral("~"), rangeBox));
    rangeLayout->addWidget(to_);
    auto* timeBox = new QGroupBox(QStringLiteral("Time (Find all)"), this);
    auto* timeLayout = new QHBoxLayout(timeBox);
    timeLayout->addWidget(byTime);
    timeLayout->addWidget(new QLabel(QStringLiteral("-"), timeBox));
    timeLayout->addWidget(before_);
    timeLayout->addWidget(new QLabel(QStringLiteral("~  +"), timeBox));
    timeLayout->addWidget(after_);
    timeLayout->addWidget(new QLabel(QStringLiteral("ms"), timeBox));

    auto* next = MakeControl<QPushButton>(IDOK, QStringLiteral("Find &next"));
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, [this] { OnFindNext(); });
    findAll_ = MakeControl<QPushButton>(IDFINDALL, QStringLiteral("&Find all"));
    findAll_->setAutoDefault(false);
    connect(findAll_, &QPushButton::clicked, this, [this] { OnFindAll(); });
    auto* cancel = MakeButton(IDCANCEL, "&Cancel");

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Find :"), this), 0, 0);
    grid->addWidget(find_, 0, 1, 1, 3);
    grid->addWidget(case_, 1, 0, 1, 2);
    grid->addWidget(directionBox, 1, 2, 1, 2);
    grid->addWidget(g2, 2, 0);
    grid->addWidget(g3, 2, 1);
    grid->addWidget(nearest, 2, 2);
    grid->addWidget(other, 2, 3);
    grid->addWidget(sim_, 3, 0, 1, 2);
    grid->addWidget(rangeBox, 4, 0, 1, 4);
    grid->addWidget(timeBox, 5, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Note:  Press \"Esc\" to abort find process."), this), 6, 0, 1,
                    4);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(next);
    buttons->addWidget(findAll_);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void CFindDlg::SetSearchContext(bool findAllAllowed, bool caseSensitive, int direction,
                                const std::string& text) {
    findAllAllowed_ = findAllAllowed;
    caseSensitive_ = caseSensitive ? 1 : 0;
    direction_ = direction ? 1 : 0;
    text_ = text;
}

void CFindDlg::SetHistory(FindHistoryList* list, size_t size) {
    history_ = list;
    historySize_ = size;
}

void CFindDlg::SetSimContext(int32_t* optionStore, int32_t* chosenSim, int simCount) {
    optionStore_ = optionStore;
    chosenSim_ = chosenSim;
    simCount_ = simCount < 1 ? 1 : simCount;
}

void CFindDlg::SetLastIndex(int last) {
    if (rangeTo_ == lastIndex_)
        rangeTo_ = 0;
    if (rangeTo_ == 0)
        rangeTo_ = last;
    lastIndex_ = last;
}

void CFindDlg::OnInitDialog() {
    findAll_->setEnabled(findAllAllowed_);
    find_->clear();
    if (history_) {
        for (const std::string& text : *history_)
            find_->addItem(QString::fromStdString(text));
    }
    if (find_->count() > 0)
        find_->setCurrentIndex(0);
    if (optionStore_) {
        ratChoice_ = (*optionStore_ & 1) ? 0 : 1;
        groupingChoice_ = (*optionStore_ & 2) ? 0 : 1;
    }
    sim_->clear();
    for (int i = 1; i <= simCount_; ++i)
        sim_->addItem(QStringLiteral("SIM %1").arg(i));
    const int chosen = chosenSim_ ? *chosenSim_ : 0;
    sim_->setCurrentIndex(chosen >= 0 && chosen < simCount_ ? chosen : 0);
    PutData();
    ApplyRangeKind();
    find_->lineEdit()->selectAll();
    find_->setFocus();
}

void CFindDlg::ApplyRangeKind() {
    const bool byIndex = rangeKind_ == 0;
    from_->setEnabled(byIndex);
    to_->setEnabled(byIndex);
    before_->setEnabled(!byIndex);
    after_->setEnabled(!byIndex);
}

void CFindDlg::PutData() {
    // An empty text leaves the first history entry in the box.
    if (!text_.empty())
        find_->setEditText(QString::fromStdString(text_));
    case_->setChecked(caseSensitive_ != 0);
    directionGroup_->button(direction_)->setChecked(true);
    rat_->button(ratChoice_)->setChecked(true);
    grouping_->button(groupingChoice_)->setChecked(true);
    rangeKindGroup_->button(rangeKind_)->setChecked(true);
    from_->setText(QString::number(rangeFrom_));
    to_->setText(QString::number(rangeTo_));
    before_->setText(QString::number(timeBefore_));
    after_->setText(QString::number(timeAfter_));
}

void CFindDlg::TakeData() {
    text_ = find_->currentText().toStdString();
    caseSensitive_ = case_->isChecked() ? 1 : 0;
    direction_ = directionGroup_->checkedId() == 0 ? 0 : 1;
    ratChoice_ = rat_->checkedId() == 0 ? 0 : 1;
    groupingChoice_ = grouping_->checkedId() == 0 ? 0 : 1;
    rangeKind_ = rangeKindGroup_->checkedId() == 1 ? 1 : 0;
    rangeFrom_ = IntOf(from_);
    rangeTo_ = IntOf(to_);
    timeBefore_ = IntOf(before_);
    timeAfter_ = IntOf(after_);
}

void CFindDlg::Finish(int result) {
    TakeData();
    if (history_) {
        if (find_->findText(QString::fromStdString(text_), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            AddToHistoryList(*history_, text_, historySize_);
        else
            PromoteInHistoryList(*history_, text_);
    }
    if (optionStore_) {
        int32_t bits = *optionStore_ & ~int32_t{3};
        if (ratChoice_ == 0)
            bits |= 1;
        if (groupingChoice_ == 0)
            bits |= 2;
        *optionStore_ = bits;
    }
    if (chosenSim_)
        *chosenSim_ = sim_->currentIndex() < 0 ? 0 : sim_->currentIndex();
    done(result);
}

void CFindDlg::OnFindNext() {
    Finish(IDOK);
}

void CFindDlg::OnFindAll() {
    if (findAll_->isEnabled())
        Finish(IDFINDALL);
}
