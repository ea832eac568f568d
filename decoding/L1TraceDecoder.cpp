/*
 * Turns layer-1 trace bytes into records, either rendered to text at once or kept as raw bytes for
 * rendering later. Live payloads enter at OnL1Bytes, which walks them message by message: first
 * bytes from 0xF9 up go to the control handlers, and what those decline is treated as an ordinary
 * message, looked up in the group table and laid out by its definition. RedecodeL1Message runs the
 * same decoding on stored bytes, but queues the results in a work area instead of calling
 * receivers. The main, sim and ul1 slots of an area carry frame and time over to later messages,
 * so order matters.
 */
#include "L1TraceDecoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "ByteStream.h"
#include "L1Statistics.h"
#include "L1TraceGroupTable.h"
#include "RecordTime.h"
#include "TargetCapability.h"
#include "TargetTypeDB.h"
#include "TraceDecoder.h"

namespace {

// Put in front of loss texts sent through ReportInfo only; the text of the record itself goes
// without it.
constexpr const char* kLostPrefix = "[Lost] L1: ";
constexpr const char* kUartLostText = "Some data are lost, and not sent to pc. (UART buffer full!)";

// Most multi-byte fields of control messages are big-endian; the group-loss message, read with
// LoadLe16 and LoadLe32, is the exception.
uint32_t Be16(const uint8_t* p) {
    return (uint32_t{p[0]} << 8) | p[1];
}
uint32_t Be24(const uint8_t* p) {
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}
uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// An unsigned value of n (1..4) bytes.
uint32_t ReadUnsignedBytes(const uint8_t* p, int n, bool littleEndian) {
    // Bytes 0x01 0x02 give 0x0201 in little-endian order and 0x0102 otherwise. The result is
    // zero-extended; a caller that wants a signed value must extend the sign itself.
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = littleEndian ? v | (uint32_t{p[i]} << (8 * i)) : (v << 8) | p[i];
    return v;
}

// A line of at most L1TraceDecoder::kMaxLineLength characters on the stack.
struct LineBuffer {
    // kMaxLineLength characters and room behind them for one parameter's
    // text (at most 255 and a NUL) rendered in place.
    char text[L1TraceDecoder::kMaxLineLength + 257];
    // Must stay within 0..kMaxLineLength: Append computes the room left as an unsigned difference,
    // which would wrap to a huge size if pos were larger. Code that renders straight into text has
    // to clamp pos afterwards.
    int pos = 0;
    void Append(char c) {
        if (pos < L1TraceDecoder::kMaxLineLength)
            text[pos++] = c;
    }
    void Append(const char* s) { Append(s, std::strlen(s)); }
    void Append(const char* s, size_t n) {
        // Text that does not fit is cut at the line's limit without notice; the characters before
        // the cut are kept.
        const size_t room = static_cast<size_t>(L1TraceDecoder::kMaxLineLength - pos);
        const size_t take = n < room ? n : room;
        std::memcpy(text + pos, s, take);
        pos += static_cast<int>(take);
    }
};

// The characters that end a run of plain format text: NUL, line end, tab
// and '%'.
constexpr auto kFormatStop = [] {
    // NUL has to be a stop character: the scan in DecodeOrdinary has no length check and ends at
    // the format string's terminator.
    std::array<bool, 256> stop{};
    stop['\0'] = stop['\n'] = stop['\t'] = stop['%'] = true;
    return stop;
}();

template <class... Args> void SetText(std::string& out, const char* format, Args... args) {
    // Results longer than 511 characters are cut. snprintf returns the length it wanted to write,
    // or a negative value on error, so the clamp turns the first into 511 and the second into an
    // empty text.
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    out.assign(buffer, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof buffer) - 1)));
}

template <class... Args> std::string Format(const char* format, Args... args) {
    std::string s;
    SetText(s, format, args...);
    return s;
}

// "L1Time %u(%u) : %u" of the frame, the frame modulo 104 and the count;
// written without the printf family (one per layer-1 frame).
void SetL1TimeText(std::string& out, uint32_t frame, uint32_t count) {
    // The longest text is 35 characters (7 + 10 digits + 1 + 3 digits + 4 + 10 digits), so the
    // conversions cannot run out of room and their error codes need no check. Frame 1000 with
    // count 5 gives "L1Time 1000(64) : 5".
    char buffer[64];
    char* at = buffer;
    std::memcpy(at, "L1Time ", 7);
    at = std::to_chars(at + 7, buffer + sizeof buffer, frame).ptr;
    *at++ = '(';
    at = std::to_chars(at, buffer + sizeof buffer, frame % 104).ptr;
    std::memcpy(at, ") : ", 4);
    at = std::to_chars(at + 4, buffer + sizeof buffer, count).ptr;
    out.assign(buffer, static_cast<size_t>(at - buffer));
}

// The UL1 time fields at p: the target time (2 bytes), a counter (4), the
// frame (2) and, when stamped, the UL1 time stamp (4), which also becomes the
// main slot's target time.
void ReadUl1Time(const uint8_t* p, bool stamped, L1_Trace& ul1, L1_Trace& main) {
    // The counter at p + 2 is skipped here; callers that build a text read it themselves. The
    // caller must have checked that 8 bytes, or 12 when stamped, are present.
    ul1.targetTime = Be16(p);
    ul1.frame = Be16(p + 6);
    if (stamped) {
        ul1.ul1TimeStamp = static_cast<int32_t>(Be32(p + 8));
        // Overwriting the main slot's time has effects beyond this message: unstamped L1Time_
        // messages copy it, and DeriveTime counts on from it.
        main.targetTime = static_cast<uint32_t>(ul1.ul1TimeStamp);
    }
}

// The text of a 12-byte group-loss message (0xF9 0xC0..0xCF).
void SetGroupLossText(std::string& out, const uint8_t* m) {
    // Four flags, lowest bit first, each followed by a space: m[6] = 5 gives "1 0 1 0 ". The loop
    // fills indexes 0..7 and the NUL takes the ninth place.
    char bits[9];
    for (int i = 0; i < 4; ++i) {
        bits[2 * i] = (m[6] >> i) & 1 ? '1' : '0';
        bits[2 * i + 1] = ' ';
    }
    bits[8] = '\0';
    // The loss count is stored in units of four bytes; it is widened to 64 bits before multiplying
    // because a 32-bit product could overflow.
    SetText(out, "%u msg lost in this frame. Total %" PRId64 " bytes. Group 0~3: %s. (L1 trace buffer full!)",
            unsigned{LoadLe16(m + 4)}, int64_t{4} * LoadLe32(m + 8), bits);
}

