// The message waits typed in the console, driven by primitives stored in a
// real PS record store (its new-record callback feeds the wait thread), on
// the sample target database.
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../../decoding/tests/StoreTestSupport.h"
#include "LogDatabaseBlock.h"
#include "LoggingDB.h"
#include "LumbrixTran.h"
#include "MsgInstanceList.h"
#include "TargetTypeDB.h"
#include "TclThreadFixture.h"

namespace {

class MessageWaitTest : public TclThreadFixture {
protected:
    void SetUp() override {
        ResetStoreGlobals();
        std::string error;
        ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, engine, &error)) << error;
        BindStore(store.GetPsDB(), log, kPsIndexSlot);
        auto h = std::make_shared<ScriptorHandOver>();
        h->engine = &engine;
        h->primaryDb = &engine.primaryDb;
        h->pcDb = &engine.secondaryDb;
        h->store = &store;
        ScriptorState::Instance().SetHandOver(h);
        ScriptorState::Instance().connected = true;
        TclThreadOptions options;
        options.onInterpReady = [](Tcl_Interp* interp) {
            Tcl_Eval(interp, "proc h args { lappend ::ran h; puts -nonewline (h) }; proc g args { lappend ::ran g; puts -nonewline (g) }");
        };
        Start(std::move(options));
        const EnumContent* messages = engine.primaryDb.GetMsgTypeEnum();
        ASSERT_NE(messages, nullptr);
        ASSERT_TRUE(messages->GetValue("MSG_ID_RRC_CONN_EST_REQ", req));
        ASSERT_TRUE(messages->GetValue("MSG_ID_RRC_CONN_EST_CNF", cnf));
    }
    void TearDown() override {
        TclThreadFixture::TearDown();
        InstanceStores::Instance().msg_inst_list.DeleteAll();
        ResetStoreGlobals();
    }
    // The result of a line, told apart from what the queued handler lines
    // print (each of them ends with a prompt of its own). Texts the line
    // printed to the console come before it.
    std::string Eval(const std::string& script) {
        const size_t from = console.output.size();
        thread->PushCommand("puts -nonewline \"<<[catch {" + script + "} r]|$r>>\"");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            const std::string out = console.output.substr(from);
            const size_t open = out.find("<<"), close = out.rfind(">>");
            if (open != std::string::npos && close != std::string::npos && close > open)
                return out.substr(0, open) + out.substr(open + 2, close - open - 2);
            if (std::chrono::steady_clock::now() > until)
                return "timed out: " + out;
            queue.WaitAndPump(50);
        }
    }
    // Stores a primitive; the store announces it to the waits.
    int64_t Store(int32_t msgId, uint32_t src = 1, std::vector<uint8_t> peer = {}) {
        PS_Trc_Prim r;
        r.kind = kPsPrimitive;
        r.msgId = static_cast<uint32_t>(msgId);
        r.srcModId = src;
        r.destModId = 2;
        r.sapId = 4;
        r.frameNumber = 77;
        const uint8_t local[] = {9, 8};
        r.SetLocalParam(local, 2);
        if (!peer.empty())
            r.SetPeerMsg(peer.data(), static_cast<uint16_t>(peer.size()));
        const int64_t index = store.GetPsDB().GetCount();
        EXPECT_TRUE(store.GetPsDB().StoreRecord(r, false));
        return index;
    }
    // Waits until the console shows text count times (from the start). A
    // handler prints "(h)" or "(g)" when it has run: a line queued while a
    // handler runs may run inside it, before its own commands.
    bool WaitForOutput(const std::string& text, int count = 1) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            int found = 0;
            for (size_t at = console.output.find(text); at != std::string::npos;
                 at = console.output.find(text, at + 1))
                ++found;
            if (found >= count)
                return true;
            if (std::chrono::steady_clock::now() > until)
                return false;
            queue.WaitAndPump(50);
        }
    }
    std::string Got(const std::string& condition, int64_t index) {
        return "Got " + condition + " (index: " + std::to_string(index) + ")\r\n";
    }

    TestLog log;
    LoggingDB store;
    LumbrixTran engine;
    int32_t req = 0;
    int32_t cnf = 0;
};

} // namespace

