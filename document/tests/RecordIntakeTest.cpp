// The document's record receivers and its record queue.
#include <gtest/gtest.h>

#include <thread>

#include "LogTestSupport.h"
#include "RecordIntake.h"
#include "RecordRingQueue.h"

namespace {

// The tests send numbered records through RecordIntake's receivers into a RecordRingQueue, which
// files them in the stores of the LoggingDB bound by SetStores. The order matters: a record that
// arrives before SetStores is counted as dropped and never reaches a store. The first test follows
// the whole path, from two producer threads through the hub and the saved log to a LogReader. The
// later ones use the queue directly: its bounded list of notices, its full event, and the one
// current queue that PostRecordNotice writes to.
L1_Trace IntakeL1(uint32_t i) {
    L1_Trace r;
    r.frame = i;
    r.moduleId = 1;
    r.messageId = i % 7;
    r.text = "l1 " + std::to_string(i);
    return r;
}

SYS_Trace IntakeSys(uint32_t i) {
    SYS_Trace r;
    r.frameNumber = i;
    r.text = "sys " + std::to_string(i);
    return r;
}

// The third local byte is i cut to 8 bits, so record 296 carries 40. That ties the parameter bytes
// to the record number as well as the text.
PS_Trc_Prim MakePsRecord(uint32_t i) {
    PS_Trc_Prim r;
    r.kind = kPsTrace;
    r.msgId = i;
    r.frameNumber = i;
    r.text = "ps " + std::to_string(i);
    const uint8_t bytes[3] = {1, 2, static_cast<uint8_t>(i)};
    r.SetLocalParam(bytes, 3);
    return r;
}

InfoText IntakeInfo(uint32_t i) {
    InfoText r;
    r.time = 1000 + i;
    r.text = "info " + std::to_string(i);
    return r;
}

class RecordIntakeTest : public LogTest {};

TEST_F(RecordIntakeTest, RecordsFromSeveralDecodingThreadsReachTheSavedLog) {
    const std::string path = dir.File("intake.lmg");
    LoggingDB hub;
    ACriticalSection lock;
    LogFileContainer writer(engine, hub, &lock);
    writer.host.frameStoredLogs = false;
    ASSERT_TRUE(writer.OpenLogFile(1, path, 0)) << writer.LastError();

    RecordRingQueue queue;
    // The stores are bound before either thread starts; otherwise the first records would be
    // dropped and the counts below would fall short.
    ASSERT_TRUE(queue.SetStores(&hub, &engine));
    RecordIntake intake(queue);
    constexpr uint32_t kCount = 300;
    // As a live connection: the L1 splitter and the PS splitter at once.
    const L1DecoderReceivers l1 = intake.L1Receivers();
    const PsDecoderReceivers ps = intake.PsReceivers();
    std::thread l1Thread([&] {
        L1_Trace work; // the decoder's reused work record
        for (uint32_t i = 0; i < kCount; ++i) {
            work = IntakeL1(i);
            l1.l1->OnL1Record(work);
            // Every tenth pass also sends an info text, at 0, 10, ... 290, which makes 30 in the
            // first info store.
            if (i % 10 == 0)
                l1.info->OnInfoText(IntakeInfo(i));
        }
    });
    // This thread is the only source of PS records, so PS record i must be the i-th one sent,
    // however the two threads interleave.
    std::thread psThread([&] {
        for (uint32_t i = 0; i < kCount; ++i) {
            ps.ps->OnPsRecord(MakePsRecord(i));
            ps.sys->OnSysRecord(IntakeSys(i));
            ps.info2->OnInfoText(IntakeInfo(i));
        }
    });
    // Both producers must be finished before the counts are read and the segment is saved.
    l1Thread.join();
    psThread.join();
    EXPECT_EQ(intake.DroppedCount(), 0u);
    // The second info texts are checked in the live hub; the counts of the other kinds are checked
    // in the log read back.
    EXPECT_EQ(hub.GetSecondInfoDB().GetCount(), kCount);
    ASSERT_TRUE(writer.SaveSegmentSections({}, 1, 1)) << writer.LastError();
    ASSERT_TRUE(writer.CloseLogFile());

    LogReader r;
    ASSERT_TRUE(r.Open(path)) << r.container.LastError();
    EXPECT_EQ(r.hub.GetL1DB().GetCount(), kCount);
    EXPECT_EQ(r.hub.GetSysDB().GetCount(), kCount);
    ASSERT_EQ(r.hub.GetPsDB().GetCount(), kCount);
    EXPECT_EQ(r.hub.GetInfoDB().GetCount(), kCount / 10);
    // Each thread's records keep their order and their content.
    for (uint32_t i = 0; i < kCount; i += 37) {
        // The step of 37 samples nine records, 0 to 296. The last one lies above 255, so it also
        // covers a wrapped parameter byte.
        PS_Trc_Prim read;
        ASSERT_TRUE(r.hub.GetPsDB().GetRecord(i, read, false));
        EXPECT_EQ(read.text, "ps " + std::to_string(i));
        ASSERT_EQ(read.localLen, 3);
        EXPECT_EQ(read.localParam[2], static_cast<uint8_t>(i));
    }
}

TEST_F(RecordIntakeTest, RecordsBeforeTheStoresAreSetAreDroppedNotCrashing) {
    RecordRingQueue queue;
    RecordIntake intake(queue);
    intake.OnL1Record(IntakeL1(1));
    intake.OnPsRecord(MakePsRecord(1));
    intake.SecondInfo().OnInfoText(IntakeInfo(1));
    intake.OnAsmRecord(ASMTrace{});
    // One drop for each of the L1, PS, second info and ASM records.
    EXPECT_EQ(intake.DroppedCount(), 4u);

    LoggingDB hub;
    // The intake refers to the queue, so binding the stores now also serves the intake built
    // earlier.
    queue.SetStores(&hub, &engine);
    EXPECT_EQ(queue.Hub(), &hub);
    EXPECT_EQ(queue.Engine(), &engine);
    intake.FirstInfo().OnInfoText(IntakeInfo(2));
    intake.SecondInfo().OnInfoText(IntakeInfo(3));
    // The two info receivers file into separate stores: "info 2" in the first, "info 3" in the
    // second.
    ASSERT_EQ(hub.GetInfoDB().GetCount(), 1);
    ASSERT_EQ(hub.GetSecondInfoDB().GetCount(), 1);
    InfoText read;
    ASSERT_TRUE(hub.GetSecondInfoDB().GetRecord(0, read));
    EXPECT_EQ(read.text, "info 3");
}

TEST(AsmCountCallback, MarksModifiedAndGrowsTheUnfilteredView) {
    int modified = 0;
    std::vector<std::pair<int, int64_t>> orders;
    // The counts pass through unchanged, and the view number is -1 in both orders.
    auto callback = MakeAsmCountCallback(
        {[&] { ++modified; }, [&](int view, int64_t count) { orders.emplace_back(view, count); }});
    callback(1);
    callback(2);
    EXPECT_EQ(modified, 2);
    EXPECT_EQ(orders, (std::vector<std::pair<int, int64_t>>{{-1, 1}, {-1, 2}}));
    MakeAsmCountCallback({})(3); // nothing set: nothing happens
}

// The record is allocated here and belongs to the queue once pushed, even when the push is
// refused.
SYS_Trace* Notice(int i) {
    auto* r = new SYS_Trace;
    r->text = std::to_string(i);
    return r;
}

TEST(RecordRingQueue, FullEventResetsOnceAndTheQueueRefusesBeyondItsBound) {
    RecordRingQueue queue;
    EXPECT_TRUE(queue.FullEvent().IsSet());
    for (int i = 1; i <= 55001; ++i)
        ASSERT_TRUE(queue.Push(Notice(i)));
    // A push compares the count it finds before adding its own record: the 55,001st finds 55,000,
    // which is not yet over the limit.
    EXPECT_TRUE(queue.FullEvent().IsSet());
    EXPECT_FALSE(queue.FullLatched());
    ASSERT_TRUE(queue.Push(Notice(55002))); // finds 55,001 already queued
    EXPECT_FALSE(queue.FullEvent().IsSet());
    EXPECT_TRUE(queue.FullLatched());
    for (int i = 55003; i <= 65535; ++i)
        ASSERT_TRUE(queue.Push(Notice(i)));
    // The bound is 65,535 queued notices, while slot numbers run from 0 to 65,535.
    EXPECT_EQ(queue.Count(), 65535);
    EXPECT_EQ(queue.WriteIndex(), 65535);
    EXPECT_FALSE(queue.Push(Notice(65536))); // refused and freed (ASan checks the leak)
    // A refused push moves neither the write index nor the count.
    EXPECT_EQ(queue.WriteIndex(), 65535);
    EXPECT_EQ(queue.Count(), 65535);

    // Drained in push order; draining never sets the event back.
    auto first = queue.TakeNotice();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, "1");
    // Taking one notice made room for one more. The write index goes from 65,535 to 0, not to
    // 65,536.
    ASSERT_TRUE(queue.Push(Notice(70000))); // the slot wraps to 0
    EXPECT_EQ(queue.WriteIndex(), 0);
    EXPECT_FALSE(queue.FullEvent().IsSet());
    EXPECT_EQ(queue.TakeNotice()->text, "2");
}

TEST(RecordRingQueue, PostRecordNoticeGoesToTheCurrentQueue) {
    PostRecordNotice("before any queue"); // harmless
    RecordRingQueue older;
    {
        // The newer queue takes over as the current one while the older still exists.
        RecordRingQueue current;
        EXPECT_EQ(RecordRingQueue::Current(), &current);
        PostRecordNotice(kUnknownPsReadException);
        auto notice = current.TakeNotice();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->text, "Unkown exception to read PS trace/primitive message !");
        // A posted notice carries only its text; frame number and time stay zero.
        EXPECT_EQ(notice->frameNumber, 0u);
        EXPECT_EQ(notice->time, 0);
        EXPECT_FALSE(current.TakeNotice());
        // A null record is ignored and adds no empty entry.
        current.PushIfAny(nullptr);
        EXPECT_EQ(current.Count(), 0);
    }
    // A destroyed queue is no longer current.
    EXPECT_EQ(RecordRingQueue::Current(), nullptr);
    // The older queue does not become current again, so this notice is queued nowhere.
    PostRecordNotice("x");
    EXPECT_EQ(older.Count(), 0);
}

} // namespace
