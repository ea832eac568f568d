/*
 * Plays the target's end of the trace port: it streams a numbered schedule of frames and answers
 * the host's commands. SimTraceSchedule works out frame i from i, its options and the module
 * filter, so Totals can count a stream without sending it. SimTarget's thread runs Run, which cuts
 * commands out of the input, lets handlers queue answers, and writes batches in which answers go
 * ahead of stream frames. Open a port before Start; unless startOnCommand is set the stream begins
 * at once, else with StartStream or the first command frame. Filter, memory and files are shared
 * with callers under locks.
 */
#include "SimTarget.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "AThread.h"
#include "BufMonitorFileBuilder.h"
#include "ByteStream.h"
#include "L1TraceGroupTable.h"
#include "LoopbackTarget.h"
#include "PsFrameBuilder.h"
#include "SimEmReports.h"
#include "SimL1Reports.h"
#include "SimGdiSnapshot.h"
#include "TargetTypeDB.h"
#include "TestTargetDb.h"
#include "TypedValue.h"
#include "WiFiRecords.h"
#include "EmReportBuilder.h"
#include "Time.h"
#include "Utf16Text.h"

namespace {

// A target file's name as the target's file system compares it: ignoring
// case.
std::string SimTargetFileKey(std::string path) {
    // The cast to unsigned char is needed because tolower is undefined for the negative values a
    // plain char can hold. Storing and looking up a file both go through this key, so
    // "C:\GDILog\1.log" and "c:\gdilog\1.LOG" name the same file.
    for (char& ch : path)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return path;
}

Bytes AsciiToUtf16(const std::string& text) {
    // Each character becomes its byte and a zero, low byte first: "C:" gives 43 00 3A 00. No
    // terminator is added, so the lengths in the reports count the characters' bytes alone. This
    // holds for ASCII, where a character and its UTF-16 unit have the same value.
    Bytes out;
    for (char ch : text) {
        out.push_back(static_cast<uint8_t>(ch));
        out.push_back(0);
    }
    return out;
}

constexpr const char* kPrimitiveHeader = "tst_log_prim_header_struct";
constexpr const char* kSysHeader = "tst_sys_trace_header_struct";
constexpr const char* kIndexTraceHeader = "tst_index_trace_header_struct";
constexpr size_t kOutputBatch = SimTarget::kBatchBytes;
// The part of the next batch made between two looks at the port.
constexpr size_t kAheadSlice = 4096;

bool SetRaw(int fd, std::string* error) {
    // The current settings are read first and then changed to raw mode, so the line speed a device
    // was set to stays. error may be null; otherwise it gets the system's text for the call that
    // failed.
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        if (error)
            *error = std::string("tcgetattr: ") + std::strerror(errno);
        return false;
    }
    cfmakeraw(&t);
    // With both at 0 a read returns at once with the bytes there are, even none, so the thread's
    // loop does not sleep inside read.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        if (error)
            *error = std::string("tcsetattr: ") + std::strerror(errno);
        return false;
    }
    return true;
}

void StoreField(uint8_t* base, int32_t offset, int32_t size, uint64_t value) {
    // Little-endian and bounded by the field: a value wider than size loses its high bytes, and a
    // field wider than eight bytes has its first eight written. Storing 300 in a two-byte field
    // writes 2C 01, in a one-byte field 2C.
    for (int32_t k = 0; k < size && k < 8; ++k)
        base[offset + k] = static_cast<uint8_t>(value >> (8 * k));
}

std::vector<uint32_t> EnumValues(const EnumContent* e, size_t skipFirst) {
    // A null enumeration gives an empty list, which the schedule's constructor turns into an
    // exception. The values keep their order of declaration, and the schedule walks the lists by
    // index, so that order settles which module or message frame i carries.
    std::vector<uint32_t> values;
    if (!e)
        return values;
    for (size_t k = skipFirst; k < e->enumerators.size(); ++k) {
        const std::string& name = e->enumerators[k].name;
        // The limits are no identifiers; the host drops MOD_BCHS primitives by
        // design; the video-telephony configuration's messages come only as
        // the answers to the host's requests (a response the stream made up
        // would overwrite the configuration the page shows); the WiFi
        // indications and engineering-mode reports are sent with their own
        // contents.
        if (name.rfind("END_OF_", 0) == 0 || name.rfind("LAST_", 0) == 0 || name == "MOD_BCHS" ||
            name.rfind("MSG_ID_MMI_VT_EM_", 0) == 0 || name == kEmReportMessage ||
            std::find(std::begin(kWiFiIndicationMessages), std::end(kWiFiIndicationMessages), name) !=
                std::end(kWiFiIndicationMessages))
            continue;
        values.push_back(static_cast<uint32_t>(e->enumerators[k].value));
    }
    return values;
}

// The version text a database names for its target (a typedef entry's
// field name), else the given one.
std::string VersionOf(const TargetTypeDB& db, const char* entry, const std::string& given) {
    // The given text wins, then the database's, then a built-in default. Both entry names used
    // here begin with "TARGET_", seven characters, so entry[7] is the H of the hardware entry or
    // the S of the software one; another entry name would need its own default.
    if (!given.empty())
        return given;
    const FieldFormat* f = db.Typedefs().Find(entry);
    return f && !f->fieldName.empty() ? f->fieldName : std::string(entry[7] == 'H' ? "CV1200" : "CORVANE");
}

} // namespace

uint8_t SimMemoryByte(uint32_t address) {
    // A formula instead of stored bytes, so a reader can check any address without a copy of the
    // image. The shifted address breaks the repeat every 256 bytes that the product alone would
    // have: address 1 gives 0x07, address 0x101 gives 0x06.
    return static_cast<uint8_t>((address * 7u) ^ (address >> 8));
}

// ----------------------------------------------------------------- schedule

// Offsets of the primitive header's fields, found once.
struct SimTraceSchedule::Layout {
    // The defaults describe a field that was not looked up: with size 0 StoreField writes nothing,
    // so the -1 is not used as an index.
    struct Field {
        int32_t offset = -1;
        int32_t size = 0;
    };
    // The frame numbers, time stamp and SFN of a header.
    struct Stamp {
        Field frameNumber, frameNumber2, timeStamp, sfn;
        // Frame i's values.
        void Store(uint8_t* p, uint64_t i) const {
            // The frame index is split over two fields, so it can be followed past 32 bits. The
            // time stamp runs three units a frame and wraps at 32 bits; the sfn wraps every 4096
            // frames. Frame 5000 shows time stamp 15000 and sfn 904.
            StoreField(p, frameNumber.offset, frameNumber.size, static_cast<uint32_t>(i));
            StoreField(p, frameNumber2.offset, frameNumber2.size, static_cast<uint32_t>(i >> 32));
            StoreField(p, timeStamp.offset, timeStamp.size, static_cast<uint32_t>(i * 3));
            StoreField(p, sfn.offset, sfn.size, i % 4096);
        }
    };
    int32_t size = 0;
    Stamp stamp;
    Field src, dest, sap, msg, localLen, peerLen;
    // The system trace header (only when system traces are asked for).
    int32_t sysSize = 0;
    Stamp sysStamp;
    // The index-trace header (only when index traces are asked for).
    int32_t traceSize = 0;
    Stamp traceStamp;
    Field traceId, traceClass, traceModule;
};

// Settles everything that depends on the database: header layouts, identifier lists and ready-made
// trace and layer-1 payloads. Afterwards a frame is made by picking from these lists and storing
// numbers at known offsets. Missing structures, fields or identifiers throw std::invalid_argument
// here, so they cannot turn up in the middle of a stream.
SimTraceSchedule::SimTraceSchedule(const TargetTypeDB& db, const L1TraceGroupTable& l1,
                                   const SimTargetOptions& options)
    : options_(options), encoder_(options.escapeMode), layout_(std::make_unique<Layout>()) {
    const DataFormat* header = db.FindStruct(kPrimitiveHeader, false);
    // The size is checked as well as the pointer, because each payload is allocated at this size
    // before the fields are stored into it.
    if (!header || header->byteSize <= 0)
        throw std::invalid_argument(std::string("the database has no ") + kPrimitiveHeader);
    layout_->size = header->byteSize;
    auto fieldOf = [](const DataFormat* s, const char* structName, const char* name, Layout::Field& f) {
        const FieldFormat* ff = s->FindField(name);
        if (!ff)
            throw std::invalid_argument(std::string("no field ") + name + " in " + structName);
        f.offset = ff->offset;
        f.size = ff->byteSize;
    };
    auto field = [&](const char* name, Layout::Field& f) { fieldOf(header, kPrimitiveHeader, name, f); };
    // A trace header with its stamp: the structure, its size and the stamp's fields.
    auto stampedHeader = [&](const char* structName, int32_t& size, Layout::Stamp& stamp) {
        const DataFormat* s = db.FindStruct(structName, false);
        if (!s || s->byteSize <= 0)
            throw std::invalid_argument(std::string("the database has no ") + structName);
        size = s->byteSize;
        fieldOf(s, structName, "frame_number", stamp.frameNumber);
        fieldOf(s, structName, "frame_number_2", stamp.frameNumber2);
        fieldOf(s, structName, "time_stamp", stamp.timeStamp);
        fieldOf(s, structName, "sfn", stamp.sfn);
        return s;
    };
    if (options.sysEvery)
        stampedHeader(kSysHeader, layout_->sysSize, layout_->sysStamp);
    // Index traces need both a period and definitions. With either missing the header is not
    // looked up, so a database without that structure still works; traces_ stays empty and KindOf
    // falls through to the ordinary kinds.
    if (options.traceEvery && options.traces) {
        // A system trace takes the frames both periods name: a trace period
        // that is a multiple of the system one would send no trace at all.
        if (options.sysEvery && options.traceEvery % options.sysEvery == 0)
            throw std::invalid_argument("the index trace period is a multiple of the system trace period");
        const DataFormat* trace = stampedHeader(kIndexTraceHeader, layout_->traceSize, layout_->traceStamp);
        fieldOf(trace, kIndexTraceHeader, "msg_index", layout_->traceId);
        fieldOf(trace, kIndexTraceHeader, "trace_class", layout_->traceClass);
        fieldOf(trace, kIndexTraceHeader, "module_id", layout_->traceModule);
        // The argument bytes are made once per definition and packed without padding in the
        // definition's order. Each case has to write as many bytes as its argument takes, or every
        // later argument of the trace would be read from the wrong place.
        for (const auto& [id, def] : *options.traces) {
            IndexTrace t;
            t.id = static_cast<uint32_t>(id);
            t.module = def.moduleId;
            for (const TraceArgDef& arg : def.args) {
                // k is the number of bytes made so far, not the argument's number; it only varies
                // the filler.
                const size_t k = t.args.size();
                switch (arg.type) {
                case TraceArgDef::kString: {
                    // The text is closed with a zero, which shows where the next argument starts:
                    // trace 100 carries "sim 3" and a zero.
                    const std::string text = "sim " + std::to_string(id % 97);
                    t.args.insert(t.args.end(), text.begin(), text.end());
                    t.args.push_back(0);
                    break;
                }
                case TraceArgDef::kChar:
                case TraceArgDef::kBinary:
                case TraceArgDef::kEnum8: // one byte
                    t.args.push_back(static_cast<uint8_t>(0x41 + k % 26));
                    break;
                case TraceArgDef::kShortSigned:
                case TraceArgDef::kShortSigned + 1:
                case TraceArgDef::kShortSigned + 2:
                case TraceArgDef::kShortSigned + 3:
                case TraceArgDef::kShortHexLower:
                case TraceArgDef::kEnum16: // two bytes
                    t.args.insert(t.args.end(), {static_cast<uint8_t>(k + 3), 0});
                    break;
                default: // four bytes (enumerations: their first values)
                    t.args.insert(t.args.end(), {static_cast<uint8_t>(arg.type == TraceArgDef::kEnum32 ? k % 2 : 0x30 + k), 0x01, 0, 0});
                    break;
                }
            }
            traces_.push_back(std::move(t));
        }
    }
    field("frame_number", layout_->stamp.frameNumber);
    field("frame_number_2", layout_->stamp.frameNumber2);
    field("time_stamp", layout_->stamp.timeStamp);
    field("sfn", layout_->stamp.sfn);
    field("src_mod_id", layout_->src);
    field("dest_mod_id", layout_->dest);
    field("sap_id", layout_->sap);
    field("msg_id", layout_->msg);
    field("local_len", layout_->localLen);
    field("peer_len", layout_->peerLen);

    modules_ = EnumValues(db.GetModuleTypeEnum(), 1); // not MOD_NIL
    saps_ = EnumValues(db.GetSapTypeEnum(), 0);
    messages_ = EnumValues(db.FindEnum("msg_type"), 0);
    // The report message is looked up apart because EnumValues leaves it out of messages_; the
    // ordinary stream must not send it with filler contents.
    if (const EnumContent* messages = db.FindEnum("msg_type")) {
        int32_t em = 0;
        if (messages->GetValue(kEmReportMessage, em))
            emMessageId_ = static_cast<uint32_t>(em);
    }
    // The picks by index divide by the sizes of these lists, so an empty one is refused here and
    // cannot end in a division by zero later.
    if (modules_.empty() || saps_.empty() || messages_.empty())
        throw std::invalid_argument("the database lacks module, SAP or message identifiers");

    // Every layer-1 message the plain one-byte header can address, with
    // parameter bytes that decode (string and enumeration indexes 0).
    for (size_t g = 0; g < l1.groups.size() && g < 7; ++g) {
        // Group 7 is left out: with the group in the top three bits it would take 0xE0 to 0xFF,
        // where the 0xFC of a loss record and the 0xFF of the L1Time mark lie.
        const L1TraceGroup& group = l1.groups[g];
        for (size_t m = 0; m < group.definitions.size() && m < 32; ++m) {
            const L1TraceDef& def = group.definitions[m];
            // The Tx power and sleep-mode reports go out with values of
            // their own (SimL1Reports), not in the ordinary cycle.
            if (SimL1Reports::IsReportMessage(def.name))
                continue;
            L1Message msg;
            // Group in the top three bits, message in the low five: group 3, message 2 gives 0x62.
            msg.bytes.push_back(static_cast<uint8_t>(g << 5 | m));
            bool ok = true;
            for (const L1TraceArg& arg : def.params) {
                const int n = arg.ByteCount();
                // A parameter with a negative byte count cannot be laid out, so the whole message
                // is dropped; a count of 0 just adds nothing.
                if (n < 0) {
                    ok = false;
                    break;
                }
                const bool index = arg.type == L1TraceArg::kStringIndex || arg.IsEnum();
                // The filler stays between 0x21 and 0x7A, printable characters that vary with the
                // message number. Index parameters get 0 instead, as a made-up index could point
                // past the end of its table.
                for (int k = 0; k < n; ++k)
                    msg.bytes.push_back(index ? 0 : static_cast<uint8_t>(0x21 + (m * 7 + k) % 90));
            }
            // The declared length is compared with the bytes made, header byte included; a message
            // that declares more than its parameters give is left out.
            if (!ok || def.length > static_cast<int>(msg.bytes.size()))
                continue;
            // One record per line: a line break ends a record while parameters remain.
            size_t args = 0;
            // With two parameters the format "a %d\nb %d\n" adds one line: the first break comes
            // while a parameter is still open, the second comes after the last one and ends the
            // count. Totals uses the result for the number of records the host should show.
            for (size_t c = 0; c < def.format.size(); ++c) {
                if (def.format[c] == '%' && args < def.params.size())
                    ++args;
                else if (def.format[c] == '\n' && args < def.params.size())
                    ++msg.lines;
                else if (def.format[c] == '\n')
                    break;
            }
            l1Messages_.push_back(std::move(msg));
        }
    }
}

