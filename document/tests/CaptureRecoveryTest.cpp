// A capture that ends without a save: what its checkpoints wrote brings the
// records of the open segment back when the log is opened, and nothing a
// checkpoint writes changes what a saved log holds.
//
// A "crash" here is a copy of the log file as the disk holds it while the
// capturing document still runs: what sits in its buffers is lost, as it is
// when the process is killed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "CaptureCheckpoint.h"
#include "CaptureRecovery.h"
#include "CheckpointBlock.h"
#include "ConverterLogFixture.h"
#include "DecodedRecords.h"
#include "DocTestSupport.h"
#include "LogTestSupport.h"
#include "LumbrixDoc.h"
#include "RecordIndexFormat.h"
#include "RegData.h"

namespace {

class RecoveryHost : public LumbrixDocHost {
public:
    RegData settings;
    int loggingMode = 1;
    std::vector<std::string> messages;
    RegData& Settings() override { return settings; }
    int LoggingMode() const override { return loggingMode; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void SetMainWindowText(const std::string&) override {}
};

InfoText NumberedInfo(uint32_t i) {
    InfoText t;
    t.time = 5000 + i;
    t.text = "info " + std::to_string(i);
    return t;
}

SYS_Trace NumberedSys(uint32_t i) {
    SYS_Trace r;
    r.frameNumber = i;
    r.time = 7000 + i;
    r.text = "sys " + std::to_string(i);
    return r;
}

// A capture checkpointed before any save and one saved before.
struct SavedCase {
    const char* name;
    uint32_t saved; // records saved before the checkpoints (0: never saved)
};
constexpr SavedCase kSavedCases[] = {{"never saved", 0}, {"saved before", 7}};

class CaptureRecoveryTest : public LogTest {
protected:
    // A capture document with checkpoints on request only.
    std::unique_ptr<CLumbrixDoc> Capture(const std::string& path) { return Capture(path, NewSampleDoc(host)); }
    std::unique_ptr<CLumbrixDoc> Capture(const std::string& path, std::unique_ptr<CLumbrixDoc> doc) {
        doc->SetCheckpointInterval(0);
        EXPECT_TRUE(doc->StartCapture(1, path)) << doc->Container().LastError();
        return doc;
    }
    // PS records first .. first + n - 1, a system trace and an information
    // line with each third.
    void Feed(CLumbrixDoc& doc, uint32_t first, uint32_t n) {
        for (uint32_t i = first; i < first + n; ++i) {
            doc.Intake().OnPsRecord(NumberedPs(i));
            if (i % 3 == 0) {
                doc.Intake().OnSysRecord(NumberedSys(i / 3));
                doc.Intake().FirstInfo().OnInfoText(NumberedInfo(i / 3));
            }
        }
    }
    // Records 0 .. saved - 1 fed and saved as a segment of their own (none
    // for 0).
    void SaveFirst(CLumbrixDoc& doc, uint32_t saved) {
        if (saved == 0)
            return;
        Feed(doc, 0, saved);
        ASSERT_TRUE(doc.SaveCaptureSegment());
        ASSERT_TRUE(doc.WriteInfoBlock());
    }
    // The log as the disk holds it now.
    std::string Crash(const std::string& path, const std::string& name) {
        const std::string copy = dir.File(name);
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        return copy;
    }
    struct Opened {
        bool ok = false;
        int64_t ps = 0, sys = 0, info = 0, recovered = 0;
        std::vector<std::string> messages;
    };
    // Opens path in a document of its own (logging mode 0) and checks every
    // record it holds against the numbered ones fed.
    Opened Open(const std::string& path) {
        RecoveryHost reader;
        reader.loggingMode = 0;
        auto doc = NewSampleDoc(reader);
        return Open(*doc, reader, path);
    }
    // The same with a document that opened other logs before.
    Opened Open(CLumbrixDoc& doc, RecoveryHost& reader, const std::string& path) {
        reader.messages.clear();
        Opened o;
        o.ok = doc.OnOpenDocument(path);
        o.messages = reader.messages;
        if (!o.ok)
            return o;
        LoggingDB& hub = doc.Hub();
        o.ps = hub.GetPsDB().GetCount();
        o.sys = hub.GetSysDB().GetCount();
        o.info = hub.GetInfoDB().GetCount();
        o.recovered = doc.RecoveredRecordCount();
        for (int64_t i = 0; i < o.ps; ++i) {
            PS_Trc_Prim r;
            EXPECT_TRUE(hub.GetPsDB().GetRecord(i, r, false)) << "PS " << i;
            EXPECT_EQ(r.text, NumberedPs(static_cast<uint32_t>(i)).text);
        }
        for (int64_t i = 0; i < o.sys; ++i) {
            SYS_Trace r;
            EXPECT_TRUE(hub.GetSysDB().GetRecord(i, r, false)) << "SYS " << i;
            EXPECT_EQ(r.text, NumberedSys(static_cast<uint32_t>(i)).text);
        }
        for (int64_t i = 0; i < o.info; ++i) {
            InfoText t;
            EXPECT_TRUE(hub.GetInfoDB().GetRecord(i, t));
            EXPECT_EQ(t.text, NumberedInfo(static_cast<uint32_t>(i)).text);
        }
        return o;
    }

