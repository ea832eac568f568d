/*
 * Builds the controls of five tool bars and turns clicks and choices in them into calls on the
 * host, the settings or the command list. Handlers check for a host, validate the input, report
 * problems through Message and only then act. Command lists are read on a thread for each load:
 * LoadCommandList starts it, a timer shows progress, and FinishCommandLoad takes the result back
 * in the window's thread. Only the load in currentLoad_ may change the window; replaced or
 * cancelled ones stay in loads_ until their thread is joined.
 */
#include "CCommandBars.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QObject>
#include <QPushButton>
#include <QStringList>
#include <QStringListModel>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "CommandRules.h"
#include "DebugDump.h"
#include "MainCommandIds.h"
#include "RegData.h"
#include "ThreadHandOver.h"

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// Only differences between two readings mean anything. The steady clock is used so that a change
// of the system time cannot disturb the progress delay.
int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A control on its slot: a fixed width, the bar's font, a name tests find
// it by, and an offset down (and right) inside the slot.
template <class W> W* Place(QToolBar* bar, W* control, const char* name, int width, const QFont& font,
                            int down = 0, int right = 0) {
    control->setObjectName(QString::fromLatin1(name));
    control->setFont(font);
    // Lists and edits keep the slot's width; texts (labels, check boxes)
    // get at least it, as this system's fonts may need more.
    const bool fixed = qobject_cast<QComboBox*>(control) || qobject_cast<QLineEdit*>(control) ||
                       qobject_cast<QPushButton*>(control);
    // Without an offset the control goes straight onto the bar; a width of 0 leaves its size to
    // Qt.
    if (down == 0 && right == 0) {
        if (width > 0 && fixed)
            control->setFixedWidth(width);
        else if (width > 0)
            control->setMinimumWidth(width);
        bar->addWidget(control);
        return control;
    }
    // The slot keeps the width; the control sits moved inside it.
    auto* slot = new QWidget(bar);
    auto* layout = new QHBoxLayout(slot);
    // The offsets become the left and top margins: the Command label, with down 3 and right 5,
    // sits 5 pixels in and 3 down. The slot's minimum of 100 includes that margin.
    layout->setContentsMargins(right, down, 0, 0);
    layout->addWidget(control);
    if (width > 0)
        slot->setMinimumWidth(width);
    bar->addWidget(slot);
    // Callers get the control itself, not the slot around it, so they can keep and connect it.
    return control;
}