SimTraceSchedule::~SimTraceSchedule() = default;

SimFrameKind SimTraceSchedule::KindOf(uint64_t i) const {
    // The first rule that fits decides, so the order is a priority: corruption, loss, system
    // trace, index trace, then layer-1 frames at even and primitives at odd indexes. A period of 0
    // switches its kind off. With a period of 10 the frames 9, 19 and 29 are taken, as the test
    // uses i + 1.
    if (options_.corruptEvery && (i + 1) % options_.corruptEvery == 0)
        return SimFrameKind::Corrupted;
    // Losses alternate between the two sides: with a period of 100, frame 99 is a primitive loss
    // and frame 199 a layer-1 loss.
    if (options_.lossEvery && (i + 1) % options_.lossEvery == 0)
        return ((i + 1) / options_.lossEvery) % 2 ? SimFrameKind::PsLoss : SimFrameKind::L1Loss;
    if (options_.sysEvery && (i + 1) % options_.sysEvery == 0)
        return SimFrameKind::SysTrace;
    // Without usable definitions the frame falls through to the ordinary kinds, so AppendTrace
    // does not divide by the size of an empty list.
    if (options_.traceEvery && (i + 1) % options_.traceEvery == 0 && !traces_.empty())
        return SimFrameKind::PsTrace;
    // When the database gives no layer-1 messages, the even indexes become primitives too.
    if (i % 2 == 0 && !l1Messages_.empty())
        return SimFrameKind::L1Trace;
    return SimFrameKind::PsPrimitive;
}

uint32_t SimTraceSchedule::SourceModule(uint64_t i) const {
    // Ordinary primitives sit at odd indexes, so i / 2 steps by one from each odd index to the
    // next: frames 1, 3 and 5 take entries 0, 1 and 2. Module, SAP and message lists have lengths
    // of their own, so the combinations shift as the stream goes on.
    return modules_[(i / 2) % modules_.size()];
}

uint32_t SimTraceSchedule::DestinationModule(uint64_t i) const {
    // Three entries further on than the source, so the two entries differ unless the list has one
    // or three modules.
    return modules_[(i / 2 + 3) % modules_.size()];
}

uint32_t SimTraceSchedule::MessageId(uint64_t i) const {
    return messages_[(i / 2) % messages_.size()];
}

uint32_t SimTraceSchedule::SapId(uint64_t i) const {
    return saps_[(i / 2) % saps_.size()];
}

size_t SimTraceSchedule::LocalParameterSize(uint64_t i) {
    // Gives 8 to 127 bytes: frame 1 gets 45, frame 4 gets 36. AppendPrimitive and LocalParameter
    // both size by this function, so the exact parameter of a frame can be rebuilt from its index
    // alone.
    return 8 + (i * 37) % 120;
}

void SimTraceSchedule::FillLocalParameter(uint64_t i, uint8_t* to, size_t size) {
    // Frame 2's bytes run 2, 15, 28 and on, wrapping at 256. The raw pointer lets AppendPrimitive
    // fill its payload in place behind the header, while LocalParameter fills a buffer of its own.
    for (size_t k = 0; k < size; ++k)
        to[k] = static_cast<uint8_t>(i + k * 13);
}

Bytes SimTraceSchedule::LocalParameter(uint64_t i) const {
    Bytes local(LocalParameterSize(i));
    FillLocalParameter(i, local.data(), local.size());
    return local;
}

void SimTraceSchedule::SetModuleFilter(const Bytes& bitmap) {
    // An empty bitmap lifts the filter, while a bitmap of zeros switches every module off. Both
    // this and ModuleOn take the lock, as the filter can be set while another thread is asking for
    // it.
    std::lock_guard<std::mutex> lock(filterLock_);
    moduleFilter_ = bitmap;
}

bool SimTraceSchedule::ModuleOn(uint32_t module) const {
    std::lock_guard<std::mutex> lock(filterLock_);
    if (moduleFilter_.empty())
        return true;
    // One bit per module, lowest bit first: module 10 is bit 2 of byte 1. A module beyond the end
    // of the bitmap counts as off.
    return module / 8 < moduleFilter_.size() && (moduleFilter_[module / 8] >> (module % 8)) & 1;
}

void SimTraceSchedule::AppendPrimitive(uint64_t i, Bytes& out, const FrameFaults& faults) const {
    // The payload is the header, then the local parameter, with a peer length of 0. The buffer
    // starts zeroed, so header fields that are not stored here go out as 0. faults goes on to the
    // encoder; AppendWire uses it to send the corrupted frames, which are otherwise built like any
    // primitive.
    const Layout& l = *layout_;
    const size_t localSize = LocalParameterSize(i);
    Bytes payload(static_cast<size_t>(l.size) + localSize, 0);
    uint8_t* p = payload.data();
    l.stamp.Store(p, i);
    StoreField(p, l.src.offset, l.src.size, SourceModule(i));
    StoreField(p, l.dest.offset, l.dest.size, DestinationModule(i));
    StoreField(p, l.sap.offset, l.sap.size, SapId(i));
    StoreField(p, l.msg.offset, l.msg.size, MessageId(i));
    StoreField(p, l.localLen.offset, l.localLen.size, localSize);
    StoreField(p, l.peerLen.offset, l.peerLen.size, 0);
    FillLocalParameter(i, p + l.size, localSize);
    encoder_.AppendPsFrame(out, 96, payload.data(), payload.size(), faults);
}

bool SimTraceSchedule::AppendEmPrimitive(uint64_t i, uint32_t l1Frame, uint32_t module, const Bytes& local,
                                         const Bytes& peer, Bytes& out) const {
    // The report shares the index, and so the frame number, of the next stream frame, but shows
    // the layer-1 clock as its time stamp instead of i * 3.
    return AppendPrimitiveOf(103, i, module, emMessageId_, local, peer, out, &l1Frame);
}

bool SimTraceSchedule::AppendPrimitiveOf(uint8_t type, uint64_t i, uint32_t module, uint32_t msgId,
                                         const Bytes& local, const Bytes& peer, Bytes& out,
                                         const uint32_t* timeStamp) const {
    // The filter is asked before anything is written, so false means that out is unchanged, and
    // the callers count a primitive only on true.
    if (!ModuleOn(module))
        return false;
    const Layout& l = *layout_;
    Bytes payload;
    payload.reserve(static_cast<size_t>(l.size) + local.size() + peer.size());
    payload.resize(static_cast<size_t>(l.size), 0);
    uint8_t* p = payload.data();
    l.stamp.Store(p, i);
    // Has to come after Store, which has just written i * 3 to the same field.
    if (timeStamp)
        StoreField(p, l.stamp.timeStamp.offset, l.stamp.timeStamp.size, *timeStamp);
    StoreField(p, l.src.offset, l.src.size, module);
    StoreField(p, l.dest.offset, l.dest.size, module);
    // A SAP of the database, as every primitive of the stream has.
    StoreField(p, l.sap.offset, l.sap.size, SapId(i));
    StoreField(p, l.msg.offset, l.msg.size, msgId);
    // The two lengths tell where the local parameter ends and the peer buffer starts, since both
    // follow the header without a gap.
    StoreField(p, l.localLen.offset, l.localLen.size, local.size());
    StoreField(p, l.peerLen.offset, l.peerLen.size, peer.size());
    payload.insert(payload.end(), local.begin(), local.end());
    payload.insert(payload.end(), peer.begin(), peer.end());
    encoder_.AppendPsFrame(out, type, payload.data(), payload.size());
    return true;
}

void SimTraceSchedule::AppendL1(uint64_t i, Bytes& out) const {
    const uint32_t f = L1FrameNumber(i);
    // L1Time: frame number (3 bytes), quarter-bit count (2 bytes), big-endian.
    Bytes payload{0xFF,
                  static_cast<uint8_t>(f >> 16),
                  static_cast<uint8_t>(f >> 8),
                  static_cast<uint8_t>(f),
                  static_cast<uint8_t>(i >> 8),
                  static_cast<uint8_t>(i)};
    size_t size = payload.size();
    // The size is added up first for a single allocation, so this loop must pick the same messages
    // as the one below; Totals counts lines by the same index too. With four messages a frame and
    // a list longer than that, frame 0 carries entries 0 to 3 and frame 2 entries 1 to 4.
    for (uint32_t k = 0; k < options_.l1Messages; ++k)
        size += l1Messages_[(i / 2 + k) % l1Messages_.size()].bytes.size();
    payload.reserve(size);
    for (uint32_t k = 0; k < options_.l1Messages; ++k) {
        const L1Message& m = l1Messages_[(i / 2 + k) % l1Messages_.size()];
        payload.insert(payload.end(), m.bytes.begin(), m.bytes.end());
    }
    encoder_.AppendL1Frame(out, payload.data(), payload.size());
}

void SimTraceSchedule::AppendSys(uint64_t i, Bytes& out) const {
    const Layout& l = *layout_;
    // The text is put behind the zeroed header as it is; no length field and no terminator is
    // added, so its size is what the frame's length leaves after the header.
    Bytes payload(static_cast<size_t>(l.sysSize), 0);
    l.sysStamp.Store(payload.data(), i);
    const std::string text = SysText(i);
    payload.insert(payload.end(), text.begin(), text.end());
    encoder_.AppendPsFrame(out, 101, payload.data(), payload.size());
}

void SimTraceSchedule::AppendTrace(uint64_t i, Bytes& out) const {
    const Layout& l = *layout_;
    // For an index-trace frame i + 1 is a multiple of the period, so i / traceEvery goes up by one
    // from each such index to the next: with a period of 50, frames 49, 99 and 149 take traces 0,
    // 1 and 2.
    const IndexTrace& t = traces_[(i / options_.traceEvery) % traces_.size()];
    Bytes payload(static_cast<size_t>(l.traceSize), 0);
    l.traceStamp.Store(payload.data(), i);
    StoreField(payload.data(), l.traceId.offset, l.traceId.size, t.id);
    StoreField(payload.data(), l.traceClass.offset, l.traceClass.size, static_cast<uint32_t>(i % 16));
    StoreField(payload.data(), l.traceModule.offset, l.traceModule.size, t.module);
    payload.insert(payload.end(), t.args.begin(), t.args.end());
    encoder_.AppendPsFrame(out, 97, payload.data(), payload.size());
}

void SimTraceSchedule::AppendBusMonitor(uint64_t i, Bytes& out) const {
    // n numbers the monitor records. Their bytes go into the stream as they are, without the
    // encoder's framing, and start with 'G'. Every eighth record, from n = 0 on, has the C6 form
    // of 8 bytes, the others the C2 form of 12.
    const uint64_t n = i / options_.busMonitorEvery;
    const auto le32 = [&out](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    out.push_back('G');
    if (n % 8 == 0) {
        out.insert(out.end(), {0xC6, 0, 0});
        le32(static_cast<uint32_t>(1000 + n / 8));
        return;
    }
    out.insert(out.end(), {0xC2, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)});
    le32(0x20000000u + static_cast<uint32_t>(n % 64) * 4);
    le32(static_cast<uint32_t>(n));
}

bool SimTraceSchedule::AppendWire(uint64_t i, Bytes& out) const {
    // Bus-monitor bytes come in front of the frame with the same index and do not take its place.
    if (options_.busMonitorEvery && (i + 1) % options_.busMonitorEvery == 0)
        AppendBusMonitor(i, out);
    switch (KindOf(i)) {
    case SimFrameKind::L1Trace:
        AppendL1(i, out);
        return true;
    case SimFrameKind::PsPrimitive:
        // The filter is asked for plain primitives; corrupted frames, losses, traces and layer-1
        // frames go out whatever it says. The contents of a frame depend on its index, so a
        // primitive held back does not change the frames after it.
        if (!ModuleOn(SourceModule(i)))
            return false;
        AppendPrimitive(i, out, {});
        return true;
    case SimFrameKind::Corrupted: {
        FrameFaults faults;
        faults.checkXor = 0x5C;
        AppendPrimitive(i, out, faults);
        return true;
    }
    case SimFrameKind::PsLoss: {
        const Bytes wire =
            encoder_.PsFrame(192, PsFrameBuilder::LossIndicator(static_cast<uint16_t>(LostMessages(i)), 1,
                                                                LostMessages(i) * 10));
        out.insert(out.end(), wire.begin(), wire.end());
        return true;
    }
    case SimFrameKind::L1Loss: {
        const Bytes wire = encoder_.L1Frame({0xFC, static_cast<uint8_t>(LostMessages(i))});
        out.insert(out.end(), wire.begin(), wire.end());
        return true;
    }
    case SimFrameKind::SysTrace:
        AppendSys(i, out);
        return true;
    case SimFrameKind::PsTrace:
        AppendTrace(i, out);
        return true;
    }
    return false;
}

SimStreamTotals SimTraceSchedule::Totals(uint64_t count) const {
    SimStreamTotals t;
    Bytes scratch;
    // Each frame is really built and measured, so the sizes include the encoder's escaping. The
    // module filter of this moment applies; if the filter changes while a stream runs, the stream
    // and these totals differ.
    for (uint64_t i = 0; i < count; ++i) {
        scratch.clear();
        if (!AppendWire(i, scratch)) {
            ++t.filtered;
            continue;
        }
        ++t.frames;
        t.bytes += scratch.size();
        switch (KindOf(i)) {
        case SimFrameKind::L1Trace: {
            ++t.l1Frames;
            // One record for the L1Time mark, then the lines of each message, picked by the same
            // index as in AppendL1.
            t.l1Records += 1;
            for (uint32_t k = 0; k < options_.l1Messages; ++k)
                t.l1Records += static_cast<uint64_t>(l1Messages_[(i / 2 + k) % l1Messages_.size()].lines);
            break;
        }
        case SimFrameKind::PsPrimitive:
            ++t.primitives;
            break;
        case SimFrameKind::PsLoss:
            ++t.psLosses;
            t.psLostMessages += LostMessages(i);
            break;
        case SimFrameKind::L1Loss:
            ++t.l1Losses;
            t.l1LostMessages += LostMessages(i);
            break;
        case SimFrameKind::Corrupted:
            ++t.corrupted;
            break;
        case SimFrameKind::SysTrace:
            ++t.sysTraces;
            break;
        case SimFrameKind::PsTrace:
            ++t.psTraces;
            break;
        }
    }
    return t;
}

