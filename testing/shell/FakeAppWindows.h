/*
 * Stands in for the application's user interface so that tests can run the application logic
 * without one. Most overrides append a line to a shared call list and then return an answer the
 * test has set beforehand, so a test prepares the public fields, runs the code and compares the
 * recorded lines. Opened documents and created frames are kept in this object, and registering a
 * view links a text key to a frame number that later lookups turn back into a frame. A second,
 * smaller fake does the same for workspace loading.
 */
#pragma once
// The windows of the application object, faked: every call is recorded as a
// line of text in order; frames are numbered tokens; documents are real
// documents on a console host, made for the path asked.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AppWindows.h"
#include "CLumbrixApp.h"
#include "ConsoleDocHost.h"
#include "LumbrixDoc.h"
#include "MessageSink.h"
#include "TimerService.h"

// Plain queries such as ActiveChildFrame, IsAutoDumpOn, MainWindowReceiver and the frame lookups
// leave no line in calls, so a test can't tell from the list whether they were asked.
class FakeAppWindows : public AppWindows {
public:
    // Results the test sets.
    bool openLogDialogAnswers = true;
    std::string openLogDialogPath = "chosen.lmg";
    // Counts down by one with each OK. With 2, the first two dialogs return true and the third
    // returns false.
    int databaseDialogAnswers = 0; // OKs before the user cancels
    // When empty, an OK leaves settings.databasePath as the caller had it.
    std::string databaseDialogSetsPath; // stored by an OK
    bool documentsOpen = true;
    bool windowMapApplies = true;
    // When false, CreateDocumentFrame still records its line but returns null and adds nothing to
    // frames.
    bool framesCreated = true;
    // The user keeps the frames open when the views are closed (a cancelled
    // save question).
    bool framesStayOpen = false;
    // A document's first frame is the active MDI child until the frames close.
    bool hasActiveChild = false;

    // Documents opened for real on this host (OnOpenDocument of the path);
    // null: bare documents on docHost.
    LumbrixDocHost* openingHost = nullptr;
    // The frame's timers go here when set (XON 1 s, auto clear for
    // autoClearIndex, throughput 2 s).
    TimerService* timers = nullptr;
    // 0 starts no auto clear timers; a higher value multiplies both timer periods.
    int autoClearIndex = 0;
    bool clearWhenConnect = false;
    bool autoDumpOn = false;
    // When set, the main window (a test's main-frame receiver).
    ReceiverRef mainFrameReceiver;
    bool statisticsRequestSent = false;
    bool yesNoAnswer = false;
    bool openFileAnswers = true;
    std::string openFilePath;
    bool saveFileAnswers = false;
    std::string saveFilePath;
    bool autoSaveBaseAnswers = false;
    std::string autoSaveBase;
    // Milliseconds waited in WaitKeepingUiAlive, in total.
    int64_t waitedMs = 0;

    // Tests match these lines as whole strings, so changing the wording or spacing of a recorded
    // line breaks the tests that look for it.
    std::vector<std::string> calls;
    // Holds the path of each open request, including those that are then refused or fail.
    std::vector<std::string> openedPaths;
    // Must stay declared before documents: members are destroyed in reverse order, so the
    // documents built on this host go first.
    ConsoleDocHost docHost;
    std::vector<std::unique_ptr<CLumbrixDoc>> documents;
    // Held by pointer so that a ViewFrame* handed out stays valid when the vector grows. Frames
    // are not removed, which keeps the frame with number n at index n - 1.
    std::vector<std::unique_ptr<ViewFrame>> frames;
    // Registered views: "L1 2", "PS -1", ... -> frame number and shown flag.
    std::map<std::string, std::pair<int, bool>> registered;
    // Has number 0 and isn't part of frames, so bringing it to the top is recorded as "BringToTop
    // 0".
    ViewFrame activeChild{0, ViewTemplate::Layer1, false, nullptr};

    FakeAppWindows() { docHost.quiet = true; }

    // Counts lines equal to the whole text, arguments included: "RunCommand" alone does not match
    // "RunCommand 5".
    size_t Count(const std::string& call) const {
        size_t n = 0;
        for (const auto& c : calls)
            n += c == call;
        return n;
    }
    bool Called(const std::string& call) const { return Count(call) > 0; }

