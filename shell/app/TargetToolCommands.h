#pragma once
// The main frame's commands of the "&Advanced" and "&Controls" menus that
// reach the target tools (screen snapshots, the WiFi engineering dialogs, the
// SIM editors, the variable, register and memory-dump tools, caller-address
// conversion, the watchdog debug mode, the layer-2 coprocessor log, the
// software load analysis and software tracer, the bus-monitor trace), the
// layer-1 validation items, and the hand-over of selected PS records to the
// exception and statistics windows.
//
// Every command needs a current document and does nothing without one. The
// tools belong to the neighbours (ShellServices); the target commands go
// through ToolTargetActions; everything the user sees goes through the host.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AuxLogServices.h"
#include "ShellServiceTypes.h"
#include "SettingsTypes.h"

class CLumbrixDoc;
struct FilterSetting;
class LumbrixTran;
class PsRecordSource;
struct L1ValidationDef;
struct ShellServices;

// The target commands of the tools. Status codes as the engine's: 0 not
// built or sent, 1 wrong report data, 2 time-out, 3 not sent for this target.
class ToolTargetActions {
public:
    virtual ~ToolTargetActions() = default;
    virtual bool RequestGdiSnapshot(int* status) = 0;
    virtual bool QuickCaptureScreen(int* status) = 0;
    virtual bool EnableWdtIrq(int enable, int* status) = 0;
};

// ToolTargetActions over the document's engine.
class LumbrixTranToolActions : public ToolTargetActions {
public:
    explicit LumbrixTranToolActions(LumbrixTran& engine) : engine_(engine) {}
    bool RequestGdiSnapshot(int* status) override;
    bool QuickCaptureScreen(int* status) override;
    bool EnableWdtIrq(int enable, int* status) override;

private:
    LumbrixTran& engine_;
};

class TargetToolHost {
public:
    virtual ~TargetToolHost() = default;
    virtual CLumbrixDoc* Document() = 0;
    // The target commands of the current document's engine.
    virtual ToolTargetActions& Target(CLumbrixDoc& doc) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // An open-file dialog with a filter of "text|pattern|...||" pairs.
    virtual bool AskOpenFilePath(const std::string& filter, std::string& path) = 0;
    // The main frame's receiver (the modeless dialogs post their close there).
    virtual ReceiverRef MainFrame() = 0;
    // The auto-dump bar's folder text.
    virtual std::string AutoDumpFolder() = 0;
    // The application's view-sync switch and the target's capabilities.
    virtual CSyncSwitch* SyncSwitch() = 0;
    virtual const TargetCapability* Capability() = 0;
    // The application's auxiliary window maps (one per worksheet).
    virtual std::vector<WindowMap>* AuxWindowMaps() = 0;
    // The named filter of the application for a validation entry; null: none.
    virtual const FilterSetting* NamedFilter(const std::string& name) = 0;
    // The document loads a bus-monitor file (it reports its own failures);
    // then the bus-monitor trace is shown.
    virtual bool OpenBusMonitorFile(CLumbrixDoc& doc, const std::string& path) = 0;
    virtual void ShowBusMonitorTrace() = 0;
    // The number of records of the document's layer-2 coprocessor log.
    virtual int64_t L2CoproRecordCount(CLumbrixDoc& doc) = 0;
};