// ------------------------------------------------------------------- target

class SimTargetThread : public AThread {
public:
    // Borrows the target, its stop flag and the write end of its wake pipe and owns none of them.
    // StopStreaming therefore destroys the thread before it closes the pipe.
    SimTargetThread(SimTarget& target, std::atomic<bool>& stop, int wake)
        : target_(target), stop_(stop), wake_(wake) {}
    ~SimTargetThread() override { Stop(); }
    void Stop() override {
        // The flag is set before the byte is written: the byte ends a poll that may have no
        // timeout, and the loop must then find the flag set. The result of the write is not
        // needed, as a pipe too full to take the byte wakes the poll just as well.
        stop_ = true;
        const uint8_t b = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_, &b, 1);
        Join();
    }
    int Run() override;

private:
    SimTarget& target_;
    std::atomic<bool>& stop_;
    int wake_;
};

int SimTargetThread::Run() {
    target_.Run();
    return 0;
}

// Registers the handlers for the commands the target answers. They capture this and run when
// HandleCommand gives a frame to the responder, on the target's thread; what they answer comes
// back through QueueAnswer and waits there for the next batch.
SimTarget::SimTarget(const TargetTypeDB& db, const L1TraceGroupTable& l1, const SimTargetOptions& options)
    : options_(options), db_(db), schedule_(db, l1, options), encoder_(options.escapeMode) {
    responder_ = std::make_unique<LoopbackTarget>(
        db, [this](uint8_t type, const Bytes& payload) { QueueAnswer(type, payload); }, options.escapeMode);
    LoopbackTarget& r = *responder_;
    // Memory and global-variable reads and writes, the user database, file
    // saves and the buffer-monitor queries (AnswerScriptCommands).
    AnswerScriptCommands(r);
    // The F-core read: the same image, answered with the F-core report type.
    r.On("TST_READ_FCORE_MEMORY_ADDR_CMD", [](const TstCommand& c, LoopbackTarget& t) {
        int64_t address = 0, length = 0;
        if (!t.Field(c, "address", address) || !t.Field(c, "length", length) || length < 0 || length > 65000)
            return;
        // These bytes come straight from the address formula, so a memory write does not show
        // here, while TST_READ_MEMORY_ADDR_CMD reads the image that writes change.
        Bytes data(static_cast<size_t>(length));
        for (size_t k = 0; k < data.size(); ++k)
            data[k] = SimMemoryByte(static_cast<uint32_t>(address + static_cast<int64_t>(k)));
        t.Answer(TstReportType::kFcoreMemoryRead,
                 t.Encoder().MemoryRead(static_cast<uint8_t>(t.AnswerToken(c)),
                                        static_cast<uint32_t>(address), data));
    });
    // The memory-range query of a memory dump: one memory-type report with
    // the memory image as one sys_mem block.
    r.On("TST_QUERY_MEMORY_RANGE_CMD", [this](const TstCommand&, LoopbackTarget& t) {
        // Without the structure in the database the query stays unanswered. Other handlers below
        // keep the same rule: no report goes out in a layout the database does not declare.
        if (!db_.FindStruct("tst_query_memory_range_report_header_struct", false))
            return;
        Bytes report = t.Encoder().Report("tst_query_memory_range_report_struct",
                                          {{"token", 0}, {"last", 1}, {"mem_type_num", 1}});
        // Keeps the first four bytes of the structure, whatever size the database gives it, so
        // that the words written next start at offset 4. They go out low byte first and end with
        // the base and the size of the memory image.
        report.resize(4);
        for (uint32_t word : {1u, 1u, options_.memoryBase, options_.memorySize})
            for (int b = 0; b < 4; ++b)
                report.push_back(static_cast<uint8_t>(word >> (8 * b)));
        t.Answer(TstReportType::kMemoryRange, report);
    });
    // The module filter is applied to the stream, then acknowledged.
    r.On("TST_SET_PRIM_MOD_FILTER", [this](const TstCommand& c, LoopbackTarget& t) {
        const std::string structName = TestTypeDb::TstCommandStructName(c.name);
        FieldFormat field;
        const int32_t at = db_.GetFieldOffset("mod_filter", structName, 0);
        // The field has to lie wholly inside the body that came; a shorter command leaves the old
        // filter in force, yet it is acknowledged all the same.
        const Bytes body = c.Body();
        if (at >= 0 && db_.FindFieldByPath("mod_filter", structName, field, 0) && field.byteSize > 0 &&
            static_cast<size_t>(at) + static_cast<size_t>(field.byteSize) <= body.size()) {
            Bytes bitmap(body.begin() + at, body.begin() + at + field.byteSize);
            // Two copies under two locks: the schedule's decides what is streamed, the target's is
            // what ModuleFilter returns.
            schedule_.SetModuleFilter(bitmap);
            std::lock_guard<std::mutex> lock(filterLock_);
            moduleFilter_ = std::move(bitmap);
        }
        t.Answer(TstReportType::kQueryAck,
                 t.Encoder().QueryAck(static_cast<int32_t>(t.AnswerToken(c)), c.commandType, 1));
    });
    for (const char* command :
         {"TST_SET_PS_TRC_FILTER", "TST_SET_PRIM_SAP_FILTER", "TST_SET_L1_TRC_FILTER", "TST_INJECT_AT_CMD",
          "TST_INJECT_STRING_TO_MODULE", "TST_INJECT_STRING_TO_TST_READER", "TST_LUMBRIX_CONNECT_CMD",
          "TST_SP_CONFIG_CMD"})
        r.AnswerWithAck(command);
    l1Reports_ = std::make_unique<SimL1Reports>(l1);
    // Engineering mode: enable 1 starts the reports, enable 0 without an
    // information request or a SIM selection stops them (a per-item request,
    // which such a target does not know, changes nothing). A target that
    // keeps engineering mode per item takes the request byte of each item
    // instead (0 start, 1 stop, 2 no change), enable 1 starting every item.
    emReports_ = std::make_unique<SimEmReports>(db);
    r.On("TST_EM_MODE_CONFIG", [this](const TstCommand& c, LoopbackTarget& t) {
        int64_t enable = 0, firstRequest = 0, simSelection = 0;
        t.Field(c, "enable", enable);
        t.Field(c, "info_request[0]", firstRequest);
        t.Field(c, "sim_selection", simSelection);
        // SwitchEmItems works out emMode_ from the items, so this branch does not set it. In the
        // other mode an enable other than 1 that comes with a request or a SIM selection falls
        // through both branches and leaves emMode_ as it was.
        if (emReports_->PerItem()) {
            SwitchEmItems(c, t, enable == 1);
        } else if (enable == 1) {
            emMode_ = true;
        } else if (firstRequest == 0 && simSelection == 0) {
            emMode_ = false;
        }
        t.Answer(TstReportType::kQueryAck,
                 t.Encoder().QueryAck(static_cast<int32_t>(t.AnswerToken(c)), c.commandType, 1));
    });
    r.AnswerSimpleAcks("TST_SIMPLE_CMD");
    AnswerToolCommands(r);
    simCard_.AnswerOn(r);
    // The NVRAM statistics: a read (stored or dynamic) is confirmed with the
    // statistics record in the peer buffer, a reset and a flag clear with their confirmations.
    r.On("TST_NVRAM_STATISTIC_CMD", [this](const TstCommand& c, LoopbackTarget& t) {
        int64_t act = -1;
        if (t.Field(c, "act", act))
            AnswerNvramStatistics(static_cast<int32_t>(act), t);
    });
    r.On("TST_NVRAM_EXCEPTION_CMD", [this](const TstCommand& c, LoopbackTarget& t) {
        int64_t act = -1;
        if (t.Field(c, "act", act))
            AnswerNvramExceptions(static_cast<int32_t>(act), t);
    });
    for (const char* command : {"TST_RAZE_START_CMD", "TST_RAZE_STOP_CMD"}) {
        // The option settles what the host meets: a proper acknowledgement, one that names another
        // command, or, with Silent, no handler at all for the two commands.
        switch (options.razeAnswer) {
        case SimRazeAnswer::Ack:
            r.AnswerWithAck(command);
            break;
        case SimRazeAnswer::WrongAck:
            r.AnswerWithAck(command, 1, "TST_FORCE_ASSERT_CMD");
            break;
        case SimRazeAnswer::Silent:
            break;
        }
    }
    // Sleep mode on or off: done at once (status 0) with the command's token.
    r.On("TST_SLEEP_MODE_CMD", [this](const TstCommand& c, LoopbackTarget& t) {
        int64_t token = 0;
        t.Field(c, "token", token);
        if (!db_.FindStruct(kSleepModeReportStruct, false))
            return;
        t.Answer(kSleepModeReportType,
                 t.Encoder().Report(kSleepModeReportStruct, {{"token", token}, {"status", 0}}));
    });
    // A GDI snapshot of the built-in test picture, by the target's mode:
    // memory mode sends the report in chunks numbered from 0, then the end
    // chunk; normal mode leaves a header file and the layers' buffer files
    // under "C:\GDILog" and sends one report naming them (the first word
    // of its data is the snapshot's number); a screen capture leaves a JPEG
    // and sends its path. The host reads the files with TST_FILE_TRANSFER_CMD.
    r.On("TST_GDI_SNAPSHOT_CMD", [this](const TstCommand& c, LoopbackTarget& t) {
        int64_t token = 0;
        t.Field(c, "token", token);
        if (!db_.FindStruct(kGdiReportStruct, false))
            return;
        // Snapshots and quick captures draw on one counter, so each number is used once and a
        // later snapshot does not overwrite the files of an earlier one.
        const uint32_t frame = ++gdiSnapshots_;
        // The status tells the host what the data is: 1 with memory-mode chunks, 0 with the number
        // of a normal-mode snapshot, -1 with the path of a capture.
        auto report = [&](int64_t status, uint16_t index, const Bytes& data) {
            t.Answer(kGdiReportType, t.Encoder().Report(kGdiReportStruct,
                                                        {{"frame_number", frame},
                                                         {"time_stamp", frame * 100},
                                                         {"status", status},
                                                         {"layer_count", SimGdiSnapshot::kLayerCount},
                                                         {"drive_index", 'C'},
                                                         {"token", token},
                                                         {"clip_index", index},
                                                         {"clip_length", static_cast<int64_t>(data.size())}},
                                                        "buf", data));
        };
        switch (options_.gdiMode) {
        case SimGdiMode::Memory: {
            const std::vector<Bytes> segments = SimGdiSnapshot::Segments();
            for (size_t i = 0; i < segments.size(); ++i)
                report(1, static_cast<uint16_t>(i), segments[i]);
            // The end chunk has to come last. It carries no data and the index 0xFFFF, so data
            // chunks can be numbered from 0 to 0xFFFE at most.
            report(1, SimGdiSnapshot::kEndSegment, {});
            return;
        }
        case SimGdiMode::Normal: {
            std::string stem = "C:\\GDILog\\";
            stem.append(std::to_string(frame));
            // Snapshot 1 leaves 1.log and the four files 1_0_0.raw, 1_0_1.raw, 1_1_0.raw and
            // 1_1_1.raw. They are stored before the report is sent, so that they are there as soon
            // as the host has read the number and asks for them.
            StoreTargetFile(stem + ".log", SimGdiSnapshot::HeaderFile());
            for (uint32_t layer = 0; layer < SimGdiSnapshot::kLayerCount; ++layer) {
                for (int k = 0; k < 2; ++k) {
                    std::string name = stem;
                    name.append("_").append(std::to_string(layer)).append("_").append(std::to_string(k));
                    StoreTargetFile(name + ".raw", SimGdiSnapshot::BufferFile(layer, k));
                }
            }
            Bytes number;
            number.reserve(4);
            ByteWriter(&number).U32(frame);
            report(0, 0, number);
            return;
        }
        case SimGdiMode::Capture: {
            std::string path = "C:\\Capture\\screen_";
            path.append(std::to_string(frame)).append(".jpg");
            StoreTargetFile(path, SimGdiSnapshot::CaptureJpeg());
            report(-1, 0, AsciiToUtf16(path));
            return;
        }
        }
    });
    // The quick screen capture: a JPEG of the screen left on the target,
    // its path in the report (result 0).
    r.On("TST_QUICK_CAPTURE_SCREEN_CMD", [this](const TstCommand& c, LoopbackTarget& t) {
        int64_t token = 0;
        t.Field(c, "token", token);
        if (!options_.answerQuickCapture || !db_.FindStruct(kQuickCaptureStruct, false))
            return;
        const uint32_t n = ++gdiSnapshots_;
        std::string path = "C:\\Capture\\quick_";
        path.append(std::to_string(n)).append(".jpg");
        StoreTargetFile(path, SimGdiSnapshot::CaptureJpeg());
        const Bytes text = AsciiToUtf16(path);
        t.Answer(kQuickCaptureReportType,
                 t.Encoder().Report(kQuickCaptureStruct,
                                    {{"res", 0},
                                     {"token", token},
                                     {"time", n * 100},
                                     {"data_len", static_cast<int64_t>(text.size())}},
                                    "data", text));
    });
    // A file left by a snapshot, one 512-byte chunk per request from its
    // start address (a short or empty chunk past the end); a path the target
    // does not know is not answered.
    r.On("TST_FILE_TRANSFER_CMD", [this](const TstCommand& c, LoopbackTarget& t) {
        int64_t token = 0, start = 0, length = 0;
        const int32_t at = db_.GetFieldOffset("buf", TestTypeDb::TstCommandStructName(c.name), 0);
        const Bytes body = c.Body();
        if (!t.Field(c, "token", token) || !t.Field(c, "start_address", start) ||
            !t.Field(c, "buf_length", length) || at < 0 || length < 0 ||
            static_cast<uint64_t>(at) + static_cast<uint64_t>(length) > body.size())
            return;
        // The path as UTF-16 without its terminating zero.
        Bytes path16(body.begin() + at, body.begin() + at + length);
        // Zero units at the end are dropped in pairs, so a path sent with its terminator finds the
        // same file as one sent without, and goes back in the answer without it.
        while (path16.size() >= 2 && path16[path16.size() - 1] == 0 && path16[path16.size() - 2] == 0)
            path16.resize(path16.size() - 2);
        std::string path;
        // A unit above 0xFF becomes '?', so such a path does not match the plain ASCII names that
        // the snapshots use.
        for (size_t i = 0; i + 1 < path16.size(); i += 2)
            path.push_back(path16[i + 1] == 0 ? static_cast<char>(path16[i]) : '?');
        // Taken as 32 bits without sign, so an address with its top bit set is a large offset and
        // not a negative one.
        const uint64_t from = static_cast<uint32_t>(start);
        Bytes chunk;
        {
            // The lock covers the lookup and the copy, because the map may change as soon as it is
            // released; the report is then built from the copied chunk.
            std::lock_guard<std::mutex> files(filesLock_);
            const auto file = targetFiles_.find(SimTargetFileKey(path));
            if (file == targetFiles_.end())
                return;
            const Bytes& content = file->second;
            // A start at or past the end leaves the chunk empty, and the answer still goes out
            // with a data length of 0. With chunks of 512 a file of 1200 bytes comes as 512, 512
            // and 176 bytes.
            if (from < content.size()) {
                const size_t n = static_cast<size_t>(std::min<uint64_t>(kFileChunkBytes, content.size() - from));
                chunk.assign(content.begin() + static_cast<long>(from),
                             content.begin() + static_cast<long>(from + n));
            }
        }
        Bytes payload =
            t.Encoder().Report(kFileTransferStruct, {{"frame_number", gdiSnapshots_},
                                                     {"time_stamp", gdiSnapshots_ * 100},
                                                     {"token", t.AnswerToken(c) & 0xFF},
                                                     {"start_address", static_cast<uint32_t>(start)},
                                                     {"path_length", static_cast<int64_t>(path16.size())},
                                                     {"data_length", static_cast<int64_t>(chunk.size())}});
        // Path and data follow the structure without a gap; the two lengths stored in it are what
        // separates them.
        payload.insert(payload.end(), path16.begin(), path16.end());
        payload.insert(payload.end(), chunk.begin(), chunk.end());
        t.Answer(kFileTransferReportType, payload);
    });
}

