// Reads out of the running target: memory in chunks, the memory-range tables,
// a global variable, a file of the target's file system and the RAZE header.
// The memory reads and the file transfer keep several requests in flight:
// each request carries the next read token and its reply is copied by the
// reply callback (ResponseCallbacks.cpp) straight into the slot registered
// for that token. The builders hold sendLock for the whole exchange.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ReadLayout.h"
#include "Utf16Text.h"

namespace {

constexpr const char* kReadMemory = "TST_READ_MEMORY_ADDR_CMD";
constexpr const char* kReadFcoreMemory = "TST_READ_FCORE_MEMORY_ADDR_CMD";
constexpr const char* kReadMemoryStruct = "tst_read_memory_addr_cmd_struct";
constexpr const char* kQueryRange = "TST_QUERY_MEMORY_RANGE_CMD";
constexpr const char* kQueryFcoreRange = "TST_QUERY_FCORE_MEMORY_RANGE_CMD";
constexpr const char* kReadVariable = "TST_READ_GLOBAL_VARIABLE";
constexpr const char* kReadVariableStruct = "tst_read_global_variable_struct";
constexpr const char* kFileTransfer = "TST_FILE_TRANSFER_CMD";
constexpr const char* kRazeHeader = "TST_RAZE_QUERY_HEADER_CMD";
// The path as UTF-16LE with its terminating zero.
std::vector<uint8_t> PathUtf16(const std::string& path) {
    return Utf8ToUtf16Le(path);
}

// Steps through NextReadToken instead of adding, so that the result matches the tokens the send
// loop will use. Zero steps give the token itself.
int TokenAfter(int token, int steps) {
    for (int i = 0; i < steps; ++i)
        token = LumbrixTran::NextReadToken(token);
    return token;
}

// Callers take this count before sending and again after the wait; a difference means that a reply
// was too large for its slot.
int32_t OversizeReplies(LumbrixTran& e) {
    ALockGuard lock(e.replyLock);
    return e.oversizeReplies;
}

// The memory-read group's wait (memoryReplyEvent or abortEvent, bounded by
// waitTimes.limit), with memoryWaitBusy set meanwhile; the event that ended it
// is reset.
CommandWaitResult WaitForMemoryReply(LumbrixTran& e, const std::string& command) {
    // While this is set, ReadMemory, ReadGlobalVariable and QueryRazeHeader refuse to start, since
    // they share the same reply event. It is cleared on every outcome, and a time-out resets
    // neither event.
    e.memoryWaitBusy = 1;
    const CommandWaitResult r = e.WaitForReplyOrAbort(e.memoryReplyEvent, e.abortEvent, -1, command);
    if (r == CommandWaitResult::Answered)
        e.memoryReplyEvent.Reset();
    else if (r == CommandWaitResult::Aborted)
        e.abortEvent.Reset();
    e.memoryWaitBusy = 0;
    return r;
}

// A command that is its header and one byte more (0): the header's result
// code (-1 reported as the family's construction failure).
int HeaderPlusOneByte(LumbrixTran& e, const std::string& command) {
    const int header = e.BuildTstHeaderDefaultDb(e.PayloadArea(), command, -1);
    if (header == -1)
        e.ReportMessage(ConstructFailed(command));
    // Callers send header + 1 bytes, so the extra byte must exist and be defined. Lack of room is
    // turned into -1 as well, but without a message.
    if (header >= 0) {
        if (e.PayloadRoom(e.PayloadArea() + header) < 1)
            return -1;
        e.PayloadArea()[header] = 0;
    }
    return header;
}

// The memory-range queries: send, wait, and hand the reply members back
// (under replyLock) through take, whose result is the query's.
template <class TakeFn>
bool RangeQuery(LumbrixTran& e, const std::string& command, int64_t timeoutMs, int* out, TakeFn take) {
    TstExchange exchange(e, {});
    {
        // Cleared before the send, so that the reports collected belong to this query and not to
        // an earlier one.
        ALockGuard lock(e.replyLock);
        e.rangeExpectedIndex = 0;
        e.rangeReports.clear();
    }
    e.SetVisibleFilter(true);
    const int header = HeaderPlusOneByte(e, command);
    bool result = false;
    if (!HeaderGoesOn(header, out, result))
        return result;
    // Tested after the header, so that the header's result code still reaches the caller on this
    // connection type.
    if (e.connectionType == 1)
        return false;
    // A late reply to an earlier query would otherwise end the wait at once. The reset has to come
    // before the send, or it could wipe out a quick answer.
    e.rangeReplyEvent.Reset();
    if (!e.SendTstFrame(e.frameType, header + 1, false))
        return false;
    // Unlike the memory reads, this wait has no abort event: it ends with the reply or the
    // time-out.
    if (e.WaitForReply(e.rangeReplyEvent, timeoutMs, command) != CommandWaitResult::Answered)
        return false;
    e.rangeReplyEvent.Reset();
    ALockGuard lock(e.replyLock);
    return take();
}

// How one run of a file transfer ended.
enum class TransferRun { Done, Refused, Unsupported, Failed, Aborted };

// One run of a file transfer: `requests` requests from start, each asking
// for the kTransferChunkSize bytes at start + kTransferChunkSize * i.
TransferRun RunTransfer(LumbrixTran& e, const std::vector<uint8_t>& path, int32_t start, int requests,
                        int* result, int64_t timeoutMs, uint8_t* base, int* out) {
    constexpr int kChunk = LumbrixTran::kTransferChunkSize;
    {
        // Set to zero for each run, so that a repeated run does not include the count of the
        // failed one.
        ALockGuard lock(e.replyLock);
        e.transferredBytes = 0;
    }
    TstExchange exchange(e, {&e.transferDoneEvent, &e.transferAbortEvent});
    if (e.transferWaitBusy)
        return TransferRun::Refused;
    // Slots left by an earlier transfer must go before new ones are registered.
    e.ClearTransferDestinations();
    // Kept because readToken moves on while sending; the slots are registered from here before any
    // request leaves, so a quick reply finds its place.
    const int first = e.readToken;
    // With a base, each token gets its own chunk, so the buffer must hold requests * kChunk bytes:
    // the third request's data goes to base + 2 * kChunk. Without one nothing is copied, and the
    // last request's token marks the end instead.
    if (base) {
        for (int i = 0; i < requests; ++i)
            e.SetTransferDestination(TokenAfter(first, i), base + i * kChunk, kChunk);
    } else {
        ALockGuard lock(e.replyLock);
        e.transferExpectedToken = TokenAfter(first, requests - 1);
    }
    // The way out for failures once slots exist. Some requests may already be on their way, so no
    // slot pointing into the caller's memory may stay registered.
    auto refuse = [&e](TransferRun run) {
        e.ClearTransferDestinations();
        return run;
    };
    const int32_t oversizeBefore = OversizeReplies(e);
    const int pathBytes = static_cast<int>(path.size());
    for (int i = 0; i < requests; ++i) {
        int typedefSize = 0;
        const int header = BuildOwnTstHeader(e, e.primaryDb, kFileTransfer, true, pathBytes, typedefSize);
        // -2 means that the command is not supported. It is kept apart from the other failures
        // because TransferFile reports it as true, with -2 in out.
        if (header == -2) {
            if (out)
                *out = -2;
            return refuse(TransferRun::Unsupported);
        }
        if (header < 0)
            return refuse(TransferRun::Refused);
        TstPayload p(e, e.primaryDb, kFileTransfer);
        p.UseHeader(header);
        if (!p.Struct())
            return refuse(TransferRun::Refused);
        // The frame carries what cmd_len announces: the typedef's size and
        // the path after it, which starts at buf.
        const int64_t total = int64_t(header) + typedefSize + pathBytes;
        // If buf began beyond the typedef's size, the path would run past the announced end. With
        // a typedef of 16 bytes, buf at 12 and a path of 20, the path ends at 32 of 36 bytes.
        const FieldFormat* buf = p.Find("buf");
        if (total > LumbrixTran::kTstMaxPayload || (buf && buf->offset > typedefSize)) {
            e.ReportMessage("Path of " + std::to_string(pathBytes) + " bytes does not fit the send buffer.");
            return refuse(TransferRun::Refused);
        }
        // The send area is reused, so the bytes behind the struct are zeroed; those the path does
        // not reach go out as zeros.
        const int64_t cleared = total - header - p.StructSize();
        if (cleared > 0)
            std::memset(p.StructArea() + p.StructSize(), 0, static_cast<size_t>(cleared));
        // Unsigned arithmetic, so a start of -1 goes out as 0xFFFFFFFF. TransferFile sends a
        // single request for that value, so nothing is added to it.
        const uint32_t at = static_cast<uint32_t>(start) + static_cast<uint32_t>(i * kChunk);
        if (!p.Set("token", U32(static_cast<uint32_t>(e.readToken))) || !p.Set("start_address", U32(at)) ||
            !p.Set("buf_length", U32(static_cast<uint32_t>(pathBytes))) ||
            !p.Copy("buf", path.data(), pathBytes, true))
            return refuse(TransferRun::Refused);
        if (!e.SendTstFrame(e.frameType, static_cast<int>(total), false))
            return refuse(TransferRun::Refused);
        // Moved on after a successful send only. The steps match TokenAfter(first, i), which is
        // how the slots were numbered.
        e.readToken = LumbrixTran::NextReadToken(e.readToken);
    }

    e.transferWaitBusy = 1;
    // Failed stays in place after a time-out and after an answer that is incomplete. It is the one
    // outcome that TransferFile tries again.
    TransferRun run = TransferRun::Failed;
    switch (e.WaitForReplyOrAbort(e.transferDoneEvent, e.transferAbortEvent, timeoutMs, kFileTransfer)) {
    case CommandWaitResult::Answered:
        e.transferDoneEvent.Reset();
        // Done only when every chunk came back and none was cut: a reply
        // out of order ends the wait early.
        if ((!base || e.TransferDestinationsEmpty()) && OversizeReplies(e) == oversizeBefore) {
            run = TransferRun::Done;
            ALockGuard lock(e.replyLock);
            if (result)
                *result = e.transferredBytes;
        }
        break;
    case CommandWaitResult::Aborted:
        e.transferAbortEvent.Reset();
        run = TransferRun::Aborted;
        break;
    case CommandWaitResult::TimedOut:
        break;
    }
    e.transferWaitBusy = 0;
    // The slots are removed before the wait below, so that no further copy can start while a
    // running one finishes.
    e.ClearTransferDestinations();
    // A reply being copied into the caller's chunks finishes first.
    if (run != TransferRun::Done)
        e.transferGuardEvent.Wait(e.waitTimes.reply);
    return run;
}

} // namespace

