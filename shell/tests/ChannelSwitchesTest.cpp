// The side-channel switches of the main frame on a document's real channels
// (listening on loopback ports the system chooses), with the user's answers
// and the target's KDWP answer faked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChannelSwitches.h"
#include "ConsoleDocHost.h"
#include "CtiChannel.h"
#include "DocChannels.h"
#include "KdwpChannel.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "VirtualChannels.h"

namespace {

// Writes each request as one line of text in calls, so a test can compare what was asked and in
// which order. The answers come from the fields, which a test sets before it uses a switch.
struct FakeSwitchHost : ChannelSwitchHost {
    bool portAccepted = true;
    uint32_t portAnswer = 0; // the system's choice
    bool ok = false;
    bool kdwpSent = true;
    int kdwpStatus = 0;
    std::vector<std::string> calls;

    bool AskPort(uint32_t& port) override {
        calls.push_back("port " + std::to_string(port));
        // A cancelled question leaves the caller's port as it was.
        if (portAccepted)
            port = portAnswer;
        return portAccepted;
    }
    bool AskOkCancel(const std::string& text, const std::string& caption) override {
        // Caption and text are joined here, which is why the expected questions name the channel
        // twice: once from the caption and once from the text.
        calls.push_back("ask " + caption + ": " + text);
        return ok;
    }
    void ShowMessage(const std::string& text) override { calls.push_back("box " + text); }
    // Two results are kept apart: the return value says whether the control was sent, and status
    // carries the target's answer.
    bool SendKdwpControl(CLumbrixDoc&, int control, int* status) override {
        calls.push_back("kdwp " + std::to_string(control));
        *status = kdwpStatus;
        return kdwpSent;
    }
    void PostChannelStatus(uintptr_t kind, intptr_t index) override {
        calls.push_back("post " + std::to_string(kind) + " " + std::to_string(index));
    }
};

class ChannelSwitchesTest : public ::testing::Test {
protected:
    void SetUp() override { docHost.quiet = true; }
    // Closes every channel a test may have left open while doc still exists. Channels a test never
    // opened are closed as well, so closing must also work on those.
    void TearDown() override {
        doc.CloseKdwpChannel();
        doc.CloseCtiChannel();
        for (uint8_t i : {DocChannels::kGps, DocChannels::kGdb, DocChannels::kAst})
            doc.Channels().CloseVirtualChannel(i);
    }
    // Covers the channels reached by index only; KDWP and CTI have their own objects and states,
    // which the tests read directly.
    int State(int index) { return doc.Channels().Channel(index)->GetState(); }

    // The order is needed: doc refers to docHost and switches to host, so both hosts are built
    // first and destroyed last.
    ConsoleDocHost docHost;
    CLumbrixDoc doc{docHost};
    FakeSwitchHost host;
    ChannelSwitches switches{host};
};

TEST_F(ChannelSwitchesTest, VirtualChannelsOpenOnTheirPortAndCloseOnlyOnOk) {
    // Ties a menu command to its channel index and to the full line the fake records when closing
    // is asked.
    struct Row {
        int command;
        int index;
        const char* question;
    };
    const std::vector<Row> rows = {
        {kCmdGpsChannel, 0, "ask GPS Channel: GPS Channel: Are you sure to close current GPS Channel?"},
        {kCmdGdbChannel, 3, "ask GDB Channel: GDB Channel: Are you sure to close current GDB Channel?"},
        {kCmdAstChannel, 4, "ask AST Channel: AST Channel: Are you sure to close current AST Channel?"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        const int index = ChannelSwitches::ChannelOfCommand(row.command);
        ASSERT_EQ(index, row.index);
        // Read before the switch is used, since this is the port the question must offer.
        const int defaultPort = doc.Channels().Channel(index)->Port();
        // Closed: the port is asked (with the channel's own), then it listens.
        host.calls.clear();
        switches.OnVirtualChannel(&doc, index);
        // Opening asks for the port and nothing else; an exact match also rules out a closing
        // question.
        EXPECT_EQ(host.calls, std::vector<std::string>{"port " + std::to_string(defaultPort)});
        EXPECT_EQ(State(index), VirtualChannel_Socket::kListening);
        // The fake answers port 0, so a number other than 0 here shows that the system chose a
        // port and the channel took it.
        EXPECT_NE(doc.Channels().Channel(index)->BoundPort(), 0);
        // Open: Cancel keeps it open.
        host.calls.clear();
        host.ok = false;
        switches.OnVirtualChannel(&doc, index);
        EXPECT_EQ(host.calls, std::vector<std::string>{row.question});
        EXPECT_EQ(State(index), VirtualChannel_Socket::kListening);
        // OK closes it.
        host.ok = true;
        // The same call now closes, because the channel's state, not the command, decides between
        // opening and closing.
        switches.OnVirtualChannel(&doc, index);
        EXPECT_EQ(State(index), VirtualChannel_Socket::kClosed);
        host.ok = false;
    }
}

TEST_F(ChannelSwitchesTest, CancelledPortLeavesTheChannelClosed) {
    host.portAccepted = false;
    switches.OnVirtualChannel(&doc, DocChannels::kGps);
    EXPECT_EQ(State(DocChannels::kGps), VirtualChannel_Socket::kClosed);
    switches.OnKdwpChannelOn(&doc);
    EXPECT_EQ(doc.Channels().Kdwp().GetState(), KdwpChannel::kNoConnection);
    // Exactly two entries: both ports were asked, and no KDWP control was sent after the cancelled
    // one.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"port 7005", "port " + std::to_string(doc.KdwpPort())}));
}

TEST_F(ChannelSwitchesTest, ChannelBeyondTheListOnlyPostsTheStatus) {
    // kChannelCount is the first index past the end. No port is asked, and the posted index is 0,
    // not the one passed in.
    switches.OnVirtualChannel(&doc, DocChannels::kChannelCount);
    EXPECT_EQ(host.calls, std::vector<std::string>{"post 1 0"});
}

TEST_F(ChannelSwitchesTest, KdwpSwitchOnAListeningChannelSendsOnlyTheControl) {
    switches.OnKdwpChannelOn(&doc);
    ASSERT_EQ(doc.Channels().Kdwp().GetState(), KdwpChannel::kListening);
    // Two calls are expected: the port question and then control 1, which goes out after the port
    // has been accepted.
    EXPECT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls.back(), "kdwp 1");
    const int bound = doc.KdwpPort();

    host.calls.clear();
    // The channel already listens, so no port is asked and the socket is not opened again; the
    // unchanged port below confirms it.
    switches.OnKdwpChannelOn(&doc);
    EXPECT_EQ(host.calls, std::vector<std::string>{"kdwp 1"});
    EXPECT_EQ(doc.Channels().Kdwp().GetState(), KdwpChannel::kListening);
    EXPECT_EQ(doc.KdwpPort(), bound);

    // A refused control is reported; the channel stays as it is.
    host.calls.clear();
    // kdwpSent is still true, so the status of 2 alone must bring up the message.
    host.kdwpStatus = 2;
    switches.OnKdwpChannelOn(&doc);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"kdwp 1", std::string("box ") +
                                                                    ChannelSwitches::kKdwpControlFailedText}));
    EXPECT_EQ(doc.Channels().Kdwp().GetState(), KdwpChannel::kListening);
}

