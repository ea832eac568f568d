/*
 * Builds the two register pages and carries each run from a button press to the rows on screen. A
 * handler reads the input fields on the UI thread, hands a job to the page's own worker and starts
 * a timer; the job's sink posts results back as queued calls, and the timer notices the end and
 * joins the worker. Each result carries the number of its run, so that late ones can be told from
 * those of the current run. The pages share the sheet's engine and its busy flag, which is why the
 * sheet must outlive both workers.
 */
#include "CRegisterRWDlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <fstream>
#include <sstream>

#include "CommonDialog.h"
#include "ControlChooser.h"
#include "TargetToolWidgets.h"
#include "ThreadHandOver.h"

namespace {
// Poll interval for a worker's end. The worker does not announce its end to the page, so "done"
// can show up to about a second after the last row.
constexpr int kRegisterTimerMs = 1000;

QFont RegisterPageFont() {
    return QFont(QStringLiteral("Arial"), 8);
}

// Text that is empty, not a number or too large for an int gives 0, since toInt returns 0 on
// failure; " 250 " gives 250. The range is not checked here, so a negative number is passed on as
// it is.
int RegisterRetryOf(const QLineEdit* edit) {
    return edit->text().trimmed().toInt();
}

// Returns the whole file as one string. An empty file and one that could not be opened both give
// an empty string, so callers must test opened and not the text.
std::string RegisterFileText(const std::string& path, bool& opened) {
    // Binary mode keeps the bytes as they are in the file, line ends included; the parsers get
    // them untranslated.
    std::ifstream in(path, std::ios::binary);
    opened = static_cast<bool>(in);
    std::ostringstream text;
    if (opened)
        text << in.rdbuf();
    return text.str();
}

// The run controls both pages share. Cancel: the timer stops and the worker
// is told to end (it is not waited for).
void RegisterRunCancel(QTimer* timer, RegisterWorker& worker) {
    timer->stop();
    worker.Cancel();
}

// The timer's turn: true (the worker joined, the timer stopped) once the
// run has ended.
bool RegisterRunEnded(QTimer* timer, RegisterWorker& worker) {
    // A stopped timer means the run was cancelled or the dialog closed. Testing it keeps a late
    // call from replacing the "cancel" status with "done".
    if (!worker.Ended() || !timer->isActive())
        return false;
    worker.Join();
    timer->stop();
    return true;
}

// Closing the dialog stops a running worker and waits for it (its read is
// ended at once), so that no reader goes on behind a hidden dialog; true
// when one was running.
bool RegisterRunClose(QTimer* timer, RegisterWorker& worker) {
    timer->stop();
    if (worker.Ended())
        return false;
    worker.Stop();
    return true;
}
} // namespace

// ------------------------------------------------------------ history list

CRWHistoryListCtrl::CRWHistoryListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(3);
    setHeaderLabels({QStringLiteral("Address"), QStringLiteral("R/W"), QStringLiteral("Value")});
    setColumnWidth(0, 100);
    setColumnWidth(1, 80);
    setColumnWidth(2, 300);
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

// The tree given as parent appends the item and owns it. Scrolling keeps the newest access in view
// during a long run.
void CRWHistoryListCtrl::AddRow(const RegisterHistoryRow& row) {
    auto* item =
        new QTreeWidgetItem(this, {QString::fromStdString(row.address), QString::fromStdString(row.access),
                                   QString::fromStdString(row.value)});
    scrollToItem(item);
}

// The widget is the only store of the history, so the rows are read back from the cells in display
// order. What is saved is therefore exactly the text shown.
std::vector<RegisterHistoryRow> CRWHistoryListCtrl::Rows() const {
    std::vector<RegisterHistoryRow> rows;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = topLevelItem(i);
        rows.push_back(
            {item->text(0).toStdString(), item->text(1).toStdString(), item->text(2).toStdString()});
    }
    return rows;
}

void CRWHistoryListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Save to Text ..."), this, [this] { OnSaveToText(); });
    // exec runs its own event loop, so rows posted by a worker can still be added to the list
    // while the menu is open.
    menu.exec(event->globalPos());
}

