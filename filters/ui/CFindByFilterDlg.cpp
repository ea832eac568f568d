/*
 * A search dialog that builds a list of coded conditions and a criterion text joining them, and
 * keeps named groups of both. The caller hands in pointers to its own lists and option stores
 * before opening; OnInitDialog builds work_ over them and fills the controls. Commands first copy
 * the controls into the fields with TakeControls, let work_ change the lists and the criterion,
 * then refresh the views from them. Every way of closing goes through done, which writes the
 * options back only when a search is started and lets work_ finish the session.
 */
#include "CFindByFilterDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "CDlgRegisterWindow.h"
#include "CEditListBox.h"
#include "CFindMessageDlg.h"
#include "ControlChooser.h"
#include "FindHistory.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Case is ignored and an empty prefix matches any text.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return QString::fromStdString(text).startsWith(QString::fromStdString(prefix), Qt::CaseInsensitive);
}

// The eight find-in check boxes in the order of the bits of findInOptions.
constexpr int kFindInIds[8] = {CFindByFilterDlg::IDC_TRACE,  CFindByFilterDlg::IDC_PRIMITIVE,
                               CFindByFilterDlg::IDC_FRAME,  CFindByFilterDlg::IDC_TIME,
                               CFindByFilterDlg::IDC_SOURCE, CFindByFilterDlg::IDC_DESTINATION,
                               CFindByFilterDlg::IDC_SAP,    CFindByFilterDlg::IDC_MESSAGE};
// Same order as kFindInIds: entry i of both arrays describes one box, and i is also its place in
// findInOptions_.
constexpr const char* kFindInNames[8] = {"Trace",  "Primitive",   "Frame", "Time",
                                         "Source", "Destination", "Sap",   "Message"};

} // namespace

CFindByFilterDlg::CFindByFilterDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle("Find By Filter");
    // The controls exist from construction on, but get their values only in OnInitDialog, after
    // the caller has used the setters.
    BuildControls();
}

CFindByFilterDlg::~CFindByFilterDlg() = default;

