// Refiltering while records pour in, the Tx-power and sleep-mode report
// parsers, the sleep-mode refresh and the EM info page table.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "DecodedRecords.h"
#include "DocTestSupport.h"
#include "EmInfoPageTable.h"
#include "L1TraceDecoder.h"
#include "LogTestSupport.h"
#include "LumbrixDoc.h"
#include "RegData.h"
#include "SimL1Reports.h"
#include "SleepModeViewPort.h"
#include "TargetCapability.h"
#include "TargetTypeDB.h"

namespace {

// The tests drive a sample document in a running capture and look at what its record path leaves
// behind. Records enter through the document's intake, or report texts go straight to a parser,
// and the results show up in the module lists, the layer-1 views and one SimReportRecord per SIM.
// Two small hosts stand in for the application: this one supplies settings and collects messages,
// the other answers address lookups. Store callbacks and report tables have to be set up before
// records are fed in, and the shared lists are read under the document's record lock.
class ReportsDocHost : public LumbrixDocHost {
public:
    RegData settings;
    std::vector<std::string> messages;
    RegData& Settings() override { return settings; }
    int LoggingMode() const override { return 1; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void SetMainWindowText(const std::string&) override {}
};

// Accepts every posted message without acting on it, and answers lookups with names made from the
// address: address 4 gives function "f4".
class QuietHost : public RecordHandlerHost {
public:
    bool Post(uint32_t, uintptr_t, intptr_t, OwnedPayload) override { return true; }
    bool LookupCallerAddress(const std::string&, const std::string& address, std::string& function,
                             std::string& fileAndLine) override {
        ++lookups;
        // A failed lookup still counts as an attempt and leaves both output strings untouched.
        if (address == failing)
            return false;
        function = "f" + address;
        fileAndLine = "x.c:1";
        return true;
    }
    std::string failing;
    int lookups = 0;
};

class ReportsTest : public LogTest {
protected:
    void SetUp() override {
        LogTest::SetUp();
        doc = NewSampleDoc(host);
        ASSERT_TRUE(doc->StartCapture(1, dir.File("r.lmg")));
        doc->SetHandlerHost(&quiet);
        // Exactly two SIM records exist, so reports for a third SIM have nowhere to go.
        doc->SimReports().assign(2, SimReportRecord());
    }
    static L1_Trace Text(const std::string& text, FileTime time = 0) {
        L1_Trace r;
        r.text = text;
        r.time = time;
        return r;
    }
    // The date is fixed, so two calls differ only in their time of day.
    static FileTime At(int h, int m, int s, int ms) {
        SystemTime st;
        st.year = 2024;
        st.month = 5;
        st.day = 1;
        st.hour = static_cast<uint16_t>(h);
        st.minute = static_cast<uint16_t>(m);
        st.second = static_cast<uint16_t>(s);
        st.milliseconds = static_cast<uint16_t>(ms);
        FileTime t = 0;
        SystemTimeToFileTime(st, &t);
        return t;
    }
    ReportsDocHost host;
    QuietHost quiet;
    std::unique_ptr<CLumbrixDoc> doc;
};

// Guards the handover between live filing and refiltering: a record stored while a refilter runs
// must be listed neither twice nor not at all.
TEST_F(ReportsTest, TwoProducersAndARefilteringReaderFileEveryRecordExactlyOnce) {
    doc->RegisterStoreCallbacks();
    {
        ALockGuard lock(doc->RecordLock());
        // Records from module 4 are listed under 4 and also under -1, so both lists must end up
        // holding everything.
        doc->PsModules().AddModule(-1, nullptr, 5, "");
        doc->PsModules().AddModule(4, nullptr, 5, "");
    }
    host.settings.multiFilterMode = 1; // every record stays listed by a refilter
    constexpr uint32_t kPerThread = 3000;
    std::atomic<int> running{2};
    // Each producer gets its own starting number, 0 or 3000, so no two records share one.
    auto produce = [&](uint32_t first) {
        for (uint32_t i = 0; i < kPerThread; ++i) {
            PS_Trc_Prim r = NumberedPs(first + i);
            r.srcModId = 4;
            doc->Intake().OnPsRecord(r);
        }
        running.fetch_sub(1);
    };
    std::thread a(produce, 0);
    std::thread b(produce, kPerThread);
    int passes = 0;
    // At least two passes run even if both producers finish before the loop starts.
    while (running.load() > 0 || passes < 2) {
        doc->RefilterPSModules();
        ++passes;
        // The lock is taken after the refilter call has returned and is released at the end of
        // each pass, so the producers can go on.
        ALockGuard lock(doc->RecordLock());
        const PSModuleEntry* e = doc->PsModules().Find(4);
        ASSERT_NE(e, nullptr);
        // The list must rise strictly: an equal neighbour would be a record filed twice, a smaller
        // one a list mixed from two fills.
        for (int64_t i = 1; i < e->messageIndexes.Count(); ++i)
            ASSERT_LT(e->messageIndexes.At(i - 1), e->messageIndexes.At(i)) << "torn or doubled list";
    }
    a.join();
    b.join();
    const int64_t total = doc->Hub().GetPsDB().GetCount();
    ASSERT_EQ(total, 2 * kPerThread);
    ALockGuard lock(doc->RecordLock());
    for (int32_t key : {4, -1}) {
        const PSModuleEntry* e = doc->PsModules().Find(key);
        ASSERT_EQ(e->messageIndexes.Count(), total) << key;
        EXPECT_EQ(e->messageCount, total) << key;
        // With the count equal to the total, entry i being record i proves that each record is
        // listed once and in store order.
        for (int64_t i = 0; i < total; ++i)
            ASSERT_EQ(e->messageIndexes.At(i), i) << key;
    }
}

// Shows the difference between the two ways into the lists: the refilter applies the module
// filter, while a record filed live afterwards is listed although its class is not switched on.
TEST_F(ReportsTest, RefilterWithWorksheetsOffDropsWhatTheCurrentFilterLacks) {
    doc->RegisterStoreCallbacks();
    doc->Engine().filterSet.psModules.clear();
    PsModuleItem on;
    // Module 1 is on with only class 2 enabled; module 2 has an entry with default values, which
    // is enough for it to count as a known destination.
    on.on = 1;
    on.classOn[2] = 1;
    doc->Engine().filterSet.psModules[1] = on;
    doc->Engine().filterSet.psModules[2] = PsModuleItem{};
    {
        ALockGuard lock(doc->RecordLock());
        doc->PsModules().AddModule(-1, nullptr, 5, "");
        doc->PsModules().AddModule(1, nullptr, 5, "");
    }
    auto trace = [](uint32_t src, uint32_t dst, uint8_t cls) {
        PS_Trc_Prim r = NumberedPs(0);
        r.srcModId = src;
        r.destModId = dst;
        r.traceClass = cls;
        return r;
    };
    doc->Intake().OnPsRecord(trace(1, 2, 2));   // 0 passes
    doc->Intake().OnPsRecord(trace(1, 9, 2));   // 1 destination without entry
    doc->Intake().OnPsRecord(trace(1, 2, 255)); // 2 class 255 of a module that is on
    doc->Intake().OnPsRecord(trace(1, 2, 3));   // 3 class off
    // This pass keeps records 0 and 2 and drops 1 and 3.
    doc->RefilterPSModules();
    doc->Intake().OnPsRecord(trace(1, 2, 5)); // live after the refilter: listed in -1
    ALockGuard lock(doc->RecordLock());
    // The list under -1 is now 0, 2, 4, so positions 1 and 2 hold records 2 and 4.
    EXPECT_EQ(doc->PsModules().GetMessageCount(-1), 3);
    EXPECT_EQ(doc->PsModules().GetMessageIndex(-1, 1), 2);
    EXPECT_EQ(doc->PsModules().GetMessageIndex(-1, 2), 4);
    EXPECT_EQ(doc->PsModules().GetMessageCount(1), 3);
}

TEST_F(ReportsTest, TxPowerParsing) {
    // The "[SIM2]" prefix selects the second record; a text without a prefix goes to the first.
    doc->OnTxPowerReport(Text("[SIM2]TX power 23 NB"), -1, 0);
    doc->OnTxPowerReport(Text("TX power 5 AB"), -1, 0);
    doc->OnTxPowerReport(Text("TX power 6 XX"), -1, 0);
    doc->OnTxPowerReport(Text("[SIM3]TX power 1 NB"), -1, 0); // no third record
    const auto& sims = doc->SimReports();
    ASSERT_EQ(sims[1].txPower.size(), 1u);
    EXPECT_EQ(sims[1].txPower[0].txPower, 23);
    // The burst is 0 for NB, 1 for AB and -1 for another word. An unknown word still yields an
    // entry.
    EXPECT_EQ(sims[1].txPower[0].burst, 0);
    ASSERT_EQ(sims[0].txPower.size(), 2u);
    EXPECT_EQ(sims[0].txPower[0].burst, 1);
    EXPECT_EQ(sims[0].txPower[1].burst, -1) << "neither NB nor AB";
    EXPECT_EQ(sims[0].txPower[1].sequence, 1u) << "same frame: next sequence";
    // The sequence number counts reports within one frame, so moving from frame 0 to 9 restarts it
    // at 0.
    doc->SimReports()[0].frameNumber = 9;
    doc->OnTxPowerReport(Text("TX power 7 NB"), -1, 0);
    EXPECT_EQ(doc->SimReports()[0].txPower.back().sequence, 0u) << "new frame starts again";

    struct Agc {
        const char* text;
        int kind;
        int power;
    };
    // The meaning of the number depends on the kind: a 3 under kind 1 becomes -20, a 2 under kind
    // 2 becomes -120, and a 7 under kind 3 stays 7. The stored source is the kind less one.
    for (const Agc& c : {Agc{"x AntPower=3", 1, -20}, Agc{"x AntPower=2", 2, -120}, Agc{"x AntPower=7", 3, 7}}) {
        doc->OnTxPowerReport(Text(c.text), -1, c.kind);
        EXPECT_EQ(doc->SimReports()[0].agc.back().antennaPower, c.power);
        EXPECT_EQ(doc->SimReports()[0].agc.back().source, c.kind - 1);
    }
    doc->OnTxPowerReport(Text("AntPower"), -1, 1); // nothing after the name
    // The text without a value added no entry; the three come from the loop above.
    EXPECT_EQ(doc->SimReports()[0].agc.size(), 3u);
    doc->OnTxPowerReport(Text("TAC : error-sum 10 ebit, error-count 0"), -1, 4);
    doc->OnTxPowerReport(Text("TAC : error-sum 10 ebit, error-count 4"), -1, 4);
    ASSERT_EQ(doc->SimReports()[0].tac.size(), 2u);
    // An error count of zero gives the ratio 0 instead of a division by zero; the second report
    // gives 10 / 4 = 2.5.
    EXPECT_EQ(doc->SimReports()[0].tac[0].errorRatio, 0.0f);
    EXPECT_EQ(doc->SimReports()[0].tac[1].errorRatio, 2.5f);
}

TEST_F(ReportsTest, ReportTimeCrossesMidnight) {
    // Milliseconds since midnight: 82,800,000 for the hours, 3,540,000 for the minutes and 59,500
    // for the rest.
    EXPECT_EQ(doc->GetReportTime(At(23, 59, 59, 500), 0), 86399500);
    // A time of day earlier than the one before is taken as the next day, although both inputs
    // carry the same date: 86,400,000 + 200.
    EXPECT_EQ(doc->GetReportTime(At(0, 0, 0, 200), 0), 86400200);
    EXPECT_EQ(doc->SimReports()[0].dayCount, 1);
    EXPECT_EQ(doc->SimReports()[0].firstTime, 86399500);
}

TEST_F(ReportsTest, SleepModeParsing) {
    // Entries are stamped with the SIM record's current time, not with the time of the text.
    doc->SimReports()[0].currentTime = 77;
    doc->OnSleepModeReport(Text("2G_SM: fmResult: 1,234"), -1, 0); // commas become blanks: 1
    doc->OnSleepModeReport(Text("32k calibration, start=false, end=true, fmRest=99"), -1, 0);
    doc->OnSleepModeReport(Text("32k calibration, start=true, end=true, fmRest=98"), -1, 0);
    const auto& fm = doc->SimReports()[0].fmResults;
    // Only the calibration text with start=false and end=true counts, so 99 is stored and 98 is
    // not.
    ASSERT_EQ(fm.size(), 2u);
    EXPECT_EQ(fm[0].fmResult, 1u);
    EXPECT_EQ(fm[1].fmResult, 99u);
    EXPECT_EQ(fm[1].time, 77);

    // Longer than any normal field, to show that a word is stored whole.
    const std::string longWord(40, 'w');
    struct Lock {
        std::string text;
        int state;
        std::string smDis, ext, idx, api;
    };
    // Both text layouts fill the same entry. State 1 stands for lock or "disable", 2 for unlock,
    // and -1 for a word that is not recognised; such a report is still stored. The extended field
    // stays empty where the text has none.
    const Lock locks[] = {
        {"state=lock,smDis=0x3,idx=4,Flag=1,API=0x1000", 1, "0x3", "", "4", "0x1000"},
        {"state=unlock smDis=" + longWord + " idx=4 Flag=1 API=0x2000", 2, longWord, "", "4", "0x2000"},
        {"state=sleepy smDis=1 idx=2 Flag=0 API=0x3", -1, "1", "", "2", "0x3"},
        {"SM: Call SM handler API=0x40  enable/disable=disable  lock_index=5  smDis=7  smDis_ext=8", 1, "7", "8",
         "5", "0x40"},
        {"SM: Call SM handler API=0x41  enable/disable=maybe  lock_index=5  smDis=7", -1, "7", "", "5", "0x41"},
    };
    for (const Lock& l : locks)
        doc->OnSleepModeReport(Text(l.text), -1, 1);
    doc->OnSleepModeReport(Text("state=lock smDis=1"), -1, 1); // too few words
    const auto& got = doc->SimReports()[0].sleepLocks;
    // The short text after the loop must not have added an entry.
    ASSERT_EQ(got.size(), std::size(locks));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].state, locks[i].state) << i;
        EXPECT_EQ(got[i].sleepDisable, locks[i].smDis) << i;
        EXPECT_EQ(got[i].sleepDisableExtended, locks[i].ext) << i;
        EXPECT_EQ(got[i].lockIndex, locks[i].idx) << i;
        EXPECT_EQ(got[i].api, locks[i].api) << i;
    }

    doc->OnSleepModeReport(Text("RTOS_WakeUp= 3,INT_WakeUp= 4 "), -1, 2);
    doc->OnSleepModeReport(Text("2G_SM: RTOS_WakeUp=5,INT=6"), -1, 2);
    doc->OnSleepModeReport(Text("G2_Valid=true Async_wakeup_cnt=7,EINT_wakup_cnt=8"), -1, 2);
    doc->OnSleepModeReport(Text("G2_Valid=fals Async_wakeup_cnt=9,EINT_wakup_cnt=9"), -1, 2);
    const auto& wake = doc->SimReports()[0].wakeUps;
    // Three of the four texts count: the one whose G2_Valid is not "true" is skipped. The counters
    // are found by position, as their names differ between the texts.
    ASSERT_EQ(wake.size(), 3u);
    EXPECT_EQ(wake[2].firstCount, 7);
    EXPECT_EQ(wake[2].secondCount, 8);
}