TEST_F(MessageWaitTest, ConditionsAndTheirSyntaxErrors) {
    const std::string syntax = "Condition Syntax Error! Usage: msgcode == MSGID_NAME\r\n";
    const struct {
        const char* expression;
        std::string result;
    } refused[] = {
        {"msgcode = MSG_ID_RRC_CONN_EST_REQ", "1|" + syntax + "Wait Expression Error!\r\n"},
        {"code == MSG_ID_RRC_CONN_EST_REQ", "1|" + syntax + "Wait Expression Error!\r\n"},
        {"msgcode == MSG_ID_NOPE", "1|MSG_ID_NOPE is an invalid Msg_ID Name\r\nWait Expression Error!\r\n"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(Eval(std::string("bwait {") + c.expression + "} h"), c.result) << c.expression;
    EXPECT_EQ(thread->WaitList().Count(), 0u);
    // Ids count from 1 in every interpreter, refused waits included.
    EXPECT_EQ(Eval("bwait {(msgcode == " + std::to_string(req) + ")} h"), "0|4");
    EXPECT_EQ(Eval("wait 0 {msgcode == MSG_ID_RRC_CONN_EST_REQ}"),
              "0|wait command: Time Out Happened....Stop Waiting\r\n");
    EXPECT_EQ(Eval("wait x {msgcode == 1}"), "1|Usage: wait <int-timeout> <expr>\r\n");
    EXPECT_EQ(Eval("killbwait 99"), "0|");
    EXPECT_EQ(Eval("killdwait 99"), "0|Killdwait: Invalid Wait Id\r\n");
    EXPECT_EQ(Eval("killcwait x"), "1|Usage: killcwait <id>\r\n");
    const int64_t i = Store(req);
    ASSERT_TRUE(WaitForOutput(Got(std::to_string(req), i)));
    ASSERT_TRUE(WaitForOutput("(h)"));
    EXPECT_EQ(Eval("checkmsg waitMsg" + std::to_string(req)), "0|1");
    EXPECT_EQ(Eval("dwait {msgcode == ANY} h"), "Use keyword ANY with dwait! Remeber to kill the dwait.\r\n0|6");
    const int64_t any = Store(cnf);
    ASSERT_TRUE(WaitForOutput(Got("MSG_ID_RRC_CONN_EST_CNF", any)));
    ASSERT_TRUE(WaitForOutput("(h)", 2));
    EXPECT_EQ(Eval("checkmsg waitMsgMSG_ID_RRC_CONN_EST_CNF_d"), "0|1");
}

TEST_F(MessageWaitTest, EitherOrBothAndTheInstancesTheyLeave) {
    EXPECT_EQ(Eval("bwait {msgcode == MSG_ID_RRC_CONN_EST_REQ || msgcode == MSG_ID_RRC_CONN_EST_CNF} h"), "0|1");
    EXPECT_EQ(Eval("bwait {msgcode == MSG_ID_RRC_CONN_EST_REQ && msgcode == MSG_ID_RRC_CONN_EST_CNF} g"), "0|2");
    const int64_t first = Store(cnf, 1, {0, 0, 0, 0, 1, 1, 0xA, 0xB, 0xC, 0xD});
    ASSERT_TRUE(WaitForOutput(Got("MSG_ID_RRC_CONN_EST_CNF", first)));
    ASSERT_TRUE(WaitForOutput("(h)"));
    EXPECT_EQ(Eval("set ::ran"), "0|h");
    const std::string name = "waitMsgMSG_ID_RRC_CONN_EST_CNF";
    EXPECT_EQ(Eval("getfldvalue " + name + " msg_id ilmessage"), "0|0x" + [&] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", cnf);
        return std::string(hex);
    }() + " ");
    EXPECT_EQ(Eval("getfldvalue " + name + " src_mod_id ilmessage"), "0|0x00000001 ");
    EXPECT_EQ(Eval("getfldvalue " + name + " local_params.no_local_params_ptr ilmessage"), "0|0x0002 ");
    // The peer buffer's header (6 bytes: one free byte before, one after)
    // and the free spaces are not part of the PDU.
    EXPECT_EQ(Eval("getfldvalue " + name + " peer_buff.no_peer_buff_ptr ilmessage"), "0|0x0002 ");
    EXPECT_EQ(Eval("getframenum " + name), "0|77");
    // "&&" of two different names never matches; its wait stays.
    EXPECT_EQ(thread->WaitList().Count(), 1u);
    EXPECT_EQ(Eval("killbwait 2"), "0|");
    EXPECT_EQ(thread->WaitList().Count(), 0u);
}

TEST_F(MessageWaitTest, KeptAndOrderedWaits) {
    // Two dwaits both fire for one record; two bwaits one per record, oldest first.
    EXPECT_EQ(Eval("dwait {msgcode == MSG_ID_RRC_CONN_EST_REQ} h; dwait {msgcode == MSG_ID_RRC_CONN_EST_REQ} g"),
              "0|2");
    const int64_t one = Store(req);
    ASSERT_TRUE(WaitForOutput(Got("MSG_ID_RRC_CONN_EST_REQ", one), 2));
    ASSERT_TRUE(WaitForOutput("(h)") && WaitForOutput("(g)"));
    // (a queued line may run inside the one queued before it)
    EXPECT_EQ(Eval("lsort $::ran"), "0|g h");
    EXPECT_EQ(Eval("killallwait; set ::ran {}; bwait {msgcode == MSG_ID_RRC_CONN_EST_REQ} h; "
                   "bwait {msgcode == MSG_ID_RRC_CONN_EST_REQ} g"),
              "0|4");
    const int64_t a = Store(req);
    ASSERT_TRUE(WaitForOutput(Got("MSG_ID_RRC_CONN_EST_REQ", a)));
    ASSERT_TRUE(WaitForOutput("(h)", 2));
    EXPECT_EQ(Eval("set ::ran"), "0|h");
    const int64_t b = Store(req);
    ASSERT_TRUE(WaitForOutput(Got("MSG_ID_RRC_CONN_EST_REQ", b)));
    ASSERT_TRUE(WaitForOutput("(g)", 2));
    EXPECT_EQ(Eval("set ::ran"), "0|h g");
    // cwait numbers its instances; xwait orders are global and restart
    // after killallwait.
    EXPECT_EQ(Eval("cwait {msgcode == MSG_ID_RRC_CONN_EST_CNF} h"), "0|5");
    const int64_t c1 = Store(cnf), c2 = Store(cnf);
    ASSERT_TRUE(WaitForOutput(Got("MSG_ID_RRC_CONN_EST_CNF", c2)));
    ASSERT_TRUE(WaitForOutput("(h)", 4));
    (void)c1;
    EXPECT_EQ(Eval("checkmsg waitMsgMSG_ID_RRC_CONN_EST_CNF_1; checkmsg waitMsgMSG_ID_RRC_CONN_EST_CNF_2"), "0|1");
    EXPECT_EQ(Eval("killcwait 5; xwait {msgcode == MSG_ID_RRC_CONN_EST_REQ} h; "
                   "xwait {msgcode == MSG_ID_RRC_CONN_EST_REQ} h"),
              "0|7");
    const int64_t x1 = Store(req), x2 = Store(req);
    ASSERT_TRUE(WaitForOutput("Got MSG_ID_RRC_CONN_EST_REQ (index: " + std::to_string(x2) +
                              ") (waited order: 2) \r\n"));
    ASSERT_TRUE(WaitForOutput("(h)", 6));
    (void)x1;
    EXPECT_EQ(Eval("xwait {msgcode == MSG_ID_RRC_CONN_EST_REQ} h; killallwait; "
                   "xwait {msgcode == MSG_ID_RRC_CONN_EST_REQ} h"),
              "0|9");
    const int64_t x3 = Store(req);
    ASSERT_TRUE(WaitForOutput("Got MSG_ID_RRC_CONN_EST_REQ (index: " + std::to_string(x3) +
                              ") (waited order: 1) \r\n"));
    ASSERT_TRUE(WaitForOutput("(h)", 7));
    EXPECT_EQ(Eval("checkmsg waitMsgMSG_ID_RRC_CONN_EST_REQ_1"), "0|1");
}

TEST_F(MessageWaitTest, UnexpectedOutputOfModulesUnderTest) {
    EXPECT_EQ(Eval("get_unexpected_output_msg_error"), "0|Error! Unexpected output message: ");
    EXPECT_EQ(Eval("enable_check_unexpected_output_msg x"),
              "1|\r\n Usage: enable_check_unexpected_output_msg [1|0]");
    EXPECT_EQ(Eval("enable_check_unexpected_output_msg 1; set_test_module 7,8,; "
                   "dwait {msgcode == MSG_ID_RRC_CONN_EST_CNF} h"),
              "0|1");
    const int64_t skipped = Store(req, 3);
    const int64_t unexpected = Store(req, 8);
    const int64_t expected = Store(cnf, 7);
    ASSERT_TRUE(WaitForOutput(Got("MSG_ID_RRC_CONN_EST_CNF", expected)));
    ASSERT_TRUE(WaitForOutput("(h)"));
    (void)skipped;
    EXPECT_EQ(Eval("check_unexpected_output_msg"), "0|-1");
    EXPECT_EQ(Eval("get_unexpected_output_msg_error"),
              "0|Error! Unexpected output message: MSG_ID_RRC_CONN_EST_REQ(" + std::to_string(unexpected) + ")");
    EXPECT_EQ(Eval("check_unexpected_output_msg"), "0|1");
}

// Peer buffers of any length and content: the PDU is read inside the bytes.
TEST_F(MessageWaitTest, HostilePeerBuffersStayInsideTheirBytes) {
    std::mt19937 random(94);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> peer(random() % 24);
        for (uint8_t& b : peer)
            b = static_cast<uint8_t>(random());
        PS_Trc_Prim r;
        r.kind = kPsPrimitive;
        r.msgId = static_cast<uint32_t>(req);
        if (!peer.empty())
            r.SetPeerMsg(peer.data(), static_cast<uint16_t>(peer.size()));
        if (round % 3 == 0)
            r.localLen = 40; // a length without its bytes
        thread->WaitList().AddWaitMsgToDB("waitMsgFuzz", r);
        std::lock_guard lock(InstanceStores::Instance().msg_inst_list.Mutex());
        MsgInstance* inst = InstanceStores::Instance().msg_inst_list.FindLocked("waitMsgFuzz");
        ASSERT_NE(inst, nullptr);
        ASSERT_EQ(inst->target_ptrs.size(), 2u);
        EXPECT_LE(inst->target_ptrs[1].data.size(), peer.size());
        EXPECT_EQ(inst->target_ptrs[1].data.size(), static_cast<size_t>(inst->target_ptrs[1].len));
        if (peer.size() <= 6) // no more than the header: no PDU
            EXPECT_EQ(inst->target_ptrs[1].len, 0) << peer.size();
    }
}

