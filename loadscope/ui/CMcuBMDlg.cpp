/*
 * Runs a settings dialog that edits one of two records in the job list: averageEmiRatio in mode 0,
 * taskEmiRatio in the other modes. The constructor creates, lays out and wires the controls,
 * OnInitDialog fills them from the record, and accept copies the result back, so OnInitDialog has
 * to run before accept. In between, the click handlers keep selection_, granularity_ and
 * functionTime_ in step with the radio buttons, and accept stores these members without asking the
 * buttons. The record is written in accept alone, so leaving the dialog any other way keeps the
 * old settings.
 */
#include "CMcuBMDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "CEditListCtrl.h"
#include "CMcuUsageDlg.h"
#include "McuJobList.h"
#include "McuMarkerCombos.h"
#include "McuUsage.h"

// Keeps references to the marker list and the job list, so both must outlive the dialog. No
// settings are read here; the combos and the list stay empty until OnInitDialog.
CMcuBMDlg::CMcuBMDlg(McuMarkerList& markers, McuJobList& list, int mode, QWidget* parent)
    : CommonDialog(parent), markers_(markers), list_(list), mode_(mode) {
    setObjectName(QString::number(IDD));
    setWindowTitle("EMI Usage Ratio Settings");
    start_ = MakeControl<QComboBox>(IDC_START);
    end_ = MakeControl<QComboBox>(IDC_END);
    allInfo_ = MakeControl<QRadioButton>(IDC_ALL_INFO, "All extra info");
    userInfo_ = MakeControl<QRadioButton>(IDC_USER_INFO, "User specified extra info");
    info_ = MakeControl<QComboBox>(IDC_INFO);
    add_ = MakeControl<QPushButton>(IDC_ADD, "+");
    remove_ = MakeControl<QPushButton>(IDC_REMOVE, "-");
    addAll_ = MakeControl<QPushButton>(IDC_ADD_ALL, "All");
    infos_ = MakeControl<CEditListCtrl>(IDC_INFOS);
    granularityGroup_ = MakeControl<QGroupBox>(IDC_GRANULARITY_GROUP, "Task / Function EMI usage ratio");
    task_ = MakeControl<QRadioButton>(IDC_TASK, "Task");
    function_ = MakeControl<QRadioButton>(IDC_FUNCTION, "Function");
    functionGroup_ = MakeControl<QGroupBox>(IDC_FUNCTION_GROUP, "Function EMI usage ratio");
    considerTask_ = MakeControl<QRadioButton>(IDC_CONSIDER_TASK, "Consider task");
    notConsiderTask_ = MakeControl<QRadioButton>(IDC_NOT_CONSIDER_TASK, "Not consider task");
    note_ = MakeControl<QLabel>(IDC_NOTE, "Function executime time is in running task only");
    note_->setWordWrap(true);
    SetupOneColumnList(infos_, "ExtraInfo");
    // Push buttons in a dialog are auto-default in Qt, so without this the Enter key could press
    // one of these three instead of OK.
    for (QPushButton* b : {add_, remove_, addAll_})
        b->setAutoDefault(false);
    // Each pair is its own radio group (the group boxes only frame them).
    auto group = [this](QRadioButton* a, QRadioButton* b) {
        // The group is exclusive by default, so checking task_ clears function_ but leaves the
        // other two pairs alone. The dialog is its parent and deletes it.
        auto* g = new QButtonGroup(this);
        g->addButton(a);
        g->addButton(b);
    };
    group(allInfo_, userInfo_);
    group(task_, function_);
    group(considerTask_, notConsiderTask_);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(MakeControl<QLabel>(IDC_START_LABEL, "Start time:"), 0, 0);
    grid->addWidget(start_, 0, 1);
    grid->addWidget(MakeControl<QLabel>(IDC_END_LABEL, "End time:"), 1, 0);
    grid->addWidget(end_, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(new QLabel("Select extra info", this));
    auto* radios = new QHBoxLayout;
    radios->addWidget(allInfo_);
    radios->addWidget(userInfo_);
    layout->addLayout(radios);
    auto* infoRow = new QHBoxLayout;
    infoRow->addWidget(info_, 1);
    infoRow->addWidget(add_);
    infoRow->addWidget(remove_);
    infoRow->addWidget(addAll_);
    layout->addLayout(infoRow);
    layout->addWidget(infos_);
    // Giving the group box as the layout's parent installs the layout there, and the radio buttons
    // added to it become children of the box.
    auto* granularity = new QHBoxLayout(granularityGroup_);
    granularity->addWidget(task_);
    granularity->addWidget(function_);
    layout->addWidget(granularityGroup_);
    auto* functionTime = new QVBoxLayout(functionGroup_);
    auto* functionRadios = new QHBoxLayout;
    functionRadios->addWidget(considerTask_);
    functionRadios->addWidget(notConsiderTask_);
    functionTime->addLayout(functionRadios);
    layout->addWidget(functionGroup_);
    layout->addWidget(note_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1, "OK"));
    buttons->addWidget(MakeButton(2, "Cancel"));
    layout->addLayout(buttons);

    // clicked comes from the user (or click()), not from setChecked. OnInitDialog therefore has to
    // call the matching handler itself after it checks a button.
    connect(allInfo_, &QRadioButton::clicked, this, &CMcuBMDlg::OnAllInfo);
    connect(userInfo_, &QRadioButton::clicked, this, &CMcuBMDlg::OnUserInfo);
    connect(add_, &QPushButton::clicked, this, &CMcuBMDlg::OnAdd);
    connect(remove_, &QPushButton::clicked, this, &CMcuBMDlg::OnRemove);
    connect(addAll_, &QPushButton::clicked, this, &CMcuBMDlg::OnAddAll);
    connect(task_, &QRadioButton::clicked, this, &CMcuBMDlg::OnTask);
    connect(function_, &QRadioButton::clicked, this, &CMcuBMDlg::OnFunction);
    connect(considerTask_, &QRadioButton::clicked, this, &CMcuBMDlg::OnConsiderTask);
    connect(notConsiderTask_, &QRadioButton::clicked, this, &CMcuBMDlg::OnNotConsiderTask);
}

