// The PS frame dispatch and the primitive parsers on hostile frames. The
// first bytes choose the frame type, the decoder's modes (raw dump, re-decode,
// second processor, raw-frame log, container slots) and whether the payload
// starts with a well-formed primitive header whose lengths and slot arrays
// come from the input (so the run-length and container paths are reached);
// the rest is payload. Every delivered record is read in full, and records
// must be consistent: buffers as long as their lengths say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DecodedRecords.h"
#include "PSStatistics.h"
#include "PrimitiveRle.h"
#include "PsFrameBuilder.h"
#include "TargetCapability.h"
#include "TestTargetDb.h"
#include "TraceDecoder.h"

namespace {
volatile uint8_t g_sink;

void Touch(const uint8_t* p, size_t n) {
    if (n > 0 && !p)
        std::abort();
    uint8_t x = 0;
    for (size_t i = 0; i < n; ++i)
        x ^= p[i];
    g_sink = x;
}

void Check(const PS_Trc_Prim& r) {
    Touch(r.localParam.get(), r.localParam ? r.localLen : 0);
    Touch(r.peerMsg.get(), r.peerMsg ? r.peerLen : 0);
    Touch(r.rawFrame.get(), r.rawFrame ? r.rawLength : 0);
    Touch(reinterpret_cast<const uint8_t*>(r.text.data()), r.text.size());
    if ((r.localLen != 0) != (r.localParam != nullptr) || (r.peerLen != 0) != (r.peerMsg != nullptr))
        std::abort();
}

struct Sink : PsRecordReceiver, SysRecordReceiver, InfoTextReceiver {
    void OnPsRecord(const PS_Trc_Prim& r) override { Check(r); }
    void OnSysRecord(const SYS_Trace& r) override { Touch(r.rawFrame.get(), r.rawFrame ? r.rawLength : 0); }
    void OnInfoText(const InfoText& t) override {
        if (t.text.empty())
            std::abort();
    }
};

struct Fixture {
    Fixture() {
        PsFrameBuilder::DeclareHeaders(decl, 10);
        PsFrameBuilder::DeclareHeaders(decl.Secondary(), 10);
        decl.LoadInto(primary, &secondary);
        decoder.SetPrimaryDb(&primary);
        decoder.SetSecondaryDb(&secondary);
        decoder.SetReceivers({&sink, &sink, &sink, &sink, &sink});
        decoder.SetStatistics(&stats);
        decoder.SetCapability(&capability);
        decoder.SetBchsModuleId(0x3E);
        decoder.SetDecodeFilters({{0x10, 1}}, {5});
    }
    TestTargetDb decl;
    TargetTypeDB primary;
    TargetTypeDB secondary;
    PSStatistics stats;
    TargetCapability capability;
    Sink sink;
    TraceDecoder decoder;
};

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// A primitive header of the frame type's form whose lengths and arrays come
// from the input.
Bytes Header(Fixture& f, uint8_t type, const uint8_t* in, size_t& used, size_t size) {
    PsFrameBuilder build(f.primary);
    const char* name = type == 133   ? "tst_log_prim_header_compressed_struct"
                       : type == 132 ? "tst_log_prim_header_cphy_container_struct"
                                     : "tst_log_prim_header_struct";
    const int arrays = type == 133 ? 2 : type == 132 ? 10 : 0;
    const size_t need = 4 + static_cast<size_t>(arrays) * 5;
    if (size < need)
        return {};
    used = need;
    Bytes header = build.Struct(name, {{"time_stamp", 1},
                                       {"src_mod_id", 0x10},
                                       {"dest_mod_id", 0x11},
                                       {"sap_id", 5},
                                       {"msg_id", 0x100},
                                       {"local_len", U16(in)},
                                       {"peer_len", U16(in + 2)}});
    for (int i = 0; i < arrays; ++i) {
        const std::string index = "[" + std::to_string(i) + "]";
        const uint8_t* a = in + 4 + 5 * i;
        build.SetField(header, name, "offset" + index, a[0]);
        build.SetField(header, name, "org_len" + index, U16(a + 1));
        if (type == 132)
            build.SetField(header, name, "cpr_len" + index, U16(a + 3));
    }
    return header;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    static Fixture f;
    const uint8_t type = data[0];
    const uint8_t flags = data[1];
    data += 2;
    size -= 2;

    f.decoder.SetRawDumpMode(flags & 1);
    f.decoder.SetRawFrameLog(flags & 8);
    f.capability.Clear();
    if (flags & 0x10)
        f.capability.Set(TargetCapability::kR5R6CphyContainerStruct);
    if (flags & 0x20)
        f.capability.Set(TargetCapability::kR7CphyContainerStruct);

    Bytes payload;
    if (flags & 0x40) {
        size_t used = 0;
        payload = Header(f, type, data, used, size);
        data += used;
        size -= used;
    }
    payload.insert(payload.end(), data, data + size);
    const int length = static_cast<int>(payload.size());

    if (flags & 4) {
        f.decoder.DecodeSecondaryPSFrame(type, payload.data(), length, DecodeWorkArea::kLive, false);
        Check(f.decoder.SecondaryChannel().ps);
    } else if (flags & 2) {
        const DecodeWorkArea area = flags & 0x80 ? DecodeWorkArea::kReplay : DecodeWorkArea::kViewReadBack;
        f.decoder.ClearPending(area);
        f.decoder.RedecodePSFrame(type, payload.data(), length, area);
        Check(f.decoder.PsWorkRecord(area));
        for (size_t i = 0; i < f.decoder.PendingCount(area); ++i)
            Check(f.decoder.PendingAt(area, i));
    } else {
        f.decoder.DecodePSFrame(type, payload.data(), length, DecodeWorkArea::kLive, false, true);
        Check(f.decoder.PsWorkRecord(DecodeWorkArea::kLive));
    }

    // The run-length code alone, with a capacity from the input.
    static uint8_t out[65536];
    bool ok = false;
    const int capacity = (flags & 0x80) ? 65535 : type * 16;
    const int n = DecompressPrimitiveRLE(payload.data(), out, length, capacity, ok);
    if (n < 0 || n > (capacity + 3) / 4 * 4 || (!ok && n != 0))
        std::abort();
    return 0;
}
