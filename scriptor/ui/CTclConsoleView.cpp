/*
 * Connects the console's input model with the document's Tcl thread. Entered lines come from the
 * model through QueueCommand and are pushed to the thread, or wait in waiting_ until its first
 * prompt. Output and prompts come back as messages to OnMessage, which fetches the text from the
 * thread and gives it to the model. The flag prompted_ divides the two phases, and a restart sets
 * it back.
 */
#include "CTclConsoleView.h"

#include <QVBoxLayout>

#include <cstdio>

#include "CTclConsoleEdit.h"
#include "CommonHelpers.h"
#include "TclConsoleMessages.h"

// The model is built from a reference to the edit, so edit_ must stay declared before model_ in
// the class. The view registers with the document before it starts the thread.
CTclConsoleView::CTclConsoleView(CTclDocument& document, QWidget* parent, TclThreadOptions options)
    : QWidget(parent), document_(document), options_(std::move(options)), edit_(new CTclConsoleEdit(this)),
      model_(*edit_, *this) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    edit_->SetModel(&model_);
    setFocusProxy(edit_);
    document_.AddConsoleView(this);
    StartTclThread();
}

CTclConsoleView::~CTclConsoleView() {
    DetachReceiver();
    document_.RemoveConsoleView(this);
    if (TclThread* thread = document_.Thread())
        thread->RequestStop();
}

// Used for the first start and for later ones. Clearing prompted_ makes new lines wait again;
// waiting_ is left alone, so lines not yet handed over go to the new thread at its first prompt.
void CTclConsoleView::StartTclThread() {
    prompted_ = false;
    model_.SetBusy(false);
    document_.idle = 0;
    document_.StartThread(Ref(), options_);
}

void CTclConsoleView::FocusConsole() {
    edit_->setFocus();
}

void CTclConsoleView::ShowFinalOutput(const std::string& text) {
    model_.AppendText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), false);
}

void CTclConsoleView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    document_.focusView = 0;
}

void CTclConsoleView::ExecuteCommand(const std::string& command, int external, int echo) {
    model_.SubmitCommand(QString::fromStdString(command), echo != 0, external != 0);
}

// False means the line was not taken because the document has no thread; the user has then been
// told. A line that is merely waiting counts as taken.
bool CTclConsoleView::QueueCommand(const QString& command) {
    TclThread* thread = document_.Thread();
    if (!thread) {
        ShowMessage(kNotReadyText);
        return false;
    }
    if (prompted_)
        thread->PushCommand(command.toStdString());
    else
        waiting_.push_back(command.toStdString()); // queued with the thread's first prompt
    return true;
}

void CTclConsoleView::WriteStdin(const QString& text) {
    if (TclThread* thread = document_.Thread())
        thread->WriteStdin(text.toStdString());
}

void CTclConsoleView::BusyChanged(bool busy) {
    // The document keeps the opposite sense: idle is 1 while no line runs.
    document_.idle = busy ? 0 : 1;
}

int CTclConsoleView::SaveTclTxt(const std::string& path) {
    // Opening with "wb" empties an existing file and writes the bytes without newline translation.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        ShowMessage("Failed to open " + path + " file!");
        return 0;
    }
    const std::string text = edit_->Text().toStdString();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return 1;
}

int CTclConsoleView::CleanScreen() {
    edit_->SetText(QString());
    return 1;
}

void CTclConsoleView::DrainOutput() {
    TclThread* thread = document_.Thread();
    if (!thread)
        return;
    // Bytes first: a character may be split between two writes.
    std::string bytes;
    for (const std::string& text : thread->TakeOutput())
        bytes += text;
    if (!bytes.empty())
        model_.AppendText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())), false);
}

void CTclConsoleView::ShowMessage(const std::string& text) {
    if (document_.messageBox)
        document_.messageBox(text);
    else
        ShowCommonMessageBox(text, "Lumbrix");
}

void CTclConsoleView::OnMessage(WindowMessage& message) {
    switch (message.id) {
    case TclConsoleMessage::kStdout:
        DrainOutput();
        message.result = 1;
        break;
    case TclConsoleMessage::kPrompt: {
        TclThread* thread = document_.Thread();
        // The prompt of a thread that was replaced meanwhile (a reset) says
        // nothing about the new one, which may not take lines yet.
        if (!thread || message.wParam != thread->Generation()) {
            message.result = 1;
            break;
        }
        // Pending output is shown first, so that it stands above the prompt that follows it.
        DrainOutput();
        const bool first = !prompted_;
        prompted_ = true;
        // Waiting lines take the place of the first prompt: with two lines kept, both are pushed
        // in the order entered and no prompt is drawn for this message. With none, or at later
        // prompts, the prompt is drawn.
        if (first && !waiting_.empty() && thread) {
            for (std::string& line : waiting_)
                thread->PushCommand(std::move(line));
            waiting_.clear();
        } else {
            model_.PutPrompt();
        }
        message.result = 1;
        break;
    }
    case TclConsoleMessage::kShowErrorFile:
        // The payload may be empty, in which case the message is still answered but no file is
        // shown.
        if (auto* error = static_cast<SourceErrorPayload*>(message.payload.Get()))
            document_.ShowErrorFile(error->file, error->line);
        message.result = 1;
        break;
    case TclConsoleMessage::kShowMessage:
        if (auto* text = static_cast<std::string*>(message.payload.Get()))
            ShowMessage(*text);
        break;
    default:
        break;
    }
}
