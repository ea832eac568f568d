// The relay service's command protocol, against replies queued on a local
// message socket before each call.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "MailrunInterface.h"

namespace {

class MailrunInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SOCK_SEQPACKET keeps message boundaries: one send is one reply and one recv returns one
        // command. On a stream socket two queued replies would run together.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds_), 0);
        iface_.SetPipe(fds_[0]);
    }
    void TearDown() override {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    // Replies the service gives, in order.
    void Replies(const std::vector<std::string>& replies) {
        // The replies wait in the socket buffer before the command is sent, so a test needs no
        // second thread to play the service.
        for (const std::string& r : replies)
            ASSERT_EQ(::send(fds_[1], r.data(), r.size(), 0), static_cast<ssize_t>(r.size()));
    }
    // The commands written so far.
    std::vector<std::string> Commands() {
        std::vector<std::string> out;
        char buffer[2048];
        ssize_t n;
        // MSG_DONTWAIT makes recv return -1 once the queue is empty, which ends the loop. Reading
        // also consumes, so a later call returns just the commands written since this one.
        while ((n = ::recv(fds_[1], buffer, sizeof buffer, MSG_DONTWAIT)) >= 0)
            out.emplace_back(buffer, static_cast<size_t>(n));
        return out;
    }

    // If SetUp fails, TearDown still runs, and closing -1 does nothing but return an error.
    int fds_[2] = {-1, -1};
    MailrunInterface iface_;
};

TEST_F(MailrunInterfaceTest, RepliesAreCheckedAndStripped) {
    // A good reply ends in "OK", which is cut off once: "okOK" gives "ok". Leading messages from
    // '+' to '$' are dropped, also several in a row. A '+' without its '$' fails the command
    // although the ending was good, and "K" is shorter than the ending it is checked for.
    const struct {
        std::string reply;
        bool ok;
        std::string out;
    } cases[] = {
        {"OK", true, ""},
        {"+session_start$SESSION_RESUMEOK", true, "SESSION_RESUME"},
        {"+a$+b$answerOK", true, "answer"},
        {"+no end OK", false, "+no end "},
        {"ERROR", false, "ERROR"},
        {"K", false, "K"},
        {"okOK", true, "ok"},
    };
    for (const auto& c : cases) {
        Replies({c.reply});
        std::string out;
        EXPECT_EQ(iface_.SendCommand("Set Mailrun Query=session", out), c.ok) << c.reply;
        EXPECT_EQ(out, c.out) << c.reply;
        EXPECT_EQ(Commands(), std::vector<std::string>{"Set Mailrun Query=session"});
    }
    Replies({"ERROR"});
    std::string out;
    EXPECT_FALSE(iface_.SendCommand("disconnect 4", out));
    EXPECT_EQ(iface_.LastReason(), "Response of \"disconnect 4\" from pipe is not OK!\nResponse: ERROR");
    // This reply does end in "OK", so the reason names the unfinished message and not the missing
    // ending.
    Replies({"+unterminatedOK"});
    EXPECT_FALSE(iface_.SendCommand("x", out));
    EXPECT_EQ(iface_.LastReason(), "Receive a wrong unsolicited msg!");
}

TEST_F(MailrunInterfaceTest, EmptyReadsAreRetriedFiveTimes) {
    // Five empty reads use up the five retries and the sixth read gets the answer. With six empty
    // reads below, the command gives up before it reaches "lateOK".
    Replies({"", "", "", "", "", "fiveOK"});
    std::string out;
    EXPECT_TRUE(iface_.SendCommand("a", out));
    EXPECT_EQ(out, "five");
    Replies({"", "", "", "", "", "", "lateOK"});
    EXPECT_FALSE(iface_.SendCommand("b", out));
    EXPECT_EQ(iface_.LastReason(),
              "The number of retry times exceeds 5! Fail to read response of \"b\" from pipe!");
}

TEST_F(MailrunInterfaceTest, FailsWithoutPipeOrWhenThePipeIsGone) {
    MailrunInterface none;
    std::string out;
    EXPECT_FALSE(none.SendCommand("Set Mailrun Query=session", out));
    ::close(fds_[1]);
    // Without a fresh descriptor here TearDown would close the old number a second time, and by
    // then it may belong to another socket.
    fds_[1] = ::dup(fds_[0]); // keep TearDown simple
    int other[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, other), 0);
    ::close(other[1]);
    // The other end is closed already, so the command fails at the write and the reason differs
    // from that of a missing reply.
    iface_.SetPipe(other[0]);
    EXPECT_FALSE(iface_.SendCommand("get 3 DccConfigAddr", out));
    EXPECT_EQ(iface_.LastReason(), "Fail to write command \"get 3 DccConfigAddr\" to pipe!");
    ::close(other[0]);
}

