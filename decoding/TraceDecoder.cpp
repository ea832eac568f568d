/*
 * Turns target frames, each a type byte plus payload, into trace records, error texts and
 * information lines, and hands them to the registered receivers. A frame is checked, the work
 * record of its area is reset, and a compile-time table indexed by the type picks the route: a
 * local handler, the trace parser or the report parser. The parsers call back into the decoder to
 * count, deliver or queue what they produced. Live frames reach receivers and statistics, while
 * redecoded ones just leave their result and errors in the area's channel. Because records are
 * reused between frames, stamping has to come before routing.
 */
#include "TraceDecoder.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "PSStatistics.h"
#include "RecordTime.h"
#include "ReportDecoder.h"
#include "TargetCapability.h"
#include "TraceParsing.h"

namespace {

// What the dispatch does with a frame type.
enum Route : uint8_t {
    kRouteError = 0, // "Incorrect Rs232Frame type."
    kRouteIgnore,    // dropped: no record, no error
    kRouteStoredError,
    kRouteStoredPayload,
    kRoutePrimitive, // plain primitive of the table's kind
    kRouteCompressed,
    kRouteContainer,
    kRouteIndexTrace, // of the table's kind
    kRouteBriefTrace, // with module field, of the table's kind
    kRouteBriefTraceNoModule,
    kRoutePromptTrace,
    kRouteWapTrace,
    kRouteSysTrace,
    kRouteRawDataTrace,
    kRouteMiniLog,
    kRouteReport,
    kRouteLossIndicator,
    kRouteTunnel,
    kRouteSib,
};

// The kind is handed to the primitive and trace decoders, and routes that don't take one leave it
// at 0. The default route means a type the table constructor doesn't set is reported as an error,
// not silently dropped.
struct RouteEntry {
    Route route = kRouteError;
    uint8_t kind = 0;
};

// The two dispatch columns: normal, and raw dump (while the connection
// records raw dump files).
struct DispatchTable {
    // Each column has 256 entries because a frame type is one byte, so lookups by type need no
    // range check.
    RouteEntry normal[256];
    RouteEntry rawDump[256];
    RouteEntry secondary[256]; // processor 1's stream

    constexpr void Both(int type, Route route, uint8_t kind = 0) {
        normal[type] = {route, kind};
        rawDump[type] = {route, kind};
    }
    // Decoded normally, dropped in raw-dump mode.
    constexpr void NormalOnly(int type, Route route, uint8_t kind = 0) {
        normal[type] = {route, kind};
        rawDump[type] = {kRouteIgnore, 0};
    }