// ------------------------------------------------------------ memory read

bool LumbrixTran::ReadMemory(uint32_t startAddress, uint32_t totalLength, uint32_t step, uint8_t* destination,
                             bool fcore, uint32_t memoryType, bool access, int* out) {
    // Cuts the range into chunks of step bytes, registers a slot in destination for each, sends
    // one request per chunk and then waits once for the whole group. The replies are copied into
    // the slots as they arrive, so destination must hold totalLength bytes and stay valid until
    // the return.
    const std::string command = fcore ? kReadFcoreMemory : kReadMemory;
    TstExchange exchange(*this, {&memoryReplyEvent, &abortEvent});
    if (memoryWaitBusy)
        return false;
    // A chunk's length is passed on as an int32_t, hence the upper limit for step.
    if (step == 0 || step > 0x7FFFFFFFu || totalLength == 0 || !destination) {
        ReportMessage("Memory read of " + std::to_string(totalLength) + " bytes in steps of " +
                      std::to_string(step) + " bytes refused.");
        return false;
    }
    // Rounded up, in 64 bits so that the sum cannot wrap: 1000 bytes in steps of 256 make 1255 /
    // 256 = 4 chunks.
    const uint64_t chunks = (uint64_t(totalLength) + step - 1) / step;
    if (chunks > uint64_t(kMaxReadChunks))
        return false;
    const int n = static_cast<int>(chunks);
    // The last chunk holds the remainder, or a full step when there is none. For 1000 bytes in
    // steps of 256 the lengths are 256, 256, 256 and 232.
    auto chunkLength = [&](int i) {
        const uint32_t rest = totalLength % step;
        return i == n - 1 && rest != 0 ? rest : step;
    };

    ClearReadDestinations();
    char address[16];
    std::snprintf(address, sizeof address, "0x%x", startAddress);
    lastReadAddress = address;
    decoder.SetPendingReadLabel(lastReadAddress);
    const int32_t oversizeBefore = OversizeReplies(*this);
    // All slots are registered before the first request goes out. The loop walks a copy of the
    // token, since the send loop below starts from the same readToken.
    for (int i = 0, token = readToken; i < n; ++i, token = NextReadToken(token))
        SetReadDestination(token, destination + uint64_t(i) * step, static_cast<int32_t>(chunkLength(i)));

    // Ends a failed read and returns false, so that callers can return its result directly. The
    // slots are cleared before the wait, so that no new copy begins while it waits for a running
    // one.
    auto cleanUp = [&] {
        memoryWaitBusy = 0;
        ClearReadDestinations();
        // A reply being copied into the caller's buffer finishes first.
        copyIdleEvent.Wait(waitTimes.limit);
        return false;
    };

    for (int i = 0; i < n; ++i) {
        const int header = BuildTstHeaderDefaultDb(PayloadArea(), command, -1);
        // The return of true does not mean that data was read: destination is untouched, and the
        // -2 in out is what tells the caller.
        if (header == -2) {
            if (out)
                *out = -2;
            // Nothing was sent: no reply may be copied into the buffer later.
            ClearReadDestinations();
            return true;
        }
        if (header < 0) {
            ReportMessage(ConstructFailed(command));
            return cleanUp();
        }
        ReadLayout s(*this, primaryDb, kReadMemoryStruct, PayloadArea() + header);
        if (!s.Open(0, std::string(kReadMemoryStruct) + " is not defined."))
            return cleanUp();
        if (!s.Set("address", U32(startAddress + uint64_t(i) * step)) ||
            !s.SetCount("length", chunkLength(i)) || !s.Set("token", U32(static_cast<uint32_t>(readToken))) ||
            !s.SetOptional("mem_type", U32(memoryType)) ||
            !s.SetOptional("access_type", U32(access ? kReadAccessType : 0)))
            return cleanUp();
        if (!SendTstFrame(frameType, header + s.Size(), false))
            return cleanUp();
        // Stepped once per request sent, so request i carries the token under which slot i was
        // registered.
        readToken = NextReadToken(readToken);
    }

    const CommandWaitResult r = WaitForMemoryReply(*this, command);
    // An answer alone is not enough: all slots must have been used and no reply may have been too
    // large. On success no slot is left, so there is nothing to clean up.
    if (r == CommandWaitResult::Answered && ReadDestinationsEmpty() &&
        OversizeReplies(*this) == oversizeBefore)
        return true;
    return cleanUp();
}