    // The request is recorded before any refusal. With openingHost set the document really loads
    // the path; without it a bare document is made and the path is only recorded. The returned
    // pointer stays owned by documents.
    CLumbrixDoc* OpenDocumentFile(const std::string& path) override {
        calls.push_back("OpenDocumentFile " + path);
        openedPaths.push_back(path);
        if (!documentsOpen)
            return nullptr;
        if (openingHost) {
            auto doc = std::make_unique<CLumbrixDoc>(*openingHost);
            // On failure the local document is destroyed here, and neither documents nor
            // hasActiveChild changes.
            if (!doc->OnOpenDocument(path))
                return nullptr;
            documents.push_back(std::move(doc));
            hasActiveChild = true;
            return documents.back().get();
        }
        documents.push_back(std::make_unique<CLumbrixDoc>(docHost));
        hasActiveChild = true;
        return documents.back().get();
    }
    // The line holds the numeric value of kind, so reordering the ViewTemplate enumerators would
    // change the expected texts.
    ViewFrame* CreateDocumentFrame(ViewTemplate kind, CLumbrixDoc&, bool visible) override {
        calls.push_back("CreateDocumentFrame " + std::to_string(static_cast<int>(kind)) + (visible ? " shown" : " hidden"));
        if (!framesCreated)
            return nullptr;
        // Numbers start at 1: with two frames present the new one gets 3 and lands at index 2.
        // Find relies on this, and 0 and below stay free to mean no such frame.
        frames.push_back(std::make_unique<ViewFrame>(ViewFrame{static_cast<int>(frames.size()) + 1, kind, visible, nullptr}));
        return frames.back().get();
    }
    ViewFrame* ActiveChildFrame() override { return hasActiveChild ? &activeChild : nullptr; }
    void BringToTop(ViewFrame* frame) override { calls.push_back("BringToTop " + std::to_string(frame->number)); }
    void RegisterL1View(CLumbrixDoc&, int key, ViewFrame* frame, bool shown) override { Register("L1", key, frame, shown); }
    void RegisterSysView(CLumbrixDoc&, int key, ViewFrame* frame, bool shown) override { Register("SYS", key, frame, shown); }
    // Information views have no key of their own, so the fixed key 1 is used and the entry is
    // "INFO 1".
    void RegisterInfoView(CLumbrixDoc&, ViewFrame* frame, bool shown) override { Register("INFO", 1, frame, shown); }
    void RegisterPsView(CLumbrixDoc&, int key, ViewFrame* frame, bool shown) override { Register("PS", key, frame, shown); }
    void RegisterPsModuleEntries(CLumbrixDoc&) override { calls.push_back("RegisterPsModuleEntries"); }
    void RefilterL1Views(CLumbrixDoc&) override { calls.push_back("RefilterL1Views"); }
    void RefilterPSModules(CLumbrixDoc&) override { calls.push_back("RefilterPSModules"); }
    bool ApplyWindowMap(CLumbrixDoc&) override {
        calls.push_back("ApplyWindowMap");
        return windowMapApplies;
    }
    void FinishModeViews(CLumbrixDoc&) override { calls.push_back("FinishModeViews"); }
    // Changes only the active child flag. The frames and their registrations stay, so FindL1Frame
    // and FindPsFrame still return them after a close.
    void CloseModeFrames() override {
        calls.push_back("CloseModeFrames");
        if (!framesStayOpen)
            hasActiveChild = false;
    }
    // The document is ignored: two documents registering the same kind and key share one entry,
    // and the later registration wins.
    ViewFrame* FindL1Frame(CLumbrixDoc&, int key) override { return Find("L1", key); }
    ViewFrame* FindPsFrame(CLumbrixDoc&, int key) override { return Find("PS", key); }

