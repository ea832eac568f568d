/*
 * Checks the console's input rules without a widget or an interpreter: a plain text object stands
 * for the edit control and a recording sink for the thread. Enter takes the text after the prompt
 * and passes it on as a command, or as standard input while a command is running. The tests call
 * PutPrompt themselves to play the thread finishing a line, and until they do the model stays
 * busy. The rest covers the history, the keys near the prompt and the limit on lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleInputModel.h"

namespace {
class RecordingSink : public ConsoleInputSink {
public:
    void WriteStdin(const QString& text) override { stdinText.push_back(text.toStdString()); }
    // Records the command even when accept is false, which plays the case where no thread takes
    // it.
    bool QueueCommand(const QString& command) override {
        commands.push_back(command.toStdString());
        return accept;
    }
    void BusyChanged(bool b) override { busy = b; }
    std::vector<std::string> stdinText;
    std::vector<std::string> commands;
    bool busy = false;
    bool accept = true;
};

class ConsoleInputModelTest : public testing::Test {
protected:
    // Without a first prompt there would be no input start to type after.
    ConsoleInputModelTest() { model.PutPrompt(); }
    void Enter(const char* typed) {
        text.Type(QString::fromUtf8(typed));
        model.OnEnter();
    }
    // The thread finished the line.
    void Prompt() { model.PutPrompt(); }
    // With no line break in the text lastIndexOf gives -1, so the cut starts at 0 and the whole
    // text is returned.
    std::string Last() const {
        const QString all = text.Text();
        return all.mid(all.lastIndexOf('\n') + 1).toStdString();
    }

    // The model works on the text and the sink, so both are declared before it and outlive it.
    StringConsoleText text;
    RecordingSink sink;
    ConsoleInputModel model{text, sink};
};

struct QuoteCase {
    const char* name;
    std::vector<const char*> lines;
    std::vector<std::string> queued;
    const char* prompt;
};
class QuoteContinuationTest : public ConsoleInputModelTest, public testing::WithParamInterface<QuoteCase> {};
} // namespace

// In the case "closed" the first line has one quote, so nothing is queued and the prompt becomes
// ">". The second line brings the other quote, and both go out as one command joined by a line
// break. A quote after a backslash does not count, so "escaped" is complete after one line.
TEST_P(QuoteContinuationTest, QueuesTheCommandOnceItsQuotesBalance) {
    for (const char* line : GetParam().lines)
        Enter(line);
    EXPECT_EQ(sink.commands, GetParam().queued);
    EXPECT_EQ(model.Prompt().toStdString(), GetParam().prompt);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, QuoteContinuationTest,
    testing::Values(QuoteCase{"plain", {"puts hi"}, {"puts hi"}, ""},
                    QuoteCase{"open", {"puts \"a"}, {}, ">"},
                    QuoteCase{"closed", {"puts \"a", "b\""}, {"puts \"a\nb\""}, ""},
                    QuoteCase{"escaped", {"puts \\\"a"}, {"puts \\\"a"}, ""},
                    QuoteCase{"escapedInside", {"puts \"a\\\"", "b\""}, {"puts \"a\\\"\nb\""}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleInputModelTest, EnterWhileBusyGoesToStandardInputNotTheHistory) {
    Enter("gets stdin");
    ASSERT_TRUE(model.IsBusy());
    EXPECT_TRUE(sink.busy);
    Enter("typed");
    EXPECT_EQ(sink.stdinText, std::vector<std::string>{"typed\n"});
    EXPECT_EQ(sink.commands, std::vector<std::string>{"gets stdin"});
    // The two entries are the empty start entry and "gets stdin"; the line "typed" was input for
    // the running command and is not kept.
    EXPECT_EQ(model.History().size(), 2u);
    // A line of the program (not external) is dropped while busy; an external one is queued.
    EXPECT_FALSE(model.SubmitCommand("set a 1", true, false));
    EXPECT_TRUE(model.SubmitCommand("set b 2", true, true));
    EXPECT_EQ(sink.commands.back(), "set b 2");
    // The mark is part of the console text only; the queued command checked above is without it.
    EXPECT_NE(text.Text().indexOf("set b 2(WM)\n"), -1);
    Prompt();
    EXPECT_FALSE(model.IsBusy());
    EXPECT_EQ(Last(), "TCL>");
}

// When the sink refuses the command no thread will ever send a prompt for it, so the model has to
// leave the busy state and show the prompt itself.
TEST_F(ConsoleInputModelTest, ALineWithoutAThreadBringsThePromptBack) {
    sink.accept = false;
    Enter("puts hi");
    EXPECT_FALSE(model.IsBusy());
    EXPECT_EQ(Last(), "TCL>");
}

TEST_F(ConsoleInputModelTest, HistoryKeepsFifteenLinesAndTheStartEntryGoesFirst) {
    for (int i = 1; i <= 14; ++i) {
        Enter(("cmd" + std::to_string(i)).c_str());
        Prompt();
    }
    // Fourteen commands and the empty start entry just fill the history, so the next line pushes
    // out the start entry and not cmd1.
    ASSERT_EQ(model.History().size(), 15u);
    EXPECT_TRUE(model.History().back().isEmpty());
    Enter("cmd15");
    Prompt();
    EXPECT_EQ(model.History().back().toStdString(), "cmd1");
    // A repeated line takes a place of its own: cmd15 now stands twice at the front and cmd1 drops
    // off the end.
    Enter("cmd15");
    Prompt();
    EXPECT_EQ(model.History().front().toStdString(), "cmd15");
    EXPECT_EQ(model.History()[1].toStdString(), "cmd15");
    EXPECT_EQ(model.History().back().toStdString(), "cmd2");
}

TEST_F(ConsoleInputModelTest, UpAndDownWalkTheHistoryAndStopAtItsEnds) {
    Enter("first");
    Prompt();
    Enter("second");
    Prompt();
    model.HistoryUp();
    EXPECT_EQ(Last(), "TCL>second");
    model.HistoryUp();
    EXPECT_EQ(Last(), "TCL>first");
    model.HistoryUp();
    EXPECT_EQ(Last(), "TCL>"); // the start entry, the oldest
    model.HistoryUp();
    EXPECT_EQ(Last(), "TCL>");
    // The first Down at the oldest end shows the start entry once more; the second one moves on to
    // "first".
    model.HistoryDown();
    EXPECT_EQ(Last(), "TCL>");
    model.HistoryDown();
    EXPECT_EQ(Last(), "TCL>first");
    model.HistoryDown();
    EXPECT_EQ(Last(), "TCL>second");
    model.HistoryDown();
    EXPECT_EQ(Last(), "TCL>second");
}

TEST_F(ConsoleInputModelTest, KeysStayOutOfThePrompt) {
    text.Type("ab");
    const int start = model.InputStart();
    EXPECT_EQ(text.Text().mid(start).toStdString(), "ab");
    text.SetCaret(start);
    // At the input start Backspace and Left would reach into the prompt and are swallowed. Delete
    // acts on the character to the right, which is input, so it passes.
    EXPECT_TRUE(model.SwallowBackspaceChar());
    EXPECT_TRUE(model.SwallowLeft());
    EXPECT_FALSE(model.SwallowDeleteOrBackspaceKey());
    text.SetCaret(start + 1);
    EXPECT_FALSE(model.SwallowBackspaceChar());
    EXPECT_FALSE(model.SwallowLeft());
    // Two characters before the input start the caret is inside "TCL>", where both deleting keys
    // would damage the prompt.
    text.SetCaret(start - 2);
    EXPECT_TRUE(model.SwallowDeleteOrBackspaceKey());
    // Typing from inside the prompt first moves the caret to the end of the text, while Home stops
    // behind the prompt and not at the start of the line.
    model.BeforeTyping();
    EXPECT_EQ(text.SelectionEnd(), static_cast<int>(text.Text().size()));
    model.Home();
    EXPECT_EQ(text.SelectionEnd(), start);
}

TEST_F(ConsoleInputModelTest, TheConsoleKeepsAtMostFiveHundredLines) {
    for (int i = 0; i < 600; ++i)
        model.AppendText(QString("line %1").arg(i), true);
    EXPECT_EQ(model.LineCount(), ConsoleInputModel::kMaxLines);
    EXPECT_EQ(Last(), "line 599");
    EXPECT_TRUE(text.Text().startsWith("line 100\n"));
    // A batch of many lines is cut in one go.
    QString batch;
    for (int i = 0; i < 700; ++i)
        batch += QString("out %1\r\n").arg(i);
    // The 700 lines arrive in a single call, so the limit has to hold for a batch as well. Their
    // carriage returns must not reach the text.
    model.AppendText(batch, false);
    EXPECT_EQ(model.LineCount(), ConsoleInputModel::kMaxLines);
    EXPECT_EQ(text.Text().indexOf('\r'), -1);
}