TEST_F(ChannelSwitchesTest, KdwpOffAsksOnlyForAnOpenChannel) {
    // The channel was never opened: the question is left out, but the control is still sent.
    switches.OnKdwpChannelOff(&doc);
    EXPECT_EQ(host.calls, std::vector<std::string>{"kdwp 1"});
    switches.OnKdwpChannelOn(&doc);
    host.calls.clear();
    host.ok = false;
    // Cancel stops the whole action, so the question is the only entry and no control follows.
    switches.OnKdwpChannelOff(&doc);
    EXPECT_EQ(host.calls, std::vector<std::string>{std::string("ask KDWP Channel: ") +
                                                   ChannelSwitches::kKdwpCloseQuestion});
    EXPECT_EQ(doc.Channels().Kdwp().GetState(), KdwpChannel::kListening);
    host.ok = true;
    switches.OnKdwpChannelOff(&doc);
    EXPECT_EQ(doc.Channels().Kdwp().GetState(), KdwpChannel::kNoConnection);
    // The control is the last entry, after the question, and has the same number 1 as when
    // switching on.
    EXPECT_EQ(host.calls.back(), "kdwp 1");
}

TEST_F(ChannelSwitchesTest, CtiOpensOnItsPortAndClosesOnlyOnOk) {
    switches.OnCtiChannel(&doc);
    // Only tells open from closed, without requiring one particular open state.
    EXPECT_NE(doc.Channels().Cti().GetState(), CtiChannel::kNoConnection);
    host.ok = false;
    switches.OnCtiChannel(&doc);
    EXPECT_NE(doc.Channels().Cti().GetState(), CtiChannel::kNoConnection);
    host.ok = true;
    switches.OnCtiChannel(&doc);
    EXPECT_EQ(doc.Channels().Cti().GetState(), CtiChannel::kNoConnection);
    // The question is the last entry, so closing CTI sends no control afterwards, unlike KDWP.
    EXPECT_EQ(host.calls.back(), std::string("ask CTI Channel: ") + ChannelSwitches::kCtiCloseQuestion);
}

// Each switch must return before it asks or sends anything when there is no document.
TEST_F(ChannelSwitchesTest, NothingWithoutADocument) {
    switches.OnKdwpChannelOn(nullptr);
    switches.OnKdwpChannelOff(nullptr);
    switches.OnCtiChannel(nullptr);
    switches.OnVirtualChannel(nullptr, DocChannels::kGps);
    EXPECT_TRUE(host.calls.empty());
    // CTI has its own handler and is not in the indexed list, so its command maps to -1.
    EXPECT_EQ(ChannelSwitches::ChannelOfCommand(kCmdCtiChannel), -1);
}

} // namespace