// A matched message replaces the instance of its name in one step: a
// console command or a dialog on another thread finds either the old or the
// new one, never none.
TEST_F(MessageWaitTest, AReplacedWaitMessageIsNeverMissingToAnotherThread) {
    PS_Trc_Prim r;
    r.kind = kPsPrimitive;
    r.msgId = static_cast<uint32_t>(req);
    const uint8_t local[] = {1, 2, 3};
    r.SetLocalParam(local, 3);
    MsgInstanceList& list = InstanceStores::Instance().msg_inst_list;
    thread->WaitList().AddWaitMsgToDB("waitMsgSwap", r);
    ASSERT_NE(list.GetDataLen("waitMsgSwap"), 0);
    std::atomic<bool> done{false};
    std::atomic<int> looks{0};
    std::thread matcher([&] {
        for (int i = 0; i < 2000; ++i) {
            // The other thread looks before the first replacement and within
            // every 100.
            const int seen = looks.load();
            while (i % 100 == 0 && looks.load() == seen)
                std::this_thread::yield();
            thread->WaitList().AddWaitMsgToDB("waitMsgSwap", r);
        }
        done = true;
    });
    int missing = 0;
    while (!done) {
        if (list.GetDataLen("waitMsgSwap") == 0)
            ++missing;
        ++looks;
    }
    matcher.join();
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(list.Names(), std::vector<std::string>{"waitMsgSwap"});
}

