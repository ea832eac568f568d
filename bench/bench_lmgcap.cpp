// Lmgcap's extraction: packets per second from a large generated log (PS
// primitives carrying IPv4 packets of 60 to 1,400 bytes, one in eight a
// record no extractor takes), in the stored-record ("LUML") and the
// frame-stored ("LDXP") format, into a pcap and a pcapng capture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "LmgcapProgram.h"
#include "LogBuilder.h"
#include "LumbrixTran.h"
#include "PacketLogFixture.h"
#include "Sap.h"
#include "TempDir.h"

namespace {

constexpr int kRecords = 100000;

std::string Ipv4Packet(std::mt19937& rng, uint16_t id) {
    std::uniform_int_distribution<int> size(60, 1400);
    std::string p(static_cast<size_t>(size(rng)), 'x');
    p[0] = 0x45;
    p[1] = 0;
    p[2] = static_cast<char>(p.size() >> 8);
    p[3] = static_cast<char>(p.size());
    p[4] = static_cast<char>(id >> 8);
    p[5] = static_cast<char>(id);
    p[9] = 17;
    return p;
}

// One generated log per format, written once per process.
const std::string& GeneratedLog(bool frameStored) {
    static TempDir dir("lmgcap-bench");
    static std::map<bool, std::string> logs;
    auto it = logs.find(frameStored);
    if (it != logs.end())
        return it->second;
    LumbrixTran engine;
    FillPacketTestDatabase(engine);
    std::mt19937 rng(7);
    TestLogSegment segment;
    segment.ps.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        const char* message =
            i % 8 == 7 ? "MSG_ID_UNRELATED" : (i % 2 ? "MSG_ID_PS_DATA_IND" : "MSG_ID_PS_DATA_REQ");
        segment.ps.push_back(
            PacketTestRecord(engine, message, PacketPeerBuffer(Ipv4Packet(rng, static_cast<uint16_t>(i)), 8),
                             "", 0, 1000 + static_cast<uint32_t>(i), 134418816000000000ull, frameStored));
    }
    const std::string path = dir.File(frameStored ? "big_ldxp.lmg" : "big_luml.lmg");
    LogBuilderOptions options;
    options.frameStored = frameStored;
    if (!WriteTestLog(engine, path, {segment}, options))
        fprintf(stderr, "could not write %s\n", path.c_str());
    return logs[frameStored] = path;
}

void BM_LmgcapExtract(benchmark::State& state) {
    const bool frameStored = state.range(0) != 0;
    const bool pcapng = state.range(1) != 0;
    const std::string& log = GeneratedLog(frameStored);
    TempDir out("lmgcap-bench-out");
    FILE* quiet = fopen("/dev/null", "w");
    uint64_t packets = 0;
    for (auto _ : state) {
        auto sap = lmgcap::CreateSap("generic");
        sap->SetFlags(pcapng ? lmgcap::kFlagPcapng : 0);
        uint64_t n = 0;
        if (lmgcap::ExtractPackets(log, out.File("out.cap"), *sap, quiet, &n) != lmgcap::ExtractResult::kDone)
            state.SkipWithError("extraction failed");
        packets += n;
    }
    fclose(quiet);
    state.SetItemsProcessed(static_cast<int64_t>(packets));
    state.counters["packets/s"] =
        benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
    state.SetLabel(std::string(frameStored ? "LDXP" : "LUML") + (pcapng ? " pcapng" : " pcap"));
}

BENCHMARK(BM_LmgcapExtract)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