// Used for the second and later lines of a stored message, so that only its first record carries
// the bytes.
void ReleaseRawBytes(L1_Trace& slot) {
    slot.rawBytes.reset();
    slot.rawLength = 0;
    slot.firstByte = 0;
}

} // namespace

// Starts out on the process-wide capability, statistics and time base; the setters replace them,
// and a null there brings the shared object back.
L1TraceDecoder::L1TraceDecoder()
    : capability_(&TargetCapability::Global()), statistics_(&L1Statistics::Global()),
      timeBase_(&TheFrameTimeBase) {}

L1TraceDecoder::~L1TraceDecoder() = default;

bool L1TraceDecoder::SetDatabase(const TargetTypeDB* db) {
    // Held as a pointer, so the database must outlive its use here. With null, enumeration
    // parameters are shown as numbers.
    db_ = db;
    return true;
}

void L1TraceDecoder::SetVirtualChannels(const std::vector<L1VirtualChannelEndpoint>& channels) {
    channels_ = channels;
    // Buffers are matched to channels by index. Those already allocated are kept and reused, and
    // only new places get memory. StoreControl takes the channel from four bits, so entries beyond
    // the sixteenth are not reached.
    channelBuffers_.resize(channels_.size());
    for (auto& buffer : channelBuffers_)
        if (!buffer)
            buffer = std::make_unique<uint8_t[]>(kVirtualChannelBufferSize);
}

void L1TraceDecoder::SetCapability(const TargetCapability* capability) {
    capability_ = capability ? capability : &TargetCapability::Global();
}

void L1TraceDecoder::SetStatistics(L1Statistics* statistics) {
    statistics_ = statistics ? statistics : &L1Statistics::Global();
}

void L1TraceDecoder::SetTimeBase(FrameTimeBase* base) {
    timeBase_ = base ? base : &TheFrameTimeBase;
}

bool L1TraceDecoder::Supports(uint32_t feature) const {
    return capability_->IsSupported(feature);
}

// An area outside the three known ones falls back to index 0, the live state.
size_t L1TraceDecoder::AreaIndex(DecodeWorkArea area) {
    const auto i = static_cast<size_t>(area);
    return i < 3 ? i : 0;
}

// Clears only the live slots and the time base; the work areas for stored messages keep their
// contents. Afterwards DeriveTime returns the frame itself until a handover is seen or a base
// becomes known. The time base may be shared with other decoders, which are then reset along with
// this one.
void L1TraceDecoder::Reset() {
    ReceiveState& live = states_[0];
    for (L1_Trace* slot : {&live.main, &live.sim, &live.ul1}) {
        slot->frame = 0;
        slot->targetTime = 0;
    }
    timeBase_->handoverSeen = false;
    timeBase_->tracking = false;
    timeBase_->baseKnown = false;
    timeBase_->useFirstPair = false;
    timeBase_->lastPair.Store(0, 0);
    timeBase_->firstPair.Store(-1, -1);
}

// ------------------------------------------------------------------ entry

int L1TraceDecoder::OnL1Bytes(const uint8_t* bytes, int length) {
    // Counted before the checks, so a payload that arrives without a receiver still shows up in
    // the statistics.
    statistics_->CountFrame(length);
    if (!receivers_.l1 || !bytes || length <= 0)
        return 0;
    int result = 0;
    int offset = 0;
    ReceiveState& live = states_[0];
    // Ordinary messages of this payload add to the tally, and the statistics get the totals once
    // at the end. Whether single message items are counted as well is decided here for the whole
    // payload.
    tally_ = MessageTally{true, statistics_->IsEnabled(), 0, 0};
    // Told also when a receiver throws.
    struct Flush {
        // The destructor also runs on the way out of an exception, so the counts gathered so far
        // are handed over and the tally is closed.
        L1TraceDecoder& decoder;
        ~Flush() { decoder.FlushTally(); }
    } flush{*this};
    while (offset < length) {
        const int remaining = length - offset;
        // With the raw frame log on, messages are measured and passed on as bytes; otherwise they
        // are rendered to text now. Both ways return the number of bytes taken.
        result = rawFrameLog_ ? StoreL1Message(bytes + offset, remaining, live)
                              : DecodeL1Message(bytes + offset, remaining, live, false);
        // Every message takes at least one byte and never more than is left.
        offset += std::clamp(result, 1, remaining);
    }
    // This is the size of the last message as its handler returned it, not the total for the
    // payload.
    return result;
}

void L1TraceDecoder::CountOrdinary(const Header& h, int records, int bytes) {
    // Without an open tally the statistics are told directly, item and totals in one call.
    if (!tally_.open) {
        statistics_->CountMessage(h.module, static_cast<int>(h.message), records, bytes, &StatisticsName, this);
        return;
    }
    tally_.records += records;
    tally_.bytes += bytes;
    // The item is still counted per message; only the totals wait for FlushTally. StatisticsName
    // and this are passed so that the statistics can ask for a name.
    if (tally_.items)
        statistics_->CountMessageItem(h.module, static_cast<int>(h.message), records, bytes, &StatisticsName,
                                      this);
}

void L1TraceDecoder::FlushTally() {
    // An empty tally is not reported, for instance when the payload held only control messages.
    // Resetting it afterwards keeps a second flush from adding the same totals again.
    if (tally_.open && (tally_.records != 0 || tally_.bytes != 0))
        statistics_->AddMessageTotals(tally_.records, tally_.bytes);
    tally_ = MessageTally{};
}

void L1TraceDecoderOnFrame(const uint8_t* payload, int length, void* decoder) {
    // Adapts the plain callback signature to the member call; the context pointer must be an
    // L1TraceDecoder. The returned message size is dropped.
    if (payload && length > 0 && decoder)
        static_cast<L1TraceDecoder*>(decoder)->OnL1Bytes(payload, length);
}

void L1TraceDecoderOnError(const std::string& text, void* decoder) {
    if (decoder)
        static_cast<L1TraceDecoder*>(decoder)->ReportWarning(text);
}