// Makes the controls and wires them to the commands. A control made directly with new gets the
// digits of its id as object name and is fetched later through Control<T>(id), so a new one needs
// its name set before the first such call.
void CFindByFilterDlg::BuildControls() {
    auto* top = new QVBoxLayout(this);
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel("Find:", this));
    findCombo_ = MakeControl<QComboBox>(IDC_FIND);
    findCombo_->setEditable(true);
    findCombo_->setMinimumWidth(320);
    findRow->addWidget(findCombo_, 1);
    top->addLayout(findRow);

    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(MakeControl<QCheckBox>(IDC_ELEMENT, "Search specific element inside specific message"));
    kindRow->addWidget(MakeControl<QCheckBox>(IDC_SETTING, "Search by filter setting"));
    top->addLayout(kindRow);
    // The two kinds exclude each other.
    connect(Control<QCheckBox>(IDC_ELEMENT), &QCheckBox::toggled, this, [this](bool on) {
        // Only switching on acts. Clearing the other box emits toggled(false), which stops here,
        // so the two handlers do not call each other in a circle. Both boxes may be off;
        // BuildCondition then takes the find text as it is.
        if (on)
            Control<QCheckBox>(IDC_SETTING)->setChecked(false);
    });
    connect(Control<QCheckBox>(IDC_SETTING), &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            Control<QCheckBox>(IDC_ELEMENT)->setChecked(false);
    });

    auto* combine = new QHBoxLayout;
    const struct {
        int id;
        const char* text;
        CombineOp op;
    } buttons[] = {{IDC_ADD, "ADD", CombineOp::Add},          {IDC_ADD_NOT, "ADD NOT", CombineOp::AddNot},
                   {IDC_AND, "&AND", CombineOp::And},         {IDC_AND_NOT, "AND NOT", CombineOp::AndNot},
                   {IDC_OR, "&OR", CombineOp::Or},            {IDC_OR_NOT, "OR NOT", CombineOp::OrNot}};
    for (const auto& b : buttons) {
        auto* button = MakeControl<QPushButton>(b.id, b.text);
        // Push buttons in a QDialog are auto-default, so without this Enter could press a combine
        // button instead of "Find next".
        button->setAutoDefault(false);
        // Copied for the lambda: b refers to the local table, which is gone by the time the button
        // is clicked.
        const CombineOp op = b.op;
        connect(button, &QPushButton::clicked, this, [this, op] { OnCombine(op); });
        combine->addWidget(button);
    }
    top->addLayout(combine);

    conditionList_ = MakeControl<QTreeWidget>(IDC_CONDITIONS);
    conditionList_->setColumnCount(2);
    conditionList_->setHeaderLabels({"Code", "Condition"});
    conditionList_->setColumnWidth(0, 50);
    conditionList_->setColumnWidth(1, 600);
    conditionList_->setRootIsDecorated(false);
    // Several rows can be selected for OnDelete; OnModify works on one of them only.
    conditionList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    conditionList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(conditionList_, 1);
    auto* listButtons = new QVBoxLayout;
    for (const auto& [id, text] : {std::pair{IDC_MODIFY, "&Modify"}, std::pair{IDC_DELETE, "&Delete"}}) {
        auto* button = MakeControl<QPushButton>(id, text);
        button->setAutoDefault(false);
        listButtons->addWidget(button);
    }
    listButtons->addStretch();
    listRow->addLayout(listButtons);
    top->addLayout(listRow);
    connect(Control<QPushButton>(IDC_MODIFY), &QPushButton::clicked, this, [this] { OnModify(); });
    connect(Control<QPushButton>(IDC_DELETE), &QPushButton::clicked, this, [this] { OnDelete(); });

    auto* criterionRow = new QHBoxLayout;
    criterionRow->addWidget(new QLabel("Criterion:", this));
    criterionEdit_ = MakeControl<QLineEdit>(IDC_CRITERION);
    criterionRow->addWidget(criterionEdit_, 1);
    top->addLayout(criterionRow);

    auto* optionsRow = new QHBoxLayout;
    auto* options = new QVBoxLayout;
    options->addWidget(MakeControl<QCheckBox>(IDC_CASE, "Case sensitive"));
    options->addWidget(MakeControl<QCheckBox>(IDC_INCLUDE_LOST, "Include lost messages"));
    auto* direction = new QGroupBox("Direction", this);
    auto* directionLayout = new QHBoxLayout(direction);
    auto* up = new QRadioButton("Up", direction);
    up->setObjectName(QString::number(IDC_UP));
    auto* down = new QRadioButton("Down", direction);
    down->setObjectName(QString::number(IDC_DOWN));
    directionLayout->addWidget(up);
    directionLayout->addWidget(down);
    options->addWidget(direction);
    optionsRow->addLayout(options);

    auto* findIn = new QGroupBox("Find in", this);
    findIn->setObjectName("findIn");
    auto* findInLayout = new QGridLayout(findIn);
    for (int i = 0; i < 8; ++i) {
        auto* box = new QCheckBox(kFindInNames[i], findIn);
        box->setObjectName(QString::number(kFindInIds[i]));
        // Two rows of four: box 5, "Destination", lands in row 1, column 1.
        findInLayout->addWidget(box, i / 4, i % 4);
    }
    optionsRow->addWidget(findIn);

    auto* time = new QGroupBox("Time (Find all)", this);
    time->setObjectName("timeGroup");
    auto* timeLayout = new QGridLayout(time);
    const struct {
        int id;
        const char* text;
        int row, column;
    } timeRadios[] = {{IDC_2G, "2G", 0, 0}, {IDC_3G, "3G", 0, 1}, {IDC_NEAREST, "Nearest", 1, 0}, {IDC_BY_SIM, "", 2, 0}};
    // Radio buttons with the same parent exclude each other. The two button groups split them, so
    // that 2G or 3G can be chosen independently of "Nearest" or the SIM choice.
    auto* band = new QButtonGroup(time);
    auto* reference = new QButtonGroup(time);
    for (const auto& r : timeRadios) {
        auto* radio = new QRadioButton(r.text, time);
        radio->setObjectName(QString::number(r.id));
        (r.row == 0 ? band : reference)->addButton(radio);
        timeLayout->addWidget(radio, r.row, r.column);
    }
    simCombo_ = new QComboBox(time);
    simCombo_->setObjectName(QString::number(IDC_SIM));
    timeLayout->addWidget(simCombo_, 2, 1);
    optionsRow->addWidget(time);

    auto* range = new QGroupBox("Range (Find all)", this);
    range->setObjectName("rangeGroup");
    auto* rangeLayout = new QGridLayout(range);
    auto* byIndex = new QRadioButton("Index", range);
    byIndex->setObjectName(QString::number(IDC_BY_INDEX));
    auto* byTime = new QRadioButton("From current time", range);
    byTime->setObjectName(QString::number(IDC_BY_TIME));
    rangeLayout->addWidget(byIndex, 0, 0);
    rangeLayout->addWidget(byTime, 1, 0);
    const struct {
        int id;
        const char* before;
        int row, column;
    } edits[] = {{IDC_RANGE_FROM, "", 0, 1}, {IDC_RANGE_TO, "~", 0, 3}, {IDC_MS_BEFORE, "-", 1, 1}, {IDC_MS_AFTER, "~  +", 1, 3}};
    for (const auto& e : edits) {
        auto* edit = new QLineEdit(range);
        edit->setObjectName(QString::number(e.id));
        edit->setValidator(new QIntValidator(edit));
        if (*e.before)
            rangeLayout->addWidget(new QLabel(e.before, range), e.row, e.column - 1 + (e.column == 1 ? 0 : 0));
        rangeLayout->addWidget(edit, e.row, e.column);
    }
    auto* ms = new QLabel("ms", range);
    ms->setObjectName("ms");
    rangeLayout->addWidget(ms, 1, 4);
    // Enables the two edits of the chosen range mode and disables the other two. It reads the
    // button itself and not the signal's argument, so it gives the right result whoever triggers
    // it.
    const auto followRange = [this] {
        const bool index = Control<QRadioButton>(IDC_BY_INDEX)->isChecked();
        Control<QLineEdit>(IDC_RANGE_FROM)->setEnabled(index);
        Control<QLineEdit>(IDC_RANGE_TO)->setEnabled(index);
        Control<QLineEdit>(IDC_MS_BEFORE)->setEnabled(!index);
        Control<QLineEdit>(IDC_MS_AFTER)->setEnabled(!index);
    };
    // One connection is enough: choosing "From current time" unchecks "Index", which emits toggled
    // as well.
    connect(byIndex, &QRadioButton::toggled, this, followRange);
    optionsRow->addWidget(range);
    top->addLayout(optionsRow);

    auto* groupsBox = new QGroupBox("Groups", this);
    auto* groupsLayout = new QHBoxLayout(groupsBox);
    groupList_ = new CEditListBox(groupsBox);
    groupList_->setObjectName(QString::number(IDC_GROUPS));
    // The list places rows by text, so a row number is not known in advance and changes with
    // renames; the group commands look rows up by name.
    groupList_->setSortingEnabled(true);
    groupList_->SetRenameCallback([this] { BeginRename(); });
    groupsLayout->addWidget(groupList_, 1);
    auto* groupButtons = new QVBoxLayout;
    for (const auto& [id, text] : {std::pair{IDC_SAVE, "&Save"}, std::pair{IDC_LOAD, "&Load"},
                                   std::pair{IDC_DELETE_GROUP, "D&elete"}, std::pair{IDC_EXPORT, "&Export to ini"}}) {
        auto* button = new QPushButton(text, groupsBox);
        button->setObjectName(QString::number(id));
        button->setAutoDefault(false);
        groupButtons->addWidget(button);
    }
    groupsLayout->addLayout(groupButtons);
    top->addWidget(groupsBox);
    connect(Control<QPushButton>(IDC_SAVE), &QPushButton::clicked, this, [this] { OnSaveGroup(); });
    connect(Control<QPushButton>(IDC_LOAD), &QPushButton::clicked, this, [this] { OnLoadGroup(); });
    connect(groupList_, &QListWidget::itemDoubleClicked, this, [this] { OnLoadGroup(); });
    connect(Control<QPushButton>(IDC_DELETE_GROUP), &QPushButton::clicked, this, [this] { OnDeleteGroup(); });
    connect(Control<QPushButton>(IDC_EXPORT), &QPushButton::clicked, this, [this] { OnExport(); });
    // The rename edit over the selected row.
    nameEdit_ = new QLineEdit(groupList_->viewport());
    nameEdit_->hide();
    // Lets eventFilter see Enter before the dialog does, and notice the loss of focus.
    nameEdit_->installEventFilter(this);

    auto* closing = new QHBoxLayout;
    closing->addStretch();
    QPushButton* next = MakeButton(1, "Find &next");
    auto* all = MakeControl<QPushButton>(IDC_FIND_ALL, "&Find all");
    all->setAutoDefault(false);
    QPushButton* cancel = MakeButton(2, "&Cancel");
    closing->addWidget(next);
    closing->addWidget(all);
    closing->addWidget(cancel);
    top->addLayout(closing);
    // Removes the connections from the button to this dialog, so that a click closes with
    // kFindNext alone. "Cancel" below is treated the same way for kCancel.
    disconnect(next, nullptr, this, nullptr);
    connect(next, &QPushButton::clicked, this, [this] { done(kFindNext); });
    connect(all, &QPushButton::clicked, this, [this] { done(kFindAll); });
    disconnect(cancel, nullptr, this, nullptr);
    connect(cancel, &QPushButton::clicked, this, [this] { done(kCancel); });
}

