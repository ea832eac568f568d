// The engine's response callbacks: the decoder calls them on a frame-splitter
// thread with the values of a report; they store the values in the engine's
// reply members (under replyLock) and wake the waiting sender.
#include <algorithm>
#include <cstring>

#include "ByteStream.h"
#include "LumbrixTran.h"

namespace {

// Reserved areas of the RAZE and RARU prefix headers the two header replies
// are written into: after the magic and version word, 1,024 bytes each.
constexpr long kRazeHeaderOffset = 12;
constexpr long kRaruHeaderOffset = 8;
// RAZE spends four of these bytes on its length word, so its header bytes may number at most
// 1,020, while a RARU configuration may fill all 1,024.
constexpr int32_t kPrefixReservedSize = 1024;
// More in-sequence memory-range reports than any target table has: the list
// is given up like a reply out of sequence.
constexpr size_t kMaxRangeReports = 4096;

// The context is the engine pointer that InstallResponseHandlers stored with each handler, so the
// cast gives back the same object.
LumbrixTran& Engine(void* context) {
    return *static_cast<LumbrixTran*>(context);
}

// Must pass before a token indexes a destination table: a negative token cast to size_t would
// become a huge index.
bool ValidToken(int32_t token) {
    return token >= 1 && token <= 127;
}

// Copies a reply into its slot (cut to the slot's size) with the guard
// event reset around the copy, and empties the slot. True when the slot of
// the next token is still set (more replies outstanding).
bool CopyIntoDestination(LumbrixTran& e, ReplyDestinationTable& table, AEvent& guard, int32_t token,
                         int32_t length, const uint8_t* data) {
    // A reference, so that emptying the slot below changes the table itself. The callers hold
    // replyLock throughout.
    ReplyDestination& slot = table[static_cast<size_t>(token)];
    // Cuts both ways: a 5,000-byte reply for a 4,096-byte slot copies 4,096 bytes, and a negative
    // length copies none.
    const int32_t n = std::clamp(length, 0, slot.size);
    guard.Reset();
    if (n > 0 && data)
        std::memcpy(slot.address, data, static_cast<size_t>(n));
    guard.Set();
    if (length > slot.size) {
        ++e.oversizeReplies;
        e.ReportMessage("Reply " + std::to_string(token) + " of " + std::to_string(length) +
                        " bytes is longer than its " + std::to_string(slot.size) + "-byte chunk.");
    }
    // Emptied once used, so a repeated reply with this token cannot write to the same address
    // again.
    slot = {};
    // Only the slot of the following token is looked at, so the result relies on destinations
    // being set for consecutive tokens.
    return static_cast<bool>(table[static_cast<size_t>(LumbrixTran::NextReadToken(token))]);
}

// Writes bytes into a file's prefix header at offset and returns to where the
// file stood.
void WriteIntoPrefixHeader(FILE* file, long offset, const uint8_t* head, size_t headSize,
                           const uint8_t* bytes, size_t size) {
    // The old position is remembered because the header lies near the start of the file, and later
    // writes must go on where they left off.
    const long position = std::ftell(file);
    if (position < 0 || std::fseek(file, offset, SEEK_SET) != 0)
        return;
    if (headSize)
        std::fwrite(head, 1, headSize, file);
    if (size)
        std::fwrite(bytes, 1, size, file);
    std::fseek(file, position, SEEK_SET);
}

// A reply goes to the destination set for its token or, without one, to the shared responseBuffer.
// The waiting sender is woken only when no next destination is outstanding; a reply through
// responseBuffer wakes it at once.
void OnMemoryRead(int32_t token, int32_t length, const uint8_t* data, void* context) {
    LumbrixTran& e = Engine(context);
    {
        ALockGuard lock(e.replyLock);
        e.responseToken = token;
        if (ValidToken(token) && e.readDestinations[static_cast<size_t>(token)]) {
            e.responseLength = length;
            // More chunks are due, so the event stays unset. With tokens 5, 6 and 7 set and
            // answered in order, 5 and 6 return here and 7 wakes the sender.
            if (CopyIntoDestination(e, e.readDestinations, e.copyIdleEvent, token, length, data))
                return;
        } else {
            const int32_t room = static_cast<int32_t>(e.responseBuffer.size());
            const int32_t n = std::clamp(length, 0, room);
            if (n > 0 && data)
                std::memcpy(e.responseBuffer.data(), data, static_cast<size_t>(n));
            // Never more than the buffer holds, so that a reader copying
            // responseLength bytes stays inside it.
            e.responseLength = length > room ? room : length;
            if (length > room)
                e.ReportMessage("Reply of " + std::to_string(length) +
                                " bytes is longer than the reply buffer.");
        }
    }
    // Set after the lock's scope has ended, so the woken thread does not run straight into a held
    // replyLock.
    e.memoryReplyEvent.Set();
}

void OnFileTransfer(int32_t token, int32_t length, const uint8_t* data, void* context) {
    LumbrixTran& e = Engine(context);
    {
        ALockGuard lock(e.replyLock);
        // Counted before the token is examined, so replies that are dropped below still add to the
        // total.
        e.transferredBytes += length;
        if (ValidToken(token) && e.transferDestinations[static_cast<size_t>(token)]) {
            if (CopyIntoDestination(e, e.transferDestinations, e.transferGuardEvent, token, length, data))
                return;
        } else if (token != e.transferExpectedToken) {
            // No destination and not the awaited token: the reply leaves only its byte count and
            // wakes nobody.
            return;
        }
        // Reached only by the reply that wakes the waiter, so after several chunks this is the
        // length of the final one, not their sum.
        e.transferLength = length;
    }
    e.transferDoneEvent.Set();
}

void OnSleepMode(int32_t token, int32_t status, void* context) {
    LumbrixTran& e = Engine(context);
    {
        ALockGuard lock(e.replyLock);
        e.sleepModeToken = token;
        e.sleepModeStatus = status;
    }
    e.sleepModeEvent.Set();
}

// Collects a numbered series of reports. With rangeExpectedIndex at 0, tokens 0 and 1 without the
// last flag are stored silently and move the index to 2; token 2 with the flag then wakes the
// waiter with three reports in the list.
void OnMemoryRange(void* context, uint32_t internalRamAddress, uint32_t internalRamLength,
                   uint32_t externalRamAddress, uint32_t externalRamLength, const ReportBytes& systemElements,
                   const ReportBytes& softLa, const ReportBytes& mcuElements, const ReportBytes& wholeReport,
                   int32_t token, int32_t last) {
    LumbrixTran& e = Engine(context);
    bool wake = true;
    {
        ALockGuard lock(e.replyLock);
        RangeReply& r = e.rangeReply;
        // Each report overwrites these values, so they describe the newest one, while rangeReports
        // keeps the whole series. An address from 0x80000000 up is held as a negative number;
        // casting it back to uint32_t restores it.
        r.values[0] = static_cast<int32_t>(internalRamAddress);
        r.values[1] = static_cast<int32_t>(internalRamLength);
        r.values[2] = static_cast<int32_t>(externalRamAddress);
        r.values[3] = static_cast<int32_t>(externalRamLength);
        r.texts[0] = systemElements;
        r.texts[1] = softLa;
        r.texts[2] = mcuElements;
        r.texts[3] = wholeReport;
        // Added before the checks, so the size tested next includes this report: the 4,096th one
        // already makes the list be given up.
        e.rangeReports.push_back(wholeReport);
        if (token == e.rangeExpectedIndex && e.rangeReports.size() < kMaxRangeReports) {
            if (!last) {
                // Advances only between reports of a series. The index is not set back here after
                // the last report or a break, so it has to be set again before another series.
                ++e.rangeExpectedIndex;
                wake = false;
            }
        } else {
            // The waiter is still woken, and the empty list marks the failure: a completed series
            // holds at least the report just added.
            e.rangeReports.clear();
        }
    }
    if (wake)
        e.rangeReplyEvent.Set();
}

// A token and data bytes (UBDB response, data loop-back).
template <int32_t LumbrixTran::*Token, std::string LumbrixTran::*Data, AEvent LumbrixTran::*Event>
void OnTokenData(void* context, int32_t token, const ReportBytes& data) {
    // The members are chosen by template arguments, so each use is a plain function that fits a
    // handler entry, and the UBDB and loop-back replies share this body.
    LumbrixTran& e = Engine(context);
    {
        ALockGuard lock(e.replyLock);
        e.*Token = token;
        e.*Data = data;
    }
    (e.*Event).Set();
}

void OnSoftTracer(void* context, uint32_t startTime1, uint32_t startTime2, uint32_t bufferStartAddr,
                  uint32_t bufferEndAddr, uint32_t bufferCurrentIndexAddr, uint32_t timeScaleForOneSec,
                  bool bufferWrapAround) {
    LumbrixTran& e = Engine(context);
    {
        ALockGuard lock(e.replyLock);
        SoftwareTraceBufferReply& st = e.stBuffer;
        st.stStartTime1 = static_cast<int32_t>(startTime1);
        st.stStartTime2 = static_cast<int32_t>(startTime2);
        st.stBufferStart = static_cast<int32_t>(bufferStartAddr);
        st.stBufferEnd = static_cast<int32_t>(bufferEndAddr);
        st.stBufferCurrent = static_cast<int32_t>(bufferCurrentIndexAddr);
        st.stTimeScale = static_cast<int32_t>(timeScaleForOneSec);
        st.stWrapAround = bufferWrapAround;
    }
    // The same event that OnMemoryRange sets, so a wake-up alone does not tell which of the two
    // replies came.
    e.rangeReplyEvent.Set();
}

void OnSimpleAck(void* context, uint16_t token) {
    LumbrixTran& e = Engine(context);
    bool match;
    {
        ALockGuard lock(e.replyLock);
        // Only the low 16 bits are compared because the acknowledgement carries no more: command
        // token 0x10005 is matched by 5. Other tokens are ignored, so a late acknowledgement does
        // not end the current wait.
        match = token == static_cast<uint16_t>(e.simpleCommandToken);
    }
    if (match)
        e.simpleAckEvent.Set();
}

void OnRazeHeader(int32_t length, const uint8_t* bytes, void* context) {
    LumbrixTran& e = Engine(context);
    {
        ALockGuard lock(e.replyLock);
        const int32_t room = static_cast<int32_t>(e.responseBuffer.size());
        const int32_t n = std::clamp(length, 0, room);
        if (n > 0 && bytes)
            std::memcpy(e.responseBuffer.data(), bytes, static_cast<size_t>(n));
        // The copied count, so it is never negative and never beyond responseBuffer. The file gets
        // this same count.
        e.responseLength = n;
        if (e.razeOutFile && n > 12) {
            // The length word and the bytes must stay inside the reserved area.
            if (n + 4 <= kPrefixReservedSize) {
                uint8_t word[4];
                // The length word counts its own four bytes: for a 100-byte header it holds 104,
                // and the file is overwritten from offset 12 up to 116.
                StoreLe32(word, static_cast<uint32_t>(n + 4));
                WriteIntoPrefixHeader(e.razeOutFile, kRazeHeaderOffset, word, sizeof word, bytes,
                                      static_cast<size_t>(n));
            } else {
                e.ReportMessage("RAZE header of " + std::to_string(n) +
                                " bytes does not fit the RAZE file header; not written.");
            }
        }
    }
    // Set whether or not the header went into the file; the reply itself is in responseBuffer
    // either way.
    e.memoryReplyEvent.Set();
}

// Only updates the file and sets no event, so no sender can wait on this reply. replyLock stays
// held during the write.
void OnRaruConfig(int32_t length, const uint8_t* bytes, void* context) {
    LumbrixTran& e = Engine(context);
    ALockGuard lock(e.replyLock);
    if (!e.raruOutFile || length <= 0 || !bytes)
        return;
    // An oversized configuration is refused whole rather than cut, since further bytes would run
    // past the reserved area into what follows it.
    if (length > kPrefixReservedSize) {
        e.ReportMessage("RARU configuration of " + std::to_string(length) +
                        " bytes does not fit the RARU file header; not written.");
        return;
    }
    WriteIntoPrefixHeader(e.raruOutFile, kRaruHeaderOffset, nullptr, 0, bytes, static_cast<size_t>(length));
}

void OnFileSave(void* context, int32_t token, int32_t action, int32_t fillDataLength) {
    LumbrixTran& e = Engine(context);
    bool expected;
    {
        ALockGuard lock(e.replyLock);
        // Adds up the fill data of all reports, whereas the action is stored and the waiter woken
        // only for the expected token.
        e.fileSaveBytes += fillDataLength;
        expected = token == e.fileSaveExpectedToken;
        if (expected)
            e.fileSaveAction = action;
    }
    if (expected)
        e.fileSaveEvent.Set();
}

void OnScreenCapture(void* context, int32_t result) {
    LumbrixTran& e = Engine(context);
    {
        ALockGuard lock(e.replyLock);
        e.screenCaptureResult = result;
    }
    e.screenCaptureEvent.Set();
}

// The token is stored without being compared, so any acknowledgement wakes the waiter. The three
// values change under one lock and therefore belong to the same reply.
void OnQueryAck(void* context, int32_t token, int32_t ackCommandType, int32_t returnCode) {
    LumbrixTran& e = Engine(context);
    {
        ALockGuard lock(e.replyLock);
        e.ackToken = token;
        e.ackCommandType = ackCommandType;
        e.ackReturnCode = returnCode;
    }
    e.generalAckEvent.Set();
}

void OnBufMonitor(void* context, int32_t token, int32_t ackType, const std::string& path) {
    LumbrixTran& e = Engine(context);
    {
        ALockGuard lock(e.replyLock);
        e.bufMonitorToken = token;
        e.bufMonitorAckType = ackType;
        e.bufMonitorPath = path;
    }
    e.bufMonitorEvent.Set();
}

void OnMemoryReportToFile(int32_t token, int32_t length, const uint8_t* data, void* context) {
    Engine(context).WriteMemoryReportToFile(token, length, data);
}

// Fn is deduced from both the entry and the function, so a callback whose signature differs from
// its entry's does not compile.
template <class Fn> void Install(ResponseHandlerEntry<Fn>& entry, Fn fn, void* context) {
    entry.fn = fn;
    entry.context = context;
}

void SetSlot(ReplyDestinationTable& table, int token, void* address, int32_t size) {
    if (token < 1 || token > 127)
        return;
    ReplyDestination& slot = table[static_cast<size_t>(token)];
    // Address and size are kept in step: a null address or a size of zero or less empties the
    // slot, so a filled slot has both.
    slot.address = size > 0 ? static_cast<uint8_t*>(address) : nullptr;
    slot.size = slot.address ? size : 0;
}

bool TableEmpty(const ReplyDestinationTable& table) {
    return std::none_of(table.begin(), table.end(), [](const ReplyDestination& d) { return bool(d); });
}

} // namespace

