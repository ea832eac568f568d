#pragma once
// What the main frame asks of the program that owns it (the application
// object implements it; tests fake it). All calls come on the user-interface
// thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "LoggingState.h"
#include "MainFrameMessageHost.h"
#include "SyncDistribution.h"

class CLumbrixDoc;
class PS_Trc_Prim;
class RegData;
struct EmGraphViewHandle;
struct EngineerViewHandle;
struct GdiSnapshotHandle;
struct TxPowerViewHandle;

// A visible engineering-mode frame of the current document and its active
// view: an engineering view (its sheet's active page takes the refresh
// timers) or a graph view.
struct EmFrameView {
    int kind = 0; // 1 to 16 for the engineering kinds; 0 for a graph frame
    EngineerViewHandle* engineerView = nullptr;
    EmGraphViewHandle* graphView = nullptr;
};

class MainFrameOwner {
public:
    // The connection state and working mode.
    virtual LiveState State() const = 0;
    virtual LiveMode Mode() const = 0;
    virtual bool HasCurrentDocument() const = 0;
    // True while logging is suspended (the logging commands' suspend).
    virtual bool IsLoggingSuspended() const = 0;
    // Runs a menu command as if the user chose it.
    virtual void RunCommand(int id) = 0;

    // The window arrangement the Window menu chose last (1 cascade, 2 tile
    // horizontally, 3 tile vertically; 0 none yet).
    virtual int ArrangementChoice() const = 0;
    virtual void SetArrangementChoice(int how) = 0;

    // The text value of a target-database item of the current document;
    // empty without a document or value.
    virtual std::string TargetValueText(const char* name) const {
        (void)name;
        return {};
    }
    // "[Option] Add throughput Lumbrix information": every throughput
    // display also goes to the information log through LogLumInfo.
    virtual bool AddThroughputInfo() const { return false; }
    virtual void LogLumInfo(const std::string& text) { (void)text; }

    // ------------------------------------------------ what the timers ask
    // The current document (null: none; every timer then stops).
    virtual CLumbrixDoc* CurrentDocument() const { return nullptr; }
    // A message box.
    virtual void ShowMessage(const std::string& text) { (void)text; }
    // Auto clear is due: every record is cleared and processing goes on
    // (CLumbrixApp::ClearAndRestart).
    virtual void ClearAndRestart() {}
    // "[Option] Auto GDI Snapshot..." is on.
    virtual bool AutoGdiSnapshotOn() const { return false; }
    // The GDI Snapshot frame's list and layer view while the frame exists
    // and is visible; null otherwise.
    virtual GdiSnapshotHandle* VisibleGdiSnapshotView() const { return nullptr; }
    // The engineering-mode frames of the current document that are visible,
    // the engineering kinds' frames and the graph frames.
    virtual std::vector<EmFrameView> VisibleEmFrames() const { return {}; }
    // The Tx power view in its frame; null when the frame or view is gone.
    virtual TxPowerViewHandle* TxPowerView() const { return nullptr; }
    // The document refreshes the three lists of the open sleep-mode view;
    // false when the sleep-mode frame is gone.
    virtual bool RefreshSleepModeLists() { return false; }
    // Timer 349 expired (already killed): the statistics retrieval's retry
    // rule, which sets the timer again itself when it goes on.
    virtual void OnStatisticsTimer() {}

    // ----------------------------------------------- appearance (32780)
    // The program's settings; null: none (the command does nothing).
    virtual RegData* Settings() { return nullptr; }
    // The settings' message font changed: the current document applies it
    // to its views.
    virtual void ApplyFont() {}

    // ------------------------- what the messages and the remote control ask
    // (MainFrameMessageHost tells what each one is; the frame itself does
    // the document's saves, the engine's commands and its own bars and panes.)
    virtual bool IsOptionOn(int commandId) const {
        (void)commandId;
        return false;
    }
    virtual void SetOption(int commandId, bool on) {
        (void)commandId;
        (void)on;
    }
    virtual bool IsOfflineParse() const { return false; }
    virtual void SetPendingSaveAs(const std::string& path) { (void)path; }
    virtual void SetLinkVariant(int variant) { (void)variant; }
    virtual void SetConnectionKind(int kind) { (void)kind; }
    virtual void SetReconnectSamePort(bool on) { (void)on; }
    virtual void SetScriptDump(bool on) { (void)on; }
    virtual void StopReplay() {}
    // The PS log as text: CLumbrixDoc::SaveAllPsAsText, once the document has it.
    virtual bool SaveAllPsAsText(const std::string& path) {
        (void)path;
        return false;
    }
    virtual std::string ModemWarningText() const { return {}; }
    virtual bool IsDumpBusy() const { return false; }
    virtual bool CloseDbWarningDialog() { return false; }
    virtual bool CloseAssertWarningDialog() { return false; }
    virtual void RefreshInformationView() {}
    virtual void RunPostProcess(int index) { (void)index; }
    virtual void SyncRecord(const uint8_t* data, size_t size) {
        (void)data;
        (void)size;
    }
    // The frames outside the document's view tables that follow sync records
    // (comments, GDI snapshot, MSC chart, bus monitor).
    virtual SyncOtherViews SyncFrames() const { return {}; }
    virtual bool SendFilters() { return true; }
    // The trace views scripts search (null until they exist).
    virtual ScriptSearchView* SearchView(ScriptView view) {
        (void)view;
        return nullptr;
    }
    virtual void SetSleepMode(bool enabled) { (void)enabled; }
    // UM_EM_SET_PAGE: page of the "3G/IRAT Status" window's sheet.
    virtual void ActivateEngineeringPage(int page) { (void)page; }
    // A "MSG_ID_MMI_VT_EM_GET_CONFIG_RSP" record for the "Video Telephony
    // (Config)" window, when it exists.
    virtual void ForwardVtEmConfig(const PS_Trc_Prim& record) { (void)record; }
    virtual void CloseEngineeringFrame(int n) { (void)n; }
    // A message of the frame that another part handles; false: not handled.
    virtual bool OnFrameMessage(WindowMessage& message) {
        (void)message;
        return false;
    }

protected:
    ~MainFrameOwner() = default;
};