// A reply that comes after its command gave up must not pass for the reply
// of the next command (a wrong target address or channel id would follow).
TEST_F(MailrunInterfaceTest, AReplyThatCameTooLateIsNeverTakenForTheNextOne) {
    iface_.SetReplyTimeoutMs(20); // no reply is queued: the wait runs out on any machine
    std::string out;
    EXPECT_FALSE(iface_.SendCommand("ReadTargetMemory sib1 address=4108", out));
    EXPECT_EQ(iface_.LastReason(),
              "Fail to read response of \"ReadTargetMemory sib1 address=4108\" from pipe!");
    // Were the second command sent, it would read 609524412 as the word at 4112. The call has to
    // fail before it writes, which is why Commands() below shows just the first command.
    Replies({"609524412OK", "77OK"}); // the late reply, then one meant for the next command
    out.clear();
    EXPECT_FALSE(iface_.SendCommand("ReadTargetMemory sib1 address=4112", out));
    EXPECT_EQ(out, "");
    EXPECT_EQ(Commands(), std::vector<std::string>{"ReadTargetMemory sib1 address=4108"})
        << "nothing is sent on a pipe out of step";

    // A pipe handed over again is used again.
    int fresh[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fresh), 0);
    ASSERT_EQ(::send(fresh[1], "5OK", 3, 0), 3);
    // SetPipe also ends the out-of-step state that the timeout left behind; without that the next
    // command would be refused on the new pipe too.
    iface_.SetPipe(fresh[0]);
    EXPECT_TRUE(iface_.SendCommand("get 3 DccConfigAddr", out));
    EXPECT_EQ(out, "5");
    ::close(fresh[0]);
    ::close(fresh[1]);
}

TEST_F(MailrunInterfaceTest, CommandTexts) {
    std::string answer;
    // There is one reply per command, not per call: OpenLosslessSharedMemory sends two commands,
    // so the twelve calls below use thirteen replies. The answers with content must stay level
    // with the calls that check them, so a new call needs its reply at the same place in this
    // list.
    Replies({" 7\nOK", "3\nOK", "OK", "OK", "OK", "OK", "OK", "OK", "OK", "OK", "OK", "+x$SESSION_STARTOK",
             "OK"});
    EXPECT_TRUE(iface_.EnumDccChannel("DCC_ARM11_0", answer));
    EXPECT_EQ(answer, "7");
    EXPECT_TRUE(iface_.EnumTraceChannel("TRACE_LMU_MDARM", answer));
    EXPECT_EQ(answer, "3");
    EXPECT_TRUE(iface_.Set("3", "loggingmode=online", answer));
    EXPECT_TRUE(iface_.Close("LUMBRIX_DCC_ARM", true, answer));
    EXPECT_TRUE(iface_.Close("LUMBRIX_TRC_0", false, answer));
    EXPECT_TRUE(iface_.SetUnsolicitedMsgLevel("All"));
    EXPECT_TRUE(iface_.Disconnect("7"));
    EXPECT_TRUE(iface_.OpenDccPipe("DCC_ARM11_0", "LUMBRIX_DCC_ARM", "7", 65536, 4));
    EXPECT_EQ(iface_.DccSettings().description, "DCC_ARM11_0");
    EXPECT_TRUE(iface_.OpenLosslessSharedMemory("TRACE_LMU_MDARM,TRACE_LMU_FCORE4", "LUMBRIX_TRC_0", "3,5",
                                                300, 100000));
    EXPECT_EQ(iface_.MemorySettings().channels, "3,5");
    EXPECT_TRUE(iface_.Enum("X", "y=z", answer));
    EXPECT_TRUE(iface_.QuerySession(answer));
    EXPECT_EQ(answer, "SESSION_START");
    EXPECT_TRUE(iface_.SetQuery("version", answer));
    EXPECT_EQ(Commands(),
              (std::vector<std::string>{
                  "Enum DCChannel description=DCC_ARM11_0",
                  "Enum TraceChannel description=TRACE_LMU_MDARM",
                  "Set 3 loggingmode=online",
                  "Close LUMBRIX_DCC_ARM bypass=ownershipchecking",
                  "Close LUMBRIX_TRC_0",
                  "Set Mailrun UnsolicitedMsgLevel=All",
                  "disconnect 7",
                  "CreatePipe LUMBRIX_DCC_ARM Channel=7 BlockSize=65536 QueueLen=4",
                  "CreateLosslessSharedMemory LUMBRIX_TRC_0 Channel=3,5 BlockSize=300 QueueLen=100000",
                  "tcc_tracereader_internal sib1 mode=1 attribute=0",
                  "Enum X y=z",
                  "Set Mailrun Query=session",
                  "Set Mailrun Query=version",
              }));
    // The second command of the shared memory follows only a good first one.
    Replies({"ERROR"});
    EXPECT_FALSE(iface_.OpenLosslessSharedMemory("A", "LUMBRIX_TRC_1", "3", 300, 10));
    EXPECT_EQ(Commands(),
              std::vector<std::string>{
                  "CreateLosslessSharedMemory LUMBRIX_TRC_1 Channel=3 BlockSize=300 QueueLen=10"});
}

