/*
 * Builds four modal dialogs in code and moves their choices between the widgets and the data they
 * edit. The duration and filter dialogs load their values while being constructed; the find and
 * go-to dialogs load them in OnInitDialog, so one object can be shown again. The OK button runs
 * OnOK and then accept, which checks and stores the input before it calls QDialog::accept; input
 * that is refused leaves the dialog open. Duration writes into the job list and the filter into
 * containers passed by pointer, while find and go-to leave the answer in public fields for the
 * caller to read.
 */
#include "CSWTRDialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "CChkListBox.h"
#include "McuColors.h"
#include "McuMarkerCombos.h"
#include "SWTRUIDoc.h"
#include "SwtrShares.h"

namespace {
// Two radios with the ids of their resource, in a group that reports the
// index of the checked one.
QButtonGroup* SwtrRadioPair(QWidget* owner, QGridLayout* grid, int row, int firstId, const char* first,
                            const char* second) {
    // The group ids 0 and 1 are the same numbers that base and kind hold, so a clicked id is
    // stored without translation. The object names use firstId and firstId + 1, so the second
    // radio's constant must stay one above the first, as with 1017 and 1018.
    auto* group = new QButtonGroup(owner);
    auto* a = new QRadioButton(QString::fromUtf8(first), owner);
    auto* b = new QRadioButton(QString::fromUtf8(second), owner);
    a->setObjectName(QString::number(firstId));
    b->setObjectName(QString::number(firstId + 1));
    group->addButton(a, 0);
    group->addButton(b, 1);
    grid->addWidget(a, row, 0);
    grid->addWidget(b, row, 1);
    return group;
}

// An id that has no button, such as the -1 that base starts with, leaves both radios off.
// setChecked does not emit idClicked, so this can be called from a click handler without running
// it again.
void SwtrCheck(QButtonGroup* group, int id) {
    if (QAbstractButton* button = group->button(id)) {
        button->setChecked(true);
    } else {
        // An exclusive group does not let its checked button be switched off, so exclusivity is
        // lifted for the clearing and restored afterwards.
        group->setExclusive(false);
        for (QAbstractButton* b : group->buttons())
            b->setChecked(false);
        group->setExclusive(true);
    }
}

// Connects Cancel only; each dialog connects OK to its own OnOK. Cancel gives up autoDefault
// because an autoDefault button becomes the Enter button when it gets the focus, and Enter is
// meant for OK.
void SwtrOkCancel(CommonDialog* dialog, QGridLayout* grid, int row, QPushButton* ok, QPushButton* cancel) {
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    grid->addWidget(ok, row, 0);
    grid->addWidget(cancel, row, 1);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}
} // namespace

// ------------------------------------------------------------------ duration

CSWTRDurationDlg::CSWTRDurationDlg(const McuMarkerList& markers, RARUJobList& list, QWidget* parent)
    : CommonDialog(parent), markers_(markers), list_(list) {
    setWindowTitle("Software Tracer Percentage Settings");
    auto* grid = new QGridLayout(this);
    start_ = MakeControl<QComboBox>(kStartCombo);
    end_ = MakeControl<QComboBox>(kEndCombo);
    edit_ = MakeControl<QLineEdit>(kDurationEdit);
    grid->addWidget(new QLabel("Start time:", this), 0, 0);
    grid->addWidget(start_, 0, 1);
    grid->addWidget(new QLabel("End time:", this), 1, 0);
    grid->addWidget(end_, 1, 1);
    grid->addWidget(new QLabel("Duration:", this), 2, 0);
    grid->addWidget(edit_, 2, 1);
    grid->addWidget(new QLabel("(Unit)", this), 2, 2);
    bases_ = SwtrRadioPair(this, grid, 3, kTaskRadio, "Task", "Function");
    // Only a user's click arrives here. OnInitDialog sets base itself, since checking a radio from
    // code does not emit idClicked.
    connect(bases_, &QButtonGroup::idClicked, this, [this](int id) { base = id; });
    auto* ok = MakeControl<QPushButton>(1, QString("&OK"));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    SwtrOkCancel(this, grid, 4, ok, MakeControl<QPushButton>(2, QString("&Cancel")));
    // Must come last: it fills the combos, the edit and the radios created above. Within a
    // constructor the virtual call runs this class's own version.
    OnInitDialog();
}

