#pragma once
// The main window's reading of target files and its GDI Snapshot frame: the
// reading (TargetFileReading) over the main frame's queue of announced files,
// attached to the frame's receiver, with its own retry timer; the GDI
// Snapshot frame of the current document (a list of snapshots beside the
// layer view) in the document's auxiliary slot 4. Both are the GDI snapshot
// pages' (AuxLogServices): the frame embeds and owns the client they give.
#include <memory>
#include <string>
#include <vector>

#include "QtTimerService.h"
#include "TargetFileReading.h"
#include "TargetFileReadingHost.h"

class CLumbrixApp;
class CLumbrixDoc;
class LumbrixDocViews;
class MainMenus;
class QMdiSubWindow;
class QtShell;
struct GdiSnapshotHandle;

class GdiSnapshotFrames : public TargetFileReadingHost {
public:
    static constexpr const char* kTitle = "GDI Snapshot";
    static constexpr int kStateLogOpen = 2;
    // The rebuild's progress moves once per this many records read.
    static constexpr int kProgressStep = 10;

    // Attaches the reading to the main frame's receiver.
    GdiSnapshotFrames(CLumbrixApp& app, QtShell& shell);
    ~GdiSnapshotFrames() override;
    GdiSnapshotFrames(const GdiSnapshotFrames&) = delete;
    GdiSnapshotFrames& operator=(const GdiSnapshotFrames&) = delete;

    TargetFileReading& Reading() { return reading_; }
    // View > GDI Snapshot (40180).
    void InstallCommands(MainMenus& menus);
    // The frame's list and layer view while it is visible; null otherwise.
    GdiSnapshotHandle* VisibleView() const;
    bool IsFrameVisible() const;
    // The current document goes: its worker is stopped and joined first.
    void OnDocumentClosing();
    // The GDI Snapshot frame of the current document (null: none).
    QMdiSubWindow* Frame() const;
    // The frame's list and layer view, visible or not (null: none).
    GdiSnapshotHandle* View() const;
    // The document's full reset: the list follows the emptied snapshot list
    // (redrawn, nothing selected) and the layer view is cleared.
    void OnDocumentReset();

    // ------------------------------------------------ TargetFileReadingHost
    bool HasDocument() const override;
    int State() const override;
    bool IsReading() const override;
    void SetReading(bool reading) override;
    void SetSleepMode(bool on) override;
    void ShowTargetFileProgress() override;
    void PostNext() override;
    void PostStop() override;
    bool AutoRetryOn() const override;
    bool AskYesNo(const std::string& text) override;
    bool GetLogDirectory(std::string& folder) const override;
    bool GetLogFileTitle(std::string& title) const override;
    std::unique_ptr<TargetFileTransfer> StartTransfer(const std::string& path, uint32_t address) override;
    bool RequestGdiSnapshot(int32_t token) override;
    std::unique_ptr<TargetFileTransfer> StartScreenCapture(int32_t token) override;
    std::vector<int32_t> SnapshotList() const override;
    void RebuildSnapshotList() override;
    bool HasGdiFrame() const override;
    bool CreateGdiFrame() override;
    void ShowGdiFrame() override;
    WindowPlacement GdiFramePlacement() const override;
    void ApplyGdiPlacement(const WindowPlacement& placement) override;
    WindowMap* CurrentAuxMap() override;
    void UpdateGdiList() override;
    bool SelectGdiRow(int row) override;
    void SaveSnapshot(int row, const std::string& folder) override;

private:
    class GdiFrame;
    CLumbrixDoc* Doc() const;
    LumbrixDocViews* Views() const;
    GdiFrame* FrameOf() const;
    bool OnFrameClose(GdiFrame& frame);

    CLumbrixApp& app_;
    QtShell& shell_;
    QtTimerService retryTimers_;
    TargetFileReading reading_;
    // An opened log's snapshots (first PS record of each), rebuilt for the
    // document named.
    std::vector<int32_t> snapshots_;
    const CLumbrixDoc* rebuiltFor_ = nullptr;
};
