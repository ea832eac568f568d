// Layer-1 frame payloads into the layer-1 decoder in both modes, and every
// stored message decoded again, as the layer-1 store does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "L1RecordingReceivers.h"
#include "L1Statistics.h"
#include "L1TraceDecoder.h"
#include "L1TraceGroupTable.h"
#include "RecordTime.h"
#include "TargetCapability.h"

namespace {

L1TraceArg Arg(uint32_t type, int32_t display, int32_t offset) {
    L1TraceArg a;
    a.type = type;
    a.displayKind = display;
    a.width = 6;
    a.offset = offset;
    return a;
}

// Builds 30 groups of 8 definitions whose lengths, formats and parameter offsets are deliberately
// awkward, so that the payload bytes can reach odd table entries as well as regular ones.
L1TraceGroupTable MakeTable() {
    L1TraceGroupTable t;
    for (int g = 0; g < 30; ++g) {
        L1TraceGroup group;
        group.name = "G";
        group.stringList = {"a", "b"};
        for (int m = 0; m < 8; ++m) {
            L1TraceDef d;
            d.name = "M";
            d.kind = m;
            // m = 0 gives -6, m = 2 gives 0 and m = 7 gives 15.
            d.length = static_cast<int16_t>(m * 3 - 6); // negative lengths too
            // Odd entries put a newline or tab right after a percent sign; even ones end in a
            // percent sign with nothing behind it.
            d.format = m % 2 ? "x %\n%\ty %%\n" : "%%%";
            // Definition m gets m parameters. Offsets start at -2, before the data, and reach 28
            // for the last one of m = 7, past that definition's length of 15.
            for (int a = 0; a < m; ++a)
                d.params.push_back(Arg(static_cast<uint32_t>((a + m + g) % 10), a % 4, a * 5 - 2));
            group.definitions.push_back(d);
        }
        t.groups.push_back(group);
    }
    return t;
}

// Feeds each stored record straight back into the decoder that delivered it, so decoding is
// re-entered from inside a receiver call. The read-back uses its own work area, cleared before and
// after, so pending pieces of one record cannot join the next.
struct Replayer : L1RecordReceiver {
    L1TraceDecoder* decoder = nullptr;
    void OnL1Record(const L1_Trace& r) override {
        if (!r.rawBytes || r.rawLength == 0)
            return;
        decoder->ClearL1Pending(DecodeWorkArea::kViewReadBack);
        decoder->RedecodeL1Message(r.rawBytes.get(), static_cast<int>(r.rawLength),
                                   DecodeWorkArea::kViewReadBack);
        decoder->ClearL1Pending(DecodeWorkArea::kViewReadBack);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const L1TraceGroupTable table = MakeTable();
    if (size < 1)
        return 0;
    // This is a global, so it is put back to 0 before the run returns.
    RecordTimeOverride = 1;
    const uint8_t flags = data[0];
    TargetCapability caps;
    if (flags & 1)
        caps.Set(TargetCapability::kL1Vornak);
    if (flags & 2)
        caps.Set(TargetCapability::kL1Timestamp);
    if (flags & 4)
        caps.Set(TargetCapability::kUl1Timestamp);
    if (flags & 8)
        caps.Set(TargetCapability::kL1TimestampSim1);
    L1Statistics stats;
    FrameTimeBase base;
    base.baseKnown = (flags & 0x20) != 0;
    RecordingL1DecoderReceivers rx;
    rx.SetKeep(false);
    Replayer replayer;
    L1TraceDecoder decoder;
    replayer.decoder = &decoder;
    decoder.SetCapability(&caps);
    decoder.SetStatistics(&stats);
    decoder.SetTimeBase(&base);
    decoder.SetGroupTable(&table);
    L1DecoderReceivers receivers = rx.Receivers();
    // Bit 0x10 both swaps in the replaying receiver and turns on the raw frame log. The swap is
    // made on the local receiver set, so it has to come before SetReceivers.
    if (flags & 0x10)
        receivers.l1 = &replayer;
    decoder.SetReceivers(receivers);
    decoder.SetRawFrameLog((flags & 0x10) != 0);
    // Only the middle channel gets a callback; 0 and 2 keep their default endpoints, so both kinds
    // are present.
    std::vector<L1VirtualChannelEndpoint> channels(3);
    static int sink;
    channels[1] = {[](int, int, const uint8_t*, void*) {}, &sink};
    decoder.SetVirtualChannels(channels);
    // Copy into an exact-size buffer so reads past the payload are caught.
    std::vector<uint8_t> payload(data + 1, data + size);
    // A one-byte input leaves an empty payload, which is still passed on with length 0.
    decoder.OnL1Bytes(payload.data(), static_cast<int>(payload.size()));
    // The payload as one stored message, decoded again.
    decoder.RedecodeL1Message(payload.data(), static_cast<int>(payload.size()), DecodeWorkArea::kReplay);
    // Drops whatever an incomplete message left pending in the replay area.
    decoder.ClearL1Pending(DecodeWorkArea::kReplay);
    RecordTimeOverride = 0;
    return 0;
}
