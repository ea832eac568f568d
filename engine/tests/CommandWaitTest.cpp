/*
 * Checks how the engine sends a command and waits for its reply, from the result of a single wait
 * to replies decoded from a loopback target. The fixture tests mostly script the target, run a
 * command through one of the two helpers and compare the wait's result with the engine's state.
 * Both helpers open a TstExchange first, which takes the send lock and resets the reply events,
 * and keep it until the wait is over. Held or suppressed deliveries stand for late and lost
 * replies.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ByteStream.h"
#include "EngineConfig.h"
#include "IniFile.h"
#include "TstEngineFixture.h"

namespace {

class CommandWaitTest : public TstEngineTest {
protected:
    // A memory read of one chunk the way the readers do it: exchange, slot,
    // header and fields, send, wait.
    CommandWaitResult ReadOneChunk(uint32_t address, uint8_t* destination, int32_t size, int64_t timeoutMs) {
        TstExchange exchange(engine, {&engine.memoryReplyEvent, &engine.abortEvent});
        const int token = engine.readToken;
        // The slot has to exist before the frame goes out, because the reply can be decoded before
        // the wait begins.
        engine.SetReadDestination(token, destination, size);
        const int header =
            engine.BuildTstHeaderDefaultDb(engine.PayloadArea(), "TST_READ_MEMORY_ADDR_CMD", -1);
        EXPECT_EQ(header, 4);
        uint8_t* cmd = engine.PayloadArea() + header;
        std::memset(cmd, 0, 12);
        cmd[0] = static_cast<uint8_t>(token);
        StoreLe32(cmd + 4, address);
        StoreLe32(cmd + 8, static_cast<uint32_t>(size));
        // Advanced while the exchange still holds the lock, so the next read gets another token.
        // This read keeps using its own copy.
        engine.readToken = LumbrixTran::NextReadToken(token);
        EXPECT_TRUE(engine.SendTstFrame(engine.frameType, header + 12, false));
        const CommandWaitResult result = engine.WaitForReplyOrAbort(
            engine.memoryReplyEvent, engine.abortEvent, timeoutMs, "TST_READ_MEMORY_ADDR_CMD");
        // An answer alone does not prove that the slot was used, as a reply with another token
        // also ends the wait. A slot left behind would keep pointing at the caller's buffer after
        // this call returns.
        if (result != CommandWaitResult::Answered || !engine.ReadDestinationsEmpty())
            engine.ClearReadDestinations();
        return result;
    }

    // The general-acknowledgement pattern of the enable commands.
    CommandWaitResult ConfigureSp(uint32_t token) {
        TstExchange exchange(engine, {&engine.generalAckEvent});
        const int header = engine.BuildTstHeaderDefaultDb(engine.PayloadArea(), "TST_SP_CONFIG_CMD", -1);
        StoreLe32(engine.PayloadArea() + header, token);
        EXPECT_TRUE(engine.SendTstFrame(engine.frameType, header + 12, false));
        // The time-out is read only here, after the lock was obtained. A test can therefore change
        // it for a caller that is still queued.
        return engine.WaitForReply(engine.generalAckEvent, engine.waitTimes.generalAck, "TST_SP_CONFIG_CMD");
    }
};

// ------------------------------------------------------------ the waits

TEST_F(CommandWaitTest, ResultsOfAWait) {
    engine.memoryReplyEvent.Set();
    // A time-out of 0 only polls, so the event must already be set for the wait to be answered.
    EXPECT_EQ(engine.WaitForReply(engine.memoryReplyEvent, 0, "A"), CommandWaitResult::Answered);
    EXPECT_TRUE(engine.memoryReplyEvent.IsSet()); // the caller resets it

    engine.abortEvent.Set();
    EXPECT_EQ(engine.WaitForReplyOrAbort(engine.memoryReplyEvent, engine.abortEvent, 0, "A"),
              CommandWaitResult::Answered); // a reply that is there wins over an abort
    engine.memoryReplyEvent.Reset();
    EXPECT_EQ(engine.WaitForReplyOrAbort(engine.memoryReplyEvent, engine.abortEvent, 0, "A"),
              CommandWaitResult::Aborted);
    engine.abortEvent.Reset();
    // An explicit time-out is the caller's to report.
    EXPECT_EQ(engine.WaitForReplyOrAbort(engine.memoryReplyEvent, engine.abortEvent, 0, "A"),
              CommandWaitResult::TimedOut);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(CommandWaitTest, WaitWithoutTimeOutIsBoundedAndReported) {
    // An infinite wait is cut off at this limit. With 0 it ends at once, and the engine itself
    // reports the missing answer.
    engine.waitTimes.limit = 0;
    EXPECT_EQ(engine.WaitForReply(engine.rangeReplyEvent, kInfinite, "TST_RAZE_QUERY_HEADER_CMD"),
              CommandWaitResult::TimedOut);
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "No answer from the target to TST_RAZE_QUERY_HEADER_CMD within 0 ms."});
}

TEST(CommandWaitTimes, LimitFromTheEngineConfiguration) {
    const std::string ini = EngineConfig::Global().IniPath();
    // The key is in seconds and the limit in milliseconds, so "5" gives 5000. Absent, zero,
    // negative and non-numeric values give 60000. The "600" case must stay last, because its value
    // remains in the ini file for the engine constructed at the end.
    const struct {
        const char* value; // null: key absent
        int64_t limit;
    } cases[] = {{nullptr, 60000}, {"5", 5000}, {"0", 60000}, {"-3", 60000}, {"x", 60000}, {"600", 600000}};
    for (const auto& c : cases) {
        ASSERT_TRUE(WritePrivateProfileString("LUMBRIX_TIME_OUT", "COMMAND_REPLY_LIMIT", c.value, ini));
        EXPECT_EQ(CommandWaitTimes::FromConfig().limit, c.limit) << (c.value ? c.value : "absent");
    }
    const CommandWaitTimes defaults;
    EXPECT_EQ(defaults.reply, 5000);
    EXPECT_EQ(defaults.fcoreRange, 10000);
    EXPECT_EQ(defaults.generalAck, 10000);
    EXPECT_EQ(defaults.sleepModeStep, 100);
    LumbrixTran engine; // an engine takes the configured limit
    EXPECT_EQ(engine.waitTimes.limit, 600000);
}

// ------------------------------------------------------------ the exchange

// A lock that notes whether the reply event was still set when it was taken.
class ObservingLock : public ALockableObject {
public:
    explicit ObservingLock(AEvent& event) : event_(event) {}
    void Lock() override {
        // Sampled at the moment of locking. Had the exchange reset the event before taking the
        // lock, this would read false.
        setWhenLocked = event_.IsSet();
        locked = true;
    }
    void Unlock() override { locked = false; }
    bool setWhenLocked = false;
    bool locked = false;

private:
    AEvent& event_;
};

TEST(TstExchange, ResetsTheReplyEventsOnlyOnceTheLockIsHeld) {
    AEvent reply, abort;
    reply.Set();
    abort.Set();
    ObservingLock lock(reply);
    {
        TstExchange exchange(lock, {&reply, &abort});
        EXPECT_TRUE(lock.locked);
        EXPECT_TRUE(lock.setWhenLocked); // a reply for the lock's holder is never reset from outside
        EXPECT_FALSE(reply.IsSet());
        EXPECT_FALSE(abort.IsSet());
    }
    EXPECT_FALSE(lock.locked);
}

TEST_F(CommandWaitTest, QueuedCallerDoesNotSwallowTheReplyOfTheHolder) {
    target->AnswerWithAck("TST_SP_CONFIG_CMD");
    target->SetDelivery("TST_SP_CONFIG_CMD", LoopbackTarget::Delivery::Held);
    // Declared outside the block because it can only be joined after the first exchange has
    // released the lock. Joining inside would deadlock, with the second caller waiting for that
    // lock.
    std::thread second;
    {
        TstExchange first(engine, {&engine.generalAckEvent});
        const int header = engine.BuildTstHeaderDefaultDb(engine.PayloadArea(), "TST_SP_CONFIG_CMD", -1);
        ASSERT_TRUE(engine.SendTstFrame(engine.frameType, header + 12, false));
        // A second caller queues for the lock while the first one's reply arrives.
        second = std::thread([this] { EXPECT_EQ(ConfigureSp(2), CommandWaitResult::TimedOut); });
        // Exactly one reply is held, since the second caller cannot send while the lock is taken.
        // If it reset the event while still queuing, the zero wait below would time out.
        ASSERT_EQ(target->DeliverHeld(), 1u);
        EXPECT_EQ(engine.WaitForReply(engine.generalAckEvent, 0, "TST_SP_CONFIG_CMD"),
                  CommandWaitResult::Answered);
        // Both settings change before the block ends, so the second caller finds them once it gets
        // the lock.
        engine.waitTimes.generalAck = 0; // the second one gets no answer
        target->SetDelivery("TST_SP_CONFIG_CMD", LoopbackTarget::Delivery::Never);
    }
    second.join();
    EXPECT_EQ(target->ReceivedCount(), 2u);
}

// ------------------------------------------------------------ through the loopback target

TEST_F(CommandWaitTest, GeneralAcknowledgementThroughTheDecoder) {
    target->AnswerWithAck("TST_SP_CONFIG_CMD");
    ASSERT_EQ(ConfigureSp(5), CommandWaitResult::Answered);
    EXPECT_EQ(engine.ackToken, 5);
    EXPECT_EQ(engine.ackCommandType, CommandValue("TST_SP_CONFIG_CMD"));
    EXPECT_EQ(engine.ackReturnCode, 1);

    // The acknowledgement now names another command and carries return code 0. The wait is still
    // answered, so judging the type and code is left to the caller.
    target->AnswerWithAck("TST_SP_CONFIG_CMD", 0, "TST_SIMPLE_CMD");
    ASSERT_EQ(ConfigureSp(6), CommandWaitResult::Answered);
    EXPECT_EQ(engine.ackCommandType, CommandValue("TST_SIMPLE_CMD"));
    EXPECT_EQ(engine.ackReturnCode, 0);
}

TEST_F(CommandWaitTest, MemoryChunksThroughTheDecoder) {
    Bytes memory(64);
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<uint8_t>(0xA0 + i);
    target->AnswerMemoryReads("TST_READ_MEMORY_ADDR_CMD", 0x1000, memory);
    uint8_t buffer[8] = {};
    ASSERT_EQ(ReadOneChunk(0x1010, buffer, 8, engine.waitTimes.reply), CommandWaitResult::Answered);
    // Address 0x1010 lies 16 bytes past the base 0x1000, so the chunk holds 0xB0 to 0xB7.
    EXPECT_EQ(Bytes(buffer, buffer + 8), Bytes(memory.begin() + 16, memory.begin() + 24));
    EXPECT_TRUE(engine.ReadDestinationsEmpty());
}

TEST_F(CommandWaitTest, LostReplyTimesOutAndTheNextCommandRuns) {
    engine.waitTimes.limit = 0;
    target->AnswerMemoryReads("TST_READ_MEMORY_ADDR_CMD", 0, Bytes(16, 0x3C));
    target->SetDelivery("TST_READ_MEMORY_ADDR_CMD", LoopbackTarget::Delivery::Never);
    uint8_t buffer[4] = {};
    EXPECT_EQ(ReadOneChunk(0, buffer, 4, kInfinite), CommandWaitResult::TimedOut);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"No answer from the target to TST_READ_MEMORY_ADDR_CMD within 0 ms."});
    EXPECT_TRUE(engine.ReadDestinationsEmpty());

    // The send lock is free again: another thread's command goes through.
    target->AnswerWithAck("TST_SP_CONFIG_CMD");
    // Sent from a second thread because a re-entrant lock would let this one in again and hide a
    // lock that was never released.
    std::thread other([this] { EXPECT_EQ(ConfigureSp(1), CommandWaitResult::Answered); });
    other.join();
}

TEST_F(CommandWaitTest, LateReplyAfterTheWaitGaveUpIsNotTakenForTheNextOne) {
    engine.waitTimes.generalAck = 0;
    target->AnswerWithAck("TST_SP_CONFIG_CMD");
    target->SetDelivery("TST_SP_CONFIG_CMD", LoopbackTarget::Delivery::Held);
    EXPECT_EQ(ConfigureSp(1), CommandWaitResult::TimedOut);
    EXPECT_EQ(target->DeliverHeld(), 1u); // arrives late, sets the event
    EXPECT_TRUE(engine.generalAckEvent.IsSet());
    // From here the target sends nothing, so an answered wait could only come from the event the
    // late reply left set.
    target->SetDelivery("TST_SP_CONFIG_CMD", LoopbackTarget::Delivery::Never);
    EXPECT_EQ(ConfigureSp(2), CommandWaitResult::TimedOut); // reset at the start of the exchange
}

TEST_F(CommandWaitTest, WrongTokenLeavesTheChunkUnanswered) {
    target->AnswerMemoryReads("TST_READ_MEMORY_ADDR_CMD", 0, Bytes(16, 0x3C));
    target->SetTokenShift("TST_READ_MEMORY_ADDR_CMD", 1);
    uint8_t buffer[4] = {};
    // The reply carries a token without a slot: it lands in the response
    // buffer and ends the wait, but the chunk's slot is still set.
    EXPECT_EQ(ReadOneChunk(0, buffer, 4, engine.waitTimes.reply), CommandWaitResult::Answered);
    EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes(4, 0));
    // The read went out with token 1, and the shift of 1 turns it into 2 in the reply.
    EXPECT_EQ(engine.responseToken, 2);
    EXPECT_EQ(engine.responseBuffer[0], 0x3C);
}

TEST_F(CommandWaitTest, RepliesFromAnotherThread) {
    target->SetAnswerThread(true);
    target->AnswerWithAck("TST_SP_CONFIG_CMD");
    // Comparing the token in every round shows that each wait ended on its own reply. An event
    // left over from the round before would let the old token through.
    for (uint32_t token = 1; token <= 20; ++token) {
        ASSERT_EQ(ConfigureSp(token), CommandWaitResult::Answered);
        // The replies arrive on another thread here, so the token is read under the reply lock.
        ALockGuard lock(engine.replyLock);
        EXPECT_EQ(engine.ackToken, static_cast<int32_t>(token));
    }
    target->DrainAnswers();
}

} // namespace