// Reads the job list afresh on each call, so values typed before a Cancel do not return the next
// time. base is taken over as it is, and a value other than 0 or 1 shows no radio checked.
void CSWTRDurationDlg::OnInitDialog() {
    FillMarkerCombo(start_, "Start", &markers_, list_.areaStartMarker);
    FillMarkerCombo(end_, "End", &markers_, list_.areaEndMarker);
    duration = list_.areaPeriod;
    base = list_.areaByFunction;
    edit_->setText(QString::number(duration));
    SwtrCheck(bases_, base);
}

void CSWTRDurationDlg::OnOK() {
    accept();
}

void CSWTRDurationDlg::accept() {
    bool ok = false;
    // Spaces around the number are accepted. Empty text, "12a" or a number too large for int fail
    // here, with duration and the job list unchanged; the range of a number that parses is judged
    // by SwtrApplyAreaSettings below.
    const int value = edit_->text().trimmed().toInt(&ok);
    if (!ok) {
        ShowDialogMessage("Please enter an integer.");
        return;
    }
    duration = value;
    // A column of no units cannot cut the range: refused before anything changes.
    if (!SwtrApplyAreaSettings(list_, markers_, ChosenMarker(start_), ChosenMarker(end_), duration, base)) {
        ShowDialogMessage(kSwtrBadPeriodText);
        return;
    }
    QDialog::accept();
}

// ------------------------------------------------------------------ filter

CSWTRFilterDlg::CSWTRFilterDlg(const std::set<std::string>* taskNames, std::vector<std::string>* visibleTasks,
                               std::map<std::string, ColorRef>* taskColor,
                               const std::set<TaskFunction, RaruTaskFunctionLess>* taskFunctions,
                               std::vector<TaskFunction>* visibleFunctions,
                               std::map<std::string, ColorRef>* functionColor, QWidget* parent)
    : CommonDialog(parent), taskNames_(taskNames), visibleTasks_(visibleTasks), taskColor_(taskColor),
      taskFunctions_(taskFunctions), visibleFunctions_(visibleFunctions), functionColor_(functionColor) {
    setWindowTitle("Filter");
    auto* grid = new QGridLayout(this);
    auto* taskGroup = new QGroupBox("Display tasks", this);
    auto* functionGroup = new QGroupBox("Functions", this);
    tasks_ = MakeControl<CChkListBox>(kTaskList);
    functions_ = MakeControl<CChkListBox>(kFunctionList);
    // Both halves of the dialog are built by one loop. The All Off button takes the id after All
    // On, so the pairs 1354/1355 and 1356/1357 must stay adjacent.
    struct Side {
        QGroupBox* group;
        CChkListBox* list;
        int on;
    } sides[] = {{taskGroup, tasks_, kTasksOn}, {functionGroup, functions_, kFunctionsOn}};
    int column = 0;
    for (const Side& side : sides) {
        auto* layout = new QGridLayout(side.group);
        layout->addWidget(side.list, 0, 0, 1, 2);
        auto* on = MakeControl<QPushButton>(side.on, QString("All On"));
        auto* off = MakeControl<QPushButton>(side.on + 1, QString("All Off"));
        on->setAutoDefault(false);
        off->setAutoDefault(false);
        // The lambdas capture this pointer by value. side refers to an array on the constructor's
        // stack, which is gone by the time a button is clicked.
        CChkListBox* list = side.list;
        connect(on, &QPushButton::clicked, this, [this, list] { SetAll(list, true); });
        connect(off, &QPushButton::clicked, this, [this, list] { SetAll(list, false); });
        layout->addWidget(on, 1, 0);
        layout->addWidget(off, 1, 1);
        grid->addWidget(side.group, 0, column++);
    }
    auto* ok = MakeControl<QPushButton>(1, QString("&OK"));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    SwtrOkCancel(this, grid, 1, ok, MakeControl<QPushButton>(2, QString("&Cancel")));
    // The only call: the rows show the containers as they were at construction, and later changes
    // to them do not appear in an open dialog.
    Fill();
}

namespace {
// Looks up with find rather than operator[], so asking for a colour does not add an entry to the
// caller's map. A null map and a missing key both give the fallback.
template <typename Map> ColorRef SwtrColorOr(const Map* map, const std::string& key, ColorRef fallback) {
    if (!map)
        return fallback;
    const auto it = map->find(key);
    return it == map->end() ? fallback : it->second;
}

bool SwtrSameNoCase(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}
} // namespace

