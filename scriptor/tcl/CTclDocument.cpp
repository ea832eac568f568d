/*
 * Ties the main program, the console and editor views and the Tcl thread together. Views register
 * as plain pointers and are called through their hooks; scripts and commands reach Tcl as lines
 * the console views execute, while the engine, codec, assert and dump data goes to the shared
 * ScriptorState. A new thread starts after the one before has stopped, and one that does not stop
 * in time is set aside until the document ends. Loops whose hooks may add or remove views walk a
 * copy of the list.
 */
#include "CTclDocument.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

#include <algorithm>

#include "AEvent.h"
#include "LumbrixTran.h"
#include "ScriptorState.h"

namespace {
// The document constructed last; not owned.
CTclDocument* g_currentDocument = nullptr;

constexpr int kCmdRunScript = 32782;
constexpr int kCmdViewMsgDatabase = 32786;
constexpr int kCmdPsGlobals = 32787;
constexpr int kCmdInjectMessage = 32788;
} // namespace

CTclDocument::CTclDocument() {
    g_currentDocument = this;
}

// The views go first, so the final output of the stopping thread reaches none of them.
// TerminateTclThread may itself add to stuck_, so it has to run before the loop that empties it.
CTclDocument::~CTclDocument() {
    // Views still registered are not told anything any more (they may be
    // going themselves).
    views_.clear();
    editors_.clear();
    TerminateTclThread();
    // The program ends: a thread blocked where the stop cannot reach it is
    // cancelled, so that nothing of Scriptor runs on while the program's
    // objects go.
    for (TclThread* thread : stuck_) {
        // A thread set aside earlier may have ended by itself since then, and a plain join is
        // enough for it.
        if (thread->FinishedEvent().IsSet())
            thread->Join();
        else
            thread->CancelAndJoin();
        delete thread;
    }
    stuck_.clear();
    // A document created later may have taken the place, and its pointer must survive the end of
    // this one.
    if (g_currentDocument == this)
        g_currentDocument = nullptr;
}

CTclDocument* CTclDocument::Current() {
    return g_currentDocument;
}

// Without a messageBox hook the text is dropped.
void CTclDocument::Message(const std::string& text) const {
    if (messageBox)
        messageBox(text);
}

// Null and repeated views are ignored; a view listed twice would run each command twice. The list
// does not own its views, so a view has to be removed before it is destroyed.
void CTclDocument::AddConsoleView(TclConsoleViewHooks* view) {
    if (view && std::find(views_.begin(), views_.end(), view) == views_.end())
        views_.push_back(view);
}

