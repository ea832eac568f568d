// The engineering-mode decoder on hostile reports over the engineering-mode
// types of the sample target database. Input: one byte choosing the kind
// (dispatch order; 255: a value without a name), one byte of spare header
// space, then the report bytes. The decoder must stay within the report's
// bytes (ASan) and a report of another SIM's module must change nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "EMInfoDecoder.h"
#include "EmReportBuilder.h"
#include "TestTargetDb.h"

namespace {
struct Setup {
    Setup() {
        DeclareEmReportTypes(decl);
        decl.LoadInto(db);
        decoder.SetSourceModules(0, {10});
        decoder.SetDatabase(&db);
        other.SetSourceModules(1, {20});
        other.SetDatabase(&db);
    }
    TestTargetDb decl;
    TargetTypeDB db;
    EMInfoDecoder decoder;
    EMInfoDecoder other;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup* s = new Setup;
    if (size < 2)
        return 0;
    EmReportBuilder builder(s->db);
    const int kind = data[0] == 255 ? -1 : data[0] % EMInfoDecoder::kKindCount;
    const uint32_t emInfo = kind < 0 ? 5000u : builder.KindValue(EMInfoDecoder::KindName(kind));
    std::vector<uint8_t> report(data + 2, data + std::min<size_t>(size, 60000));
    // The peer buffer is a heap block of its own size: a read past it is seen.
    const PS_Trc_Prim record = builder.Wrap(emInfo, report, 10, data[1], data[1], data[1] * 1000ull);
    s->decoder.Dispatch(record);
    s->decoder.ReadPdpContext(report.data(), report.size(), data[1] % 8);
    s->decoder.ReadDataSpeed(report.data(), report.size(), data[1] % 8);
    const EmValueGroups before = s->other.CopyGroups();
    s->other.Dispatch(record);
    if (!(s->other.CopyGroups() == before) || s->other.DecodedReportCount() != 0)
        std::abort();
    // The raw record: its buffers cut short at any length.
    PS_Trc_Prim cut = builder.Wrap(emInfo, report, 10, data[1]);
    const std::vector<uint8_t> peer(cut.peerMsg.get(), cut.peerMsg.get() + cut.peerLen);
    cut.SetPeerMsg(peer.data(), static_cast<uint16_t>(data[1] % (peer.size() + 1)));
    s->decoder.Dispatch(cut);
    return 0;
}