// Remembers the row count it is given for each of its three lists, so the next refresh sees a list
// that is already up to date. The update counter tells whether a refresh touched a list at all.
class FakeSleepView : public SleepModeViewPort {
public:
    bool HasActiveView() const override { return true; }
    unsigned ShownSim() const override { return sim; }
    int64_t RowCount(int list) const override { return rows[list]; }
    bool AutoScroll(int) const override { return true; }
    void SetListCountAndScroll(int list, int64_t count, bool) override {
        rows[list] = count;
        ++updates;
    }
    void SetShownCount(int) override {}
    unsigned sim = 0;
    int64_t rows[3] = {0, 0, 0};
    int updates = 0;
};

TEST_F(ReportsTest, SleepRefreshRetriesAFailedLookupNextTime) {
    FakeSleepView view;
    doc->SetSleepModeView(&view);
    // The loop number is the address to look up, so entry 4 should resolve to "f4".
    for (int i = 0; i < 8; ++i)
        doc->SimReports()[0].sleepLocks.push_back({0, "", "", "", std::to_string(i), 1, "", ""});
    quiet.failing = "5";
    doc->SetSleepModeDbPath("/db");
    doc->RefreshSleepModeLists();
    EXPECT_EQ(view.rows[1], 8);
    // Resolving stops at the first failure: entries 0 to 4 are done, and 5 is left for the next
    // refresh together with 6 and 7.
    EXPECT_EQ(doc->SleepModeResolvedCount(), 5);
    EXPECT_EQ(doc->SimReports()[0].sleepLocks[4].function, "f4");
    EXPECT_EQ(doc->SimReports()[0].sleepLocks[5].function, "");
    const int updates = view.updates;
    quiet.failing.clear();
    // Picks up at entry 5. The row counts have not changed, so names are filled in without a list
    // update.
    doc->RefreshSleepModeLists();
    EXPECT_EQ(view.updates, updates) << "a list showing every entry is left alone";
    EXPECT_EQ(doc->SleepModeResolvedCount(), 8);
    EXPECT_EQ(doc->SimReports()[0].sleepLocks[5].function, "f5");
    view.sim = 1; // another SIM: compared against its own (empty) lists
    doc->RefreshSleepModeLists();
    // The view is a local object and the document outlives it, so it must be detached before the
    // test returns.
    doc->SetSleepModeView(nullptr);
}

