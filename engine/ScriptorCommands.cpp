// The commands only the script console sends: composed messages, the UBDB
// operations, trap settings, file saves, buffer-monitor queries, writes of
// global variables and the unit-test time-out. Building and sending hold
// sendLock; a reply wait runs after it is released, under scriptWaitLock, so
// that the main program's commands are not held up by a script's wait.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "ReadLayout.h"
#include "commModule.h"

namespace {

constexpr const char* kUbdb = "TST_UBDB_CMD";
constexpr const char* kTrapMessages = "TST_SET_TRAP_MSG_CMD";
constexpr const char* kFileSave = "TST_FILE_SAVE_CMD";
constexpr const char* kTrapFilter = "TST_SET_TRAP_FILTER";
constexpr const char* kTrapFilterAll = "TST_SET_TRAP_FILTER_ALL";
constexpr const char* kWriteVariable = "TST_WRITE_GLOBAL_VARIABLE";
// This names the payload struct that ReadLayout looks up, while kWriteVariable names the command
// whose header is built; the two lookups can fail separately.
constexpr const char* kWriteVariableStruct = "tst_write_global_variable_struct";

// How a reply wait of these commands ended.
enum class ReplyWait { Answered, Ended };

// Waits for reply, the engine's abort or the caller's stop; timeoutMs
// negative: no time-out.
ReplyWait WaitScriptReply(LumbrixTran& e, AEvent& reply, int64_t timeoutMs, AEvent* stop) {
    AEvent* events[] = {&reply, &e.abortEvent, stop};
    // stop may be null, so it sits last and the count leaves it out; a null event is not handed to
    // the wait.
    const size_t count = stop ? 3 : 2;
    // Index 0 is the reply. The abort, the caller's stop and the time-out all come back as Ended,
    // and the caller cannot tell them apart. The reply event is not reset here; callers do that
    // after Answered.
    return WaitForAnyEvent(events, count, timeoutMs < 0 ? kInfinite : timeoutMs) == 0 ? ReplyWait::Answered
                                                                                      : ReplyWait::Ended;
}

// UtTimeout plus extra, or none while UtTimeout is INFINITE.
int64_t UtWait(const LumbrixTran& e, int64_t extra) {
    // The sum is formed in 64 bits because SetUtTimeout allows values up to INT32_MAX, to which
    // even a small extra would overflow an int32_t.
    return e.commandTimeout < 0 ? -1 : int64_t(e.commandTimeout) + extra;
}

// The leading space lets the text follow a message directly: "9:5:3" and "9:5:11" give " Time:from
// 9:5:3 to 9:5:11!".
std::string TimeSpan(const std::string& from, const std::string& to) {
    std::string text = " Time:from ";
    text += from;
    text += " to ";
    text += to;
    text += "!";
    return text;
}

// The trap-filter commands: header (cmd_len = payload struct's size), the
// fields by fill, sent; with connection type 2 again from the slave
// target's database through channel 2.
template <class FillFn> bool TrapFilterCommand(LumbrixTran& e, const std::string& command, int* out, FillFn fill) {
    // One exchange spans both sends, so the slave target's copy follows the first without the lock
    // being given up in between.
    TstExchange exchange(e, {});
    // The return value says whether to go on to the other target, and result carries the outcome
    // of this one. A failed send still returns true, so the second target gets its frame even
    // then.
    auto once = [&](const TargetTypeDB& db, bool raw, bool& result) {
        TstPayload p(e, db, command);
        if (!HeaderGoesOn(p.Header(), out, result))
            return false;
        // Sets the outcome and the return value together: a missing struct or field fails the
        // command and stops it before the second target.
        if (!p.Struct() || !fill(p))
            return result = false;
        result = raw ? e.SendRawTstFrame(e.frameType, p.Length()) : e.SendTstFrame(e.frameType, p.Length(), false);
        return true;
    };
    bool first = false;
    // If the header check or the fill stopped the first pass, its result is final and the slave
    // target is not asked.
    if (!once(e.primaryDb, false, first) || e.connectionType != 2)
        return first;
    bool second = false;
    // The return value has no use here as no target follows; second starts as false and holds the
    // outcome.
    once(e.secondaryDb, true, second);
    return first && second;
}

} // namespace