// ------------------------------------------------------- memory ranges

bool LumbrixTran::QueryMemoryRange(unsigned* internalRamAddress, unsigned* internalRamLength,
                                   unsigned* externalRamAddress, unsigned* externalRamLength,
                                   std::string* systemElements, std::string* softLa, std::string* mcuElements,
                                   int* out) {
    // The lambda runs inside RangeQuery under replyLock, so the values and texts come from one
    // state of rangeReply. Null pointers are skipped, so a caller can ask for just some of the
    // results.
    return RangeQuery(*this, kQueryRange, waitTimes.reply, out, [&] {
        unsigned* numbers[4] = {internalRamAddress, internalRamLength, externalRamAddress, externalRamLength};
        for (int i = 0; i < 4; ++i)
            if (numbers[i])
                *numbers[i] = static_cast<unsigned>(rangeReply.values[i]);
        std::string* texts[3] = {systemElements, softLa, mcuElements};
        for (int i = 0; i < 3; ++i)
            if (texts[i])
                *texts[i] = rangeReply.texts[i];
        return true;
    });
}

bool LumbrixTran::QueryMemoryRangeText(int64_t timeoutMs, std::string& text, int* out) {
    // An empty text counts as failure, although the caller's string has been overwritten by then.
    return RangeQuery(*this, kQueryRange, timeoutMs, out, [&] {
        text = rangeReply.texts[3];
        return !text.empty();
    });
}