    void SetGpsStatusInvalid() override { calls.push_back("SetGpsStatusInvalid"); }
    void ResetThroughputDisplay() override { calls.push_back("ResetThroughputDisplay"); }
    void LoadAutoSaveBar(const RegData&) override { calls.push_back("LoadAutoSaveBar"); }
    void RefreshStatusPanes() override { calls.push_back("RefreshStatusPanes"); }
    void PrepareTimePanel(bool shown) override { calls.push_back(std::string("PrepareTimePanel ") + (shown ? "1" : "0")); }
    void SetWorksheetCount(size_t count) override { calls.push_back("SetWorksheetCount " + std::to_string(count)); }
    void LoadInjectTemplate(const std::string& path) override { calls.push_back("LoadInjectTemplate " + path); }
    // The flags are joined as digits in argument order; true, false, true, true gives
    // "ShowOptionalBars 1011".
    void ShowOptionalBars(bool a, bool b, bool c, bool d) override {
        calls.push_back(std::string("ShowOptionalBars ") + (a ? "1" : "0") + (b ? "1" : "0") + (c ? "1" : "0") + (d ? "1" : "0"));
    }
    void RebuildViewAndValidationMenus() override { calls.push_back("RebuildViewAndValidationMenus"); }
    void OpenReplayDialog() override { calls.push_back("OpenReplayDialog"); }
    void ShowScriptDocument() override { calls.push_back("ShowScriptDocument"); }
    void PlaceScriptFrame(CLumbrixDoc&) override { calls.push_back("PlaceScriptFrame"); }
    void InvalidatePSModuleViews(CLumbrixDoc&) override { calls.push_back("InvalidatePSModuleViews"); }

    bool IsClearWhenConnectChecked() override { return clearWhenConnect; }
    void ResetConnectionFlags() override { calls.push_back("ResetConnectionFlags"); }
    void StoreAutoSaveBar(RegData&) override { calls.push_back("StoreAutoSaveBar"); }
    bool IsAutoDumpOn() override { return autoDumpOn; }
    void StartXonTimer() override {
        calls.push_back("StartXonTimer");
        if (timers)
            timers->SetTimer(144, 1000);
    }
    // The call is recorded even if no timer starts. An autoClearIndex of 2 sets timer 115 to
    // 600000 ms and timer 116 to 20000 ms.
    void StartAutoClearTimers() override {
        calls.push_back("StartAutoClearTimers");
        if (timers && autoClearIndex > 0) {
            timers->SetTimer(115, autoClearIndex * 300000);
            timers->SetTimer(116, autoClearIndex * 10000);
        }
    }
    void StartThroughputTimer() override {
        calls.push_back("StartThroughputTimer");
        if (timers)
            timers->SetTimer(124, 2000);
    }
    void StartEngineeringTimers() override { calls.push_back("StartEngineeringTimers"); }
    void ShowThroughput(int kbps, bool ps, bool l1) override {
        calls.push_back("ShowThroughput " + std::to_string(kbps) + (ps ? " 1" : " 0") + (l1 ? " 1" : " 0"));
    }
    void FinishConnectedState() override { calls.push_back("FinishConnectedState"); }
    void CancelConnectionDialog() override { calls.push_back("CancelConnectionDialog"); }
    void LeaveEngineeringMode() override { calls.push_back("LeaveEngineeringMode"); }
    bool StartStatisticsRetrieval() override {
        calls.push_back("StartStatisticsRetrieval");
        return statisticsRequestSent;
    }
    // Only the id and the way of sending are recorded; the message isn't passed on to
    // mainFrameReceiver.
    void DeliverMainFrameMessage(uint32_t id, bool synchronous) override {
        calls.push_back("MainFrameMessage " + std::to_string(id) + (synchronous ? " send" : " post"));
    }
    // A receiver set by the test takes precedence. Otherwise one message-dropping window is
    // created on first use and reused by later calls.
    ReceiverRef MainWindowReceiver() override {
        if (mainFrameReceiver)
            return mainFrameReceiver;
        if (!mainWindow)
            mainWindow = std::make_unique<MainWindow>();
        return mainWindow->Ref();
    }
    void ShowStatusDialog(const std::string& text, const std::string& second) override {
        calls.push_back("ShowStatusDialog " + text + "|" + second);
    }
    void CloseStatusDialog() override { calls.push_back("CloseStatusDialog"); }
    // Returns at once without sleeping and adds the time to waitedMs. Zero or negative waits leave
    // no trace.
    void WaitKeepingUiAlive(int ms) override {
        if (ms > 0) {
            calls.push_back("WaitKeepingUiAlive " + std::to_string(ms));
            waitedMs += ms;
        }
    }
    void RunCommand(int id) override { calls.push_back("RunCommand " + std::to_string(id)); }
    void PostCommand(int id) override { calls.push_back("PostCommand " + std::to_string(id)); }
    // The caption comes first in the line, the reverse of the parameter order.
    bool AskYesNo(const std::string& text, const std::string& caption) override {
        calls.push_back("AskYesNo " + caption + ": " + text);
        return yesNoAnswer;
    }
    // On a cancel, path keeps the caller's value. The second argument is not recorded.
    bool AskOpenFilePath(const std::string& filter, const std::string&, std::string& path) override {
        calls.push_back("AskOpenFilePath " + filter);
        if (!openFileAnswers)
            return false;
        path = openFilePath;
        return true;
    }
    bool AskSaveFilePath(const std::string& filter, const std::string&, std::string& path) override {
        calls.push_back("AskSaveFilePath " + filter);
        if (!saveFileAnswers)
            return false;
        path = saveFilePath;
        return true;
    }
    bool AskAutoSaveBase(std::string& base) override {
        calls.push_back("AskAutoSaveBase");
        if (!autoSaveBaseAnswers)
            return false;
        base = autoSaveBase;
        return true;
    }
    void StartDumpBatch() override { calls.push_back("StartDumpBatch"); }
    void ShowMessage(const std::string& text) override { calls.push_back("ShowMessage " + text); }
    int yesNoCancelAnswer = 1; // No
    int AskYesNoCancel(const std::string& text) override {
        calls.push_back("AskYesNoCancel " + text);
        return yesNoCancelAnswer;
    }
    // Behaves as if the user always cancels, leaving the path untouched.
    bool AskSaveLogPath(std::string&) override {
        calls.push_back("AskSaveLogPath");
        return false;
    }
    // Holds only the latest title; setting it adds no line to calls.
    std::string caption;
    void SetMainWindowText(const std::string& text) override { caption = text; }
    bool AskOpenLogPath(std::string& path) override {
        calls.push_back("AskOpenLogPath");
        if (!openLogDialogAnswers)
            return false;
        path = openLogDialogPath;
        return true;
    }
    bool RunDatabasePathDialog(RegData& settings, bool dnt) override {
        calls.push_back(std::string("RunDatabasePathDialog ") + (dnt ? "dnt" : "-"));
        if (databaseDialogAnswers <= 0)
            return false;
        --databaseDialogAnswers;
        if (!databaseDialogSetsPath.empty())
            settings.databasePath = databaseDialogSetsPath;
        return true;
    }

private:
    // The main window of the GPS reader's reports (messages are dropped).
    struct MainWindow : MessageReceiver {
        // Detaches while this object is still a MainWindow; once this destructor has finished, a
        // virtual call would no longer reach the OnMessage below.
        ~MainWindow() override { DetachReceiver(); }
        void OnMessage(WindowMessage&) override {}
    };
    std::unique_ptr<MainWindow> mainWindow;