SimTarget::~SimTarget() {
    // The thread has to be gone before the members it works on are destroyed.
    Stop();
}

std::string SimTarget::OpenPty(std::string* error) {
    auto fail = [&](const char* what) {
        // errno is turned into text before ClosePort runs, as closing a descriptor can overwrite
        // it. The empty string returned is the sign of failure.
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        ClosePort();
        return std::string();
    };
    if (master_ >= 0)
        return slavePath_;
    // O_NOCTTY, on both ends, keeps the port from becoming the controlling terminal of the
    // process, whose hang-up would send it a signal.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        return fail("posix_openpt");
    // The slave cannot be opened before it has been granted and unlocked, so the order of these
    // calls is fixed.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0)
        return fail("grantpt/unlockpt");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0)
        return fail("ptsname");
    // This end is kept open beside the host's, so that the master sees no hang-up when a host
    // closes its end and opens it again.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        return fail("open slave");
    // Raw from the start: no echo of the stream back to the target, no line
    // discipline between the frames and the host.
    if (!SetRaw(slave_, error) || !SetRaw(master_, error)) {
        ClosePort();
        return std::string();
    }
    // Run writes to the master until it takes no more and must then get back to its poll, so
    // writes here must not block. The flag is set on the master alone.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    slavePath_ = name;
    return slavePath_;
}

bool SimTarget::OpenDevice(const std::string& path, std::string* error) {
    if (master_ >= 0)
        return false;
    // O_NONBLOCK also keeps the open itself from waiting for the carrier signal of a serial line.
    master_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) {
        if (error)
            *error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!SetRaw(master_, error)) {
        ClosePort();
        return false;
    }
    slavePath_ = path;
    return true;
}

void SimTarget::AnswerNvramStatistics(int32_t act, LoopbackTarget& t) {
    const EnumContent* messages = db_.GetMsgTypeEnum();
    const EnumContent* actions = db_.FindEnum("nvram_actions");
    const DataFormat* record = db_.FindStruct("stack_statistics_t", false);
    int32_t read = -1, readDynamic = -1, reset = -1, resetFlag = -1, readCnf = 0, resetCnf = 0, writeCnf = 0, lid = 0;
    // The confirmation messages, the record structure and the file's identifier must all be in the
    // database, or nothing is answered. The actions are looked up afterwards and may be missing; a
    // missing one keeps its -1.
    if (!messages || !actions || !record || !messages->GetValue("MSG_ID_NVRAM_READ_CNF", readCnf) ||
        !messages->GetValue("MSG_ID_NVRAM_RESET_CNF", resetCnf) ||
        !messages->GetValue("MSG_ID_NVRAM_WRITE_CNF", writeCnf) ||
        !db_.Enums().FindValue("NVRAM_EF_SYS_STATISTICS_LID", lid))
        return;
    actions->GetValue("NVRAM_READ", read);
    actions->GetValue("NVRAM_READ_DYNAMIC", readDynamic);
    actions->GetValue("NVRAM_RESET", reset);
    actions->GetValue("NVRAM_RESET_FLAG", resetFlag);
    PS_Trc_Prim cnf;
    cnf.srcModId = 0;
    Bytes local;
    Bytes peer;
    // The dynamic read is answered like the stored one: the statistics
    // record as the target keeps it now.
    if (act == read || (readDynamic != -1 && act == readDynamic)) {
        cnf.msgId = static_cast<uint32_t>(readCnf);
        local = t.Encoder().Report("nvram_read_cnf_struct", {{"file_idx", lid}, {"result", 0}});
        // Peer buffer: its header (no free space), then the record's words.
        peer = {0, 0, 0, 0, 0, 0};
        // These are the first seven words of the record. The resize below pads the rest with
        // zeros, or cuts the words if the database's record is shorter than 28 bytes, so the peer
        // buffer is 6 + byteSize bytes long either way.
        const uint32_t words[] = {0x1200, 0x800, 0x400, 0x2000, 37, 0, 3};
        for (uint32_t w : words)
            for (int b = 0; b < 4; ++b)
                peer.push_back(static_cast<uint8_t>(w >> (8 * b)));
        peer.resize(6 + static_cast<size_t>(record->byteSize), 0);
    } else if (act == reset) {
        cnf.msgId = static_cast<uint32_t>(resetCnf);
        local = t.Encoder().Report("nvram_reset_cnf_struct", {{"result", 0}});
    } else if (act == resetFlag) {
        cnf.msgId = static_cast<uint32_t>(writeCnf);
        local = t.Encoder().Report("nvram_write_cnf_struct", {{"file_idx", lid}, {"result", 0}});
    } else {
        return;
    }
    cnf.SetLocalParam(local.data(), static_cast<uint16_t>(local.size()));
    if (!peer.empty())
        cnf.SetPeerMsg(peer.data(), static_cast<uint16_t>(peer.size()));
    // Frame type 112: a statistics primitive.
    t.Answer(112, PsFrameBuilder(db_).Primitive(cnf));
}

void SimTarget::AnswerNvramExceptions(int32_t act, LoopbackTarget& t) {
    const EnumContent* messages = db_.GetMsgTypeEnum();
    const EnumContent* actions = db_.FindEnum("nvram_actions");
    int32_t read = -1, reset = -1, readCnf = 0, resetCnf = 0, lid = 0;
    if (!messages || !actions || !messages->GetValue("MSG_ID_NVRAM_READ_CNF", readCnf) ||
        !messages->GetValue("MSG_ID_NVRAM_RESET_CNF", resetCnf) ||
        !db_.Enums().FindValue("NVRAM_EF_SYS_EXCEPTION_LID", lid))
        return;
    // All four record structures must be there before anything is sent, so the host does not get
    // just a part of the series of records.
    for (const char* name : {"ex_exception_record_header_t", "ex_exception_record_t", "ex_assertfail_record_t",
                             "ex_stackfatalerr_task_record_t"})
        if (!db_.FindStruct(name, false))
            return;
    actions->GetValue("NVRAM_READ", read);
    actions->GetValue("NVRAM_RESET", reset);
    // Frame type 105: an exception primitive, from the NVRAM task.
    const auto send = [&](int32_t msgId, const Bytes& local, const Bytes& record) {
        PS_Trc_Prim cnf;
        cnf.srcModId = 0;
        cnf.msgId = static_cast<uint32_t>(msgId);
        cnf.SetLocalParam(local.data(), static_cast<uint16_t>(local.size()));
        if (!record.empty()) {
            // Peer buffer: its header (no free space), then the record.
            Bytes peer(6, 0);
            peer.insert(peer.end(), record.begin(), record.end());
            cnf.SetPeerMsg(peer.data(), static_cast<uint16_t>(peer.size()));
        }
        t.Answer(105, PsFrameBuilder(db_).Primitive(cnf));
    };
    if (act == reset) {
        // A read after this skips the sample records and sends the closing record alone.
        exceptionsReset_ = true;
        send(resetCnf, t.Encoder().Report("nvram_reset_cnf_struct", {{"result", 0}}), {});
        return;
    }
    if (act != read)
        return;
    const Bytes local = t.Encoder().Report("nvram_read_cnf_struct", {{"file_idx", lid}, {"result", 0}});
    // Three sample records, numbered 1 to 3 in ex_nvram, each in a confirmation of its own with
    // the same local parameter. The record with ex_nvram -1 follows them, and follows directly
    // after a reset.
    if (!exceptionsReset_) {
        // ex_type 5: a failed assertion in a file at a line.
        Bytes assertion = t.Encoder().Report("ex_assertfail_record_t", {{"header.ex_nvram", 1},
                                                                        {"header.ex_type", 5},
                                                                        {"header.ex_time", 37215},
                                                                        {"ex_linenumber", 1187}});
        FieldFormat name;
        const int32_t at = db_.GetFieldOffset("ex_filename", "ex_assertfail_record_t", 0);
        // The name is copied in only if it and one byte more fit into the record; otherwise the
        // record goes out without it.
        const std::string file = "rrc_cell_select.c";
        if (at >= 0 && db_.FindFieldByPath("ex_filename", "ex_assertfail_record_t", name, 0) &&
            static_cast<size_t>(at) + file.size() < assertion.size())
            std::copy(file.begin(), file.end(), assertion.begin() + at);
        send(readCnf, local, assertion);
        // ex_type 1: a data abort at a program address.
        send(readCnf, local,
             t.Encoder().Report("ex_exception_record_t", {{"header.ex_nvram", 2},
                                                          {"header.ex_type", 1},
                                                          {"header.ex_time", 40811},
                                                          {"ex_pc", 0x0003A4C8},
                                                          {"ex_lr", 0x0003A4B1},
                                                          {"ex_sp", 0x00807F40}}));
        // ex_type 6: a task that ran out of stack.
        send(readCnf, local,
             t.Encoder().Report("ex_stackfatalerr_task_record_t", {{"header.ex_nvram", 3},
                                                                   {"header.ex_type", 6},
                                                                   {"header.ex_time", 52002},
                                                                   {"ex_task_id", 7},
                                                                   {"ex_stack_size", 2048},
                                                                   {"ex_stack_used", 2048}}));
    }
    // The end of the file's records.
    send(readCnf, local,
         t.Encoder().Report("ex_exception_record_header_t", {{"ex_nvram", -1}, {"ex_type", 0}}));
}

void SimTarget::EchoInjectedMessage(const Bytes& composed) {
    // The composed buffer: slot count, two bytes per slot, then the
    // message's image in the target's layout.
    const DataFormat* ilm = db_.FindStruct("ilmessage", false);
    if (!ilm || composed.empty())
        return;
    // With three slots the image starts at 1 + 2 * 3 = 7. The buffer must hold the whole image
    // behind that point before a field is read from it; anything shorter gets no echo.
    const size_t imageAt = 1 + 2 * size_t{composed[0]};
    if (composed.size() < imageAt + static_cast<size_t>(std::max(ilm->byteSize, 0)))
        return;
    const uint8_t* image = composed.data() + imageAt;
    // A field that the database lacks or that does not fit the image reads as 0, and the echo is
    // sent all the same.
    auto read = [&](const char* path) -> uint32_t {
        FieldFormat f;
        const int32_t o = db_.GetFieldOffset(path, "ilmessage", 0);
        TypedValue v;
        if (o < 0 || !db_.FindFieldByPath(path, "ilmessage", f, 0) ||
            !GetFieldValueAt(f, image, static_cast<size_t>(ilm->byteSize), o, v))
            return 0;
        return static_cast<uint32_t>(v.ToInt32());
    };
    // The answer goes from the module the message was sent to back to its
    // sender, with the same message id and SAP.
    PS_Trc_Prim answer;
    answer.srcModId = read("dest_mod_id");
    answer.destModId = read("src_mod_id");
    answer.sapId = read("sap_id");
    answer.msgId = read("msg_id");
    // Injected messages and injected primitives share this counter, so their echoes are numbered
    // in one row of their own, apart from the frame numbers of the stream.
    answer.frameNumber = static_cast<uint32_t>(++echoes_);
    // A layer-1 loop-back request is answered with its result indication
    // (see LoopbackResult); its local parameter is the first segment
    // behind the image (its slot header skipped), as long as the image's
    // local-parameter pointer says.
    int32_t loopbackReq = 0, loopbackInd = 0;
    const EnumContent* messages = db_.GetMsgTypeEnum();
    if (messages && messages->GetValue("MSG_ID_UL1D_LOOPBACK_REQ", loopbackReq) &&
        messages->GetValue("MSG_ID_UL1D_LOOPBACK_RESULT_IND", loopbackInd) &&
        answer.msgId == static_cast<uint32_t>(loopbackReq)) {
        Bytes request;
        // The segment has a slot header of the same form as the buffer. With the image at 7 and 60
        // bytes long the segment starts at 67, and with one slot in its header the data starts at
        // 67 + 1 + 2 = 70.
        const size_t segment = imageAt + static_cast<size_t>(ilm->byteSize);
        if (segment < composed.size()) {
            const size_t at = segment + 1 + 2 * size_t{composed[segment]};
            // The length is cut below to the bytes that came, so a length that is too large gives
            // a shorter request; LoopbackResult reads entries past its end as 0.
            const size_t length = read("local_params.local_params_ptr");
            if (at < composed.size())
                request.assign(composed.begin() + static_cast<long>(at),
                               composed.begin() + static_cast<long>(std::min(composed.size(), at + length)));
        }
        const Bytes local = LoopbackResult(request);
        // The identifier changes even when LoopbackResult has nothing to give: the host then gets
        // the indication without a local parameter.
        answer.msgId = static_cast<uint32_t>(loopbackInd);
        if (!local.empty())
            answer.SetLocalParam(local.data(), static_cast<uint16_t>(local.size()));
    }
    // The echo is built now and only its sending waits. The delay is the same for each entry, so
    // the queue stays in order of due time and SendDueEchoes need look no further than its front.
    pendingEchoes_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.echoDelayMs),
                              PsFrameBuilder(db_).Primitive(answer)});
}

