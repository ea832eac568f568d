// Self-check of the link layer, end to end:
//  1. moves a block of pseudo-random bytes through the reception ring buffer
//     between a writer and a reader thread, as a transport module and the
//     frame splitter do, and verifies every byte;
//  2. streams a mix of layer-1 and PS frames (with escapes and garbage)
//     through the ring into the frame splitter on its own thread and checks
//     that every frame arrives intact;
//  3. records the same stream as a dump file and replays it through the
//     splitter, checking the frames again;
//  4. starts the simulated target program on a pseudo-terminal, captures
//     from it for a few seconds through the serial transport, the splitter
//     and the decoders into a log document, with engineering mode on (the
//     document's EM decoders fill their 2G, GPRS, 3G and VT value groups, its
//     WiFi decoder its sample rings, BSS list and voice sessions), saves the
//     log in the program folder's "Logs" folder, opens it again and prints
//     what was decoded and where the log is.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ACircularBufEx.h"
#include "AThread.h"
#include "AutomaticNames.h"
#include "ClockedModule.h"
#include "CommonHelpers.h"
#include "ConsoleDocHost.h"
#include "DocCapture.h"
#include "DumpFileBuf.h"
#include "EMInfoDecoder.h"
#include "WiFiEngineerDB.h"
#include "FrameEncoder.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "ModuleThread.h"
#include "ProgramVersion.h"
#include "SimCapture.h"
#include "SimTarget.h"
#include "SimTargetCli.h"
#include "Time.h"
#include "commFrame.h"
#include "commModule.h"

