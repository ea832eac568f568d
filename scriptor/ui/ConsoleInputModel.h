#pragma once
// The input rules of the Tcl console, without a window: the prompt ("TCL>",
// ">" while a quoted string continues, empty while a line runs), the busy
// state, the pending command of a continued string, the history of 15 lines,
// the 500-line cap, and which keys may move into the prompt. The text and
// caret live in a ConsoleText (the edit control, or a string in tests); what
// the rules decide to send goes to a ConsoleInputSink.
//
//   ConsoleInputModel model(text, sink);
//   model.PutPrompt();                 // "TCL>"
//   ... the user types "puts hi" ...
//   model.OnEnter();                   // sink.QueueCommand("puts hi"), busy
#include <QString>

#include <deque>

class ConsoleText {
public:
    virtual ~ConsoleText() = default;
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
    // The end of the selection (the caret when nothing is selected).
    virtual int SelectionEnd() const = 0;
    // An empty selection at position, scrolled into view.
    virtual void SetCaret(int position) = 0;
};

class ConsoleInputSink {
public:
    virtual ~ConsoleInputSink() = default;
    // A line for the script that reads standard input.
    virtual void WriteStdin(const QString& text) = 0;
    // A command line for the Tcl thread; false when there is no thread to
    // take it (the console then shows its prompt again).
    virtual bool QueueCommand(const QString& command) = 0;
    virtual void BusyChanged(bool busy) = 0;
};

class ConsoleInputModel {
public:
    static constexpr int kMaxLines = 500;
    static constexpr int kHistorySize = 15;
    static constexpr const char* kPrompt = "TCL>";
    static constexpr const char* kContinuationPrompt = ">";

    ConsoleInputModel(ConsoleText& text, ConsoleInputSink& sink);

    // Submits a command: dropped while busy unless external; echoed (with
    // "(WM)" when external); then queued and busy. False when dropped.
    bool SubmitCommand(const QString& command, bool echo, bool external);
    // Appends to the last line, or on a new line; the first lines go above 500.
    void AppendText(const QString& text, bool newLine);
    // "TCL>" on the current line; not busy.
    void PutPrompt();
    void SetBusy(bool busy);
    bool IsBusy() const { return busy_; }
    const QString& Prompt() const { return prompt_; }
    const QString& PendingCommand() const { return pending_; }

    // The Enter key: true when the line was consumed, false when a quoted
    // string continues (the prompt becomes ">").
    bool TakeInputLine();
    // Enter as typed: TakeInputLine, then a new line (with ">" when continued).
    void OnEnter();
    // Before a typed character: the caret goes to the end when it lies before the input.
    void BeforeTyping();
    // Key rules: true when the key is swallowed.
    bool SwallowBackspaceChar() const;
    bool SwallowDeleteOrBackspaceKey() const;
    bool SwallowLeft() const;
    // Home: the caret to the input start.
    void Home();
    // Up and Down: the history entry replaces the input (nothing while busy).
    void HistoryUp();
    void HistoryDown();

    int InputStart() const;
    int LineCount() const;
    const std::deque<QString>& History() const { return history_; }

private:
    QString LastLine() const;
    int LastLineStart() const;
    void ReplaceInputLine(const QString& entry);
    void MoveCaretToEnd();

    ConsoleText& text_;
    ConsoleInputSink& sink_;
    QString pending_;
    QString prompt_ = kPrompt;
    bool busy_ = false;
    bool inEnter_ = false;
    // Newest first; created with one empty entry.
    std::deque<QString> history_{QString()};
    size_t historyPosition_ = 0;
};

// A ConsoleText over a string (tests, and the console before its window exists).
class StringConsoleText : public ConsoleText {
public:
    QString Text() const override { return text_; }
    void SetText(const QString& text) override {
        text_ = text;
        caret_ = std::min(caret_, static_cast<int>(text_.size()));
    }
    int SelectionEnd() const override { return caret_; }
    void SetCaret(int position) override { caret_ = position; }
    // Typing at the caret.
    void Type(const QString& s) {
        text_.insert(caret_, s);
        caret_ += static_cast<int>(s.size());
    }

private:
    QString text_;
    int caret_ = 0;
};