// The decoder keeps a raw pointer to this engine, so the handlers must be removed before the
// engine goes away. Entries outside the chosen set are left as they were; changing from one set to
// the other needs RemoveResponseHandlers first.
void LumbrixTran::InstallResponseHandlers(ResponseHandlerSet set) {
    ResponseHandlers& h = decoder.Handlers();
    void* self = this;
    const bool live = set == ResponseHandlerSet::Live;
    Install(h.memoryReadHandler, &OnMemoryRead, self);
    Install(h.memoryRangeHandler, &OnMemoryRange, self);
    Install(h.ubdbHandler,
            &OnTokenData<&LumbrixTran::ubdbToken, &LumbrixTran::ubdbText, &LumbrixTran::ubdbReplyEvent>,
            self);
    Install(h.softTracerHandler, &OnSoftTracer, self);
    Install(h.simpleAckHandler, &OnSimpleAck, self);
    Install(h.razeHeaderHandler, &OnRazeHeader, self);
    Install(h.raruConfigHandler, &OnRaruConfig, self);
    Install(h.fileSaveHandler, &OnFileSave, self);
    Install(h.queryAckHandler, &OnQueryAck, self);
    Install(h.bufMonitorHandler, &OnBufMonitor, self);
    if (live) {
        // Replies to commands only a live link can send.
        Install(h.fileTransferHandler, &OnFileTransfer, self);
        Install(h.sleepModeHandler, &OnSleepMode, self);
        Install(h.loopbackHandler,
                &OnTokenData<&LumbrixTran::loopbackToken, &LumbrixTran::loopbackData,
                             &LumbrixTran::loopbackEvent>,
                self);
        Install(h.screenCaptureHandler, &OnScreenCapture, self);
    } else {
        Install(h.sdDumpReadHandler, &OnMemoryReportToFile, self);
    }
}