namespace {
class Producer : public AThread {
public:
    Producer(ACircularBufEx& ring, size_t total) : ring_(ring), total_(total) {}
    ~Producer() override { Stop(); }
    void Stop() override { Join(); }
    int Run() override {
        std::vector<unsigned char> chunk(4096);
        uint32_t x = 1;
        for (size_t done = 0; done < total_; done += chunk.size()) {
            for (auto& c : chunk) {
                x = x * 1664525u + 1013904223u;
                c = static_cast<unsigned char>(x >> 24);
                sum += c;
            }
            if (!ring_.Write(chunk.data(), static_cast<int>(chunk.size())))
                return 1;
        }
        return 0;
    }
    uint64_t sum = 0;

private:
    ACircularBufEx& ring_;
    size_t total_;
};

bool RingCheck(size_t megabytes) {
    const size_t total = megabytes << 20;
    ACircularBufEx ring;
    if (!ring.Init(4 * 1024 * 1024, 10)) {
        std::fprintf(stderr, "lumbrix self-check: cannot allocate the ring buffer\n");
        return false;
    }
    Producer producer(ring, total);
    auto t0 = std::chrono::steady_clock::now();
    if (!producer.Start()) {
        std::fprintf(stderr, "lumbrix self-check: cannot start the writer thread\n");
        return false;
    }
    std::vector<unsigned char> buf(1 << 16);
    uint64_t sum = 0;
    size_t got = 0;
    while (got < total) {
        int n = ring.ReadSome(buf.data(), static_cast<int>(buf.size()));
        if (n == 0) {
            SleepMs(1);
            continue;
        }
        for (int i = 0; i < n; ++i)
            sum += buf[static_cast<size_t>(i)];
        got += static_cast<size_t>(n);
    }
    producer.Stop();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const bool ok = producer.ExitCode() == 0 && sum == producer.sum;
    std::printf("ring buffer: %zu MiB between two threads in %.2f s (%.0f MB/s): %s\n", megabytes, secs,
                static_cast<double>(total) / 1e6 / secs, ok ? "OK" : "CHECKSUM MISMATCH");
    return ok;
}

// The frames a target would send: L1 frames and PS frames with bytes that
// need escaping, and some garbage between them.
struct Stream {
    Bytes bytes;
    std::vector<Bytes> l1, ps;
};
Stream MakeStream(int frames) {
    Stream s;
    FrameEncoder enc(1);
    uint32_t x = 7;
    for (int i = 0; i < frames; ++i) {
        Bytes payload(static_cast<size_t>(8 + i % 40));
        for (auto& b : payload) {
            x = x * 1103515245u + 12345u;
            b = static_cast<uint8_t>(x >> 16);
        }
        payload[0] = 0x11; // always something to escape
        if (i % 2 == 0) {
            s.l1.push_back(payload);
            s.bytes = Concat({s.bytes, enc.L1Frame(payload)});
        } else {
            s.ps.push_back(payload);
            s.bytes = Concat({s.bytes, enc.PsFrame(0x60, payload)});
        }
        if (i % 7 == 0)
            s.bytes = Concat({s.bytes, Bytes{0x00, 0x42, 0x13}});
    }
    return s;
}

// Filled on the splitter's thread; the counters tell the main thread how far it got.
struct Received {
    std::vector<Bytes> l1, ps;
    std::atomic<size_t> frames{0};
    std::atomic<int> errors{0};
};
void OnL1(const uint8_t* p, int n, void* ctx) {
    auto* r = static_cast<Received*>(ctx);
    r->l1.emplace_back(p, p + n);
    r->frames++;
}
void OnPs(const uint8_t*, const uint8_t* p, int n, void* ctx) {
    auto* r = static_cast<Received*>(ctx);
    r->ps.emplace_back(p, p + n);
    r->frames++;
}
void OnError(const std::string&, void* ctx) {
    static_cast<Received*>(ctx)->errors++;
}

bool Same(const Stream& s, const Received& r) {
    return r.l1 == s.l1 && r.ps == s.ps && r.errors == 0;
}

bool SplitterCheck(const Stream& s, const std::string& dumpPath) {
    ACircularBufEx ring;
    ring.Init(1 << 20, 10);
    Received live;
    commFrame splitter;
    if (!splitter.Start(&ring, OnL1, OnError, &live, OnPs, OnError, &live, 1, false, false))
        return false;
    ClockedModule module;
    if (module.Start(&ring, true, true, dumpPath, false, 1, 0) != ModuleThread::kOpened) {
        std::fprintf(stderr, "lumbrix self-check: cannot create %s\n", dumpPath.c_str());
        return false;
    }
    const size_t chunk = 1000;
    for (size_t at = 0; at < s.bytes.size(); at += chunk)
        module.Chunk(Bytes(s.bytes.begin() + static_cast<long>(at),
                           s.bytes.begin() + static_cast<long>(std::min(at + chunk, s.bytes.size()))),
                     GetSystemTimeAsFileTime());
    module.CloseDump();
    const size_t expected = s.l1.size() + s.ps.size();
    for (int i = 0; i < 5000 && live.frames < expected; ++i)
        SleepMs(1);
    splitter.Stop();
    const bool liveOk = Same(s, live);
    std::printf("frame splitter: %zu L1 and %zu PS frames through the ring: %s\n", live.l1.size(),
                live.ps.size(), liveOk ? "OK" : "MISMATCH");

    DumpFileBuf dump;
    commFrame replay;
    Received replayed;
    if (!dump.Open(dumpPath, replay.EscapeModeSlot(), 0))
        return false;
    replay.Start(&dump, OnL1, OnError, &replayed, OnPs, OnError, &replayed, 0, false, false);
    for (int i = 0; i < 5000 && !dump.IsEof(); ++i)
        SleepMs(1);
    for (int i = 0; i < 5000 && replayed.frames < expected; ++i)
        SleepMs(1);
    replay.Stop();
    const bool replayOk = Same(s, replayed);
    std::printf("dump replay: %zu L1 and %zu PS frames from %s: %s\n", replayed.l1.size(), replayed.ps.size(),
                dumpPath.c_str(), replayOk ? "OK" : "MISMATCH");
    return liveOk && replayOk;
}
// The simulated target program beside this one.
std::string SimTargetProgram() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (exe.parent_path() / "lumbrix_simtarget").string();
}

// Where the capture of the self-check is kept: "Logs/selfcheck_<n>.lmg" in
// the program folder, the first free n.
std::string SelfCheckLogPath() {
    std::string folder = GetLumbrixFolder();
    if (folder.empty())
        folder = std::filesystem::temp_directory_path().string() + "/";
    folder += "Logs";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string path;
    if (!FindAutomaticLogName(folder + "/selfcheck", path))
        return {};
    return path;
}

