#pragma once
// What the application object asks of its windows: the frame factory that
// opens view frames on a document and registers them with the document's
// view tables, and the parts of the main frame that a mode start, the
// capture services and the start-up drive. The Qt shell implements it; the
// windowless tests fake it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CaptureFiles.h"

class CLumbrixDoc;
class RegData;
class ReceiverLink;
using ReceiverRef = std::shared_ptr<ReceiverLink>;

// The view templates of the application's own view kinds.
enum class ViewTemplate {
    SystemTrace,
    PsLog,
    Information,
    Layer1,
    TclEditor,
    Engineer,
    EngineerGraph,
};

// A view frame the factory made; the application only hands it back.
struct ViewFrame {
    int number = 0;      // the factory's own numbering, from 1 (0: a document's first frame)
    ViewTemplate kind = ViewTemplate::Layer1;
    bool visible = false;
    void* window = nullptr; // the window behind it (the factory's business)
};

class AppWindows {
public:
    virtual ~AppWindows() = default;

    // ---------------------------------------------------- documents
    // Opens path as the document of the current mode (a log, or in the
    // logging modes the database file) under the main template; null on
    // failure (the document has told the user why).
    virtual CLumbrixDoc* OpenDocumentFile(const std::string& path) = 0;

    // ---------------------------------------------------- frame factory
    // A new frame of the template on the document, shown or hidden; null
    // when it cannot be made (the factory has shown the standard message;
    // the document is unchanged).
    virtual ViewFrame* CreateDocumentFrame(ViewTemplate kind, CLumbrixDoc& doc, bool visible) = 0;
    // The active MDI child frame (null when none).
    virtual ViewFrame* ActiveChildFrame() = 0;
    virtual void BringToTop(ViewFrame* frame) = 0;
    // Registration of frames with the document's view tables: the layer-1
    // views by key (-1 the default frame, 2 the whole trace, 3 and up the
    // named filters), the system-trace view (key 0), the information view
    // (key 1), the PS views by module key (-1 integrated, -50 trace peer,
    // -2 - n the named filters) and a view-less entry per known PS module.
    virtual void RegisterL1View(CLumbrixDoc& doc, int key, ViewFrame* frame, bool shown) = 0;
    virtual void RegisterSysView(CLumbrixDoc& doc, int key, ViewFrame* frame, bool shown) = 0;
    virtual void RegisterInfoView(CLumbrixDoc& doc, ViewFrame* frame, bool shown) = 0;
    virtual void RegisterPsView(CLumbrixDoc& doc, int moduleKey, ViewFrame* frame, bool shown) = 0;
    virtual void RegisterPsModuleEntries(CLumbrixDoc& doc) = 0;
    // The views of the named filters recomputed from the stored records.
    virtual void RefilterL1Views(CLumbrixDoc& doc) = 0;
    virtual void RefilterPSModules(CLumbrixDoc& doc) = 0;
    // The document's views arranged by the current worksheet; false on failure.
    virtual bool ApplyWindowMap(CLumbrixDoc& doc) = 0;
    // The document finishes its views after a mode start: PS module views
    // synchronised, views activated and placed as saved, splitter rows,
    // information records shown, the document font, the toolbar combo box.
    virtual void FinishModeViews(CLumbrixDoc& doc) = 0;
    // The frames of the current mode closed (the application's close-all).
    virtual void CloseModeFrames() = 0;
    // The item in the layer-1 view of key 2 and the integrated PS view.
    virtual ViewFrame* FindL1Frame(CLumbrixDoc& doc, int key) = 0;
    virtual ViewFrame* FindPsFrame(CLumbrixDoc& doc, int moduleKey) = 0;

    // ---------------------------------------------------- main frame
    // Status pane 3 shows "GPS:Invalid"; the throughput display is reset.
    virtual void SetGpsStatusInvalid() = 0;
    virtual void ResetThroughputDisplay() = 0;
    virtual void LoadAutoSaveBar(const RegData& settings) = 0;
    virtual void RefreshStatusPanes() = 0;
    // The GSM/UMTS time panel before a mode shows its layer-1 views: when the
    // frame's own time-panel flag is set it is cleared and the panel shown or
    // hidden by shownBySettings; otherwise the panel's lists are emptied.
    virtual void PrepareTimePanel(bool shownBySettings) = 0;
    virtual void SetWorksheetCount(size_t count) = 0;
    // The tst injection template file.
    virtual void LoadInjectTemplate(const std::string& path) = 0;
    // The four optional bars (command, AT command, auto clear, auto dump).
    virtual void ShowOptionalBars(bool command, bool atCommand, bool autoClear, bool autoDump) = 0;
    virtual void RebuildViewAndValidationMenus() = 0;
    // The replay dialog of the replay mode.
    virtual void OpenReplayDialog() = 0;
    // Creates or shows the script document of the mode.
    virtual void ShowScriptDocument() = 0;
    // The script console's frame of the new script document: it takes the
    // placement of key 3 in the document's current worksheet (or records
    // its own there, not shown) and is hidden.
    virtual void PlaceScriptFrame(CLumbrixDoc& doc) = 0;
    // The PS log views of the document are repainted.
    virtual void InvalidatePSModuleViews(CLumbrixDoc& doc) = 0;