    RecoveryHost host;
};

// Before any save and after a save with records behind it: the records of the
// checkpoints come back, those after the last checkpoint may not.
TEST_F(CaptureRecoveryTest, AKilledCaptureOpensWithTheRecordsItsCheckpointsWrote) {
    for (const SavedCase c : kSavedCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".lmg");
        auto doc = Capture(path);
        SaveFirst(*doc, c.saved);
        Feed(*doc, c.saved, 10);
        ASSERT_TRUE(doc->WriteCheckpoint());
        Feed(*doc, c.saved + 10, 5);
        ASSERT_TRUE(doc->WriteCheckpoint());
        // Nothing new: no block.
        ASSERT_TRUE(doc->WriteCheckpoint());
        Feed(*doc, c.saved + 15, 4); // never checkpointed
        const std::string crashed = Crash(path, std::string(c.name) + "-crash.lmg");
        doc.reset();

        const Opened o = Open(crashed);
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.ps, c.saved + 15);
        const uint32_t recoveredPs = 15;
        const uint32_t sysAndInfo = (c.saved + 15 + 2) / 3 - (c.saved + 2) / 3;
        EXPECT_EQ(o.recovered, recoveredPs + sysAndInfo);
        EXPECT_EQ(o.sys, (c.saved + 15 + 2) / 3);
        EXPECT_EQ(o.info, (c.saved + 15 + 2) / 3);
        EXPECT_EQ(o.messages, std::vector<std::string>{CLumbrixDoc::RecoveredText(o.recovered)});
    }
}

// A log captured with checkpoints and saved is the log it was without them,
// for the readers that know nothing of checkpoints as well.
TEST_F(CaptureRecoveryTest, CheckpointsLeaveASavedLogAsItWas) {
    const std::string path = dir.File("saved.lmg");
    {
        auto doc = Capture(path);
        Feed(*doc, 0, 6);
        ASSERT_TRUE(doc->WriteCheckpoint());
        ASSERT_TRUE(doc->SaveCaptureSegment());
        Feed(*doc, 6, 6);
        ASSERT_TRUE(doc->WriteCheckpoint());
        Feed(*doc, 12, 3);
        ASSERT_TRUE(doc->WriteCheckpoint());
        doc->MarkSaved(path); // a saved log: the closing saves the open segment
    }
    LogReader older;
    ASSERT_TRUE(older.Open(path)) << older.container.LastError();
    EXPECT_EQ(older.hub.GetPsDB().GetCount(), 15);
    const Opened o = Open(path);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.ps, 15);
    EXPECT_EQ(o.recovered, 0);
    EXPECT_TRUE(o.messages.empty()) << testing::PrintToString(o.messages);
}

// A reader that knows nothing of checkpoints opens a killed capture with its
// saved segments, as it did before checkpoints existed.
TEST_F(CaptureRecoveryTest, AnOlderReaderOpensAKilledCaptureWithItsSavedSegments) {
    const std::string path = dir.File("older.lmg");
    auto doc = Capture(path);
    Feed(*doc, 0, 4);
    ASSERT_TRUE(doc->SaveCaptureSegment());
    Feed(*doc, 4, 9);
    ASSERT_TRUE(doc->WriteCheckpoint());
    const std::string crashed = Crash(path, "older-crash.lmg");
    LogReader older;
    ASSERT_TRUE(older.Open(crashed)) << older.container.LastError();
    EXPECT_EQ(older.hub.GetPsDB().GetCount(), 4);
}

