#pragma once
// The engineering-mode windows of the main window: the sixteen kinds' MDI
// frames and the graph frames in the current document's slots
// (LumbrixDocViews::EmFrame), the EM dialog, the Tx power and sleep-mode
// views, and the engine's engineering-mode commands, as EmControl reaches
// them. The pages inside the frames are the engineering-mode pages'
// (EmPageServices): each frame holds the view handle they give and shows
// the view's widget.
#include <cstdint>
#include <string>
#include <vector>

#include "EmControl.h"
#include "EmControlHost.h"
#include "MainFrameOwner.h"

class CLumbrixApp;
class CLumbrixDoc;
class LumbrixDocViews;
class MainMenus;
class QMdiSubWindow;
class QtShell;
struct CommandContext;
struct WindowMessage;

class EmFrames : public EmControlHost {
public:
    EmFrames(CLumbrixApp& app, QtShell& shell);
    ~EmFrames() override;
    // The log closes: its Tx power view goes.
    void ReleaseTxPowerView();
    EmFrames(const EmFrames&) = delete;
    EmFrames& operator=(const EmFrames&) = delete;

    EmControl& Control() { return control_; }
    // The Advanced menu's engineering-mode commands (the sixteen kinds, the
    // dialog, the graph, re-enter, all EM info) and the sleep-mode view.
    void InstallCommands(MainMenus& menus);
    // The commands without a menu action: "SIM %d" of the engineering-mode
    // configuration (40387-40402) and of Tx power (52060-52075), and the
    // kinds (11 has no menu item); false for other ids.
    bool OnRuntimeCommand(int id);
    // UM_CLOSE_EM_FRAME (1127) and UM_EM_STOPPED (1145); false for others.
    bool OnMessage(WindowMessage& message);
    // The visible engineering-mode frames of the current document.
    std::vector<EmFrameView> VisibleFrames() const;
    // The engineering-mode parts of the command rules' context.
    void FillContext(CommandContext& context) const;
    // The frame of an id in the current document (null: none).
    QMdiSubWindow* Frame(int32_t id) const;
    // The Tx power view of the current document while its frame exists
    // (null otherwise): the refresh timer's.
    struct TxPowerViewHandle* TxPowerView() const;

    // ------------------------------------------------ EmControlHost
    bool HasDocument() const override;
    int State() const override;
    int Mode() const override;
    bool IndependentUpdate() const override;
    bool IsOfflineParse() const override;
    void ShowMessage(const std::string& text) override;
    bool EnableAllEmInfo() const override;
    void SetEnableAllEmInfo(bool on) override;
    bool EnableEmMode() override;
    bool DisableEmMode() override;
    bool ConfigureEmInfo(const std::vector<uint8_t>& request, uint32_t simSelection) override;
    bool MakeEmPsSapVisible() override;
    bool HasEnum(const char* enumName) const override;
    bool EnumValue(const char* enumName, const char* name, int32_t* value) const override;
    int DecoderCount() const override;
    void ResetDecoder(int decoder, int32_t flcPoolTotal, int32_t maxPdpSupport) override;
    void SetDecoderActive(int decoder, bool active) override;
    EmInfoPageTable* EmInfoPages() override;
    void BuildEmInfoPageTable() override;
    void ClearReplayedEmRecords() override;
    bool IsLogVersionAtLeast33() const override;
    WindowMap* CurrentEmMap() override;
    bool NoEmViewShownAnywhere() const override;
    bool NoEmViewShownInWorksheet() const override;
    bool ViewShownNowhere(int32_t id) const override;
    bool HasFrame(int32_t id) const override;
    std::vector<int32_t> GraphIds() const override;
    bool CreateFrame(int32_t id, const std::string& title) override;
    WindowPlacement FramePlacement(int32_t id) const override;
    void ApplyPlacement(int32_t id, const WindowPlacement& placement) override;
    void MoveFrame(int32_t id, int width, int height) override;
    void ShowFrame(int32_t id) override;
    void DestroyFrame(int32_t id) override;
    void SetFrameFont(int32_t id) override;
    void RestoreLayout(int32_t id, ViewPlacement& entry) override;
    void AttachSource(int32_t id, int simIndex) override;
    void SetSimIndex(int32_t id, int simIndex) override;
    bool ForwardVtConfig(const PS_Trc_Prim& record) override;
    void SetActivePage(int32_t id, int page) override;
    bool HasEmDialog() const override;
    bool OpenEmDialog() override;
    void ShowEmDialog() override;
    void HideEmDialog() override;
    void DestroyEmDialog() override;
    bool HasTxPowerFrame() const override;
    void BuildTxPowerRecordSets() override;
    int TxPowerSetCount() const override;
    void ShowTxPowerFrame(int set, bool selectNow) override;
    bool HasSleepModeFrame() const override;
    void BuildSleepModeLists() override;
    void ShowSleepModeFrame() override;
    void RefreshSleepModeLists() override;
    void SetWiFiSampleInterval(int32_t milliseconds) override;
    void RefreshWiFiDialogs() override;

private:
    class EmFrame;
    CLumbrixDoc* Doc() const;
    LumbrixDocViews* Views() const;
    EmFrame* FrameOf(int32_t id) const;
    // The frame's close button: its entry in the current worksheet keeps
    // the placement, hidden; the frame hides and the main window is told.
    bool OnFrameClose(EmFrame& frame);

    CLumbrixApp& app_;
    QtShell& shell_;
    EmControl control_;
    int txPowerSet_ = -1;
    // The charts' Tx power view of the current log (null until shown).
    struct TxPowerViewHandle* txPowerView_ = nullptr;
    CLumbrixDoc* txPowerDoc_ = nullptr;
};