// Stores the values only; PutControls shows them at the next opening, so a call while the dialog
// is open does not change the controls.
void CFindByFilterDlg::SetSearchContext(int kind, int findAllPermitted, int caseSensitive, int includeLost,
                                        int direction, const std::string& findText,
                                        const std::string& criterionText) {
    kind_ = kind;
    findAllPermitted_ = findAllPermitted;
    caseSensitive_ = caseSensitive;
    includeLost_ = includeLost;
    direction_ = direction;
    findText_ = findText;
    criterion = criterionText;
}

// Keeps the pointers and copies nothing: the lists must outlive the dialog's use of them, and the
// commands change the caller's lists directly. Null pointers are allowed and turn the commands
// that need them into no-ops.
void CFindByFilterDlg::SetConditionStore(std::vector<std::string>* history, std::vector<std::string>* conditions,
                                         std::vector<std::string>* codes, FindByFilterGroups* groups) {
    history_ = history;
    conditions_ = conditions;
    codes_ = codes;
    groups_ = groups;
    // work_ was built over the former lists. Dropping it makes OnInitDialog build a new one, so
    // this must not be called while the dialog is open.
    work_.reset();
}

void CFindByFilterDlg::SetSettingStores(const FindByFilterFileState& stores, const FindByFilterSettingBase& base,
                                        const std::string& groupsFile) {
    stores_ = stores;
    base_ = base;
    groupsFile_ = groupsFile;
    // As in SetConditionStore: the next opening builds work_ again with the new stores.
    work_.reset();
}