// Timing records set the SIM report records' frame numbers and the current
// time, and reach every named filter's layer-1 view whatever it passes.
TEST_F(ReportsTest, L1TimingRecordsSetFramesAndTimeAndReachEveryNamedFilter) {
    // The capabilities are global to the process. They are cleared here and again after the loop
    // so that no test sees another's settings.
    TargetCapability::Global().Clear();
    FilterSetting a;
    a.viewSlot = 0; // L1 view 3
    L1ModuleEntry m;
    m.on = 1;
    // Class 0 is on and class 1 is off; the ordinary records below use one of each.
    m.classes = {{"c0", 0, 1}, {"c1", 1, 0}};
    a.l1Modules = {m};
    FilterSetting b;
    b.viewSlot = 1; // L1 view 4: no module, only timing records
    host.settings.namedFilters = {a, b};
    host.settings.multiFilterMode = 1;
    doc->RegisterStoreCallbacks();
    struct Step {
        int32_t type;
        uint32_t frame;
        uint32_t targetTime;
        int32_t ul1;
        uint32_t messageClass;
        bool ul1Feature;
        uint32_t frame0, frame1; // the SIM records' frame numbers after it
        int32_t time;            // record 0's current time after it
        bool inA, inB;
    };
    // Types 3 and 5 set the first SIM's frame and type 6 the second's. The time comes from
    // targetTime until the UL1 feature is on, then from the UL1 stamp; a stamp of -1 leaves the
    // time alone, so step 7 stays at 600 and not 170.
    const Step steps[] = {
        {3, 10, 100, -1, 0, false, 10, 0, 100, true, true},
        {6, 11, 110, -1, 0, false, 10, 11, 110, true, true},
        {5, 12, 120, 500, 0, false, 12, 11, 110, true, true}, // UL1 time without feature 9
        {0, 13, 130, -1, 0, false, 12, 11, 110, true, false}, // ordinary, class 0 on
        {0, 14, 140, -1, 1, false, 12, 11, 110, false, false}, // class 1 off
        {21, 15, 150, -1, 0, false, 12, 11, 110, true, false}, // 21 carries no timing
        {5, 16, 160, 600, 0, true, 16, 11, 600, true, true},
        {22, 17, 170, -1, 0, true, 16, 11, 600, true, true}, // no time stamp; SIM 17 absent
        {36, 18, 180, 700, 0, true, 16, 11, 700, true, true},
    };
    std::vector<uint32_t> wantA, wantB;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        // The feature is never switched off inside the loop, so the steps that need it must come
        // last.
        if (s.ul1Feature)
            TargetCapability::Global().Set(TargetCapability::kUl1Timestamp);
        L1_Trace r;
        r.recordType = s.type;
        r.frame = s.frame;
        r.targetTime = s.targetTime;
        r.ul1TimeStamp = s.ul1;
        r.messageClass = s.messageClass;
        doc->Intake().OnL1Record(r);
        // Each step stores one record, so the step number is also the record number expected in
        // the view.
        if (s.inA)
            wantA.push_back(static_cast<uint32_t>(i));
        if (s.inB)
            wantB.push_back(static_cast<uint32_t>(i));
        EXPECT_EQ(doc->SimReports()[0].frameNumber, s.frame0) << i;
        EXPECT_EQ(doc->SimReports()[1].frameNumber, s.frame1) << i;
        EXPECT_EQ(doc->SimReports()[0].currentTime, s.time) << i;
    }
    TargetCapability::Global().Clear();
    ALockGuard lock(doc->RecordLock());
    // View keys are the filter's slot plus 3. Filter a should list every step but 4; filter b only
    // the timing steps 0, 1, 2, 6, 7 and 8.
    for (const auto& [key, want] : {std::pair{3, wantA}, std::pair{4, wantB}}) {
        std::vector<uint32_t> got;
        for (int64_t row = 0; row < doc->L1ViewIndexes().GetCount(key); ++row)
            got.push_back(static_cast<uint32_t>(doc->L1ViewIndexes().RowToRecord(key, row)));
        EXPECT_EQ(got, want) << "view " << key;
    }
}