QComboBox* MakeCombo(QToolBar* bar, bool editable) {
    auto* combo = new QComboBox(bar);
    combo->setEditable(editable);
    combo->setMaxVisibleItems(12); // about 250 pixels of list
    // Pressing Enter must not add the typed text to the list; the send handlers add it themselves
    // after their own duplicate test.
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

QPushButton* MakeButton(QToolBar* bar, const char* text) {
    auto* button = new QPushButton(QString::fromLatin1(text), bar);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// Adds text to a sorted combo box at its place.
int AddSorted(QComboBox* combo, const QString& text, const QVariant& data = {}) {
    // The scan also passes equal texts, so a new one lands behind them: adding "A" to "a", "B"
    // gives "a", "A", "B".
    int at = 0;
    while (at < combo->count() && QString::compare(combo->itemText(at), text, Qt::CaseInsensitive) <= 0)
        ++at;
    combo->insertItem(at, text, data);
    return at;
}

// Fills an empty sorted combo box in one step: the order AddSorted gives,
// items equal ignoring case in the order given.
void SortNoCase(QStringList& texts) {
    // The sort has to be stable, or names differing only in case could change places.
    std::stable_sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

// The text of a folder path before its last '/' (kept), when it has one
// after its first character.
std::string FolderOf(const std::string& path) {
    // "/logs/run" gives "/logs/", while "run" and "/run" both give an empty string.
    const size_t slash = path.rfind('/');
    return slash != std::string::npos && slash > 0 ? path.substr(0, slash + 1) : std::string();
}

// "%d": the leading whole number; false when there is none.
bool ScanInt(const std::string& text, int32_t& value) {
    // strtol skips leading blanks and stops at the first character that is no digit, so "15 min"
    // gives 15. When nothing was read, value keeps what it held.
    const char* begin = text.c_str();
    char* end = nullptr;
    const long v = std::strtol(begin, &end, 10);
    if (end == begin)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}
} // namespace

CCommandBars::CCommandBars(QToolBar* commandBar, QToolBar* atBar, QToolBar* autoClearBar, QToolBar* autoDumpBar,
                           QToolBar* autoSaveBar, const QFont& font) {
    // Command bar.
    Place(commandBar, new QLabel(QStringLiteral("Command : "), commandBar), "CommandLabel", 100, font, 3, 5);
    moduleList_ = Place(commandBar, MakeCombo(commandBar, false), "ModuleList", 160, font);
    indexBox_ = Place(commandBar, MakeCombo(commandBar, false), "IndexBox", 50, font);
    // The number is both text and data. OnNameChosen finds an index by its text, so the texts must
    // stay plain decimals.
    for (int i = 0; i <= 255; ++i)
        indexBox_->addItem(QString::number(i), i);
    stringBox_ = Place(commandBar, MakeCombo(commandBar, true), "StringBox", 150, font);
    Place(commandBar, new QLabel(QStringLiteral("Name : "), commandBar), "NameLabel", 60, font, 3);
    nameList_ = Place(commandBar, MakeCombo(commandBar, false), "NameList", 130, font);
    // The names come as one list from a load's thread: a model that takes
    // it whole, a width that does not measure every name and rows of one
    // height, so a list of a million names costs the window no more than a
    // short one.
    nameModel_ = new QStringListModel(nameList_);
    nameList_->setModel(nameModel_);
    nameList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto* view = qobject_cast<QListView*>(nameList_->view()))
        view->setUniformItemSizes(true);
    commandSend_ = Place(commandBar, MakeButton(commandBar, "Send"), "CommandSend", 0, font);
    commandLoad_ = Place(commandBar, MakeButton(commandBar, "Load"), "CommandLoad", 0, font);

    // AT command bar.
    Place(atBar, new QLabel(QStringLiteral("AT Command : "), atBar), "AtLabel", 100, font, 3);
    atBox_ = Place(atBar, MakeCombo(atBar, true), "AtCommandBox", 230, font);
    atSend_ = Place(atBar, MakeButton(atBar, "Send"), "AtSend", 0, font);
    atLoad_ = Place(atBar, MakeButton(atBar, "Load"), "AtLoad", 0, font);

    // Auto-clear bar.
    Place(autoClearBar, new QLabel(QStringLiteral("Auto Clear : "), autoClearBar), "AutoClearLabel", 80, font, 3);
    periodList_ = Place(autoClearBar, MakeCombo(autoClearBar, false), "PeriodList", 120, font);
    // "Disabled" must stay first: row 0 means off and row n means 5 times n minutes, so row 3 is
    // "Every 15 minutes". The host is given the row, not the minutes.
    periodList_->addItem(QStringLiteral("Disabled"));
    for (int minutes = 5; minutes <= 30; minutes += 5)
        periodList_->addItem(QStringLiteral("Every %1 minutes").arg(minutes));
    periodList_->setCurrentIndex(0);
    clearWhenConnect_ = Place(autoClearBar, new QCheckBox(QStringLiteral("Clear when Connect"), autoClearBar),
                              "ClearWhenConnect", 190, font, 0, 10);
    clearWhenConnect_->setChecked(true);

    // Auto-dump bar.
    autoDumpCheck_ = Place(autoDumpBar, new QCheckBox(QStringLiteral("Auto Dump when Crash"), autoDumpBar),
                           "AutoDumpCheck", 165, font, 0, 15);
    dumpFolder_ = Place(autoDumpBar, new QLineEdit(autoDumpBar), "DumpFolder", 100, font);
    dumpBrowse_ = Place(autoDumpBar, MakeButton(autoDumpBar, "..."), "DumpFolderBrowse", 20, font);

    // Auto-save bar.
    autoSaveCheck_ = Place(autoSaveBar, new QCheckBox(QStringLiteral("Auto Save"), autoSaveBar), "AutoSaveCheck",
                           95, font, 0, 15);
    autoSaveFolder_ = Place(autoSaveBar, new QLineEdit(autoSaveBar), "AutoSaveFolder", 100, font);
    autoSaveBrowse_ = Place(autoSaveBar, MakeButton(autoSaveBar, "..."), "AutoSaveFolderBrowse", 20, font);
    autoSaveMinutes_ = Place(autoSaveBar, new QLineEdit(autoSaveBar), "AutoSaveMinutes", 40, font);
    Place(autoSaveBar, new QLabel(QStringLiteral("minutes"), autoSaveBar), "MinutesLabel", 45, font, 3);

    // Each control is also the context of its connection, so the connection ends with the control.
    // The signals clicked and activated come from the user only; setChecked or setCurrentIndex in
    // a handler or a load therefore does not start a handler again.
    QObject::connect(commandSend_, &QPushButton::clicked, commandSend_, [this] { OnSendCommand(); });
    QObject::connect(commandLoad_, &QPushButton::clicked, commandLoad_, [this] { OnLoadCommandList(); });
    QObject::connect(nameList_, &QComboBox::activated, nameList_, [this] { OnNameChosen(); });
    QObject::connect(atSend_, &QPushButton::clicked, atSend_, [this] { OnSendAtCommand(); });
    QObject::connect(atLoad_, &QPushButton::clicked, atLoad_, [this] { OnLoadAtCommands(); });
    QObject::connect(periodList_, &QComboBox::activated, periodList_, [this](int index) {
        if (host_)
            host_->OnAutoClearChoice(index);
    });
    QObject::connect(autoDumpCheck_, &QCheckBox::clicked, autoDumpCheck_, [this] { OnAutoDump(); });
    QObject::connect(dumpBrowse_, &QPushButton::clicked, dumpBrowse_, [this] { OnDumpFolder(); });
    QObject::connect(autoSaveCheck_, &QCheckBox::clicked, autoSaveCheck_, [this] { OnAutoSave(); });
    QObject::connect(autoSaveBrowse_, &QPushButton::clicked, autoSaveBrowse_, [this] { OnAutoSaveFolder(); });
}

// Without a host the text is dropped, so callers need no test of their own.
void CCommandBars::Message(const std::string& text) {
    if (host_)
        host_->ShowMessage(text);
}

void CCommandBars::UpdateEnabling(const CommandContext& context) {
    // Every control here takes its state from the same rules as the commands, so a change of rule
    // belongs in EvaluateCommand.
    auto enabled = [&](int id) { return EvaluateCommand(id, context).enabled; };
    commandSend_->setEnabled(enabled(kCmdCommandSend));
    atSend_->setEnabled(enabled(kCmdAtSend));
    commandLoad_->setEnabled(enabled(kCmdCommandLoad));
    atLoad_->setEnabled(enabled(kCmdAtLoad));
    autoSaveCheck_->setEnabled(enabled(kCmdAutoSaveCheck));
    autoSaveFolder_->setEnabled(enabled(kCmdAutoSaveFolder));
    autoSaveBrowse_->setEnabled(enabled(kCmdAutoSaveBrowse));
    autoSaveMinutes_->setEnabled(enabled(kCmdAutoSaveMinutes));
}

// The module's id travels as item data because sorting separates the row from the order given;
// OnSendCommand reads it back with currentData.
void CCommandBars::SetModules(const std::vector<std::pair<std::string, int>>& modules) {
    moduleList_->clear();
    for (const auto& [name, id] : modules)
        AddSorted(moduleList_, Q(name), id);
    // Qt selects the first item added to an empty list. Clearing that makes the user choose a
    // module before sending.
    moduleList_->setCurrentIndex(-1);
}

// One load of a command list: what its thread reads and gives back.
struct CCommandBars::PendingLoad {
    std::string path;
    bool report = false;
    // Shared while the thread runs: the window sets cancel and reads the counts. The results below
    // are written by the thread and read by the window only after the join.
    CommandListProgress progress;
    bool loaded = false;
    CommandList list;
    std::vector<std::string> duplicates;
    std::string error;
    QStringList names; // sorted ignoring case
    std::thread thread;
};

CCommandBars::~CCommandBars() {
    // All loads are told to stop before the first join, so they wind down side by side instead of
    // one after another. This includes loads given up earlier that are still in loads_.
    for (const auto& load : loads_)
        load->progress.cancel = true;
    for (const auto& load : loads_)
        load->thread.join();
    // The ends the loads posted go with their receiver.
    loadContext_.reset();
}

// Starts a load and returns at once. An earlier load still running is given up first, so the
// newest request wins. The report flag decides whether an ordinary failure is shown to the user.
void CCommandBars::LoadCommandList(const std::string& path, bool report) {
    CancelCommandLoad();
    // Made on the first load and reused. The object belongs to the calling thread, so the queued
    // ends of all loads run there; the timer is its child and goes with it.
    if (!loadContext_) {
        loadContext_ = std::make_unique<QObject>();
        loadTimer_ = new QTimer(loadContext_.get());
        loadTimer_->setInterval(kProgressPeriodMs);
        QObject::connect(loadTimer_, &QTimer::timeout, loadContext_.get(), [this] { ShowLoadProgress(); });
    }
    auto owned = std::make_unique<PendingLoad>();
    PendingLoad* load = owned.get();
    load->path = path;
    load->report = report;
    // The list owns the load through a pointer, so the raw pointer held by the thread stays valid
    // when other loads are added or removed.
    loads_.push_back(std::move(owned));
    currentLoad_ = load;
    loadProgressAsked_ = loadProgressShown_ = false;
    loadStartMs_ = SteadyMs();
    ShowLoadProgress();
    loadTimer_->start();
    QObject* context = loadContext_.get();
    // Posting the end is the thread's last step and happens after a cancel or failure too, because
    // only FinishCommandLoad or the destructor joins it. The call is queued, so it cannot run
    // before this function has stored the thread in the load.
    load->thread = std::thread([this, load, context] {
        // The leading :: picks the free function; without it the name would mean this class's own
        // method.
        load->loaded = ::LoadCommandList(load->path, load->list, load->duplicates, &load->error, &load->progress);
        // Converting and sorting the names happens here so that the window only has to take over a
        // finished list. A cancelled load skips what is left of this work.
        if (load->loaded && !load->progress.cancel) {
            load->names.reserve(static_cast<qsizetype>(load->list.names.size()));
            for (const std::string& name : load->list.names) {
                if (load->progress.cancel)
                    break;
                load->names.push_back(Q(name));
            }
            if (!load->progress.cancel)
                SortNoCase(load->names);
        }
        // The receiver outlives this thread: the destructor joins it first.
        QMetaObject::invokeMethod(context, HandedOver([this, load] { FinishCommandLoad(load); }),
                                  Qt::QueuedConnection);
    });
}

// Runs once at the start and then on each timer tick. Progress opens only after the delay, so a
// quick load shows none: with a start at 1000 and a delay of 500, calls before 1500 just return.
void CCommandBars::ShowLoadProgress() {
    if (!currentLoad_ || !host_)
        return;
    if (!loadProgressShown_) {
        // The host is asked to open progress once per load; after a refusal the load goes on
        // without it.
        if (loadProgressAsked_ || SteadyMs() - loadStartMs_ < progressDelayMs_)
            return;
        loadProgressAsked_ = true;
        loadProgressShown_ = host_->OpenProgress();
        if (!loadProgressShown_) {
            loadTimer_->stop(); // no window to show the progress in
            return;
        }
    }
    if (host_->ProgressCancelled()) {
        CancelCommandLoad();
        return;
    }
    const CommandListProgress& progress = currentLoad_->progress;
    // A total that is still 0 is shown as 0 of 1, and the count is capped, so the host gets a
    // range of at least 1 and a position within it.
    const int64_t top = std::max<int64_t>(progress.total.load(), 1);
    host_->ShowProgress(kLoadingCommandsText, top, std::min(progress.done.load(), top));
}

// Gives up the current load without waiting for it. The load stays in loads_, and its queued end
// finds that it is no longer current and changes nothing in the window.
void CCommandBars::CancelCommandLoad() {
    if (!currentLoad_)
        return;
    // Its thread ends soon; its end is then only joined.
    currentLoad_->progress.cancel = true;
    currentLoad_ = nullptr;
    loadTimer_->stop();
    if (loadProgressShown_)
        host_->CloseProgress();
    loadProgressShown_ = false;
}

// Runs in the window's thread for each load that ends, current or not.
void CCommandBars::FinishCommandLoad(PendingLoad* load) {
    const auto at = std::find_if(loads_.begin(), loads_.end(), [&](const auto& l) { return l.get() == load; });
    if (at == loads_.end())
        return;
    // Taken out of the list but kept alive here, as the rest of the function still reads its
    // results.
    std::unique_ptr<PendingLoad> done = std::move(*at);
    loads_.erase(at);
    // Must come before any result is read, and before the load is destroyed, since destroying a
    // joinable std::thread ends the program. The wait is short, as the thread has already posted
    // its end.
    done->thread.join();
    if (done.get() != currentLoad_)
        return; // given up or replaced
    // A Cancel given since the last progress step still counts.
    const bool cancelled = loadProgressShown_ && host_->ProgressCancelled();
    currentLoad_ = nullptr;
    loadTimer_->stop();
    if (loadProgressShown_)
        host_->CloseProgress();
    loadProgressShown_ = false;
    // The previous commands and names stay in use, as they also do after a failed load.
    if (cancelled)
        return;
    // The size limit is recognised by comparing the whole message, so the loader and this test
    // must build it with the same function and limit.
    if (!done->loaded) {
        // A file over the limit says so even where a missing one is silent.
        if (done->error == CommandFileTooLargeText(done->path, kCommandFileMaxBytes))
            Message(done->error);
        else if (done->report)
            Message("Failed to load.");
        return;
    }
    // The lines and the names shown come from the same load and must be replaced together, because
    // OnNameChosen looks up a shown name in these lines.
    std::swap(commands_, done->list);
    nameModel_->setStringList(std::move(done->names));
    nameList_->setCurrentIndex(-1);
    // Repeated names do not fail the load; they are reported once the new list is in place.
    if (!done->duplicates.empty())
        Message(CommandNamesExistText(done->duplicates));
}

void CCommandBars::OnLoadCommandList() {
    std::string path;
    if (host_ && host_->AskOpenFilePath(kCommandFileFilter, "txt", path))
        LoadCommandList(path, true);
}

void CCommandBars::OnLoadAtCommands() {
    std::string path, text;
    if (!host_ || !host_->AskOpenFilePath(kCommandFileFilter, "txt", path))
        return;
    // Unlike the command list, this file is read in the window's thread and the handler waits for
    // it.
    if (!ReadCommandFile(path, text)) {
        Message("Failed to load.");
        return;
    }
    // The parser is given the texts already in the box, so the loop below adds whatever it returns
    // without a further test.
    std::vector<std::string> existing;
    for (int i = 0; i < atBox_->count(); ++i)
        existing.push_back(S(atBox_->itemText(i)));
    for (const std::string& command : ParseAtCommandFile(text, existing))
        atBox_->addItem(Q(command));
}

void CCommandBars::OnSendAtCommand() {
    if (!host_ || !host_->HasDocument())
        return;
    const QString text = atBox_->currentText();
    if (text.isEmpty()) {
        Message("Please enter AT command.");
        return;
    }
    // The text is remembered before it is sent, so a command that fails can be picked again. After
    // "AT+X", typing "at+x" adds no second entry but is still sent as typed.
    if (atBox_->findText(text, Qt::MatchFixedString) < 0) // MatchFixedString ignores case
        atBox_->addItem(text);
    if (!host_->InjectAtCommand(S(text))) {
        Message("Failed to send AT command. Please see [View] -> [Lumbrix information]");
        return;
    }
    DebugDumpWrite("\nSend AT Command: " + S(text));
}

void CCommandBars::OnSendCommand() {
    if (!host_ || !host_->HasDocument())
        return;
    // Module and index are tested in turn and the first problem ends the attempt, so the user sees
    // one message at a time. An empty string is not refused.
    if (moduleList_->currentIndex() < 0) {
        Message("Please choose a module.");
        return;
    }
    const int module = moduleList_->currentData().toInt();
    const std::string indexText = S(indexBox_->currentText());
    if (indexText.empty()) {
        Message("Please enter index.");
        return;
    }
    int index = 0;
    if (!ParseCommandIndex(indexText, index)) {
        Message("Index is invalid.");
        return;
    }
    const QString text = stringBox_->currentText();
    // Case matters here, unlike in the AT box: "Reset" and "reset" become two entries.
    if (stringBox_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        stringBox_->addItem(text);
    if (!host_->InjectString(module, index, S(text))) {
        Message("Failed to send proprietary command. Please see [View] -> [Lumbrix information]");
        return;
    }
    DebugDumpWrite("\nSend Proprietary Command: " + S(text) + " to " + std::to_string(module));
}

void CCommandBars::OnNameChosen() {
    const std::string name = S(nameList_->currentText());
    // The first line with the chosen name wins. Its fields only fill the controls; nothing is sent
    // until Send is pressed.
    for (const std::string& line : commands_.lines) {
        const CommandLineFields fields = SplitCommandLine(line);
        if (fields.name != name)
            continue;
        const int module = fields.module.empty()
                               ? -1
                               : moduleList_->findText(Q(fields.module), Qt::MatchExactly | Qt::MatchCaseSensitive);
        // An empty or unknown module clears the selection, and the other fields are still filled
        // in, so the user only has to correct the module.
        moduleList_->setCurrentIndex(module);
        if (module < 0)
            Message("Module ID is wrong.");
        // The text must match an item exactly: "7" is found, but "007" clears the index and
        // OnSendCommand will then ask for one.
        indexBox_->setCurrentIndex(indexBox_->findText(Q(fields.index)));
        // Changing the current item rewrites the edit text, so the selection is cleared first and
        // the text set afterwards.
        stringBox_->setCurrentIndex(-1);
        stringBox_->setEditText(Q(fields.text));
        return;
    }
}

void CCommandBars::OnAutoDump() {
    // The member flag is the source of truth, and the box is set to match it rather than read.
    autoDump_ = !autoDump_;
    autoDumpCheck_->setChecked(autoDump_);
    if (!host_ || !host_->IsOfflineParse() || host_->ConnectionState() != 3)
        return;
    // The filter is requested for switching on and off alike, but a failure is reported only when
    // switching on.
    if (!host_->SetVisibleFilter(autoDump_) && autoDump_)
        Message("Failed to set visible filter for assert trace automatically.");
}

void CCommandBars::OnDumpFolder() {
    if (!host_)
        return;
    std::string folder = S(dumpFolder_->text());
    // The typed folder is handed over before the dialog opens, so it counts even when the dialog
    // is cancelled.
    host_->SetDumpOutputFolder(folder);
    std::string chosen;
    if (host_->AskFolder("Set Output Path", folder, chosen)) {
        // The folder is kept with a closing slash: "/tmp/out" becomes "/tmp/out/". The empty test
        // comes first because back() needs at least one character.
        folder = chosen.empty() || chosen.back() == '/' ? chosen : chosen + "/";
        host_->SetDumpOutputFolder(folder);
    }
    dumpFolder_->setText(Q(folder));
}

void CCommandBars::OnAutoSave() {
    RegData* settings = host_ ? host_->Settings() : nullptr;
    if (!settings)
        return;
    // The stored setting is flipped and the box then follows it. Switching off also makes the host
    // clear its auto-save base.
    settings->autoSaveEnabled = settings->autoSaveEnabled ? 0 : 1;
    autoSaveCheck_->setChecked(settings->autoSaveEnabled != 0);
    if (!settings->autoSaveEnabled)
        host_->ClearAutoSaveBase();
}

void CCommandBars::OnAutoSaveFolder() {
    RegData* settings = host_ ? host_->Settings() : nullptr;
    if (!settings)
        return;
    // The typed path is stored first, so cancelling the dialog keeps it; its folder is passed to
    // the dialog.
    settings->autoSaveBase = S(autoSaveFolder_->text());
    std::string path = settings->autoSaveBase;
    if (!host_->AskSaveFilePath(kAutoSaveFilter, ".lmg", FolderOf(settings->autoSaveBase), path))
        return;
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // Only a dot after the last slash starts an extension: "/logs/run.lmg" becomes "/logs/run",
    // while "/logs.d/run" stays whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.resize(dot);
    settings->autoSaveBase = path;
    autoSaveFolder_->setText(Q(path));
}

// Copies the bar's three values one way or the other: into the settings when toSettings is true,
// otherwise onto the controls.
void CCommandBars::ExchangeAutoSaveBar(RegData& settings, bool toSettings) {
    if (toSettings) {
        settings.autoSaveEnabled = autoSaveCheck_->isChecked() ? 1 : 0;
        settings.autoSaveBase = S(autoSaveFolder_->text());
        // Text without a leading number leaves the stored minutes unchanged.
        ScanInt(S(autoSaveMinutes_->text()), settings.autoSaveMinutes);
        return;
    }
    autoSaveCheck_->setChecked(settings.autoSaveEnabled != 0);
    autoSaveFolder_->setText(Q(settings.autoSaveBase));
    autoSaveMinutes_->setText(QString::number(settings.autoSaveMinutes));
}

// No selection counts as row 0, "Disabled", so callers never see -1.
int CCommandBars::AutoClearIndex() const { return periodList_->currentIndex() < 0 ? 0 : periodList_->currentIndex(); }

bool CCommandBars::IsClearWhenConnectChecked() const { return clearWhenConnect_->isChecked(); }
void CCommandBars::SetClearWhenConnectChecked(bool on) { clearWhenConnect_->setChecked(on); }