// A save that a kill cut short has filled some index slots of the open map
// (and perhaps appended part of its sections) but not yet the fourth slot:
// the segment is still the open one and comes back from its checkpoints.
TEST_F(CaptureRecoveryTest, ASaveCutShortLeavesTheSegmentOpen) {
    const std::string path = dir.File("cut.lmg");
    auto doc = Capture(path);
    Feed(*doc, 0, 5);
    ASSERT_TRUE(doc->SaveCaptureSegment());
    Feed(*doc, 5, 8);
    ASSERT_TRUE(doc->WriteCheckpoint());
    const int64_t map = doc->Container().CurrentIndexMap();
    const std::string crashed = Crash(path, "cut-crash.lmg");
    doc.reset();
    const std::vector<uint8_t> base = FileBytes(crashed);
    struct Case {
        const char* name;
        bool slots[3]; // index slots the save had filled
    };
    const Case cases[] = {
        {"layer-1 block written", {true, false, false}},
        {"two blocks written", {true, true, false}},
        {"every block written", {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = base;
        // The save's blocks behind the records: empty ones will do.
        const uint64_t at = bytes.size();
        for (int i = 0; i < 3; ++i) {
            if (c.slots[i]) {
                ByteWriter w(&bytes);
                w.U32(kEmptyIndexBlock);
                StoreLe64(bytes.data() + map + 8 * i, at + 4 * i);
            }
        }
        WriteFileBytes(crashed, bytes);
        const Opened o = Open(crashed);
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.ps, 13);
        EXPECT_GT(o.recovered, 0);
    }
}

// A document with the small database of the converters' tests. Opening a log
// reads the database block it begins with; with the sample database that is
// most of what an open costs, and the records do not depend on it.
std::unique_ptr<CLumbrixDoc> NewSmallDatabaseDoc(LumbrixDocHost& host) {
    auto doc = std::make_unique<CLumbrixDoc>(host);
    FillFixtureDatabase(doc->Engine());
    doc->Container().host.frameStoredLogs = false;
    return doc;
}

// Truncated at any byte behind its saved part, a killed capture opens with a
// prefix of its records, never a record cut short, and with more records the
// more of the file there is. The log carries a small database, as every cut
// opens it again.
TEST_F(CaptureRecoveryTest, TruncatingTheTailAnywhereNeverShowsAPartialRecord) {
    const std::string path = dir.File("tail.lmg");
    auto doc = Capture(path, NewSmallDatabaseDoc(host));
    Feed(*doc, 0, 3);
    ASSERT_TRUE(doc->SaveCaptureSegment());
    ASSERT_TRUE(doc->WriteInfoBlock());
    const int64_t map = doc->Container().CurrentIndexMap();
    for (uint32_t k = 0; k < 3; ++k) {
        Feed(*doc, 3 + 2 * k, 2);
        ASSERT_TRUE(doc->WriteCheckpoint());
    }
    const std::vector<uint8_t> whole = FileBytes(Crash(path, "tail-whole.lmg"));
    doc.reset();
    const std::string cut = dir.File("tail-cut.lmg");
    RecoveryHost reader;
    reader.loggingMode = 0;
    auto opener = NewSmallDatabaseDoc(reader);
    int64_t previous = -1;
    for (size_t size = static_cast<size_t>(map) + 32; size <= whole.size(); ++size) {
        WriteFileBytes(cut, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)));
        const Opened o = Open(*opener, reader, cut);
        ASSERT_TRUE(o.ok) << size;
        ASSERT_GE(o.ps, 3) << size;
        ASSERT_GE(o.ps, previous) << size;
        previous = o.ps;
        if (HasFailure())
            FAIL() << "at size " << size;
    }
    EXPECT_EQ(previous, 9);
}