// The report tables of a database whose module 0 has a Tx-power and a
// sleep-mode message.
class ReportTablesTest : public ReportsTest {
protected:
    // The group's position gives module 0, and the position of a definition gives its message
    // number: 0 for Tx power, 1 for the calibration result. The groups must be in place before the
    // report tables are built from them.
    void SetUp() override {
        ReportsTest::SetUp();
        L1TraceGroup group;
        for (const char* name : {"L1I_Msg_TxPower", "L1D_Trace_FMResult"}) {
            L1TraceDef def;
            def.name = name;
            group.definitions.push_back(def);
        }
        doc->Engine().l1Groups.groups = {group};
        doc->BuildL1ReportIds();
        doc->RegisterStoreCallbacks();
    }
    // Goes through the intake, so the store callback and the table lookup are tested along with
    // the parser.
    void Store(uint32_t message, const std::string& text) {
        L1_Trace r = Text(text);
        r.recordType = 0;
        r.moduleId = 0;
        r.messageId = message;
        doc->Intake().OnL1Record(r);
    }
    // Sums both SIMs, so a report filed under the wrong SIM would be noticed too.
    size_t Collected() const {
        size_t n = 0;
        for (const SimReportRecord& sim : doc->SimReports())
            n += sim.txPower.size() + sim.fmResults.size();
        return n;
    }
};