void LumbrixTran::RemoveResponseHandlers() {
    decoder.Handlers().ClearEngineEntries();
}

// Has to run before the reply arrives, or the data goes to responseBuffer instead. The memory must
// stay valid until the slot is emptied, because the copy happens on a decoder thread.
void LumbrixTran::SetReadDestination(int token, void* address, int32_t size) {
    ALockGuard lock(replyLock);
    SetSlot(readDestinations, token, address, size);
}

// Without a destination, OnFileTransfer copies no data at all and keeps only the length of the
// expected token's reply.
void LumbrixTran::SetTransferDestination(int token, void* address, int32_t size) {
    ALockGuard lock(replyLock);
    SetSlot(transferDestinations, token, address, size);
}

// The callbacks copy under the same lock, so once this returns no copy into an old destination is
// running or can start, and its memory may be released.
void LumbrixTran::ClearReadDestinations() {
    ALockGuard lock(replyLock);
    readDestinations.fill({});
}

void LumbrixTran::ClearTransferDestinations() {
    ALockGuard lock(replyLock);
    transferDestinations.fill({});
}

// True only for the moment of the call; a reply or a new destination can change it once the lock
// is released.
bool LumbrixTran::ReadDestinationsEmpty() const {
    ALockGuard lock(replyLock);
    return TableEmpty(readDestinations);
}

bool LumbrixTran::TransferDestinationsEmpty() const {
    ALockGuard lock(replyLock);
    return TableEmpty(transferDestinations);
}