// Loads the record of the current mode. Modes 1 and 2 share taskEmiRatio, so what was stored in
// one of them shows up when the other is opened.
void CMcuBMDlg::OnInitDialog() {
    const bool average = mode_ == 0;
    const int startMarker = average ? list_.averageEmiRatio.startMarker : list_.taskEmiRatio.startMarker;
    const int endMarker = average ? list_.averageEmiRatio.endMarker : list_.taskEmiRatio.endMarker;
    FillMarkerCombo(start_, "Start", &markers_, startMarker);
    FillMarkerCombo(end_, "End", &markers_, endMarker);
    info_->clear();
    // With no names the combo stays empty, and OnAdd then answers with a message instead of adding
    // a row.
    for (const std::string& name : list_.extraInfoNames)
        info_->addItem(QString::fromStdString(name));
    if (info_->count() > 0)
        info_->setCurrentIndex(0);
    SetListRows(infos_, average ? list_.averageEmiRatio.names : list_.taskEmiRatio.names);
    selection_ = average ? list_.averageEmiRatio.index : list_.taskEmiRatio.index;
    // Any stored index other than 1 is treated as all extra info, and OnAllInfo then sets
    // selection_ to 0.
    if (selection_ == 1) {
        userInfo_->setChecked(true);
        OnUserInfo();
    } else {
        allInfo_->setChecked(true);
        OnAllInfo();
    }
    // In mode 0 granularity_ and functionTime_ keep their initial 0; accept does not store them
    // for that mode.
    if (!average) {
        // Must be set before OnFunction runs below, because that handler picks the note's text
        // from functionTime_. With a stored 1 the note is kWholeCallNote, otherwise kOwnTaskNote.
        functionTime_ = list_.taskEmiRatio.functionTime;
        (functionTime_ == 1 ? notConsiderTask_ : considerTask_)->setChecked(true);
        if (list_.taskEmiRatio.granularity == 1) {
            function_->setChecked(true);
            OnFunction();
        } else {
            task_->setChecked(true);
            OnTask();
        }
    }
    for (QWidget* w : std::initializer_list<QWidget*>{granularityGroup_, functionGroup_, task_, function_,
                                                      considerTask_, notConsiderTask_})
        w->setVisible(!average);
    // Only the average mode needs this: in the other modes OnTask or OnFunction has already
    // decided whether the note shows.
    if (average)
        note_->setVisible(false);
    if (mode_ == 2)
        setWindowTitle("IPC Usage Ratio");
}