TEST_F(ReportTablesTest, AModuleInBothTablesGoesToTxPowerOnly) {
    ASSERT_EQ(doc->TxPowerReportIds().count(0), 1u);
    ASSERT_EQ(doc->SleepModeReportIds().count(0), 1u);
    // Message 0 is the Tx-power report: a sleep-mode text under it reaches
    // no collector although its module is in the sleep-mode table too.
    Store(0, "2G_SM: fmResult: 5");
    Store(0, "TX power 23 NB");
    EXPECT_EQ(doc->SimReports()[0].txPower.size(), 1u);
    EXPECT_TRUE(doc->SimReports()[0].fmResults.empty());
    // Message 1 works the other way round: the sleep-mode text is collected, while the Tx-power
    // text under it is not, so that list stays at one entry.
    Store(1, "2G_SM: fmResult: 5");
    Store(1, "TX power 24 NB");
    EXPECT_EQ(doc->SimReports()[0].txPower.size(), 1u);
    EXPECT_EQ(doc->SimReports()[0].fmResults.size(), 1u);
}

TEST_F(ReportTablesTest, ALogOfFormat36CallsNoCollector) {
    doc->Container().SetVersion({3, 6});
    L1_Trace timing;
    // A timing record would normally set the first SIM's frame to 44; under format 3.6 it must
    // stay 0.
    timing.recordType = 3;
    timing.frame = 44;
    doc->Intake().OnL1Record(timing);
    Store(0, "TX power 23 NB");
    Store(1, "2G_SM: fmResult: 5");
    EXPECT_EQ(Collected(), 0u);
    EXPECT_EQ(doc->SimReports()[0].frameNumber, 0u) << "no SIM report record filled";
    // The version is looked at for each record, so the same document starts collecting as soon as
    // it changes.
    doc->Container().SetVersion({3, 7});
    Store(0, "TX power 23 NB");
    Store(1, "2G_SM: fmResult: 5");
    EXPECT_EQ(Collected(), 2u);
}