// The parts are not zero-padded, so five past nine and three seconds reads "9:5:3". localtime_r
// fills the local struct rather than a buffer shared between threads.
std::string LocalClockText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::to_string(local.tm_hour) + ":" + std::to_string(local.tm_min) + ":" + std::to_string(local.tm_sec);
}

// Steps first and returns the new value, so readToken is then the token just handed out. The
// memory reads and file transfers do it the other way round: they send readToken as it stands and
// step it afterwards.
int32_t LumbrixTran::NextCommandToken() {
    readToken = NextReadToken(readToken);
    return readToken;
}

// Sends the bytes as they are under kInjectFrameType, without building a command header. A zero
// length is accepted, also with a null pointer, and sends an empty payload.
bool LumbrixTran::InjectMessage(const uint8_t* bytes, int length) {
    if (length < 0 || length > kTstMaxPayload || (length > 0 && !bytes))
        return false;
    TstExchange exchange(*this, {});
    if (length > 0)
        std::memcpy(PayloadArea(), bytes, static_cast<size_t>(length));
    return SendTstFrame(kInjectFrameType, length, false);
}

// data is both input and output: its bytes go out for operations 1 to 5, and after operations 2
// and 5 it is replaced by the reply text. The lock order is scriptWaitLock, then the exchange,
// whose scope closes before the wait.
bool LumbrixTran::UbdbCommand(int operation, uint8_t flag, std::string& data, int* out, AEvent* stop) {
    ALockGuard waitGuard(scriptWaitLock);
    // These operations put the flag byte in front of the data, while operation 4 sends the data
    // alone. With 10 data bytes, operation 2 announces a length of 11 and operation 4 a length of
    // 10.
    const bool withFlag = operation == 1 || operation == 2 || operation == 3 || operation == 5;
    std::string sentAt, sentEnd;
    {
        TstExchange exchange(*this, {&ubdbReplyEvent});
        // Drawn inside the exchange because readToken is shared with the target reads. A call
        // refused further down has still used up its token.
        const int32_t token = NextCommandToken();
        // Checked before the cast, so that the size fits an int.
        if (data.size() > size_t(kTstMaxPayload))
            return false;
        const int dataLength = static_cast<int>(data.size());
        int typedefSize = 0;
        const int header = BuildOwnTstHeader(*this, primaryDb, kUbdb, true, dataLength, typedefSize);
        bool result = false;
        if (!HeaderGoesOn(header, out, result))
            return result;
        TstPayload p(*this, primaryDb, kUbdb);
        // The header was already built with the data length included, so the payload is placed
        // behind it instead of building one through p.Header().
        p.UseHeader(header);
        if (!p.Struct() || !p.Set("token", U32(static_cast<uint32_t>(token))) ||
            !p.Set("command", U32(static_cast<uint32_t>(operation))) ||
            !p.Set("length", U32(static_cast<uint32_t>(dataLength + (withFlag ? 1 : 0)))))
            return false;
        if (!p.Has("buf")) {
            p.ReportMissing("data");
            return false;
        }
        std::vector<uint8_t> buf;
        if (withFlag)
            buf.push_back(flag);
        if (withFlag || operation == 4)
            buf.insert(buf.end(), data.begin(), data.end());
        if (!p.Copy("buf", buf.data(), static_cast<int>(buf.size()), true))
            return false;
        // The clock is read on both sides of the send, so that a failure reports how long the send
        // took. sentAt lives outside this scope because the wait's message needs it as well.
        sentAt = LocalClockText();
        const bool sent = SendTstFrame(frameType, header + typedefSize + dataLength, false);
        sentEnd = LocalClockText();
        if (!sent) {
            ReportMessage("UBDB operation: Failed to send the command frame!" + TimeSpan(sentAt, sentEnd));
            return false;
        }
    }
    // The text other tools look for keeps its "8 seconds".
    if (WaitScriptReply(*this, ubdbReplyEvent, UtWait(*this, kUbdbExtraWaitMs), stop) != ReplyWait::Answered) {
        // The real limit is commandTimeout plus kUbdbExtraWaitMs, or none, and an abort or a stop
        // ends here too. The times added to the text show how long the wait lasted.
        ReportMessage("UBDB operation: Failed to wait the response for 8 seconds!" +
                      TimeSpan(sentAt, LocalClockText()));
        return false;
    }
    ubdbReplyEvent.Reset();
    // Other operations leave the caller's data as it was. The text is copied under replyLock
    // because it is shared with the reply side.
    if (operation == 2 || operation == 5) {
        ALockGuard lock(replyLock);
        data = ubdbText;
    }
    return true;
}