int L1TraceDecoder::DecodeL1Message(const uint8_t* message, int remaining, ReceiveState& state, bool replay) {
    if (!message || remaining <= 0)
        return 1;
    // First bytes from 0xF9 up may be control messages. The handler returns 0 when the bytes turn
    // out not to be one, and they then go through the ordinary path unchanged.
    if (message[0] >= 0xF9) {
        const int n = DecodeControl(message, remaining, state, replay);
        if (n != 0)
            return n;
    }
    return DecodeOrdinary(message, remaining, state, replay);
}

int L1TraceDecoder::StoreL1Message(const uint8_t* message, int remaining, ReceiveState& state) {
    if (!message || remaining <= 0)
        return 1;
    // Same dispatch as DecodeL1Message, but for live bytes only: there is no replay flag, and the
    // slots get raw bytes in place of text.
    if (message[0] >= 0xF9) {
        const int n = StoreControl(message, remaining, state);
        if (n != 0)
            return n;
    }
    return StoreOrdinary(message, remaining, state);
}

// ------------------------------------------------------------- reporting

void L1TraceDecoder::ReportInfo(const std::string& text) {
    // The second info receiver is served only when the first one is set.
    if (!receivers_.info)
        return;
    InfoText info;
    info.text = text;
    info.time = TraceDecoder::GetRecordTime();
    receivers_.info->OnInfoText(info);
    if (receivers_.info2)
        receivers_.info2->OnInfoText(info);
}

namespace {
// Marks, handovers and loss reports carry no message of their own: the work
// record must not show the group and message of the message before them. (An
// ordinary message, when the bytes turn out to be one, sets its own.)
void ClearMessageIds(L1_Trace& record) {
    record.moduleId = 0;
    record.messageId = 0;
}
} // namespace

void L1TraceDecoder::ReportWarning(const std::string& text) {
    // Warnings go out through the live main slot whatever message is being worked on, overwriting
    // its text, type and time. Decoding code therefore returns soon after reporting one, and
    // replay code must not call this, as it would disturb the live stream.
    L1_Trace& main = states_[0].main;
    InfoText info;
    info.text = text;
    info.time = main.time;
    if (receivers_.info)
        receivers_.info->OnInfoText(info);
    if (receivers_.warning)
        receivers_.warning(info, receivers_.warningContext);
    main.time = TraceDecoder::GetRecordTime();
    main.text = text;
    main.recordType = 2;
    // Without the raw log the text itself is the record, so no bytes are needed.
    if (!rawFrameLog_) {
        if (receivers_.l1)
            receivers_.l1->OnL1Record(main);
        return;
    }
    // Stored as a 0xFC 0xFF message carrying the text and its NUL.
    const uint32_t length = static_cast<uint32_t>(text.size()) + 3;
    // The text "abc" becomes the six bytes FC FF 'a' 'b' 'c' 00. On replay DecodeControl
    // recognises the 0xFF and reads up to the NUL to get the text back. Any bytes the slot held
    // from an earlier message are released here.
    main.rawBytes = std::make_unique<uint8_t[]>(length);
    main.rawCapacity = {};
    main.rawBytes[0] = 0xFC;
    main.rawBytes[1] = 0xFF;
    std::memcpy(main.rawBytes.get() + 2, text.data(), text.size());
    main.rawBytes[length - 1] = 0;
    main.rawLength = length;
    main.firstByte = 7;
    if (receivers_.l1)
        receivers_.l1->OnL1Record(main);
    main.rawBytes.reset();
}

void L1TraceDecoder::ReportTooShort(int remaining, const Header& h, const L1TraceGroup& group,
                                    const L1TraceDef& def) {
    // The first number is everything left in the payload, not the size of this one message, since
    // its real end is unknown when it does not fit.
    ReportWarning(Format("%sL1: Buffer size %d incorrect (DB: %d). module: %d (%s), msg: %u (%s)", "",
                         remaining, static_cast<int>(def.length), h.module, group.name.c_str(), h.message,
                         def.name.c_str()));
}

// Called back by the statistics with the decoder as context. Gives "group_message", or an empty
// string when the group or message is not in the table, or no table is set.
std::string L1TraceDecoder::StatisticsName(void* context, int module, int message) {
    const auto* self = static_cast<const L1TraceDecoder*>(context);
    const L1TraceGroup* group = self->groups_ ? self->groups_->GroupAt(module) : nullptr;
    const L1TraceDef* def = group ? group->DefinitionAt(message) : nullptr;
    if (!def)
        return std::string();
    return group->name + "_" + def->name;
}

// ------------------------------------------------------- ordinary messages

bool L1TraceDecoder::ReadHeader(const uint8_t* m, int remaining, Header& h) const {
    // With this capability the header has a fixed form: one byte for the module and one for the
    // message.
    if (Supports(TargetCapability::kL1Vornak)) {
        if (remaining < 2)
            return false;
        h.module = m[0];
        h.message = m[1];
        h.length = 2;
        return true;
    }
    // One-byte header: the top three bits are the module (0..6), the low five the message. 0x45 is
    // module 2, message 5.
    if (m[0] < 0xE0) {
        h.module = m[0] >> 5;
        h.message = m[0] & 0x1F;
        h.length = 1;
        return true;
    }
    if (remaining < 2)
        return false;
    // Two-byte header: two module bits come from the first byte and two from the top of the
    // second, added to 7, which gives 7..22. For 0xE8 0x45 that is 7 + (1 | 4) = 12, message 5.
    h.module = 7 + (((m[0] >> 3) & 3) | ((m[1] >> 4) & 0x0C));
    h.message = m[1] & 0x3F;
    h.length = 2;
    // Module 22, with all four module bits set, announces a third byte. It adds its upper six bits
    // to the module and puts its lower two above the message's six: 0xF8 0xC5 0x06 is module 22 +
    // 1 = 23 and message 5 + 128 = 133.
    if (h.module == 22) {
        if (remaining < 3)
            return false;
        h.module = 22 + (m[2] >> 2);
        h.message += (m[2] & 3u) << 6;
        h.length = 3;
    }
    return true;
}