void SimTarget::AnswerInjectedPrimitive(const Bytes& primitive) {
    // Here the bytes start with a plain header structure and have no slot counts, unlike the
    // buffer EchoInjectedMessage takes. Fewer bytes than the header get no answer.
    const DataFormat* header = db_.FindStruct("tst_inject_primitive_header_struct", false);
    if (!header || header->byteSize <= 0 || primitive.size() < static_cast<size_t>(header->byteSize))
        return;
    const auto size = static_cast<size_t>(header->byteSize);
    auto read = [&](const char* name) -> uint32_t {
        const FieldFormat* f = header->FindField(name);
        TypedValue v;
        if (!f || !GetFieldValueAt(*f, primitive.data(), size, f->offset, v))
            return 0;
        return static_cast<uint32_t>(v.ToInt32());
    };
    PS_Trc_Prim answer;
    answer.srcModId = read("dest_mod_id");
    answer.destModId = read("src_mod_id");
    answer.sapId = read("sap_id");
    answer.msgId = read("msg_id");
    answer.frameNumber = static_cast<uint32_t>(++echoes_);
    // The claimed length is cut to the bytes that follow the header: 100 claimed with 40 there
    // gives 40.
    const size_t localLength = std::min<size_t>(read("local_len"), primitive.size() - size);
    const Bytes local(primitive.begin() + static_cast<long>(size),
                      primitive.begin() + static_cast<long>(size + localLength));

    const EnumContent* messages = db_.GetMsgTypeEnum();
    const DataFormat* config = db_.FindStruct("vt_em_config_struct", false);
    int32_t getReq = -1, getRsp = -1, setReq = -1;
    // The configuration is handled only if the database has the structure and all three messages;
    // otherwise the primitive is just echoed. vtConfig_ lasts from call to call, so a get shows
    // what earlier sets have changed.
    if (messages && config && config->byteSize > 0 && messages->GetValue("MSG_ID_MMI_VT_EM_GET_CONFIG_REQ", getReq) &&
        messages->GetValue("MSG_ID_MMI_VT_EM_GET_CONFIG_RSP", getRsp) &&
        messages->GetValue("MSG_ID_MMI_VT_EM_SET_CONFIG_REQ", setReq)) {
        // Filled at the first primitive that gets this far, whatever its message, so that a set
        // has a complete configuration to change even if no get came before it.
        if (vtConfig_.empty()) {
            // A call set up the usual way: multiplex level 2, WNSRP on,
            // AL2 audio, AL3 video, AMR and the three video codecs.
            vtConfig_.assign(static_cast<size_t>(config->byteSize), 0);
            const std::pair<const char*, int64_t> defaults[] = {
                {"mux_level_choice", 3}, {"wnsrp_choice", 1},  {"audio_al_choice", 0}, {"video_al_choice", 3},
                {"auto_drop_if_channel_fail_choice", 1},       {"amrwb_support", 1}};
            for (const auto& [name, value] : defaults)
                if (const FieldFormat* f = config->FindField(name))
                    SetFieldValueAt(*f, vtConfig_.data(), vtConfig_.size(), f->offset,
                                    TypedValue(TypedValue::kInt32, static_cast<uint32_t>(value)));
        }
        const int32_t at = db_.GetFieldOffset("em_config", "mmi_vt_em_set_config_req_struct", 0);
        // A set shorter than the whole configuration changes nothing. Applied or not, a set is
        // answered by the plain echo with its own message id.
        if (answer.msgId == static_cast<uint32_t>(setReq) && at >= 0 &&
            local.size() >= static_cast<size_t>(at) + vtConfig_.size()) {
            // Every choice but "no change" (-1 in its width).
            for (const FieldFormat& f : config->fields) {
                const auto from = static_cast<size_t>(at + f.offset);
                // The field is skipped when each of its bytes is FF: a one-byte FF or a two-byte
                // FF FF changes nothing, while FF 00 is copied. Copying raw bytes keeps the width
                // and byte order the target uses.
                bool unchanged = f.byteSize > 0;
                for (int32_t k = 0; k < f.byteSize && unchanged; ++k)
                    unchanged = local[from + static_cast<size_t>(k)] == 0xFF;
                if (!unchanged && f.offset >= 0 && static_cast<size_t>(f.offset + f.byteSize) <= vtConfig_.size())
                    std::memcpy(vtConfig_.data() + f.offset, local.data() + from, static_cast<size_t>(f.byteSize));
            }
        }
        const DataFormat* rsp = db_.FindStruct("mmi_vt_em_get_config_rsp_struct", false);
        const int32_t rspAt = db_.GetFieldOffset("em_config", "mmi_vt_em_get_config_rsp_struct", 0);
        // The get is the one message whose echo turns into a response: the id changes, and the
        // configuration is placed at em_config inside a zeroed structure, provided it fits there.
        if (answer.msgId == static_cast<uint32_t>(getReq) && rsp && rspAt >= 0 &&
            static_cast<size_t>(rspAt) + vtConfig_.size() <= static_cast<size_t>(rsp->byteSize)) {
            Bytes reply(static_cast<size_t>(rsp->byteSize), 0);
            std::memcpy(reply.data() + rspAt, vtConfig_.data(), vtConfig_.size());
            answer.msgId = static_cast<uint32_t>(getRsp);
            answer.SetLocalParam(reply.data(), static_cast<uint16_t>(reply.size()));
        }
    }
    pendingEchoes_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.echoDelayMs),
                              PsFrameBuilder(db_).Primitive(answer)});
}

int SimTarget::SendDueEchoes() {
    // Returns the milliseconds until the next echo is due, or -1 when none is left; Run uses this
    // to shorten its poll. Due echoes only join the queued answers here and leave with the next
    // batch made.
    const auto now = std::chrono::steady_clock::now();
    while (!pendingEchoes_.empty() && pendingEchoes_.front().due <= now) {
        QueueAnswer(96, pendingEchoes_.front().payload);
        pendingEchoes_.pop_front();
    }
    if (pendingEchoes_.empty())
        return -1;
    // Rounded up and at least 1, since a wait of 0 would have the loop spin through the last part
    // of a millisecond: 0.3 ms left gives 1, 2.4 ms gives 3.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(pendingEchoes_.front().due - now).count();
    return static_cast<int>(std::max<int64_t>(left, 1));
}

Bytes SimTarget::ReadMemory(uint64_t address, size_t length, bool* inside) const {
    // inside, if given, tells whether every byte lay in the image; a read of no bytes counts as
    // inside.
    Bytes data(length);
    bool all = true;
    std::lock_guard<std::mutex> lock(memoryLock_);
    for (size_t k = 0; k < length; ++k) {
        const uint64_t at = address + k;
        // The difference is taken only once at is known to reach memoryBase, so it cannot wrap.
        // Bytes outside come from the formula the image was first filled with, so a read over its
        // edge shows no seam until something has been written.
        const bool in = at >= options_.memoryBase && at - options_.memoryBase < memory_.size();
        data[k] = in ? memory_[at - options_.memoryBase] : SimMemoryByte(static_cast<uint32_t>(at));
        all = all && in;
    }
    if (inside)
        *inside = all;
    return data;
}

Bytes SimTarget::LoopbackResult(const Bytes& request) const {
    const DataFormat* req = db_.FindStruct("ul1d_loopback_req_struct", false);
    const DataFormat* ind = db_.FindStruct("ul1d_loopback_result_ind_struct", false);
    const FieldFormat* sizes = req ? req->FindField("sz") : nullptr;
    const FieldFormat* addresses = req ? req->FindField("ad") : nullptr;
    const FieldFormat* result = ind ? ind->FindField("result") : nullptr;
    const FieldFormat* trace = ind ? ind->FindField("trace_msg") : nullptr;
    if (!sizes || !addresses || !result || !trace || ind->byteSize <= 0)
        return {};
    // The i-th 32-bit entry of an array field of the request (0 where the
    // request is too short).
    auto entry = [&request](const FieldFormat& f, int32_t i) -> uint32_t {
        const int64_t at = int64_t{f.offset} + 4 * int64_t{i};
        return at >= 0 && static_cast<uint64_t>(at) + 4 <= request.size() ? LoadLe32(request.data() + at) : 0;
    };
    // One sum over all patterns together, wrapping at 32 bits. The loop ends at the first pattern
    // that leaves the image, and the text then says so in place of a sum.
    uint32_t sum = 0;
    int named = 0;
    bool inside = true;
    // Size i belongs to address i, so no more pairs are read than the shorter of the two arrays
    // has.
    const int32_t count = std::min(sizes->GetDimension(0), addresses->GetDimension(0));
    for (int32_t i = 0; i < count && inside; ++i) {
        const uint32_t size = entry(*sizes, i);
        // A size of 0, or one with its top bit set, is passed over and does not count as a named
        // pattern.
        if (size == 0 || static_cast<int32_t>(size) < 0)
            continue;
        ++named;
        bool in = false;
        // A size can claim close to 2 GB, so the read is cut to one byte more than the image,
        // which is enough to be found outside it: with an image of 65536 bytes at most 65537 are
        // read, and in then comes back false.
        const Bytes pattern = ReadMemory(entry(*addresses, i), std::min<size_t>(size, options_.memorySize + 1), &in);
        inside = in && size <= options_.memorySize;
        for (uint8_t b : pattern)
            sum += b;
    }
    char text[64];
    if (named == 0)
        std::snprintf(text, sizeof text, "no pattern");
    else if (!inside)
        std::snprintf(text, sizeof text, "pattern outside memory");
    else
        std::snprintf(text, sizeof text, "sum %08x", sum);
    Bytes local(static_cast<size_t>(ind->byteSize), 0);
    SetFieldValueAt(*result, local.data(), local.size(), result->offset,
                    TypedValue(TypedValue::kInt32, named > 0 && inside ? 1u : 0u));
    if (trace->offset >= 0 && trace->byteSize > 0 && static_cast<size_t>(trace->offset) < local.size()) {
        // One byte of the field is held back, and local starts zeroed, so the text ends in a zero
        // even when it is cut.
        const size_t room = std::min(static_cast<size_t>(trace->byteSize), local.size() - trace->offset) - 1;
        std::memcpy(local.data() + trace->offset, text, std::min(room, std::strlen(text)));
    }
    return local;
}

void SimTarget::ClosePort() {
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    // Back to -1, so that a second call does not close numbers that may by then belong to other
    // files.
    slave_ = master_ = -1;
}

bool SimTarget::Start() {
    // Without an open port there is nothing to poll, and a second thread working on the same state
    // is refused.
    if (master_ < 0 || thread_)
        return false;
    // Both ends are non-blocking: Run reads the pipe until it is empty, and a writer must not hang
    // on a full one.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    stop_ = false;
    // With startOnCommand the thread runs and answers from the beginning, but it streams only once
    // StartStream or HandleCommand raises the flag.
    if (!options_.startOnCommand)
        startRequested_ = true;
    thread_ = std::make_unique<SimTargetThread>(*this, stop_, wake_[1]);
    if (!thread_->Start()) {
        thread_.reset();
        return false;
    }
    return true;
}

uint32_t SimTarget::ThreadId() const {
    return thread_ ? thread_->ThreadId() : 0;
}

void SimTarget::StartStream() {
    // Raised before the byte is written, so that the poll the byte ends finds it set. Before Start
    // there is no pipe; the flag then simply stays raised, and the stream begins when the thread
    // runs.
    startRequested_ = true;
    if (wake_[1] >= 0) {
        const uint8_t b = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &b, 1);
    }
}

void SimTarget::Stop() {
    // The thread has to end first, since it polls and writes the port's descriptors without a
    // lock.
    StopStreaming();
    ClosePort();
}

