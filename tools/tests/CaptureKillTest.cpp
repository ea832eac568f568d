// A real capture killed with SIGKILL: a child process captures from the
// simulated target program (a pseudo-terminal, the serial transport, the
// decoders, a log document with its checkpoints) and is killed before any
// save, inside a save or after a save with records behind it. Separate
// processes then read what it left: lumbrix_logdump must read every record it
// finds, find every record the child had stored long enough before the kill,
// agree with Lmg2Txt on what was recovered, and show a prefix of the same
// records when the file is cut anywhere in its tail. The simulated target
// must not outlive the capture.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ConsoleDocHost.h"
#include "DecodedRecords.h"
#include "DocCapture.h"
#include "DumpRecordPrinter.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "RunProgram.h"
#include "SimCapture.h"
#include "TempDir.h"
#include "commModule.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t kKillBound = 120000; // generous bound of every wait (ms)
constexpr int kCheckpointMs = 250;
// A record stored this long before the kill must come back: the checkpoint
// interval and room for the sync and a loaded machine.
constexpr int64_t kOldEnoughMs = kCheckpointMs + 1250;

enum class KillPoint {
    Capturing,      // no save yet
    WritingIndexes, // a save is writing the index blocks
    WritingTables,  // a save has written the index blocks and local times
    AfterSave,      // a save ended, records arrived after it
};

struct Scenario {
    const char* name;
    bool frameStored;
    KillPoint point;
    bool truncate; // also cut the tail of the file at several places
};

// ---------------------------------------------------------------- the child

// Reports of the capturing child, one line each: "file <path>", "map <open
// index map>", "seen <fn>" (a PS primitive frame number the document took),
// "saving", "saved", "error <text>".
class Reporter {
public:
    explicit Reporter(int fd) : fd_(fd) {}
    void Line(const std::string& text) {
        const std::string line = text + "\n";
        [[maybe_unused]] const ssize_t n = ::write(fd_, line.data(), line.size());
    }

private:
    int fd_;
};

// Sees each record after the document took it: prints it into the live
// file (line by line, so a kill loses none) and reports the primitives.
class Observer final : public L1RecordReceiver,
                       public SysRecordReceiver,
                       public PsRecordReceiver,
                       public InfoTextReceiver {
public:
    Observer(FILE* live, Reporter& report) : printer_(live), report_(report) {}
    void OnL1Record(const L1_Trace& r) override { printer_.OnL1Record(r); }
    void OnSysRecord(const SYS_Trace& r) override { printer_.OnSysRecord(r); }
    void OnInfoText(const InfoText& r) override { printer_.OnInfoText(r); }
    void OnPsRecord(const PS_Trc_Prim& r) override {
        printer_.OnPsRecord(r);
        if (r.kind == kPsPrimitive && ++primitives_ % 50 == 0)
            report_.Line("seen " + std::to_string(r.frameNumber));
    }
    uint64_t Primitives() const { return primitives_.load(); }

private:
    DumpRecordPrinter printer_;
    Reporter& report_;
    std::atomic<uint64_t> primitives_{0};
};

// A host that stops the save at the kill point's progress text.
class KillHost : public ConsoleDocHost {
public:
    KillHost(KillPoint point, Reporter& report) : point_(point), report_(report) {}
    void ShowProgress(const std::string& caption, int64_t, int64_t position) override {
        const bool stop =
            (point_ == KillPoint::WritingIndexes && caption == "Saving logging messages ..." &&
             position > 1) ||
            (point_ == KillPoint::WritingTables && caption == "Saving PS logging messages of each module...");
        if (!stop)
            return;
        report_.Line("saving");
        for (;;)
            ::pause(); // the parent kills the process here
    }

private:
    KillPoint point_;
    Reporter& report_;
};

bool WaitForPrimitives(const Observer& o, uint64_t n) {
    // A wait with a deadline on the splitter's progress.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kKillBound);
    while (o.Primitives() < n) {
        if (Clock::now() > deadline)
            return false;
        ::usleep(10000);
    }
    return true;
}