// Returns null when the module, the message or enough bytes are missing, and leaves groupOut
// untouched then. Warnings are given only when report is set, which replay leaves off; rawMode
// changes nothing but the wording of one of them.
const L1TraceDef* L1TraceDecoder::Lookup(const Header& h, int remaining, bool report, bool rawMode,
                                         const L1TraceGroup** groupOut) {
    L1TraceDecoder* self = this;
    const L1TraceGroup* group = groups_ ? groups_->GroupAt(h.module) : nullptr;
    if (!group) {
        if (report)
            self->ReportWarning(Format("%sL1: Incorrect module ID: %d, msg ID: %u", "", h.module, h.message));
        return nullptr;
    }
    const L1TraceDef* def = group->DefinitionAt(h.message);
    if (!def) {
        if (report)
            self->ReportWarning(Format(rawMode ? "%sL1: Incorrect msg ID: %u in module: %d (%s)"
                                               : "%sL1: Incorrect msg ID: %u in module ID: %d (%s)",
                                       "", h.message, h.module, group->name.c_str()));
        return nullptr;
    }
    // A first check against the bytes left in the payload. The callers check again while walking
    // the parameters, because their sizes decide how far a message really reaches.
    if (remaining < def->length) {
        if (report)
            self->ReportTooShort(remaining, h, *group, *def);
        return nullptr;
    }
    *groupOut = group;
    return def;
}

// Walks the format string and emits one record per text line, reusing the main slot with new text.
// When the message cannot be understood it returns all the remaining bytes: without a known length
// there is no way to find where the next message starts, so the rest of the payload is given up.
int L1TraceDecoder::DecodeOrdinary(const uint8_t* message, int remaining, ReceiveState& state, bool replay) {
    Header h;
    // A header cut off by the end of the payload: nothing to decode.
    if (!ReadHeader(message, remaining, h))
        return remaining;
    // Set as soon as a complete header was read, even if the lookup below fails. It is a flag on
    // its own that orders no other data, so relaxed ordering is enough.
    if (!replay)
        l1Activity_.store(true, std::memory_order_relaxed);
    L1_Trace& main = state.main;
    main.moduleId = static_cast<uint32_t>(h.module);
    const L1TraceGroup* group = nullptr;
    const L1TraceDef* def = Lookup(h, remaining, !replay, false, &group);
    if (!def)
        return remaining;
    main.messageId = h.message;
    // Only the low byte of the class word is the message class.
    main.messageClass = def->classWord & 0xFF;
    main.recordType = def->kind;

    const bool vornak = Supports(TargetCapability::kL1Vornak);
    // A message shorter than its own header cannot be walked.
    if (vornak && def->length < 0) {
        if (!replay)
            ReportTooShort(remaining, h, *group, *def);
        return remaining;
    }
    const uint8_t* end = message + remaining;
    const size_t argCount = def->params.size();
    const std::string& format = def->format;
    const size_t n = format.size();
    LineBuffer line;
    size_t argIndex = 0;
    int lines = 0;
    int consumed = h.length;
    for (size_t i = 0;; ++i) {
        // The walk goes one step past the last character and sees a NUL there, so the final line
        // is emitted by the same code as the ones ended by a line end.
        const char c = i < n ? format[i] : '\0';
        if (c == '\0' || c == '\n') {
            main.text.assign(line.text, static_cast<size_t>(line.pos));
            // In replay the slot is copied into the queue, so the next line can overwrite it
            // without changing the record already queued.
            if (replay)
                state.queue.push_back(main);
            else if (receivers_.l1)
                receivers_.l1->OnL1Record(main);
            ++lines;
            line.pos = 0;
            // A line end also finishes the message once the parameters are used up. With one
            // parameter, "x=%\ndone" yields only the line with the value; "done" is not emitted,
            // and neither is an empty line after a closing line end.
            if (c == '\0' || argIndex >= argCount)
                break;
        } else if (c == '\t') {
            line.Append("    ");
        } else if (c == '%' && argIndex < argCount) {
            // A '%' is a bare placeholder; type, base, width and alignment come from the
            // definition. "a=% b" with the value 7 becomes "a=7 b", and a letter after the '%'
            // would be printed as text.
            const L1TraceArg& arg = def->params[argIndex];
            const int need = arg.ByteCount();
            if (need < 0) {
                if (!replay)
                    ReportWarning(Format("Database WARNING! Incorrect parameter : %s.%s - %s",
                                         group->name.c_str(), def->name.c_str(), def->format.c_str()));
                // The size of this parameter is unknown, so nothing behind it can be located.
                // Lines already delivered stay delivered.
                return remaining;
            }
            // With the capability set, parameters sit at fixed offsets behind the two header
            // bytes; otherwise they are packed one after another, and consumed is the position of
            // the next. The 64-bit type keeps offset + 2 from overflowing before the range check.
            const int64_t at = vornak ? int64_t{arg.offset} + 2 : consumed;
            // A parameter reaching beyond the message ends it like a short buffer.
            if (at < 0 || at + need > end - message) {
                if (!replay)
                    ReportTooShort(remaining, h, *group, *def);
                return remaining;
            }
            // Rendered in place: a line holds at most kMaxLineLength
            // characters, so the 256 bytes a parameter may take always fit
            // behind them; what passes the line's end is cut off.
            int paramLength = 0;
            // Renders directly behind the text so far. This relies on pos being at most
            // kMaxLineLength, which leaves 257 bytes, and the renderer needs no more than 256.
            const int used = RenderParameter(message + at, arg, h.module, line.text + line.pos, vornak, paramLength);
            if (!vornak)
                consumed += used;
            line.pos = std::min(line.pos + paramLength, L1TraceDecoder::kMaxLineLength);
            ++argIndex;
        } else {
            // This character (plain, or a '%' beyond the parameters) and the
            // plain ones after it up to the next line end, tab, '%' or NUL,
            // at once.
            const char* text = format.c_str();
            // Starting one further guarantees progress: the first character may itself be a '%'
            // beyond the parameters, at which the scan would stop at once.
            size_t j = i + 1;
            while (!kFormatStop[static_cast<uint8_t>(text[j])])
                ++j;
            line.Append(text + i, j - i);
            // The loop's own increment then lands on the stop character, which gets its own
            // handling.
            i = j - 1;
        }
    }
    // Reached only when the whole message was walked; messages that are cut off or malformed are
    // not counted here.
    if (!replay)
        CountOrdinary(h, lines, consumed);
    // With fixed offsets the size follows from the definition, whichever parameters the format
    // used. OnL1Bytes limits the step to what the payload still holds.
    return vornak ? def->length + 2 : consumed;
}