// Without "ilmessage" in the database the matched message is not stored:
// the wait thread posts its message box to the console (shown on the
// console's own thread) and the wait still counts as satisfied.
TEST_F(MessageWaitTest, AMissingIlmessageIsAPostedMessageBoxAndTheWaitIsSatisfied) {
    TargetTypeDB empty;
    auto h = std::make_shared<ScriptorHandOver>(*ScriptorState::Instance().HandOver());
    h->primaryDb = &empty;
    ScriptorState::Instance().SetHandOver(h);
    const size_t from = console.output.size();
    thread->PushCommand("puts -nonewline \"<<[catch {wait 30000 {msgcode == 5}} r]|$r>>\"");
    while (thread->WaitList().Count() == 0)
        queue.WaitAndPump(10);
    const int64_t index = Store(5);
    ASSERT_TRUE(WaitForOutput("<<0|>>"));
    EXPECT_EQ(console.output.substr(from), Got("5", index) + "<<0|>>");
    ASSERT_EQ(console.messages.size(), 1u);
    EXPECT_EQ(console.messages[0], "Fatal Error! Can't get the ilmessage structure.");
    EXPECT_EQ(InstanceStores::Instance().msg_inst_list.GetDataLen("waitMsg"), 0);
}

// A wait without limit (-1) ends when the thread is asked to stop, as the
// console's reset does.
TEST_F(MessageWaitTest, AWaitWithoutLimitEndsOnTheStop) {
    const size_t from = console.output.size();
    thread->PushCommand("wait -1 {msgcode == MSG_ID_RRC_CONN_EST_REQ}");
    while (thread->WaitList().Count() == 0)
        queue.WaitAndPump(10);
    thread->RequestStop();
    thread->Join();
    queue.Pump();
    EXPECT_EQ(console.output.substr(from), "Force to stop in wait command\r\n");
    EXPECT_FALSE(thread->WaitThreadRunning());
}

