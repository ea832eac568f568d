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
        // PDP contexts and FLC pools to fill.
        decoder.Reset(3, 4);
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
    // The record readers on the same bytes, at slots in and out of range.
    const int32_t slot = data[1] % 70 - 2;
    s->decoder.ReadUas3gStatus(report.data(), report.size());
    s->decoder.ReadSibStatus(report.data(), report.size());
    s->decoder.ReadServCellStatus(report.data(), report.size());
    s->decoder.ReadNeighCellStatus(report.data(), report.size(), slot);
    s->decoder.Read2gNeighCellStatus(report.data(), report.size(), slot);
    s->decoder.ReadCellRStatus(report.data(), report.size(), slot);
    s->decoder.ReadUmtsCell(report.data(), report.size(), slot);
    s->decoder.ReadGsmCell(report.data(), report.size(), slot);
    s->decoder.ReadPsDataStatus(report.data(), report.size(), slot);
    s->decoder.ReadAdmPool(report.data(), report.size(), slot, (data[1] & 1) != 0);
    s->decoder.ReadPlmn(report.data(), report.size(), slot);
    // The lists and the history grow with every report: start again now
    // and then, as engineering mode does.
    static unsigned runs = 0;
    if (++runs % 4096 == 0)
        s->decoder.Reset(3, 4);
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
