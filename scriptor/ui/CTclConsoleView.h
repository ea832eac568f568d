#pragma once
// The Tcl console: the lower pane of the Tcl window. It starts the Tcl
// thread of its document when it is made, hands typed command lines to the
// thread, shows what the thread prints (announced by UM_TCL_STDOUT and
// UM_TCL_PROMPT), and sends what the user types while a line runs to the
// script's standard input. A line entered before the thread is ready is kept
// and queued when the thread's first prompt comes.
#include <QWidget>

#include <vector>

#include "CTclDocument.h"
#include "ConsoleInputModel.h"
#include "MessageSink.h"

class CTclConsoleEdit;

class CTclConsoleView : public QWidget,
                        public MessageReceiver,
                        public TclConsoleViewHooks,
                        public ConsoleInputSink {
    Q_OBJECT
public:
    static constexpr const char* kNotReadyText = "Lumbrix TCL thread is not ready yet!";

    // Starts the document's Tcl thread (options: tests).
    explicit CTclConsoleView(CTclDocument& document, QWidget* parent = nullptr, TclThreadOptions options = {});
    ~CTclConsoleView() override;

    CTclConsoleEdit* Edit() const { return edit_; }
    ConsoleInputModel& Model() { return model_; }

    // SaveTclTxt: 1 when written, 0 when the file cannot be opened.
    int SaveTclTxt(const std::string& path);
    int CleanScreen();

    // TclConsoleViewHooks
    void ExecuteCommand(const std::string& command, int external, int echo) override;
    void StartTclThread() override;
    void FocusConsole() override;
    void ShowFinalOutput(const std::string& text) override;

    // MessageReceiver
    void OnMessage(WindowMessage& message) override;

    // ConsoleInputSink
    void WriteStdin(const QString& text) override;
    bool QueueCommand(const QString& command) override;
    void BusyChanged(bool busy) override;

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void DrainOutput();
    void ShowMessage(const std::string& text);

    CTclDocument& document_;
    TclThreadOptions options_;
    CTclConsoleEdit* edit_;
    ConsoleInputModel model_;
    // Lines entered before the thread's first prompt (it is ready then).
    std::vector<std::string> waiting_;
    bool prompted_ = false;
};