    // Runs at compile time and fills the three columns. A new frame type must be entered here, in
    // each column that should accept it; otherwise it ends as an incorrect frame type.
    constexpr DispatchTable() {
        Both(7, kRouteStoredError);
        // Set in the normal column alone, so in raw-dump mode type 10 stays at the default error
        // route. NormalOnly would have made it a silent drop instead.
        normal[10] = {kRouteStoredPayload, 0};
        Both(96, kRoutePrimitive, kPsPrimitive);
        Both(97, kRouteIndexTrace, kPsTrace);
        Both(98, kRoutePromptTrace);
        NormalOnly(99, kRouteReport);
        Both(101, kRouteSysTrace);
        NormalOnly(102, kRouteReport);
        Both(103, kRoutePrimitive, kPsEmPrimitive);
        NormalOnly(104, kRoutePrimitive, kPsSimData);
        NormalOnly(105, kRoutePrimitive, kPsException);
        Both(112, kRoutePrimitive, kPsStatistics);
        Both(113, kRouteWapTrace);
        Both(114, kRouteReport);
        Both(116, kRouteReport);
        for (int type : {118, 119, 120})
            NormalOnly(type, kRouteReport);
        NormalOnly(122, kRouteRawDataTrace);
        for (int type : {123, 124, 125, 126})
            NormalOnly(type, kRouteReport);
        Both(127, kRouteReport);
        NormalOnly(128, kRouteReport);
        Both(129, kRouteIgnore);
        NormalOnly(130, kRouteReport);
        Both(131, kRouteReport);
        Both(132, kRouteContainer);
        Both(133, kRouteCompressed);
        Both(136, kRouteReport);
        Both(137, kRouteIndexTrace, kPsInternalTrace);
        for (int type : {144, 145, 146, 147})
            Both(type, kRouteReport);
        Both(148, kRouteBriefTrace, kPsBriefTrace);
        Both(149, kRouteBriefTrace, kPsInternalTrace);
        Both(150, kRouteBriefTraceNoModule, kPsBriefTrace);
        Both(151, kRouteBriefTraceNoModule, kPsInternalTrace);
        Both(152, kRouteReport);
        Both(154, kRouteMiniLog);
        NormalOnly(155, kRouteReport);
        NormalOnly(156, kRouteReport);
        Both(157, kRouteReport);
        for (int type = 176; type <= 183; ++type)
            Both(type, kRoutePrimitive, kPsPrimitive);
        for (int type = 184; type <= 191; ++type)
            Both(type, kRouteSysTrace);
        Both(192, kRouteLossIndicator);
        for (int type = 216; type <= 223; ++type)
            Both(type, kRouteTunnel);
        for (int type = 225; type <= 227; ++type)
            Both(type, kRouteSib);

        // This column accepts fewer types than the others. Type 103, for example, is a primitive
        // in the normal column but an error when it arrives on processor 1's stream.
        secondary[96] = {kRoutePrimitive, kPsPrimitive};
        secondary[97] = {kRouteIndexTrace, kPsTrace};
        secondary[98] = {kRoutePromptTrace, 0};
        secondary[99] = {kRouteReport, 0};
        secondary[101] = {kRouteSysTrace, 0};
        secondary[102] = {kRouteReport, 0};
        secondary[113] = {kRouteWapTrace, 0};
        for (int type = 176; type <= 183; ++type)
            secondary[type] = {kRoutePrimitive, kPsPrimitive};
        for (int type = 184; type <= 191; ++type)
            secondary[type] = {kRouteSysTrace, 0};
    }
};

constexpr DispatchTable kDispatch;

// Matches the types the table routes as kPsPrimitive. DecodeTunnel uses it to tell inner
// primitives from inner system traces, so the two must be kept in step.
constexpr bool IsLogPrimitiveType(uint8_t type) {
    return type == 96 || (type >= 176 && type <= 183);
}

// Callback for the statistics: the context is the name map pointer that CountMessage passes along
// with it. CountMessage passes no callback when it has no map, so the context isn't null here.
bool ModuleNameOf(void* context, int moduleId, std::string& name) {
    return static_cast<const PsNameMaps*>(context)->ModuleName(static_cast<uint32_t>(moduleId), name);
}

// Reads little-endian byte by byte, so the pointer needs no alignment and the host's byte order
// doesn't matter. Bytes 01 02 00 00 give 1 + 2 * 256 = 513. The caller must have checked that four
// bytes are there.
uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

// Starts on the process-wide defaults, so the decoder works before any setter is called.
// SetStatistics and SetCapability return to the same globals when given null.
TraceDecoder::TraceDecoder()
    : statistics_(&PSStatistics::Global()), capability_(&TargetCapability::Global()),
      traceParser_(&DefaultTraceParser()), reportParser_(&DefaultReportParser()) {}

TraceDecoder::~TraceDecoder() = default;

// Keeps the pointer without taking ownership, so the database must outlive its use here. Each
// frame picks the pointer up when its decoding starts.
bool TraceDecoder::SetPrimaryDb(const TargetTypeDB* db) {
    primaryDb_ = db;
    return true;
}

bool TraceDecoder::SetSecondaryDb(const TargetTypeDB* db) {
    secondaryDb_ = db;
    return true;
}

void TraceDecoder::SetSpecialTraceIds(int32_t redumpWarnId, int32_t redumpEndWarnId, int32_t lostMessageId) {
    redumpWarnId_ = redumpWarnId;
    redumpEndWarnId_ = redumpEndWarnId;
    lostMessageId_ = lostMessageId;
}

// Compares names ignoring ASCII case and returns the id of the last match in the map's iteration
// order, or -1 if none matches. With two equal names, the one met later wins.
int32_t TraceDecoder::LastTraceIdNamed(const TraceMessageDefMap& map, std::string_view name) {
    // Folds just A to Z, so the result doesn't depend on the process locale.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    int32_t found = -1;
    for (const auto& [id, def] : map) {
        if (def.name.size() != name.size())
            continue;
        bool same = true;
        for (size_t i = 0; same && i < name.size(); ++i)
            same = lower(def.name[i]) == lower(name[i]);
        if (same)
            found = id;
    }
    return found;
}

// Takes both filters by value and swaps them in under one lock, so a reader of the two sees either
// the old pair or the new pair. The lock is held for the swaps alone, not for freeing the old
// contents.
void TraceDecoder::SetDecodeFilters(std::map<uint32_t, uint16_t> modules, std::set<uint32_t> saps) {
    ALockGuard guard(filterLock_);
    moduleFilter_.swap(modules);
    sapFilter_.swap(saps);
    // The old maps are freed here, after the lock, by the parameters.
}

// Returns a copy made under the lock; later filter changes don't show in it.
std::map<uint32_t, uint16_t> TraceDecoder::DecodeModuleFilter() const {
    ALockGuard guard(filterLock_);
    return moduleFilter_;
}

std::set<uint32_t> TraceDecoder::DecodeSapFilter() const {
    ALockGuard guard(filterLock_);
    return sapFilter_;
}

// Writes the mask only when the module is in the filter; on false the caller's value is left as it
// was.
bool TraceDecoder::ModuleFilterMask(uint32_t moduleId, uint16_t* mask) const {
    ALockGuard guard(filterLock_);
    const auto it = moduleFilter_.find(moduleId);
    if (it == moduleFilter_.end())
        return false;
    *mask = it->second;
    return true;
}

bool TraceDecoder::ModuleInFilter(uint32_t moduleId) const {
    ALockGuard guard(filterLock_);
    return moduleFilter_.count(moduleId) != 0;
}

// One hit is enough: source module, destination module or SAP. With both filters empty the answer
// is false, so a caller that wants "no filter" to mean "accept" must handle that itself.
bool TraceDecoder::PrimitiveInFilter(uint32_t srcModId, uint32_t destModId, uint32_t sapId) const {
    ALockGuard guard(filterLock_);
    return moduleFilter_.count(srcModId) != 0 || moduleFilter_.count(destModId) != 0 ||
           sapFilter_.count(sapId) != 0;
}

void TraceDecoder::SetPendingReadLabel(std::string_view label) {
    ALockGuard guard(labelLock_);
    pendingReadLabel_.assign(label);
}

std::string TraceDecoder::PendingReadLabel() const {
    ALockGuard guard(labelLock_);
    return pendingReadLabel_;
}

// Entries are matched by position: entry i keeps its buffer when its endpoint changes. Going from
// three channels to two frees the third buffer, and growing again allocates a fresh one.
void TraceDecoder::SetVirtualChannels(const std::vector<VirtualChannelEndpoint>& channels) {
    virtualChannels_.resize(channels.size());
    for (size_t i = 0; i < channels.size(); ++i) {
        PsVirtualChannel& entry = virtualChannels_[i];
        entry.endpoint = channels[i];
        if (!entry.buffer)
            entry.buffer = std::make_unique<uint8_t[]>(ReportBuffers::kVirtualChannelPacketSize);
    }
}

void TraceDecoder::SetStatistics(PSStatistics* statistics) {
    statistics_ = statistics ? statistics : &PSStatistics::Global();
}

void TraceDecoder::SetCapability(const TargetCapability* capability) {
    capability_ = capability ? capability : &TargetCapability::Global();
}

// An area value outside the known range falls back to index 0, so the result can be used as an
// array index without a check.
size_t TraceDecoder::AreaIndex(DecodeWorkArea area) {
    const auto i = static_cast<size_t>(area);
    return i < kAreaCount ? i : 0;
}

// Picks the time in a fixed order: the "from frames" marker, the frame's receive time, a set
// override, then the local clock. A plain override therefore takes effect only when no receive
// time is known, that is, when it is 0.
FileTime TraceDecoder::GetRecordTime() {
    const FileTime override = RecordTimeOverride.load(std::memory_order_relaxed);
    // Times derived from frame stamps are the record stores' to work out.
    if (override == kRecordTimeFromFrames)
        return override;
    // The receive time of the frame's bytes (live ring or dump index): a
    // capture and the replay of its dump give the same time.
    const FileTime received = FrameReceiveTime();
    if (received != 0)
        return received;
    if (override != 0)
        return override;
    return LocalTimeNowMs();
}

// Keeps the first pair of frame number and time stamp once, with -1/-1 meaning "not set yet".
// While tracking is on, pairs with the same distance as the last one change nothing; the first
// different distance ends tracking, and from then on each pair is stored as the last one.
void TraceDecoder::UpdateFrameTimeBase(uint32_t frameNumber, uint32_t timeStamp) {
    FrameTimeBase& base = TheFrameTimeBase;
    const auto first = base.firstPair.Load();
    if (first.first == -1 && first.second == -1)
        base.firstPair.Store(static_cast<int32_t>(frameNumber), static_cast<int32_t>(timeStamp));
    if (base.tracking.load(std::memory_order_relaxed)) {
        const auto last = base.lastPair.Load();
        // Compares distances in unsigned arithmetic, so a wrapped counter still compares
        // correctly. After (100, 40), the pair (105, 45) also has distance 60 and returns; (105,
        // 44) has 61 and ends tracking.
        if (frameNumber - timeStamp == static_cast<uint32_t>(last.first) - static_cast<uint32_t>(last.second))
            return;
        base.tracking.store(false, std::memory_order_relaxed);
    }
    base.baseKnown.store(true, std::memory_order_relaxed);
    base.lastPair.Store(static_cast<int32_t>(frameNumber), static_cast<int32_t>(timeStamp));
}

// --- stamping and dispatch ---

void TraceDecoder::StampPsRecord(PsFrame& frame, bool attachRawFrame) {
    // Reset for reuse: the frame numbers, time stamp and SFN carry over (a
    // brief trace has none of its own); the texts keep their capacity.
    PS_Trc_Prim& r = frame.channel->ps;
    r.kind = kPsEmpty;
    r.srcModId = 0;
    r.destModId = 0;
    r.msgId = 0;
    r.sapId = 0;
    r.traceId = 0;
    r.traceClass = 0;
    r.localAddr = 0;
    r.peerAddr = 0;
    r.legacyTime = 0;
    r.legacyText.clear();
    r.text.clear();
    // -1 marks a record without a deferred text, the same value ComposeDeferredText leaves behind.
    // A leftover offset would point into the previous frame's bytes.
    r.deferredTextOffset = -1;
    r.localParam.reset();
    r.localLen = 0;
    r.peerMsg.reset();
    r.peerLen = 0;
    if (attachRawFrame) {
        // The whole outer payload is attached before decoding, because a deferred text is later
        // composed from an offset into these bytes.
        r.SetRawFrame(frame.data, static_cast<uint32_t>(frame.length));
    } else {
        r.rawFrame.reset();
        r.rawLength = 0;
    }
    r.frameType = frame.type;
    r.time = GetRecordTime();
    r.sfnLow = -1;
}

void TraceDecoder::StampSysRecord(DecodeChannel& channel, uint8_t type, const uint8_t* data, int length) {
    SYS_Trace& s = channel.sys;
    s.SetRawFrame(type, data, static_cast<uint32_t>(length));
    s.time = GetRecordTime();
    s.sfnLow = -1;
    // The parser builds no text for a live frame of a raw-frame log: never
    // hand on the previous frame's.
    s.text.clear();
}

void TraceDecoder::DecodePSFrame(uint8_t type, const uint8_t* data, int length, DecodeWorkArea area,
                                 bool redecode, bool compose) {
    // A null pointer is accepted only together with length 0. A rejected frame is dropped without
    // an error, before the work record is touched.
    if (length < 0 || (!data && length != 0))
        return;
    PsFrame frame;
    frame.type = type;
    frame.data = data;
    frame.length = length;
    frame.channel = &Channel(area);
    frame.db = primaryDb_;
    frame.redecode = redecode;
    frame.compose = compose;

    // Only the record the type belongs to is reset; the channel's other record keeps what an
    // earlier frame left. A tunnel carrying a system trace has its system record stamped later, in
    // DecodeTunnel.
    if (IsSystemTraceFrameType(type))
        StampSysRecord(*frame.channel, type, data, length);
    else
        StampPsRecord(frame, true);

    // A stored frame is decoded by the normal column whatever the connection
    // does: it was stored, so it must read back.
    if (RawDumpMode() && !redecode) {
        // Raw-dump frames leave here, before the statistics, so they aren't counted as frames at
        // this point.
        Dispatch(frame, true);
        return;
    }
    // A redecoded frame is not counted, since reading a log back would otherwise add to the
    // traffic figures each time it is viewed.
    if (!redecode)
        statistics_->CountFrame(type, length);
    Dispatch(frame, false);
}

void TraceDecoder::DecodeSecondaryPSFrame(uint8_t type, const uint8_t* data, int length, DecodeWorkArea area,
                                          bool redecode) {
    if (length < 0 || (!data && length != 0))
        return;
    PsFrame frame;
    frame.type = type;
    frame.data = data;
    frame.length = length;
    // The live area has a separate channel for processor 1, so its frames don't overwrite
    // processor 0's live record. Other areas share their channel between both processors.
    frame.channel = area == DecodeWorkArea::kLive ? &SecondaryChannel() : &Channel(area);
    frame.db = secondaryDb_;
    frame.redecode = redecode;
    frame.secondary = true;
    // Processor 1's records carry no raw frame; they are reset like the
    // others so that no buffer of an earlier record rides along.
    StampPsRecord(frame, false);
    SYS_Trace& s = frame.channel->sys;
    s.sfnLow = -1;
    if (IsSystemTraceFrameType(type)) {
        s.rawFrame.reset();
        s.rawLength = 0;
        s.frameType = type;
        // Reuses the time just stamped on the primitive record, so both records of the frame agree
        // instead of asking for the time twice.
        s.time = frame.channel->ps.time;
        s.text.clear();
    }
    // No raw-dump choice and no frame count on this path: processor 1's stream has a single
    // column.
    DispatchSecondary(frame);
}

void TraceDecoder::RedecodePSFrame(uint8_t frameType, const uint8_t* data, int length, DecodeWorkArea area) {
    DecodePSFrame(frameType, data, length, area, true, true);
}

// Builds the text of a record whose composing was put off. It returns true when there is nothing
// to do, and false when the definition or the raw bytes are not available.
bool TraceDecoder::ComposeDeferredText(PS_Trc_Prim& record) const {
    if (!record.HasDeferredText())
        return true;
    const uint32_t from = static_cast<uint32_t>(record.deferredTextOffset);
    // Cleared before the checks below, so a failed attempt leaves the record with an empty text
    // and no offset.
    record.deferredTextOffset = -1;
    record.text.clear();
    // A deferred text is one line: the record keeps its trace's id.
    const TraceMessageDef* def = FindTraceMessageDef(traceMessages_, static_cast<int32_t>(record.traceId));
    // An offset equal to the raw length is allowed and gives an empty argument area. With 40 raw
    // bytes and offset 12, the composer gets 28 bytes.
    if (!def || !record.rawFrame || from > record.rawLength)
        return false;
    return ComposeTraceText(
        *def, record.rawFrame.get() + from, static_cast<int>(record.rawLength - from),
        TraceArgContext::From(primaryDb_), record.text, [](void*, std::string&) {}, nullptr);
}

// Empties the queued records and the errors that redecoding collected. Both only grow while frames
// are decoded, so a reader has to call this between uses of the area.
void TraceDecoder::ClearPending(DecodeWorkArea area) {
    DecodeChannel& channel = Channel(area);
    channel.pending.clear();
    channel.errors.clear();
}

void TraceDecoder::Dispatch(PsFrame& frame, bool rawDumpColumn) {
    const RouteEntry& entry = (rawDumpColumn ? kDispatch.rawDump : kDispatch.normal)[frame.type];
    RunRoute(frame, entry.route, entry.kind);
}

void TraceDecoder::DispatchSecondary(PsFrame& frame) {
    const RouteEntry& entry = kDispatch.secondary[frame.type];
    RunRoute(frame, entry.route, entry.kind);
}

void TraceDecoder::RunRoute(PsFrame& frame, uint8_t route, uint8_t kind) {
    switch (route) {
    case kRouteError:
        ReportFrameError(frame, kIncorrectFrameType);
        return;
    case kRouteIgnore:
        return;
    case kRouteStoredError:
        DecodeStoredError(frame);
        return;
    case kRouteStoredPayload:
        DecodeStoredPayload(frame);
        return;
    case kRoutePrimitive:
        DecodePrimitive(kind, frame);
        return;
    case kRouteCompressed:
        DecodeCompressedPrimitive(frame);
        return;
    case kRouteContainer:
        DecodeContainer(frame);
        return;
    case kRouteReport:
        // Without a report parser the frame is dropped without a record or an error.
        if (reportParser_)
            reportParser_->DecodeReport(*this, frame);
        return;
    case kRouteLossIndicator:
        DecodeLossIndicator(frame);
        return;
    case kRouteTunnel:
        DecodeTunnel(frame);
        return;
    case kRouteSib:
        DecodeSibError(frame);
        return;
    default:
        // The remaining routes are trace routes. A new route that isn't one needs its own case
        // above, or it ends in RunTraceRoute's default and does nothing.
        RunTraceRoute(frame, route, kind);
        return;
    }
}

void TraceDecoder::RunTraceRoute(PsFrame& frame, uint8_t route, uint8_t kind) {
    // Set before the parser runs so that ReportFrameError, on a redecoded frame, also puts the
    // error into the system record the reader looks at.
    if (route == kRouteSysTrace)
        frame.systemTrace = true;
    if (!traceParser_)
        return;
    PsTraceParser& p = *traceParser_;
    switch (route) {
    case kRouteIndexTrace:
        p.DecodeIndexTrace(*this, frame, kind);
        return;
    case kRouteBriefTrace:
    case kRouteBriefTraceNoModule:
        p.DecodeBriefTrace(*this, frame, kind, route == kRouteBriefTraceNoModule);
        return;
    case kRoutePromptTrace:
        p.DecodePromptTrace(*this, frame);
        return;
    case kRouteWapTrace:
        p.DecodeWapTrace(*this, frame);
        return;
    case kRouteSysTrace:
        p.DecodeSysTrace(*this, frame);
        return;
    case kRouteRawDataTrace:
        p.DecodeRawDataTrace(*this, frame);
        return;
    case kRouteMiniLog:
        p.DecodeMiniLog(*this, frame);
        return;
    default:
        return;
    }
}

// Type 7: the stored form of an error record, met only when a raw-frame log
// is read back.
void TraceDecoder::DecodeStoredError(PsFrame& frame) {
    // A live type 7 frame outside a raw-frame log is ignored without an error.
    if (!RawFrameLog() && !frame.redecode)
        return;
    PS_Trc_Prim& r = frame.channel->ps;
    r.kind = kPsErrorText;
    r.text.clear();
    if (frame.length > 0) {
        // The text ends at the first NUL, or at the frame's end if there is none, so an
        // unterminated frame isn't read past its length. DeliverError stores "abc" as four bytes,
        // which come back here as three characters.
        const void* end = std::memchr(frame.data, 0, static_cast<size_t>(frame.length));
        const size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - frame.data)
                             : static_cast<size_t>(frame.length);
        r.text.assign(reinterpret_cast<const char*>(frame.data), n);
    }
    // Cleared by hand because StampPsRecord lets these values carry over, and an error must not
    // show the numbers of the frame before it.
    r.frameNumber = 0;
    r.frameNumber2 = 0;
    r.timeStamp = 0;
}