// The payload is a 16-bit count followed by the ids as 16-bit values. An empty list is valid and
// goes out with a count of 0. The method returns after the send, without waiting for a reply.
bool LumbrixTran::SetTrapMessages(const std::vector<int>& ids, int* out) {
    TstExchange exchange(*this, {});
    // The count has to fit its 16-bit field; the limit also keeps extra at 131070 at most.
    if (ids.size() > 0xFFFF)
        return false;
    const int extra = 2 * static_cast<int>(ids.size());
    int typedefSize = 0;
    const int header = BuildOwnTstHeader(*this, primaryDb, kTrapMessages, true, extra, typedefSize);
    bool result = false;
    if (!HeaderGoesOn(header, out, result))
        return result;
    uint8_t* at = PayloadArea() + header;
    // The count needs two bytes even when the list is empty, and the whole cleared area must fit
    // the space left behind the header.
    if (typedefSize < 2 || int64_t(typedefSize) + extra > PayloadRoom(at))
        return false;
    // The count and ids may end before the announced length. With a typedef of 4 bytes and 3 ids,
    // 10 bytes go out, 8 are written, and the last 2 stay zero.
    std::memset(at, 0, static_cast<size_t>(typedefSize + extra));
    // Writes the low byte first whatever the host's byte order and moves on by two. Just the low
    // 16 bits of an id are kept: 0x12345 goes out as 0x2345.
    auto put16 = [&at](uint32_t v) {
        *at++ = static_cast<uint8_t>(v);
        *at++ = static_cast<uint8_t>(v >> 8);
    };
    put16(static_cast<uint32_t>(ids.size()));
    for (int id : ids)
        put16(static_cast<uint32_t>(id));
    return SendTstFrame(frameType, header + typedefSize + extra, false);
}