// Matching and storing a message keeps the lock order (TclWaitLock, the
// wait list, the instance store); the other way round is reported.
TEST_F(MessageWaitTest, MatchingKeepsTheLockOrder) {
    std::mutex mutex;
    std::vector<std::string> reports;
    const auto former = lock_order::SetViolationHandler([&](const std::string& text) {
        std::lock_guard lock(mutex);
        reports.push_back(text);
    });
    EXPECT_EQ(Eval("dwait {msgcode == ANY} g; bwait {msgcode == MSG_ID_RRC_CONN_EST_REQ} h"),
              "Use keyword ANY with dwait! Remeber to kill the dwait.\r\n0|2");
    const int64_t index = Store(req, 1, {0, 0, 0, 0, 1, 1, 0xA, 0xB, 0xC, 0xD});
    ASSERT_TRUE(WaitForOutput(Got("MSG_ID_RRC_CONN_EST_REQ", index), 2));
    ASSERT_TRUE(WaitForOutput("(h)") && WaitForOutput("(g)"));
    EXPECT_EQ(Eval("killallwait; checkmsg waitMsgMSG_ID_RRC_CONN_EST_REQ_d"), "0|1");
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(reports.empty()) << reports.front();
    }
    {
        // Locks of the same ranks (the real ones taken the wrong way round
        // would be a true inversion against the running wait thread).
        RankedMutex<std::recursive_mutex> storeLock{kInstanceStoreLockRank, "instance store"};
        RankedMutex<std::mutex> waitLock{kTclWaitLockRank, "TclWaitLock"};
        std::lock_guard store(storeLock);
        std::lock_guard wait(waitLock);
    }
    lock_order::SetViolationHandler(former);
    if (lock_order::kChecked) {
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], "lock order: taking TclWaitLock (rank 10) while holding instance store (rank 30)");
    }
}

