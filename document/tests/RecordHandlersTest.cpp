// The document's record handlers on a fake host that records every posted
// message and the thread of every call: PS filing into the views' lists and
// worksheet filters, target-file announcements, the assert handler, layer-1
// filing and report collection, refiltering while records pour in.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DecodedRecords.h"
#include "DocTestSupport.h"
#include "LogTestSupport.h"
#include "LumbrixDoc.h"
#include "RegData.h"
#include "TargetCapability.h"
#include "TraceParsing.h"

namespace {

class HandlersDocHost : public LumbrixDocHost {
public:
    RegData settings;
    std::vector<std::string> messages;
    // The progress window's calls in order ("open", "close", "cancellable",
    // "not cancellable", "show <caption>" once for a run of shows of one
    // caption); onShow hears every caption shown; cancel: Cancel was chosen.
    std::vector<std::string> progress;
    std::function<void(const std::string&)> onShow;
    bool cancel = false;
    RegData& Settings() override { return settings; }
    int LoggingMode() const override { return 1; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void SetMainWindowText(const std::string&) override {}
    bool OpenProgress() override {
        progress.push_back("open");
        return true;
    }
    void CloseProgress() override { progress.push_back("close"); }
    void ShowProgress(const std::string& caption, int64_t, int64_t) override {
        if (progress.empty() || progress.back() != "show " + caption)
            progress.push_back("show " + caption);
        if (onShow)
            onShow(caption);
    }
    void SetProgressCancellable(bool on) override { progress.push_back(on ? "cancellable" : "not cancellable"); }
    bool ProgressCancelled() const override { return cancel; }
};

struct HandlerPosted {
    uint32_t id = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    std::vector<TargetFileItem> files;
    std::string text;
    std::thread::id thread;
};

class FakeHandlerHost : public RecordHandlerHost {
public:
    bool Post(uint32_t id, uintptr_t wParam, intptr_t lParam, OwnedPayload payload) override {
        HandlerPosted p{id, wParam, lParam, {}, {}, std::this_thread::get_id()};
        if (id == HandlerMessage::kTargetFileStart && payload)
            p.files = *static_cast<TargetFileBatch*>(payload.Get());
        if ((id == HandlerMessage::kConvertCallerAddress || id == HandlerMessage::kScriptAssert) && payload)
            p.text = *static_cast<std::string*>(payload.Get());
        std::lock_guard<std::mutex> lock(mutex);
        posted.push_back(std::move(p));
        return true;
    }
    bool ConvertSysCallerAddress(const std::string& text, std::string& result) override {
        threads.push_back(std::this_thread::get_id());
        result = convertResult;
        return convertOk && text.find("Caller Address") != std::string::npos;
    }
    bool GetDbgInfoDBPath(const std::string& text, std::string& path) override {
        path = "/db/" + text.substr(8);
        return true;
    }
    std::vector<uint32_t> Ids() {
        std::vector<uint32_t> ids;
        for (const HandlerPosted& p : posted)
            ids.push_back(p.id);
        return ids;
    }
    std::mutex mutex;
    std::vector<HandlerPosted> posted;
    std::vector<std::thread::id> threads;
    bool convertOk = true;
    std::string convertResult = "func() file.c:12";
};

PS_Trc_Prim HandlerPs(int32_t kind, uint32_t source, uint32_t dest, uint8_t traceClass = 0, uint32_t sap = 0) {
    PS_Trc_Prim r;
    r.kind = kind;
    r.srcModId = source;
    r.destModId = dest;
    r.traceClass = traceClass;
    r.sapId = sap;
    r.text = "r";
    return r;
}

PS_Trc_Prim Announcement(int32_t type, uint32_t part, uint32_t pairs, uint32_t value) {
    PS_Trc_Prim r = HandlerPs(kPsScreenImage, part, pairs);
    r.msgId = static_cast<uint32_t>(type);
    r.sapId = 'C';
    r.traceId = value;
    return r;
}

PsModuleItem Module(int32_t id, bool on, std::initializer_list<int> classes) {
    PsModuleItem m;
    m.moduleId = id;
    m.on = on ? 1 : 0;
    for (int c : classes)
        m.classOn[static_cast<size_t>(c)] = 1;
    return m;
}

class RecordHandlersTest : public LogTest {
protected:
    void SetUp() override {
        LogTest::SetUp();
        TraceTextParser::ClearRedumpFlags();
        doc = NewSampleDoc(host);
        ASSERT_TRUE(doc->StartCapture(1, dir.File("h.lmg")));
        doc->SetHandlerHost(&fake);
        doc->RegisterStoreCallbacks();
    }
    void TearDown() override {
        doc.reset();
        TraceTextParser::ClearRedumpFlags();
        LogTest::TearDown();
    }
    std::vector<int32_t> List(int32_t key) {
        ALockGuard lock(doc->RecordLock());
        std::vector<int32_t> out;
        const PSModuleEntry* e = doc->PsModules().Find(key);
        for (int64_t i = 0; e && i < e->messageIndexes.Count(); ++i)
            out.push_back(e->messageIndexes.At(i));
        return out;
    }
    void AddKeys(std::initializer_list<int32_t> keys) {
        ALockGuard lock(doc->RecordLock());
        for (int32_t k : keys)
            doc->PsModules().AddModule(k, nullptr, 5, "");
    }
    void Sys(const std::string& text) {
        SYS_Trace r;
        r.text = text;
        doc->Intake().OnSysRecord(r);
    }
    HandlersDocHost host;
    FakeHandlerHost fake;
    std::unique_ptr<CLumbrixDoc> doc;
};

TEST_F(RecordHandlersTest, TraceOfClass15IsCountedInAllAndListedInAirAndItsModule) {
    AddKeys({-1, -50, 7});
    doc->Intake().OnPsRecord(HandlerPs(kPsTrace, 7, 8, 15));
    doc->Intake().OnPsRecord(HandlerPs(kPsTrace, 7, 8, 3));
    doc->Intake().OnPsRecord(HandlerPs(kPsPrimitive, 9, 7, 15)); // not a trace: not an air message
    EXPECT_EQ(doc->PsModules().GetMessageCount(-1), 3);
    EXPECT_EQ(List(-1), std::vector<int32_t>{}) << "list -1 only counts";
    EXPECT_EQ(List(-50), std::vector<int32_t>({0}));
    EXPECT_EQ(List(7), std::vector<int32_t>({0, 1}));
    EXPECT_EQ(doc->MscIndex().GetCount(), 1);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(RecordHandlersTest, NamedFiltersListWhatTheyPass) {
    FilterSetting f;
    f.viewSlot = 0; // list -2
    f.psModules[1] = Module(1, true, {2});
    f.psModules[2] = Module(2, false, {});
    f.psSaps[5].flags = 3; // level 3
    f.psSaps[6].flags = 0x38; // level 0
    host.settings.namedFilters = {f};
    host.settings.multiFilterMode = 1;
    doc->PublishFilters();
    AddKeys({-2});
    struct Case {
        PS_Trc_Prim record;
        bool listed;
        const char* what;
    };
    const Case cases[] = {
        {HandlerPs(kPsTrace, 1, 2, 2), true, "source module on with its class"},
        {HandlerPs(kPsTrace, 2, 1, 2), true, "destination module on with its class"},
        {HandlerPs(kPsTrace, 1, 2, 3), false, "class off"},
        {HandlerPs(kPsTrace, 1, 3, 2), false, "destination without entry"},
        {HandlerPs(kPsTrace, 1, 2, 255), false, "class 255 never passes a named filter"},
        {HandlerPs(kPsBriefTrace, 1, 2, 2), true, "brief trace"},
        {HandlerPs(kPsPrimitive, 2, 1, 0, 5), true, "primitive with a SAP of level 3"},
        {HandlerPs(kPsPrimitive, 2, 1, 0, 6), false, "SAP of level 0"},
        {HandlerPs(kPsPrimitive, 2, 1, 0, 7), false, "SAP without entry"},
        {HandlerPs(kPsPrimitive, 2, 2, 0, 5), false, "no module on"},
        {HandlerPs(kPsEmPrimitive, 1, 2, 0, 5), false, "kind 2 never passes"},
    };
    std::vector<int32_t> expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        doc->Intake().OnPsRecord(cases[i].record);
        if (cases[i].listed)
            expected.push_back(static_cast<int32_t>(i));
    }
    EXPECT_EQ(List(-2), expected);
}

TEST_F(RecordHandlersTest, GdiAnnouncementWithTwoPairsQueuesFiveFiles) {
    PS_Trc_Prim r = Announcement(0, 0, 2, 77);
    const uint8_t number[4] = {42, 0, 0, 0};
    r.SetLocalParam(number, 4);
    doc->Intake().OnPsRecord(r);
    ASSERT_EQ(fake.posted.size(), 1u);
    const HandlerPosted& p = fake.posted[0];
    EXPECT_EQ(p.id, HandlerMessage::kTargetFileStart);
    const std::vector<TargetFileItem> want = {{"C:\\GDILog\\42.log", 0, 77},
                                              {"C:\\GDILog\\42_0_0.raw", 0, 77},
                                              {"C:\\GDILog\\42_0_1.raw", 0, 77},
                                              {"C:\\GDILog\\42_1_0.raw", 0, 77},
                                              {"C:\\GDILog\\42_1_1.raw", 0, 77}};
    EXPECT_EQ(p.files, want);
    EXPECT_EQ(doc->GdiAnnouncements(), std::vector<int32_t>({0}));
    EXPECT_NE(p.thread, std::thread::id());
}

TEST_F(RecordHandlersTest, TransferPartsOneTwoThreeThenFivePostsDoneOnce) {
    doc->Intake().OnPsRecord(Announcement(1, 0, 0, 9)); // opens at record 0
    for (uint32_t part : {1u, 2u, 3u})
        doc->Intake().OnPsRecord(Announcement(1, part, 0, 9));
    EXPECT_TRUE(fake.posted.empty());
    doc->Intake().OnPsRecord(Announcement(1, 5, 0, 9));
    doc->Intake().OnPsRecord(Announcement(1, 7, 0, 9)); // no transfer open any more
    ASSERT_EQ(fake.Ids(), std::vector<uint32_t>({HandlerMessage::kTargetFileDone}));
    EXPECT_EQ(fake.posted[0].wParam, 0u);
    EXPECT_EQ(fake.posted[0].lParam, 9);
}

TEST_F(RecordHandlersTest, WidePathIsDecodedWithinItsBufferAndBounded) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::string path;
    };
    std::vector<uint8_t> longPath;
    for (int i = 0; i < 300; ++i) {
        longPath.push_back('a');
        longPath.push_back(0);
    }
    const Case cases[] = {
        {{'D', 0, ':', 0, '\\', 0, 'x', 0}, "D:\\x"},       // no terminator
        {{'a', 0, 'b', 0, 'c'}, "ab"},                       // odd length
        {{'a', 0, 0, 0, 'b', 0}, "a"},                       // stops at the terminator
        {{0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE}, "\xC3\xA9\xF0\x9F\x98\x80"}, // e-acute and a surrogate pair
        {{0x3D, 0xD8, 'a', 0}, "\xEF\xBF\xBD" "a"},         // lone surrogate
        {longPath, std::string(255, 'a')},
        {{}, ""},
    };
    for (const Case& c : cases) {
        fake.posted.clear();
        PS_Trc_Prim r = Announcement(-1, 0, 0, 1);
        if (!c.bytes.empty())
            r.SetLocalParam(c.bytes.data(), static_cast<uint16_t>(c.bytes.size()));
        doc->Intake().OnPsRecord(r);
        ASSERT_EQ(fake.posted.size(), 1u);
        ASSERT_EQ(fake.posted[0].files.size(), 1u);
        EXPECT_EQ(fake.posted[0].files[0].path, c.path);
    }
    // Offline parsing lists the announcement but queues nothing.
    RecordHandlerSettings offline;
    offline.offlineParse = true;
    doc->PublishHandlerSettings(offline);
    fake.posted.clear();
    doc->Intake().OnPsRecord(Announcement(-1, 0, 0, 1));
    EXPECT_TRUE(fake.posted.empty());
    EXPECT_EQ(doc->GdiAnnouncements().size(), std::size(cases) + 1);
}

