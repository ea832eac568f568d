#include "TargetToolAdapters.h"

#include <QApplication>
#include <QWidget>

#include "CDlgDLDebugInfo.h"
#include "CDlgReadVar.h"
#include "CLumbrixApp.h"
#include "LoggingState.h"
#include "LumInfoLog.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "MessageSink.h"
#include "ThreadHandOver.h"

namespace {
// The hooks of one document's dialog. The log goes straight to the
// document's information store (any thread may add to it); Scriptor's dump
// state is handed to the UI thread.
TargetToolHooks HooksFor(CLumbrixApp& app, CLumbrixDoc& doc, const ReceiverRef& mainFrame) {
    TargetToolHooks hooks;
    CLumbrixDoc* document = &doc;
    auto onUi = [](std::function<void()> work) {
        QMetaObject::invokeMethod(qApp, HandedOver(std::move(work)), Qt::QueuedConnection);
    };
    hooks.logLumInfo = [document](const std::string& line) { LogLumInfo(document, line); };
    hooks.postToMainFrame = [mainFrame](unsigned id) { PostMessageTo(mainFrame, id); };
    hooks.setTclDumping = [document, onUi](bool on) { onUi([document, on] { document->SetTclDumping(on); }); };
    hooks.setTclDumpError = [document, onUi] { onUi([document] { document->SetTclDumpError(); }); };
    hooks.finishTclMemoryDump = [document, onUi](bool ok) {
        onUi([document, ok] { document->FinishTclMemoryDump(ok ? 1 : 0); });
    };
    hooks.connected = [&app] { return app.m_loggingState.State() == LiveState::Connected; };
    return hooks;
}
} // namespace

TargetToolAdapters::TargetToolAdapters(CLumbrixApp& app, std::function<QWidget*()> dialogParent)
    : app_(app), dialogParent_(std::move(dialogParent)) {}

TargetToolAdapters::~TargetToolAdapters() {
    delete memoryDump_.data();
    delete readVariable_.data();
}

bool TargetToolAdapters::OffersCommand(int id) const {
    return id == kCmdMemoryDump || id == kCmdReadTargetVariable;
}

bool TargetToolAdapters::OpenDialog(ToolDialog dialog, CLumbrixDoc& doc, const ReceiverRef& mainFrame) {
    QWidget* parent = dialogParent_ ? dialogParent_() : nullptr;
    QWidget* window = nullptr;
    if (dialog == ToolDialog::MemoryDump) {
        if (!memoryDump_) {
            TargetToolHooks hooks = HooksFor(app_, doc, mainFrame);
            hooks.setDumpInProgress = [dumping = dumping_](bool on) { *dumping = on; };
            memoryDump_ = new CDlgDLDebugInfo(doc.Engine(), std::move(hooks), parent);
            const int port = app_.m_settings.comPort;
            // USB ports (kind 1 and 2) and serial ports faster than 115,200 baud.
            const bool fastPort = (port / 1000 == 1 || port / 1000 == 2) || app_.m_settings.baudRate > 115200;
            memoryDump_->Session().InitTimeouts(fastPort);
        }
        window = memoryDump_;
    } else if (dialog == ToolDialog::ReadVariable) {
        if (!readVariable_)
            readVariable_ = new CDlgReadVar(doc.Engine(), HooksFor(app_, doc, mainFrame), parent);
        window = readVariable_;
    } else {
        return false;
    }
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

bool TargetToolAdapters::IsDialogOpen(ToolDialog dialog) const {
    if (dialog == ToolDialog::MemoryDump)
        return memoryDump_ != nullptr;
    if (dialog == ToolDialog::ReadVariable)
        return readVariable_ != nullptr;
    return false;
}

// The dialog goes at once, its worker joined: the document and its engine
// may go right after (the close message is posted, so no dialog is inside
// one of its own handlers here).
void TargetToolAdapters::CloseDialog(ToolDialog dialog) {
    if (dialog == ToolDialog::MemoryDump && memoryDump_) {
        delete memoryDump_.data();
        memoryDump_ = nullptr;
    } else if (dialog == ToolDialog::ReadVariable && readVariable_) {
        delete readVariable_.data();
        readVariable_ = nullptr;
    }
}

void TargetToolAdapters::MemoryDumpSetDumpPath(const std::string& folder) {
    if (memoryDump_)
        memoryDump_->SetDumpPath(folder, true);
}

void TargetToolAdapters::MemoryDumpStart(bool startedByScript, bool interactive) {
    if (!memoryDump_)
        return;
    // The message-started flag stays for the rest of the run: failed reads
    // are retried without asking.
    if (startedByScript)
        memoryDump_->SetScriptStarted(true);
    // A dump that is not interactive tells nobody and the dialog closes at
    // its end; an interactive one without a path asks for one.
    memoryDump_->SetDumpPath(memoryDump_->Session().DumpPath(), interactive);
    memoryDump_->StartMemoryDump();
}

void TargetToolAdapters::MemoryDumpOnCancel() {
    if (memoryDump_)
        memoryDump_->OnCancel();
}
