/*
 * Treats the console as one string whose last line is the prompt followed by the user's input.
 * Enter runs OnEnter, TakeInputLine and SubmitCommand in turn, and the sink receives the finished
 * command; while busy the line goes to standard input instead. The input start is computed from
 * the length of prompt_, so prompt_ has to match what stands at the start of the last line.
 */
#include "ConsoleInputModel.h"

ConsoleInputModel::ConsoleInputModel(ConsoleText& text, ConsoleInputSink& sink) : text_(text), sink_(sink) {}

int ConsoleInputModel::LastLineStart() const {
    // Without a line break lastIndexOf gives -1, and the +1 turns that into position 0.
    return static_cast<int>(text_.Text().lastIndexOf(QLatin1Char('\n')) + 1);
}

QString ConsoleInputModel::LastLine() const {
    return text_.Text().mid(LastLineStart());
}

int ConsoleInputModel::InputStart() const {
    return LastLineStart() + static_cast<int>(prompt_.size());
}

int ConsoleInputModel::LineCount() const {
    return static_cast<int>(text_.Text().count(QLatin1Char('\n'))) + 1;
}

void ConsoleInputModel::MoveCaretToEnd() {
    text_.SetCaret(static_cast<int>(text_.Text().size()));
}

void ConsoleInputModel::SetBusy(bool busy) {
    busy_ = busy;
    sink_.BusyChanged(busy);
}

void ConsoleInputModel::AppendText(const QString& text, bool newLine) {
    QString all = text_.Text();
    if (newLine)
        all += QLatin1Char('\n');
    QString added = text;
    added.remove(QLatin1Char('\r'));
    all += added;
    // The first lines go while more than the cap remain.
    qsizetype lines = all.count(QLatin1Char('\n')) + 1;
    // Only the cut position moves in the loop, and the text is shortened once. With 502 lines it
    // runs twice and ends just after the second line break.
    qsizetype cut = 0;
    while (lines > kMaxLines) {
        cut = all.indexOf(QLatin1Char('\n'), cut) + 1;
        --lines;
    }
    if (cut > 0)
        all.remove(0, cut);
    text_.SetText(all);
    MoveCaretToEnd();
}

void ConsoleInputModel::PutPrompt() {
    prompt_ = kPrompt;
    AppendText(prompt_, false);
    SetBusy(false);
}

bool ConsoleInputModel::SubmitCommand(const QString& command, bool echo, bool external) {
    if (busy_ && !external)
        return false;
    if (echo) {
        // The echo completes the prompt's line; the empty new line after it is where output
        // starts.
        AppendText(external ? command + QStringLiteral("(WM)") : command, false);
        AppendText(QString(), true);
    }
    if (sink_.QueueCommand(command))
        SetBusy(true);
    else if (!inEnter_)
        PutPrompt(); // Enter puts it after its new line
    return true;
}

bool ConsoleInputModel::TakeInputLine() {
    if (busy_) {
        sink_.WriteStdin(LastLine() + QLatin1Char('\n'));
        return true;
    }
    QString input;
    // A one-character prompt such as ">" may also occur in the typed text, so only the last line
    // is used and the prompt is cut off by length. The longer prompt is searched for in the whole
    // text, which also picks up input pasted over several lines.
    if (prompt_.size() < 2) {
        const QString line = LastLine();
        input = line.right(line.size() - prompt_.size());
    } else {
        const QString all = text_.Text();
        const qsizetype at = all.lastIndexOf(prompt_);
        input = at < 0 ? QString() : all.mid(at + prompt_.size());
        input.remove(QLatin1Char('\r'));
    }
    if (!input.isEmpty()) {
        history_.push_front(input);
        if (history_.size() > static_cast<size_t>(kHistorySize))
            history_.pop_back();
    }
    historyPosition_ = 0;
    pending_ += input;
    // An odd number of unescaped quotes means an open string. The line puts "a has one, so it
    // waits in pending_; a following b" makes two, and both lines go out as one command.
    const qsizetype quotes = pending_.count(QLatin1Char('"'));
    const qsizetype escaped = pending_.count(QStringLiteral("\\\""));
    if ((quotes - escaped) % 2 != 0) {
        pending_ += QLatin1Char('\n');
        prompt_ = kContinuationPrompt;
        return false;
    }
    const QString command = pending_;
    pending_.clear();
    // Output of the running command has no prompt before it, so the input start becomes the line
    // start.
    prompt_.clear();
    SubmitCommand(command, false, false);
    return true;
}

void ConsoleInputModel::OnEnter() {
    BeforeTyping();
    // If the sink refuses the command, SubmitCommand must not write the prompt onto the line just
    // entered; the flag holds it back until the new line below is added.
    inEnter_ = true;
    const bool consumed = TakeInputLine();
    inEnter_ = false;
    AppendText(consumed ? QString() : prompt_, true);
    // Nothing was queued: ready for the next line at once.
    if (consumed && !busy_)
        PutPrompt();
}

void ConsoleInputModel::BeforeTyping() {
    if (text_.SelectionEnd() < InputStart())
        MoveCaretToEnd();
}

bool ConsoleInputModel::SwallowBackspaceChar() const {
    // At the input start itself a backspace would delete the prompt's last character, hence <=
    // here.
    return text_.SelectionEnd() <= LastLineStart() + static_cast<int>(prompt_.size());
}

bool ConsoleInputModel::SwallowDeleteOrBackspaceKey() const {
    return text_.SelectionEnd() < InputStart();
}

bool ConsoleInputModel::SwallowLeft() const {
    return text_.SelectionEnd() <= InputStart();
}

void ConsoleInputModel::Home() {
    text_.SetCaret(InputStart());
}

void ConsoleInputModel::ReplaceInputLine(const QString& entry) {
    const QString all = text_.Text();
    text_.SetText(all.left(LastLineStart()) + prompt_ + entry);
    MoveCaretToEnd();
}

void ConsoleInputModel::HistoryUp() {
    if (busy_)
        return;
    if (text_.SelectionEnd() < InputStart())
        MoveCaretToEnd();
    const QString entry = history_[historyPosition_];
    // The position names the entry the next key press shows, so the first Up after Enter gives the
    // newest one. It stops at the oldest; history_ starts with one entry, so size() - 1 cannot
    // wrap.
    historyPosition_ = std::min(historyPosition_ + 1, history_.size() - 1);
    ReplaceInputLine(entry);
}

void ConsoleInputModel::HistoryDown() {
    if (busy_)
        return;
    if (text_.SelectionEnd() < InputStart())
        MoveCaretToEnd();
    const QString entry = history_[historyPosition_];
    // The position is unsigned, so 0 is tested before the subtraction.
    historyPosition_ = historyPosition_ > 0 ? historyPosition_ - 1 : 0;
    ReplaceInputLine(entry);
}