void CFindByFilterDlg::SetTimeOptions(std::vector<bool>* timeOptions, int32_t* simIndex, int simCount) {
    timeOptions_ = timeOptions;
    simIndex_ = simIndex;
    simCount_ = simCount;
}

// Lets the range end follow the log while it stands on the last index or is 0, and leaves a value
// chosen by the user. With lastIndex_ 100 and rangeTo 100, a new last index 250 moves rangeTo to
// 250; with rangeTo 40 it stays 40.
void CFindByFilterDlg::SetLastIndex(int32_t lastIndex) {
    if (rangeTo == lastIndex_)
        rangeTo = 0;
    if (rangeTo == 0)
        rangeTo = lastIndex;
    lastIndex_ = lastIndex;
}

// Writes one byte of 0 or 1 for each option. Places beyond the stored flags become 0: with 8 flags
// and length 10, bytes 8 and 9 are 0. Without an option store the buffer is left as it was, so the
// caller should initialise it.
void CFindByFilterDlg::CopyFindInOptions(uint8_t* buffer, int length) const {
    if (!findInOptions_ || !buffer)
        return;
    for (int i = 0; i < length; ++i)
        buffer[i] = i < static_cast<int>(findInOptions_->size()) && (*findInOptions_)[i] ? 1 : 0;
}

bool CFindByFilterDlg::EvaluateCriterion(void* context, int32_t record, std::string criterionText,
                                         bool* syntaxError, ConditionMatchCallback callback) const {
    // Stands in for a missing code list; static, so the reference passed on stays valid and is not
    // built anew for each record.
    static const std::vector<std::string> kNoCodes;
    return EvaluateFindByFilterCriterion(criterionText, codes_ ? *codes_ : kNoCodes, context, record, syntaxError,
                                         callback);
}

// The groups come from SetConditionStore and the other stores from SetSettingStores. Joining them
// only here lets the two setters be called in either order.
FindByFilterFileState CFindByFilterDlg::FileState() const {
    FindByFilterFileState state = stores_;
    state.groups = groups_;
    return state;
}

// ------------------------------------------------------------------ opening

void CFindByFilterDlg::OnInitDialog() {
    // Kept from one opening to the next until a setter resets it. Missing lists are replaced by
    // the dialog's own empty ones, so work_ is not null once the dialog has been opened.
    if (!work_) {
        FindByFilterFileState state = FileState();
        if (!state.groups)
            state.groups = &emptyGroups_;
        work_ = std::make_unique<FindByFilterConditions>(conditions_ ? *conditions_ : emptyConditions_,
                                                         codes_ ? *codes_ : emptyCodes_, state);
    }
    ArrangeForKind();
    if (findInOptions_) {
        // A flag missing from a short vector counts as off.
        for (int i = 0; i < 8; ++i)
            Control<QCheckBox>(kFindInIds[i])
                ->setChecked(i < static_cast<int>(findInOptions_->size()) && (*findInOptions_)[i]);
    }
    simCombo_->clear();
    // The names count from 1, while the stored index counts from 0: "SIM 1" is index 0.
    for (int i = 1; i <= simCount_; ++i)
        simCombo_->addItem(QString("SIM %1").arg(i));
    // Entry 0 true means 2G, false 3G; entry 1 true means nearest, false by SIM. An empty vector
    // therefore selects 3G and by SIM.
    if (timeOptions_) {
        const bool band2g = !timeOptions_->empty() && (*timeOptions_)[0];
        const bool nearest = timeOptions_->size() > 1 && (*timeOptions_)[1];
        Control<QRadioButton>(band2g ? IDC_2G : IDC_3G)->setChecked(true);
        Control<QRadioButton>(nearest ? IDC_NEAREST : IDC_BY_SIM)->setChecked(true);
        const int sim = simIndex_ ? *simIndex_ : 0;
        // An index outside the list falls back to the first SIM: with two SIMs, a stored 2 gives
        // 0.
        simCombo_->setCurrentIndex(sim >= 0 && sim < simCount_ ? sim : 0);
    }
    // PutControls comes first because FillHistory keeps the text it finds in the combo, and picks
    // the first history entry only when that text is empty.
    PutControls();
    FillHistory();
    work_->Open(criterion);
    ShowCombineButtons();
    FillConditions();
    ReadGroupsFile();
}