// Measures the message without rendering it and passes its bytes on, so that the text can be made
// later by RedecodeL1Message. Failures end the payload just as in DecodeOrdinary.
int L1TraceDecoder::StoreOrdinary(const uint8_t* message, int remaining, ReceiveState& state) {
    Header h;
    if (!ReadHeader(message, remaining, h))
        return remaining;
    l1Activity_.store(true, std::memory_order_relaxed);
    L1_Trace& main = state.main;
    main.moduleId = static_cast<uint32_t>(h.module);
    const L1TraceGroup* group = nullptr;
    const L1TraceDef* def = Lookup(h, remaining, true, true, &group);
    if (!def)
        return remaining;
    main.messageId = h.message;
    main.messageClass = def->classWord & 0xFF;
    main.recordType = def->kind;

    int length = h.length;
    if (Supports(TargetCapability::kL1Vornak)) {
        length += def->length;
    } else {
        // Adds up the parameters that the definition lists, including those for which the format
        // has no placeholder.
        for (const L1TraceArg& arg : def->params) {
            const int need = arg.ByteCount();
            if (need < 0) {
                ReportWarning(Format("%sL1: Incorrect parameter : %s.%s - %s", "", group->name.c_str(),
                                     def->name.c_str(), def->format.c_str()));
                return remaining;
            }
            length += need;
        }
    }
    // A message shorter than its header or longer than the payload holds is
    // not stored (its bytes would be read outside the payload).
    if (length < h.length || length > remaining) {
        ReportTooShort(remaining, h, *group, *def);
        return remaining;
    }
    main.text.clear();
    const size_t argCount = def->params.size();
    const std::string& format = def->format;
    const size_t n = format.size();
    // Plays the part of argIndex in DecodeOrdinary. Both loops must agree on where lines end, or
    // the number of records delivered now would differ from the number that decoding the stored
    // bytes gives.
    size_t percents = 0;
    int lines = 0;
    for (size_t i = 0;; ++i) {
        const char c = i < n ? format[i] : '\0';
        if (c == '%' && percents < argCount)
            ++percents;
        if (c != '\0' && c != '\n')
            continue;
        // The first record carries the whole message; the records for further lines are sent with
        // neither bytes nor text and only hold the places of those lines.
        if (lines == 0)
            main.SetRawBytes(message, static_cast<uint32_t>(length));
        else
            ReleaseRawBytes(main);
        if (receivers_.l1)
            receivers_.l1->OnL1Record(main);
        ++lines;
        // The same stop rule as in DecodeOrdinary: a line end after the last parameter finishes
        // the message.
        if (c == '\0' || percents >= argCount)
            break;
    }
    CountOrdinary(h, lines, length);
    return length;
}

// ------------------------------------------------------------- parameters

int L1TraceDecoder::FormatParameter(const uint8_t* data, const L1TraceArg& arg, int module, char* out,
                                    bool littleEndian) const {
    // The caller needs 256 bytes at out and gets the text ended by a NUL; the return value is the
    // number of data bytes used, or -1 for a type of unknown size.
    int length = 0;
    return RenderParameter(data, arg, module, out, littleEndian, length);
}

// Writes one parameter's text to out and its length to outLength, and returns the data bytes used.
// The caller must have checked that those bytes exist. Most types go through the local text and
// are padded; enumerations and the bad-index message are written straight to out, without padding.
int L1TraceDecoder::RenderParameter(const uint8_t* data, const L1TraceArg& arg, int module, char* out,
                                    bool littleEndian, int& outLength) const {
    out[0] = '\0';
    outLength = 0;
    const int need = arg.ByteCount();
    if (need < 0)
        return -1;
    // The value's text (without padding) and its length; at most 255
    // characters, as a "%s" into 256 bytes keeps.
    char text[256];
    int length = 0;
    switch (arg.type) {
    case L1TraceArg::kChar:
        // One character; a NUL is an empty text.
        text[0] = static_cast<char>(data[0]);
        length = data[0] != 0 ? 1 : 0;
        break;
    case 1:
    case 2:
    case 3:
    case L1TraceArg::kInt4: {
        // The numbers are written here rather than through the printf
        // family: this runs for every parameter of every layer-1 message the
        // capture decodes. Same text as "%d", "%u" and "0x%X".
        const uint32_t raw = ReadUnsignedBytes(data, need, littleEndian);
        if (arg.displayKind == L1TraceArg::kSignedDecimal) {
            // Extends the sign by moving the value to the top of the word and back: the single
            // byte 0xFE becomes 0xFE000000 and, shifted down by 24, -2. For four bytes the shift
            // is 0.
            const int shift = 32 - 8 * need;
            const int32_t value = static_cast<int32_t>(raw << shift) >> shift;
            length = static_cast<int>(std::to_chars(text, text + sizeof text, value).ptr - text);
        } else if (arg.displayKind == L1TraceArg::kUnsignedDecimal) {
            length = static_cast<int>(std::to_chars(text, text + sizeof text, raw).ptr - text);
        } else if (arg.displayKind == L1TraceArg::kHexadecimal) {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            // Digits come out lowest first and are copied back in reverse: 0x1A is collected as
            // 'A', '1' and written as "0x1A". The do loop runs at least once, so zero gives "0x0",
            // and 32 bits never need more than eight digits.
            char digits[8];
            int n = 0;
            uint32_t v = raw;
            do {
                digits[n++] = kDigits[v & 0xF];
                v >>= 4;
            } while (v != 0);
            text[0] = '0';
            text[1] = 'x';
            length = 2;
            while (n > 0)
                text[length++] = digits[--n];
        } else {
            static constexpr char kWrongType[] = "Wrong_Type";
            // An unknown display kind still reports the normal byte count, so the parameters
            // behind it keep their positions.
            length = static_cast<int>(sizeof kWrongType - 1);
            std::memcpy(text, kWrongType, sizeof kWrongType - 1);
        }
        break;
    }
    case L1TraceArg::kStringIndex: {
        const L1TraceGroup* group = groups_ ? groups_->GroupAt(module) : nullptr;
        const size_t index = data[0];
        // The index byte comes from the message and is checked against the list of the message's
        // own module. On a miss a fixed text is shown and decoding goes on.
        if (!group || group->stringList.size() > 256 || index >= group->stringList.size()) {
            static constexpr char kIncorrectIndex[] = "Incorrect index of stringList";
            outLength = static_cast<int>(sizeof kIncorrectIndex - 1);
            std::memcpy(out, kIncorrectIndex, sizeof kIncorrectIndex);
            return need;
        }
        const char* entry = group->stringList[index].c_str();
        length = static_cast<int>(strnlen(entry, 255));
        std::memcpy(text, entry, static_cast<size_t>(length));
        break;
    }
    default: { // enumerations: name, or the value
        // The value is not sign-extended: a one-byte 0xFF is looked up as 255, while four bytes of
        // 0xFF are looked up and printed as -1. Without a database or a matching name, 5 is shown
        // as "  (5)".
        const uint32_t value = ReadUnsignedBytes(data, need, littleEndian);
        const EnumContent* e = db_ ? db_->FindEnum(arg.enumName) : nullptr;
        const std::string* name = e ? e->NameOf(static_cast<int32_t>(value)) : nullptr;
        if (name) {
            // The name up to a NUL, at most 255 characters.
            outLength = static_cast<int>(strnlen(name->c_str(), 255));
            std::memcpy(out, name->c_str(), static_cast<size_t>(outLength));
        } else {
            // A space, then " (value)": two spaces before the parenthesis.
            std::memcpy(out, "  (", 3);
            char* at = std::to_chars(out + 3, out + 255, static_cast<int32_t>(value)).ptr;
            *at++ = ')';
            outLength = static_cast<int>(at - out);
        }
        out[outLength] = '\0';
        return need;
    }
    }
    // Padding to the width: alignment 1 puts the text first.
    const int pad = std::clamp(static_cast<int>(arg.width) - length, 0, 255 - length);
    char* at = out;
    if (arg.alignment != 1) {
        std::memset(at, ' ', static_cast<size_t>(pad));
        at += pad;
    }
    // Numbers and short texts in one fixed-size copy (out has 256 bytes;
    // what lies behind the text is overwritten or cut off by the length).
    if (length <= 16 && (at - out) + 16 <= 256)
        std::memcpy(at, text, 16);
    else
        std::memcpy(at, text, static_cast<size_t>(length));
    at += length;
    if (arg.alignment == 1) {
        std::memset(at, ' ', static_cast<size_t>(pad));
        at += pad;
    }
    *at = '\0';
    outLength = static_cast<int>(at - out);
    return need;
}

