/*
 * Loads one of two sets of usage settings into a dialog, lets the user edit them and stores them
 * on acceptance. mode_ picks the set: usageHistory for 0, usageDistribution otherwise.
 * OnInitDialog takes the markers from the job list, but type, tasks, duration and unit from the
 * copy remembered in the document. accept validates the duration, passes the choices to
 * McuStoreUsageSettings and updates the remembered copy only if nothing was refused. The free
 * functions at the top treat column 0 of a list control as a list of strings and do the row work
 * for the button handlers.
 */
#include "CMcuUsageDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <climits>
#include <set>

#include "CEditListCtrl.h"
#include "DialogRules.h"
#include "McuMarkerCombos.h"
#include "McuUsage.h"
#include "RazeUiDoc.h"

std::vector<std::string> ListRows(const CEditListCtrl* list) {
    std::vector<std::string> rows;
    // A row without an item still yields an empty string, so the result has one entry per row and
    // its indexes match the row numbers.
    for (int r = 0; r < list->rowCount(); ++r)
        rows.push_back(list->item(r, 0) ? list->item(r, 0)->text().toStdString() : std::string());
    return rows;
}

void AppendListRow(CEditListCtrl* list, const std::string& text) {
    const int row = list->rowCount();
    list->insertRow(row);
    list->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(text)));
}

void SetListRows(CEditListCtrl* list, const std::vector<std::string>& rows) {
    list->setRowCount(0);
    for (const std::string& row : rows)
        AppendListRow(list, row);
}

void SetListRowsFromCombo(CEditListCtrl* list, const QComboBox* combo) {
    list->setRowCount(0);
    for (int i = 0; i < combo->count(); ++i)
        if (!combo->itemText(i).isEmpty())
            AppendListRow(list, combo->itemText(i).toStdString());
}

void RemoveSelectedRows(CEditListCtrl* list) {
    // The set reduces the selected items to distinct row numbers and keeps them sorted for the
    // loop below.
    std::set<int> rows;
    for (const QTableWidgetItem* item : list->selectedItems())
        rows.insert(item->row());
    // Highest row first, because removing a row moves the later ones up. With rows 1 and 3
    // selected, removing 1 first would leave the old row 4 at position 3.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        list->removeRow(*it);
}

void SetupOneColumnList(CEditListCtrl* list, const char* column) {
    list->setColumnCount(1);
    list->setHorizontalHeaderLabels({QString::fromUtf8(column)});
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The floor of 20 applies once the viewport is narrower than 37 pixels, where the subtraction
    // would give too small or even a negative width.
    list->setColumnWidth(0, std::max(20, list->viewport()->width() - 17));
    list->horizontalHeader()->setStretchLastSection(true);
}