// Type 10: a stored payload of its own kind (GPS data).
void TraceDecoder::DecodeStoredPayload(PsFrame& frame) {
    PS_Trc_Prim& r = frame.channel->ps;
    r.kind = kPsStoredKind10;
    // The record holds a 16-bit length. Without the limit a payload of 70000 bytes would wrap to
    // 4464; with it, the first 65535 are kept.
    const int n = frame.length < 65535 ? frame.length : 65535;
    r.SetLocalParam(frame.data, static_cast<uint16_t>(n));
}

// Types 216-223: byte 3 is the inner frame type, the inner payload runs from
// byte 4 to the byte before the last.
void TraceDecoder::DecodeTunnel(PsFrame& frame) {
    // Four leading bytes and one trailing byte are the minimum, which leaves an empty inner
    // payload. A frame of 12 bytes gives 7 inner bytes, numbers 4 to 10.
    if (frame.length < 5) {
        ReportFrameError(frame, "Incorrect tunnel frame.");
        return;
    }
    // The copy shares the outer frame's channel, database and redecode state, so the inner result
    // lands in the same work area.
    PsFrame inner = frame;
    inner.type = frame.data[3];
    inner.data = frame.data + 4;
    inner.length = frame.length - 5;
    if (IsLogPrimitiveType(inner.type)) {
        // The primitive record was already stamped with the complete tunnel frame, so a stored
        // copy reads back through this method again.
        DecodePrimitive(kPsPrimitive, inner);
        return;
    }
    // Any other inner type is a system trace. Its record carries the inner
    // payload as its raw frame, under a system-trace type, so that the
    // stored frame reads back as the same system trace.
    const uint8_t storedType = IsSystemTraceFrameType(inner.type) ? inner.type : 101;
    StampSysRecord(*frame.channel, storedType, inner.data, inner.length);
    // Called directly, not through the table, since the inner type may have another route there or
    // none.
    RunTraceRoute(inner, kRouteSysTrace, 0);
}