// ------------------------------------------------------- control messages

void L1TraceDecoder::Deliver(L1_Trace& slot, ReceiveState& state, bool replay, uint8_t type, int length) {
    // Replayed records are copied to the queue and neither sent nor counted, since they were
    // counted when they first arrived.
    if (replay) {
        state.queue.push_back(slot);
        return;
    }
    if (receivers_.l1)
        receivers_.l1->OnL1Record(slot);
    statistics_->CountControl(type, length);
}

// Works out a target time for a frame message that carries none. It must see the previous frame
// and time in main, so the caller may store the new frame only afterwards. Although const, it
// changes the time base through its pointer.
uint32_t L1TraceDecoder::DeriveTime(uint32_t f, const L1_Trace& main) const {
    const uint32_t p = main.frame;
    uint32_t t = main.targetTime;
    // While counting, the time moves with the frame: frame 100 at time 5000, then frame 103, gives
    // 5003. A step back smaller than kWrapThreshold adds just 1, so time still moves forward. A
    // larger one is a wrap: from kHyperframe - 3 to 2 adds 5. The intermediate unsigned values may
    // wrap, but the sum comes out right.
    if (timeBase_->handoverSeen || timeBase_->tracking) {
        if (f >= p)
            t += f - p;
        else if (p - f < kWrapThreshold)
            t += 1;
        else
            t += f - p + kHyperframe;
    } else if (timeBase_->baseKnown) {
        // The pair fixes the offset between frame and time: with (1000, 4000), frame 1010 gives
        // 4010. Setting tracking makes later calls count on from this result instead of reading
        // the pair again.
        const auto pair = timeBase_->useFirstPair ? timeBase_->firstPair.Load() : timeBase_->lastPair.Load();
        t = static_cast<uint32_t>(pair.second) - static_cast<uint32_t>(pair.first) + f;
        timeBase_->tracking = true;
    } else {
        // Nothing relates frames to times yet, so the frame stands in for the time. Tracking stays
        // off, which lets a base that becomes known later take over.
        t = f;
    }
    return t;
}

