#pragma once
// What the main frame asks of the program that owns it (the application
// object implements it; tests fake it). All calls come on the user-interface
// thread.
#include <string>
#include <vector>

#include "LoggingState.h"

class CLumbrixDoc;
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

protected:
    ~MainFrameOwner() = default;
};