    // ---------------------------------------------------- connection (main frame)
    // The check box "Clear when Connect" of the auto-clear bar.
    virtual bool IsClearWhenConnectChecked() = 0;
    // The batch dump-file reading clears it while it merges files.
    virtual void SetClearWhenConnectChecked(bool on) { (void)on; }
    // The frame's per-connection flags start afresh.
    virtual void ResetConnectionFlags() = 0;
    // The auto-save bar's switch, folder and minutes into the settings.
    virtual void StoreAutoSaveBar(RegData& settings) = 0;
    // The auto-dump option of the auto-dump bar is on.
    virtual bool IsAutoDumpOn() = 0;
    // The frame's timers of a running capture: XON (144), the auto-clear
    // pair for the bar's index (115, 116), the throughput (124).
    virtual void StartXonTimer() = 0;
    virtual void StartAutoClearTimers() = 0;
    virtual void StartThroughputTimer() = 0;
    // The engineering-mode timers of a new connection.
    virtual void StartEngineeringTimers() = 0;
    // Pane 4.
    virtual void ShowThroughput(int kbps, bool psActive, bool l1Active) = 0;
    // The frame enters the connected state / cancels the modeless dialog
    // it holds for the connection / leaves the target's engineering mode.
    virtual void FinishConnectedState() = 0;
    virtual void CancelConnectionDialog() = 0;
    virtual void LeaveEngineeringMode() = 0;
    // The statistics retrieval at disconnect; true when its first request
    // went out (it disconnects when it ends).
    virtual bool StartStatisticsRetrieval() = 0;
    // A numbered message to the main frame, posted or (synchronous) sent.
    virtual void DeliverMainFrameMessage(uint32_t id, bool synchronous) = 0;
    // The main window as a message receiver (the GPS reader reports there).
    virtual ReceiverRef MainWindowReceiver() = 0;
    // The record-handler host the windows keep for a document (its
    // caller-address conversion and annotations); null: a plain host that
    // posts to the main window.
    // The document's progress window of long reads, saves and refilters
    // (user-interface thread): opened (false when it cannot be made), its
    // caption, range 1..top and position, closed.
    virtual bool OpenDocumentProgress() { return true; }
    virtual void ShowDocumentProgress(const std::string& caption, int64_t top, int64_t position) {
        (void)caption;
        (void)top;
        (void)position;
    }
    virtual void CloseDocumentProgress() {}
    // The window offers Cancel (application-modal meanwhile); whether it
    // was chosen since.
    virtual void SetDocumentProgressCancellable(bool on) { (void)on; }
    virtual bool DocumentProgressCancelled() const { return false; }
    virtual class RecordHandlerHost* DocumentHandlerHost(CLumbrixDoc& doc) {
        (void)doc;
        return nullptr;
    }
    // The modeless status dialog with two lines, and its end.
    virtual void ShowStatusDialog(const std::string& text, const std::string& secondLine) = 0;
    virtual void CloseStatusDialog() = 0;
    // Waits about ms milliseconds while the windows keep painting (user
    // input waits until the end); returns at once for ms <= 0.
    virtual void WaitKeepingUiAlive(int ms) = 0;

    // ---------------------------------------------------- commands
    // Runs a command through the program's command routing (the active view,
    // the main frame, the application), as a menu choice would.
    virtual void RunCommand(int id) = 0;
    // The same once the current command has returned.
    virtual void PostCommand(int id) = 0;
    // The batch reading of the queued dump files (the batch dialog).
    virtual void StartDumpBatch() = 0;

    // ---------------------------------------------------- dialogs
    virtual void ShowMessage(const std::string& text) = 0;
    // Yes 0, No 1, Cancel 2.
    virtual int AskYesNoCancel(const std::string& text) = 0;
    // The save-log file dialog; false when cancelled.
    virtual bool AskSaveLogPath(std::string& path) = 0;
    // A Yes/No question with a caption; true for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    // File dialogs with a filter in the "text|pattern|...||" form; false
    // when cancelled.
    virtual bool AskOpenFilePath(const std::string& filter, const std::string& defaultExtension,
                                 std::string& path) = 0;
    virtual bool AskSaveFilePath(const std::string& filter, const std::string& defaultExtension,
                                 std::string& path) = 0;
    // The default-log-path dialog: the base path of automatic names; false
    // when cancelled.
    virtual bool AskAutoSaveBase(std::string& base) = 0;
    // The main window's caption.
    virtual void SetMainWindowText(const std::string& text) = 0;
    // The simulator picker ("Select KVN Simulator", dialog 347) over the
    // running simulators and network simulators; simulatorName comes in as
    // the remembered choice and holds the choice after OK. False when
    // cancelled.
    virtual bool ChooseSimulator(const std::vector<std::string>& simulators,
                                 const std::vector<std::string>& networkSimulators, std::string& simulatorName) {
        (void)simulators;
        (void)networkSimulators;
        (void)simulatorName;
        return false;
    }
    // The open-log file dialog; false when cancelled.
    virtual bool AskOpenLogPath(std::string& path) = 0;
    // The capture files left by runs that ended without closing them, in
    // one dialog: for each, open and save it, delete it, or leave it.
    // Returns one choice per file (CLumbrixApp::OrphanChoice); nobody to
    // ask (an unattended run): every file is left.
    virtual std::vector<int> AskOrphanCaptures(const std::vector<OrphanCapture>& files) {
        return std::vector<int>(files.size(), 0);
    }
    // The database path dialog on the settings' paths (dnt: the mode is
    // DNT); false when cancelled. On OK the dialog has stored the paths.
    virtual bool RunDatabasePathDialog(RegData& settings, bool dnt) = 0;
};