// 0: not a control message (decoded as an ordinary message).
int L1TraceDecoder::DecodeControl(const uint8_t* m, int remaining, ReceiveState& state, bool replay) {
    L1_Trace& main = state.main;
    L1_Trace& sim = state.sim;
    L1_Trace& ul1 = state.ul1;
    ClearMessageIds(main);
    if (!replay) {
        // All three slots get one and the same time. On replay they keep what they hold, since the
        // current record time does not belong to a stored message.
        const FileTime now = TraceDecoder::GetRecordTime();
        main.time = sim.time = ul1.time = now;
    }
    const bool l1Stamp =
        Supports(TargetCapability::kL1Timestamp) || Supports(TargetCapability::kL1TimestampSim1);
    const bool ul1Stamp = Supports(TargetCapability::kUl1Timestamp);
    const uint8_t type = m[0];
    switch (type) {
    case 0xFF: {
        // Type, three bytes of frame and two of count make 6; a time stamp adds four. A message
        // cut off by the payload's end drops the remaining bytes, here and in the cases below.
        const int need = l1Stamp ? 10 : 6;
        if (remaining < need)
            return remaining;
        const uint32_t f = Be24(m + 1);
        main.recordType = 3;
        SetL1TimeText(main.text, f, Be16(m + 4));
        if (l1Stamp) {
            main.frame = f;
            main.targetTime = Be32(m + 6);
        } else if (!replay) {
            // The time has to come first, as DeriveTime compares with the frame still in main. On
            // replay neither field is touched: the result depends on the live sequence of
            // messages.
            main.targetTime = DeriveTime(f, main);
            main.frame = f;
        }
        Deliver(main, state, replay, type, need);
        return need;
    }
    case 0xFE:
        if (remaining < 8)
            return remaining;
        main.recordType = 0;
        main.frame = Be24(m + 1);
        main.targetTime = Be32(m + 4);
        SetText(main.text, "Handover : frame:%u <--> time:%u", main.frame, main.targetTime);
        Deliver(main, state, replay, type, 8);
        // From here on DeriveTime counts on from the frame and time just stored in main.
        if (!replay)
            timeBase_->handoverSeen = true;
        return 8;
    case 0xFD:
        main.recordType = 2;
        main.text = kUartLostText;
        if (!replay)
            ReportInfo(std::string(kLostPrefix) + kUartLostText);
        Deliver(main, state, replay, type, 1);
        return 1;
    case 0xFC: {
        if (remaining < 2)
            return remaining;
        const uint32_t lost = m[1];
        // 0xFF has two meanings. In live bytes the two-byte message is skipped without a record;
        // in stored bytes it marks a warning written by ReportWarning, whose text follows.
        if (lost == 255) {
            if (!replay)
                return 2;
            // A stored warning: 0xFC 0xFF, the text and its NUL.
            const auto* nul =
                static_cast<const uint8_t*>(std::memchr(m + 2, 0, static_cast<size_t>(remaining - 2)));
            // Without a NUL the text is taken to fill the rest of the bytes. The record is a fresh
            // one, so the area's main slot keeps its frame and time.
            const int length = nul ? static_cast<int>(nul - m) + 1 : remaining;
            L1_Trace record;
            record.SetRawBytes(m, static_cast<uint32_t>(length));
            if (rawFrameLog_) {
                record.recordType = 2;
                record.text.assign(reinterpret_cast<const char*>(m + 2),
                                   static_cast<size_t>(nul ? nul - (m + 2) : remaining - 2));
            }
            state.queue.push_back(std::move(record));
            return length;
        }
        main.recordType = 2;
        // A count of zero means the loss happened on the UART side and its extent is unknown,
        // hence the other text.
        if (lost == 0)
            main.text = kUartLostText;
        else
            SetText(main.text, "%d msg lost in this frame. (L1 trace buffer full!)", static_cast<int>(lost));
        if (!replay)
            ReportInfo(kLostPrefix + main.text);
        Deliver(main, state, replay, type, 2);
        if (!replay)
            statistics_->CountLostMessages(lost);
        return 2;
    }
    case 0xFB: {
        // Type, two bytes, four, two make 9; the time stamp adds four more.
        const int need = ul1Stamp ? 13 : 9;
        if (remaining < need)
            return remaining;
        const uint32_t a = Be16(m + 1), c = Be32(m + 3), b = Be16(m + 7);
        ul1.recordType = 5;
        ReadUl1Time(m + 1, ul1Stamp, ul1, main);
        SetText(ul1.text, "UL1Time %u(%u) : %u", a, b, c);
        Deliver(ul1, state, replay, type, need);
        return need;
    }
    case 0xFA:
        // A single byte that produces no record and is only counted.
        if (!replay)
            statistics_->CountControl(type, 1);
        return 1;
    default: // 0xF9
        break;
    }
    if (remaining < 7)
        return remaining;
    const uint8_t sub = m[1];
    // The second byte counts downwards: 0xFF is "L1Time_2" with record type 6, and 0xF0 is
    // "L1Time_17" with record type 21.
    if (sub >= 0xF0) {
        const bool stamp = Supports(TargetCapability::kL1Timestamp);
        const int need = stamp ? 11 : 7;
        if (remaining < need)
            return remaining;
        const uint32_t f = Be24(m + 2);
        sim.frame = f;
        sim.recordType = 261 - sub;
        // Without a stamp the record borrows the main slot's latest time, so it depends on the
        // messages before it.
        sim.targetTime = stamp ? Be32(m + 7) : main.targetTime;
        SetText(sim.text, "L1Time_%d %u(%u) : %u", 257 - sub, f, f % 104, Be16(m + 5));
        Deliver(sim, state, replay, type, need);
        return need;
    }
    if (sub >= 0xE0) {
        const int need = ul1Stamp ? 14 : 10;
        if (remaining < need)
            return remaining;
        const uint32_t a = Be16(m + 2), c = Be32(m + 4), b = Be16(m + 8);
        ul1.recordType = 261 - sub;
        ReadUl1Time(m + 2, ul1Stamp, ul1, main);
        SetText(ul1.text, "UL1Time_%d %u(%u) : %u", 241 - sub, a, b, c);
        Deliver(ul1, state, replay, type, need);
        return need;
    }
    if (sub >= 0xC0 && sub <= 0xCF) {
        if (remaining < 12)
            return remaining;
        main.recordType = 2;
        SetGroupLossText(main.text, m);
        if (!replay)
            ReportInfo(kLostPrefix + main.text);
        Deliver(main, state, replay, type, 12);
        return 12;
    }
    // Second bytes below 0xC0 and from 0xD0 to 0xDF are left to the ordinary decoder.
    return 0;
}

