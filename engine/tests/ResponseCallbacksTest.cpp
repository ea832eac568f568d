/*
 * Calls the response handlers the way a decoder would and checks what they leave in the engine. A
 * reply goes through a function pointer and its context to the engine, which copies the data,
 * stores token and length, and sets the event a waiting command sleeps on. Memory and transfer
 * replies find their buffer by token, and the event comes when the last registered buffer is
 * served. Replies that are late, too long or out of sequence must neither write outside their room
 * nor leave a waiter asleep.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "ByteStream.h"
#include "TstEngineFixture.h"

namespace {

// The helpers call whatever function and context are installed at that moment. Apart from the
// installation test, the tests install nothing themselves and rely on the base fixture having done
// so.
class ResponseCallbacksTest : public TstEngineTest {
protected:
    ResponseHandlers& H() { return engine.decoder.Handlers(); }
    // The length travels separately from the pointer, as the handler signature wants it, and the
    // handler has only this count to limit its copy.
    void MemoryReply(int32_t token, const Bytes& data) {
        H().memoryReadHandler.fn(token, static_cast<int32_t>(data.size()), data.data(),
                                 H().memoryReadHandler.context);
    }
    void TransferReply(int32_t token, const Bytes& data) {
        H().fileTransferHandler.fn(token, static_cast<int32_t>(data.size()), data.data(),
                                   H().fileTransferHandler.context);
    }
    // The four numbers and three short texts are fixed, so a test can recognise them by position:
    // values[3] is 4, texts[0] is "sys" and texts[3] is the whole text.
    void RangeReply(int32_t token, int32_t last, const std::string& whole) {
        H().memoryRangeHandler.fn(H().memoryRangeHandler.context, 1, 2, 3, 4, "sys", "la", "mcu", whole,
                                  token, last);
    }
};

// ------------------------------------------------------------ installation

TEST_F(ResponseCallbacksTest, LiveAndDumpSetsAndRemoval) {
    // Takes out the handlers that are already there, so that what is found later comes from the
    // install calls below.
    engine.RemoveResponseHandlers();
    auto kdwp = [](int32_t, const uint8_t*, void*) {};
    int document = 0;
    // This handler has a context other than the engine. It must survive both installing and
    // removing, since the engine does not own it.
    H().kdwpHandler = {kdwp, &document};

    engine.InstallResponseHandlers(LumbrixTran::ResponseHandlerSet::Live);
    const ResponseHandlers& h = H();
    // A handler casts its context back to the engine, so a wrong pointer here would make it write
    // into foreign memory.
    for (void* context :
         {h.memoryReadHandler.context, h.fileTransferHandler.context, h.sleepModeHandler.context,
          h.memoryRangeHandler.context, h.ubdbHandler.context, h.softTracerHandler.context,
          h.simpleAckHandler.context, h.razeHeaderHandler.context, h.raruConfigHandler.context,
          h.fileSaveHandler.context, h.loopbackHandler.context, h.screenCaptureHandler.context,
          h.queryAckHandler.context, h.bufMonitorHandler.context})
        EXPECT_EQ(context, &engine);
    // Belongs to the dump file set only, as the second half of the test shows.
    EXPECT_FALSE(h.sdDumpReadHandler.Installed());
    EXPECT_EQ(h.kdwpHandler.context, &document);

    engine.RemoveResponseHandlers();
    EXPECT_FALSE(h.memoryReadHandler.Installed());
    EXPECT_FALSE(h.bufMonitorHandler.Installed());
    EXPECT_EQ(h.kdwpHandler.context, &document);

    // A dump file carries no answers to the commands only a live link sends.
    engine.InstallResponseHandlers(LumbrixTran::ResponseHandlerSet::DumpFileDecoding);
    EXPECT_TRUE(h.memoryReadHandler.Installed() && h.memoryRangeHandler.Installed() &&
                h.ubdbHandler.Installed() && h.softTracerHandler.Installed() &&
                h.simpleAckHandler.Installed() && h.razeHeaderHandler.InstalledWithContext() &&
                h.raruConfigHandler.InstalledWithContext() && h.fileSaveHandler.Installed() &&
                h.queryAckHandler.Installed() && h.bufMonitorHandler.Installed());
    // The one handler that the dump set adds to what the live set has.
    EXPECT_EQ(h.sdDumpReadHandler.context, &engine);
    EXPECT_FALSE(h.fileTransferHandler.Installed() || h.sleepModeHandler.Installed() ||
                 h.loopbackHandler.Installed() || h.screenCaptureHandler.Installed());
}

// ------------------------------------------------------------ memory reads

TEST_F(ResponseCallbacksTest, ChunksInOrderSignalOnceAfterTheLast) {
    uint8_t buffer[12] = {};
    // Tokens 5, 6 and 7 get the buffer offsets 0, 4 and 8, so a chunk lands by its token and not
    // by its arrival.
    for (int i = 0; i < 3; ++i)
        engine.SetReadDestination(5 + i, buffer + 4 * i, 4);
    MemoryReply(5, {1, 2, 3, 4});
    EXPECT_FALSE(engine.memoryReplyEvent.IsSet());
    MemoryReply(6, {5, 6, 7, 8});
    EXPECT_FALSE(engine.memoryReplyEvent.IsSet());
    MemoryReply(7, {9, 10, 11, 12});
    EXPECT_TRUE(engine.memoryReplyEvent.IsSet());
    EXPECT_TRUE(engine.ReadDestinationsEmpty());
    EXPECT_EQ(Bytes(buffer, buffer + 12), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // Token and length describe the last chunk alone: 4 bytes, not the 12 of the whole read.
    EXPECT_EQ(engine.responseToken, 7);
    EXPECT_EQ(engine.responseLength, 4);
    EXPECT_TRUE(engine.copyIdleEvent.IsSet());
}

TEST_F(ResponseCallbacksTest, LostChunkWaitsUntilAbort) {
    uint8_t buffer[8] = {};
    engine.SetReadDestination(1, buffer, 4);
    engine.SetReadDestination(2, buffer + 4, 4);
    MemoryReply(1, {1, 2, 3, 4});
    EXPECT_FALSE(engine.memoryReplyEvent.IsSet());
    // The thread may run before or after the wait begins, and the result has to be Aborted in both
    // orders. Token 2 is never answered, so nothing else ends the wait.
    std::thread cancel([this] { engine.AbortWait(); });
    EXPECT_EQ(engine.WaitForReplyOrAbort(engine.memoryReplyEvent, engine.abortEvent, -1,
                                         "TST_READ_MEMORY_ADDR_CMD"),
              CommandWaitResult::Aborted);
    cancel.join();
    // Aborting leaves slot 2 registered. A caller that gives up has to clear the table before its
    // buffer goes away, or a late reply could still be copied there.
    EXPECT_FALSE(engine.ReadDestinationsEmpty());
}

TEST_F(ResponseCallbacksTest, TokenAfter127IsOne) {
    uint8_t buffer[3] = {};
    // The three slots follow the order in which tokens are handed out: 126, 127, then 1. Token 0
    // is skipped.
    engine.SetReadDestination(126, buffer, 1);
    engine.SetReadDestination(127, buffer + 1, 1);
    engine.SetReadDestination(1, buffer + 2, 1);
    MemoryReply(126, {0xA});
    MemoryReply(127, {0xB});
    EXPECT_FALSE(engine.memoryReplyEvent.IsSet()); // slot 1 still waits
    MemoryReply(1, {0xC});
    EXPECT_TRUE(engine.memoryReplyEvent.IsSet());
    EXPECT_EQ(Bytes(buffer, buffer + 3), Bytes({0xA, 0xB, 0xC}));
    // The wrap goes to 1 because 0 never names a destination.
    EXPECT_EQ(LumbrixTran::NextReadToken(127), 1);
    EXPECT_EQ(LumbrixTran::NextReadToken(1), 2);
}

TEST_F(ResponseCallbacksTest, ReplyWithoutDestinationGoesToTheResponseBuffer) {
    // 0 and 128 lie just outside the slots 1 to 127, 300 and -1 far outside; 9 is a valid slot
    // with nothing registered. All of them have to take the same path without indexing the table
    // out of range.
    for (int32_t token : {0, 9, 128, 300, -1}) {
        // The event stays set after a reply, so without the reset a later token would pass on the
        // signal of the one before.
        engine.memoryReplyEvent.Reset();
        MemoryReply(token, {0x42, 0x43});
        EXPECT_TRUE(engine.memoryReplyEvent.IsSet()) << token;
        EXPECT_EQ(engine.responseToken, token);
        EXPECT_EQ(engine.responseLength, 2);
        EXPECT_EQ(engine.responseBuffer[0], 0x42);
        EXPECT_EQ(engine.responseBuffer[1], 0x43);
    }
    // A reply without a destination is a normal case and is not reported.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ResponseCallbacksTest, RepliesLongerThanTheirRoomAreCut) {
    // The last two bytes lie behind the registered 4 and act as guards: a copy of all 6 reply
    // bytes would overwrite them.
    uint8_t buffer[6] = {0, 0, 0, 0, 0xEE, 0xEE};
    engine.SetReadDestination(3, buffer, 4);
    MemoryReply(3, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(Bytes(buffer, buffer + 6), Bytes({1, 2, 3, 4, 0xEE, 0xEE}));
    // A cut reply still counts as the answer, so the waiter is woken.
    EXPECT_TRUE(engine.memoryReplyEvent.IsSet());

    Bytes huge(70000, 0x5C);
    MemoryReply(9, huge);
    // The stored length is cut too, from 70000 to 65536, so a reader that trusts it stays inside
    // the buffer.
    EXPECT_EQ(engine.responseLength, 65536);
    EXPECT_EQ(engine.responseBuffer.back(), 0x5C);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Reply 3 of 6 bytes is longer than its 4-byte chunk.",
                                        "Reply of 70000 bytes is longer than the reply buffer."}));
}

TEST_F(ResponseCallbacksTest, NoReplyIsCopiedIntoAClearedTable) {
    // A reply thread keeps answering token 1 while the reader gives up: once
    // ClearReadDestinations returns, the reader's buffer is never written.
    uint8_t buffer[4] = {};
    // Both values are shared between the two threads, hence atomic.
    std::atomic<bool> stop{false};
    std::atomic<int> replies{0};
    engine.SetReadDestination(1, buffer, 4);
    std::thread splitter([&] {
        const Bytes data{7, 7, 7, 7};
        while (!stop) {
            MemoryReply(1, data);
            ++replies;
        }
    });
    while (replies < 100) {
        // A served reply empties its slot, so it is registered again and again to keep copies
        // running up to the moment of the clear.
        engine.SetReadDestination(1, buffer, 4);
        std::this_thread::yield();
    }
    // Has to wait for a copy already under way; returning earlier would let that copy finish after
    // the memset.
    engine.ClearReadDestinations();
    // Replies carry sevens, so after this any late copy is visible as a nonzero byte.
    std::memset(buffer, 0, sizeof buffer);
    const int seen = replies;
    // A hundred further replies give a wrong copy time to happen. They find no slot and go to the
    // response buffer.
    while (replies < seen + 100)
        std::this_thread::yield();
    // Must come before the join, because the thread loops until it sees the flag.
    stop = true;
    splitter.join();
    EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes(4, 0));
    EXPECT_TRUE(engine.copyIdleEvent.IsSet());
}

// ------------------------------------------------------------ file transfer

TEST_F(ResponseCallbacksTest, FileTransferDestinationsAndExpectedToken) {
    uint8_t buffer[8] = {};
    engine.SetTransferDestination(4, buffer, 4);
    engine.SetTransferDestination(5, buffer + 4, 4);
    TransferReply(4, {1, 2, 3, 4});
    EXPECT_FALSE(engine.transferDoneEvent.IsSet());
    TransferReply(5, {5, 6});
    // Two bytes for a 4-byte slot still complete it: the slot is emptied by the reply, not by the
    // number of bytes.
    EXPECT_TRUE(engine.transferDoneEvent.IsSet());
    // The length is that of the last reply, while transferredBytes adds up all of them: 4 + 2 = 6.
    EXPECT_EQ(engine.transferLength, 2);
    EXPECT_EQ(engine.transferredBytes, 6);
    EXPECT_TRUE(engine.TransferDestinationsEmpty());

    // Without destinations only the expected token ends the wait.
    engine.transferDoneEvent.Reset();
    engine.transferExpectedToken = 9;
    TransferReply(8, {1, 2, 3});
    EXPECT_FALSE(engine.transferDoneEvent.IsSet());
    // The sum runs on from the first part: 6 + 3 = 9.
    EXPECT_EQ(engine.transferredBytes, 9); // counted all the same
    TransferReply(9, {1});
    EXPECT_TRUE(engine.transferDoneEvent.IsSet());
    EXPECT_EQ(engine.transferLength, 1);
    EXPECT_TRUE(engine.transferGuardEvent.IsSet());
}

// ------------------------------------------------------------ memory ranges

TEST_F(ResponseCallbacksTest, RangeRepliesInSequence) {
    // Tokens count from 0 within one sequence, and the last argument is nonzero for the closing
    // reply only.
    RangeReply(0, 0, "r0");
    RangeReply(1, 0, "r1");
    EXPECT_FALSE(engine.rangeReplyEvent.IsSet());
    RangeReply(2, 1, "r2");
    EXPECT_TRUE(engine.rangeReplyEvent.IsSet());
    EXPECT_EQ(engine.rangeReports, (std::vector<std::string>{"r0", "r1", "r2"}));
    // Stays at the index of the closing reply and is not moved on to 3.
    EXPECT_EQ(engine.rangeExpectedIndex, 2);
    EXPECT_EQ(engine.rangeReply.values[3], 4);
    EXPECT_EQ(engine.rangeReply.texts[0], "sys");
    EXPECT_EQ(engine.rangeReply.texts[3], "r2");
}

TEST_F(ResponseCallbacksTest, RangeReplyOutOfSequenceEndsWithAnEmptyList) {
    RangeReply(0, 0, "r0");
    EXPECT_FALSE(engine.rangeReplyEvent.IsSet());
    // Token 1 was due. The event is set all the same, so the waiter wakes at once and sees the
    // failure by the empty list.
    RangeReply(2, 1, "r2");
    EXPECT_TRUE(engine.rangeReplyEvent.IsSet());
    EXPECT_TRUE(engine.rangeReports.empty());
}

TEST_F(ResponseCallbacksTest, EndlessRangeSequenceIsGivenUp) {
    int token = 0;
    // The second condition only keeps the test from running forever if the engine never gives up.
    while (!engine.rangeReplyEvent.IsSet() && token < 10000)
        RangeReply(token++, 0, "r");
    EXPECT_TRUE(engine.rangeReplyEvent.IsSet());
    // Tokens 0 to 4095 were sent without a closing one; the 4096th reply ends the sequence and the
    // collected texts are dropped.
    EXPECT_EQ(token, 4096);
    EXPECT_TRUE(engine.rangeReports.empty());
}

// ------------------------------------------------------------ the other replies

TEST_F(ResponseCallbacksTest, SimpleAckOnlyForTheCurrentToken) {
    engine.simpleCommandToken = 7;
    H().simpleAckHandler.fn(H().simpleAckHandler.context, 6);
    EXPECT_FALSE(engine.simpleAckEvent.IsSet());
    H().simpleAckHandler.fn(H().simpleAckHandler.context, 7);
    EXPECT_TRUE(engine.simpleAckEvent.IsSet());
    // the 16-bit counter compares as 16 bits
    engine.simpleAckEvent.Reset();
    // As 32-bit values -1 and 0xFFFF differ; cut to 16 bits both are 0xFFFF and match.
    engine.simpleCommandToken = -1;
    H().simpleAckHandler.fn(H().simpleAckHandler.context, 0xFFFF);
    EXPECT_TRUE(engine.simpleAckEvent.IsSet());
}

TEST_F(ResponseCallbacksTest, FileSaveCountsEveryReportAndWakesOnTheExpectedOne) {
    engine.fileSaveExpectedToken = 3;
    void* ctx = H().fileSaveHandler.context;
    // Token 2 is not the expected one, so its action 9 is not stored, but its 100 bytes are
    // counted.
    H().fileSaveHandler.fn(ctx, 2, 9, 100);
    EXPECT_FALSE(engine.fileSaveEvent.IsSet());
    EXPECT_EQ(engine.fileSaveAction, 0);
    H().fileSaveHandler.fn(ctx, 3, 4, 50);
    EXPECT_TRUE(engine.fileSaveEvent.IsSet());
    EXPECT_EQ(engine.fileSaveAction, 4);
    // 100 from the other token and 50 from the expected one.
    EXPECT_EQ(engine.fileSaveBytes, 150);
}

TEST_F(ResponseCallbacksTest, ValueRepliesFillTheirMembersAndEvents) {
    const ResponseHandlers& h = H();
    void* e = &engine;
    h.sleepModeHandler.fn(5, 6, e);
    EXPECT_TRUE(engine.sleepModeEvent.IsSet());
    EXPECT_EQ(engine.sleepModeToken, 5);
    EXPECT_EQ(engine.sleepModeStatus, 6);

    // The explicit length 3 keeps the zero inside the text; building the string from the literal
    // alone would stop after "u".
    h.ubdbHandler.fn(e, 8, std::string("u\0b", 3));
    EXPECT_TRUE(engine.ubdbReplyEvent.IsSet());
    EXPECT_FALSE(engine.rangeReplyEvent.IsSet());
    EXPECT_EQ(engine.ubdbToken, 8);
    EXPECT_EQ(engine.ubdbText, std::string("u\0b", 3));

    // The tracer reply has no event of its own and uses the one of the memory ranges, so it is
    // reset first.
    engine.rangeReplyEvent.Reset();
    // The unsigned time scale is kept bit for bit in a signed member: 0x80000000 reads back as
    // INT32_MIN.
    h.softTracerHandler.fn(e, 1, 2, 3, 4, 5, 0x80000000u, true);
    EXPECT_TRUE(engine.rangeReplyEvent.IsSet());
    const SoftwareTraceBufferReply& st = engine.stBuffer;
    EXPECT_EQ(std::vector<int32_t>({st.stStartTime1, st.stStartTime2, st.stBufferStart, st.stBufferEnd,
                                    st.stBufferCurrent, st.stTimeScale}),
              std::vector<int32_t>({1, 2, 3, 4, 5, INT32_MIN}));
    EXPECT_TRUE(st.stWrapAround);

    h.loopbackHandler.fn(e, 11, "TestConn");
    EXPECT_TRUE(engine.loopbackEvent.IsSet());
    EXPECT_EQ(engine.loopbackToken, 11);
    EXPECT_EQ(engine.loopbackData, "TestConn");

    h.screenCaptureHandler.fn(e, -3);
    EXPECT_TRUE(engine.screenCaptureEvent.IsSet());
    EXPECT_EQ(engine.screenCaptureResult, -3);

    h.queryAckHandler.fn(e, 1, 12, 1);
    EXPECT_TRUE(engine.generalAckEvent.IsSet());
    EXPECT_EQ(std::vector<int32_t>({engine.ackToken, engine.ackCommandType, engine.ackReturnCode}),
              std::vector<int32_t>({1, 12, 1}));

    h.bufMonitorHandler.fn(e, 2, 3, "/data/bm.bin");
    EXPECT_TRUE(engine.bufMonitorEvent.IsSet());
    EXPECT_EQ(engine.bufMonitorToken, 2);
    EXPECT_EQ(engine.bufMonitorAckType, 3);
    EXPECT_EQ(engine.bufMonitorPath, "/data/bm.bin");
}

// ------------------------------------------------------------ RAZE and RARU headers

// A file that begins with a prefix header of `size` bytes ("M" then zeros)
// and stands at its end.
FILE* PrefixedFile(size_t size) {
    // The temporary file vanishes when it is closed, so the tests leave nothing behind.
    FILE* f = std::tmpfile();
    Bytes header(size, 0);
    header[0] = 'M';
    std::fwrite(header.data(), 1, header.size(), f);
    return f;
}

Bytes FileBytes(FILE* f) {
    // The position is restored at the end, since the handlers are also checked for leaving it
    // where it was.
    const long end = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    Bytes bytes(static_cast<size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fseek(f, end, SEEK_SET);
    return bytes;
}

TEST_F(ResponseCallbacksTest, RazeHeaderReplyIsWrittenIntoTheReservedArea) {
    // 1036 bytes are a 12-byte prefix plus a 1024-byte area, which starts with a 4-byte length
    // word.
    FILE* raze = PrefixedFile(1036);
    engine.razeOutFile = raze;
    const auto reply = [&](const Bytes& b) {
        engine.memoryReplyEvent.Reset();
        H().razeHeaderHandler.fn(static_cast<int32_t>(b.size()), b.data(), H().razeHeaderHandler.context);
    };

    reply(Bytes(12, 0x21)); // 12 bytes or less: kept, not written
    // The event is set although the file stays as it was: the waiting command got its answer.
    EXPECT_TRUE(engine.memoryReplyEvent.IsSet());
    EXPECT_EQ(engine.responseLength, 12);
    Bytes untouched(1036, 0);
    untouched[0] = 'M';
    EXPECT_EQ(FileBytes(raze), untouched);

    Bytes header(20);
    for (size_t i = 0; i < header.size(); ++i)
        header[i] = static_cast<uint8_t>(i + 1);
    reply(header);
    EXPECT_EQ(std::ftell(raze), 1036); // back where it stood
    Bytes file = FileBytes(raze);
    // The length word counts itself: 20 bytes of header + 4 = 24. The header follows at offset 16.
    EXPECT_EQ(LoadLe32(file.data() + 12), 24u);
    EXPECT_EQ(Bytes(file.begin() + 16, file.begin() + 36), header);
    EXPECT_EQ(file.size(), 1036u);
    EXPECT_EQ(Bytes(engine.responseBuffer.begin(), engine.responseBuffer.begin() + 20), header);

    // 1,020 bytes and the length word fill the area; one more does not fit.
    reply(Bytes(1020, 0x33));
    file = FileBytes(raze);
    EXPECT_EQ(LoadLe32(file.data() + 12), 1024u);
    EXPECT_EQ(file.size(), 1036u);
    // 1021 + 4 = 1025 would run one byte past the area into the data behind it, so nothing is
    // written.
    reply(Bytes(1021, 0x44));
    EXPECT_TRUE(engine.memoryReplyEvent.IsSet());
    EXPECT_EQ(engine.responseLength, 1021);
    EXPECT_EQ(FileBytes(raze), file);
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "RAZE header of 1021 bytes does not fit the RAZE file header; not written."});
    // The engine holds only a borrowed pointer; it is cleared before the file is closed so that no
    // handler writes to a closed file.
    engine.razeOutFile = nullptr;
    std::fclose(raze);
}

TEST_F(ResponseCallbacksTest, RaruConfigurationGoesToOffset8WithoutEvent) {
    FILE* raru = PrefixedFile(1032);
    // A position away from both ends shows that the handler returns to where it found the file.
    std::fseek(raru, 100, SEEK_SET);
    engine.raruOutFile = raru;
    const Bytes config{9, 8, 7, 6, 5};
    H().raruConfigHandler.fn(5, config.data(), H().raruConfigHandler.context);
    EXPECT_EQ(std::ftell(raru), 100);
    const Bytes file = FileBytes(raru);
    EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 13), config);
    EXPECT_EQ(file.size(), 1032u);
    EXPECT_FALSE(engine.memoryReplyEvent.IsSet());

    // The area behind the 8-byte prefix has 1032 - 8 = 1024 bytes, so 1025 is the first size that
    // does not fit.
    const Bytes tooLong(1025, 1);
    H().raruConfigHandler.fn(1025, tooLong.data(), H().raruConfigHandler.context);
    EXPECT_EQ(FileBytes(raru), file);
    engine.raruOutFile = nullptr;
    std::fclose(raru);

    // Without a file nothing happens at all.
    H().raruConfigHandler.fn(5, config.data(), H().raruConfigHandler.context);
    // The one message comes from the oversized configuration; the call without a file adds none.
    EXPECT_EQ(Messages().size(), 1u);
}

} // namespace