TEST(EmInfoPageTableTest, SharedInfoIsAskedForOnceAndMissingNamesAreSkipped) {
    // The enumerator values are the info numbers and need not be in order. The last one gives the
    // size of the table, 6, and is no info itself.
    EnumContent infos;
    infos.enumerators.push_back({"RR_EM_MEASUREMENT_REPORT_INFO", 2});
    infos.enumerators.push_back({"RR_EM_LAI_INFO", 1});
    infos.enumerators.push_back({"FLC_EM_INFO", 4});
    infos.enumerators.push_back({"NUM_OF_EM_INFO", 6});
    EmInfoPageTable table;
    table.Build(infos);
    EXPECT_EQ(table.Count(), 6);
    EXPECT_EQ(table.Pages().at(1), std::vector<int>({1, 2}));
    EXPECT_EQ(table.Pages().count(5), 0u) << "a page with none of its names";
    // The result holds one order per info number, so index 2 is the order for info 2.
    auto first = table.Switch(1, true);
    EXPECT_EQ(first[2], EmInfoPageTable::kSwitchOn);
    // Info 2 is already on for page 1; the second page only raises its use count to 2.
    auto second = table.Switch(2, true);
    EXPECT_EQ(second[2], EmInfoPageTable::kNoChange);
    auto closed = table.Switch(2, false);
    EXPECT_EQ(closed[2], EmInfoPageTable::kNoChange) << "page 1 still uses it";
    // Closing page 2 brings the count from 2 down to 1. The info is switched off only when no page
    // needs it.
    EXPECT_EQ(table.Uses()[2], 1);
    // A page that was not built is no error: all six orders say to change nothing.
    EXPECT_EQ(table.Switch(5, true), std::vector<int>(6, EmInfoPageTable::kNoChange));
    // Covers every info at once, including info 1, which the open page 1 still uses.
    auto all = table.Switch(EmInfoPageTable::kAllInfos, false);
    EXPECT_EQ(all[1], EmInfoPageTable::kSwitchOff);
}