void CTclDocument::RemoveConsoleView(TclConsoleViewHooks* view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

void CTclDocument::AddEditorView(TclEditorViewHooks* view) {
    if (view && std::find(editors_.begin(), editors_.end(), view) == editors_.end())
        editors_.push_back(view);
}

void CTclDocument::RemoveEditorView(TclEditorViewHooks* view) {
    editors_.erase(std::remove(editors_.begin(), editors_.end(), view), editors_.end());
}

void CTclDocument::SetTitle(const std::string& title) {
    title_ = title;
    if (titleChanged)
        titleChanged(title_);
}

void CTclDocument::OnTclNew() {
    for (TclEditorViewHooks* view : std::vector<TclEditorViewHooks*>(editors_))
        view->AddNewEditPage("NewTcl", "NewTcl", 0, -1);
}

void CTclDocument::OnTclOpen() {
    if (chooseOpenFiles)
        OpenScripts(chooseOpenFiles());
}

void CTclDocument::OpenScripts(const std::vector<std::string>& paths) {
    if (paths.empty())
        return;
    for (TclEditorViewHooks* view : std::vector<TclEditorViewHooks*>(editors_)) {
        for (const std::string& path : paths) {
            // The title is the part after the last slash: "/tmp/a.tcl" gives "a.tcl", and a bare
            // name is its own title.
            const size_t slash = path.find_last_of('/');
            view->AddNewEditPage(slash == std::string::npos ? path : path.substr(slash + 1), path, 1, -1);
        }
        view->Repaint();
    }
}

// A fresh page follows the closing, so that the editor is not left empty.
void CTclDocument::OnTclClose() {
    for (TclEditorViewHooks* view : std::vector<TclEditorViewHooks*>(editors_))
        view->CloseAllPage();
    OnTclNew();
}

void CTclDocument::OnTclSave() {
    for (TclEditorViewHooks* view : std::vector<TclEditorViewHooks*>(editors_))
        view->SaveCurrentPage();
}

void CTclDocument::OnTclSaveAs() {
    for (TclEditorViewHooks* view : std::vector<TclEditorViewHooks*>(editors_))
        view->SaveAsCurrentPage();
}

void CTclDocument::CloseDoc() {
    // CloseCurrentPage returns 0 when no page is left and also when a page stays open, so a save
    // that did not happen ends the loop for this view instead of asking forever.
    for (TclEditorViewHooks* view : std::vector<TclEditorViewHooks*>(editors_))
        while (view->CloseCurrentPage() == 1) {
        }
}

void CTclDocument::OnTclExeOne() {
    if (editors_.empty())
        return;
    // The first registered editor view decides which script runs; the others are not asked.
    TclEditorViewHooks* view = editors_.front();
    // A page never saved and never touched has no file to run: the user
    // picks one first (it takes that page's place).
    if (view->isFileOpened() == 0 || view->IsActivePageUntouchedNew())
        OnTclOpen();
    // Tested again because the open dialog may have been cancelled, leaving the untouched page
    // active. A page with unsaved changes gives an empty path, which the overload ignores.
    if (view->IsActivePageUntouchedNew())
        return;
    OnTclExeOne(view->GetCheckFilename());
}

// Stops the thread before first, and gives up without a message when that one is stuck.
bool CTclDocument::StartThread(ReceiverRef console, TclThreadOptions options) {
    if (TerminateTclThread() == StopResult::Stuck)
        return false;
    // Set before the start, so the script commands stay disabled until the console shows its
    // prompt.
    idle = 0;
    thread_ = std::make_unique<TclThread>(std::move(console), std::move(options));
    if (!thread_->Start()) {
        // Thread() then returns null and not a thread that never ran.
        thread_.reset();
        Message("Create TclThread Fail. Please Restart Lumbrix!");
        return false;
    }
    return true;
}

// Asks the thread to stop, waits at most kStopWaitMs, then joins it, collects its remaining output
// and frees it. It blocks the caller for up to that time.
CTclDocument::StopResult CTclDocument::TerminateTclThread() {
    if (!thread_)
        return StopResult::NotRunning;
    thread_->RequestStop();
    if (!thread_->FinishedEvent().Wait(kStopWaitMs)) {
        // Ownership moves to stuck_, since freeing a running thread would pull its data away.
        // thread_ is empty from here on, so the next stop reports NotRunning and a new thread can
        // start.
        stuck_.push_back(thread_.release());
        return StopResult::Stuck;
    }
    // Joined before the output is taken, so the thread can add nothing after the last read.
    thread_->Join();
    std::string rest;
    for (const std::string& text : thread_->TakeOutput())
        rest += text;
    // Freed before the views are told, so a hook that asks for Thread() does not get the ended
    // one.
    thread_.reset();
    if (!rest.empty()) {
        for (TclConsoleViewHooks* view : std::vector<TclConsoleViewHooks*>(views_))
            view->ShowFinalOutput(rest);
    }
    return StopResult::Stopped;
}

void CTclDocument::OnTclReset() {
    // Without a confirm hook the reset goes ahead unasked.
    if (confirm && !confirm(kResetQuestion))
        return;
    if (TerminateTclThread() == StopResult::Stuck) {
        Message(kStuckText);
        return;
    }
    for (TclConsoleViewHooks* view : std::vector<TclConsoleViewHooks*>(views_))
        view->StartTclThread();
}

void CTclDocument::SetDBPointer(int mode, LumbrixTran* engine, LoggingDB* store, void* codecModule,
                                const std::string& codecPath, ReceiverRef mainWindow) {
    // The codec is set before the pointers are tested, so it is replaced even when the engine or
    // store is null. The earlier hand-over then stays in place.
    ResetRUZIRU(codecModule, codecPath);
    for (TclConsoleViewHooks* view : views_)
        view->FocusConsole();
    if (!engine || !store) {
        Message(kNullPointerText);
        return;
    }
    auto handOver = std::make_shared<ScriptorHandOver>();
    handOver->mainWindow = std::move(mainWindow);
    handOver->engine = engine;
    handOver->store = store;
    // These three point into the engine, so the engine has to outlive the hand-over and each copy
    // of it that a reader still holds.
    handOver->primaryDb = &engine->primaryDb;
    handOver->pcDb = &engine->secondaryDb;
    handOver->filters = &engine->filterSet;
    TargetCapability capability;
    capability.ReadFromDatabase(engine->primaryDb);
    uint8_t flags[TargetCapability::kCount];
    capability.CopyTo(flags);
    std::copy(std::begin(flags), std::end(flags), handOver->capability.begin());
    // Modes other than logging (1), layer-1 validation (4) and replay (6)
    // start with every SAP silent.
    if (mode != 1 && mode != 4 && mode != 6) {
        // Clears the low three bits and keeps the rest: 0x1F becomes 0x18. This changes the
        // engine's own filters, not a copy.
        for (auto& [id, sap] : engine->filterSet.psSaps)
            sap.flags = static_cast<uint8_t>(sap.flags & ~0x07);
    }
    for (const auto& [name, value] : engine->primaryDb.Enums().enumerators)
        handOver->enumeratorMap.emplace(name, value);
    // Published last, once it is filled: readers get it as const and never see it half built.
    ScriptorState::Instance().SetHandOver(std::move(handOver));
}

void CTclDocument::Set_DataType_Static(const BasicTypeTables& master, const BasicTypeTables& slave,
                                       const std::vector<std::string>& traceClassNames) {
    ScriptorState::Instance().SetBasicTypes(master, slave, traceClassNames);
}

// Looks the codec functions up by name and stores the result even when some are missing. A null
// module skips the lookups and the message.
void CTclDocument::ResetRUZIRU(void* codecModule, const std::string& codecPath) {
    CodecEntryPoints codec;
    codec.module = codecModule;
    codec.path = codecPath;
    if (codecModule) {
        auto find = [codecModule](const char* name) { return dlsym(codecModule, name); };
        codec.qln_get_structure_id = find("qln_get_structure_id");
        codec.qln_pack = find("qln_pack");
        codec.qln_unpack = find("qln_unpack");
        if (!codec.qln_get_structure_id || !codec.qln_pack || !codec.qln_unpack)
            Message(kCodecText);
        codec.struct_dealloc = find("struct_dealloc");
        codec.struct_pack = find("struct_pack");
        codec.struct_unpack = find("struct_unpack");
        // The struct functions are optional and their absence is not reported. Clearing
        // struct_pack when one is missing makes it stand for the three: if it is set, the other
        // two were found as well.
        if (!codec.struct_dealloc || !codec.struct_pack || !codec.struct_unpack)
            codec.struct_pack = nullptr;
    }
    ScriptorState::Instance().SetCodec(std::move(codec));
}

void CTclDocument::ConnectState(bool connected) {
    ScriptorState::Instance().connected = connected;
}

void CTclDocument::SetAssertFlag(const std::string& assertText) {
    ScriptorState::Instance().SetAssert(assertText);
}

void CTclDocument::SetAssertFileName(const std::string& fileName) {
    ScriptorState::Instance().SetAssertFileName(fileName);
}

void CTclDocument::ResetAssertFlag() {
    ScriptorState::Instance().ResetAssert();
}

void CTclDocument::StartMemoryDump() {
    // The local shared_ptr keeps the event alive during Set, even if another thread drops it from
    // the state meanwhile.
    if (std::shared_ptr<AEvent> event = ScriptorState::Instance().MemoryDumpEvent())
        event->Set();
    else if (thread_)
        thread_->PrintToConsole(kDumpEventText);
}

void CTclDocument::FinishMemoryDump(bool success) {
    ScriptorState& state = ScriptorState::Instance();
    // An event in the state means a script asked for the dump. g_dump becomes 1 on failure too, so
    // a script waiting on it goes on; dropping the event afterwards keeps a second call from
    // running the command again.
    if (state.MemoryDumpEvent()) {
        RunTclCommand(success ? "global g_dump; set g_dump 1;"
                              : "puts {Can't query memory or read memory fail! Finish dump.}; global g_dump; set "
                                "g_dump 1;",
                      1, 0);
        state.SetMemoryDumpEvent(nullptr);
    }
    SetDumpingFlag(false);
}

void CTclDocument::SetDumpingFlag(bool dumping) {
    ScriptorState& state = ScriptorState::Instance();
    state.dumping = dumping;
    // A new dump starts without the error of the last one. Ending a dump leaves dumpError as it
    // is, so it can still be read.
    if (dumping)
        state.dumpError = false;
}

void CTclDocument::SetDumpErrFlag(bool error) {
    ScriptorState::Instance().dumpError = error;
}

std::string CTclDocument::GetLogFileName() const {
    return ScriptorState::Instance().LogFileName();
}

// Walks the list itself and not a copy, so ExecuteCommand must not add or remove console views.
void CTclDocument::RunTclCommand(const std::string& command, int external, int echo) {
    for (TclConsoleViewHooks* view : views_)
        view->ExecuteCommand(command, external, echo);
}

// Tcl_Merge quotes the path as one list word: "/tmp/my file.tcl" gives source {/tmp/my file.tcl}.
// The text belongs to Tcl, so it is copied before Tcl_Free.
std::string CTclDocument::SourceLine(const std::string& path) {
    const char* words[2] = {"source", path.c_str()};
    char* merged = Tcl_Merge(2, words);
    std::string line = merged;
    Tcl_Free(merged);
    return line;
}

void CTclDocument::OnTclExeOne(const std::string& path) {
    if (path.empty())
        return;
    for (TclConsoleViewHooks* view : views_)
        view->ExecuteCommand(SourceLine(path), 0, 1);
}

// The four script commands need an idle console; other ids are always enabled.
bool CTclDocument::IsCommandEnabled(int id) const {
    switch (id) {
    case kCmdRunScript:
    case kCmdViewMsgDatabase:
    case kCmdPsGlobals:
    case kCmdInjectMessage:
        return idle == 1;
    default:
        return true;
    }
}

void CTclDocument::ShowErrorFile(const std::string& file, int line) {
    std::string path = file;
    if (!file.empty() && file.front() != '/') {
        char cwd[4096];
        // If the current folder cannot be read, the relative name is kept, and stat resolves it
        // itself.
        if (getcwd(cwd, sizeof cwd))
            path = std::string(cwd) + "/" + file;
    }
    struct stat st {};
    // A name that is missing or not a regular file, such as a folder, is ignored without a
    // message.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    for (TclEditorViewHooks* view : std::vector<TclEditorViewHooks*>(editors_))
        view->AddNewEditPage(file, path, 1, line);
    if (openScript)
        openScript(file, path, line);
}