CMcuUsageDlg::CMcuUsageDlg(McuMarkerList& markers, McuJobList& list, int mode, RAZEUIDoc& doc, QWidget* parent)
    : CommonDialog(parent), markers_(markers), list_(list), mode_(mode), doc_(doc) {
    setObjectName(QString::number(IDD));
    setWindowTitle("Load Analysis Usage History Settings");
    start_ = MakeControl<QComboBox>(IDC_START);
    end_ = MakeControl<QComboBox>(IDC_END);
    duration_ = MakeControl<QLineEdit>(IDC_DURATION);
    unit_ = MakeControl<QComboBox>(IDC_UNIT);
    qbits_ = MakeControl<QLabel>(IDC_QBITS, "( xxx QBit )");
    idle_ = MakeControl<QRadioButton>(IDC_IDLE, "Idle task");
    allTasks_ = MakeControl<QRadioButton>(IDC_ALL_TASKS, "All task");
    userTasks_ = MakeControl<QRadioButton>(IDC_USER_TASKS, "User specified task");
    task_ = MakeControl<QComboBox>(IDC_TASK);
    add_ = MakeControl<QPushButton>(IDC_ADD, "+");
    remove_ = MakeControl<QPushButton>(IDC_REMOVE, "-");
    addAll_ = MakeControl<QPushButton>(IDC_ADD_ALL, "All");
    tasks_ = MakeControl<CEditListCtrl>(IDC_TASKS);
    infoLabel_ = MakeControl<QLabel>(IDC_INFO_LABEL, "Extra info:");
    info_ = MakeControl<QComboBox>(IDC_INFO);
    unit_->addItems({"s", "ms", "QBit"});
    SetupOneColumnList(tasks_, "Task");
    // Push buttons in a dialog are auto-default unless told otherwise; without this, Enter could
    // trigger one of these three and change the list.
    for (QPushButton* b : {add_, remove_, addAll_})
        b->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Start time:", this), 0, 0);
    grid->addWidget(start_, 0, 1);
    grid->addWidget(new QLabel("End time:", this), 1, 0);
    grid->addWidget(end_, 1, 1);
    grid->addWidget(new QLabel("Duration:", this), 2, 0);
    grid->addWidget(duration_, 2, 1);
    grid->addWidget(unit_, 2, 2);
    grid->addWidget(qbits_, 2, 3);
    grid->addWidget(new QLabel("1 QBit = 120/(26*5000) ms", this), 3, 1, 1, 3);
    grid->addWidget(new QLabel("1   ms = 1083 QBit", this), 4, 1, 1, 3);
    grid->addWidget(new QLabel("1      s = 1083333 QBit", this), 5, 1, 1, 3);
    layout->addLayout(grid);
    layout->addWidget(new QLabel("Statistic type", this));
    auto* types = new QHBoxLayout;
    types->addWidget(idle_);
    types->addWidget(allTasks_);
    types->addWidget(userTasks_);
    layout->addLayout(types);
    auto* taskRow = new QHBoxLayout;
    taskRow->addWidget(task_, 1);
    taskRow->addWidget(add_);
    taskRow->addWidget(remove_);
    taskRow->addWidget(addAll_);
    layout->addLayout(taskRow);
    layout->addWidget(tasks_);
    auto* infoRow = new QHBoxLayout;
    infoRow->addWidget(infoLabel_);
    infoRow->addWidget(info_, 1);
    layout->addLayout(infoRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1, "OK"));
    buttons->addWidget(MakeButton(2, "Cancel"));
    layout->addLayout(buttons);

    // The numbers 0, 1 and 2 must match the order of the radio array in OnInitDialog. The clicked
    // signal does not fire for setChecked, which is why OnInitDialog calls OnStatisticType itself.
    connect(idle_, &QRadioButton::clicked, this, [this] { OnStatisticType(0); });
    connect(allTasks_, &QRadioButton::clicked, this, [this] { OnStatisticType(1); });
    connect(userTasks_, &QRadioButton::clicked, this, [this] { OnStatisticType(2); });
    connect(add_, &QPushButton::clicked, this, &CMcuUsageDlg::OnAdd);
    connect(remove_, &QPushButton::clicked, this, &CMcuUsageDlg::OnRemove);
    connect(addAll_, &QPushButton::clicked, this, &CMcuUsageDlg::OnAddAll);
    connect(duration_, &QLineEdit::textChanged, this, &CMcuUsageDlg::UpdateQbits);
    connect(unit_, &QComboBox::currentIndexChanged, this, &CMcuUsageDlg::UpdateQbits);
}

void CMcuUsageDlg::OnInitDialog() {
    RazeStatisticSettings& saved = mode_ == 0 ? doc_.usageHistory : doc_.usageDistribution;
    int startMarker = -1;
    int endMarker = -1;
    int unit = 2;
    int value = 5000;
    std::vector<std::string> names;
    // Generic because the two modes pass different settings types. It puts the remembered type,
    // tasks, duration and unit into the job list's settings as the dialog opens, then picks up the
    // values to show; only the markers flow from the job list.
    auto copy = [&](auto& s) {
        s.type = saved.type;
        s.tasks = saved.tasks;
        s.value = saved.durationValue;
        s.unit = saved.durationUnit;
        startMarker = s.startMarker;
        endMarker = s.endMarker;
        type_ = s.type;
        unit = s.unit;
        value = s.value;
        names = s.tasks;
    };
    if (mode_ == 0)
        copy(list_.usageHistory);
    else
        copy(list_.usageDistribution);

    infoLabel_->setVisible(mode_ != 0);
    info_->setVisible(mode_ != 0);
    info_->clear();
    if (mode_ != 0) {
        info_->addItem("none", -1);
        for (int i = 0; i < list_.extraInfoCount; ++i)
            info_->addItem(QString::asprintf("Info[%d]", i), i);
        const int stored = list_.usageDistribution.extraInfoIndex;
        // "none" occupies index 0, so a stored index sits one further on. With four infos the
        // combo has five items: stored 2 selects item 3, while stored 4 would need item 5 and
        // falls back to "none", as does a negative value.
        info_->setCurrentIndex(stored < 0 || stored + 1 >= info_->count() ? 0 : stored + 1);
    }
    FillMarkerCombo(start_, "Start", &markers_, startMarker);
    FillMarkerCombo(end_, "End", &markers_, endMarker);
    // The range check protects the array index. A type outside 0 to 2 checks no button here and
    // leaves the enabled states as they are, but type_ keeps the value.
    if (type_ >= 0 && type_ <= 2) {
        QRadioButton* radio[] = {idle_, allTasks_, userTasks_};
        radio[type_]->setChecked(true);
        OnStatisticType(type_);
    }
    // A unit with no matching combo item falls back to index 2, QBit.
    unit_->setCurrentIndex(unit >= 0 && unit < unit_->count() ? unit : 2);
    duration_->setText(QString::number(value));
    UpdateQbits();
    task_->clear();
    for (const auto& entry : list_.jobCount)
        task_->addItem(QString::fromStdString(entry.first));
    if (task_->count() > 0)
        task_->setCurrentIndex(0);
    SetListRows(tasks_, names);
}