// Shows what fits the kind of search. Kind 0 gets the time and range groups, kind 2 the find-in
// and range groups, and kinds 1 and 3 none of the three and no "Find all". A box disabled here may
// still be checked, which is why BuildCondition tests both states.
void CFindByFilterDlg::ArrangeForKind() {
    QPushButton* all = Control<QPushButton>(IDC_FIND_ALL);
    // Permission and kind are separate: without permission the button is shown disabled, while for
    // kinds 1 and 3 it is hidden altogether.
    all->setEnabled(findAllPermitted_ != 0);
    const bool plain = kind_ == 1 || kind_ == 3;
    all->setVisible(!plain);
    findChild<QWidget*>("findIn")->setVisible(kind_ == 2);
    findChild<QWidget*>("timeGroup")->setVisible(kind_ == 0);
    findChild<QWidget*>("rangeGroup")->setVisible(!plain);
    Control<QCheckBox>(IDC_INCLUDE_LOST)->setVisible(!plain);
    Control<QCheckBox>(IDC_ELEMENT)->setEnabled(kind_ == 2);
    Control<QCheckBox>(IDC_SETTING)->setEnabled(!plain && kind_ != kBusMonitorKind);
    Control<QPushButton>(IDC_EXPORT)->setEnabled(!plain);
}

// Writes the fields to the controls; TakeControls is its inverse. A new option needs a line in
// both, or the next command overwrites the field or loses the input.
void CFindByFilterDlg::PutControls() {
    findCombo_->setEditText(Q(findText_));
    criterionEdit_->setText(Q(criterion));
    Control<QCheckBox>(IDC_CASE)->setChecked(caseSensitive_ != 0);
    Control<QCheckBox>(IDC_INCLUDE_LOST)->setChecked(includeLost_ != 0);
    Control<QRadioButton>(direction_ ? IDC_DOWN : IDC_UP)->setChecked(true);
    Control<QRadioButton>(rangeMode ? IDC_BY_TIME : IDC_BY_INDEX)->setChecked(true);
    // Emitted by hand to run the enabling of the range edits. setChecked emits nothing when the
    // state does not change: on a first opening with rangeMode 1, "Index" was never checked, and
    // all four edits would stay enabled.
    Control<QRadioButton>(IDC_BY_INDEX)->toggled(rangeMode == 0);
    Control<QLineEdit>(IDC_RANGE_FROM)->setText(QString::number(rangeFrom));
    Control<QLineEdit>(IDC_RANGE_TO)->setText(QString::number(rangeTo));
    Control<QLineEdit>(IDC_MS_BEFORE)->setText(QString::number(msBefore));
    Control<QLineEdit>(IDC_MS_AFTER)->setText(QString::number(msAfter));
}

// Reads the controls into the fields. Commands call it before they work, since PutControls or a
// new criterion would otherwise overwrite what the user has typed.
void CFindByFilterDlg::TakeControls() {
    findText_ = findCombo_->currentText().toStdString();
    criterion = criterionEdit_->text().toStdString();
    caseSensitive_ = Control<QCheckBox>(IDC_CASE)->isChecked() ? 1 : 0;
    includeLost_ = Control<QCheckBox>(IDC_INCLUDE_LOST)->isChecked() ? 1 : 0;
    direction_ = Control<QRadioButton>(IDC_DOWN)->isChecked() ? 1 : 0;
    rangeMode = Control<QRadioButton>(IDC_BY_TIME)->isChecked() ? 1 : 0;
    rangeFrom = Control<QLineEdit>(IDC_RANGE_FROM)->text().toInt();
    // An empty edit gives 0, as toInt does for text that is no number. SetLastIndex later replaces
    // a 0 here with the last index.
    rangeTo = Control<QLineEdit>(IDC_RANGE_TO)->text().toInt();
    msBefore = Control<QLineEdit>(IDC_MS_BEFORE)->text().toInt();
    msAfter = Control<QLineEdit>(IDC_MS_AFTER)->text().toInt();
}

void CFindByFilterDlg::FillHistory() {
    // Saved first, because clearing and refilling the combo can change the text in its edit.
    const QString text = findCombo_->currentText();
    findCombo_->clear();
    if (history_) {
        for (const std::string& entry : *history_)
            findCombo_->addItem(Q(entry));
    }
    if (findCombo_->count() > 0 && text.isEmpty())
        findCombo_->setCurrentIndex(0);
    else
        findCombo_->setEditText(text);
    // Selected, so that typing replaces the old text at once.
    if (QLineEdit* edit = findCombo_->lineEdit())
        edit->selectAll();
}

// Writes the find text to the history and the check boxes to the caller's stores. It uses
// findText_ and not the combo's text, so TakeControls, or an assignment to findText_, must come
// before it.
void CFindByFilterDlg::SaveOptions() {
    if (history_) {
        bool listed = false;
        // An entry that begins with the find text counts as listed: with "Attach Request" in the
        // combo, "attach" is promoted and not added.
        for (int i = 0; i < findCombo_->count() && !listed; ++i)
            listed = StartsWithNoCase(findCombo_->itemText(i).toStdString(), findText_);
        if (listed)
            PromoteInHistoryList(*history_, findText_);
        else
            AddToHistoryList(*history_, findText_);
    }
    if (findInOptions_) {
        // Grows to the eight flags written below but does not shrink: 3 entries become 8, while 12
        // stay 12 with the last four untouched.
        findInOptions_->resize(std::max<size_t>(findInOptions_->size(), 8));
        for (int i = 0; i < 8; ++i)
            (*findInOptions_)[i] = Control<QCheckBox>(kFindInIds[i])->isChecked();
    }
    if (timeOptions_) {
        timeOptions_->resize(std::max<size_t>(timeOptions_->size(), 2));
        (*timeOptions_)[0] = Control<QRadioButton>(IDC_2G)->isChecked();
        (*timeOptions_)[1] = Control<QRadioButton>(IDC_NEAREST)->isChecked();
        if (simIndex_)
            *simIndex_ = std::max(0, simCombo_->currentIndex());
    }
}