// Waits for the parent's word (a line on the command pipe).
bool WaitForWord(int fd) {
    char c = 0;
    while (c != '\n') {
        if (::read(fd, &c, 1) != 1)
            return false;
    }
    return true;
}

int RunCapture(const Scenario& s, const std::string& folder, Reporter& report, int commands) {
    auto fail = [&](const std::string& why) {
        report.Line("error " + why);
        return 1;
    };
    SimTargetChild target;
    std::string error;
    if (!target.Start(LUMBRIX_SIMTARGET_EXE,
                      {"--db", LUMBRIX_SAMPLE_DB, "--rate", "1M", "--loss-every", "53", "--sys-every", "29"},
                      kKillBound, &error))
        return fail("simulated target: " + error);
    FILE* live = std::fopen((folder + "/live.txt").c_str(), "w");
    if (!live)
        return fail("no live file");
    std::setvbuf(live, nullptr, _IOLBF, 1 << 16);
    KillHost host(s.point, report);
    host.quiet = true;
    host.loggingMode = 1;
    host.loggingState = 3;
    CLumbrixDoc doc(host);
    doc.Container().host.frameStoredLogs = s.frameStored;
    doc.SetCheckpointInterval(kCheckpointMs);
    if (!LoadDatabaseFile(LUMBRIX_SAMPLE_DB, doc.Engine(), &error))
        return fail(error);
    if (!doc.OpenLogFile(1, nullptr, 0))
        return fail("no capture file");
    report.Line("file " + doc.CapturePath());
    report.Line("map " + std::to_string(doc.Container().CurrentIndexMap()));
    doc.Engine().waitTimes.generalAck = kKillBound;
    Observer observer(live, report);
    DocCapture capture(doc);
    capture.SetObserver(&observer, &observer, &observer, &observer);
    if (capture.Connect(target.Port()) != commModule::kRunning)
        return fail("cannot connect");
    int out = 0;
    if (!doc.Engine().SetPrimModFilter(false, &out) || !doc.Engine().generalAckEvent.Wait(kKillBound))
        return fail("no acknowledgement");
    if (!WaitForPrimitives(observer, 100))
        return fail("the stream did not come");
    // The parent says when to save.
    if (s.point != KillPoint::Capturing) {
        if (!WaitForWord(commands))
            return fail("no word to save");
        const std::string saved = folder + "/saved.lmg";
        // Without the info block: written while records arrive it would
        // land on the first records of the next segment (the program's save
        // commands stop the decoding for it; this host cannot).
        doc.SetModifiedFlag(true);
        if (!doc.DoSave(saved, true))
            return fail("the save failed");
        report.Line("file " + saved);
        report.Line("map " + std::to_string(doc.Container().CurrentIndexMap()));
        report.Line("saved");
    }
    for (;;)
        ::pause(); // the parent kills the process
}

// --------------------------------------------------------------- the parent

struct Seen {
    Clock::time_point at;
    uint32_t frame;
};

// The PS primitive lines of a dump, each kept to the fields both storage
// forms keep (a stored record has no frame type, a frame-stored one makes its
// text again when read).
std::vector<std::string> Primitives(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("PS ", 0) != 0 || line.find(" kind=1 ") == std::string::npos)
            continue;
        std::istringstream fields(line.substr(0, line.find(" | ")));
        std::string field, kept;
        while (fields >> field) {
            for (const char* name : {"fn=", "src=", "dst=", "sap=", "msg=", "local=", "peer="})
                if (field.rfind(name, 0) == 0)
                    kept += field + " ";
        }
        out.push_back(kept);
    }
    return out;
}

uint32_t FrameOf(const std::string& kept) {
    return static_cast<uint32_t>(std::strtoul(kept.c_str() + 3, nullptr, 10));
}

// Records of each kind ("L1", "SYS", "PS", "INFO") a dump printed.
std::map<std::string, size_t> Kinds(const std::string& text) {
    std::map<std::string, size_t> n;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        ++n[line.substr(0, line.find(' '))];
    return n;
}

