// The frame splitter on hostile byte streams. The first bytes choose the
// splitter's modes, the target's feature flags and how the stream is cut
// into reads; the rest is the stream. Every delivered payload is read in full
// (the sanitizers catch a pointer or length past the splitter's buffers) and
// the run must consume the whole stream and end.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FrameEncoder.h"
#include "L1Statistics.h"
#include "PSStatistics.h"
#include "TargetCapability.h"
#include "commFrame.h"

namespace {
volatile uint8_t g_sink;

void Touch(const uint8_t* p, int n, int limit) {
    if (n < 0 || n > limit || (n > 0 && !p))
        std::abort();
    uint8_t x = 0;
    for (int i = 0; i < n; ++i)
        x ^= p[i];
    g_sink = x;
}
void OnL1(const uint8_t* p, int n, void*) {
    Touch(p, n, commFrame::kMaxL1Length);
}
void OnPs(const uint8_t* type, const uint8_t* p, int n, void*) {
    Touch(type, 1, 1);
    Touch(p, n, commFrame::kPayloadBufferSize);
}
void OnAsm(const uint8_t* p, int n, void*) {
    if (n != 7 && n != 11)
        std::abort();
    Touch(p, n, 11);
}
void OnText(const std::string& text, void*) {
    if (text.empty())
        std::abort();
}
void OnAsmError(int code, void*) {
    if (code < 0x100 || code > 0x1FF)
        std::abort();
}
void OnFull(int which, void*) {
    if (which != 0 && which != 1)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    static std::FILE* rawFile = std::fopen("/dev/null", "wb");
    static L1Statistics l1Stats;
    static PSStatistics psStats;

    const uint8_t modes = data[0];
    const uint8_t flags = data[1];
    // Chunks of at least 4 bytes while bus-monitor detection is on: shorter
    // ones make the look-ahead wait 10 ms between reads, as it would on a
    // live link.
    const int chunk = ((flags & 0x08) ? 4 : 1) + data[2] % 64 + (data[3] & 0x80 ? 4096 : 0);
    TargetCapability capability;
    if (flags & 0x01)
        capability.Set(TargetCapability::kL1NoCheckSumEnabled);
    if (flags & 0x02)
        capability.Set(TargetCapability::kPsNoCheckSumEnabled);
    if (flags & 0x04)
        capability.Set(TargetCapability::kTarskEnabled);

    commFrame frame;
    frame.SetCapability(&capability);
    frame.SetStatistics(&l1Stats, &psStats);
    frame.SetChecksumMode(static_cast<uint8_t>(1 + (modes >> 2) % 3));
    frame.SetPayloadEscapeMode(static_cast<uint8_t>(1 + ((modes >> 4) & 1)));
    frame.SetAsmOutputs((flags & 0x08) != 0, &OnAsm, &OnAsmError, nullptr, rawFile,
                        (flags & 0x10) ? rawFile : nullptr, &OnFull, nullptr);
    FrameStreamSource source(Bytes(data + 4, data + size), {chunk});
    source.SetOnEnd([&frame] { frame.RequestStop(); });
    if (!frame.Setup(&source, &OnL1, &OnText, nullptr, (flags & 0x20) ? nullptr : &OnPs, &OnText, nullptr,
                     static_cast<uint8_t>(modes & 3), (flags & 0x40) != 0, (flags & 0x80) != 0))
        std::abort();
    frame.Run();
    if (source.Position() != size - 4)
        std::abort(); // the run ended before the stream did
    return 0;
}