// Type 192: the target dropped messages.
void TraceDecoder::DecodeLossIndicator(PsFrame& frame) {
    // Bytes 0 and 1 hold the message count, byte 2 the group bits, and bytes 4 to 7 the size in
    // units of four bytes. Byte 3 isn't read.
    if (frame.length < 8) {
        ReportFrameError(frame, "Incorrect drop indicator frame.");
        return;
    }
    const uint8_t* p = frame.data;
    const unsigned count = static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
    const uint8_t groups = p[2];
    // Widened to 64 bits before multiplying, as a large 32-bit value times 4 would overflow. A
    // value of 300 is shown as 1200 bytes.
    const int64_t bytes = static_cast<int64_t>(LoadU32(p + 4)) * 4;
    char groupText[9];
    for (int i = 0; i < 4; ++i) {
        // Group 0 is the lowest bit and is printed first: a value of 5 gives "1 0 1 0 ".
        groupText[2 * i] = (groups >> i) & 1 ? '1' : '0';
        groupText[2 * i + 1] = ' ';
    }
    groupText[8] = '\0';
    char text[128];
    std::snprintf(text, sizeof text, "System lost %u msg. Total %" PRId64 " bytes. Group 0~3: %s.", count,
                  bytes, groupText);
    PS_Trc_Prim& r = frame.channel->ps;
    r.kind = kPsLossIndicator;
    r.srcModId = 0;
    r.destModId = 0;
    r.sapId = 0;
    r.text = text;
    // DeliverPs checks for a live frame itself, but ReportInfo doesn't; without this return,
    // reading a log back would announce old losses again.
    if (!frame.Live())
        return;
    DeliverPs(frame);
    ReportInfo(std::string(kLostPrefix) + text, false);
}

