// Lmgcap's extraction: packets per second from a large generated log (PS
// primitives carrying IPv4 packets of 60 to 1,400 bytes, one in eight a
// record no extractor takes), in the stored-record ("LUML") and the
// frame-stored ("LDXP") format, into a pcap and a pcapng capture.
//
// The console converters beside tshark (/usr/bin/tshark) on the same log;
// Lmgcap's capture of it is what tshark reads:
//   mode 0: Lmgcap into a pcap             against tshark -r CAP -F pcap -w FILE
//   mode 1: Lmg2Txt -p (full PS dump)       against tshark -r CAP -x >FILE
//   mode 2: Lmg2Txt -p -nobuf (one line)    against tshark -r CAP >FILE
//   mode 3: Lmg2Txt -l -p -s -b (all four)  against tshark -r CAP -x >FILE
// (the log holds PS records only: the other three outputs stay empty).
// Counters: records/s of the converter, packets/s of tshark, and
// tshark_ratio: how many times faster than tshark the converter ran per
// record (tshark's seconds a packet over the converter's seconds a record
// of the log), both in CPU time (user and system: the converter's in this
// process, tshark's as a child), so that a loaded machine still compares
// them fairly; the converters run on one thread. The case is skipped where
// tshark is missing.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Lmg2TxtProgram.h"
#include "LmgcapProgram.h"
#include "LogBuilder.h"
#include "LumbrixTran.h"
#include "PacketLogFixture.h"
#include "PsTextWriter.h"
#include "QuietStdout.h"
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

constexpr const char* kTshark = "/usr/bin/tshark";

// Lmgcap's pcap of the generated log, made once per format.
struct LmgcapCapture {
    std::string path;
    uint64_t packets = 0;
};

const LmgcapCapture& Capture(bool frameStored) {
    static TempDir dir("lmgcap-bench-capture");
    static std::map<bool, LmgcapCapture> captures;
    auto it = captures.find(frameStored);
    if (it != captures.end())
        return it->second;
    LmgcapCapture capture;
    capture.path = dir.File(frameStored ? "ldxp.cap" : "luml.cap");
    auto sap = lmgcap::CreateSap("generic");
    FILE* quiet = fopen("/dev/null", "w");
    // A failed extraction leaves no packets: the benchmark then says so.
    if (lmgcap::ExtractPackets(GeneratedLog(frameStored), capture.path, *sap, quiet, &capture.packets) !=
        lmgcap::ExtractResult::kDone)
        capture.packets = 0;
    fclose(quiet);
    return captures[frameStored] = capture;
}

double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double OwnCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The CPU seconds (user and system) of the command's processes; -1 when it
// failed.
double CpuSecondsOf(const std::string& command) {
    const double before = ChildrenCpuSeconds();
    const int status = std::system(command.c_str());
    return status == 0 ? ChildrenCpuSeconds() - before : -1;
}

void BM_ConverterAgainstTshark(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const bool frameStored = state.range(1) != 0;
    static const char* const kLabels[] = {"Lmgcap pcap", "Lmg2Txt -p", "Lmg2Txt -p -nobuf", "Lmg2Txt all four"};
    state.SetLabel(std::string(kLabels[mode]) + (frameStored ? " LDXP" : " LUML"));
    if (access(kTshark, X_OK) != 0) {
        state.SkipWithError("tshark is not installed");
        return;
    }
    const std::string& log = GeneratedLog(frameStored);
    const LmgcapCapture& capture = Capture(frameStored);
    if (capture.packets == 0) {
        state.SkipWithError("lmgcap made no capture for tshark to read");
        return;
    }
    TempDir out("lumbrix-tshark-bench-out");
    const std::string ps = out.File("out.ps.txt");
    std::vector<std::string> args{"Lmg2Txt", log};
    if (mode == 3)
        args.insert(args.end(), {"-l", out.File("out.l1.txt"), "-s", out.File("out.sys.txt"), "-b",
                                 out.File("out.basic.txt")});
    args.insert(args.end(), {"-p", ps});
    if (mode == 2)
        args.push_back("-nobuf");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    FILE* quiet = std::fopen("/dev/null", "w");
    double ours = 0;
    for (auto _ : state) {
        const double start = OwnCpuSeconds();
        if (mode == 0) {
            auto sap = lmgcap::CreateSap("generic");
            if (lmgcap::ExtractPackets(log, out.File("out.cap"), *sap, quiet) != lmgcap::ExtractResult::kDone)
                state.SkipWithError("extraction failed");
        } else {
            QuietStdout silence;
            if (RunLmg2Txt(static_cast<int>(argv.size()), argv.data(), ConverterHooks()) != kExitConverted)
                state.SkipWithError("conversion failed");
        }
        ours += OwnCpuSeconds() - start;
    }
    std::fclose(quiet);
    if (state.error_occurred())
        return; // a failed run of ours is not compared
    // tshark writes into a file of the same folder, as the converters do.
    static const char* const kTsharkArgs[] = {" -F pcap -w ", " -x >", " >", " -x >"};
    const double theirs = CpuSecondsOf(std::string(kTshark) + " -r " + capture.path + kTsharkArgs[mode] +
                                       out.File("tshark.out") + " 2>/dev/null");
    if (theirs < 0) {
        state.SkipWithError("tshark failed");
        return;
    }
    const double oursPerRecord = ours / static_cast<double>(state.iterations() * kRecords);
    const double theirsPerPacket = theirs / static_cast<double>(capture.packets);
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["cpu_records/s"] = static_cast<double>(state.iterations() * kRecords) / ours;
    state.counters["tshark_packets/s"] = static_cast<double>(capture.packets) / theirs;
    state.counters["tshark_ratio"] = theirsPerPacket / oursPerRecord;
}

BENCHMARK(BM_ConverterAgainstTshark)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