// What the document's engineering-mode decoders took from the capture.
struct EmCounts {
    int64_t reports = 0;
    int gsmGroups = 0, gsmFilled = 0, gprsGroups = 0, gprsFilled = 0;
    // The 3G kinds (UAS status onwards, but video telephony) and the VT kinds.
    int64_t reports3g = 0, reportsVt = 0;
    int filled3g = 0, filledVt = 0;
};
EmCounts CountEmReports(const CLumbrixDoc& doc) {
    static const char* const kGsm[] = {
        "RR_EM_CELL_SELECT_PARA_INFO", "RR_EM_CHANNEL_DESCR_INFO", "RR_EM_CTRL_CHANNEL_DESCR_INFO",
        "RR_EM_RACH_CTRL_PARA_INFO", "RR_EM_LAI_INFO", "RR_EM_RADIO_LINK_COUNTER_INFO", "RR_EM_CONTROL_MSG_INFO",
        "RR_EM_SI2Q_INFO_STRUCT_INFO", "RR_EM_MI_INFO_STRUCT_INFO", "CC_EM_CHANNEL_INFO", "CC_EM_CALL_INFO",
        "MM_EM_INFO", "MMRR_EM_PLMN_INFO_STRUCT_INFO"};
    static const char* const kGprs[] = {"RR_EM_BLK_INFO", "RR_EM_TBF_INFO", "RR_EM_GPRS_GENERAL_INFO", "GMM_EM_INFO",
                                        "LLC_EM_INFO"};
    EmCounts counts;
    counts.gsmGroups = static_cast<int>(std::size(kGsm));
    counts.gprsGroups = static_cast<int>(std::size(kGprs));
    auto filled = [&](const char* kind) {
        for (size_t i = 0; i < doc.EmDecoders().Count(); ++i) {
            if (doc.EmDecoders().At(i).KindReportCount(EMInfoDecoder::KindIndex(kind)) > 0)
                return true;
        }
        return false;
    };
    for (size_t i = 0; i < doc.EmDecoders().Count(); ++i)
        counts.reports += doc.EmDecoders().At(i).DecodedReportCount();
    for (const char* kind : kGsm)
        counts.gsmFilled += filled(kind) ? 1 : 0;
    for (const char* kind : kGprs)
        counts.gprsFilled += filled(kind) ? 1 : 0;
    const int first3g = EMInfoDecoder::KindIndex("UAS_3G_GENERAL_STATUS_IND_STRUCT_INFO");
    for (int kind = first3g; kind >= 0 && kind < EMInfoDecoder::kKindCount; ++kind) {
        const bool vt = std::string_view(EMInfoDecoder::KindName(kind)).starts_with("VT_");
        int64_t n = 0;
        for (size_t i = 0; i < doc.EmDecoders().Count(); ++i)
            n += doc.EmDecoders().At(i).KindReportCount(kind);
        (vt ? counts.reportsVt : counts.reports3g) += n;
        (vt ? counts.filledVt : counts.filled3g) += n > 0 ? 1 : 0;
    }
    return counts;
}

// What the document's WiFi decoder took from the target's "[WIFI]" and
// "[VoRTP]" lines and its scan indication.
struct WiFiCounts {
    int64_t wifiLines = 0, voiceLines = 0;
    int32_t signal = 0, rate = 0, states = 0, messageSize = 0, queues = 0, extraQueue = 0;
    size_t bss = 0, sessions = 0, events = 0, packets = 0;
};
WiFiCounts CountWiFi(const CLumbrixDoc& doc) {
    const WiFiEngineerDB& w = doc.WiFiDecoder();
    WiFiCounts c;
    c.wifiLines = w.WiFiLineCount();
    c.voiceLines = w.VoiceLineCount();
    w.Lock();
    c.signal = w.rssiCount;
    c.rate = w.rateCount;
    c.states = std::min({w.macCount, w.psCount, w.radioCount});
    c.messageSize = w.messageSizeCount;
    c.queues = std::min({w.txQueueCount[0], w.txQueueCount[1], w.txQueueCount[2], w.txQueueCount[3]});
    c.extraQueue = w.txQueueExCount;
    c.bss = w.bssList.size();
    c.sessions = w.sessionMap.size();
    c.events = w.eventMap.size();
    for (const auto& [sid, session] : w.sessionMap)
        c.packets += session.ulPackets.size() + session.dlPackets.size();
    w.Unlock();
    return c;
}

