#pragma once
// Shared helpers of the report decoder tests: a decoder with its built-in
// report parser over a database with the report structures, recording
// receivers, and a response-handler table whose every entry records its
// calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "PsDecoderTestSupport.h"
#include "PsFrameBuilder.h"
#include "RecordingReceivers.h"
#include "ReportDecoder.h"
#include "ReportHeaders.h"
#include "ResponseHandlers.h"
#include "TestTargetDb.h"
#include "TraceDecoder.h"

// One call of a response handler: numbers and byte arguments in argument
// order, and the context it got.
struct HandlerCall {
    std::string name;
    std::vector<int64_t> values;
    std::vector<Bytes> bytes;
    void* context = nullptr;
};

inline Bytes BytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
inline Bytes BytesOf(const uint8_t* data, int length) {
    return length > 0 ? Bytes(data, data + length) : Bytes();
}

// 32-bit words, little-endian.
inline Bytes LeWords(std::initializer_list<uint32_t> words) {
    Bytes out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return out;
}

class RecordingHandlers {
public:
    std::vector<HandlerCall> calls;

    // Installs every entry with this object as context.
    void InstallAll(ResponseHandlers& h) {
        h.memoryReadHandler = {&Data<kMemoryRead>, this};
        h.sdDumpReadHandler = {&Data<kSdDumpRead>, this};
        h.fileTransferHandler = {&Data<kFileTransfer>, this};
        h.sleepModeHandler = {&SleepMode, this};
        h.kdwpHandler = {&Packet<kKdwp>, this};
        h.ctiHandler = {&Packet<kCti>, this};
        h.memoryRangeHandler = {&MemoryRange, this};
        h.ubdbHandler = {&TokenData<kUbdb>, this};
        h.softTracerHandler = {&SoftTracer, this};
        h.simpleAckHandler = {&SimpleAck, this};
        h.razeHeaderHandler = {&Packet<kRaze>, this};
        h.raruConfigHandler = {&Packet<kRaru>, this};
        h.fileSaveHandler = {&FileSave, this};
        h.loopbackHandler = {&TokenData<kLoopback>, this};
        h.screenCaptureHandler = {&ScreenCapture, this};
        h.queryAckHandler = {&QueryAck, this};
        h.bufMonitorHandler = {&BufMonitor, this};
    }

    // Calls of that handler.
    std::vector<HandlerCall> Named(const std::string& name) const {
        std::vector<HandlerCall> out;
        for (const HandlerCall& c : calls)
            if (c.name == name)
                out.push_back(c);
        return out;
    }

    // A virtual channel's data function recording as "vc".
    static void VirtualChannelData(int channel, int length, const uint8_t* buffer, void* context) {
        Add(context, "vc", {channel, length}, {BytesOf(buffer, length)});
    }

private:
    enum DataKind { kMemoryRead, kSdDumpRead, kFileTransfer };
    enum PacketKind { kKdwp, kCti, kRaze, kRaru };
    enum TokenDataKind { kUbdb, kLoopback };

    static void Add(void* context, const char* name, std::vector<int64_t> values,
                    std::vector<Bytes> bytes = {}) {
        auto* self = static_cast<RecordingHandlers*>(context);
        self->calls.push_back({name, std::move(values), std::move(bytes), context});
    }
    template <int K> static void Data(int32_t token, int32_t length, const uint8_t* data, void* context) {
        static constexpr const char* kNames[] = {"memoryRead", "sdDumpRead", "fileTransfer"};
        Add(context, kNames[K], {token, length}, {BytesOf(data, length)});
    }
    static void SleepMode(int32_t token, int32_t status, void* context) {
        Add(context, "sleepMode", {token, status});
    }
    template <int K> static void Packet(int32_t length, const uint8_t* bytes, void* context) {
        static constexpr const char* kNames[] = {"kdwp", "cti", "razeHeader", "raruConfig"};
        Add(context, kNames[K], {length}, {BytesOf(bytes, length)});
    }
    static void MemoryRange(void* context, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                            const ReportBytes& sys, const ReportBytes& softLa, const ReportBytes& mcu,
                            const ReportBytes& whole, int32_t token, int32_t last) {
        Add(context, "memoryRange", {a, b, c, d, token, last},
            {BytesOf(sys), BytesOf(softLa), BytesOf(mcu), BytesOf(whole)});
    }
    template <int K> static void TokenData(void* context, int32_t token, const ReportBytes& data) {
        Add(context, K == kUbdb ? "ubdb" : "loopback", {token}, {BytesOf(data)});
    }
    static void SoftTracer(void* context, uint32_t t1, uint32_t t2, uint32_t start, uint32_t end,
                           uint32_t current, uint32_t scale, bool wrap) {
        Add(context, "softTracer", {t1, t2, start, end, current, scale, wrap ? 1 : 0});
    }
    static void SimpleAck(void* context, uint16_t token) { Add(context, "simpleAck", {token}); }
    static void FileSave(void* context, int32_t token, int32_t action, int32_t fill) {
        Add(context, "fileSave", {token, action, fill});
    }
    static void ScreenCapture(void* context, int32_t result) { Add(context, "screenCapture", {result}); }
    static void QueryAck(void* context, int32_t token, int32_t type, int32_t code) {
        Add(context, "queryAck", {token, type, code});
    }
    static void BufMonitor(void* context, int32_t token, int32_t ackType, const std::string& path) {
        Add(context, "bufMonitor", {token, ackType}, {BytesOf(path)});
    }
};