// Types 225-227: errors the target's serial interface block reports.
void TraceDecoder::DecodeSibError(PsFrame& frame) {
    // Type 225 reports a fixed text and reads no payload, so it is handled before the length check
    // that the two counter types need.
    if (frame.type == 225) {
        ReportFrameError(frame, kSibCrcError);
        return;
    }
    if (frame.length < 4) {
        ReportFrameError(frame, "Incorrect SIB frame.");
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text,
                  frame.type == 226 ? "[SIB] Trace Error Count = %u." : "[SIB] Buffer Overflow = %u.",
                  static_cast<unsigned>(LoadU32(frame.data)));
    ReportFrameError(frame, text);
}

// --- errors and information ---

void TraceDecoder::DeliverError(PS_Trc_Prim& record, const std::string& text) {
    // Taken once so that the information line and the error record carry the same time.
    const FileTime time = GetRecordTime();
    record.time = time;
    if (InfoTextReceiver* info = receivers_.info) {
        InfoText line;
        line.time = time;
        line.text = text;
        info->OnInfoText(line);
    }
    record.kind = kPsErrorText;
    record.text = text;
    PsRecordReceiver* ps = receivers_.ps;
    // The record is filled in before this check, so it shows the error even when no one receives
    // it.
    if (!ps)
        return;
    if (RawFrameLog()) {
        // Stored as a type-7 frame holding the text and its NUL.
        record.frameType = 7;
        record.SetRawFrame(text.c_str(), static_cast<uint32_t>(text.size() + 1));
        ps->OnPsRecord(record);
        // The record may be a channel's work record, so the stored text is detached once it has
        // been delivered.
        record.rawFrame.reset();
        record.rawLength = 0;
    } else {
        ps->OnPsRecord(record);
    }
}