// The first condition has nothing to be joined to, so only the two ADD buttons are offered for an
// empty or missing list, and the AND and OR buttons after that. It must run after each change that
// can empty or start the list.
void CFindByFilterDlg::ShowCombineButtons() {
    const bool empty = !conditions_ || conditions_->empty();
    for (int id : {IDC_ADD, IDC_ADD_NOT})
        Control<QPushButton>(id)->setVisible(empty);
    for (int id : {IDC_AND, IDC_AND_NOT, IDC_OR, IDC_OR_NOT})
        Control<QPushButton>(id)->setVisible(!empty);
}

// Row i shows conditions_[i]. OnModify and OnDelete use row numbers as indexes into that list, so
// the rows must not be sorted or filtered here.
void CFindByFilterDlg::FillConditions() {
    conditionList_->clear();
    if (!conditions_ || !codes_)
        return;
    for (size_t i = 0; i < conditions_->size(); ++i) {
        auto* item = new QTreeWidgetItem(conditionList_);
        // A condition without a code yet gets an empty first column.
        item->setText(0, i < codes_->size() ? Q((*codes_)[i]) : QString());
        item->setText(1, Q((*conditions_)[i]));
    }
}

// --------------------------------------------------------------- conditions

bool CFindByFilterDlg::Ask(const std::string& text) {
    // A set ask_ callback answers in place of the message box.
    if (ask_)
        return ask_(text);
    return QMessageBox::question(this, kMessageCaption, Q(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

// Asks for a filter name, puts the setting prefix before it and lets the setting be edited under
// that full name. It returns false when the prompt, the question or the editor is declined, or
// when no editor was set; condition may have been written by then and must not be used.
bool CFindByFilterDlg::BuildSettingCondition(std::string& condition) {
    CDlgRegisterWindow prompt(findText_, "Please input filter name:", "Filter Condition", this);
    if (GetControlChooser().RunDialog(prompt) != QDialog::Accepted)
        return false;
    condition = std::string(kFindByFilterSettingPrefix) + prompt.Value();
    // The stores are searched with the prefix included, the same text that goes into the condition
    // list. A name found in either store counts as existing.
    const bool exists = (stores_.l1Store && stores_.l1Store->count(condition)) ||
                        (stores_.psStore && stores_.psStore->count(condition));
    if (exists) {
        std::string question = "The default filter name ";
        question += condition;
        question += " has already existed. \nDo you want to modify the existing one?";
        if (!Ask(question))
            return false;
    }
    // The last argument is false for a new condition; OnModify passes true.
    if (!editSetting_ || !editSetting_(kind_, condition, exists, false))
        return false;
    // The entry is set only after the editor has confirmed, so a cancelled edit leaves the map
    // alone.
    if (stores_.changed)
        (*stores_.changed)[condition] = 0;
    return true;
}

// Makes the text of a new condition in one of three forms: an element such as "P,a/b,5" (buffer,
// path, value), a setting name with its prefix, or the plain find text. OnModify tells them apart
// by the second character and the prefix, so the forms must change in both places. False means
// cancelled, with no options saved.
bool CFindByFilterDlg::BuildCondition(std::string& condition) {
    if (Control<QCheckBox>(IDC_ELEMENT)->isChecked() && Control<QCheckBox>(IDC_ELEMENT)->isEnabled()) {
        CFindMessageDlg element(this);
        element.SetElementPath(findText_);
        if (GetControlChooser().RunDialog(element) != QDialog::Accepted)
            return false;
        condition = element.Buffer() == 1 ? "P," : "L,";
        condition += element.ElementPath();
        condition += ',';
        condition += element.Value();
        // The path becomes the find text, so SaveOptions below puts it into the history and not
        // what was typed before.
        findText_ = element.ElementPath();
        findCombo_->setEditText(Q(findText_));
    } else if (Control<QCheckBox>(IDC_SETTING)->isChecked() && Control<QCheckBox>(IDC_SETTING)->isEnabled()) {
        if (!BuildSettingCondition(condition))
            return false;
    } else {
        condition = findText_;
    }
    // Saved before the refill, as FillHistory builds the combo from the updated history.
    SaveOptions();
    FillHistory();
    return true;
}

// Adds a condition and joins it to the criterion with op. A cancelled dialog leaves both as they
// were.
void CFindByFilterDlg::OnCombine(CombineOp op) {
    TakeControls();
    if (!conditions_ || !codes_)
        return;
    std::string condition;
    if (!BuildCondition(condition))
        return;
    // Gets the criterion as last typed, since TakeControls has read the edit, and hands back the
    // new one through the same variable.
    work_->Combine(op, condition, criterion);
    criterionEdit_->setText(Q(criterion));
    FillConditions();
    ShowCombineButtons();
}

// Changes the text of one selected condition. Its code and the criterion stay as they are, so the
// expression keeps its shape.
void CFindByFilterDlg::OnModify() {
    TakeControls();
    if (!conditions_ || !codes_)
        return;
    const QModelIndexList rows = conditionList_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        ShowDialogMessage("Please select a condition first.");
        return;
    }
    const int row = rows.front().row();
    if (row >= static_cast<int>(conditions_->size()))
        return;
    // A reference into the caller's list: assigning to it below changes the stored condition
    // directly.
    std::string& condition = (*conditions_)[row];
    if (condition.size() > 1 && condition[1] == ',') {
        // The first comma after the buffer letter ends the path. For "L,a/b,5" second is 5, the
        // path is the 3 characters from 2, "a/b", and the value is "5". Later commas belong to the
        // value; without a second comma the rest is all path and the value is empty.
        const size_t second = condition.find(',', 2);
        CFindMessageDlg element(this);
        element.SetElementPath(condition.substr(2, second == std::string::npos ? std::string::npos : second - 2));
        element.SetValue(second == std::string::npos ? std::string() : condition.substr(second + 1));
        element.SetBuffer(condition[0] == 'L' ? 0 : 1);
        if (GetControlChooser().RunDialog(element) == QDialog::Accepted) {
            condition = element.Buffer() == 1 ? "P," : "L,";
            condition += element.ElementPath() + "," + element.Value();
        }
        findText_ = element.ElementPath();
        findCombo_->setEditText(Q(findText_));
    } else if (condition.rfind(kFindByFilterSettingPrefix, 0) == 0) {
        // The condition text is only a name here and does not change; what is edited is the
        // setting stored under it.
        const bool exists = (stores_.l1Store && stores_.l1Store->count(condition)) ||
                            (stores_.psStore && stores_.psStore->count(condition));
        if (editSetting_ && editSetting_(kind_, condition, exists, true) && stores_.changed)
            (*stores_.changed)[condition] = 0;
    } else {
        condition = findText_;
    }
    SaveOptions();
    FillHistory();
    FillConditions();
}

void CFindByFilterDlg::OnDelete() {
    TakeControls();
    if (!conditions_ || !codes_)
        return;
    // Row numbers in the order of the selection, which need not be ascending.
    std::vector<int> rows;
    for (const QModelIndex& index : conditionList_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    if (rows.empty()) {
        ShowDialogMessage("Please select a condition first.");
        return;
    }
    // All rows go in one call: removing them one by one here would shift the later row numbers.
    // The criterion comes back adjusted and is shown next.
    work_->DeleteRows(rows, criterion);
    criterionEdit_->setText(Q(criterion));
    FillConditions();
    // Brings the ADD buttons back once the last condition is gone.
    ShowCombineButtons();
}

// ------------------------------------------------------------------- groups

void CFindByFilterDlg::ReadGroupsFile() {
    groupList_->clear();
    if (!groups_)
        return;
    // Only these kinds read the file; the others list the groups already in memory. FileState
    // passes groups_ along, so the read comes before the loop that lists them.
    if (!groupsFile_.empty() && (kind_ == 0 || kind_ == 2 || kind_ == kBusMonitorKind))
        ReadFindByFilterFile(groupsFile_, FileState(), base_,
                             [](const std::string& message) { ShowDialogMessage(message); });
    for (const auto& [name, group] : *groups_)
        groupList_->AddString(name);
}

// Stores the current conditions and criterion under a name that work_ picks, then starts a rename
// so the user can replace it. An empty name means the group was refused; only the bus monitor kind
// passes a limit other than 0.
void CFindByFilterDlg::OnSaveGroup() {
    TakeControls();
    if (!groups_ || !conditions_)
        return;
    const std::string name =
        work_->SaveGroup(criterion, caseSensitive_, kind_ == kBusMonitorKind ? kMaxBusMonitorGroupNames : 0);
    if (name.empty()) {
        ShowDialogMessage(kTooManyGroupsText);
        return;
    }
    groupList_->AddString(name);
    // Looked up by text, because the sorted list decides where the new row stands.
    const QList<QListWidgetItem*> items = groupList_->findItems(Q(name), Qt::MatchExactly);
    if (!items.isEmpty())
        groupList_->setCurrentItem(items.front());
    BeginRename();
}

void CFindByFilterDlg::BeginRename() {
    QListWidgetItem* item = groupList_->currentItem();
    if (!item)
        return;
    // EndRename finds the group and its row by this name, whatever is selected by then.
    oldName_ = item->text().toStdString();
    const QRect row = groupList_->visualItemRect(item);
    // Two pixels higher and lower than the row, to make room for the frame: a row at 40 of height
    // 16 gives an edit at 38 of height 20.
    nameEdit_->setGeometry(row.left(), row.top() - 2, row.width(), row.height() + 4);
    nameEdit_->setText(item->text());
    nameEdit_->show();
    nameEdit_->setFocus();
    nameEdit_->selectAll();
}

// Ends the rename and takes the new name if it is free. Enter and the loss of focus can both lead
// here for one rename; the visibility test lets only the first do the work.
void CFindByFilterDlg::EndRename() {
    if (!nameEdit_->isVisible())
        return;
    // Hidden before any message box appears: the box takes the focus, and a visible edit would
    // then end the rename a second time.
    nameEdit_->hide();
    const std::string newName = nameEdit_->text().toStdString();
    const QList<QListWidgetItem*> rows = groupList_->findItems(Q(oldName_), Qt::MatchExactly);
    // Nothing is renamed when the name is unchanged, or when the group or its row has gone
    // meanwhile.
    if (newName != oldName_ && !oldName_.empty() && groups_ && groups_->count(oldName_) && !rows.isEmpty()) {
        if (!work_->RenameGroup(oldName_, newName)) {
            ShowDialogMessage("Group's name already exists");
            // The rename starts again on the old row, with the old name back in the edit.
            // Returning here skips the clearing of oldName_, which BeginRename has just set.
            groupList_->setCurrentItem(rows.front());
            BeginRename();
            return;
        }
        // Removed and added again, so that the row moves to the place of its new name.
        groupList_->DeleteString(groupList_->row(rows.front()));
        groupList_->AddString(newName);
    }
    const QList<QListWidgetItem*> now = groupList_->findItems(Q(newName), Qt::MatchExactly);
    if (!now.isEmpty())
        groupList_->setCurrentItem(now.front());
    oldName_.clear();
}

// Replaces the conditions, criterion and case option by those of the selected group. TakeControls
// comes first, because PutControls rewrites every control and would otherwise undo unsaved input
// such as the range.
void CFindByFilterDlg::OnLoadGroup() {
    TakeControls();
    QListWidgetItem* item = groupList_->currentItem();
    if (item && groups_ && conditions_ && codes_) {
        const std::string name = item->text().toStdString();
        if (work_->LoadGroup(name, criterion, caseSensitive_)) {
            // The group's name becomes the find text, and SaveOptions below adds it to the
            // history.
            findText_ = name;
            PutControls();
            FillConditions();
        }
    }
    ShowCombineButtons();
    SaveOptions();
    FillHistory();
}

void CFindByFilterDlg::OnDeleteGroup() {
    QListWidgetItem* item = groupList_->currentItem();
    if (!item || !groups_)
        return;
    // Copied before the row is deleted, as item must not be used after that.
    const std::string name = item->text().toStdString();
    groupList_->DeleteString(groupList_->row(item));
    work_->DeleteGroup(name);
}

void CFindByFilterDlg::OnExport() {
    // Export uses the same file that ReadGroupsFile reads, so it does nothing without a path.
    if (!groups_ || groupsFile_.empty())
        return;
    ExportGroups(groupsFile_, FileState(), [](const std::string& message) { ShowDialogMessage(message); });
}

bool CFindByFilterDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == nameEdit_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                EndRename();
                // Consumed, so that Enter does not also press the default button and close the
                // dialog.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && nameEdit_->isVisible()) {
            // A click outside the box ends the rename too.
            EndRename();
        }
    }
    return CommonDialog::eventFilter(watched, event);
}

