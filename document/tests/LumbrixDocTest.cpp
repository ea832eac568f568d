// The document without windows: capture files that survive any close, saves
// while records arrive, paths and title, size limits, database tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "DecodedRecords.h"
#include "DocTestSupport.h"
#include "LogTestSupport.h"
#include "LumbrixDoc.h"
#include "RegData.h"

namespace {

// The document is driven through its public calls against a host that holds the settings and keeps
// what it is told. Records enter through the receivers of Intake(), are stored in the hub and the
// log, and are put into segments by SaveCaptureSegment(). Log contents are checked after the
// document is destroyed, by opening the file with a separate LogReader. That destruction is part
// of what is tested, so the inner scopes around a document matter.
class FakeDocHost : public LumbrixDocHost {
public:
    RegData settings;
    int loggingMode = 1;
    std::vector<std::string> messages;
    std::string caption;
    int poolTableClears = 0;

    // Returned by reference, so that what the document changes in the settings is visible to the
    // test.
    RegData& Settings() override { return settings; }
    int LoggingMode() const override { return loggingMode; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void SetMainWindowText(const std::string& text) override { caption = text; }
    void ClearPoolTable() override { ++poolTableClears; }
};

class LumbrixDocTest : public LogTest {
protected:
    // A document whose engine holds the sample database.
    std::unique_ptr<CLumbrixDoc> NewDoc() { return NewSampleDoc(host); }
    // Documents live in the test bodies and end before the fixture does, so the host outlives
    // them.
    FakeDocHost host;
};

// A saved log closed with records logged after its last save still opens
// with every record (a capture never saved goes: SaveCommandsTest).
TEST_F(LumbrixDocTest, ASavedLogClosedWithNewRecordsStillOpensWithThemAll) {
    const std::string path = dir.File("capture.lmg");
    {
        auto doc = NewDoc();
        ASSERT_TRUE(doc->StartCapture(1, path)) << doc->Container().LastError();
        for (uint32_t i = 0; i < 5; ++i)
            doc->Intake().OnPsRecord(NumberedPs(i));
        ASSERT_TRUE(doc->SaveCaptureSegment());
        // Marks the capture as a saved log. Without this the file would be gone once the document
        // closes, and the reopening below would fail.
        doc->MarkSaved(path);
        for (uint32_t i = 5; i < 8; ++i)
            doc->Intake().OnPsRecord(NumberedPs(i)); // after the last save
        EXPECT_EQ(doc->GetLogPath(), path);
    } // closed without saving
    ASSERT_TRUE(std::filesystem::exists(path));
    LogReader r;
    ASSERT_TRUE(r.Open(path)) << r.container.LastError();
    // Five records from the saved segment plus the three that were logged after it.
    ASSERT_EQ(r.hub.GetPsDB().GetCount(), 8);
    PS_Trc_Prim last;
    ASSERT_TRUE(r.hub.GetPsDB().GetRecord(7, last, false));
    EXPECT_EQ(last.text, "ps 7");
    EXPECT_TRUE(r.container.LogHasInfoBlock());
}

TEST_F(LumbrixDocTest, SavingWhileRecordsArriveLosesAndCorruptsNothing) {
    const std::string path = dir.File("busy.lmg");
    std::atomic<uint32_t> sent{0};
    {
        auto doc = NewDoc();
        ASSERT_TRUE(doc->StartCapture(1, path));
        std::atomic<bool> stop{false};
        std::thread splitter([&] {
            // A frame-splitter thread that keeps delivering.
            while (!stop.load()) {
                doc->Intake().OnPsRecord(NumberedPs(sent.load()));
                // Counted after delivery, so the counter never includes a record the document has
                // not received. As this is the sole sender, message id i is also record index i.
                sent.fetch_add(1);
            }
        });
        // Every save waits for records that came after the one before, so
        // the splitter delivers before and between (or during) the saves.
        for (int save = 0; save < 20; ++save) {
            const uint32_t before = sent.load();
            while (sent.load() == before)
                std::this_thread::yield();
            ASSERT_TRUE(doc->SaveCaptureSegment()) << doc->Container().LastError();
        }
        stop.store(true);
        // The sender has to be finished before the last save: the total is then final, and records
        // that arrived after the twentieth save still get into a segment.
        splitter.join();
        EXPECT_EQ(doc->Intake().DroppedCount(), 0u);
        ASSERT_TRUE(doc->SaveCaptureSegment()) << doc->Container().LastError();
        doc->MarkSaved(path);
    }
    LogReader r;
    ASSERT_TRUE(r.Open(path)) << r.container.LastError();
    ASSERT_EQ(r.hub.GetPsDB().GetCount(), static_cast<int64_t>(sent.load()));
    // Every 97th record is read. A lost, doubled or reordered record before it would shift the
    // index away from the message id.
    for (int64_t i = 0; i < r.hub.GetPsDB().GetCount(); i += 97) {
        PS_Trc_Prim read;
        ASSERT_TRUE(r.hub.GetPsDB().GetRecord(i, read, false));
        EXPECT_EQ(read.msgId, static_cast<uint32_t>(i));
    }
}

TEST_F(LumbrixDocTest, LogPathAndTitleFollowCaptureAndSave) {
    auto doc = NewDoc();
    EXPECT_EQ(CLumbrixDoc::Current(), doc.get());
    const std::string capture = dir.File("cap.lmg");
    ASSERT_TRUE(doc->StartCapture(1, capture));
    EXPECT_EQ(doc->GetLogPath(), capture);
    doc->SetTitle();
    EXPECT_EQ(host.caption, "Lumbrix - " + capture);
    // MarkSaved replaces the path the capture was started with, and the title follows at the next
    // SetTitle() call.
    doc->MarkSaved("/logs/saved.lmg");
    EXPECT_EQ(doc->GetLogPath(), "/logs/saved.lmg");
    doc->SetTitle();
    EXPECT_EQ(host.caption, "Lumbrix - /logs/saved.lmg");
    doc.reset();
    EXPECT_EQ(CLumbrixDoc::Current(), nullptr);
}

TEST_F(LumbrixDocTest, LogFileSizeLimitsByStorageFormat) {
    auto doc = NewDoc();
    const std::string path = dir.File("big.lmg");
    struct Case {
        bool frameStored;
        int64_t size;
        bool tooLarge;
    };
    // Both limits are inclusive: 3,200,000,000 bytes for stored frames and 3,600,000,000
    // otherwise. In 32 bits, 5 GiB would wrap to 1 GiB and 4 GiB + 100 to 100, and both would
    // wrongly pass as small.
    const Case cases[] = {
        {true, 3200000000LL, false},
        {true, 3200000001LL, true},
        {false, 3200000001LL, false},
        {false, 3600000000LL, false},
        {false, 3600000001LL, true},
        // Beyond 4 GiB the size must not wrap to a small one.
        {true, (5LL << 30), true},
        {false, (4LL << 30) + 100, true},
    };
    // The size check looks at the file under the document's log path, so the path is set before
    // the loop creates the files.
    doc->MarkSaved(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Sets the length without writing the data, so files of several gigabytes take hardly any
        // time or disk space.
        ASSERT_EQ(ftruncate(fileno(f), c.size), 0); // sparse
        std::fclose(f);
        doc->Container().SetFrameStored(c.frameStored);
        EXPECT_EQ(doc->IsLogFileTooLarge(), c.tooLarge);
    }
    std::filesystem::remove(path);
    EXPECT_TRUE(doc->IsLogFileTooLarge()); // a missing file counts as too large
}

// Two threads add 1000 each. An unprotected increment could lose some, so the exact 2000 matters,
// and the second call giving 0 shows that taking the count resets it.
TEST_F(LumbrixDocTest, RecordCounterFromSeveralThreads) {
    auto doc = NewDoc();
    std::thread a([&] {
        for (int i = 0; i < 1000; ++i)
            doc->CountRecordEvent();
    });
    std::thread b([&] {
        for (int i = 0; i < 1000; ++i)
            doc->CountRecordEvent();
    });
    a.join();
    b.join();
    EXPECT_EQ(doc->TakeAndClearCounter(), 2000);
    EXPECT_EQ(doc->TakeAndClearCounter(), 0);
}

TEST_F(LumbrixDocTest, TraceRecordsReachingTheReceiversAreCounted) {
    auto doc = NewDoc();
    // The layer-1 and PS splitters deliver at once; stored or dropped, each
    // trace record is traffic. Information and bus-monitor records are not.
    std::thread l1([&] {
        for (int i = 0; i < 1000; ++i)
            doc->Intake().OnL1Record(L1_Trace{});
    });
    std::thread ps([&] {
        for (int i = 0; i < 500; ++i) {
            doc->Intake().OnPsRecord(PS_Trc_Prim{});
            doc->Intake().OnSysRecord(SYS_Trace{});
            doc->Intake().FirstInfo().OnInfoText(InfoText{});
        }
    });
    doc->CountRecordEvent();
    l1.join();
    ps.join();
    // 1000 layer-1 records, 500 PS, 500 system and the one direct call make 2001. The 500
    // information texts would raise it to 2501 if they counted.
    EXPECT_EQ(doc->TakeAndClearCounter(), 2001);
    EXPECT_EQ(doc->TakeAndClearCounter(), 0);
}

TEST_F(LumbrixDocTest, SettingsTablesFollowARenumberedModule) {
    auto doc = NewDoc();
    PsModuleMap& modules = doc->Engine().filterSet.psModules;
    ASSERT_FALSE(modules.empty());
    // Key and name are copied before the rebuild, so the checks do not depend on entries it may
    // change.
    const int32_t newKey = modules.begin()->first;
    const std::string name = modules.begin()->second.name;
    // The settings knew the module under another key, with a colour and flags.
    const int32_t oldKey = newKey + 1000;
    PsModuleItem stored = modules.begin()->second;
    stored.on = 1;
    stored.classOn[0] = 1;
    host.settings.savedPsModuleFilters = {{oldKey, stored}};
    host.settings.traceClassColors.colors[oldKey] = {0x010203};
    // Parameters of a layer-1 module that the database does not have are removed by the rebuild.
    host.settings.l1Params["GONE"] = L1ParamData{{"P", {1}}};
    // Mode 1 lets the stored flags win over the database's; with 0 the engine would keep what it
    // loaded.
    host.loggingMode = 1;

    doc->RebuildSettingsTables();

    ASSERT_FALSE(TraceClassNames().empty());
    EXPECT_EQ(host.settings.traceClassColors.GetTraceClassColor(newKey, 0), 0x010203);
    EXPECT_EQ(doc->FindPSModuleEntry(newKey)->on, 1);
    EXPECT_EQ(doc->FindPSModuleEntry(newKey)->classOn[0], 1);
    EXPECT_EQ(doc->FindPSModuleEntry(newKey)->name, name);
    EXPECT_EQ(host.settings.savedPsModuleFilters.count(oldKey), 0u);
    EXPECT_EQ(host.settings.l1Params.count("GONE"), 0u);
    EXPECT_EQ(doc->FindPSModuleEntry(-12345), nullptr);

    doc->LoadPoolNames();
    EXPECT_EQ(host.poolTableClears, 1);
}

// Clearing covers what came from the target database: the engine's filter modules and the PS
// module table, which shrinks to the size of a new one. The captured record stays in the hub and
// the log file stays open.
TEST_F(LumbrixDocTest, DeleteContentsEmptiesTheDatabaseButKeepsTheStoresAndLog) {
    auto doc = NewDoc();
    ASSERT_TRUE(doc->StartCapture(1, dir.File("dc.lmg")));
    doc->Intake().OnPsRecord(NumberedPs(1));
    doc->PsModules().AddModule(4, nullptr, 5, "M");
    doc->DeleteContents();
    EXPECT_TRUE(doc->Engine().filterSet.psModules.empty());
    EXPECT_EQ(doc->PsModules().GetMemorySize(), PSModuleTable().GetMemorySize());
    EXPECT_EQ(doc->Hub().GetPsDB().GetCount(), 1);
    EXPECT_NE(doc->Container().LogFile(), nullptr);
}

} // namespace