void TraceDecoder::ReportError(const std::string& text) {
    // Errors outside a frame may come from either splitter thread: they use a
    // record of their own, never a live work record.
    PS_Trc_Prim record;
    DeliverError(record, text);
}

// Live errors go to the receivers. Redecoded ones stay in the area's channel, so that viewing a
// log doesn't send its errors out a second time.
void TraceDecoder::ReportFrameError(PsFrame& frame, std::string_view text) {
    DecodeChannel& channel = *frame.channel;
    if (frame.redecode) {
        // Kept with the reader: the area's record shows the error in place of
        // the record the frame should have given.
        channel.errors.emplace_back(text);
        channel.ps.kind = kPsErrorText;
        channel.ps.text.assign(text);
        if (frame.systemTrace)
            channel.sys.text.assign(text);
        return;
    }
    DeliverError(channel.ps, std::string(text));
}

// Sends one line to both information receivers. The second is served only when a first one is set.
// Callers that bring a prefix of their own, such as the loss indicator, pass false.
void TraceDecoder::ReportInfo(const std::string& text, bool prefixed) {
    InfoTextReceiver* info = receivers_.info;
    if (!info)
        return;
    InfoText line;
    line.time = GetRecordTime();
    if (prefixed)
        line.text = kInfoPrefix;
    line.text += text;
    info->OnInfoText(line);
    if (InfoTextReceiver* second = receivers_.info2)
        second->OnInfoText(line);
}

