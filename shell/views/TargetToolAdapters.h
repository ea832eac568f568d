#pragma once
// The shell's target-tool service over targettools/ui: the memory-dump
// dialog (CDlgDLDebugInfo) and the read-variable dialog (CDlgReadVar) on the
// document's engine; each document's replay thread (ReplayThread) with the
// replay dialog (CReplayDlg), and the dump-file dialogs; the modal SIM
// editors (CSIMAdvanceDlg, CSimDlg) on the document's engine, database and
// hub (the SIM/USIM editor's file records live as long as this object, the
// main frame's, so they survive reopening); the caller-address conversion
// over one DbgInfo database (CDlgConvertCallerAddr, the lookups of the record
// handlers); the system statistics window (CStatisticChildFrame) in the
// document's statistics frame; and the NVRAM access and record pane the
// exception viewer asks for; the register tool (CRegisterRWDlg, its
// scenarios under "RegisterRW/" of the program folder) and the layer-1
// validation dialog (CValidationDlg) on the document's engine. The dialogs post their close messages to the
// main frame, which then calls CloseDialog; the dump's "[LumInfo]" lines go
// to the document's information log, its state to the document's Scriptor.
//
//   TargetToolAdapters tools(app, [&shell] { return shell.MainFrame(); });
//   tools.SetDbgInfoPathSource(...);      // the log's DbgInfo path
//   tools.RegisterMakers(views.Factory()); // the statistics frame's content
//   services.targetTools = &tools;
//
// The other tools keep the interface's neutral answers.
#include <QPointer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include "CDlgDLDebugInfo.h"
#include "CDlgReadVar.h"
#include "CRegisterRWDlg.h"
#include "CReplayDlg.h"
#include "CValidationDlg.h"
#include "DbgInfoDatabase.h"
#include "ReplayThread.h"
#include "SimAdvanceEditor.h"
#include "TargetToolServices.h"

class CLumbrixApp;
class CStatisticChildFrame;
class QWidget;
class ViewFactory;

class TargetToolAdapters : public TargetToolServices {
public:
    TargetToolAdapters(CLumbrixApp& app, std::function<QWidget*()> dialogParent);
    ~TargetToolAdapters() override;
    TargetToolAdapters(const TargetToolAdapters&) = delete;
    TargetToolAdapters& operator=(const TargetToolAdapters&) = delete;

    // "Memory Dump...", "Read Target Variable...", "Static Register R/W...",
    // "Sim/USIM Editor...",
    // "Si&m Editor...", "Convert the Caller Address...", the statistics
    // commands, "Replay" and the dump-file reading.
    bool OffersCommand(int id) const override;

    bool InitReplay(CLumbrixDoc& doc, const std::string& path, int64_t firstIndexMap, int gpsPort) override;
    void ForgetDocument(CLumbrixDoc& doc) override;
    void ClearReplayEmNotice(CLumbrixDoc& doc) override;
    bool StartReplay(CLumbrixDoc& doc) override;
    void ResumeReplay(CLumbrixDoc& doc) override;
    void SuspendReplay(CLumbrixDoc& doc) override;
    void StopReplay(CLumbrixDoc& doc) override;
    void EnableReplayDialog(bool enable) override;
    void ShowReplayPosition() override;
    void PressReplayStop() override;

    bool RunReadDumpFile(CLumbrixDoc& doc, const std::string& path) override;
    void RunReadDumpFileBatch(int conversionType, const std::vector<std::string>& autoStartFiles) override;
    // The dump-file dialogs' message boxes and file choice (tests answer
    // them; empty: Qt's).
    std::function<void(const std::string&)> dumpDialogMessage;
    std::function<std::vector<std::string>()> dumpDialogFiles;
    // Called with the batch dialog once it is made (tests drive it).
    std::function<void(class CReadDumpFileBatchDlg&)> batchDialogShown;
    // The document's replay thread (made on first use).
    ReplayThread& ReplayOf(CLumbrixDoc& doc);
    CReplayDlg* ReplayDialog() const { return replayDialog_; }
    bool OpenDialog(ToolDialog dialog, CLumbrixDoc& doc, const ReceiverRef& mainFrame) override;
    bool IsDialogOpen(ToolDialog dialog) const override;
    void CloseDialog(ToolDialog dialog) override;

    bool OpenValidationDialog(CLumbrixDoc& doc, const L1ValidationDef& entry, const DataFormat& localParameter,
                              const FilterSetting* namedFilter, const ReceiverRef& mainFrame) override;
    void ValidationSetParameter(const std::string& name, const std::string& value) override;
    void ValidationOnStart() override;
    CRegisterRWDlg* RegisterDialog() const { return registerDialog_; }
    CValidationDlg* ValidationDialog() const { return validationDialog_; }
    // The register tool's scenario folder ("RegisterRW/" in the program folder).
    void SetScenarioRoot(std::string root) { scenarioRoot_ = std::move(root); }

    void MemoryDumpSetDumpPath(const std::string& folder) override;
    void MemoryDumpStart(bool startedByScript, bool interactive) override;
    bool MemoryDumpInProgress() const override { return *dumping_; }
    void MemoryDumpOnCancel() override;