size_t LineCount(const std::string& path) {
    const std::string text = ReadWholeFile(path);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The number in "<n> records logged after its last save were recovered".
long long RecoveredIn(const std::string& text) {
    const size_t at = text.find(" records logged after its last save were recovered");
    if (at == std::string::npos)
        return -1;
    size_t from = at;
    while (from > 0 && std::isdigit(static_cast<unsigned char>(text[from - 1])))
        --from;
    return std::atoll(text.c_str() + from);
}

class CaptureKill : public ::testing::TestWithParam<Scenario> {
protected:
    TempDir dir_;
};

TEST_P(CaptureKill, WhatReachedTheDiskOpensInEveryReader) {
    const Scenario& s = GetParam();
    // Orphans of the child come to this process, which can then wait for them.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int fds[2], words[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(words, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        ::close(words[1]);
        Reporter report(fds[1]);
        ::_exit(RunCapture(s, dir_.Path(), report, words[0]));
    }
    ::close(fds[1]);
    ::close(words[0]);
    bool asked = false;

    // Follow the child's reports until the kill point.
    std::string file, pending;
    int64_t openMap = 0;
    std::vector<Seen> seen;
    bool saved = false, killed = false;
    Clock::time_point savedAt{}, killAt{};
    const auto deadline = Clock::now() + std::chrono::milliseconds(kKillBound);
    while (!killed && Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; !killed && (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            const auto now = Clock::now();
            if (line.rfind("error ", 0) == 0) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
                FAIL() << "the capture failed: " << line;
            } else if (line.rfind("file ", 0) == 0) {
                file = line.substr(5);
            } else if (line.rfind("map ", 0) == 0) {
                openMap = std::atoll(line.c_str() + 4);
            } else if (line.rfind("seen ", 0) == 0) {
                seen.push_back({now, static_cast<uint32_t>(std::strtoul(line.c_str() + 5, nullptr, 10))});
            } else if (line == "saved") {
                saved = true;
                savedAt = now;
            }
            // Two seconds of the stream before a save or the kill, two more
            // after a save.
            const bool streamed = !seen.empty() && now - seen.front().at > std::chrono::seconds(2);
            if (s.point != KillPoint::Capturing && streamed && !asked) {
                asked = ::write(words[1], "save\n", 5) == 5;
                ASSERT_TRUE(asked);
            }
            const bool due = s.point == KillPoint::Capturing ? streamed
                             : s.point == KillPoint::AfterSave
                                 ? saved && now - savedAt > std::chrono::seconds(2)
                                 : line == "saving";
            if (due) {
                ASSERT_EQ(::kill(child, SIGKILL), 0);
                killAt = Clock::now();
                killed = true;
            }
        }
    }
    ::close(fds[0]);
    ::close(words[1]);
    ASSERT_TRUE(killed) << "the kill point never came";
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // The simulated target ends with its capture: once every orphan has
    // ended, this process has no child left.
    const auto orphanDeadline = Clock::now() + std::chrono::seconds(30);
    bool alone = false;
    while (!alone && Clock::now() < orphanDeadline) {
        const pid_t ended = ::waitpid(-1, nullptr, WNOHANG);
        alone = ended < 0 && errno == ECHILD;
        if (ended == 0)
            ::usleep(20000);
    }
    EXPECT_TRUE(alone) << "the simulated target outlived its capture";

    // The file as the kill left it, kept aside: the readers get copies (the
    // document completes a recovered log when it closes it).
    ASSERT_FALSE(file.empty());
    const std::string kept = dir_.File("killed.lmg");
    std::filesystem::copy_file(file, kept);
    const std::string forLmg2Txt = dir_.File("lmg2txt.lmg"), forDump = dir_.File("logdump.lmg");
    std::filesystem::copy_file(kept, forLmg2Txt);
    std::filesystem::copy_file(kept, forDump);

    const ProgramRun converted = RunCommand(
        LUMBRIX_LMG2TXT_EXE,
        {forLmg2Txt, "-l", dir_.File("l1.txt"), "-s", dir_.File("sys.txt"), "-b", dir_.File("basic.txt")},
        dir_.Path());
    const ProgramRun dump = RunCommand(LUMBRIX_LOGDUMP_EXE, {forDump}, dir_.Path());
    ASSERT_EQ(dump.exitCode, 0) << dump.err; // every record it found could be read
    EXPECT_EQ(converted.exitCode, 1) << converted.err;

    // Every primitive found is one the capture stored, in the same order and
    // with the same fields, and every one stored long enough before the kill
    // is found.
    const std::vector<std::string> found = Primitives(dump.out);
    const std::vector<std::string> live = Primitives(ReadWholeFile(dir_.File("live.txt")));
    ASSERT_LE(found.size(), live.size());
    for (size_t i = 0; i < found.size(); ++i)
        ASSERT_EQ(found[i], live[i]) << "primitive " << i;
    uint32_t oldEnough = 0;
    for (const Seen& e : seen)
        if (killAt - e.at >= std::chrono::milliseconds(kOldEnoughMs))
            oldEnough = std::max(oldEnough, e.frame);
    ASSERT_GT(oldEnough, 0u) << "no record was old enough at the kill";
    ASSERT_FALSE(found.empty());
    EXPECT_GE(FrameOf(found.back()), oldEnough)
        << found.size() << " primitives found of " << live.size() << " stored";

    // Both readers say what was recovered, with the same count, and write
    // the same records (the converter a line for each layer-1, system-trace
    // and information record).
    const long long byDump = RecoveredIn(dump.err);
    EXPECT_GT(byDump, 0) << dump.err;
    EXPECT_EQ(RecoveredIn(converted.err), byDump) << converted.err;
    const std::map<std::string, size_t> all = Kinds(dump.out);
    auto lines = [&](const char* name) { return LineCount(dir_.File(name)); };
    EXPECT_EQ(lines("l1.txt"), all.count("L1") ? all.at("L1") : 0);
    EXPECT_EQ(lines("sys.txt"), all.count("SYS") ? all.at("SYS") : 0);
    EXPECT_EQ(lines("basic.txt"), all.count("INFO") ? all.at("INFO") : 0);
    std::printf("%s: %zu of %zu primitives found, %lld records recovered\n", s.name, found.size(),
                live.size(), byDump);

    if (!s.truncate)
        return;
    // The tail behind the open map cut anywhere: each reading is a prefix of
    // the whole one, and reads every record it finds.
    const std::string whole = ReadWholeFile(kept);
    ASSERT_GT(openMap, 0);
    const size_t from = static_cast<size_t>(openMap) + 32;
    ASSERT_LT(from, whole.size());
    size_t previous = 0;
    const int cuts = 6;
    for (int k = 0; k < cuts; ++k) {
        const size_t size = from + (whole.size() - from) * static_cast<size_t>(k) / cuts;
        const std::string cut = dir_.File("cut" + std::to_string(k) + ".lmg");
        ASSERT_TRUE(WriteWholeFile(cut, whole.substr(0, size)));
        const ProgramRun part = RunCommand(LUMBRIX_LOGDUMP_EXE, {cut}, dir_.Path());
        ASSERT_EQ(part.exitCode, 0) << "cut at " << size << ": " << part.err;
        const std::vector<std::string> some = Primitives(part.out);
        ASSERT_GE(some.size(), previous) << "cut at " << size;
        ASSERT_LE(some.size(), found.size());
        for (size_t i = 0; i < some.size(); ++i)
            ASSERT_EQ(some[i], found[i]) << "cut at " << size << ", primitive " << i;
        for (const auto& [kind, n] : Kinds(part.out))
            EXPECT_LE(n, all.count(kind) ? all.at(kind) : 0) << kind << " cut at " << size;
        previous = some.size();
    }
}

INSTANTIATE_TEST_SUITE_P(
    KillPoints, CaptureKill,
    ::testing::Values(Scenario{"BeforeAnySave", true, KillPoint::Capturing, true},
                      Scenario{"BeforeAnySaveStoredRecords", false, KillPoint::Capturing, false},
                      Scenario{"WhileASaveWritesItsIndexes", true, KillPoint::WritingIndexes, false},
                      Scenario{"WhileASaveWritesItsTables", true, KillPoint::WritingTables, false},
                      Scenario{"AfterASaveWithRecordsBehindIt", true, KillPoint::AfterSave, false}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

} // namespace