class TargetToolCommands {
public:
    static constexpr const char* kGdiSnapshotFailedText =
        "Failed to send GDI Snapshot command. Please see [View] -> [Lumbrix information]\r\n";
    static constexpr const char* kScreenCaptureFailedText =
        "Failed to capture screen. Please see [View] -> [Lumbrix information]\r\n";
    static constexpr const char* kWdtEnableFailedText =
        "Failed to send Enable WatchDog Debug Mode command.\nPlease see [View] -> [Lumbrix information]\r\n";
    static constexpr const char* kWdtDisableFailedText =
        "Failed to send Disable WatchDog Debug Mode command. Please see [View] -> [Lumbrix information]\r\n";
    static constexpr const char* kWrongReportText = "Received wrong report data.\r\n";
    static constexpr const char* kTimeoutText = "Timeout. The operation may be not successful.\r\n";
    static constexpr const char* kNoItemsSelectedText = "No items were selected.";
    static constexpr const char* kL2CoproFilter = "Log file (*.l2g)|*.l2g|All files (*.*)|*.*||";
    static constexpr const char* kL2CoproTemplateFailedText = "Fail to new L2Copro DocTemplate.";
    static constexpr const char* kL2CoproFrameFailedText = "Fail to create L2Copro frame.";
    static constexpr const char* kL2CoproTitle = "L2 Coprocessor Log";
    static constexpr const char* kSymbolFileFilter = "SYM file (*.sym;*.elf)|*.sym;*.elf|All files (*.*)|*.*||";
    static constexpr const char* kBinFileFilter = "Bin file (*.bin)|*.bin|All files (*.*)|*.*||";
    static constexpr const char* kRaruTemplateFailedText = "Failed to new RARU DocTemplate.";
    static constexpr const char* kMcuTemplateFailedText = "Failed to new Mcu DocTemplate.";
    static constexpr const char* kMcuFrameFailedText = "Failed to create Mcu frame.";
    static constexpr const char* kSoftwareTracerTitle = "Software Tracer";
    static constexpr const char* kLoadAnalysisTitle = "Load Analysis Profile";
    static constexpr int kLoadAnalysisFrameKind = 9;
    static constexpr const char* kNoSuchValidationText = "No such validation.";
    static constexpr const char* kNoSuchMessageText = "No such messageID in InternalDB.";
    static constexpr const char* kNoSuchStructureText = "No such structure.";
    static constexpr const char* kValidationDialogFailedText = "Failed to create validation dialog.";
    static constexpr const char* kRazeDefaultStartCommand = "TST_RAZE_DEFAULT_START_ENABLE_CMD";

    TargetToolCommands(TargetToolHost& host, const ShellServices& services) : host_(host), services_(services) {}

    // 40181, 40443.
    void OnGdiSnapshotCapture();
    void OnScreenCapture();
    // 40191, 40192: the modeless WiFi dialogs.
    void OnWiFiEmDialog();
    void OnWiFiVoiceDialog();
    // 40201: the SIM/USIM editor, modal when its preparation succeeds;
    // 40094: the SIM editor.
    void OnSimUsimEditor();
    void OnSimEditor();
    // 40127, 40419, 40423: the modeless read-variable, static register and
    // memory-dump dialogs (the last then shows the auto-dump folder).
    void OnReadTargetVariable();
    void OnStaticRegisterRW();
    void OnMemoryDump();
    // 40348: the caller-address conversion with the remembered option.
    void OnConvertCallerAddress();
    int CallerAddressOption() const { return callerAddressOption_; }
    // 40450.
    void OnSmartPhoneLogging();
    // 40350 (enable) and 40351 (disable).
    void OnWatchdogDebugMode(bool enable);
    // 40359, 40361.
    void OnL2CoproView();
    void OnL2CoproFilter();
    L2CoproViewHandle* L2CoproView() const { return l2CoproView_; }
    // 40199, 40204, 40205.
    void OnConfigLoadAnalysis(bool connected, bool dntMode, bool hasRazeDefaultStartCommand);
    void OnConfigSoftwareTracer();
    void OnDisplaySoftwareTracer();
    // The load-analysis frames: close all of them, or show the profile.
    void CloseLoadAnalysisFrames();
    void ShowLoadAnalysisViews();
    // 40130, 40384.
    void OnDisplayLoadAnalysis();
    void OnDisplayLoadAnalysisWithAnotherHeader();
    // 40448.
    void OnDisplayBusMonitor();
    // 50001 + i: the validation dialog of entry i of the document's list.
    void OnValidation(int id);

    // Posts UM_NVRAM_SHOW_RECORD (1132) with a copy of the record of each
    // selected row of the integrated PS view, in order, to target, which
    // owns it. Stops at the first row without a record or a record that
    // cannot be read. Returns the number posted.
    size_t SendSelectedPSRecords(PsRecordSource* integratedView, const std::vector<int64_t>& selectedRows,
                                 const ReceiverRef& target);

    // The callback context of the analysis libraries' callbacks: the
    // document their callbacks reach (null: they answer 0 or null).
    static CLumbrixDoc* CallbackDocument();
    static void SetCallbackDocument(CLumbrixDoc* doc);
    // Where the callbacks' information lines go (the application's log).
    static void SetCallbackLogger(std::function<void(const std::string&)> logInfo);

private:
    void RegisterLoadAnalysis();

    TargetToolHost& host_;
    const ShellServices& services_;
    int callerAddressOption_ = 0;
    L2CoproViewHandle* l2CoproView_ = nullptr;
    CLumbrixDoc* l2CoproDoc_ = nullptr;
};
