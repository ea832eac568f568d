#pragma once
// The shell's target-tool service over targettools/ui: the memory-dump
// dialog (CDlgDLDebugInfo) and the read-variable dialog (CDlgReadVar) on the
// document's engine. The dialogs post their close messages to the main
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
#include <memory>

#include "CDlgDLDebugInfo.h"
#include "CDlgReadVar.h"
#include "TargetToolServices.h"

class CLumbrixApp;
class QWidget;

class TargetToolAdapters : public TargetToolServices {
public:
    TargetToolAdapters(CLumbrixApp& app, std::function<QWidget*()> dialogParent);
    ~TargetToolAdapters() override;
    TargetToolAdapters(const TargetToolAdapters&) = delete;
    TargetToolAdapters& operator=(const TargetToolAdapters&) = delete;

    // "Memory Dump..." and "Read Target Variable...".
    bool OffersCommand(int id) const override;
    bool OpenDialog(ToolDialog dialog, CLumbrixDoc& doc, const ReceiverRef& mainFrame) override;
    bool IsDialogOpen(ToolDialog dialog) const override;
    void CloseDialog(ToolDialog dialog) override;

    void MemoryDumpSetDumpPath(const std::string& folder) override;
    void MemoryDumpStart(bool startedByScript, bool interactive) override;
    bool MemoryDumpInProgress() const override { return *dumping_; }
    void MemoryDumpOnCancel() override;

    CDlgDLDebugInfo* MemoryDumpDialog() const { return memoryDump_; }
    CDlgReadVar* ReadVariableDialog() const { return readVariable_; }

private:
    CLumbrixApp& app_;
    std::function<QWidget*()> dialogParent_;
    QPointer<CDlgDLDebugInfo> memoryDump_;
    QPointer<CDlgReadVar> readVariable_;
    // Set by the dump worker at its start, cleared at its end and when the
    // dialog is left.
    std::shared_ptr<std::atomic<bool>> dumping_ = std::make_shared<std::atomic<bool>>(false);
};