// The first contentLength bytes of buffer are repeated at the front of each slice, and the rest is
// cut into pieces of kFileSaveSlice. Action 0 is sent with the first slice only and becomes 1 on
// later ones; other actions are repeated unchanged. One reply wait covers all slices.
bool LumbrixTran::FileSave(int32_t firstToken, int32_t action, int32_t seekPosition, int32_t totalLength,
                           int32_t contentLength, const uint8_t* buffer, int32_t* result, int32_t* lastToken,
                           int* out, AEvent* stop) {
    // After this check the rest is not negative, and a null buffer can occur only when both
    // lengths are 0.
    if (contentLength < 0 || totalLength < contentLength || (totalLength > 0 && !buffer))
        return false;
    ALockGuard waitGuard(scriptWaitLock);
    {
        TstExchange exchange(*this, {&fileSaveEvent});
        const int32_t rest = totalLength - contentLength;
        // An empty rest still goes as one slice without data bytes, whose
        // reply completes the save.
        const int32_t slices = std::max<int32_t>(1, rest / kFileSaveSlice + (rest % kFileSaveSlice ? 1 : 0));
        // Slice tokens are consecutive numbers from the caller's firstToken and do not touch
        // readToken: three slices from token 10 use 10, 11 and 12.
        const int32_t last = firstToken + slices - 1;
        {
            // Set before the first send, so that a quick reply is not matched with the previous
            // save's token or byte count.
            ALockGuard lock(replyLock);
            fileSaveBytes = 0;
            fileSaveExpectedToken = last;
        }
        if (lastToken)
            *lastToken = last;
        TstPayload p(*this, primaryDb, kFileSave);
        for (int32_t i = 0; i < slices; ++i) {
            // The last slice takes what remains, which is 0 bytes for an empty rest.
            const int32_t sliceLength = std::min<int32_t>(kFileSaveSlice, rest - i * kFileSaveSlice);
            const int32_t dataLength = contentLength + sliceLength;
            int typedefSize = 0;
            // The header is built anew for each slice because it depends on the data length, which
            // can be smaller in the last one.
            const int header = BuildOwnTstHeader(*this, primaryDb, kFileSave, true, dataLength, typedefSize);
            bool done = false;
            if (!HeaderGoesOn(header, out, done))
                return done;
            p.UseHeader(header);
            if (i == 0 && !p.Struct())
                return false;
            // seek_pos and content_offset stay as the first slice set them.
            if (!p.Set("token", U32(static_cast<uint32_t>(firstToken + i))) ||
                !p.Set("action", U32(static_cast<uint32_t>(action == 0 && i > 0 ? 1 : action))) ||
                (i == 0 && !p.Set("seek_pos", U32(static_cast<uint32_t>(seekPosition)))) ||
                !p.Set("data_len", U32(static_cast<uint32_t>(dataLength))) ||
                (i == 0 && !p.Set("content_offset", U32(static_cast<uint32_t>(contentLength)))))
                return false;
            if (!p.Has("data")) {
                p.ReportMissing("data");
                return false;
            }
            std::vector<uint8_t> bytes(buffer, buffer + contentLength);
            if (sliceLength > 0)
                bytes.insert(bytes.end(), buffer + contentLength + i * kFileSaveSlice,
                             buffer + contentLength + i * kFileSaveSlice + sliceLength);
            // The struct's bytes after "data" go out too: zeros, never the
            // previous slice's data.
            bytes.resize(size_t(dataLength) + size_t(p.StructSize() - p.Find("data")->offset));
            // Struct size plus data length is sent, though the data starts inside the struct. With
            // a struct of 24 bytes, data at offset 20 and 100 data bytes, the 104 bytes copied end
            // at 124, just where the frame's payload ends.
            if (!p.Copy("data", bytes.data(), static_cast<int>(bytes.size()), true) ||
                !SendTstFrame(frameType, header + p.StructSize() + dataLength, false))
                return false;
        }
    }
    if (WaitScriptReply(*this, fileSaveEvent, UtWait(*this, 0), stop) != ReplyWait::Answered)
        return false;
    fileSaveEvent.Reset();
    if (result) {
        ALockGuard lock(replyLock);
        *result = fileSaveBytes;
    }
    return true;
}

// which 0 selects the CTRL query and any other value the FLC one. The token is the caller's and is
// compared with the one in the reply; reply is written only on success.
bool LumbrixTran::QueryBufMonitorData(int32_t token, int which, std::string& reply, int* out, AEvent* stop) {
    const std::string command =
        which == 0 ? "TST_QUERY_CTRL_BUF_MONITOR_DATA_CMD" : "TST_QUERY_FLC_BUF_MONITOR_DATA_CMD";
    ALockGuard waitGuard(scriptWaitLock);
    {
        TstExchange exchange(*this, {&bufMonitorEvent});
        TstPayload p(*this, primaryDb, command);
        bool result = false;
        if (!HeaderGoesOn(p.Header(), out, result))
            return result;
        if (!p.Struct() || !p.Set("token", U32(static_cast<uint32_t>(token))) ||
            !SendTstFrame(frameType, p.Length(), false))
            return false;
    }
    if (WaitScriptReply(*this, bufMonitorEvent, UtWait(*this, kBufMonitorExtraWaitMs), stop) !=
        ReplyWait::Answered)
        return false;
    bufMonitorEvent.Reset();
    int32_t replyToken = 0;
    std::string text;
    {
        // Token and path are copied under one lock so that they belong together, and the lock is
        // released before a message is reported.
        ALockGuard lock(replyLock);
        replyToken = bufMonitorToken;
        text = bufMonitorPath;
    }
    if (replyToken != token) {
        ReportMessage("qctrlbufinfo_token " + std::to_string(replyToken) + " is not the same as token " +
                      std::to_string(token) + "!");
        return false;
    }
    reply = text;
    return true;
}

// With connection type 2 the fill runs once per target, so the fields are placed by that target's
// own database.
bool LumbrixTran::SetTrapFilter(uint16_t sapId, bool trap, int* out) {
    return TrapFilterCommand(*this, kTrapFilter, out, [&](TstPayload& p) {
        return p.Set("sap_id", U16(sapId)) && p.Set("is_trap", I32(trap ? 1 : 0));
    });
}