// gpsinfo waits for the next "$GPRMC" sentence and keeps it: the next
// gpsinfo answers at once, until the wait list is emptied.
TEST_F(MessageWaitTest, GpsInfoCachesTheSentence) {
    const size_t from = console.output.size();
    thread->PushCommand("puts -nonewline \"<<[catch {gpsinfo} r]|$r>>\"");
    while (thread->WaitList().Count() == 0)
        queue.WaitAndPump(10);
    auto storeText = [&](const std::string& text) {
        PS_Trc_Prim r;
        r.kind = kPsStoredKind10;
        r.SetLocalParam(text.data(), static_cast<uint16_t>(text.size()));
        const int64_t index = store.GetPsDB().GetCount();
        EXPECT_TRUE(store.GetPsDB().StoreRecord(r, false));
        return index;
    };
    storeText("$GPGGA,1"); // not a position sentence: ignored
    const std::string sentence = "$GPRMC,123519,A,4807.038,N";
    const int64_t index = storeText(sentence);
    ASSERT_TRUE(WaitForOutput("<<0|" + sentence + ">>"));
    EXPECT_EQ(console.output.substr(from), Got("GPS", index) + "<<0|" + sentence + ">>");
    EXPECT_EQ(Eval("gpsinfo"), "0|" + sentence);
    EXPECT_EQ(thread->WaitList().Count(), 0u);
    EXPECT_EQ(Eval("bwait {msgcode == 1} h; killallwait"), "0|");
    EXPECT_EQ(thread->WaitList().GpsSentence(), "");
}

// Records stored on a thread of their own while the console runs lines and
// the handlers the matches queue: every matching record is reported once.
TEST_F(MessageWaitTest, RecordsArriveWhileTheConsoleRunsLines) {
    EXPECT_EQ(Eval("set ::ran {}; dwait {msgcode == MSG_ID_RRC_CONN_EST_REQ} h"), "0|1");
    constexpr int kRecords = 400;
    std::vector<int64_t> matching;
    std::thread storer([&] {
        for (int i = 0; i < kRecords; ++i) {
            const int64_t index = Store(i % 2 ? cnf : req);
            if (i % 2 == 0)
                matching.push_back(index);
        }
    });
    // (the Got lines and the handlers' output may come before each result)
    for (int i = 0; i < 20; ++i) {
        const std::string result = Eval("checkmsg nobody");
        EXPECT_EQ(result.substr(result.size() - 3), "0|0") << result;
    }
    storer.join();
    ASSERT_TRUE(WaitForOutput("(h)", kRecords / 2));
    for (int64_t index : matching)
        EXPECT_NE(console.output.find(Got("MSG_ID_RRC_CONN_EST_REQ", index)), std::string::npos) << index;
    EXPECT_EQ(Eval("killdwait 1; llength $::ran"), "0|" + std::to_string(kRecords / 2));
}