// A list gets rows only when both its name set and its visible vector are given; the colour map is
// optional. Pass the set and the vector together, because accept rebuilds the vector from the rows
// alone.
void CSWTRFilterDlg::Fill() {
    if (taskNames_ && visibleTasks_) {
        for (const std::string& name : *taskNames_) {
            // Task names must match exactly, including case, unlike the function rows below.
            const bool shown = std::find(visibleTasks_->begin(), visibleTasks_->end(), name) != visibleTasks_->end();
            tasks_->AddItem(name, ChkListRecord{0, shown ? 1 : 0, SwtrColorOr(taskColor_, name, kNoColor)});
        }
    }
    tasks_->SetCheckBoxes(true);
    tasks_->SetColorPick(true);
    if (taskFunctions_ && visibleFunctions_) {
        for (const TaskFunction& pair : *taskFunctions_) {
            // A row is checked when one visible pair matches both halves without regard to case:
            // the pair ("TASK1", "foo") checks the row for ("Task1", "Foo"), but ("TASK2", "foo")
            // does not.
            bool shown = false;
            for (const TaskFunction& v : *visibleFunctions_)
                shown = shown || (SwtrSameNoCase(v.first, pair.first) && SwtrSameNoCase(v.second, pair.second));
            // This text serves three times: as the row's label, as the key into the colour map and
            // as the string that accept splits back into task and function. A change of its format
            // must keep all three in step.
            const std::string text = SWTRUIDoc::FunctionKey(pair.first, pair.second);
            functions_->AddItem(text, ChkListRecord{0, shown ? 1 : 0, SwtrColorOr(functionColor_, text, kNoColor)});
        }
    }
    functions_->SetCheckBoxes(true);
    functions_->SetColorPick(true);
}

void CSWTRFilterDlg::SetAll(CChkListBox* list, bool on) {
    for (int row = 0; row < list->count(); ++row) {
        // The record is read, changed and written back with SetRecord, so the row keeps its
        // colour. The visible vectors are not touched before accept.
        if (auto record = list->GetRecord(row)) {
            record->checked = on ? 1 : 0;
            list->SetRecord(row, *record);
        }
    }
    list->viewport()->update();
}

void CSWTRFilterDlg::OnOK() {
    accept();
}

void CSWTRFilterDlg::accept() {
    // Both lists are walked from the last row, so the rows end up in the
    // timeline's bottom-up order.
    if (visibleTasks_) {
        // The vector is rebuilt, not merged. Rows A, B, C with B unchecked give C, A.
        visibleTasks_->clear();
        for (int row = tasks_->count() - 1; row >= 0; --row) {
            const auto record = tasks_->GetRecord(row);
            if (!record || record->checked == 0)
                continue;
            const std::string text = tasks_->item(row)->text().toStdString();
            visibleTasks_->push_back(text);
            // Only checked rows get this far, so a colour picked on an unchecked row is not
            // stored. Names without an entry in the map get none, which keeps the kNoColor
            // fallback from being saved as if it had been chosen.
            if (taskColor_)
                if (auto it = taskColor_->find(text); it != taskColor_->end())
                    it->second = record->color;
        }
    }
    if (visibleFunctions_) {
        visibleFunctions_->clear();
        for (int row = functions_->count() - 1; row >= 0; --row) {
            const auto record = functions_->GetRecord(row);
            if (!record || record->checked == 0)
                continue;
            const std::string text = functions_->item(row)->text().toStdString();
            TaskFunction pair;
            // Splits the row's text back into its pair; a row whose text does not parse is left
            // out of the result. The colour lookup below uses the unsplit text, since that is the
            // map's key.
            if (!SwtrParseFunctionEntry(text, pair.first, pair.second))
                continue;
            visibleFunctions_->push_back(pair);
            if (functionColor_)
                if (auto it = functionColor_->find(text); it != functionColor_->end())
                    it->second = record->color;
        }
    }
    QDialog::accept();
}

// ------------------------------------------------------------------ find