void TraceDecoder::ReportFrameInfo(const PsFrame& frame, const std::string& text, bool prefixed) {
    if (frame.Live())
        ReportInfo(text, prefixed);
}

// --- shared steps of the parsers ---

void TraceDecoder::CountMessage(const PsFrame& frame, uint32_t moduleId) {
    if (!frame.Live())
        return;
    // The callback and its context are either both set or both null. The const_cast only fits the
    // untyped context parameter; ModuleNameOf casts back to const and doesn't modify the map.
    statistics_->CountMessage(static_cast<int>(moduleId), frame.length, names_ ? &ModuleNameOf : nullptr,
                              const_cast<PsNameMaps*>(names_));
}

// Delivers the channel's work record itself, which the next frame in the same area resets. The
// parser must therefore have finished filling it before this call.
void TraceDecoder::DeliverPs(const PsFrame& frame, bool secondReceiver) {
    if (!frame.Live())
        return;
    if (PsRecordReceiver* receiver = secondReceiver ? receivers_.ps2 : receivers_.ps)
        receiver->OnPsRecord(frame.channel->ps);
}

void TraceDecoder::DeliverSys(const PsFrame& frame) {
    if (!frame.Live())
        return;
    if (SysRecordReceiver* receiver = receivers_.sys)
        receiver->OnSysRecord(frame.channel->sys);
}