// A spoiled block: the newest one is replaced by the one before it; one in the
// middle of the chain leaves nothing to join to the saved records.
TEST_F(CaptureRecoveryTest, ASpoiledBlockEndsWhatCanBeRecovered) {
    const std::string path = dir.File("spoiled.lmg");
    auto doc = Capture(path);
    for (uint32_t k = 0; k < 3; ++k) {
        Feed(*doc, 4 * k, 4);
        ASSERT_TRUE(doc->WriteCheckpoint());
    }
    const std::string crashed = Crash(path, "spoiled-crash.lmg");
    doc.reset();
    const std::vector<uint8_t> base = FileBytes(crashed);
    // The blocks, found by their tag.
    std::vector<size_t> tags;
    for (size_t i = 0; i + kCheckpointTagSize <= base.size(); ++i)
        if (std::memcmp(base.data() + i, kCheckpointTag, kCheckpointTagSize) == 0)
            tags.push_back(i);
    ASSERT_EQ(tags.size(), 3u);
    struct Case {
        const char* name;
        size_t block;
        int64_t records;
    };
    for (const Case& c : {Case{"newest", 2, 8}, Case{"middle", 1, 0}, Case{"first", 0, 0}}) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = base;
        bytes[tags[c.block] + 30] ^= 0x40;
        WriteFileBytes(crashed, bytes);
        const Opened o = Open(crashed);
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.ps, c.records);
        EXPECT_EQ(o.messages.size(), 1u);
    }
}

// The document's tables, the information records and a shift of the local
// time between two checkpoints come back with the records.
TEST_F(CaptureRecoveryTest, TablesInformationAndShiftedTimesComeBack) {
    const std::string path = dir.File("tables.lmg");
    auto doc = Capture(path);
    doc->PsModules().AddModule(5, nullptr, 5, "MOD_FIVE");
    for (uint32_t i = 0; i < 4; ++i) {
        doc->Intake().OnPsRecord(NumberedPs(i));
        doc->PsModules().AddMessage(5, static_cast<int32_t>(i));
        doc->RecordIndexes().Append(static_cast<int32_t>(100 + i), static_cast<int32_t>(i));
        doc->MscIndex().AddEntry(static_cast<int32_t>(i), 5, 6);
    }
    doc->Intake().FirstInfo().OnInfoText(NumberedInfo(0));
    ASSERT_TRUE(doc->WriteCheckpoint());
    doc->AdjustLocalTime(1000);
    doc->Intake().OnPsRecord(NumberedPs(4));
    doc->PsModules().AddMessage(5, 4);
    doc->Intake().FirstInfo().OnInfoText(NumberedInfo(1));
    ASSERT_TRUE(doc->WriteCheckpoint());
    const std::string crashed = Crash(path, "tables-crash.lmg");
    doc.reset();

    RecoveryHost reader;
    reader.loggingMode = 0;
    auto opened = NewSampleDoc(reader);
    ASSERT_TRUE(opened->OnOpenDocument(crashed));
    EXPECT_EQ(opened->Hub().GetPsDB().GetCount(), 5);
    EXPECT_EQ(opened->PsModules().GetMessageCount(5), 5);
    EXPECT_EQ(opened->PsModules().GetMessageIndex(5, 4), 4);
    EXPECT_EQ(opened->RecordIndexes().Count(), 4);
    EXPECT_EQ(opened->RecordIndexes().At(3), 3);
    EXPECT_EQ(opened->MscIndex().GetCount(), 4);
    EXPECT_EQ(opened->MscIndex().Modules(), (std::set<int32_t>{5, 6}));
    InfoText first, second;
    ASSERT_TRUE(opened->Hub().GetInfoDB().GetRecord(0, first));
    ASSERT_TRUE(opened->Hub().GetInfoDB().GetRecord(1, second));
    // The first line was written before the shift: it takes it now.
    EXPECT_EQ(first.time, NumberedInfo(0).time + 1000);
    EXPECT_EQ(second.time, NumberedInfo(1).time);
    // Recovered entries are not saved: a save writes them.
    EXPECT_EQ(opened->RecordIndexes().SavedMark(), 0);
    EXPECT_EQ(opened->MscIndex().RowsWritten(), 0);
    EXPECT_TRUE(opened->Hub().HasUnsavedRecords());
}

// Runs an action on a thread of its own at the first checkpoint's point
// between the copy of the increments and the append of the block (the record
// lock is free there), as the capture's link thread stores records.
class BetweenCopyAndAppend {
public:
    explicit BetweenCopyAndAppend(std::function<void()> action) {
        CaptureCheckpoint::SetCollectedHook([this, action = std::move(action)] {
            if (calls_++ == 0)
                std::thread(action).join();
        });
    }
    ~BetweenCopyAndAppend() { CaptureCheckpoint::SetCollectedHook(nullptr); }
    BetweenCopyAndAppend(const BetweenCopyAndAppend&) = delete;
    BetweenCopyAndAppend& operator=(const BetweenCopyAndAppend&) = delete;
    int Calls() const { return calls_; }

private:
    int calls_ = 0;
};

