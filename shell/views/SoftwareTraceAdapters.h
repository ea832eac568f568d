#pragma once
// SoftwareTraceServices over Traceloom: its shared data (the job list, the
// flags and the switch) and its windows (the software-trace document and the
// timeline frame in the main window's MDI area), and the capture
// configuration dialog (one object for the adapter's life).
#include <QPointer>

#include <functional>
#include <memory>

#include "SoftwareTraceServices.h"

class CSWTRConfigDlg;
class QMdiArea;
class TraceloomWindows;

class SoftwareTraceAdapters : public SoftwareTraceServices {
public:
    explicit SoftwareTraceAdapters(std::function<QMdiArea*()> area);
    ~SoftwareTraceAdapters() override;

    void SetResID(int resourceId) override;
    void freeUsedDocTemplate() override;
    void registerRARUSyncSwitch(CSyncSwitch* syncSwitch) override;
    void GetTargetCapability(const TargetCapability* capability) override;
    bool ReadFile(const std::string& symbolPath, const std::string& tracePath) override;

    bool IsMainFrameOpen() const override;
    void CloseSecondaryFrames() override;
    void Reload() override;
    FrameOpenResult OpenMainFrame(const std::string& title) override;
    void InitRARUColor() override;
    void OnAdvanceConfigRARU(const RaruConfigArgs& args) override;
    void OnDocumentClosing() override;
    // "Display Software Tracer..." and "Config Software Tracer..."; with the
    // timeline open its chart windows and its expand.
    bool OffersCommand(int id) const override;
    void RunTimelineCommand(int id) override;
    bool IsTimelineActive() const override;
    // The open timeline is the SyncTokenReceiver the tokens reach.
    void OnSyncToken(const SyncToken_Struct& token) override;

    TraceloomWindows& Windows() { return *windows_; }
    // The capture dialog (made on first use).
    CSWTRConfigDlg& ConfigDialog();

private:
    std::unique_ptr<TraceloomWindows> windows_;
    std::function<QMdiArea*()> area_;
    // A child of the main window, which may go first.
    QPointer<CSWTRConfigDlg> configDialog_;
};
