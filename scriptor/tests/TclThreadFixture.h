/*
 * Gives tests a live Tcl console without a window. The Tcl thread announces output and prompts as
 * messages on the fixture's queue; the receiver handles them while the test pumps, fetches the
 * text from the thread and counts the prompts. That count is how a test knows that a line has
 * ended. Start has to come before Run, and TearDown ends the thread before it resets the shared
 * ScriptorState.
 */
#pragma once
// A Tcl thread whose console is a recording receiver on the test's own
// message queue: Run queues a line and pumps until its prompt comes.
#include <gtest/gtest.h>
#include <tcl.h>

#include <memory>
#include <string>
#include <vector>

#include "MessageSink.h"
#include "ScriptorState.h"
#include "TclConsoleMessages.h"
#include "TclThread.h"

class RecordingConsole : public MessageReceiver {
public:
    explicit RecordingConsole(MessageQueue* queue) : MessageReceiver(queue) {}
    ~RecordingConsole() override { DetachReceiver(); }
    void OnMessage(WindowMessage& m) override {
        if (m.id == TclConsoleMessage::kStdout || m.id == TclConsoleMessage::kPrompt) {
            if (thread)
                for (const std::string& s : thread->TakeOutput())
                    output += s;
            if (m.id == TclConsoleMessage::kPrompt)
                ++prompts;
        } else if (m.id == TclConsoleMessage::kShowMessage) {
            messages.push_back(*static_cast<std::string*>(m.payload.Get()));
        } else if (m.id == TclConsoleMessage::kShowErrorFile) {
            errors.push_back(*static_cast<SourceErrorPayload*>(m.payload.Get()));
        }
    }
    TclThread* thread = nullptr;
    std::string output;
    int prompts = 0;
    std::vector<std::string> messages;
    std::vector<SourceErrorPayload> errors;
};

class TclThreadFixture : public testing::Test {
protected:
    void TearDown() override {
        thread.reset();
        ScriptorState::Instance().Reset();
    }
    void Start(TclThreadOptions options = {}) {
        thread = std::make_unique<TclThread>(console.Ref(), std::move(options));
        // Set before the thread starts, because without this pointer the receiver leaves the
        // output unfetched.
        console.thread = thread.get();
        ASSERT_TRUE(thread->Start());
        // The count is absolute: a test that calls Start again must first set console.prompts back
        // to 0, or this returns at once.
        WaitPrompts(1);
    }
    // Has no time limit, so it is only for lines that are sure to give a prompt.
    void WaitPrompts(int count) {
        while (console.prompts < count)
            queue.WaitAndPump(-1);
    }
    // The output of one command line (up to its prompt).
    std::string Run(const std::string& line) {
        const int prompts = console.prompts;
        const size_t from = console.output.size();
        thread->PushCommand(line);
        WaitPrompts(prompts + 1);
        return console.output.substr(from);
    }

    MessageQueue queue;
    RecordingConsole console{&queue};
    std::unique_ptr<TclThread> thread;
};
