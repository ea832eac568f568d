#pragma once
// LoadAnalysisServices over Loadscope: its shared data (the job list, the
// placements, the lookups and the switch) and its windows (the RAZE document
// and the timeline frame in the main window's MDI area), and the header-file
// dialog, and the RAZE configuration dialog.
#include <functional>
#include <memory>

#include "CMcuSplitFileDlg.h"
#include "LoadAnalysisServices.h"

class LoadscopeWindows;
class QMdiArea;
class QWidget;

class LoadAnalysisAdapters : public LoadAnalysisServices {
public:
    // area: the main window's MDI area; parent: the dialogs' parent;
    // askPerson: whether a person answers (an unattended run reads the whole
    // file without the split-file dialog and cancels the header-file dialog).
    LoadAnalysisAdapters(std::function<QMdiArea*()> area, std::function<QWidget*()> parent,
                         std::function<bool()> askPerson);
    ~LoadAnalysisAdapters() override;

    void setResID(int resourceId) override;
    void freeUsedDocTemplate() override;
    void free_joblist() override;
    void registerRAZESyncSwitch(TraceSyncSender* syncSwitch) override;
    void registerDBCallback(FindDataFormatCallback findStruct, FindEnumContentCallback findEnum) override;
    bool IsDBCallbackRegistered() const override;
    void GetTargetCapability(const TargetCapability* capability) override;
    void SetAdvWindowMap(std::vector<WindowMap>* maps) override;
    void SetCurTab(int worksheet) override;
    void RecordFramePlacements(WindowMap& auxMap) override;

    bool ReadFile(const std::string& path, std::string& error) override;
    bool ReadFileWithAnotherHeader(const std::string& dataPath, const std::string& headerPath,
                                   std::string& error) override;
    bool RunNoHeaderDialog(std::string& dataPath, std::string& headerPath) override;

    bool IsProfileFrameOpen() const override;
    void CloseAllFrames() override;
    void CloseSecondaryFrames() override;
    void Reload() override;
    FrameOpenResult OpenProfileFrame(const std::string& title) override;
    void SetWindowPlacement(int frameKind) override;
    void InitRAZEColor() override;
    // "Display Load Analysis...", "...With Another Header File..." and
    // "RAZE - Set Marker" (run on the active timeline); with the timeline
    // open its expand and statistic windows (the chart windows only with
    // their factory).
    bool OffersCommand(int id) const override;
    void RunTimelineCommand(int id) override;
    // The open timeline is the SyncTokenReceiver the tokens reach.
    void OnSyncToken(const SyncToken_Struct& token) override;
    void OnAdvanceConfigRAZE(const RazeConfigArgs& args) override;

    LoadscopeWindows& Windows() { return *windows_; }

private:
    // The job list asks the split-file dialog while it reads.
    template <typename Read>
    bool ReadWithSplitDialog(Read read);

    std::unique_ptr<LoadscopeWindows> windows_;
    std::function<QWidget*()> parent_;
    std::function<bool()> askPerson_;
    McuSplitDialogChooser splitChooser_;
};