TEST_F(ReportsTest, NoEmInfoEnumLeavesTheTableAsItWas) {
    // A target build without engineering-mode kinds.
    doc->Engine().primaryDb.MutableEnums().enums.erase("em_info_enum");
    doc->BuildEmInfoPageTable();
    EXPECT_EQ(host.messages, std::vector<std::string>({"Failed to find em_info_enum in database."}));
    // The missing enum is reported once, and the table stays empty.
    EXPECT_EQ(doc->EmInfoPages().Count(), 0);
}

} // namespace

// The simulated target's layer-1 reports, decoded against the sample
// database as a capture decodes them, fill what the Tx power and sleep-mode
// views show: one transmit power and received level per tick, the other
// levels and the timing-advance errors between, the calibration, lock and
// wake-up entries once or twice a second; the values move.
TEST_F(ReportsTest, SimulatedTargetsLayerOneReportsFillTheTxPowerAndSleepModeRecords) {
    doc->RegisterStoreCallbacks();
    doc->BuildL1ReportIds();
    doc->SimReports().assign(2, SimReportRecord());
    ASSERT_FALSE(doc->TxPowerReportIds().empty());
    ASSERT_FALSE(doc->SleepModeReportIds().empty());
    CLumbrixDoc& d = *doc;

    // The simulator and the decoder use the same group table, so the message numbers one writes
    // are those the other looks up.
    const SimL1Reports sim(d.Engine().l1Groups);
    ASSERT_TRUE(sim.Ready());
    L1TraceDecoder decoder;
    decoder.SetGroupTable(&d.Engine().l1Groups);
    decoder.SetDatabase(&d.Engine().primaryDb);
    L1DecoderReceivers receivers;
    // Only the L1 receiver is connected; the decoded reports then take the same way through the
    // intake as live ones.
    receivers.l1 = &d.Intake();
    decoder.SetReceivers(receivers);
    constexpr uint64_t kSeconds = 4;
    constexpr uint64_t kTicks = kSeconds * SimL1Reports::kTicksPerCycle;
    for (uint64_t n = 0; n < kTicks; ++n) {
        // The frame number advances by 4 per tick, which lets each entry below be traced back to
        // its tick.
        const Bytes payload = sim.Tick(n, static_cast<uint32_t>(4 * n));
        ASSERT_FALSE(payload.empty()) << n;
        decoder.OnL1Bytes(payload.data(), static_cast<int>(payload.size()));
    }
    const SimReportRecord& r = d.SimReports()[0];
    // Exactly one entry per tick, which also makes the indexing by n below valid.
    ASSERT_EQ(r.txPower.size(), kTicks);
    std::set<int32_t> powers;
    for (uint64_t n = 0; n < kTicks; ++n) {
        const TxPowerEntry& e = r.txPower[n];
        EXPECT_EQ(e.txPower, SimL1Reports::TxPower(n)) << n;
        EXPECT_EQ(e.burst, SimL1Reports::AccessBurst(n) ? 1 : 0) << n;
        EXPECT_EQ(e.frameNumber, 4 * n) << "the tick's L1Time frame";
        EXPECT_GE(e.txPower, 0);
        EXPECT_LE(e.txPower, 33);
        powers.insert(e.txPower);
    }
    // Matching the simulator would not show that the power moves; at least ten different values
    // do.
    EXPECT_GE(powers.size(), 10u);
    // S_AGCNB every tick, TS0 every second, TS1-3 every fourth.
    std::array<size_t, 3> sources{};
    for (const AgcEntry& e : r.agc) {
        // The source is used as an array index below, so a value out of range must end the test
        // here.
        ASSERT_GE(e.source, 0);
        ASSERT_LE(e.source, 2);
        ++sources[static_cast<size_t>(e.source)];
        EXPECT_GE(e.antennaPower, -120);
        EXPECT_LE(e.antennaPower, -20);
    }
    EXPECT_EQ(sources[0], kTicks);
    EXPECT_EQ(sources[1], kTicks / 2);
    EXPECT_EQ(sources[2], kTicks / 4);
    // One timing-advance report for every nine full ticks; a remainder gives none.
    ASSERT_EQ(r.tac.size(), kTicks / 9);
    std::set<float> ratios;
    for (const TacEntry& e : r.tac) {
        EXPECT_GE(e.errorRatio, 0.0f);
        EXPECT_LE(e.errorRatio, 16.0f);
        ratios.insert(e.errorRatio);
    }
    EXPECT_GE(ratios.size(), 3u);

    ASSERT_EQ(r.fmResults.size(), kSeconds);
    for (uint64_t s = 0; s < kSeconds; ++s) {
        // The calibration is reported once per cycle, with the value of the cycle's first tick.
        EXPECT_EQ(r.fmResults[s].fmResult, SimL1Reports::CalibrationResult(s * SimL1Reports::kTicksPerCycle));
        // The view's 32 kHz column: 212992 / result * 10^6.
        EXPECT_NEAR(212992.0 / r.fmResults[s].fmResult * 1e6, 32768.0, 10.0);
    }
    ASSERT_EQ(r.sleepLocks.size(), 2 * kSeconds);
    for (size_t k = 0; k < r.sleepLocks.size(); ++k) {
        const SleepLockEntry& e = r.sleepLocks[k];
        EXPECT_EQ(e.state, k % 2 == 0 ? 1 : 2) << "lock, then unlock";
        // A lock and its unlock share an index: entries 0 and 1 have "0", entries 2 and 3 have
        // "1". Four seconds give eight entries, so the index reaches "3".
        EXPECT_EQ(e.lockIndex, std::to_string(k / 2 % 6));
        // Searching backwards from position 0 can only match at the start, so this checks the
        // prefix.
        EXPECT_EQ(e.api.rfind("0x9001", 0), 0u) << e.api;
    }
    ASSERT_EQ(r.wakeUps.size(), kSeconds);
    for (size_t k = 1; k < r.wakeUps.size(); ++k)
        EXPECT_GT(r.wakeUps[k].firstCount, r.wakeUps[k - 1].firstCount) << "the counters grow";
}