// Greys the five controls for picking names without clearing them, so the rows return unchanged
// when the user switches back to user info.
void CMcuBMDlg::EnableInfoControls(bool enable) {
    for (QWidget* w : std::initializer_list<QWidget*>{info_, infos_, add_, remove_, addAll_})
        w->setEnabled(enable);
}

void CMcuBMDlg::OnAllInfo() {
    selection_ = 0;
    EnableInfoControls(false);
}

void CMcuBMDlg::OnUserInfo() {
    selection_ = 1;
    EnableInfoControls(true);
}

void CMcuBMDlg::OnAdd() {
    if (info_->count() == 0) {
        ShowDialogMessage("No item can be added!");
        return;
    }
    const std::string text = info_->currentText().toStdString();
    // The rows are compared as exact, case-sensitive text, so adding a name twice leaves one row
    // and gives no message. An empty text is skipped in the same way.
    const std::vector<std::string> rows = ListRows(infos_);
    if (!text.empty() && std::find(rows.begin(), rows.end(), text) == rows.end())
        AppendListRow(infos_, text);
}

void CMcuBMDlg::OnRemove() {
    RemoveSelectedRows(infos_);
}

void CMcuBMDlg::OnAddAll() {
    SetListRowsFromCombo(infos_, info_);
}

// The running-task choice matters for functions only, so its radio buttons and note are switched
// off. functionTime_ is left alone, and OnFunction finds the earlier choice again.
void CMcuBMDlg::OnTask() {
    granularity_ = 0;
    considerTask_->setEnabled(false);
    notConsiderTask_->setEnabled(false);
    note_->setVisible(false);
}

// Chooses the note from functionTime_, since the user may have changed it before switching to Task
// and back.
void CMcuBMDlg::OnFunction() {
    granularity_ = 1;
    considerTask_->setEnabled(true);
    notConsiderTask_->setEnabled(true);
    note_->setText(functionTime_ == 1 ? kWholeCallNote : kOwnTaskNote);
    note_->setVisible(true);
}

void CMcuBMDlg::OnConsiderTask() {
    functionTime_ = 0;
    note_->setText(kOwnTaskNote);
}

// Counterpart of OnConsiderTask: 1 counts the whole call from start to end, 0 only the time in the
// running task. The note has to change with the value.
void CMcuBMDlg::OnNotConsiderTask() {
    functionTime_ = 1;
    note_->setText(kWholeCallNote);
}

void CMcuBMDlg::accept() {
    // Generic over the record's type, so both records must offer the same marker, range, index and
    // names fields.
    auto store = [this](auto& s) {
        s.startMarker = ChosenMarker(start_);
        s.endMarker = ChosenMarker(end_);
        // The markers are passed on together with the two range fields, so they must be assigned
        // before this call.
        McuMarkerRange(list_, markers_, s.startMarker, s.endMarker, s.rangeStart, s.rangeEnd);
        s.index = selection_;
        // The rows are stored even when all extra info is selected, so the user's list is there
        // again the next time the dialog opens.
        s.names = ListRows(infos_);
    };
    if (mode_ == 0) {
        store(list_.averageEmiRatio);
    } else {
        // Also reached in mode 2, so confirming the IPC dialog overwrites the settings of the task
        // dialog.
        store(list_.taskEmiRatio);
        list_.taskEmiRatio.granularity = granularity_;
        list_.taskEmiRatio.functionTime = functionTime_;
    }
    CommonDialog::accept();
}
