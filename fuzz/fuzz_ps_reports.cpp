// The report parser of the PS decoder on hostile report frames. The first
// byte chooses the report type, the second whether the frame is decoded
// live or again from a log and whether the handlers are installed; the rest
// is the payload, laid over the report structures of the test database.
// Every handler and receiver reads what it is given in full.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "PSStatistics.h"
#include "PsFrameBuilder.h"
#include "ReportDecoder.h"
#include "ReportHeaders.h"
#include "ResponseHandlers.h"
#include "TestTargetDb.h"
#include "TraceDecoder.h"

namespace {
// The store is volatile so that the compiler can't drop the reads in Touch as dead code; without
// it, a bad buffer could go unread and unnoticed.
volatile uint8_t g_sink;

// Reads n bytes by folding them into one XOR value. A null pointer is accepted with length 0 and
// aborts with a longer length.
void Touch(const void* data, size_t n) {
    if (n > 0 && !data)
        std::abort();
    const auto* p = static_cast<const uint8_t*>(data);
    uint8_t x = 0;
    for (size_t i = 0; i < n; ++i)
        x ^= p[i];
    g_sink = x;
}
void TouchLength(const uint8_t* data, int32_t length) {
    // The sign is tested before the cast, since -1 would turn into a huge size_t and the loop
    // would run far past the buffer.
    if (length < 0)
        std::abort();
    Touch(data, static_cast<size_t>(length));
}
void TouchString(const std::string& s) {
    Touch(s.data(), s.size());
}

void OnData(int32_t, int32_t length, const uint8_t* data, void*) {
    TouchLength(data, length);
}
void OnSleep(int32_t, int32_t, void*) {}
void OnPacket(int32_t length, const uint8_t* bytes, void*) {
    // The bound comes before the read: 1036 bytes pass, 1037 abort even if the buffer is that
    // long. Four of the handlers installed below share this limit.
    if (length > 1036)
        std::abort();
    TouchLength(bytes, length);
}
void OnRange(void*, uint32_t, uint32_t, uint32_t, uint32_t, const ReportBytes& a, const ReportBytes& b,
             const ReportBytes& c, const ReportBytes& d, int32_t, int32_t) {
    TouchString(a);
    TouchString(b);
    TouchString(c);
    TouchString(d);
}
void OnTokenData(void*, int32_t, const ReportBytes& data) {
    TouchString(data);
}
void OnSoftTracer(void*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, bool) {}
void OnAck(void*, uint16_t) {}
void OnFileSave(void*, int32_t, int32_t, int32_t) {}
void OnCapture(void*, int32_t) {}
void OnQueryAck(void*, int32_t, int32_t, int32_t) {}
void OnBufMonitor(void*, int32_t, int32_t, const std::string& path) {
    if (path.size() > 511)
        std::abort();
    TouchString(path);
}
void OnChannel(int, int length, const uint8_t* buffer, void*) {
    TouchLength(buffer, length);
}

// Takes what the decoder delivers by itself, apart from the handlers. A null buffer is read as
// length 0, so a record with a length but no buffer doesn't abort here.
struct Sink : PsRecordReceiver, SysRecordReceiver, InfoTextReceiver {
    void OnPsRecord(const PS_Trc_Prim& r) override {
        Touch(r.localParam.get(), r.localParam ? r.localLen : 0);
        Touch(r.peerMsg.get(), r.peerMsg ? r.peerLen : 0);
        TouchString(r.text);
    }
    void OnSysRecord(const SYS_Trace&) override {}
    void OnInfoText(const InfoText& t) override { TouchString(t.text); }
};

// The decoder holds pointers to primary, sink and stats, so these are declared before it and
// destroyed after it. The handlers are only prepared here; each input decides whether the decoder
// gets them.
struct Fixture {
    Fixture() {
        PsFrameBuilder::DeclareHeaderTypes(decl);
        DeclareReportHeaders(decl);
        decl.VersionTypedefs("ABCDEF", "SW1");
        decl.LoadInto(primary);
        decoder.SetPrimaryDb(&primary);
        decoder.SetReceivers({&sink, &sink, &sink, &sink, &sink});
        decoder.SetStatistics(&stats);
        decoder.TraceMessages()[1] = TraceMessageDef();
        // The callbacks ignore their context argument, so &sink merely fills the slot in this and
        // the following pairs.
        handlers.memoryReadHandler = {&OnData, &sink};
        handlers.sdDumpReadHandler = {&OnData, &sink};
        handlers.fileTransferHandler = {&OnData, &sink};
        handlers.sleepModeHandler = {&OnSleep, &sink};
        handlers.kdwpHandler = {&OnPacket, &sink};
        handlers.ctiHandler = {&OnPacket, &sink};
        handlers.memoryRangeHandler = {&OnRange, &sink};
        handlers.ubdbHandler = {&OnTokenData, &sink};
        handlers.softTracerHandler = {&OnSoftTracer, &sink};
        handlers.simpleAckHandler = {&OnAck, &sink};
        handlers.razeHeaderHandler = {&OnPacket, &sink};
        handlers.raruConfigHandler = {&OnPacket, &sink};
        handlers.fileSaveHandler = {&OnFileSave, &sink};
        handlers.loopbackHandler = {&OnTokenData, &sink};
        handlers.screenCaptureHandler = {&OnCapture, &sink};
        handlers.queryAckHandler = {&OnQueryAck, &sink};
        handlers.bufMonitorHandler = {&OnBufMonitor, &sink};
        // All four channels lead to the same callback. They are set once and stay in place even
        // for inputs that run without handlers.
        std::vector<VirtualChannelEndpoint> channels(4, VirtualChannelEndpoint{&OnChannel, &sink});
        decoder.SetVirtualChannels(channels);
    }
    TestTargetDb decl;
    TargetTypeDB primary;
    Sink sink;
    PSStatistics stats;
    TraceDecoder decoder;
    ResponseHandlers handlers;
};

// The elements must stay one byte wide, because the choice below uses sizeof as the number of
// entries. With 24 entries, a first byte of 30 gives index 6, type 120.
constexpr uint8_t kTypes[] = {99,  102, 114, 116, 118, 119, 120, 123, 124, 125, 126, 127,
                              128, 130, 131, 136, 144, 145, 146, 147, 152, 155, 156, 157};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first call and kept for later ones, so decoder state can carry over from one
    // input to the next.
    static Fixture f;
    if (size < 2)
        return 0;
    const uint8_t type = kTypes[data[0] % sizeof kTypes];
    const uint8_t mode = data[1];
    const uint8_t* payload = data + 2;
    const int length = static_cast<int>(size - 2);
    // Both branches assign, because the decoder outlives the input and would otherwise keep the
    // previous input's handlers. A mode of 3 decodes again with handlers, 2 decodes live with
    // them.
    if (mode & 2)
        f.decoder.Handlers() = f.handlers;
    else
        f.decoder.Handlers() = {};
    if (mode & 1) {
        // Pending records of an earlier input are dropped before the area is used again.
        f.decoder.ClearPending(DecodeWorkArea::kViewReadBack);
        f.decoder.RedecodePSFrame(type, payload, length, DecodeWorkArea::kViewReadBack);
        const PS_Trc_Prim& r = f.decoder.PsWorkRecord(DecodeWorkArea::kViewReadBack);
        Touch(r.localParam.get(), r.localParam ? r.localLen : 0);
    } else {
        f.decoder.DecodePSFrame(type, payload, length, DecodeWorkArea::kLive, false, true);
    }
    std::vector<uint8_t> out;
    int produced = 0;
    // The run-length decoder also gets the payload directly, whatever the type, so it is reached
    // without a well-formed report around it. The count it reports may not exceed the bytes held
    // in out.
    DecodeMemoryRle(payload, length, out, produced);
    if (produced > static_cast<int>(out.size()))
        std::abort();
    return 0;
}