bool SimTargetCheck(const char* argv0, double seconds) {
    const std::string database = DefaultSampleDatabasePath(argv0);
    SimTargetChild target;
    std::string error;
    if (!target.Start(SimTargetProgram(), {"--db", database, "--loss-every", "1000"}, 30000, &error)) {
        std::fprintf(stderr, "lumbrix self-check: cannot start the simulated target: %s\n", error.c_str());
        return false;
    }
    const std::string logPath = SelfCheckLogPath();
    if (logPath.empty()) {
        std::fprintf(stderr, "lumbrix self-check: no free log name in the Logs folder\n");
        return false;
    }
    ConsoleDocHost host;
    host.loggingMode = 1;
    host.loggingState = 3;
    CaptureCounts c;
    uint32_t bytes = 0;
    bool acked = false, memoryOk = false, saved = false, emOn = false;
    EmCounts em;
    WiFiCounts wifi;
    double secs = 0;
    {
        // The capture goes into a log document, as the program's does: a new
        // capture file, the records stored as they arrive, saved at the end.
        CLumbrixDoc doc(host);
        if (!LoadDatabaseFile(database, doc.Engine(), &error)) {
            std::fprintf(stderr, "lumbrix self-check: cannot load %s: %s\n", database.c_str(), error.c_str());
            return false;
        }
        doc.ConfigureSims();
        if (!doc.OpenLogFile(1, nullptr, 0)) {
            std::fprintf(stderr, "lumbrix self-check: cannot create the capture file\n");
            return false;
        }
        DocCapture capture(doc);
        if (capture.Connect(target.Port()) != commModule::kRunning) {
            std::fprintf(stderr, "lumbrix self-check: cannot connect to %s\n", target.Port().c_str());
            return false;
        }
        // The module filter is the first command; the target acknowledges it and starts streaming.
        int out = 0;
        const uint64_t t0 = GetTickCount64();
        const bool filterSent = doc.Engine().SetPrimModFilter(false, &out);
        acked = filterSent && doc.Engine().generalAckEvent.Wait(10000) && doc.Engine().ackReturnCode == 1;
        // Engineering mode on: the target reports its state a few times a second.
        emOn = doc.Engine().EnableEmMode(&out);
        std::vector<uint8_t> memory(4096);
        memoryOk = doc.Engine().ReadMemory(0x1000, 4096, 512, memory.data(), false, 0, false, &out);
        for (uint32_t k = 0; memoryOk && k < memory.size(); ++k)
            memoryOk = memory[k] == SimMemoryByte(0x1000 + k);
        SleepMs(static_cast<uint32_t>(seconds * 1000));
        bytes = doc.Engine().Channel(0).ReceivedBytes();
        capture.Disconnect();
        secs = static_cast<double>(GetTickCount64() - t0) / 1000.0;
        c = capture.counts.Counts();
        em = CountEmReports(doc);
        wifi = CountWiFi(doc);
        doc.SetModifiedFlag(true);
        saved = doc.DoSave(logPath, true) && doc.WriteInfoBlock();
    }
    target.Stop();
    std::printf("simulated target on %s: %.1f s, %.1f MB received (%.1f MB/s)\n", target.Port().c_str(), secs,
                bytes / 1e6, bytes / 1e6 / secs);
    std::printf(
        "  decoded: %llu L1 records (%llu loss reports), %llu PS primitives, %llu PS loss indicators, "
        "%llu frame errors, %llu information lines\n",
        static_cast<unsigned long long>(c.l1), static_cast<unsigned long long>(c.l1Lost),
        static_cast<unsigned long long>(c.primitives), static_cast<unsigned long long>(c.psLosses),
        static_cast<unsigned long long>(c.psErrors), static_cast<unsigned long long>(c.info));
    std::printf("  module filter acknowledged: %s; memory read of 4096 bytes: %s\n", acked ? "yes" : "NO",
                memoryOk ? "OK" : "WRONG");
    std::printf("  engineering mode: %s; %lld EM reports decoded, %d of %d 2G groups and %d of %d GPRS groups "
                "filled\n",
                emOn ? "on" : "NOT ENTERED", static_cast<long long>(em.reports), em.gsmFilled, em.gsmGroups,
                em.gprsFilled, em.gprsGroups);
    std::printf("  engineering mode 3G: %lld reports decoded into %d groups; video telephony: %lld reports decoded "
                "into %d groups\n",
                static_cast<long long>(em.reports3g), em.filled3g, static_cast<long long>(em.reportsVt), em.filledVt);

    std::printf("  WiFi: %lld [WIFI] lines and %lld [VoRTP] lines decoded; samples: signal %d, rate %d, states %d, "
                "message size %d, each queue %d, extra queue %d; %zu BSS entries; %zu voice sessions, %zu events, "
                "%zu packets\n",
                static_cast<long long>(wifi.wifiLines), static_cast<long long>(wifi.voiceLines), wifi.signal,
                wifi.rate, wifi.states, wifi.messageSize, wifi.queues, wifi.extraQueue, wifi.bss, wifi.sessions,
                wifi.events, wifi.packets);

    // The saved log, opened again by a document of its own.
    bool reopened = false;
    int64_t l1 = 0, ps = 0;
    if (saved) {
        ConsoleDocHost readerHost;
        CLumbrixDoc reader(readerHost);
        reopened = reader.OnOpenDocument(logPath);
        l1 = reader.Hub().GetL1DB().GetCount();
        ps = reader.Hub().GetPsDB().GetCount();
    }
    const bool logOk = reopened && l1 == static_cast<int64_t>(c.l1) && ps > 0;
    std::printf("  capture log: %s (%lld L1 records, %lld PS records when opened again): %s\n",
                logPath.c_str(), static_cast<long long>(l1), static_cast<long long>(ps),
                logOk ? "OK" : "FAILED");
    const bool emOk = emOn && em.reports > 0 && em.gsmFilled > 0 && em.gprsFilled > 0 && em.reports3g > 0 &&
                      em.reportsVt > 0;
    const bool wifiOk = wifi.wifiLines > 0 && wifi.voiceLines > 0 && wifi.signal > 0 && wifi.rate > 0 &&
                        wifi.states > 0 && wifi.messageSize > 0 && wifi.queues > 0 && wifi.extraQueue > 0 &&
                        wifi.bss > 0 && wifi.sessions > 0 && wifi.events > 0;
    const bool ok =
        acked && memoryOk && c.l1 > 0 && c.primitives > 0 && c.psErrors == 0 && logOk && emOk && wifiOk;
    std::printf("simulated target capture: %s\n", ok ? "OK" : "FAILED");
    return ok;
}