bool LumbrixTran::QueryMemoryRangeList(int64_t timeoutMs, std::vector<std::string>& reports, int* out) {
    // Takes the reports gathered since RangeQuery cleared the list; an answer without any report
    // gives false.
    return RangeQuery(*this, kQueryRange, timeoutMs, out, [&] {
        reports = rangeReports;
        return !reports.empty();
    });
}

bool LumbrixTran::QueryFcoreMemoryRange(std::string& text, int* out) {
    // Uses the Fcore command and its own time limit, but reads the same text slot as
    // QueryMemoryRangeText.
    return RangeQuery(*this, kQueryFcoreRange, waitTimes.fcoreRange, out, [&] {
        text = rangeReply.texts[3];
        return !text.empty();
    });
}

// ------------------------------------------------------ global variable

bool FillGvStruct(ReadLayout& gv, const NamedTypeDef& variable, int64_t g, int elementSize) {
    // Shared by the read and the write of a global variable. The caller must have placed gv and
    // given it g bytes, the size that GvStructSize worked out for this number of pointers.
    const size_t pointers = variable.pointers.size();
    if (!gv.Set("ID", U32(static_cast<uint32_t>(variable.id))) ||
        !gv.Set("Type", U8(variable.typeCode), "type") ||
        !gv.Set("offset", U32(static_cast<uint32_t>(variable.offset))) ||
        !gv.Set("size", U32(static_cast<uint32_t>(variable.byteSize))) ||
        !gv.Set("NbrOFPtr", U32(pointers), "NbrOfPtr"))
        return false;
    // Needed even when the variable has no pointers: a struct without it fails the command.
    const FieldFormat* ptrs = gv.Field("Ptrs");
    if (!ptrs)
        return false;
    // The offsets are written as unsigned 16-bit values through a format made here, whatever type
    // the database gives to Ptrs.
    FieldFormat element;
    element.flags = FieldFormat::kShort | FieldFormat::kUnsigned;
    element.byteSize = 2;
    for (size_t i = 0; i < pointers; ++i) {
        // elementSize is the distance between entries, while two bytes are written for each. With
        // Ptrs at 20 and an elementSize of 2, the third offset goes to 24; g bounds the write.
        const int64_t offset = ptrs->offset + int64_t(i) * elementSize;
        if (!SetFieldValueAt(element, gv.At(), static_cast<size_t>(g), offset,
                             U16(static_cast<uint16_t>(variable.pointers[i])))) {
            gv.Missing("Ptrs");
            return false;
        }
    }
    return true;
}

