#pragma once
// What the main frame's target-file reading and its GDI Snapshot frame reach:
// the current document, the reading flag and pane 6, the target's sleep mode,
// the engine's snapshot requests, the GDI Snapshot frame with its list and
// layer view, and the transfer worker. The Qt shell implements it; tests fake
// it. Every call comes on the user-interface thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SettingsTypes.h"

// One running transfer step of the worker (TargetFileWorker).
class TargetFileTransfer {
public:
    virtual ~TargetFileTransfer() = default;
    // Ends the engine's wait of the transfer and waits at most ms for the
    // worker; true when it has ended. A worker that has not ended is still
    // joined by the destructor (the engine's own watchdog ends it).
    virtual bool StopWithin(int ms) = 0;
};

class TargetFileReadingHost {
public:
    virtual ~TargetFileReadingHost() = default;

    virtual bool HasDocument() const = 0;
    // LoggingState 2 (log open) and 3 (connected).
    virtual int State() const = 0;
    virtual bool IsReading() const = 0;
    virtual void SetReading(bool reading) = 0;
    // The target's sleep mode switched on or off again.
    virtual void SetSleepMode(bool on) = 0;
    virtual void ShowTargetFileProgress() = 0;
    // UM_TARGET_FILE_NEXT and UM_TARGET_FILE_STOP posted to the frame.
    virtual void PostNext() = 0;
    virtual void PostStop() = 0;
    // "[Option] Auto Retry When Data Transfer Failed".
    virtual bool AutoRetryOn() const = 0;
    // A Yes/No box; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    virtual bool GetLogDirectory(std::string& folder) const = 0;
    virtual bool GetLogFileTitle(std::string& title) const = 0;

    // The worker started for one step of the file at path from address; it
    // posts one UM_TARGET_FILE_REPORT. Null when no thread could be made.
    virtual std::unique_ptr<TargetFileTransfer> StartTransfer(const std::string& path, uint32_t address) = 0;

    // LumbrixTran::RequestGdiSnapshot; true when sent with status 0.
    virtual bool RequestGdiSnapshot(int32_t token) = 0;
    // Scriptor's screen capture on a thread of its own (ScreenCaptureCall):
    // LumbrixTran::QuickCaptureScreen with the token, waiting the engine's
    // reply time, and RequestGdiSnapshot with it when that fails or reports
    // a status. Null without a document.
    virtual std::unique_ptr<TargetFileTransfer> StartScreenCapture(int32_t token) = 0;

    // ------------------------------------------------ the GDI Snapshot frame
    // The document's snapshot list (first PS record of each snapshot).
    virtual std::vector<int32_t> SnapshotList() const = 0;
    // Rebuilt from every PS record of an opened log, with progress.
    virtual void RebuildSnapshotList() = 0;
    virtual bool HasGdiFrame() const = 0;
    // A new visible frame titled "GDI Snapshot" with the document's font;
    // false after its message when it could not be made.
    virtual bool CreateGdiFrame() = 0;
    virtual void ShowGdiFrame() = 0;
    virtual WindowPlacement GdiFramePlacement() const = 0;
    virtual void ApplyGdiPlacement(const WindowPlacement& placement) = 0;
    // The current worksheet's auxiliary window map (null: unusable).
    virtual WindowMap* CurrentAuxMap() = 0;
    // CGDIChildFrame::UpdateList: the list's item count follows the list,
    // no selection.
    virtual void UpdateGdiList() = 0;
    // Row selected, focused and scrolled to the middle unless visible;
    // false when there is no list pane.
    virtual bool SelectGdiRow(int row) = 0;
    // CGDILayerView::ShowSnapshot(row), then SaveAll(folder).
    virtual void SaveSnapshot(int row, const std::string& folder) = 0;
};