// Records stored while a block is encoded lie in the log before that block,
// which does not list them; the next block does. The log opens with every
// record the blocks list, in order, none twice.
TEST_F(CaptureRecoveryTest, RecordsStoredWhileABlockIsEncodedComeBackOnceInOrder) {
    for (const SavedCase c : kSavedCases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("meanwhile ") + c.name;
        const std::string path = dir.File(name + ".lmg");
        auto doc = Capture(path);
        SaveFirst(*doc, c.saved);
        Feed(*doc, c.saved, 10);
        std::string first;
        {
            BetweenCopyAndAppend meanwhile([&] { Feed(*doc, c.saved + 10, 20); });
            ASSERT_TRUE(doc->WriteCheckpoint());
            ASSERT_EQ(meanwhile.Calls(), 1);
            first = Crash(path, name + "-first.lmg");
            Feed(*doc, c.saved + 30, 5);
            ASSERT_TRUE(doc->WriteCheckpoint());
        }
        const std::string second = Crash(path, name + "-second.lmg");
        Feed(*doc, c.saved + 35, 2); // never checkpointed
        doc.reset();

        struct Expect {
            const std::string& file;
            uint32_t ps; // PS records the log opens with
        };
        for (const Expect e : {Expect{first, c.saved + 10}, Expect{second, c.saved + 35}}) {
            SCOPED_TRACE(e.file);
            const Opened o = Open(e.file);
            ASSERT_TRUE(o.ok);
            EXPECT_EQ(o.ps, e.ps);
            EXPECT_EQ(o.sys, (e.ps + 2) / 3);
            EXPECT_EQ(o.info, (e.ps + 2) / 3);
            const uint32_t sysAndInfo = (e.ps + 2) / 3 - (c.saved + 2) / 3;
            EXPECT_EQ(o.recovered, e.ps - c.saved + sysAndInfo);
        }
    }
}

// A block that lists more records than one hold of the lock copies (the
// first after a long fill) comes back whole.
TEST_F(CaptureRecoveryTest, ABlockLongerThanACopyStepComesBackWhole) {
    const std::string path = dir.File("long.lmg");
    auto doc = Capture(path);
    const uint32_t n = static_cast<uint32_t>(2 * CaptureCheckpoint::kCopyStep + 5);
    for (uint32_t i = 0; i < n; ++i)
        doc->Intake().OnPsRecord(NumberedPs(i));
    ASSERT_TRUE(doc->WriteCheckpoint());
    const std::string crashed = Crash(path, "long-crash.lmg");
    doc.reset();
    const Opened o = Open(crashed);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.ps, n);
    EXPECT_EQ(o.recovered, n);
}

// What makes a copy stale before its block is appended (the segment saved,
// the local time shifted) drops the block; the next checkpoint lists the
// same records again under the new state.
TEST_F(CaptureRecoveryTest, ABlockMadeStaleWhileEncodedIsDropped) {
    struct Case {
        const char* name;
        std::function<void(CLumbrixDoc&)> action;
        int64_t shift; // what the information records stored before it take
    };
    const Case cases[] = {
        {"segment saved", [](CLumbrixDoc& d) { ASSERT_TRUE(d.SaveCaptureSegment()); }, 0},
        {"time shifted", [](CLumbrixDoc& d) { d.AdjustLocalTime(1000); }, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("stale ") + c.name;
        const std::string path = dir.File(name + ".lmg");
        auto doc = Capture(path);
        Feed(*doc, 0, 9);
        std::string dropped;
        {
            BetweenCopyAndAppend meanwhile([&] { c.action(*doc); });
            ASSERT_TRUE(doc->WriteCheckpoint());
            ASSERT_EQ(meanwhile.Calls(), 1);
        }
        // No block reached the log: nothing comes back from checkpoints.
        dropped = Crash(path, name + "-dropped.lmg");
        Feed(*doc, 9, 6);
        ASSERT_TRUE(doc->WriteCheckpoint());
        const std::string crashed = Crash(path, name + "-crash.lmg");
        doc.reset();

        const Opened early = Open(dropped);
        ASSERT_TRUE(early.ok);
        EXPECT_EQ(early.recovered, 0);
        const Opened o = Open(crashed);
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.ps, 15);
        EXPECT_EQ(o.info, 5);

        RecoveryHost reader;
        reader.loggingMode = 0;
        auto opened = NewSampleDoc(reader);
        ASSERT_TRUE(opened->OnOpenDocument(crashed));
        InfoText before, after;
        ASSERT_TRUE(opened->Hub().GetInfoDB().GetRecord(2, before));
        ASSERT_TRUE(opened->Hub().GetInfoDB().GetRecord(3, after));
        EXPECT_EQ(before.time, NumberedInfo(2).time + c.shift);
        EXPECT_EQ(after.time, NumberedInfo(3).time);
    }
}