void CMcuUsageDlg::OnStatisticType(int type) {
    type_ = type;
    // Only type 2 enables the task controls. Rows already in the list survive a change of type,
    // and accept passes them on whatever the type is.
    const bool user = type == 2;
    task_->setEnabled(user);
    tasks_->setEnabled(user);
    add_->setEnabled(user);
    remove_->setEnabled(user);
}

void CMcuUsageDlg::OnAdd() {
    const std::string text = task_->currentText().toStdString();
    if (!text.empty())
        AppendListRow(tasks_, text);
}

void CMcuUsageDlg::OnRemove() {
    RemoveSelectedRows(tasks_);
}

void CMcuUsageDlg::OnAddAll() {
    // This replaces the list with the combo's names rather than adding to it, so manual additions
    // are lost and repeated clicks give the same rows.
    SetListRowsFromCombo(tasks_, task_);
}

void CMcuUsageDlg::UpdateQbits() {
    // Text that does not parse counts as 0, so the label keeps up with half-typed input; rejecting
    // bad input is left to accept.
    const std::optional<int> value = ParseDecimalInt(duration_->text().toStdString());
    const int64_t qbits = McuUsagePeriodOf(value.value_or(0), unit_->currentIndex());
    qbits_->setText(QString("(= %1 QBit )").arg(qbits));
}

void CMcuUsageDlg::keyPressEvent(QKeyEvent* event) {
    // Keys arrive here when the focused child has not consumed them, so Delete can remove selected
    // rows even if another control has the focus.
    if (event->key() == Qt::Key_Delete) {
        OnRemove();
        event->accept();
        return;
    }
    CommonDialog::keyPressEvent(event);
}

void CMcuUsageDlg::accept() {
    std::string prompt;
    // Zero, negative and unparsable durations end here: the message is shown, the dialog stays
    // open and nothing has been stored yet.
    const std::optional<int> value = ParseIntInRange(duration_->text().toStdString(), 1, INT_MAX, &prompt);
    if (!value) {
        ShowDialogMessage(prompt);
        duration_->setFocus();
        return;
    }
    McuUsageChoice choice;
    choice.startMarker = ChosenMarker(start_);
    choice.endMarker = ChosenMarker(end_);
    choice.type = type_;
    choice.tasks = ListRows(tasks_);
    choice.value = *value;
    // Index 0 is seconds and 1 is milliseconds; anything else, including -1 for no selection, is
    // stored as 2, QBit.
    choice.unit = unit_->currentIndex() == 0 || unit_->currentIndex() == 1 ? unit_->currentIndex() : 2;
    // The overlay combo carries the extra-information index as its item data.
    choice.extraInfoIndex = mode_ != 0 ? ChosenMarker(info_) : -1;
    // A non-empty result is the reason for a refusal. Returning before the document is touched
    // keeps the earlier remembered choices.
    const std::string refused = McuStoreUsageSettings(list_, markers_, mode_, choice);
    if (!refused.empty()) {
        ShowDialogMessage(refused);
        duration_->setFocus();
        return;
    }
    // Markers and the extra-information index are not copied, since OnInitDialog reads those from
    // the job list. A field added here needs its counterpart in the copy lambda there, or it will
    // not come back when the dialog is reopened.
    RazeStatisticSettings& saved = mode_ == 0 ? doc_.usageHistory : doc_.usageDistribution;
    saved.type = choice.type;
    saved.tasks = choice.tasks;
    saved.durationValue = choice.value;
    saved.durationUnit = choice.unit;
    CommonDialog::accept();
}
