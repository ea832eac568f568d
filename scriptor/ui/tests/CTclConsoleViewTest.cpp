/*
 * Runs the Tcl console view against a live interpreter thread and checks what the user would read
 * in it. A line goes from the document or the keyboard through the view to the thread, and output,
 * prompts and requests come back as messages that are delivered when the test pumps the main
 * MessageQueue. Checks on the text therefore follow a pump that waits for the prompt. The second
 * fixture adds an event and a gate so that a reset can be caught at a chosen moment, between the
 * old interpreter's last output and the new one's start.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <tcl.h>

#include <atomic>
#include <functional>

#include <string>
#include <vector>

#include "CTclConsoleEdit.h"
#include "CTclConsoleView.h"
#include "CTclMDISpChild.h"
#include "QtTestEnvironment.h"
#include "ScriptorState.h"
#include "TempDir.h"

namespace {
class CTclConsoleViewTest : public testing::Test {
protected:
    CTclConsoleViewTest() {
        doc.messageBox = [this](const std::string& t) { messages.push_back(t); };
        doc.openScript = [this](const std::string& title, const std::string&, int line) {
            opened.push_back(title + ":" + std::to_string(line));
        };
    }
    // The destructor body runs before the members go, so the shared state is reset while the frame
    // and the document still exist.
    ~CTclConsoleViewTest() override { ScriptorState::Instance().Reset(); }
    QString Text() const { return frame.Console()->Edit()->toPlainText(); }
    // Pumps the program's messages until the console shows its prompt again.
    void WaitForPrompt() {
        // Both conditions are needed: the text can still end in the previous prompt just after a
        // command was handed over, and idle alone says nothing about what the console shows.
        while (!(Text().endsWith("TCL>") && doc.idle == 1))
            MessageQueue::Main().WaitAndPump(-1);
    }

    // The frame holds on to the document, so the document is declared first and destroyed last.
    // The callbacks above are set after the frame has been built.
    CTclDocument doc;
    std::vector<std::string> messages;
    std::vector<std::string> opened;
    CTclMDISpChild frame{doc};
};
} // namespace

TEST_F(CTclConsoleViewTest, StartsTheThreadAndEchoesExternalLinesWithTheirMark) {
    WaitForPrompt();
    EXPECT_TRUE(Text().contains("Start TCL Console (with QLN Engine)"));
    doc.RunTclCommand("puts hi", 1, 1);
    // Checked before pumping: the command already counts as running, so the wait below cannot
    // return on the prompt that was there before it.
    EXPECT_EQ(doc.idle, 0);
    WaitForPrompt();
    EXPECT_TRUE(Text().endsWith("TCL>puts hi(WM)\nhi\nTCL>")) << Text().toStdString();
    EXPECT_TRUE(messages.empty());
}

TEST_F(CTclConsoleViewTest, ALineTypedBeforeTheThreadIsReadyRunsWhenItIs) {
    // There is no wait for the prompt first. The result of set is the value 1, so a line with 1 in
    // front of a prompt shows that the command ran.
    frame.Console()->Model().SubmitCommand("set early 1", false, false);
    WaitForPrompt();
    EXPECT_TRUE(Text().contains("\n1\nTCL>")) << Text().toStdString();
}

TEST_F(CTclConsoleViewTest, ASourcedScriptPrintsItsResultAndItsErrorWithFileAndLine) {
    TempDir dir;
    const std::string good = dir.File("good.tcl");
    const std::string bad = dir.File("bad.tcl");
    // The puts output comes while the script runs; 42 is the value of its last command and so the
    // result of source itself.
    WriteWholeFile(good, "puts {from the script}\nexpr 6*7\n");
    WriteWholeFile(bad, "set a 1\n\nerror broken\n");
    WaitForPrompt();
    CTclConsoleEdit* edit = frame.Console()->Edit();
    edit->setFocus();
    QTest::keyClicks(edit, QString::fromStdString("source " + good));
    QTest::keyClick(edit, Qt::Key_Return);
    WaitForPrompt();
    EXPECT_TRUE(Text().endsWith("from the script\n42\nTCL>")) << Text().toStdString();
    QTest::keyClicks(edit, QString::fromStdString("source " + bad));
    QTest::keyClick(edit, Qt::Key_Return);
    WaitForPrompt();
    const QString report = QString::fromStdString("Source File Error!  FileName: " + bad + ", line: 3.");
    EXPECT_TRUE(Text().contains("broken")) << Text().toStdString();
    EXPECT_TRUE(Text().contains(report)) << Text().toStdString();
    // One more pump delivers a request to open the script that is still queued when the prompt
    // shows.
    MessageQueue::Main().Pump();
    EXPECT_EQ(opened, std::vector<std::string>{bad + ":3"});
    // Up brings the last line back.
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_TRUE(Text().endsWith(QString::fromStdString("TCL>source " + bad)));
}

TEST_F(CTclConsoleViewTest, SavesAndClearsTheConsoleText) {
    WaitForPrompt();
    TempDir dir;
    EXPECT_EQ(frame.Console()->SaveTclTxt(dir.File("console.txt")), 1);
    EXPECT_NE(ReadWholeFile(dir.File("console.txt")).find("Start TCL Console"), std::string::npos);
    // The folder does not exist, so the file cannot be created: the result is 0 and the user gets
    // a message, while the good save above returns 1 without one.
    EXPECT_EQ(frame.Console()->SaveTclTxt("/nonexistent/dir/x.txt"), 0);
    EXPECT_EQ(messages, std::vector<std::string>{"Failed to open /nonexistent/dir/x.txt file!"});
    EXPECT_EQ(frame.Console()->CleanScreen(), 1);
    EXPECT_TRUE(Text().isEmpty());
}

namespace {
// testsignal sets the event; the starts after the first wait for the gate
// before they take lines.
AEvent g_signal{AEvent::ManualReset, false};
// Manual reset keeps the gate open once it is set, so a start that reaches it later passes
// straight through until GatedStarts closes it again.
AEvent g_gate{AEvent::ManualReset, false};
// Atomic because the interpreter threads count it up while the test's thread sets it back.
std::atomic<int> g_starts{0};

// Tells the test that a script has got this far without going through the message queue, so the
// messages sent before it can still be waiting there.
int TestSignal(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]) {
    g_signal.Set();
    return TCL_OK;
}

// Puts the shared events and the counter back before the frame starts its first thread, since they
// outlive a single test. The first start makes the counter 1 and goes on; the second makes it 2
// and waits at the gate, for 30 seconds at most.
TclThreadOptions GatedStarts() {
    g_signal.Reset();
    g_gate.Reset();
    g_starts = 0;
    TclThreadOptions o;
    o.onInterpReady = [](Tcl_Interp* interp) {
        Tcl_CreateObjCommand(interp, "testsignal", TestSignal, nullptr, nullptr);
        if (++g_starts > 1)
            g_gate.Wait(30000);
    };
    return o;
}

class CTclConsoleResetTest : public testing::Test {
protected:
    ~CTclConsoleResetTest() override {
        // A start still held at the gate must be let go before the reset, or its thread would sit
        // in the wait while the fixture is taken down.
        g_gate.Set();
        ScriptorState::Instance().Reset();
    }
    QString Text() const { return frame.Console()->Edit()->toPlainText(); }
    // Gives up after 3000 turns of up to 10 ms, about 30 seconds, so a missing prompt fails the
    // test instead of hanging it. The condition is read once more at the end to count the last
    // pump.
    bool PumpUntil(const std::function<bool()>& done) {
        for (int turns = 0; !done() && turns < 3000; ++turns)
            MessageQueue::Main().WaitAndPump(10);
        return done();
    }
    bool Prompted() const { return Text().endsWith("TCL>") && doc.idle == 1; }

    CTclDocument doc;
    CTclMDISpChild frame{doc, GatedStarts()};
};
} // namespace

TEST_F(CTclConsoleResetTest, ALineTypedRightAfterAResetRunsInTheNewInterpreter) {
    ASSERT_TRUE(PumpUntil([&] { return Prompted(); }));
    // The old thread's prompt is still on its way when the reset comes.
    doc.RunTclCommand("ShowPrompt; testsignal; gets stdin", 1, 0);
    // Waits on the event without pumping, so the old thread's messages stay queued. The gets that
    // follows testsignal keeps that thread busy until the reset.
    ASSERT_TRUE(g_signal.Wait(30000));
    doc.OnTclReset();
    // Delivers the old thread's messages while the new interpreter is held at the gate. A prompt
    // left over from the old one must not make the console lose the line typed next.
    MessageQueue::Main().Pump();
    frame.Console()->Model().SubmitCommand("set typed 17", false, false);
    g_gate.Set();
    EXPECT_TRUE(PumpUntil([&] { return Text().contains("\n17\nTCL>"); })) << Text().toStdString();
}

TEST_F(CTclConsoleResetTest, TheLastOutputBeforeAResetIsShown) {
    ASSERT_TRUE(PumpUntil([&] { return Prompted(); }));
    // This test needs no held start, so the gate is opened before the reset.
    g_gate.Set();
    // The second puts ends without a line break, so the text also has to appear when no complete
    // line follows it.
    doc.RunTclCommand("puts whole; puts -nonewline partial; testsignal; gets stdin", 1, 0);
    ASSERT_TRUE(g_signal.Wait(30000));
    doc.OnTclReset();
    ASSERT_TRUE(PumpUntil([&] { return Prompted(); }));
    const QString text = Text();
    EXPECT_TRUE(text.contains("whole\npartial")) << text.toStdString();
    // The last start banner belongs to the new interpreter, so the old one's output has to stand
    // above it.
    EXPECT_LT(text.indexOf("partial"), text.lastIndexOf("Start TCL Console")) << text.toStdString();
}