// The live counterpart of DecodeControl for the raw log: it updates the same frame, time and type
// fields, but keeps bytes in place of text. The loss texts are still built, because the info
// receivers want them right away.
int L1TraceDecoder::StoreControl(const uint8_t* m, int remaining, ReceiveState& state) {
    L1_Trace& main = state.main;
    L1_Trace& sim = state.sim;
    L1_Trace& ul1 = state.ul1;
    ClearMessageIds(main);
    const bool l1Stamp =
        Supports(TargetCapability::kL1Timestamp) || Supports(TargetCapability::kL1TimestampSim1);
    const bool ul1Stamp = Supports(TargetCapability::kUl1Timestamp);
    const uint8_t type = m[0];
    // The slot takes the message's bytes and no text.
    auto store = [&](L1_Trace& slot, int length) {
        slot.SetRawBytes(m, static_cast<uint32_t>(length));
        slot.text.clear();
    };
    switch (type) {
    case 0xFF: {
        const int need = l1Stamp ? 10 : 6;
        if (remaining < need)
            return remaining;
        main.time = TraceDecoder::GetRecordTime();
        main.recordType = 3;
        const uint32_t f = Be24(m + 1);
        // Evaluated while main still holds the previous frame, which DeriveTime needs; the
        // assignment below must stay second.
        main.targetTime = l1Stamp ? Be32(m + 6) : DeriveTime(f, main);
        main.frame = f;
        store(main, need);
        Deliver(main, state, false, type, need);
        return need;
    }
    case 0xFE:
        if (remaining < 8)
            return remaining;
        main.recordType = 0;
        main.frame = Be24(m + 1);
        main.targetTime = Be32(m + 4);
        store(main, 8);
        Deliver(main, state, false, type, 8);
        return 8;
    case 0xFD:
        main.recordType = 2;
        store(main, 1);
        if (receivers_.l1)
            receivers_.l1->OnL1Record(main);
        ReportInfo(std::string(kLostPrefix) + kUartLostText);
        statistics_->CountControl(type, 1);
        return 1;
    case 0xFC: {
        if (remaining < 2)
            return remaining;
        uint32_t lost = m[1];
        main.recordType = 2;
        if (lost == 255) {
            // The target's 0xFF count must not replay as a stored warning.
            static constexpr uint8_t kZeroLoss[2] = {0xFC, 0x00};
            main.SetRawBytes(kZeroLoss, 2);
            main.text.clear();
            // From here on the message is treated like a count of zero in the info text and the
            // statistics too, matching the bytes that were stored.
            lost = 0;
        } else {
            store(main, 2);
        }
        if (receivers_.l1)
            receivers_.l1->OnL1Record(main);
        statistics_->CountControl(type, 2);
        if (lost == 0)
            ReportInfo(std::string(kLostPrefix) + kUartLostText);
        else
            ReportInfo(Format("[Lost] L1: %d msg lost in this frame. (L1 trace buffer full!)",
                              static_cast<int>(lost)));
        statistics_->CountLostMessages(lost);
        return 2;
    }
    case 0xFB: {
        const int need = ul1Stamp ? 13 : 9;
        if (remaining < need)
            return remaining;
        ul1.time = TraceDecoder::GetRecordTime();
        ul1.recordType = 5;
        ReadUl1Time(m + 1, ul1Stamp, ul1, main);
        store(ul1, need);
        Deliver(ul1, state, false, type, need);
        return need;
    }
    case 0xFA:
        statistics_->CountControl(type, 1);
        return 1;
    default: // 0xF9
        break;
    }
    if (remaining < 2)
        return remaining;
    sim.time = ul1.time = TraceDecoder::GetRecordTime();
    const uint8_t sub = m[1];
    if (sub >= 0xF0) {
        const bool stamp = Supports(TargetCapability::kL1Timestamp);
        const int need = stamp ? 11 : 7;
        if (remaining < need)
            return remaining;
        sim.frame = Be24(m + 2);
        sim.recordType = 261 - sub;
        sim.targetTime = stamp ? Be32(m + 7) : main.targetTime;
        store(sim, need);
        Deliver(sim, state, false, type, need);
        return need;
    }
    if (sub >= 0xE0) {
        const int need = ul1Stamp ? 14 : 10;
        if (remaining < need)
            return remaining;
        ul1.recordType = 261 - sub;
        ReadUl1Time(m + 2, ul1Stamp, ul1, main);
        store(ul1, need);
        Deliver(ul1, state, false, type, need);
        return need;
    }
    if (sub >= 0xD0) {
        // Virtual-channel data: the rest of the payload.
        const int length = remaining - 4;
        // The low four bits pick the channel: 0xF9 0xD2 in a payload with 20 bytes left hands 16
        // bytes to channel 2.
        const size_t channel = sub & 0x0F;
        // Data is passed on only when it fits the buffer and the channel has both a callback and a
        // context. Otherwise it is dropped uncounted, and the payload is finished either way.
        if (length >= 0 && length <= kMaxVirtualChannelData && channel < channels_.size() &&
            channels_[channel].data && channels_[channel].context) {
            // The callback gets a copy that the next message on this channel overwrites, so a
            // receiver that needs the data longer must copy it.
            uint8_t* buffer = channelBuffers_[channel].get();
            std::memcpy(buffer, m + 4, static_cast<size_t>(length));
            channels_[channel].data(static_cast<int>(channel), length, buffer, channels_[channel].context);
            statistics_->CountControl(type, remaining);
        }
        return remaining;
    }
    if (sub >= 0xC0) {
        if (remaining < 12)
            return remaining;
        main.recordType = 2;
        store(main, 12);
        if (receivers_.l1)
            receivers_.l1->OnL1Record(main);
        std::string text;
        // Built in a local string because the stored record is to have bytes and no text.
        SetGroupLossText(text, m);
        ReportInfo(kLostPrefix + text);
        statistics_->CountControl(type, 12);
        return 12;
    }
    return 0;
}

// ------------------------------------------------------- L1FrameRedecoder

int L1TraceDecoder::RedecodeL1Message(const uint8_t* message, int length, DecodeWorkArea area) {
    // The live area is never used for stored messages.
    const DecodeWorkArea use = area == DecodeWorkArea::kLive ? DecodeWorkArea::kViewReadBack : area;
    // Replay leaves receivers, statistics and the time base alone. The records are added to the
    // area's queue behind those already there, so callers read them with L1PendingAt and empty the
    // queue with ClearL1Pending between messages.
    return DecodeL1Message(message, length, State(use), true);
}

size_t L1TraceDecoder::L1PendingCount(DecodeWorkArea area) const {
    // The same mapping as in RedecodeL1Message; without it a caller that passes the live area
    // would look at a different queue from the one that was filled.
    const DecodeWorkArea use = area == DecodeWorkArea::kLive ? DecodeWorkArea::kViewReadBack : area;
    return states_[AreaIndex(use)].queue.size();
}

L1_Trace& L1TraceDecoder::L1PendingAt(DecodeWorkArea area, size_t i) {
    const DecodeWorkArea use = area == DecodeWorkArea::kLive ? DecodeWorkArea::kViewReadBack : area;
    // An index beyond the queue throws std::out_of_range. The reference must not be used after the
    // queue is cleared.
    return State(use).queue.at(i);
}

void L1TraceDecoder::ClearL1Pending(DecodeWorkArea area) {
    const DecodeWorkArea use = area == DecodeWorkArea::kLive ? DecodeWorkArea::kViewReadBack : area;
    State(use).queue.clear();
}
