/*
 * Checks what closing the main window does in each state and in which order. A fake host logs the
 * calls that the closer makes and changes its state when told to disconnect or stop a replay. The
 * closer asks about saving, makes sure no search runs, saves the workspace, ends the current
 * activity and then closes the tool windows. Either of the first two steps can stop the close
 * before anything is written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "MainFrameClose.h"

namespace {

class FakeCloseHost : public MainFrameCloseHost {
public:
    bool HasDocument() const override { return document; }
    LiveState State() const override { return state; }
    int PromptSaveModified() override {
        calls.push_back("prompt");
        if (onPrompt) {
            // The callback is taken out before it runs, so a nested prompt could not call it again
            // without end. The explicit null is needed because a moved-from std::function may
            // still hold something.
            auto once = std::move(onPrompt);
            onPrompt = nullptr;
            once();
        }
        return promptAnswer;
    }
    bool CheckSearchThreadIdle() override {
        calls.push_back("search idle?");
        return searchIdle;
    }
    void SaveDefaultWorkspace(const std::string& path) override { calls.push_back("save " + path); }
    void StopValidation() override { calls.push_back("stop validation"); }
    void Disconnect() override {
        calls.push_back("disconnect");
        // With disconnects false the state stays Connected, which stands for a disconnect that
        // hangs; the wait below then reports a time-out.
        if (disconnects)
            state = LiveState::Disconnected;
    }
    void StopReplay() override {
        calls.push_back("stop replay");
        state = LiveState::ReplayReady;
    }
    // Nothing really waits. The state has already changed or never will, so the answer is known at
    // once; only a positive time-out is insisted on.
    bool WaitWhileState(LiveState from, int timeoutMs) override {
        EXPECT_GT(timeoutMs, 0);
        calls.push_back(state == from ? "wait timed out" : "wait done");
        return state != from;
    }
    bool IsReplayDialogOpen() const override { return replayDialog; }
    void CloseReplayDialog() override { calls.push_back("close replay dialog"); }
    bool IsGpsForwardedToVcom() const override { return vcom; }
    void VcomStopDriver() override { calls.push_back("vcom stop"); }
    void CloseToolWindows() override { calls.push_back("close tools"); }
    bool IsHubRegistrationOn() const override { return hub; }
    void UnregisterFromHub() override { calls.push_back("unregister"); }

    bool document = true;
    LiveState state = LiveState::ModeReady;
    int promptAnswer = 1;
    bool searchIdle = true;
    bool disconnects = true;
    bool replayDialog = false;
    bool vcom = false;
    bool hub = false;
    std::function<void()> onPrompt;
    std::vector<std::string> calls;
};

const char* const kOnline = "save Workspace/!Default_online.csw";
const char* const kOffline = "save Workspace/!Default_offline.csw";

// Of the states in this table only LogOpen saves the offline workspace. Disconnecting and stopping
// a replay are followed by a wait, stopping a validation is not. A wait that times out still lets
// the window close.
TEST(MainFrameClose, Table) {
    const struct {
        const char* title;
        LiveState state;
        int answer;
        bool searchIdle;
        bool disconnects;
        bool closes;
        std::vector<std::string> calls;
    } cases[] = {
        {"state 3 disconnects first", LiveState::Connected, 1, true, true, true,
         {"prompt", "search idle?", kOnline, "disconnect", "wait done", "close tools"}},
        {"a disconnect that hangs is waited for only so long", LiveState::Connected, 1, true, false, true,
         {"prompt", "search idle?", kOnline, "disconnect", "wait timed out", "close tools"}},
        {"state 2 writes the offline workspace", LiveState::LogOpen, 1, true, true, true,
         {"prompt", "search idle?", kOffline, "close tools"}},
        {"state 4 stops the validation", LiveState::Validating, 1, true, true, true,
         {"prompt", "search idle?", kOnline, "stop validation", "close tools"}},
        {"replay stops", LiveState::Replaying, 1, true, true, true,
         {"prompt", "search idle?", kOnline, "stop replay", "wait done", "close tools"}},
        {"cancel keeps the window and writes nothing", LiveState::LogOpen, 0, true, true, false, {"prompt"}},
        {"a running search keeps the window and writes nothing", LiveState::LogOpen, 1, false, true, false,
         {"prompt", "search idle?"}},
    };
    for (const auto& c : cases) {
        FakeCloseHost host;
        host.state = c.state;
        host.promptAnswer = c.answer;
        host.searchIdle = c.searchIdle;
        host.disconnects = c.disconnects;
        MainFrameClose closer(host);
        EXPECT_EQ(closer.OnClose(), c.closes) << c.title;
        EXPECT_EQ(host.calls, c.calls) << c.title;
        // The closing mark must be cleared on the refused paths too, or a later attempt to close
        // would be ignored.
        EXPECT_FALSE(closer.IsClosing()) << c.title;
    }
}

TEST(MainFrameClose, SecondCloseDuringTheSaveQuestionIsIgnored) {
    FakeCloseHost host;
    MainFrameClose closer(host);
    bool inner = true;
    // Closes again from inside the prompt, while the outer OnClose is still running. Since inner
    // starts as true, the check below also proves that this callback ran.
    host.onPrompt = [&] { inner = closer.OnClose(); };
    EXPECT_TRUE(closer.OnClose());
    EXPECT_FALSE(inner);
    // One prompt and one save show that the nested call did no work of its own.
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "prompt"), 1);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), kOnline), 1);
}

TEST(MainFrameClose, NoDocumentClosesAtOnceAndBatchSkipsTheQuestion) {
    FakeCloseHost host;
    host.document = false;
    MainFrameClose closer(host);
    EXPECT_TRUE(closer.OnClose());
    EXPECT_TRUE(host.calls.empty());

    FakeCloseHost batch;
    // With all three switched on, the optional steps show their places: the replay dialog and the
    // driver go before the tool windows, the hub registration after them.
    batch.replayDialog = batch.vcom = batch.hub = true;
    MainFrameClose batchCloser(batch);
    // Skips only the question; the search check still comes first.
    batchCloser.SetNoSaveQuestion(true);
    EXPECT_TRUE(batchCloser.OnClose());
    const std::vector<std::string> expected = {"search idle?", kOnline, "close replay dialog", "vcom stop",
                                               "close tools", "unregister"};
    EXPECT_EQ(batch.calls, expected);
}

} // namespace