TEST_F(RecordHandlersTest, AssertHandlerEdgeCases) {
    RecordHandlerSettings s;
    s.scriptorDocument = true;
    doc->PublishHandlerSettings(s);
    struct Case {
        const char* text;
        std::vector<uint32_t> posts;
    };
    using namespace HandlerMessage;
    const Case cases[] = {
        {"Assert fail: x.c re-dump TST ring buffer", {kStopRestartTimer, kTargetFileStop, kScriptAssert}},
        {"Fatal Error 3", {kStopRestartTimer, kTargetFileStop, kScriptAssert}},
        {"please re-dump TST ring buffer", {kScriptSetDumping}},
        {"Modem warning: [3] low", {kModemWarning}},
        {"at Caller Address 0x1234", {kConvertCallerAddress}},
        {"nothing here", {}},
        {" Product: late", {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        fake.posted.clear();
        Sys(cases[i].text);
        EXPECT_EQ(fake.Ids(), cases[i].posts) << cases[i].text;
    }
    EXPECT_EQ(doc->DebugInfoPath(), "");
    Sys("Product: build7");
    EXPECT_EQ(doc->DebugInfoPath(), "/db/ build7");
    // Every record counted into view 0.
    EXPECT_EQ(doc->SysViewIndexes().GetCount(0), static_cast<int64_t>(std::size(cases) + 1));
    EXPECT_EQ(doc->ViewStates().GetCount(0), 0) << "no entry: SetCount leaves an absent key alone";

    // A failed conversion with a reason posts -1; with none, nothing; the
    // setting "Disable auto convert when logging" posts nothing at all.
    fake.posted.clear();
    fake.convertOk = false;
    Sys("Caller Address 1");
    fake.convertResult.clear();
    Sys("Caller Address 2");
    ASSERT_EQ(fake.Ids(), std::vector<uint32_t>({kConvertCallerAddress}));
    EXPECT_EQ(fake.posted[0].wParam, static_cast<uintptr_t>(-1));
    EXPECT_EQ(fake.posted[0].text, "func() file.c:12");
    s.disableAutoConvert = true;
    doc->PublishHandlerSettings(s);
    fake.convertOk = true;
    fake.posted.clear();
    Sys("Caller Address 3");
    EXPECT_TRUE(fake.posted.empty());
}

// The re-dump flags are taken with a test-and-clear: however many threads
// store records after the decoder set them, the dump starts once.
TEST_F(RecordHandlersTest, ReDumpTriggerFiresOnceAcrossStoringThreads) {
    using namespace HandlerMessage;
    struct Case {
        bool endFeature; // target feature 5
        bool started, ended;
        bool autoDump;
        std::vector<uint32_t> posts;
        bool startedLeft;
    };
    const Case cases[] = {
        {false, true, false, false, {kScriptSetDumping, kScriptStartMemoryDump}, false},
        {false, true, false, true, {kStartMemoryDump, kScriptStartMemoryDump}, false},
        {true, true, false, false, {}, true}, // the warning alone waits for the end
        {true, true, true, false, {kScriptSetDumping, kScriptStartMemoryDump}, false},
        {false, false, false, false, {}, false},
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        const Case& k = cases[c];
        TraceTextParser::ClearRedumpFlags();
        TargetCapability::Global().Clear();
        if (k.endFeature)
            TargetCapability::Global().Set(TargetCapability::kTstEndRedumpTrace);
        RecordHandlerSettings s;
        s.scriptorDocument = true;
        s.autoDumpOnCrash = k.autoDump;
        doc->PublishHandlerSettings(s);
        {
            std::lock_guard<std::mutex> lock(fake.mutex);
            fake.posted.clear();
        }
        if (k.started)
            TraceTextParser::NoteRedumpStarted();
        if (k.ended)
            TraceTextParser::NoteRedumpEnded();
        auto store = [this](bool ps) {
            for (int i = 0; i < 40; ++i) {
                if (ps)
                    doc->Intake().OnPsRecord(HandlerPs(kPsTrace, 7, 8, 3));
                else
                    Sys("plain");
            }
        };
        std::thread a(store, true);
        std::thread b(store, false);
        a.join();
        b.join();
        EXPECT_EQ(fake.Ids(), k.posts) << c;
        for (const HandlerPosted& p : fake.posted) {
            if (p.id == kScriptSetDumping) {
                EXPECT_EQ(p.wParam, 0u) << "the trigger clears Scriptor's dumping flag";
            }
        }
        EXPECT_EQ(TraceTextParser::TakeRedumpStarted(), k.startedLeft) << c;
        EXPECT_FALSE(TraceTextParser::TakeRedumpEnded(0)) << c;
    }
    TargetCapability::Global().Clear();
}

class ProgressDocHost : public HandlersDocHost {
public:
    int LoggingMode() const override { return 0; } // no mode: a log read from its file
    struct Shown {
        std::string caption;
        int64_t top;
        int64_t position;
        bool operator==(const Shown&) const = default;
    };
    void ShowProgress(const std::string& caption, int64_t top, int64_t position) override {
        shown.push_back({caption, top, position});
    }
    std::vector<Shown> shown;
};

// "Set Filter" on a log read from a file: both lists rebuilt from the stored
// records with the new named filters, each pass with its progress window.
TEST_F(RecordHandlersTest, SetFilterOnAnOpenedLogRefiltersWithProgress) {
    for (uint32_t i = 0; i < 25; ++i)
        doc->Intake().OnPsRecord(HandlerPs(kPsTrace, i % 2 ? 1 : 2, 3, 2));
    ASSERT_TRUE(doc->SaveCaptureSegment());
    doc->MarkSaved(dir.File("h.lmg")); // the capture is kept as a log
    doc.reset();
    ProgressDocHost opened;
    auto log = NewSampleDoc(opened);
    ASSERT_TRUE(log->OnOpenDocument(dir.File("h.lmg")));
    ASSERT_EQ(log->Hub().GetPsDB().GetCount(), 25);
    FilterSetting f;
    f.viewSlot = 1; // list -3
    f.psModules[1] = Module(1, true, {2});
    f.psModules[2] = Module(2, false, {});
    f.psModules[3] = Module(3, false, {});
    opened.settings.namedFilters = {f};
    opened.settings.multiFilterMode = 1;
    {
        ALockGuard lock(log->RecordLock());
        log->PsModules().AddModule(-3, nullptr, 5, "");
    }
    opened.shown.clear();
    log->ApplyFilters();
    std::vector<ProgressDocHost::Shown> ps;
    for (const auto& s : opened.shown) {
        EXPECT_EQ(s.caption, "Filtering ...");
        if (s.top == 25)
            ps.push_back(s);
    }
    const std::vector<ProgressDocHost::Shown> want = {
        {"Filtering ...", 25, 1}, {"Filtering ...", 25, 11}, {"Filtering ...", 25, 21}};
    EXPECT_EQ(ps, want);
    ALockGuard lock(log->RecordLock());
    const PSModuleEntry* e = log->PsModules().Find(-3);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->messageIndexes.Count(), 12) << "the records of module 1";
    for (int64_t r = 0; r < 12; ++r)
        EXPECT_EQ(e->messageIndexes.At(r), 2 * r + 1);
}

// The lists of an opened log are registered after its records were stored
// and filled by one pass for all of them. What each list gets is what the
// rule of that list alone gives (one list at a time, the way they were
// filled before): list -1 counts every record, -50 the air messages, a
// module its source records, a named filter what it passes; a list that
// already has records and a find-all list are left alone.
class PsListFillTest : public RecordHandlersTest {
protected:
    void SetUp() override {
        RecordHandlersTest::SetUp();
        FilterSetting f;
        f.viewSlot = 0; // list -2
        f.psModules[1] = Module(1, true, {2});
        f.psModules[2] = Module(2, false, {});
        host.settings.namedFilters = {f};
        host.settings.multiFilterMode = 1;
        doc->PublishFilters();
    }
    void Store(int n, int from = 0) {
        const int32_t kinds[] = {kPsTrace, kPsPrimitive, kPsBriefTrace, kPsEmPrimitive};
        for (int i = from; i < from + n; ++i) {
            const auto u = static_cast<uint32_t>(i);
            PS_Trc_Prim r = HandlerPs(kinds[u % 4], u % 5, (u / 5) % 3, static_cast<uint8_t>(u % 3 == 0 ? 15 : 2));
            if (u % 11 == 0)
                r.srcModId = 0xFFFFFFFFu; // no source module
            doc->Intake().OnPsRecord(r);
        }
    }
    // The rule of one list alone, over every stored record.
    std::vector<int32_t> OneListRule(int32_t key) {
        ALockGuard lock(doc->RecordLock());
        std::vector<WorksheetFilter> filters = CompileWorksheetFilters(host.settings.namedFilters);
        std::vector<int32_t> out;
        PS_Trc_Prim r;
        for (int64_t n = 0; n < doc->Hub().GetPsDB().GetCount(); ++n) {
            if (!doc->Hub().GetPsDB().GetRecord(n, r, false))
                continue;
            bool take = false;
            if (key == -50)
                take = IsPsTraceKind(r.kind) && r.traceClass == 15;
            else if (key >= 0)
                take = static_cast<int32_t>(r.srcModId) == key;
            else
                take = filters.at(static_cast<size_t>(-2 - key)).ps.Passes(r);
            if (take)
                out.push_back(static_cast<int32_t>(n));
        }
        return out;
    }
    int32_t Count(int32_t key) {
        ALockGuard lock(doc->RecordLock());
        return doc->PsModules().GetMessageCount(key);
    }
    const std::vector<int32_t> ruled_ = {-50, -2, 0, 1, 2, 3, 4};
};

TEST_F(PsListFillTest, OnePassGivesEveryListWhatItsOwnRuleGives) {
    Store(300);
    AddKeys({-1, -50, -2, 0, 1, 2, 3, 4, 9, -100});
    {
        ALockGuard lock(doc->RecordLock());
        doc->PsModules().AddMessage(9, 5); // a list that has its records
        doc->PsModules().AddMessage(9, 7);
    }
    doc->FillPsLists({-1, -50, -2, 0, 1, 2, 3, 4, 9, -100});
    EXPECT_EQ(Count(-1), 300);
    EXPECT_EQ(List(-1), std::vector<int32_t>{}) << "list -1 only counts";
    for (int32_t key : ruled_) {
        const std::vector<int32_t> want = OneListRule(key);
        EXPECT_FALSE(want.empty()) << key;
        EXPECT_EQ(List(key), want) << "list " << key;
        EXPECT_EQ(Count(key), static_cast<int32_t>(want.size())) << key;
    }
    EXPECT_EQ(List(9), std::vector<int32_t>({5, 7})) << "a list with records is left alone";
    EXPECT_EQ(List(-100), std::vector<int32_t>{}) << "a find-all list is filled by its search";

    // Filled once: a second call and the records stored after it add each
    // record once.
    doc->FillPsLists({-1, -50, -2, 0, 1, 2, 3, 4});
    Store(40, 300);
    EXPECT_EQ(Count(-1), 340);
    for (int32_t key : ruled_)
        EXPECT_EQ(List(key), OneListRule(key)) << "list " << key;
}

TEST_F(PsListFillTest, RecordsStoredWhileThePassRunsAreFiledOnceInOrder) {
    Store(5000);
    AddKeys({-1, -50, -2, 0, 1, 2, 3, 4});
    std::unique_ptr<PsListFill> fill = doc->PreparePsListFill({-1, -50, -2, 0, 1, 2, 3, 4});
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(Count(-1), 5000) << "list -1 is counted at once";
    std::thread storing([this] { Store(3000, 5000); });
    fill->Run();
    storing.join();
    ASSERT_TRUE(fill->Finished());
    EXPECT_EQ(Count(-1), 8000);
    for (int32_t key : ruled_)
        EXPECT_EQ(List(key), OneListRule(key)) << "list " << key;
}

TEST_F(PsListFillTest, CancelledPassLeavesItsListsToTheHandlers) {
    Store(100);
    AddKeys({-1, 1});
    std::unique_ptr<PsListFill> fill = doc->PreparePsListFill({-1, 1});
    ASSERT_NE(fill, nullptr);
    fill->Cancel();
    fill->Run();
    EXPECT_EQ(List(1), std::vector<int32_t>{}) << "given up before its first record";
    EXPECT_EQ(Count(-1), 100);
    Store(5, 100); // record 101 has source 1
    EXPECT_EQ(List(1), std::vector<int32_t>({101}));
    EXPECT_EQ(Count(-1), 105);
}

// The pass reads its records chunk by chunk in block runs of the stored
// forms: the lists hold what record-by-record reads give, over several
// chunks, with the system trace's records stored between the PS records in
// the capture file and stored forms longer than a block (the only records
// read on their own); a pass cancelled between two chunks keeps exactly the
// records it passed.
TEST_F(PsListFillTest, BlockReadsListWhatSingleReadsGiveAndStopWhereCancelled) {
    PS_Trc_PrimDB& store = doc->Hub().GetPsDB();
    std::vector<int64_t> longOnes;
    for (int i = 0; i < 10000; ++i) {
        Store(1, i);
        if (i % 7 == 3 || (i >= 4000 && i < 4300))
            Sys("between the PS records");
        if (i % 2500 == 1) {
            PS_Trc_Prim r = HandlerPs(kPsTrace, 1, 2, 2);
            r.text.assign(300000, 'L');
            longOnes.push_back(store.GetCount());
            doc->Intake().OnPsRecord(r); // beyond a block of its own
        }
    }
    AddKeys({-1, -50, -2, 0, 1, 2, 3, 4});
    struct Case {
        bool cancel;
        const char* what;
    };
    for (const Case c : {Case{false, "whole pass"}, Case{true, "cancelled after its first chunk"}}) {
        SCOPED_TRACE(c.what);
        {
            ALockGuard lock(doc->RecordLock());
            doc->PsModules().ClearModuleMessages();
        }
        std::unique_ptr<PsListFill> fill = doc->PreparePsListFill({-50, -2, 0, 1, 2, 3, 4});
        ASSERT_NE(fill, nullptr);
        int64_t passed = -1;
        struct Unhook {
            ~Unhook() { PsListFill::SetChunkHook({}); }
        } unhook;
        PsListFill::SetChunkHook([&] {
            if (c.cancel && passed < 0) {
                passed = fill->Done();
                fill->Cancel();
            }
        });
        const int64_t aloneBefore = store.RunRecordsReadAlone();
        fill->Run();
        ASSERT_TRUE(fill->Finished());
        const int64_t end = c.cancel ? passed : store.GetCount();
        if (c.cancel) {
            ASSERT_GT(passed, 0);
            ASSERT_LT(passed, store.GetCount());
        }
        EXPECT_EQ(store.RunRecordsReadAlone() - aloneBefore,
                  std::count_if(longOnes.begin(), longOnes.end(), [end](int64_t i) { return i < end; }));
        for (int32_t key : ruled_) {
            std::vector<int32_t> want = OneListRule(key);
            if (c.cancel)
                want.erase(std::lower_bound(want.begin(), want.end(), static_cast<int32_t>(passed)), want.end());
            EXPECT_FALSE(want.empty()) << key;
            EXPECT_EQ(List(key), want) << "list " << key;
        }
    }
}

// The lists of an opened log fill on a thread of their own behind the
// progress window. A job that opens the window meanwhile (the Tx power scan
// here) waits for the pass, whose bar stays up, and then has the window to
// itself, with the lists whole.
TEST_F(PsListFillTest, AJobBegunWhileTheListsFillWaitsForThemAndShowsItsOwnProgress) {
    Store(10000);
    AddKeys({-1, -50, -2, 0, 1, 2, 3, 4});
    std::atomic<bool> asked{false}, waiting{false};
    int64_t listedAtJob = -1;
    host.onShow = [&](const std::string& caption) {
        if (asked && caption == "Filtering ...")
            waiting = true;
        if (caption == "Processing ..." && listedAtJob < 0)
            listedAtJob = Count(1);
    };
    struct Unhook {
        ~Unhook() { PsListFill::SetChunkHook({}); }
    } unhook;
    // After its first chunk the pass goes on only once the job waits for it.
    PsListFill::SetChunkHook([&waiting] {
        while (!waiting.load())
            std::this_thread::yield();
    });
    ASSERT_TRUE(doc->BeginPsListFillThread({-1, -50, -2, 0, 1, 2, 3, 4}));
    EXPECT_TRUE(doc->PsListFillThreadRunning());
    EXPECT_LT(List(1).size(), OneListRule(1).size()) << "returned with the lists still filling";
    asked = true;
    doc->CollectTxPowerReports();
    waiting = true; // a job that did not wait leaves the pass held no longer
    EXPECT_FALSE(doc->PsListFillThreadRunning());
    EXPECT_FALSE(doc->PollPsListFillThread());
    EXPECT_EQ(listedAtJob, static_cast<int64_t>(OneListRule(1).size())) << "the job began with the lists whole";
    for (int32_t key : ruled_)
        EXPECT_EQ(List(key), OneListRule(key)) << "list " << key;
    EXPECT_EQ(host.progress, (std::vector<std::string>{"open", "cancellable", "show Filtering ...",
                                                       "not cancellable", "close", "open",
                                                       "show Processing ...", "close"}));
}

// Cancel in the progress window reaches the pass at its next chunk: the
// lists keep the records it filed, and the record handlers take them over.
TEST_F(PsListFillTest, CancelInTheWindowStopsTheListsFillingBehindIt) {
    Store(10000);
    AddKeys({-1, 1, 2});
    std::atomic<bool> filed{false}, passedOn{false};
    host.onShow = [&](const std::string&) {
        if (host.cancel)
            passedOn = true;
    };
    struct Unhook {
        ~Unhook() { PsListFill::SetChunkHook({}); }
    } unhook;
    // Cancel is chosen once the first chunk was filed; the pass goes on
    // once the window passed it on.
    PsListFill::SetChunkHook([&] {
        filed = true;
        while (!passedOn.load())
            std::this_thread::yield();
    });
    ASSERT_TRUE(doc->BeginPsListFillThread({-1, 1, 2}));
    while (!filed.load())
        std::this_thread::yield();
    host.cancel = true;
    while (doc->PollPsListFillThread()) {
    }
    passedOn = true;
    for (int32_t key : {1, 2}) {
        const std::vector<int32_t> rule = OneListRule(key);
        const std::vector<int32_t> listed = List(key);
        EXPECT_FALSE(listed.empty()) << "its first chunk was filed: " << key;
        EXPECT_LT(listed.size(), rule.size()) << key;
        EXPECT_TRUE(std::equal(listed.begin(), listed.end(), rule.begin())) << key;
    }
    Store(5, 10000); // record 10001 has source 1
    EXPECT_EQ(List(1).back(), 10001);
    EXPECT_EQ(host.progress,
              (std::vector<std::string>{"open", "cancellable", "show Filtering ...", "not cancellable", "close"}));
}

TEST_F(PsListFillTest, RefilterSupersedesAPreparedPass) {
    Store(200);
    AddKeys({-1, -50, 1, 2});
    std::unique_ptr<PsListFill> fill = doc->PreparePsListFill({-50, 1, 2});
    ASSERT_NE(fill, nullptr);
    doc->RefilterPSModules(); // worksheet mode: every rule's list rebuilt
    const std::vector<int32_t> air = List(-50), one = List(1), two = List(2);
    EXPECT_EQ(air, OneListRule(-50));
    EXPECT_EQ(one, OneListRule(1));
    fill->Run();
    EXPECT_EQ(List(-50), air) << "nothing listed twice";
    EXPECT_EQ(List(1), one);
    EXPECT_EQ(List(2), two);
    Store(5, 200); // the handlers file the new records
    EXPECT_EQ(List(1), OneListRule(1));
}

} // namespace