void CRWHistoryListCtrl::OnSaveToText() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Completes a name typed without an extension: "log" is returned as "log.txt".
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilters({QStringLiteral("Text file (*.txt)"), QStringLiteral("All files (*.*)")});
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    SaveToText(dialog.selectedFiles().first().toStdString());
}

// The error number is filled in by the save routine and goes into the message unchanged. The rows
// stay in the list whatever the outcome, so the save can be tried again with another path.
bool CRWHistoryListCtrl::SaveToText(const std::string& path) {
    int error = 0;
    if (SaveRegisterHistory(path, Rows(), error))
        return true;
    std::string text = "Can't create file : ";
    text += path;
    text += ". Error code: ";
    text += std::to_string(error);
    ShowDialogMessage(text);
    return false;
}

// ------------------------------------------------------------ register page

CRegisterPage::CRegisterPage(CRegisterRWSheet& sheet, QWidget* parent)
    : QWidget(parent), sheet_(sheet), worker_(&sheet.Core().Engine()) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Address"), this), 0, 0);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(new QLabel(QStringLiteral("0x"), this));
    address_ = NamedControl<QLineEdit>(this, IDC_ADDRESS);
    addressRow->addWidget(address_);
    grid->addLayout(addressRow, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Format"), this), 0, 2);
    format_ = NamedControl<QComboBox>(this, IDC_FORMAT);
    // The order matters: the handlers take index 0 as hex and any other index as binary.
    format_->addItems({QStringLiteral("Hex"), QStringLiteral("Binary")});
    grid->addWidget(format_, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Value"), this), 1, 0);
    value_ = NamedControl<QLineEdit>(this, IDC_VALUE);
    grid->addWidget(value_, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Re-try timer(ms)"), this), 2, 0);
    retry_ = NamedControl<QLineEdit>(this, IDC_RETRY, QStringLiteral("1000"));
    grid->addWidget(retry_, 2, 1);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    read_ = NamedControl<QPushButton>(this, IDC_READ, QStringLiteral("Read"));
    write_ = NamedControl<QPushButton>(this, IDC_WRITE, QStringLiteral("Write"));
    load_ = NamedControl<QPushButton>(this, IDC_LOAD, QStringLiteral("Load"));
    cancel_ = NamedControl<QPushButton>(this, IDC_CANCEL, QStringLiteral("Cancel"));
    for (QPushButton* b : {read_, write_, load_, cancel_})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    auto* group = new QGroupBox(QStringLiteral("R/W history"), this);
    auto* groupBox = new QVBoxLayout(group);
    history_ = NamedControl<CRWHistoryListCtrl>(group, IDC_HISTORY);
    groupBox->addWidget(history_);
    layout->addWidget(group, 1);
    status_ = NamedControl<QLabel>(this, IDC_STATUS, QStringLiteral("Status : "));
    layout->addWidget(status_);
    // findChildren also goes down into the group box, so the history list gets the font too. This
    // has to follow the creation of the controls; a widget added later would keep the default
    // font.
    for (QWidget* child : findChildren<QWidget*>())
        child->setFont(RegisterPageFont());
    cancel_->setEnabled(false);
    timer_ = new QTimer(this);
    timer_->setInterval(kRegisterTimerMs);
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    connect(read_, &QPushButton::clicked, this, [this] { OnRead(); });
    connect(write_, &QPushButton::clicked, this, [this] { OnWrite(); });
    connect(load_, &QPushButton::clicked, this, [this] { OnLoadScript(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancelRun(); });
    connect(format_, &QComboBox::currentIndexChanged, this, [this] { OnFormatChange(); });
}

// The job's sink holds this page's pointer, so the worker must have stopped before the members go.
// Calls still queued for the page are discarded by Qt when the object is destroyed.
CRegisterPage::~CRegisterPage() {
    worker_.Stop();
}

QString CRegisterPage::Status() const {
    return status_->text();
}

// Cancel is enabled exactly when the other three buttons are not. The busy flag belongs to the
// sheet, so a run begun here also makes Read on the scenario page refuse.
void CRegisterPage::SetRunning(bool running, const char* status) {
    read_->setEnabled(!running);
    write_->setEnabled(!running);
    load_->setEnabled(!running);
    cancel_->setEnabled(running);
    sheet_.Core().busy = running;
    status_->setText(QString::fromLatin1(status));
}

// The rows of the run StartJob begins next (one generation on); rows of a
// run cancelled meanwhile are dropped.
RegisterRowSink CRegisterPage::RowSink() {
    // Must be taken before StartJob: with the generation at 4 the sink is made for run 5. The
    // number is compared when the queued call is delivered, on the UI thread, so a row already in
    // the queue is dropped as well if the generation has moved on by then.
    const uint64_t run = worker_.Generation() + 1;
    return [this, run](const RegisterHistoryRow& row) {
        // The row is captured by value because the call runs later, when the worker's own row may
        // be gone.
        QMetaObject::invokeMethod(this, HandedOver([this, run, row] {
                                      if (worker_.Generation() == run)
                                          history_->AddRow(row);
                                  }),
                                  Qt::QueuedConnection);
    };
}

void CRegisterPage::OnRead() {
    // The flag is also set by a run on the scenario page, so this refuses a read while either page
    // shows one as running.
    if (sheet_.Core().busy) {
        ShowDialogMessage(RegisterTexts::kBusy);
        return;
    }
    uint32_t address = 0;
    if (!RegisterValueText::ParseAddress(address_->text().toStdString(), address)) {
        ShowDialogMessage(RegisterTexts::kBadAddress);
        return;
    }
    // Cancel clears the busy flag without waiting, so the worker may still be finishing its last
    // job. A new read is then ignored without a message; pressing Read again works once the worker
    // has ended.
    if (!worker_.Ended())
        return;
    // Format and retry are read here and captured by value, because widgets may be used only on
    // the UI thread. The core is captured by reference and must stay alive until the worker has
    // stopped.
    const bool binary = format_->currentIndex() != 0;
    const int retry = RegisterRetryOf(retry_);
    RegisterRWSheet& core = sheet_.Core();
    RegisterRowSink sink = RowSink();
    if (!worker_.StartJob([&core, address, binary, retry, sink](RegisterWorker& w) {
            ReadRegisterThread(w, core, address, binary, retry, sink);
        })) {
        ShowDialogMessage(RegisterTexts::kReadThreadFailed);
        return;
    }
    // Reached only when the job was started; after a failed start the timer stays off and the
    // buttons and busy flag are as before.
    timer_->start();
    SetRunning(true, RegisterTexts::kReading);
}

// The write is made directly on the UI thread, without the worker or the timer. The address is
// checked before the value, so when both are wrong only the address is reported. A history row is
// added only after the write succeeded.
void CRegisterPage::OnWrite() {
    const bool binary = format_->currentIndex() != 0;
    uint32_t address = 0, value = 0;
    if (!RegisterValueText::ParseAddress(address_->text().toStdString(), address)) {
        ShowDialogMessage(RegisterTexts::kBadAddress);
        return;
    }
    if (!RegisterValueText::ParseValue(value_->text().toStdString(), binary, value)) {
        ShowDialogMessage(RegisterTexts::kBadValue);
        return;
    }
    if (sheet_.Core().WriteRegister(address, value))
        history_->AddRow(MakeHistoryRow(address, false, value, binary));
    else
        ShowDialogMessage(RegisterTexts::kWriteFailed);
}

void CRegisterPage::OnLoadScript() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilters({QStringLiteral("Script file (*.txt)")});
    // Both a cancelled dialog and an accepted one without a file leave the previous script in
    // place.
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    RunScriptFile(dialog.selectedFiles().first().toStdString());
}

// The old script is dropped first, so Script() is empty after a file that cannot be opened; that
// case returns without a message. The retry field applies to the whole script, as it is read once
// at the start.
void CRegisterPage::RunScriptFile(const std::string& path) {
    script_.clear();
    bool opened = false;
    const std::string text = RegisterFileText(path, opened);
    if (!opened)
        return;
    script_ = ParseRegisterScript(text);
    if (!worker_.Ended())
        return;
    RegisterRWSheet& core = sheet_.Core();
    const int retry = RegisterRetryOf(retry_);
    RegisterRowSink sink = RowSink();
    // The job gets its own copy of the steps, so that loading another file can replace script_
    // without touching what a worker is reading.
    std::vector<RegisterStep> steps = script_;
    if (!worker_.StartJob([&core, steps, retry, sink](RegisterWorker& w) {
            RunScriptThread(w, core, steps, retry, sink);
        })) {
        ShowDialogMessage(RegisterTexts::kScriptThreadFailed);
        return;
    }
    timer_->start();
    SetRunning(true, RegisterTexts::kRunning);
}

// The buttons come back at once, though the worker may take longer to end. With the timer stopped
// its end is no longer reported; the next start tests Ended() instead.
void CRegisterPage::OnCancelRun() {
    RegisterRunCancel(timer_, worker_);
    SetRunning(false, RegisterTexts::kCancel);
}

void CRegisterPage::OnTimer() {
    if (RegisterRunEnded(timer_, worker_))
        SetRunning(false, RegisterTexts::kDone);
}

void CRegisterPage::OnClose() {
    if (RegisterRunClose(timer_, worker_))
        SetRunning(false, RegisterTexts::kCancel);
}

// The same digits mean different numbers in the two formats: "10" is 16 as hex but 2 as binary.
// Clearing the field prevents an old text from being written as another value.
void CRegisterPage::OnFormatChange() {
    value_->clear();
}

// ------------------------------------------------------------ scenario page

CScenarioPage::CScenarioPage(CRegisterRWSheet& sheet, std::string root, QWidget* parent)
    : QWidget(parent), sheet_(sheet), root_(std::move(root)), worker_(&sheet.Core().Engine()) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Chip"), this), 0, 0);
    chip_ = NamedControl<QComboBox>(this, IDC_CHIP);
    grid->addWidget(chip_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Scenario"), this), 0, 2);
    scenario_ = NamedControl<QComboBox>(this, IDC_SCENARIO);
    grid->addWidget(scenario_, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Re-try timer(ms)"), this), 1, 0);
    retry_ = NamedControl<QLineEdit>(this, IDC_RETRY, QStringLiteral("1000"));
    grid->addWidget(retry_, 1, 1);
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    auto* temp = new QGroupBox(QStringLiteral("Temp file"), this);
    auto* tempBox = new QHBoxLayout(temp);
    slot_ = NamedControl<QComboBox>(temp, IDC_TEMP_SLOT);
    // Item 0 is "tmp 1", so the slot number used for the file is the current index plus one.
    for (int n = 1; n <= ScenarioTexts::kSlots; ++n)
        slot_->addItem(QStringLiteral("tmp %1").arg(n));
    save_ = NamedControl<QPushButton>(temp, IDC_SAVE, QStringLiteral("Save"));
    load_ = NamedControl<QPushButton>(temp, IDC_LOAD, QStringLiteral("Load"));
    tempBox->addWidget(slot_);
    tempBox->addWidget(save_);
    tempBox->addWidget(load_);
    row->addWidget(temp);
    auto* readGroup = new QGroupBox(QStringLiteral("Read / Compare"), this);
    auto* readBox = new QHBoxLayout(readGroup);
    read_ = NamedControl<QPushButton>(readGroup, IDC_READ, QStringLiteral("Read"));
    cancel_ = NamedControl<QPushButton>(readGroup, IDC_CANCEL, QStringLiteral("Cancel"));
    compare_ = NamedControl<QPushButton>(readGroup, IDC_COMPARE, QStringLiteral("Compare"));
    for (QPushButton* b : {read_, cancel_, compare_})
        readBox->addWidget(b);
    row->addWidget(readGroup);
    layout->addLayout(row);
    list_ = NamedControl<QTreeWidget>(this, IDC_LIST);
    list_->setColumnCount(5);
    list_->setHeaderLabels({QStringLiteral("Type"), QStringLiteral("Address"), QStringLiteral("Acronym"),
                            QStringLiteral("Current Value"), QStringLiteral("Golden Value")});
    const int widths[] = {70, 80, 150, 250, 250};
    for (int c = 0; c < 5; ++c)
        list_->setColumnWidth(c, widths[c]);
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(list_, 1);
    status_ = NamedControl<QLabel>(this, IDC_STATUS, QStringLiteral("Status:"));
    layout->addWidget(status_);
    for (QWidget* child : findChildren<QWidget*>())
        child->setFont(RegisterPageFont());
    cancel_->setEnabled(false);
    timer_ = new QTimer(this);
    timer_->setInterval(kRegisterTimerMs);
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });

    // The map is filled once, here, and no entries are added or removed later. Pointers from
    // Chosen() therefore stay valid for the life of the page, which the read sink relies on.
    chips_ = ScanScenarioRoot(root_);
    for (const auto& [name, scenarios] : chips_)
        chip_->addItem(QString::fromStdString(name));
    // Called by hand because the signals are connected only below; otherwise adding the first chip
    // would already run the handler while the combo is still being filled. Without any chip the
    // scenario combo and the list stay empty.
    OnChipChange();
    connect(chip_, &QComboBox::currentIndexChanged, this, [this] { OnChipChange(); });
    connect(scenario_, &QComboBox::currentIndexChanged, this, [this] { OnScenarioChange(); });
    connect(read_, &QPushButton::clicked, this, [this] { OnRead(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancelRun(); });
    connect(save_, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(load_, &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(compare_, &QPushButton::clicked, this, [this] { OnCompare(); });
}

// As on the register page, the sink refers to this page and its scenarios, so the worker has to
// stop before they are destroyed.
CScenarioPage::~CScenarioPage() {
    worker_.Stop();
}

QString CScenarioPage::Status() const {
    return status_->text();
}

// Returns a pointer into chips_, not a copy, so values read or loaded stay with their scenario
// when another is shown. The combo index is used directly as the vector index, so the combo must
// keep the vector's order. Null when there is no such chip or nothing is selected (index -1).
Scenario* CScenarioPage::Chosen() {
    const auto chip = chips_.find(chip_->currentText().toStdString());
    const int index = scenario_->currentIndex();
    // The negative test has to come before the cast: -1 as size_t would be a huge number.
    if (chip == chips_.end() || index < 0 || size_t(index) >= chip->second.size())
        return nullptr;
    return &chip->second[size_t(index)];
}

void CScenarioPage::OnChipChange() {
    // Without the blocker, clearing the combo and adding its first item would each rebuild the
    // list from a half-filled combo. The list is filled once, at the end.
    const QSignalBlocker block(scenario_);
    scenario_->clear();
    const auto chip = chips_.find(chip_->currentText().toStdString());
    if (chip != chips_.end())
        for (const Scenario& scenario : chip->second)
            scenario_->addItem(QString::fromStdString(scenario.name));
    FillList();
}

void CScenarioPage::OnScenarioChange() {
    FillList();
}

// Row n of the list is registers[n]; reading, loading and marking all depend on this order, so the
// list must not be sorted.
void CScenarioPage::FillList() {
    list_->clear();
    // The marks are row numbers of the scenario shown before and would point at unrelated
    // registers in the new one.
    mismatch_.clear();
    const Scenario* scenario = Chosen();
    if (!scenario)
        return;
    for (const ScenarioRegister& reg : scenario->registers)
        new QTreeWidgetItem(list_,
                            {QString::fromStdString(reg.type),
                             QString::fromStdString(RegisterValueText::Hex(reg.address)),
                             QString::fromStdString(reg.acronym), QString::fromStdString(reg.currentText),
                             QString::fromStdString(reg.golden)});
}

// Not called by Qt: it must be called after mismatch_ changes. It first resets the whole list to
// black, so marks of an earlier comparison disappear, then colours the current value of the listed
// rows. With mismatch_ {1, 4} the second and fifth rows turn red; row numbers outside the list are
// skipped.
void CScenarioPage::OnCustomDrawList() {
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        for (int c = 0; c < 5; ++c)
            list_->topLevelItem(i)->setForeground(c, QBrush(Qt::black));
    for (int row : mismatch_)
        if (QTreeWidgetItem* item = list_->topLevelItem(row))
            item->setForeground(3, QBrush(QColor(255, 0, 0)));
}

// The chip and scenario combos stay enabled, so the user can look at another scenario during a
// read; the sink in OnRead allows for that.
void CScenarioPage::SetRunning(bool running, const char* status) {
    for (QPushButton* b : {read_, compare_, save_, load_})
        b->setEnabled(!running);
    cancel_->setEnabled(running);
    sheet_.Core().busy = running;
    status_->setText(QString::fromLatin1(status));
}

void CScenarioPage::OnRead() {
    if (sheet_.Core().busy) {
        ShowDialogMessage(RegisterTexts::kBusy);
        return;
    }
    if (!worker_.Ended())
        return;
    Scenario* scenario = Chosen();
    if (!scenario)
        return;
    // Old values are removed from the registers and from the list, so a row that gets no answer
    // stays blank instead of showing a value from an earlier read.
    ClearScenarioValues(scenario->registers);
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        list_->topLevelItem(i)->setText(3, QString());
    RegisterRWSheet& core = sheet_.Core();
    const int retry = RegisterRetryOf(retry_);
    // Taken before StartJob for the same reason as in RowSink: it is the number the coming run
    // will have.
    const uint64_t run = worker_.Generation() + 1;
    auto sink = [this, run, scenario](size_t row, uint32_t value, const std::string& text) {
        QMetaObject::invokeMethod(this, HandedOver([this, run, scenario, row, value, text] {
                                      if (worker_.Generation() != run || row >= scenario->registers.size())
                                          return;
                                      // Stored even when another scenario is on screen; FillList
                                      // shows the value when the user comes back to this one.
                                      scenario->registers[row].currentValue = value;
                                      scenario->registers[row].currentText = text;
                                      // The list shows the scenario being read unless another was chosen
                                      // meanwhile.
                                      QTreeWidgetItem* item =
                                          Chosen() == scenario ? list_->topLevelItem(int(row)) : nullptr;
                                      if (item)
                                          item->setText(3, QString::fromStdString(text));
                                  }),
                                  Qt::QueuedConnection);
    };
    // The worker reads from a copy, so the scenario's own registers are touched on the UI thread
    // alone and need no lock.
    std::vector<ScenarioRegister> registers = scenario->registers;
    if (!worker_.StartJob([&core, registers, retry, sink](RegisterWorker& w) {
            ReadScenarioThread(w, core, registers, retry, sink);
        })) {
        ShowDialogMessage(RegisterTexts::kReadThreadFailed);
        return;
    }
    timer_->start();
    SetRunning(true, RegisterTexts::kReading);
    // A comparison made with the old values no longer holds, so its red marks are removed.
    mismatch_.clear();
    OnCustomDrawList();
}

void CScenarioPage::OnCancelRun() {
    RegisterRunCancel(timer_, worker_);
    SetRunning(false, RegisterTexts::kCancel);
}

void CScenarioPage::OnTimer() {
    if (RegisterRunEnded(timer_, worker_))
        SetRunning(false, RegisterTexts::kDone);
}

void CScenarioPage::OnClose() {
    if (RegisterRunClose(timer_, worker_))
        SetRunning(false, RegisterTexts::kCancel);
}

// Saves the "Current Value" cells as shown, one text for each row, blank ones included, so that a
// text's position gives its register. Does nothing without a scenario or a root folder.
void CScenarioPage::OnSave() {
    const Scenario* scenario = Chosen();
    if (!scenario || root_.empty())
        return;
    std::vector<std::string> texts;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        texts.push_back(list_->topLevelItem(i)->text(3).toStdString());
    SaveScenarioResult(root_, chip_->currentText().toStdString(), scenario->name, slot_->currentIndex() + 1,
                       texts);
}

void CScenarioPage::OnLoad() {
    Scenario* scenario = Chosen();
    if (!scenario || root_.empty())
        return;
    // Chip, scenario name and slot number must be the same three that OnSave used, or another file
    // is looked for.
    const std::string path = ScenarioResultPath(root_, chip_->currentText().toStdString(), scenario->name,
                                                slot_->currentIndex() + 1);
    bool opened = false;
    const std::string text = RegisterFileText(path, opened);
    // A missing file leaves the list and the registers as they were.
    if (!opened) {
        ShowDialogMessage("File doesn't exist.\n" + path);
        return;
    }
    const std::vector<std::string> texts = ReadScenarioResultTexts(text);
    // Texts beyond the last row are ignored, since topLevelItem gives null there: of 12 texts for
    // 10 rows the last two are dropped.
    for (size_t n = 0; n < texts.size(); ++n)
        if (QTreeWidgetItem* item = list_->topLevelItem(int(n)))
            item->setText(3, QString::fromStdString(texts[n]));
    ApplyScenarioTexts(scenario->registers, texts);
    // The cells of texts that were cleared.
    for (size_t n = 0; n < scenario->registers.size(); ++n)
        if (QTreeWidgetItem* item = list_->topLevelItem(int(n)))
            item->setText(3, QString::fromStdString(scenario->registers[n].currentText));
}

// Works on the stored registers, not on the cells. Without a scenario the result is empty, and the
// redraw then just removes the marks.
void CScenarioPage::OnCompare() {
    const Scenario* scenario = Chosen();
    mismatch_ = scenario ? CompareScenario(scenario->registers) : std::vector<int>();
    OnCustomDrawList();
}

// ------------------------------------------------------------ sheet and dialog

CRegisterRWSheet::CRegisterRWSheet(std::unique_ptr<RegisterEngine> engine, const std::string& scenarioRoot,
                                   QWidget* parent, int64_t watchdogMs)
    : QTabWidget(parent), engine_(std::move(engine)), core_(*engine_, watchdogMs) {
    scenarioPage_ = new CScenarioPage(*this, scenarioRoot, this);
    registerPage_ = new CRegisterPage(*this, this);
    addTab(scenarioPage_, QStringLiteral("Scenario"));
    addTab(registerPage_, QStringLiteral("Register R/W"));
}

// The pages are child widgets, which the base class deletes only after engine_ and core_ are
// destroyed. Leaving the stop to the page destructors would let a worker use a dead engine; their
// own Stop then finds the worker already stopped.
CRegisterRWSheet::~CRegisterRWSheet() {
    // The workers end before the engine they read through.
    scenarioPage_->StopWorker();
    registerPage_->StopWorker();
}

CRegisterRWDlg::CRegisterRWDlg(std::unique_ptr<RegisterEngine> engine, const std::string& scenarioRoot,
                               QWidget* parent, int64_t watchdogMs)
    : QDialog(parent) {
    setWindowTitle(kTitle);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    sheet_ = new CRegisterRWSheet(std::move(engine), scenarioRoot, this, watchdogMs);
    layout->addWidget(sheet_);
    resize(720, 520);
}

CRegisterRWDlg::~CRegisterRWDlg() = default;

// Both runs are ended before the dialog is hidden. The event is ignored so that Qt does not carry
// on with closing: the dialog object, its history and the values read are there when it is shown
// again.
void CRegisterRWDlg::closeEvent(QCloseEvent* event) {
    sheet_->ScenarioPage()->OnClose();
    sheet_->RegisterPage()->OnClose();
    hide();
    event->ignore();
}

// Escape arrives here and not in closeEvent, so the same steps are needed. QDialog::reject is not
// called, so the rejected and finished signals are not sent.
void CRegisterRWDlg::reject() {
    sheet_->ScenarioPage()->OnClose();
    sheet_->RegisterPage()->OnClose();
    hide();
}