// The recovered records belong to the open segment: a save writes them, and
// the log then opens cleanly with them in every reader.
TEST_F(CaptureRecoveryTest, ARecoveredLogSavedOpensCleanly) {
    const std::string path = dir.File("heal.lmg");
    auto doc = Capture(path);
    Feed(*doc, 0, 9);
    ASSERT_TRUE(doc->WriteCheckpoint());
    const std::string crashed = Crash(path, "heal-crash.lmg");
    doc.reset();
    {
        RecoveryHost reader;
        reader.loggingMode = 0;
        auto opened = NewSampleDoc(reader);
        ASSERT_TRUE(opened->OnOpenDocument(crashed));
        ASSERT_EQ(opened->Hub().GetPsDB().GetCount(), 9);
        ASSERT_TRUE(opened->SaveCaptureSegment()) << opened->Container().LastError();
        ASSERT_TRUE(opened->WriteInfoBlock());
    }
    LogReader older;
    ASSERT_TRUE(older.Open(crashed)) << older.container.LastError();
    EXPECT_EQ(older.hub.GetPsDB().GetCount(), 9);
    const Opened o = Open(crashed);
    EXPECT_EQ(o.ps, 9);
    EXPECT_TRUE(o.messages.empty()) << testing::PrintToString(o.messages);
}

// The block layout round-trips, and any spoiled byte is refused.
TEST_F(CaptureRecoveryTest, ABlockRoundTripsAndRefusesAnySpoiledByte) {
    CheckpointBlock b;
    b.mapPosition = 4096;
    b.previous = 5000;
    b.sequence = 2;
    b.timeShift = -77;
    b.stores[CheckpointBlock::kPs].firstRecord = 10;
    b.stores[CheckpointBlock::kPs].positions = {6000, 6000, 6040, 200000};
    b.stores[CheckpointBlock::kPs].firstTime = 3;
    b.stores[CheckpointBlock::kPs].localTimes = {{10, 0, 123456789}, {12, 0, 123456999}};
    b.l1Frames = {1, {{4, 77}}};
    b.firstInfo = 2;
    b.infos = {NumberedInfo(1)};
    b.psModules = {{5, 3, {10, 11}}};
    b.firstFrameEntry = 1;
    b.frameEntries = {9};
    b.firstChartRow = 0;
    b.chartRows = {10};
    b.chartModules = {5, 6};
    std::vector<uint8_t> bytes;
    EncodeCheckpointBlock(b, bytes);
    CheckpointBlock read;
    int64_t size = 0;
    ASSERT_TRUE(DecodeCheckpointBlock(bytes.data(), bytes.size(), read, &size));
    EXPECT_EQ(size, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(read.previous, 5000);
    EXPECT_EQ(read.timeShift, -77);
    EXPECT_EQ(read.stores[CheckpointBlock::kPs].positions, b.stores[CheckpointBlock::kPs].positions);
    EXPECT_EQ(read.stores[CheckpointBlock::kPs].localTimes[1].value, 123456999u);
    EXPECT_EQ(read.infos[0].text, "info 1");
    EXPECT_EQ(read.psModules[0].records, (std::vector<int32_t>{10, 11}));
    EXPECT_EQ(read.chartModules, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(read.RecordCount(), 4);
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::vector<uint8_t> spoiled = bytes;
        spoiled[i] ^= 0x01;
        ASSERT_FALSE(DecodeCheckpointBlock(spoiled.data(), spoiled.size(), read, nullptr)) << i;
    }
    for (size_t n = 0; n < bytes.size(); ++n)
        ASSERT_FALSE(DecodeCheckpointBlock(bytes.data(), n, read, nullptr)) << n;
}

} // namespace