// Sends one request and copies the answer out of responseBuffer, with no slot registered.
// expectedLength is only read: it may be larger than the variable, but the reply must then have
// exactly that length.
bool LumbrixTran::ReadGlobalVariable(const NamedTypeDef& variable, uint8_t* destination,
                                     int* expectedLength) {
    static const std::string command = kReadVariable;
    TstExchange exchange(*this, {&memoryReplyEvent, &abortEvent});
    if (memoryWaitBusy || !expectedLength || *expectedLength < variable.byteSize || !destination)
        return false;
    const int expected = *expectedLength;

    // A variable of a module reached by raw frames is laid out from the slave target's database.
    // The same flag picks the send call below, so that layout and target agree.
    const bool raw =
        connectionType == 2 && variable.moduleId != -1 && UsesRawFrameForModule(variable.moduleId);
    const TargetTypeDB& db = raw ? secondaryDb : primaryDb;
    lastVariableName = variable.name;
    decoder.SetPendingReadLabel(lastVariableName);

    // The variable part: GV_Struct with one pointer offset, and a short more
    // for each further one.
    const int shortSize = BasicSize(db, kShortIndex, 2);
    const int intSize = BasicSize(db, kIntIndex, 4);
    ReadLayout request(*this, db, kReadVariableStruct, PayloadArea());
    ReadLayout gv(*this, db, kVariableStruct, PayloadArea());
    const size_t pointers = variable.pointers.size();
    int64_t g = 0, cmdLen = 0;
    if (request.Lookup() && gv.Lookup()) {
        g = GvStructSize(gv, pointers, shortSize);
        // The GV struct takes the place of an int at the end of the request struct, so that int is
        // not counted twice. With a request struct of 16, an int of 4 and a g of 20, this is 32. A
        // smaller g is simply added.
        cmdLen = g >= intSize ? request.Size() + g - intSize : request.Size() + g;
    }
    if (cmdLen > kTstMaxPayload) {
        ReportMessage("Variable " + variable.name + " with " + std::to_string(pointers) +
                      " pointer offsets does not fit the send buffer.");
        return false;
    }
    int typedefSize = 0;
    const int header = BuildOwnTstHeader(*this, db, command, false, static_cast<int>(cmdLen), typedefSize);
    if (header == -1)
        ReportMessage(ConstructFailed(command));
    // There is no out parameter here, so an unsupported command looks like any other failure; just
    // -1 is reported.
    if (header < 0)
        return false;
    if (request.Size() < 0) {
        ReportMessage(std::string(kReadVariableStruct) + " is not defined.");
        return false;
    }
    if (gv.Size() < 0) {
        ReportMessage("GV_struct is not defined.");
        return false;
    }

    // The request struct, the variable part laid out from the offset of data
    // (beyond the struct's end when the struct declares data smaller).
    uint8_t* at = PayloadArea() + header;
    request.Rebase(at, 0);
    const FieldFormat* peek = request.Peek("data");
    // Counted from where data begins: with data at offset 12 and a g of 20, 32 bytes go out behind
    // the header. If data is not found, request.Field below ends the call.
    const int64_t sent = peek && peek->offset >= 0 ? int64_t(peek->offset) + g : request.Size();
    if (!request.Open(sent, "") || !request.Set("token", U32(static_cast<uint32_t>(readToken))))
        return false;
    const FieldFormat* dataField = request.Field("data");
    if (!dataField)
        return false;
    // The GV struct is laid over the data field itself, not behind the request struct as in
    // WriteGlobalVariable.
    gv.Rebase(at + dataField->offset, g);
    if (!FillGvStruct(gv, variable, g, shortSize))
        return false;

    const int length = header + static_cast<int>(sent);
    if (!(raw ? SendRawTstFrame(frameType, length) : SendTstFrame(frameType, length, false)))
        return false;
    if (WaitForMemoryReply(*this, command) != CommandWaitResult::Answered)
        return false;
    ALockGuard lock(replyLock);
    // readToken has not moved since the send, so it still names this request. The comparison
    // rejects an answer to another read, and the length check guards the copy below.
    if (responseLength != expected || responseToken != readToken)
        return false;
    if (expected > 0)
        std::memcpy(destination, responseBuffer.data(), static_cast<size_t>(expected));
    readToken = NextReadToken(readToken);
    return true;
}

