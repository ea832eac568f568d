// The record reader over long generated files (standard with old and new
// clock and extra values, Tarsk with losses, header-less): every container
// the read fills is reduced to a digest of its text, and the digests must be
// those the reader gave before its jobs became compact (name numbers, calls
// gathered per name, records read in place). A row of the table per file;
// a failing digest names its container.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "RazeTestSupport.h"

using namespace raze_test;
using B = RazeFileBuilder;

namespace {

// A fixed pseudo-random walk: the same records on every run.
class Walk {
public:
    explicit Walk(uint32_t seed) : state_(seed) {}
    uint32_t Next(uint32_t n) {
        // Unsigned arithmetic wraps modulo 2^32, which this generator relies on and which gives
        // the same sequence on every platform.
        state_ = state_ * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps (the lowest just alternates),
        // so the result is taken from bit 8 up. It runs from 0 to n - 1, and n must not be 0.
        return (state_ >> 8) % n;
    }

private:
    uint32_t state_;
};

// The record identifiers the walk draws from: tasks, interrupts (one with a
// database name), calls entered and left mostly in turn, marks, hardware.
std::vector<std::string> NextIds(Walk& w, std::vector<std::string>& open) {
    static const char* const kTasks[] = {"IDLE", "TSKA", "TSKB", "T2"};
    static const char* const kCalls[] = {"fa", "fb", "fc", "fd"};
    static const char* const kHw[] = {"hw1", "hw2"};
    // One draw picks the kind by percentage: 20 tasks, 10 interrupt entries, 10 interrupt exits, 3
    // returns to the task, 22 calls, 23 call exits, 4 marks, 4 hardware starts and 4 ends. Another
    // bound, another order of the tests or one draw more shifts the records after it, and with
    // them the digests.
    const uint32_t pick = w.Next(100);
    if (pick < 20)
        return {B::Task(kTasks[w.Next(4)])};
    // One entry in three is 0x12, which the test's database names; the others are 0x300 to 0x302,
    // past its end code 0x20.
    if (pick < 30)
        return {B::IrqEntry(static_cast<uint16_t>(w.Next(3) == 0 ? 0x12 : 0x300 + w.Next(3)))};
    if (pick < 40)
        return {B::IrqExit()};
    if (pick < 43)
        return {B::BackToTask()};
    if (pick < 65) {
        const std::string name = kCalls[w.Next(4)];
        open.push_back(name);
        return {B::FunctionEntry(name)};
    }
    if (pick < 88) {
        // One exit in eight takes a random name and leaves open as it is, so the reader also meets
        // exits that don't match the innermost call. With nothing open, the draw from eight isn't
        // made.
        if (open.empty() || w.Next(8) == 0)
            return {B::FunctionExit(kCalls[w.Next(4)])};
        const std::string name = open.back();
        open.pop_back();
        return {B::FunctionExit(name)};
    }
    if (pick < 92)
        return {B::SourceMark(w.Next(2) ? "mk1" : "mk2")};
    if (pick < 96)
        return {B::HwStart(kHw[w.Next(2)])};
    return {B::HwEnd(kHw[w.Next(2)])};
}

// Records with counters climbing within frames of 5000 ticks.
template <class Emit> void WalkRecords(uint32_t seed, int count, Emit emit) {
    Walk w(seed);
    std::vector<std::string> open;
    uint32_t counter = 10;
    uint32_t frame = 1;
    for (int i = 0; i < count; ++i) {
        // A step is at most 400 ticks, so one subtraction brings the counter back below 5000: 4900
        // + 300 becomes 200 in the next frame.
        counter += 1 + w.Next(400);
        if (counter >= 5000) {
            counter -= 5000;
            ++frame;
        }
        // emit gets the walk as well: what it draws comes from the same sequence, between the
        // draws for this record and those for the next.
        for (const std::string& id : NextIds(w, open))
            emit(w, id, counter, frame, i);
    }
}

uint64_t Fnv(const std::string& text) {
    // An empty text keeps this starting value, 0x14650fb0739d0383. The table has it where a
    // container stays empty, as for losses outside the Tarsk file.
    uint64_t h = 1469598103934665603ull;
    // As plain char, a byte above 127 could be negative and change the upper bits of h too,
    // depending on the platform.
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string Jobs(const std::vector<McuJob>& jobs) {
    std::ostringstream out;
    // The separators are part of the digest: without them 1 and 23 would read the same as 12 and
    // 3. int{} prints the flags as a number even if their type is a character type.
    for (const McuJob& j : jobs)
        out << static_cast<const std::string&>(j.name) << ' ' << j.start << ' ' << j.end << ' ' << j.frameNo
            << ' ' << j.counter << ' ' << int{j.flags} << '\n';
    return out.str();
}

template <class Map, class Fn> std::string EachOf(const Map& map, Fn fn) {
    std::ostringstream out;
    for (const auto& [key, value] : map)
        out << key << ':' << fn(value) << '\n';
    return out.str();
}

// One digest per container the read fills.
std::map<std::string, uint64_t> Digests(const McuJobList& list) {
    std::map<std::string, uint64_t> d;
    std::ostringstream times;
    times << list.beginTime << ' ' << list.endTime << ' ' << list.idleTime << ' ' << list.size() << ' '
          << list.customJobs.size() << ' ' << list.customJobShown.size() << ' '
          << list.sourceMarkShown.size();
    d["times"] = Fnv(times.str());
    d["jobs"] = Fnv(Jobs(list));
    d["jobCount"] = Fnv(EachOf(list.jobCount, [](int n) { return n; }));
    d["customJobs"] = Fnv(Jobs(list.customJobs));
    d["customJobTime"] = Fnv(EachOf(list.customJobTime, [](uint64_t n) { return n; }));
    d["calls"] = Fnv(EachOf(list.customJobsCS, [](const std::vector<McuJob>& v) { return Jobs(v); }));
    d["openCalls"] = Fnv(EachOf(list.openCustomJobsCS, [](const std::vector<McuJob>& v) { return Jobs(v); }));
    d["hwJobs"] = Fnv(EachOf(list.hwJobs, [](const std::vector<McuJob>& v) { return Jobs(v); }));
    d["marks"] = Fnv(Jobs(list.sourceMarks) + EachOf(list.sourceMarkCount, [](int n) { return n; }));
    std::ostringstream pdi;
    for (const PdiInfo& p : list.pdiInfos)
        pdi << p.name << ' ' << p.lostBytes << ' ' << p.jobIndex << '\n';
    d["losses"] = Fnv(pdi.str());
    std::ostringstream extra;
    for (const ExtraInfo& e : list.extraInfos) {
        extra << e.time << ' ' << static_cast<const std::string&>(e.jobName);
        for (int v : e.values)
            extra << ' ' << v;
        extra << '\n';
    }
    // extraInfoMin is read at the indices of extraInfoMax, so the two must be of one length.
    for (size_t i = 0; i < list.extraInfoMax.size(); ++i)
        extra << list.extraInfoMax[i] << '/' << list.extraInfoMin[i] << ' ';
    d["extra"] = Fnv(extra.str());
    return d;
}

std::string StandardFile(uint32_t flags, uint32_t seed) {
    B b;
    b.Flags(flags).JobSize(20).Item(259, 8);
    // The first value is the step number, which ties a sample to its record; the second is drawn
    // from 0 to 999 and gives the limits something to follow.
    WalkRecords(seed, 6000, [&b](Walk& w, const std::string& id, uint32_t counter, uint32_t frame, int i) {
        b.Record(id, counter, frame, {static_cast<uint32_t>(i), w.Next(1000)});
    });
    return b.Prefixed();
}

std::string TarskFile(uint32_t seed) {
    B b;
    b.Flags(B::kTarsk).JobSize(12).TarskOffsets();
    WalkRecords(seed, 6000, [&b](Walk& w, const std::string& id, uint32_t counter, uint32_t frame, int) {
        // About one record in 200 has a loss of 16 to 79 bytes before it. This draw is made for
        // each record, with or without a loss.
        if (w.Next(200) == 0)
            b.Loss(16 + w.Next(64));
        b.TarskJob(id, counter & 0xFFFF, frame);
    });
    return b.Prefixed();
}

std::string LegacyFile(uint32_t seed) {
    B b;
    // The two values are drawn in a braced list, which C++ evaluates from left to right, so their
    // order is fixed. A record left out draws none.
    WalkRecords(seed, 6000, [&b](Walk& w, const std::string& id, uint32_t counter, uint32_t frame, int) {
        if (id == B::BackToTask())
            return; // not a header-less record
        b.LegacyRecord(id, counter, 5000, false, {w.Next(50), w.Next(50)}, 1, true, frame);
    });
    return b.Legacy();
}

} // namespace

class RazeReadDigestTest : public RazeTest {};

TEST_F(RazeReadDigestTest, GeneratedFilesGiveTheContainersTheReaderGaveBefore) {
    UseDatabase().Enum("Irq_Code_Def_Enum", "Enum_IRQ_TIMER_CODE = 0x12, Enum_IRQ_Code_End = 0x20");
    // Each row has its own seed. The digests hold for the walk, the file builder and the text form
    // together: a change to one of these alters them with the reader untouched.
    const struct {
        const char* file;
        std::string bytes;
        bool legacyNode;
        std::map<std::string, uint64_t> digests;
    } cases[] = {
        {"standard, old clock, interrupts return to the task",
         StandardFile(B::kOldClock | B::kIrqReturnsToTask, 7),
         false,
         {{"calls", 0x177b7e0f41fd6b64ull},
          {"customJobTime", 0xab8c4c75041304e5ull},
          {"customJobs", 0x8752c55b059a37ecull},
          {"extra", 0x898f43122488221eull},
          {"hwJobs", 0x878dcd493cafb2b1ull},
          {"jobCount", 0x14eafd9f255aac9full},
          {"jobs", 0x6fa643c12c760c00ull},
          {"losses", 0x14650fb0739d0383ull},
          {"marks", 0x7fa563f57ca5ff1cull},
          {"openCalls", 0x14650fb0739d0383ull},
          {"times", 0xdaab2d3a9b976f93ull}}},
        {"standard, new clock",
         StandardFile(B::kNewClock, 11),
         false,
         {{"calls", 0xc44b4b55152ad6beull},
          {"customJobTime", 0xac579b73b62dfbabull},
          {"customJobs", 0x4db29762790181efull},
          {"extra", 0x8fd541a5409711a5ull},
          {"hwJobs", 0x358be3f49e54a0baull},
          {"jobCount", 0xa30a1d547d5c4113ull},
          {"jobs", 0x6e5d254504c1e8d1ull},
          {"losses", 0x14650fb0739d0383ull},
          {"marks", 0x6dcf650c5d327e00ull},
          {"openCalls", 0x14650fb0739d0383ull},
          {"times", 0x2d877aedd8529dull}}},
        {"Tarsk with losses",
         TarskFile(13),
         false,
         {{"calls", 0xb18b9b82dde488c3ull},
          {"customJobTime", 0x2394ad4269452636ull},
          {"customJobs", 0x5b6cf545e27a4bc9ull},
          {"extra", 0x748e5fcb65d8f544ull},
          {"hwJobs", 0x5332ee40febc7881ull},
          {"jobCount", 0x6d589310b73287dcull},
          {"jobs", 0xf3a50dea1e7ca151ull},
          {"losses", 0xad4e3c74901ee997ull},
          {"marks", 0x92716d0ac499abbcull},
          {"openCalls", 0x14650fb0739d0383ull},
          {"times", 0x31d96eaa42be0e9dull}}},
        {"header-less",
         LegacyFile(17),
         true,
         {{"calls", 0x91e6ecb193393639ull},
          {"customJobTime", 0x4c42cb4384c6aa85ull},
          {"customJobs", 0xfbd7b13e6d2a8e18ull},
          {"extra", 0xa346cc00e9c23c4aull},
          {"hwJobs", 0x5c3f16c2ab00e613ull},
          {"jobCount", 0xb23ccf57869deab3ull},
          {"jobs", 0xd35563e4f9c29f7aull},
          {"losses", 0x14650fb0739d0383ull},
          {"marks", 0x54b9cc8e819b5b8dull},
          {"openCalls", 0x14650fb0739d0383ull},
          {"times", 0x595ee2e9e3098becull}}},
    };
    for (const auto& c : cases) {
        // The structure stays in the database for whatever is read next, so the header-less row
        // comes last and the others are read without it.
        if (c.legacyNode)
            Database()->Struct("SA_LoggingNode_T", "unsigned int id; unsigned short cnt; unsigned short len; "
                                                   "unsigned int v0; unsigned int frameNo; unsigned int v1");
        list.Clear();
        ASSERT_TRUE(Read(c.bytes)) << c.file << ": " << error;
        // The walk reaches every kind of container.
        EXPECT_GT(list.size(), 1000u) << c.file;
        // The walk uses four call names and two hardware names. Of 6000 steps about 240 are marks
        // (4 in 100), well above the 100 asked for below.
        EXPECT_EQ(list.customJobsCS.size(), 4u) << c.file;
        EXPECT_EQ(list.hwJobs.size(), 2u) << c.file;
        EXPECT_GT(list.sourceMarks.size(), 100u) << c.file;
        const std::map<std::string, uint64_t> got = Digests(list);
        for (const auto& [container, digest] : got) {
            const auto expected = c.digests.find(container);
            // A digest without an entry in the row fails under its own name; expected is end()
            // here and must not be dereferenced.
            if (expected == c.digests.end()) {
                ADD_FAILURE() << c.file << ": " << container;
                continue;
            }
            EXPECT_EQ(digest, expected->second) << c.file << ": " << container;
        }
    }
}