    // The key's text is the kind, a space and the number, and Find must build it the same way. A
    // null frame is stored as -1: kind "PS", key -1, no frame, not shown records "Register PS -1
    // hidden" and stores {-1, false}.
    void Register(const char* kind, int key, ViewFrame* frame, bool shown) {
        const std::string name = std::string(kind) + " " + std::to_string(key);
        calls.push_back("Register " + name + (shown ? " shown" : " hidden"));
        registered[name] = {frame ? frame->number : -1, shown};
    }
    // Returns null for an unknown key, for a view registered without a frame (-1) and for
    // activeChild (0). Any other number must come from a frame in frames, since it is used as an
    // index after subtracting 1.
    ViewFrame* Find(const char* kind, int key) {
        const auto it = registered.find(std::string(kind) + " " + std::to_string(key));
        if (it == registered.end() || it->second.first <= 0)
            return nullptr;
        return frames[static_cast<size_t>(it->second.first) - 1].get();
    }
};

// Workspace loading, recorded.
class FakeWorkspaceCommands : public WorkspaceCommands {
public:
    std::vector<std::string> opened;
    std::string modeWord;
    // When false, the caller's autoConnect is left alone rather than set to true.
    bool clearsAutoConnect = false;
    std::vector<std::string> parsed;
    std::string ParseSettingFile(const std::string& path, bool& autoConnect) override {
        parsed.push_back(path);
        if (clearsAutoConnect)
            autoConnect = false;
        return modeWord;
    }
    bool OpenWorkspace(const std::string& path, bool applyToDocument, bool showErrors) override {
        // Set flags are appended as words, so "a.ws" with both gives "a.ws apply errors" and with
        // neither just "a.ws".
        opened.push_back(path + (applyToDocument ? " apply" : "") + (showErrors ? " errors" : ""));
        return true;
    }
};
