#pragma once
// The shell's target-tool service over targettools/ui: the memory-dump
// dialog (CDlgDLDebugInfo) and the read-variable dialog (CDlgReadVar) on the
// document's engine, each document's replay thread (ReplayThread) with the
// replay dialog (CReplayDlg), and the dump-file dialogs. The dialogs post their close messages to the main
// frame, which then calls CloseDialog; the dump's "[LumInfo]" lines go to
// the document's information log, its state to the document's Scriptor.
//
//   TargetToolAdapters tools(app, [&shell] { return shell.MainFrame(); });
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
#include "CReplayDlg.h"
#include "ReplayThread.h"
#include "TargetToolServices.h"

class CLumbrixApp;
class QWidget;

class TargetToolAdapters : public TargetToolServices {
public:
    TargetToolAdapters(CLumbrixApp& app, std::function<QWidget*()> dialogParent);
    ~TargetToolAdapters() override;
    TargetToolAdapters(const TargetToolAdapters&) = delete;
    TargetToolAdapters& operator=(const TargetToolAdapters&) = delete;

    // "Memory Dump...", "Read Target Variable...", "Replay" and the dump-file
    // reading.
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

    void MemoryDumpSetDumpPath(const std::string& folder) override;
    void MemoryDumpStart(bool startedByScript) override;
    bool MemoryDumpInProgress() const override { return *dumping_; }
    void MemoryDumpOnCancel() override;

    CDlgDLDebugInfo* MemoryDumpDialog() const { return memoryDump_; }
    CDlgReadVar* ReadVariableDialog() const { return readVariable_; }

private:
    CLumbrixApp& app_;
    std::function<QWidget*()> dialogParent_;
    QPointer<CDlgDLDebugInfo> memoryDump_;
    QPointer<CDlgReadVar> readVariable_;
    QPointer<CReplayDlg> replayDialog_;
    std::map<CLumbrixDoc*, std::unique_ptr<ReplayThread>> replays_;
    // Set by the dump worker at its start, cleared at its end and when the
    // dialog is left.
    std::shared_ptr<std::atomic<bool>> dumping_ = std::make_shared<std::atomic<bool>>(false);
};