// Queues a copy, so one frame can yield several records while the work record is filled again for
// the next. The queue is kept until ClearPending.
void TraceDecoder::QueuePending(const PsFrame& frame) {
    frame.channel->pending.push_back(frame.channel->ps);
}

// Redecoded frames must not move the time base of the running capture, and live ones stop feeding
// it from here once the handover flag is set.
void TraceDecoder::UpdateTimeBase(const PsFrame& frame, uint32_t frameNumber, uint32_t timeStamp) {
    if (frame.Live() && !TheFrameTimeBase.handoverSeen.load(std::memory_order_relaxed))
        UpdateFrameTimeBase(frameNumber, timeStamp);
}

// --- splitter entry functions ---

void OnPSFrame(const uint8_t* typeByte, const uint8_t* data, int length, void* decoder) {
    if (!typeByte || !data || !decoder)
        return;
    static_cast<TraceDecoder*>(decoder)->DecodePSFrame(*typeByte, data, length, DecodeWorkArea::kLive, false,
                                                       true);
}

// Unlike the primary entry, this one drops frames of length 0 before they reach the decoder.
void OnSecondaryPSFrame(const uint8_t* typeByte, const uint8_t* data, int length, void* decoder) {
    if (!typeByte || !data || length == 0 || !decoder)
        return;
    static_cast<TraceDecoder*>(decoder)->DecodeSecondaryPSFrame(*typeByte, data, length,
                                                                DecodeWorkArea::kLive, false);
}

// For errors found outside a frame: ReportError works on a record of its own, so this leaves the
// live work records untouched.
void OnPSErrorText(const std::string& text, void* decoder) {
    if (decoder)
        static_cast<TraceDecoder*>(decoder)->ReportError(text);
}

void OnPSRunEnd(void* decoder) {
    if (decoder)
        static_cast<TraceDecoder*>(decoder)->ClearLiveRecord();
}

void OnSecondaryPSRunEnd(void* decoder) {
    if (decoder)
        static_cast<TraceDecoder*>(decoder)->ClearSecondaryRecord();
}