    bool RunSimAdvanceEditor(CLumbrixDoc& doc) override;
    bool RunSimEditor(CLumbrixDoc& doc) override;
    // The SIM/USIM editor's logic and file records (made on first use).
    SimAdvanceEditor* SimAdvance() const { return simAdvance_.get(); }


    CallerAddressResult RunConvertCallerAddress(const CallerAddressRequest& request) override;
    bool LookupCallerAddress(const std::string& path, const std::string& address, std::string& file,
                             std::string& function, std::string& error) override;

    StatisticViewHandle* CreateStatisticView(CLumbrixDoc& doc, const ReceiverRef& mainFrame) override;
    void DestroyView(StatisticViewHandle* view) override;
    ReceiverRef Receiver(StatisticViewHandle* view) override;
    void ClearRecords(StatisticViewHandle* view) override;
    bool RequestDynamicRead(StatisticViewHandle* view) override;
    bool RequestNvramRead(StatisticViewHandle* view) override;
    void SetStatus(StatisticViewHandle* view, const std::string& text) override;
    bool SaveRecordsToFile(StatisticViewHandle* view, const std::string& path) override;

    NvramAccessHandle* CreateNvramAccess(LumbrixTran& engine) override;
    void DestroyNvramAccess(NvramAccessHandle* access) override;
    bool Init(NvramAccessHandle* access, const TargetTypeDB& database, int mode) override;
    bool SendRead(NvramAccessHandle* access) override;
    bool SendReset(NvramAccessHandle* access) override;
    const uint8_t* ParseCnf(NvramAccessHandle* access, const PS_Trc_Prim& record, uint32_t& length,
                            int32_t& fileIndex, std::string& error) override;
    bool ParseResetCnf(NvramAccessHandle* access, const PS_Trc_Prim& record, std::string& error) override;
    NvramViewHandle* CreateNvramView() override;
    void DestroyView(NvramViewHandle* view) override;
    void ClearRecords(NvramViewHandle* view) override;
    void ShowRecord(NvramViewHandle* view, const DataFormat& recordType, const uint8_t* data,
                    size_t length) override;
    void ShowText(NvramViewHandle* view, const std::string& text) override;
    QWidget* NvramPaneWidget(NvramViewHandle* view) override;

    // The DbgInfo path of the open log's build (SysAnnotations::GetDbgInfoDBPath).
    void SetDbgInfoPathSource(std::function<bool(std::string& path, std::string& error)> source) {
        dbgInfoPath_ = std::move(source);
    }
    // The content of the documents' statistics frames.
    void RegisterMakers(ViewFactory& factory);
    // Answers the conversion dialog instead of a person (tests): called with
    // the prepared dialog instead of running it; its result is the dialog's.
    void SetDialogRunner(std::function<int(QDialog& dialog)> runner) { runDialog_ = std::move(runner); }

    DbgInfoDatabase& DbgInfo() { return dbgInfo_; }
    CStatisticChildFrame* StatisticFrame(StatisticViewHandle* view) const;
    CDlgDLDebugInfo* MemoryDumpDialog() const { return memoryDump_; }
    CDlgReadVar* ReadVariableDialog() const { return readVariable_; }

private:
    // Converts every PS and/or SYS record of the current document.
    void ConvertAllRecords(const std::string& path, bool ps, bool sys);
    StatisticViewHandle* MakeStatisticView(CLumbrixDoc& doc, ReceiverRef mainFrame);
    void PlaceStatisticFrame(StatisticViewHandle* view);

    CLumbrixApp& app_;
    std::function<QWidget*()> dialogParent_;
    QPointer<CDlgDLDebugInfo> memoryDump_;
    QPointer<CDlgReadVar> readVariable_;
    QPointer<CReplayDlg> replayDialog_;
    // The register tool and the validation dialog, with the document whose
    // engine they use (they go with it).
    QPointer<CRegisterRWDlg> registerDialog_;
    const CLumbrixDoc* registerDoc_ = nullptr;
    std::string scenarioRoot_;
    bool scenarioRootSet_ = false;
    QPointer<CValidationDlg> validationDialog_;
    const CLumbrixDoc* validationDoc_ = nullptr;
    std::unique_ptr<ValidationRunHost> validationHost_;
    std::map<CLumbrixDoc*, std::unique_ptr<ReplayThread>> replays_;
    // Set by the dump worker at its start, cleared at its end and when the
    // dialog is left.
    std::shared_ptr<std::atomic<bool>> dumping_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<SimAdvanceEditor> simAdvance_;
    DbgInfoDatabase dbgInfo_;
    std::function<bool(std::string& path, std::string& error)> dbgInfoPath_;
    std::function<int(QDialog& dialog)> runDialog_;
    // The statistics view of each document, and the frame content it goes in.
    std::map<const CLumbrixDoc*, StatisticViewHandle*> statistics_;
    std::map<const CLumbrixDoc*, QPointer<QWidget>> statisticHosts_;
};