// -------------------------------------------------------- file transfer

bool LumbrixTran::TransferFile(const std::string& path, int32_t startOffset, int* result, int64_t timeoutMs,
                               uint8_t* destinationBase, int* out) {
    // Held around both runs, so that no other command gets between a failed run and its
    // repetition. RunTransfer opens its own exchange inside it, which relies on nesting being
    // allowed.
    TstExchange exchange(*this, {});
    const std::vector<uint8_t> path16 = PathUtf16(path);
    // One request is used for the start value -1 and while sleepModeState is not 0. Otherwise
    // kTransferRequests are sent together, and destinationBase must have room for that many
    // chunks.
    const bool single = startOffset == -1 || sleepModeState != 0;
    TransferRun run = RunTransfer(*this, path16, startOffset, single ? 1 : kTransferRequests, result,
                                  timeoutMs, destinationBase, out);
    // A lost or incomplete answer is asked for once more, one request at a
    // time; the target's sleep-mode state is its own and stays as it is.
    if (run == TransferRun::Failed && sleepModeState == 0)
        run = RunTransfer(*this, path16, startOffset, 1, result, timeoutMs, destinationBase, out);
    // An unsupported command also returns true; the caller tells it from a finished transfer by
    // the -2 in out.
    return run == TransferRun::Done || run == TransferRun::Unsupported;
}

// ----------------------------------------------------------- RAZE header

bool LumbrixTran::QueryRazeHeader(uint8_t* destination, int* length, bool wait, int* out) {
    // With wait false the command is only sent, and destination and length may be null. With wait
    // true both are required and checked before anything goes out.
    TstExchange exchange(*this, {&memoryReplyEvent, &abortEvent});
    if (memoryWaitBusy || (wait && (!destination || !length)))
        return false;
    const int header = HeaderPlusOneByte(*this, kRazeHeader);
    bool result = false;
    if (!HeaderGoesOn(header, out, result))
        return result;
    if (!SendTstFrame(frameType, header + 1, false))
        return false;
    if (!wait)
        return true;
    if (WaitForMemoryReply(*this, kRazeHeader) != CommandWaitResult::Answered)
        return false;
    ALockGuard lock(replyLock);
    // The caller's buffer size is not passed in, so destination must hold kRazeHeaderRoom bytes; a
    // longer reply is refused. An empty reply is a success with a length of 0.
    if (responseLength < 0 || responseLength > kRazeHeaderRoom)
        return false;
    if (responseLength > 0)
        std::memcpy(destination, responseBuffer.data(), static_cast<size_t>(responseLength));
    *length = responseLength;
    return true;
}