// Texts from the settings become words of a command: one with a blank or a
// line break would add words or end the command early at the service.
TEST_F(MailrunInterfaceTest, TextsWithBlanksOrLineBreaksAreRefusedBeforeSending) {
    std::string answer;
    // Blank, line feed, tab, empty text and carriage return. The empty one is refused because the
    // command would lack a word and the next one would move into its place.
    const std::string bad[] = {"DCC ARM", "DCC\nClose X", "tab\there", "", "cr\r"};
    for (const std::string& b : bad) {
        EXPECT_FALSE(iface_.EnumDccChannel(b, answer)) << b;
        EXPECT_FALSE(iface_.Close(b, false, answer)) << b;
        EXPECT_FALSE(iface_.OpenDccPipe("DCC", b, "7", 1, 1)) << b;
        EXPECT_FALSE(iface_.OpenLosslessSharedMemory("D", b, "3", 1, 1)) << b;
        EXPECT_FALSE(iface_.Set(b, "loggingmode=online", answer)) << b;
        EXPECT_FALSE(iface_.ConnectDcc(b)) << b;
    }
    // No reply was queued, so a text that slipped through would show up here as a command.
    EXPECT_TRUE(Commands().empty()) << "nothing reached the service";
    EXPECT_FALSE(IsMailrunCommandWord("a b"));
    EXPECT_TRUE(IsMailrunCommandWord("TRACE_L2Copro_DPA_MAC,TRACE_L2Copro_UPA_RLC"));
    // Blanks and line breaks at the ends are removed, and a line break inside becomes one blank.
    EXPECT_EQ(CleanMailrunAnswer("  12\n34 \n"), "12 34");
}

TEST(MailrunDecimal, OnlyDigitsWithin64Bits) {
    // UINT64_MAX is accepted and the number after it refused, so the parser has to notice the
    // overflow and not wrap to 0. A 1 behind a long run of zeros is refused as well: the length
    // counts, not just the value.
    const struct {
        const char* text;
        bool ok;
        uint64_t value;
    } cases[] = {
        {"0", true, 0},
        {"4108", true, 4108},
        {"18446744073709551615", true, UINT64_MAX},
        {"18446744073709551616", false, 0},
        {"99999999999999999999", false, 0},
        {"000000000000000000001", false, 0},
        {"", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"0x10", false, 0},
        {"12 ", false, 0},
    };
    for (const auto& c : cases) {
        // A refused text must leave the output alone, so 77 has to survive each failing row.
        uint64_t value = 77;
        EXPECT_EQ(ParseMailrunDecimal(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 77u) << c.text;
    }
}

TEST_F(MailrunInterfaceTest, ConnectDccSequence) {
    // The steps feed each other. The second reply, 4096, is a base address: the next reads go to
    // 4096 + 12 = 4108 and 4096 + 16 = 4112. The word at 4108 must be 609524412 or the sequence
    // stops after three commands, and the word at 4112, here 99, becomes the parameter of the
    // connect. SSIBERR_ALREADY_CONNECTED counts as success although it has no "OK" ending.
    const struct {
        const char* name;
        std::vector<std::string> replies;
        bool ok;
        size_t commands;
    } cases[] = {
        {"connected", {"0x80001000OK", "4096OK", "609524412OK", "99OK", "OK"}, true, 5},
        {"already connected",
         {"0x80001000OK", "4096OK", "609524412OK", "99OK", "SSIBERR_ALREADY_CONNECTED"},
         true,
         5},
        {"connect refused", {"0x80001000OK", "4096OK", "609524412OK", "99OK", "ERROR"}, false, 5},
        {"no configuration block", {"0x80001000OK", "4096OK", "12345OK"}, false, 3},
        {"address not decimal", {"0x80001000OK", "0x1000OK"}, false, 2},
        {"address with a blank", {"0x8000 1000OK"}, false, 1},
    };
    for (const auto& c : cases) {
        Replies(c.replies);
        EXPECT_EQ(iface_.ConnectDcc("7"), c.ok) << c.name;
        const std::vector<std::string> sent = Commands();
        EXPECT_EQ(sent.size(), c.commands) << c.name;
        const std::vector<std::string> all = {
            "get 7 DccConfigAddr", "ReadTargetMemory sib1 address=0x80001000 accesstype=2161836034",
            "ReadTargetMemory sib1 address=4108", "ReadTargetMemory sib1 address=4112", "connect 7 param=99"};
        // A failing row sends a leading part of the full sequence. Both bounds are needed because
        // the size check above does not stop the test when it fails.
        for (size_t i = 0; i < sent.size() && i < all.size(); ++i)
            EXPECT_EQ(sent[i], all[i]) << c.name;
    }
}

} // namespace