bool LumbrixTran::SetTrapFilterAll(bool trap, int* out) {
    return TrapFilterCommand(*this, kTrapFilterAll, out, [&](TstPayload& p) {
        const int offset = p.OffsetOf("trap_filter");
        if (offset < 0)
            return false;
        // The whole field is filled, at the size the database in use gives it, so the two targets
        // may declare it differently.
        std::memset(p.StructArea() + offset, trap ? 0xFF : 0, static_cast<size_t>(p.Find("trap_filter")->byteSize));
        return true;
    });
}

// The payload is the request struct, then the GV struct of g bytes, then the variable's bytes;
// size1 and size2 announce the last two. For a request struct of 16, a g of 20 and 4 data bytes,
// cmd_len is 40. No reply is awaited.
bool LumbrixTran::WriteGlobalVariable(const NamedTypeDef& variable, const uint8_t* data, int length, int* out) {
    static const std::string command = kWriteVariable;
    TstExchange exchange(*this, {});
    // The database must belong to the target that gets the frame, so this one choice decides both
    // the layout here and the send call at the end.
    const bool raw = connectionType == 2 && variable.moduleId != -1 && UsesRawFrameForModule(variable.moduleId);
    const TargetTypeDB& db = raw ? secondaryDb : primaryDb;
    if (variable.byteSize != length || length < 0 || (length > 0 && !data))
        return false;

    const int elementSize = BasicSize(db, kShortIndex, 2);
    ReadLayout request(*this, db, kWriteVariableStruct, PayloadArea());
    ReadLayout gv(*this, db, kVariableStruct, PayloadArea());
    int64_t g = 0, cmdLen = 0;
    // A failed lookup leaves cmdLen at 0 and is not reported yet: the header is built first, so
    // its result code takes precedence over a missing struct.
    if (request.Lookup() && gv.Lookup()) {
        g = GvStructSize(gv, variable.pointers.size(), elementSize);
        cmdLen = int64_t(length) + request.Size() + g;
    }
    if (cmdLen > kTstMaxPayload)
        return false;
    int typedefSize = 0;
    const int header = BuildOwnTstHeader(*this, db, command, false, static_cast<int>(cmdLen), typedefSize);
    if (header == -1)
        ReportMessage(ConstructFailed(command));
    bool result = false;
    if (!HeaderGoesOn(header, out, result))
        return result;
    if (request.Size() < 0) {
        ReportMessage(std::string(kWriteVariableStruct) + " is not defined.");
        return false;
    }
    if (gv.Size() < 0) {
        ReportMessage("Construct GV_struct is not defined.");
        return false;
    }
    uint8_t* at = PayloadArea() + header;
    // Both layouts were created before the header's length was known, so they are moved behind it
    // now.
    request.Rebase(at, 0);
    if (!request.Open(cmdLen, "") || !request.Set("size1", U32(static_cast<uint32_t>(g))) ||
        !request.Set("size2", U32(static_cast<uint32_t>(length))))
        return false;
    gv.Rebase(at + request.Size(), g);
    if (!FillGvStruct(gv, variable, g, elementSize))
        return false;
    if (length > 0)
        std::memcpy(at + request.Size() + g, data, static_cast<size_t>(length));
    const int sent = header + static_cast<int>(cmdLen);
    return raw ? SendRawTstFrame(frameType, sent) : SendTstFrame(frameType, sent, false);
}

// A negative value is ignored, so running without a time-out has to be asked for through
// SetUtTimeoutInfinite. Values too large are capped: 3000000000 becomes 2147483647.
void LumbrixTran::SetUtTimeout(int64_t milliseconds) {
    if (milliseconds < 0)
        return;
    commandTimeout = static_cast<int32_t>(std::min<int64_t>(milliseconds, INT32_MAX));
    if (connectionType == 1)
        Channel(0).SetIpcWriteTimeout(commandTimeout);
}

// kNoUtTimeout has to be below zero, because UtWait recognises the missing time-out by its sign.
void LumbrixTran::SetUtTimeoutInfinite() {
    commandTimeout = kNoUtTimeout;
    if (connectionType == 1)
        Channel(0).SetIpcWriteTimeout(static_cast<int>(kInfinite));
}