CSWTRFindDlg::CSWTRFindDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle("Find ...");
    auto* grid = new QGridLayout(this);
    kinds_ = SwtrRadioPair(this, grid, 0, kTaskRadio, "Task", "Function");
    // SetKind also switches the combos, so a click goes through it instead of only storing the id.
    // The choice is stored at the click and therefore survives a Cancel.
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) { SetKind(id); });
    taskCombo_ = MakeControl<QComboBox>(kTaskCombo);
    functionCombo_ = MakeControl<QComboBox>(kFunctionCombo);
    grid->addWidget(taskCombo_, 1, 0, 1, 2);
    grid->addWidget(functionCombo_, 2, 0, 1, 2);
    grid->addWidget(new QLabel(kNote, this), 3, 0, 1, 2);
    auto* ok = MakeControl<QPushButton>(1, QString("&OK"));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    SwtrOkCancel(this, grid, 4, ok, MakeControl<QPushButton>(2, QString("&Cancel")));
}

// Exactly the combo of the chosen kind is enabled, and the radios are brought in line for calls
// that come from code rather than from a click.
void CSWTRFindDlg::SetKind(int value) {
    kind = value;
    taskCombo_->setEnabled(kind == 0);
    functionCombo_->setEnabled(kind == 1);
    SwtrCheck(kinds_, kind);
}

// Refills both combos from the sets the caller has attached by now; a null set leaves just the
// empty entry.
void CSWTRFindDlg::OnInitDialog() {
    taskCombo_->clear();
    taskCombo_->addItem(QString());
    if (taskNames)
        for (const std::string& name : *taskNames)
            taskCombo_->addItem(QString::fromStdString(name));
    // A position is remembered, not a name, so after the set changes the same index may show
    // another task. The initial 1 preselects the first name after the empty entry; with no names
    // the count is 1, the test fails and the empty entry stays selected.
    if (lastTask < taskCombo_->count())
        taskCombo_->setCurrentIndex(lastTask);
    functionCombo_->clear();
    functionCombo_->addItem(QString());
    if (taskFunctions)
        for (const auto& [task, function] : *taskFunctions)
            functionCombo_->addItem(QString::fromStdString(SWTRUIDoc::FunctionKey(task, function)));
    if (lastFunction < functionCombo_->count())
        functionCombo_->setCurrentIndex(lastFunction);
    SetKind(kind);
}

void CSWTRFindDlg::OnOK() {
    accept();
}

void CSWTRFindDlg::accept() {
    // Both positions are kept, whichever kind is chosen, so switching the kind next time finds the
    // other combo as it was left.
    lastTask = taskCombo_->currentIndex();
    lastFunction = functionCombo_->currentIndex();
    const QComboBox* chosen = kind == 1 ? functionCombo_ : taskCombo_;
    // Index 0 is the empty entry and -1 means no entry at all; both give an empty result. For
    // functions the result is the whole FunctionKey text, not a pair.
    result = chosen->currentIndex() > 0 ? chosen->currentText().toStdString() : std::string();
    QDialog::accept();
}

// ------------------------------------------------------------------ go to

CSWTRGotoDlg::CSWTRGotoDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle("Go To ...");
    auto* grid = new QGridLayout(this);
    edit_ = MakeControl<QLineEdit>(kValueEdit);
    grid->addWidget(edit_, 0, 0, 1, 2);
    kinds_ = SwtrRadioPair(this, grid, 1, kUnitRadio, "Unit", "L1 TimeStamp");
    // Stored at the click, so the kind is kept even when the dialog is then cancelled, whereas
    // value changes only in accept.
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) { kind = id; });
    auto* ok = MakeControl<QPushButton>(1, QString("&OK"));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    SwtrOkCancel(this, grid, 2, ok, MakeControl<QPushButton>(2, QString("&Cancel")));
}

void CSWTRGotoDlg::OnInitDialog() {
    edit_->setText(QString::number(value));
    SwtrCheck(kinds_, kind);
    // With the old number selected and focused, typing replaces it at once.
    edit_->selectAll();
    edit_->setFocus();
}

void CSWTRGotoDlg::OnOK() {
    accept();
}

void CSWTRGotoDlg::accept() {
    bool ok = false;
    // Empty text, a minus sign and numbers beyond unsigned int are refused, leaving value as it
    // was. Zero passes, and nothing here compares the number with the length of the trace.
    const unsigned number = edit_->text().trimmed().toUInt(&ok);
    if (!ok) {
        ShowDialogMessage("Please enter an unsigned integer.");
        return;
    }
    value = number;
    QDialog::accept();
}