// The PS decoder test set-up with the built-in report parser, the report
// structures (ReportHeaders.h) in both databases and every response handler
// installed.
class ReportTest : public PsDecoderTest {
protected:
    ReportTest() {
        DeclareReportHeaders(decl_);
        DeclareReportHeaders(decl_.Secondary());
        EXPECT_TRUE(decl_.LoadInto(primary_, &secondary_));
        decoder_.SetReportParser(&DefaultReportParser());
        handlers_.InstallAll(decoder_.Handlers());
    }

    // A structure filled by field name, then the bytes that follow it.
    Bytes Frame(const std::string& structName, std::initializer_list<std::pair<std::string, int64_t>> values,
                const Bytes& tail = {}) const {
        Bytes out = build_.Struct(structName, values);
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    }
    PS_Trc_Prim& ReadBackRecord() { return decoder_.PsWorkRecord(DecodeWorkArea::kViewReadBack); }

    // Nothing reached a receiver or a handler.
    testing::AssertionResult NothingHappened() const {
        if (out_.Total() != 0)
            return testing::AssertionFailure() << out_.Total() << " records delivered, information lines "
                                               << testing::PrintToString(InfoTexts());
        if (!handlers_.calls.empty())
            return testing::AssertionFailure() << "handler " << handlers_.calls[0].name << " called";
        return testing::AssertionSuccess();
    }

    static Bytes LocalParam(const PS_Trc_Prim& r) { return BytesOf(r.localParam.get(), r.localLen); }
    static Bytes PeerMsg(const PS_Trc_Prim& r) { return BytesOf(r.peerMsg.get(), r.peerLen); }

    RecordingHandlers handlers_;
};

// A decoder over a database declared by the test (for layouts other than
// the standard ones, and for missing structures and fields).
class CustomReportDb {
public:
    explicit CustomReportDb(TraceDecoder& decoder) : decoder_(decoder) {
        PsFrameBuilder::DeclareHeaderTypes(decl);
    }
    // Loads the declarations into the database and hands it to the decoder.
    void Load() {
        EXPECT_TRUE(decl.LoadInto(db));
        decoder_.SetPrimaryDb(&db);
    }
    TestTargetDb decl;
    TargetTypeDB db;

private:
    TraceDecoder& decoder_;
};

// What one live report did over a database whose only report structure is
// `members` as `structName` (none when null), every handler installed and
// one virtual channel.
struct SingleReportRun {
    std::vector<std::string> info; // information lines
    size_t errorRecords = 0;       // kind-7 records
    size_t otherRecords = 0;
    size_t handlerCalls = 0;
};

// The payload: `payloadSize` zero bytes, or what makePayload builds.
using ReportPayloadMaker = Bytes (*)(PsFrameBuilder& build);

inline SingleReportRun DecodeOverStruct(uint8_t type, const char* structName, const char* members,
                                        size_t payloadSize = 64, ReportPayloadMaker makePayload = nullptr) {
    ResetDecoderGlobals();
    TraceDecoder decoder;
    CustomReportDb custom(decoder);
    if (members)
        custom.decl.Struct(structName, members);
    custom.Load();
    RecordingPsDecoderReceivers out;
    decoder.SetReceivers(out.Receivers());
    RecordingHandlers handlers;
    handlers.InstallAll(decoder.Handlers());
    decoder.SetVirtualChannels({VirtualChannelEndpoint{&RecordingHandlers::VirtualChannelData, &handlers}});
    PsFrameBuilder build(custom.db);
    const Bytes payload = makePayload ? makePayload(build) : Bytes(payloadSize, 0);
    decoder.DecodePSFrame(type, payload.data(), static_cast<int>(payload.size()), DecodeWorkArea::kLive,
                          false, true);
    SingleReportRun run;
    for (const InfoText& t : out.info.records)
        run.info.push_back(t.text);
    for (const PS_Trc_Prim& r : out.ps.records)
        ++(r.kind == kPsErrorText ? run.errorRecords : run.otherRecords);
    run.otherRecords += out.ps2.count;
    run.handlerCalls = handlers.calls.size();
    ResetDecoderGlobals();
    return run;
}

// One structure of a report missing (members null) or declared without a
// field, and the one error it gives.
struct MissingFieldCase {
    uint8_t type;
    const char* structName;
    const char* members;
    const char* text;
};

inline void ExpectOnlyError(const MissingFieldCase& c, ReportPayloadMaker makePayload = nullptr) {
    SCOPED_TRACE(c.text);
    const SingleReportRun run = DecodeOverStruct(c.type, c.structName, c.members, 64, makePayload);
    EXPECT_EQ(run.info, std::vector<std::string>{c.text});
    EXPECT_EQ(run.errorRecords, 1u);
    EXPECT_EQ(run.otherRecords, 0u);
    EXPECT_EQ(run.handlerCalls, 0u);
}