void CFindByFilterDlg::keyPressEvent(QKeyEvent* event) {
    // Delete acts on the list that has the focus, and the key goes no further even when neither
    // has it.
    if (event->key() == Qt::Key_Delete) {
        if (groupList_->hasFocus())
            OnDeleteGroup();
        else if (conditionList_->hasFocus())
            OnDelete();
        return;
    }
    // An Enter that reaches the dialog during a rename ends the rename and does not start a
    // search.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && nameEdit_->isVisible()) {
        EndRename();
        return;
    }
    CommonDialog::keyPressEvent(event);
}

// ------------------------------------------------------------------ closing

void CFindByFilterDlg::done(int result) {
    // Given its own code before the test below, so callers see a single value for every way of
    // cancelling.
    if (result == QDialog::Rejected)
        result = kCancel; // Escape and the close box
    // Read on cancel too, so the typed texts and ranges remain in the fields for the next opening;
    // the criterion alone may be replaced below.
    TakeControls();
    const bool accepted = result == kFindNext || result == kFindAll;
    if (accepted)
        SaveOptions();
    if (work_) {
        // Close works on a copy. After a search the typed criterion stands; after a cancel the
        // text that Close leaves in the copy is taken over.
        std::string kept = criterion;
        work_->Close(accepted, kept);
        if (!accepted)
            criterion = kept;
    }
    // Comes last, so that the fields and stores are complete when exec returns to the caller.
    QDialog::done(result);
}