void SimTarget::StopStreaming() {
    // The pipe may be closed only after the join, as the thread's Stop writes to it and Run polls
    // it. The port stays open here, so that the host can still read what was written.
    thread_.reset(); // stops and joins
    for (int& fd : wake_) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

bool SimTarget::WaitStreamed(int64_t timeoutMs) {
    return streamed.Wait(timeoutMs);
}

bool SimTarget::WaitStreamStarted(int64_t timeoutMs) {
    return streamStarted.Wait(timeoutMs);
}

std::vector<TstCommand> SimTarget::Commands() const {
    return responder_->Received();
}

bool SimTarget::HostInputTaken() const {
    // The port first: bytes the thread has read but not yet taken show as
    // its flag, which it raises before it reads.
    int pending = 0;
    // FIONREAD gives the bytes the host has written and the target has not yet read; if any wait,
    // the input is not taken, whatever the flag says.
    if (master_ >= 0 && ::ioctl(master_, FIONREAD, &pending) == 0 && pending > 0)
        return false;
    return !takingInput_.load();
}

size_t SimTarget::CommandCount() const {
    return responder_->ReceivedCount();
}

Bytes SimTarget::ModuleFilter() const {
    std::lock_guard<std::mutex> lock(filterLock_);
    return moduleFilter_;
}

void SimTarget::QueueAnswer(uint8_t type, const Bytes& payload) {
    // answers_ has no lock: handlers and SendDueEchoes fill it and FillOutput empties it, all on
    // the target's thread. An answer must not be queued from another one.
    const Bytes wire = encoder_.PsFrame(type, payload);
    answers_.insert(answers_.end(), wire.begin(), wire.end());
    ++answersSent_;
}

void SimTarget::HandleCommand(const uint8_t* wire, size_t n) {
    const int length = static_cast<int>(n);
    // The responder records the frames it receives. A count that has grown shows that this frame
    // was recorded, and the last entry is then the one to look at.
    const size_t before = responder_->ReceivedCount();
    responder_->SendFrame(wire, &length);
    const std::vector<TstCommand> all = responder_->Received();
    if (all.size() > before && !all.back().wellFormed)
        ++badCommands_;
    // The frame type decides who answers: 101 brings a message composed with slot counts, 100 a
    // primitive behind its header structure. Both get an echo after the set delay, in addition to
    // anything the responder does.
    if (all.size() > before && all.back().wellFormed && all.back().frameType == 101)
        EchoInjectedMessage(all.back().payload);
    if (all.size() > before && all.back().wellFormed && all.back().frameType == 100)
        AnswerInjectedPrimitive(all.back().payload);
    // The first command frame (the host is there and listening) starts the stream.
    startRequested_ = true;
}

// Cuts the escaped command frames out of the bytes from the host: a frame
// starts at 0x55 (never escaped inside a frame) and is complete when its
// unescaped length (lead, two length bytes, type, payload, check) is there.
void SimTarget::TakeInput(const uint8_t* bytes, size_t n) {
    // Bytes are kept between calls, because a read from the port can end anywhere, even between an
    // escape byte and its second byte. An unfinished frame stays in input_ from its lead on and is
    // scanned from there again next time.
    input_.insert(input_.end(), bytes, bytes + n);
    size_t start = 0;
    while (start < input_.size()) {
        const auto lead = std::find(input_.begin() + static_cast<long>(start), input_.end(), uint8_t{0x55});
        if (lead == input_.end()) {
            start = input_.size();
            break;
        }
        start = static_cast<size_t>(lead - input_.begin());
        // In these two modes 0x77 starts an escape pair as well; in the others it is plain data.
        const bool flow = options_.escapeMode == 1 || options_.escapeMode == 2;
        size_t plain = 1; // unescaped bytes so far
        size_t need = 0;  // unescaped frame size once the length is known
        uint8_t lengthBytes[2] = {};
        size_t k = start + 1;
        bool broken = false, complete = false;
        while (k < input_.size()) {
            const uint8_t b = input_[k];
            // A bare lead inside a frame means that the rest of the old frame was lost. The scan
            // goes on at k, where the new lead stands, so only the old frame is given up and
            // counted as bad.
            if (b == 0x55) {
                broken = true;
                break;
            }
            size_t width = 1;
            uint8_t value = b;
            if (b == 0x5A || (flow && b == 0x77)) {
                // The second byte of the pair has not come yet, so the frame stays incomplete
                // until the next call brings it.
                if (k + 1 >= input_.size())
                    break;
                width = 2;
                // The pair 5A 01 stands for 55, a byte that may not appear inside a frame; with
                // any other second byte, that byte is the value.
                value = input_[k + 1] == 0x01 ? 0x55 : input_[k + 1];
            }
            if (plain == 1 || plain == 2)
                lengthBytes[plain - 1] = value;
            k += width;
            ++plain;
            // plain counted the lead as 1, so at 3 both length bytes are in, high byte first. The
            // length is the payload's, and the 5 adds lead, length bytes, type and check: 00 10
            // means 16 payload bytes and 21 bytes in all.
            if (plain == 3)
                need = (size_t(lengthBytes[0]) << 8 | lengthBytes[1]) + 5;
            if (need && plain == need) {
                complete = true;
                break;
            }
        }
        if (broken) {
            ++badCommands_;
            start = k;
            continue;
        }
        if (!complete)
            break;
        // The handler gets a pointer into input_, so nothing it calls may change input_. Finished
        // frames are erased together after the loop.
        HandleCommand(input_.data() + start, k - start);
        start = k;
    }
    // Everything before start is done with. What stays is at most one unfinished frame, and a
    // whole frame takes no more than 1 + 2 * 65539 = 131079 bytes even with each byte behind the
    // lead escaped, so the limit of 262144 below does not cut off a frame still arriving.
    input_.erase(input_.begin(), input_.begin() + static_cast<long>(std::min(start, input_.size())));
    // A host that never completes a frame cannot make the target hoard bytes.
    if (input_.size() > 4 * 65536)
        input_.clear();
}

void SimTarget::SwitchEmItems(const TstCommand& c, const LoopbackTarget& t, bool all) {
    constexpr size_t kMaxItems = 4096;
    std::vector<int64_t> requests;
    // The database settles how many items there are: elements are asked for by name until one is
    // missing. kMaxItems ends the loop in any case.
    for (int64_t request = 0; requests.size() < kMaxItems &&
                              t.Field(c, "info_request[" + std::to_string(requests.size()) + "]", request);)
        requests.push_back(request);
    // The list only grows. A later request with fewer elements leaves the items behind its end as
    // they were, unless all is set.
    if (emItems_.size() < requests.size())
        emItems_.resize(requests.size(), 0);
    for (size_t j = 0; j < emItems_.size(); ++j) {
        // The requests 0, 1, 2 switch the first item on and the second off and leave the third
        // alone. With all set, a stop byte has no effect.
        if (all || (j < requests.size() && requests[j] == 0))
            emItems_[j] = 1;
        else if (j < requests.size() && requests[j] == 1)
            emItems_[j] = 0;
    }
    // FillOutput asks emMode_ before it looks at single items, so it has to be worked out again
    // after each change.
    emMode_ = std::find(emItems_.begin(), emItems_.end(), 1) != emItems_.end();
}

bool SimTarget::EmItemOn(int32_t item) const {
    // An item that no request has covered yet counts as off, and so does the -1 of reports that
    // are not ready.
    return item >= 0 && static_cast<size_t>(item) < emItems_.size() && emItems_[static_cast<size_t>(item)] != 0;
}

void SimTarget::FillOutput(Bytes& out, double elapsedSeconds, bool& waitForRate, size_t limit) {
    // Adds to out in a fixed order: queued answers, then whatever has come due by time, then
    // schedule frames. The limit applies to the schedule frames alone and is a threshold, not a
    // maximum, as the frame that crosses it is still added whole. Until the stream has started,
    // only answers are added.
    waitForRate = false;
    if (!answers_.empty()) {
        out.insert(out.end(), answers_.begin(), answers_.end());
        answers_.clear();
    }
    if (!streaming_)
        return;
    if (emMode_ && emReports_->Ready() && elapsedSeconds >= nextEmAt_) {
        // The next turn counts from now and not from when this one was due, so turns missed while
        // the port was full are dropped and do not come in a burst.
        nextEmAt_ = elapsedSeconds + 1.0 / SimEmReports::kPerSecond;
        // Per item, the turn of an item switched off passes without a
        // report, so each item keeps its pace of about one a second.
        const uint64_t n = emTurn_;
        if (!emReports_->PerItem() || EmItemOn(emReports_->Item(n))) {
            Bytes local, peer;
            emReports_->Report(n, local, peer);
            if (schedule_.AppendEmPrimitive(next_, SimEmReports::FrameAt(elapsedSeconds), emReports_->Module(),
                                            local, peer, out)) {
                // Counted only when sent: a report that the module filter holds back leaves
                // emTurn_ alone and is tried again at the next turn.
                ++emReportsSent_;
                ++emTurn_;
            }
        } else {
            ++emTurn_;
        }
    }
    const bool bounded = options_.frames != 0;
    // A bounded stream stays exactly its schedule.
    // The layer-1 reports of the ticks that are due (a stream that fell
    // behind catches up a second at most).
    if (options_.l1Reports && !bounded && l1Reports_->Ready()) {
        // The ticks follow elapsed time, not the byte rate: at 2.5 s, 135 ticks are due. If more
        // than 54 are open, the older ones are skipped for good.
        const auto dueTicks = static_cast<uint64_t>(elapsedSeconds * SimL1Reports::kTicksPerSecond);
        if (dueTicks > l1Tick_ + SimL1Reports::kTicksPerCycle)
            l1Tick_ = dueTicks - SimL1Reports::kTicksPerCycle;
        for (; l1Tick_ < dueTicks; ++l1Tick_) {
            // On the stream's own layer-1 clock (the frame numbers of its L1Time marks).
            const Bytes payload = l1Reports_->Tick(l1Tick_, schedule_.L1FrameNumber(next_));
            if (payload.empty())
                continue;
            encoder_.AppendL1Frame(out, payload.data(), payload.size());
            ++l1ReportFrames_;
        }
    }
    if (options_.wifiLines && !bounded && elapsedSeconds >= nextWiFiAt_) {
        // One timer drives all three calls below, so prompt lines, packed peer data and an air
        // message go out together. As above, missed turns are not made up.
        nextWiFiAt_ = elapsedSeconds + 1.0 / kWiFiSecondsPerSecond;
        AppendWiFiSecond(out);
        AppendPackedPeerData(out);
        AppendAirMessage(out);
    }
    while (out.size() < limit && (!bounded || next_ < options_.frames)) {
        // streamBytes_ counts schedule frames alone, so answers and timed reports come on top of
        // the rate. At 100000 bytes a second and 0.5 s elapsed, frames are added until 50000 bytes
        // are counted; the caller then sleeps until more are due.
        if (options_.bytesPerSecond > 0 &&
            static_cast<double>(streamBytes_) >= options_.bytesPerSecond * elapsedSeconds) {
            waitForRate = true;
            return;
        }
        const size_t before = out.size();
        // The result is not needed here. A primitive that the filter holds back adds no bytes of
        // its own, but its index and framesDone_ move on, so a bounded stream ends at the same
        // index whatever the filter says.
        schedule_.AppendWire(next_++, out);
        streamBytes_ += out.size() - before;
        ++framesDone_;
    }
}

void SimTarget::AppendPackedPeerData(Bytes& out) {
    int32_t message = 0;
    const DataFormat* header = db_.FindStruct("peer_buff_struct", false);
    if (!emReports_ || !header || header->byteSize <= 0 || !db_.Enums().FindValue("MSG_ID_RRC_PEER_DATA_IND", message))
        return;
    // The packed PDU: its element count, then the elements (a downlink
    // message of 8 to 23 bytes whose bytes run on from second to second).
    const auto n = static_cast<uint8_t>(8 + peerDataSent_ % 16);
    // The values come from the number sent so far: 0 gives a count of 8 and the bytes 0 to 7, 1
    // gives a count of 9 and the bytes 7 to 15.
    Bytes pdu{n};
    for (uint8_t k = 0; k < n; ++k)
        pdu.push_back(static_cast<uint8_t>(peerDataSent_ * 7 + k));
    // pdu_len includes the count byte, so it is 9 for a message of 8 elements.
    Bytes peer = PsFrameBuilder(db_).Struct("peer_buff_struct", {{"pdu_len", static_cast<int64_t>(pdu.size())}});
    peer.insert(peer.end(), pdu.begin(), pdu.end());
    // next_ is borrowed for the header's stamp and not advanced; the schedule's own frame with
    // that index still follows. The counter moves on only if the primitive was sent.
    if (schedule_.AppendPrimitiveOf(96, next_, emReports_->Module(), static_cast<uint32_t>(message), {}, peer, out))
        ++peerDataSent_;
}

void SimTarget::AppendAirMessage(Bytes& out) {
    static constexpr uint8_t kWapTraceType = 113;
    static constexpr int64_t kAirMessageClass = 15;
    static constexpr const char* kMessages[] = {"RRC DL: MEASUREMENT CONTROL", "RRC UL: MEASUREMENT REPORT",
                                                "RRC DL: UE CAPABILITY ENQUIRY", "RRC UL: UE CAPABILITY INFORMATION"};
    if (!emReports_ || !db_.FindStruct("tst_wap_trace_header_struct", false))
        return;
    const uint32_t module = emReports_->Module();
    // This frame does not go through AppendPrimitiveOf, which would ask the filter itself, so the
    // module has to be checked here.
    if (!schedule_.ModuleOn(module))
        return;
    const uint64_t n = airMessagesSent_.load();
    // The index of the next stream frame, cut to 32 bits, serves as frame number and as time
    // stamp.
    const auto stamp = static_cast<int64_t>(next_ & 0xFFFFFFFFu);
    Bytes payload = PsFrameBuilder(db_).Struct("tst_wap_trace_header_struct", {{"frame_number", stamp},
                                                                               {"time_stamp", stamp},
                                                                               {"module_id", module},
                                                                               {"trace_class", kAirMessageClass}});
    // The four titles repeat, and the number tells the messages apart: n = 5 gives "RRC UL:
    // MEASUREMENT REPORT #5".
    const std::string text = std::string(kMessages[n % std::size(kMessages)]) + " #" + std::to_string(n);
    payload.insert(payload.end(), text.begin(), text.end());
    const Bytes wire = encoder_.PsFrame(kWapTraceType, payload);
    out.insert(out.end(), wire.begin(), wire.end());
    ++airMessagesSent_;
}

void SimTarget::AppendWiFiSecond(Bytes& out) {
    const DataFormat* header = db_.FindStruct("tst_prompt_trace_header_struct", false);
    if (!header || !emReports_)
        return;
    const uint32_t module = emReports_->Module();
    if (!schedule_.ModuleOn(module))
        return;
    PsFrameBuilder build(db_);
    // Taken only after the checks above, so no second is used up while the module is filtered out.
    // The scan result further down belongs to second 0 and is therefore not lost to a filter
    // either.
    const int second = wifiSecond_++;
    const auto stamp = static_cast<int64_t>(next_ & 0xFFFFFFFFu);
    for (const std::string& line : WiFiSecondOfLines(second)) {
        Bytes payload = build.Struct("tst_prompt_trace_header_struct",
                                     {{"frame_number", stamp}, {"time_stamp", stamp}, {"module_id", module}});
        payload.insert(payload.end(), line.begin(), line.end());
        const Bytes wire = encoder_.PsFrame(98, payload);
        out.insert(out.end(), wire.begin(), wire.end());
        // The text itself decides which counter rises: lines that start with "[WIFI]" count as
        // WiFi lines, the rest as voice lines.
        ++(line.starts_with("[WIFI]") ? wifiLinesSent_ : voiceLinesSent_);
    }
    // One scan result: two access points.
    int32_t scan = 0;
    if (second == 0 && db_.Enums().FindValue(kWiFiIndicationMessages[0], scan) &&
        db_.FindStruct(kWiFiIndicationStructs[0], false)) {
        EmReportBuilder b(db_);
        b.Start(kWiFiIndicationStructs[0]).Set("num", 2).Set("more_flag", 0);
        const char* const names[] = {"CorvaneLab", "Guest"};
        for (int e = 0; e < 2; ++e) {
            // Everything in an entry follows from e: access point 0 has the address bytes 10 to 15
            // hex, signal level -50 and channel 1, access point 1 has 20 to 25 hex, -62 and
            // channel 6.
            const std::string entry = "bss_info[" + std::to_string(e) + "].";
            for (int k = 0; k < 6; ++k)
                b.Set(entry + "bssid[" + std::to_string(k) + "]", 0x10 * (e + 1) + k);
            const std::string ssid = names[e];
            for (size_t k = 0; k < ssid.size(); ++k)
                b.Set(entry + "ssid[" + std::to_string(k) + "]", ssid[k]);
            b.Set(entry + "ssid_len", static_cast<int64_t>(ssid.size())).Set(entry + "rssi", -50 - 12 * e);
            b.Set(entry + "channel_number", 1 + 5 * e).Set(entry + "modulation_type", 2);
        }
        if (schedule_.AppendPrimitiveOf(96, next_, module, static_cast<uint32_t>(scan), b.Bytes(), {}, out))
            ++wifiIndicationsSent_;
    }
}

void SimTarget::Run() {
    using Clock = std::chrono::steady_clock;
    // One loop does all the work on the port. Each pass starts the stream if asked, moves due
    // echoes to the answers and gets a batch ready; it then sleeps in poll until the port, the
    // wake pipe or a timeout ends the wait, and reads before it writes. The batches, answers_ and
    // input_ are handled on this thread without a lock.
    Clock::time_point streamStart{};
    Bytes out;
    size_t outPos = 0;
    // The next batch, made while the current one waits for the port, and
    // whether it is complete (or the stream has no more bytes now).
    Bytes ahead;
    bool aheadDone = false;
    std::vector<uint8_t> in(65536);
    bool doneSignalled = false;
    while (!stop_) {
        if (startRequested_ && !streaming_) {
            streaming_ = true;
            streamStart = Clock::now();
            // The target announces itself first.
            const std::string hw = VersionOf(db_, "TARGET_HW_VERSION_FOR_LUMBRIX", options_.hardwareVersion);
            const std::string sw = VersionOf(db_, "TARGET_SW_VERSION_FOR_LUMBRIX", options_.softwareVersion);
            // hardware length, software length (with their NULs), the two texts.
            Bytes version{static_cast<uint8_t>(hw.size() + 1), static_cast<uint8_t>((hw.size() + 1) >> 8),
                          static_cast<uint8_t>(sw.size() + 1), static_cast<uint8_t>((sw.size() + 1) >> 8)};
            // The lengths above count the closing zero and go low byte first: "CV1200" gives 07 00
            // and seven bytes of text. Both texts must therefore be followed by their zero here.
            for (const std::string* text : {&hw, &sw}) {
                for (char ch : *text)
                    version.push_back(static_cast<uint8_t>(ch));
                version.push_back(0);
            }
            const Bytes wire = encoder_.PsFrame(120, version);
            // Goes to the front of the queue, because the command that started the stream may have
            // queued its own answer already, and the version has to reach the host before it.
            answers_.insert(answers_.begin(), wire.begin(), wire.end());
            streamStarted.Set();
        }
        bool waitForRate = false;
        const int echoDueMs = SendDueEchoes();
        // A new batch is begun only when the last byte of the old one is written, so that no frame
        // is cut off or mixed with another.
        if (outPos == out.size()) {
            out.clear();
            outPos = 0;
            if (!ahead.empty()) {
                // Made while the port was full (whole or in part).
                out.swap(ahead);
                ahead.clear();
            }
            aheadDone = false;
            // Before the stream starts streamStart is the clock's zero point and elapsed means
            // nothing; FillOutput then returns right after the answers and does not look at it.
            const double elapsed = std::chrono::duration<double>(Clock::now() - streamStart).count();
            // A batch taken over from ahead goes out as it is, even if only part of it was made.
            // FillOutput runs here when there was none.
            if (out.empty())
                FillOutput(out, elapsed, waitForRate);
            // The empty batch shows that the bytes of the last frame have all gone to the port, so
            // streamed means written and not merely made. doneSignalled keeps it to one signal.
            if (out.empty() && streaming_ && options_.frames != 0 && next_ >= options_.frames &&
                !doneSignalled) {
                doneSignalled = true;
                streamed.Set();
            }
        }
        // -1 sleeps until the port or the wake pipe has something; the conditions below only
        // shorten that.
        int timeoutMs = -1;
        if (out.empty() && waitForRate) {
            // Asleep until the rate lets the next bytes go (at least 1 ms).
            const double elapsed = std::chrono::duration<double>(Clock::now() - streamStart).count();
            // The moment at which the rate covers what has been made so far: 50000 bytes at 100000
            // a second are due at 0.5 s, so at 0.48 s the sleep is 20 ms. A sleep lasts a second
            // at most; the next pass then works it out again.
            const double due = static_cast<double>(streamBytes_) / options_.bytesPerSecond - elapsed;
            timeoutMs = std::clamp(static_cast<int>(std::ceil(due * 1000.0)), 1, 1000);
        }
        // A due echo has to end the sleep, but must not lengthen one that is already shorter.
        if (echoDueMs > 0 && (timeoutMs < 0 || echoDueMs < timeoutMs))
            timeoutMs = echoDueMs;
        if (out.size() > outPos && !aheadDone && streaming_ && answers_.empty()) {
            // The batch still waits for the port: the next one is made now,
            // before the wait, not once the port has drained; a slice at a
            // time, with a look at the port between slices, so that a port
            // that drains faster than a whole batch is made never waits.
            // (Not while answers wait: they go out with the next batch made.)
            bool aheadWaits = false;
            const size_t before = ahead.size();
            const double elapsed = std::chrono::duration<double>(Clock::now() - streamStart).count();
            // Each pass asks for about 4096 bytes more, up to the batch size. The batch is
            // complete when the rate says to wait, when nothing was added, as at the end of a
            // bounded stream, or when it is full.
            FillOutput(ahead, elapsed, aheadWaits, std::min(before + kAheadSlice, kOutputBatch));
            aheadDone = aheadWaits || ahead.size() == before || ahead.size() >= kOutputBatch;
        }
        // Slices still to make: only a look at the port, no sleep.
        if (out.size() > outPos && !aheadDone && streaming_ && answers_.empty())
            timeoutMs = 0;
        // POLLOUT is asked for only while there are bytes to send: an idle port is writable nearly
        // all the time and would end every poll at once.
        pollfd fds[2] = {{master_, static_cast<short>(POLLIN | (out.size() > outPos ? POLLOUT : 0)), 0},
                         {wake_[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeoutMs);
        // A signal just repeats the pass; any other failure of poll ends the loop and with it the
        // thread.
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents & POLLIN) {
            uint8_t drain[64];
            // Read until empty, or the next poll would return at once for the same bytes. What
            // they say does not matter, as the flags they announce are looked at when the loop
            // comes round.
            while (::read(wake_[0], drain, sizeof drain) > 0) {
            }
        }
        if (fds[0].revents & POLLIN) {
            // Raised before the read and dropped after the handlers have run, so HostInputTaken
            // cannot find the port empty and the flag down while bytes are still being worked on.
            takingInput_ = true;
            const ssize_t got = ::read(master_, in.data(), in.size());
            if (got > 0)
                TakeInput(in.data(), static_cast<size_t>(got));
            takingInput_ = false;
        }
        // As much as the port takes now, not one write per wake-up.
        while ((fds[0].revents & POLLOUT) && out.size() > outPos) {
            // The master does not block, so a full port gives a short count or an error. outPos
            // keeps the place, and the rest waits for the next POLLOUT.
            const ssize_t put = ::write(master_, out.data() + outPos, out.size() - outPos);
            if (put <= 0)
                break;
            outPos += static_cast<size_t>(put);
            bytesWritten_ += static_cast<uint64_t>(put);
        }
        // poll reports a hang-up without being asked, so the loop would run without rest while no
        // host is there. The pause watches the wake pipe, so a stop request ends it early.
        if ((fds[0].revents & (POLLHUP | POLLERR)) && !(fds[0].revents & (POLLIN | POLLOUT))) {
            // No host on the port: wait for the stop request instead of spinning.
            pollfd wake{wake_[0], POLLIN, 0};
            ::poll(&wake, 1, 20);
        }
    }
}

namespace {
// What the host has not read yet of a pseudo-terminal, looked at through a
// descriptor of its slave side: the line discipline's queue (FIONREAD) and
// the bytes the kernel still buffers in front of it, which a poll moves into
// the queue first. -1 when the slave cannot be looked at.
int UnreadOnSlave(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return -1;
    int queued = 0;
    if (::ioctl(fd, FIONREAD, &queued) != 0)
        return -1;
    // A host's minimum read count can hide a few queued bytes from the poll,
    // never from FIONREAD; both empty is empty.
    return (p.revents & POLLIN) && queued == 0 ? 1 : queued;
}
} // namespace

bool SimTarget::WaitOutputRead(int64_t stallMs) {
    // True means that the host has read everything, false that it stood still for stallMs, is gone
    // or cannot be looked at. What counts is in the port already; bytes Run still holds are not
    // seen, so the stream should be at its end first.
    if (master_ < 0)
        return true;
    // Noted before slave_ is closed below, since slave_ is what tells a pseudo-terminal from a
    // device.
    const bool pty = slave_ >= 0;
    if (pty) {
        // The end kept open here goes, so the master sees when the host
        // closes its end too (then nobody is left to read); each look at the
        // queue opens the slave for a moment.
        ::close(slave_);
        slave_ = -1;
    }
    // What the host has still to read; -1 when it cannot be told or nobody
    // is left to read it.
    auto unread = [&]() -> int {
        if (!pty) {
            // A device: the bytes wait in its output queue.
            int queued = 0;
            return ::ioctl(master_, TIOCOUTQ, &queued) == 0 ? queued : -1;
        }
        pollfd m{master_, 0, 0};
        // With this object's slave end closed, a hang-up on the master means that the host has
        // closed its end too.
        if (::poll(&m, 1, 0) < 0 || (m.revents & (POLLHUP | POLLERR)))
            return -1;
        const int fd = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return -1;
        const int queued = UnreadOnSlave(fd);
        ::close(fd);
        return queued;
    };
    uint64_t lastChange = GetTickCount64();
    int last = -1;
    for (;;) {
        const int queued = unread();
        if (queued <= 0)
            return queued == 0;
        const uint64_t now = GetTickCount64();
        // Any change in the count starts the clock again, so a slow host that still reads is
        // waited for without limit; only a standstill of stallMs gives up.
        if (queued != last) {
            last = queued;
            lastChange = now;
        } else if (static_cast<int64_t>(now - lastChange) >= stallMs) {
            return false; // the host stopped reading
        }
        SleepMs(5);
    }
}

// ------------------------------------------------ the script console's commands

void SimTarget::StoreTargetFile(const std::string& path, Bytes content) {
    // A path stored again replaces the old contents. The lock is taken here, so a caller must not
    // hold filesLock_ already.
    std::lock_guard<std::mutex> files(filesLock_);
    targetFiles_[SimTargetFileKey(path)] = std::move(content);
}

bool SimTarget::TargetFile(const std::string& path, Bytes& content) const {
    std::lock_guard<std::mutex> files(filesLock_);
    const auto it = targetFiles_.find(SimTargetFileKey(path));
    if (it == targetFiles_.end())
        return false;
    // Copied under the lock, so the caller's bytes stay as they are when the target writes the
    // file again. When the file is unknown, content is left untouched.
    content = it->second;
    return true;
}

Bytes SimTarget::MemoryImage() const {
    std::lock_guard<std::mutex> lock(memoryLock_);
    return memory_;
}

size_t SimTarget::UbdbRecordCount() const {
    // The user database shares memoryLock_ with the memory image.
    std::lock_guard<std::mutex> lock(memoryLock_);
    return ubdbRecords_.size();
}

void SimTarget::AnswerToolCommands(LoopbackTarget& r) {
    // The bytes of the command struct's field "name" to the end of the body
    // (empty when the struct lacks it).
    auto tail = [this](const TstCommand& c, const char* name) {
        // The handlers below copy this lambda into their captures: they are called long after this
        // function has returned, so they must not refer to anything local to it.
        const int32_t at = db_.GetFieldOffset(name, TestTypeDb::TstCommandStructName(c.name), 0);
        const Bytes body = c.Body();
        return at < 0 || static_cast<size_t>(at) > body.size() ? Bytes() : Bytes(body.begin() + at, body.end());
    };
    // Done at once: the general acknowledgement.
    for (const char* command : {"TST_RAZE_DEFAULT_START_ENABLE_CMD", "TST_RAZE_DEFAULT_START_DISABLE_CMD",
                                "TST_ASM_BM_START_CMD", "TST_ASM_BM_STOP_CMD", "TST_ST_START_CMD",
                                "TST_WDT_IRQ_ENABLE_CMD"})
        r.AnswerWithAck(command);
    // The software tracer's stop: where its buffer lies in the memory image
    // (read back with memory reads), half of it written.
    r.On("TST_ST_STOP_CMD", [this](const TstCommand&, LoopbackTarget& t) {
        // The buffer takes 0x2000 bytes from the middle of the image on, so the image must have at
        // least 0x4000: with exactly that, the buffer is its upper half. The current index, 0x1000
        // into the buffer, is what makes half of it count as written.
        if (!db_.FindStruct("tst_st_report_struct", false) || options_.memorySize < 0x4000)
            return;
        const uint32_t start = options_.memoryBase + options_.memorySize / 2;
        const uint32_t end = start + 0x2000;
        t.Answer(kSoftTracerReportType, t.Encoder().Report("tst_st_report_struct",
                                                           {{"frame_number", static_cast<int64_t>(next_)},
                                                            {"start_time1", 1000},
                                                            {"start_time2", 0},
                                                            {"buffer_start_addr", start},
                                                            {"buffer_end_addr", end},
                                                            {"buffer_current_index_addr", start + 0x1000},
                                                            {"time_scale_for_one_sec", 32768},
                                                            {"buffer_wrap_around", 0}}));
    });
    // The RAZE configuration: the lengths of the two descriptions and of the
    // initial block, then their bytes (blank ones).
    r.On("TST_RAZE_QUERY_HEADER_CMD", [this](const TstCommand& c, LoopbackTarget& t) {
        if (!db_.FindStruct("tst_raze_query_header_report", false))
            return;
        constexpr int64_t kMain = 16, kAddOn = 8, kInit = 8;
        Bytes report = t.Encoder().Report("tst_raze_query_header_report", {{"token", t.AnswerToken(c) & 0xFF},
                                                                           {"main_desc_len", kMain},
                                                                           {"addon_desc_len", kAddOn},
                                                                           {"init_blk_len", kInit}});
        // Adds 16 + 8 + 8 = 32 zero bytes behind the structure. The lengths in the report and this
        // size come from the same constants, so the three blocks stay where the report says they
        // are.
        report.resize(report.size() + kMain + kAddOn + kInit, 0);
        t.Answer(kRazeHeaderReportType, report);
    });
    // The RARU logging header: four fields sampled every millisecond.
    r.On("TST_RARU_QUERY_HEADER_CMD", [this](const TstCommand&, LoopbackTarget& t) {
        if (!db_.FindStruct(kRaruHeaderStruct, false))
            return;
        // cnt has to match the number of fields entries set here.
        t.Answer(kRaruHeaderReportType, t.Encoder().Report(kRaruHeaderStruct, {{"cnt", 4},
                                                                               {"fields[0]", 1},
                                                                               {"fields[1]", 2},
                                                                               {"fields[2]", 3},
                                                                               {"fields[3]", 4},
                                                                               {"start_time1", 1000},
                                                                               {"start_time2", 0},
                                                                               {"time_scale_for_one_sec", 32768},
                                                                               {"sampling_period", 1}}));
    });
    // The connection test: its data back with its token.
    r.On("TST_LUMBRIX_DATA_LOOPBACK_CMD", [this, tail](const TstCommand& c, LoopbackTarget& t) {
        int64_t token = 0, length = 0;
        t.Field(c, "token", token);
        t.Field(c, "data_len", length);
        Bytes data = tail(c, "data");
        if (!db_.FindStruct("tst_lumbrix_data_loopback_header_struct", false) || length < 0)
            return;
        // The smaller length wins: data_len can leave out bytes that follow the data, but cannot
        // ask for more than came. The answer's data_len is the length really sent back.
        data.resize(std::min(data.size(), static_cast<size_t>(length)));
        Bytes report = t.Encoder().Report("tst_lumbrix_data_loopback_header_struct",
                                          {{"token", token}, {"data_len", static_cast<int64_t>(data.size())}});
        report.insert(report.end(), data.begin(), data.end());
        t.Answer(kLoopbackReportType, report);
    });
    // The debugger and virtual channels: a packet back on the channel it
    // came on (the debugger's echoed, a CTI command answered "OK").
    struct Channel {
        const char* command;
        const char* data;
        uint8_t type;
        const char* header;
    };
    // One handler serves all three channels, which differ only in command, field name, report type
    // and header. It copies ch, because the loop's list is gone by the time a command arrives; the
    // strings are literals and stay.
    for (const Channel& ch : {Channel{"TST_KDWP_RECV_CMD", "data", kKdwpPacketType, "tst_kdwp_packet_header_struct"},
                              Channel{"TST_CTI_COMMAND_CMD", "data", kCtiResponseType, "tst_cti_response_header_struct"},
                              Channel{"TST_VC_CMD", "pData", kVirtualChannelType, "tst_vc_packet_header_struct"}}) {
        r.On(ch.command, [this, tail, ch](const TstCommand& c, LoopbackTarget& t) {
            if (!db_.FindStruct(ch.header, false))
                return;
            // The packet's bytes: the command's length less the struct's
            // fields before the data.
            Bytes data = tail(c, ch.data);
            // cmdLen counts from the start of the structure, so the offset of the data is taken
            // off: a length of 20 with the data at 12 leaves 8 bytes. If cmdLen does not reach the
            // data, the bytes stay uncut.
            const int32_t at = db_.GetFieldOffset(ch.data, TestTypeDb::TstCommandStructName(c.name), 0);
            if (c.cmdLen >= 0 && at >= 0 && static_cast<size_t>(c.cmdLen) >= static_cast<size_t>(at))
                data.resize(std::min(data.size(), static_cast<size_t>(c.cmdLen - at)));
            // Replaced after the cut, since this reply has nothing to do with the length of the
            // request; buf_length below is then taken from the reply.
            if (ch.type == kCtiResponseType)
                data = {'O', 'K', '\r', '\n'};
            int64_t channel = 0;
            if (ch.type == kVirtualChannelType)
                t.Field(c, "channel_id", channel);
            // The virtual channel's report also carries the channel number as it came, so the host
            // can tell which channel the packet belongs to.
            Bytes packet = ch.type == kVirtualChannelType
                               ? t.Encoder().Report(ch.header, {{"channel_id", channel},
                                                                {"buf_length", static_cast<int64_t>(data.size())}})
                               : t.Encoder().Report(ch.header, {{"buf_length", static_cast<int64_t>(data.size())}});
            packet.insert(packet.end(), data.begin(), data.end());
            t.Answer(ch.type, packet);
        });
    }
}

void SimTarget::AnswerScriptCommands(LoopbackTarget& r) {
    // Called from the constructor, before the target has a thread, so the image is filled without
    // the lock. It starts as the bytes of SimMemoryByte, so an image nothing has written to can be
    // checked against the formula.
    memory_.resize(options_.memorySize);
    for (uint32_t k = 0; k < options_.memorySize; ++k)
        memory_[k] = SimMemoryByte(options_.memoryBase + k);
    // The bytes of the command struct's field "name" to the end of the body
    // (false when the struct lacks it).
    auto tail = [this](const TstCommand& c, const char* name, Bytes& out) {
        const int32_t at = db_.GetFieldOffset(name, TestTypeDb::TstCommandStructName(c.name), 0);
        const Bytes body = c.Body();
        if (at < 0 || static_cast<size_t>(at) > body.size())
            return false;
        out.assign(body.begin() + at, body.end());
        return true;
    };
    auto read = [this](uint64_t address, size_t length) { return ReadMemory(address, length); };
    auto write = [this](uint64_t address, const uint8_t* bytes, size_t length) {
        std::lock_guard<std::mutex> lock(memoryLock_);
        for (size_t k = 0; k < length; ++k) {
            const uint64_t at = address + k;
            // Each byte is checked by itself, so a write over the edge of the image lands in part
            // and the bytes outside are dropped.
            if (at >= options_.memoryBase && at - options_.memoryBase < memory_.size())
                memory_[at - options_.memoryBase] = bytes[k];
        }
    };
    r.On("TST_READ_MEMORY_ADDR_CMD", [read](const TstCommand& c, LoopbackTarget& t) {
        int64_t address = 0, length = 0;
        if (!t.Field(c, "address", address) || !t.Field(c, "length", length) || length < 0 || length > 65000)
            return;
        t.Answer(TstReportType::kMemoryRead,
                 t.Encoder().MemoryRead(static_cast<uint8_t>(t.AnswerToken(c)), static_cast<uint32_t>(address),
                                        read(static_cast<uint32_t>(address), static_cast<size_t>(length))));
    });
    // A memory write lands in the image; no answer.
    r.On("TST_WRITE_MEMORY_CMD", [tail, write](const TstCommand& c, LoopbackTarget& t) {
        int64_t address = 0, length = 0;
        Bytes data;
        // The length must be covered by the data that came; a write with too few bytes changes
        // nothing at all.
        if (!t.Field(c, "address", address) || !t.Field(c, "length", length) || length < 0 ||
            !tail(c, "data", data) || static_cast<size_t>(length) > data.size())
            return;
        write(static_cast<uint32_t>(address), data.data(), static_cast<size_t>(length));
    });
    // Global variables: their bytes at their offset in the memory image. The
    // request carries GV_Struct (ID, offset, size) at its "data" field; a
    // write carries the sizes of GV_Struct and of the value, GV_Struct, then
    // the value.
    const DataFormat* gv = db_.FindStruct("GV_Struct", false);
    // Looked up once, and the handlers copy the pointers. They stay null if the database lacks the
    // structure or a field, and gvWord then refuses each request.
    const FieldFormat* offsetField = gv ? gv->FindField("offset") : nullptr;
    const FieldFormat* sizeField = gv ? gv->FindField("size") : nullptr;
    auto gvWord = [](const FieldFormat* f, const Bytes& bytes, size_t at, uint32_t& value) {
        // Accepts only a four-byte field that lies wholly inside the bytes given. at is where
        // GV_Struct starts: 0 in the data of a read, 8 in the body of a write.
        if (!f || f->byteSize != 4 || at + static_cast<size_t>(f->offset) + 4 > bytes.size())
            return false;
        value = LoadLe32(bytes.data() + at + static_cast<size_t>(f->offset));
        return true;
    };
    r.On("TST_READ_GLOBAL_VARIABLE", [=](const TstCommand& c, LoopbackTarget& t) {
        Bytes data;
        uint32_t offset = 0, size = 0;
        // A request that cannot be read is still answered, with no bytes in the reply; otherwise
        // the reply carries 4096 bytes at most.
        if (!tail(c, "data", data) || !gvWord(offsetField, data, 0, offset) || !gvWord(sizeField, data, 0, size))
            size = 0;
        t.Answer(TstReportType::kVariableReturn,
                 t.Encoder().VariableReturn(static_cast<uint8_t>(t.AnswerToken(c)),
                                            read(offset, std::min<uint32_t>(size, 4096))));
    });
    r.On("TST_WRITE_GLOBAL_VARIABLE", [=](const TstCommand& c, LoopbackTarget&) {
        const Bytes body = c.Body();
        if (body.size() < 8)
            return;
        // The body holds the two sizes, GV_Struct at 8 and the value behind it: sizes of 12 and 4
        // put the value at 20 and need a body of 24 bytes. valueSize says how much is written; the
        // size field inside GV_Struct is not looked at.
        const size_t gvSize = LoadLe32(body.data());
        const size_t valueSize = LoadLe32(body.data() + 4);
        uint32_t offset = 0;
        if (8 + gvSize + valueSize > body.size() || !gvWord(offsetField, body, 8, offset))
            return;
        write(offset, body.data() + 8 + gvSize, valueSize);
    });
    // The user database: records by database id and 20-byte index. A read
    // of a record gives its data (cut to the size asked for); of an absent
    // one the node text "ubdb:" + the bytes sent; an exist check one byte,
    // 1 or 0.
    r.On("TST_UBDB_CMD", [this, tail](const TstCommand& c, LoopbackTarget& t) {
        int64_t operation = 0, length = 0;
        t.Field(c, "command", operation);
        t.Field(c, "length", length);
        Bytes buf;
        // buf is cut to the length given; a length beyond what came empties it, and the operation
        // then runs without a key.
        if (!tail(c, "buf", buf) || length < 0 || static_cast<size_t>(length) > buf.size())
            buf.clear();
        else
            buf.resize(static_cast<size_t>(length));
        Bytes reply;
        {
            std::lock_guard<std::mutex> lock(memoryLock_);
            // Byte 0 is the database id, bytes 1 to 20 the index, 21 and 22 a size, and a record's
            // data starts at 23. With fewer than 21 bytes there is no key: a store or delete then
            // does nothing, and an exist check gives 0.
            const bool keyed = buf.size() >= 21;
            const auto key = keyed ? std::make_pair(buf[0], Bytes(buf.begin() + 1, buf.begin() + 21))
                                   : std::make_pair(uint8_t(0), Bytes());
            switch (operation) {
            case 0:
                ubdbRecords_.clear();
                break;
            case 1:
                if (keyed && buf.size() >= 23)
                    ubdbRecords_[key] = Bytes(buf.begin() + 23, buf.end());
                break;
            case 2: {
                const auto it = keyed ? ubdbRecords_.find(key) : ubdbRecords_.end();
                if (it != ubdbRecords_.end()) {
                    // Bytes 21 and 22 hold the size wanted, low byte first: 10 00 hex asks for 16
                    // bytes, and a record of 12 then gives its 12. A request without these two
                    // bytes gets an empty reply.
                    const size_t want = buf.size() >= 23 ? size_t(buf[21]) | size_t(buf[22]) << 8 : 0;
                    reply.assign(it->second.begin(), it->second.begin() + std::min(want, it->second.size()));
                } else if (!buf.empty()) {
                    const std::string prefix = "ubdb:";
                    reply.assign(prefix.begin(), prefix.end());
                    // Starts at the second byte, so the database id is left out of the text.
                    reply.insert(reply.end(), buf.begin() + 1, buf.end());
                }
                break;
            }
            case 3:
                if (keyed)
                    ubdbRecords_.erase(key);
                break;
            case 5:
                reply.push_back(keyed && ubdbRecords_.count(key) ? 1 : 0);
                break;
            default:
                break;
            }
        }
        // Every operation is answered, with no data for a clear, a store, a delete or an unknown
        // number. The lock has been released by now, so it is not held while the answer is built.
        t.Answer(TstReportType::kUbdbResponse,
                 t.Encoder().UbdbResponse(static_cast<uint8_t>(t.AnswerToken(c)), static_cast<uint8_t>(operation),
                                          reply));
    });
    // File save: the path (UTF-16, content_offset bytes) leads each slice's
    // data; action 0 starts the file, 1 appends, -1 deletes it. Every slice
    // is answered with the bytes it carried behind the path.
    r.On("TST_FILE_SAVE_CMD", [this, tail](const TstCommand& c, LoopbackTarget& t) {
        int64_t action = 0, length = 0, content = 0;
        t.Field(c, "action", action);
        t.Field(c, "data_len", length);
        t.Field(c, "content_offset", content);
        Bytes data;
        // length counts the path and the slice together, content the path alone: 40 and 30 leave
        // 10 bytes for the file. A request that fails these checks changes no file but is answered
        // below.
        if (tail(c, "data", data) && content >= 0 && length >= content && static_cast<size_t>(length) <= data.size()) {
            // A delete names the file by the whole data when no content
            // offset is given.
            const bool remove = static_cast<int32_t>(action) == -1;
            const size_t pathBytes = static_cast<size_t>(remove && content == 0 ? length : content);
            const std::string path = Utf16LeToUtf8(data.data(), pathBytes);
            const Bytes slice(data.begin() + content, data.begin() + length);
            std::lock_guard<std::mutex> files(filesLock_);
            const std::string key = SimTargetFileKey(path);
            if (remove) {
                targetFiles_.erase(key);
            } else if (action == 0) {
                targetFiles_[key] = slice;
            } else {
                // The file is created if it is not there, so an append without a starting slice
                // begins a new one.
                Bytes& file = targetFiles_[key];
                file.insert(file.end(), slice.begin(), slice.end());
            }
        }
        t.Answer(TstReportType::kFileSave,
                 t.Encoder().FileSave(static_cast<int32_t>(t.AnswerToken(c)), static_cast<int32_t>(action),
                                      static_cast<int32_t>(length - content)));
    });
    // The buffer-monitor queries: the monitor file is left at the path the
    // reply names (UTF-16LE after the structure).
    const Bytes monitorFile =
        options_.bufMonitorFile.empty() ? BuildMonitorFile(SampleMonitorFileContent()) : options_.bufMonitorFile;
    // Both queries leave the same file at the same path; it is made once above and copied into
    // each handler.
    for (const char* command : {"TST_QUERY_CTRL_BUF_MONITOR_DATA_CMD", "TST_QUERY_FLC_BUF_MONITOR_DATA_CMD"}) {
        r.On(command, [this, monitorFile](const TstCommand& c, LoopbackTarget& t) {
            const std::string& path = options_.bufMonitorPath;
            // Stored again at each query and before the reply, so the file is there, with its full
            // contents, when the host asks for the path named in the answer.
            StoreTargetFile(path, monitorFile);
            const Bytes text = AsciiToUtf16(path);
            Bytes report = t.Encoder().Report(
                "tst_query_buf_monitor_report_struct",
                {{"token", t.AnswerToken(c)}, {"ack_type", 1}, {"path_length", static_cast<int64_t>(text.size())}});
            report.insert(report.end(), text.begin(), text.end());
            t.Answer(kBufMonitorReportType, report);
        });
    }
}