const char* const kUsage = "usage: lumbrix_selfcheck [MEGABYTES [SECONDS]]\n"
                           "  MEGABYTES  bytes moved through the ring buffer, in MiB (default 64)\n"
                           "  SECONDS    length of the capture from the simulated target (default 3)\n"
                           "Checks the link layer end to end and keeps the capture as a log in the\n"
                           "program folder's \"Logs\" folder.\n"
                           "  --help     this text\n"
                           "  --version  the program's version\n";

struct SelfCheckArguments {
    size_t megabytes = 64;
    double seconds = 3.0;
    bool help = false;
};

// False, with the reason in error, for an unknown option or a value that is
// no number.
bool ParseArguments(int argc, char** argv, SelfCheckArguments& args, std::string& error) {
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            args.help = true;
            return true;
        }
        char* end = nullptr;
        if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        }
        if (positional == 0) {
            const unsigned long value = std::strtoul(a.c_str(), &end, 10);
            if (a.empty() || *end) {
                error = "the megabytes are no number: " + a;
                return false;
            }
            args.megabytes = value > 0 && value <= 65536 ? value : 64;
        } else if (positional == 1) {
            const double value = std::strtod(a.c_str(), &end);
            if (a.empty() || *end) {
                error = "the seconds are no number: " + a;
                return false;
            }
            args.seconds = value > 0 && value < 3600 ? value : 3.0;
        } else {
            error = "too many arguments";
            return false;
        }
        ++positional;
    }
    return true;
}

// A folder of this run's own in the temporary folder (mode 0700, a name no
// one can guess beforehand), removed with what it holds.
class PrivateFolder {
public:
    PrivateFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumbrix-selfcheck-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~PrivateFolder() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::string& Path() const { return path_; }
    // Creates the file exclusively (never through a link already there);
    // its path, or "" when it cannot be created.
    std::string CreateFile(const std::string& name) const {
        if (path_.empty())
            return {};
        const std::string file = path_ + "/" + name;
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return {};
        ::close(fd);
        return file;
    }

private:
    std::string path_;
};

} // namespace

int main(int argc, char** argv) {
    if (const StandardOption asked = FindStandardOption(argc, argv); asked != StandardOption::None)
        return AnswerStandardOption(asked, "lumbrix_selfcheck", kUsage);
    SelfCheckArguments args;
    std::string error;
    if (!ParseArguments(argc, argv, args, error)) {
        std::fprintf(stderr, "lumbrix_selfcheck: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (args.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::printf("lumbrix self-check of the link layer\n");
    bool ok = RingCheck(args.megabytes);
    {
        const PrivateFolder scratch;
        const std::string dump = scratch.CreateFile("selfcheck.dmp");
        if (dump.empty()) {
            std::fprintf(stderr, "lumbrix self-check: cannot create a private dump file in %s\n",
                         std::filesystem::temp_directory_path().c_str());
            ok = false;
        } else {
            ok = SplitterCheck(MakeStream(2000), dump) && ok;
        }
    }
    ok = SimTargetCheck(argv[0], args.seconds) && ok;
    std::printf("%s\n", ok ? "all checks passed" : "SELF-CHECK FAILED");
    return ok ? 0 : 1;
}
