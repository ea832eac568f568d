// A live capture from the simulated target (its PS stream is primitives)
// with two worksheet filters: each filter's PS list holds exactly the records
// its filter passes, filed by the record handlers on the capture's threads
// while the stream runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleDocHost.h"
#include "DecodedRecords.h"
#include "DocCapture.h"
#include "LumbrixDoc.h"
#include "RegData.h"
#include "SimTarget.h"
#include "LogDatabaseBlock.h"
#include "SimCapture.h"
#include "commModule.h"
#include "TempDir.h"

namespace {

// A simulated target streams over a pseudo-terminal into a log document that has two filters set
// and three PS lists open. After the capture the test goes through the stored records, works out
// by its own rule which indexes each filter should pass, and compares them with the lists.
// Filters, lists and store callbacks are in place before Connect, so the first record is already
// filed. This bound applies to each wait.
const int64_t kFiltersBound = 120000;

// A filter of the view slot: every module of the database has an entry, on
// when its id is odd or allModules; every SAP has level 3.
FilterSetting PrimitiveFilter(const PsModuleMap& modules, const PsSapMap& saps, int slot, bool allModules) {
    FilterSetting f;
    f.viewSlot = slot;
    for (const auto& [id, item] : modules) {
        // Changed in a copy, so the engine's own module table keeps its state.
        PsModuleItem m = item;
        // The condition is the whole "allModules or odd" part: id 3 is on in both filters, id 4
        // only with allModules.
        m.on = allModules || id % 2 == 1 ? 1 : 0;
        f.psModules[id] = m;
    }
    for (const auto& [id, sap] : saps) {
        f.psSaps[id] = sap;
        f.psSaps[id].flags = 3;
    }
    return f;
}

TEST(LiveWorksheetFiltersTest, EachFiltersPsListHoldsOnlyItsRecords) {
    std::string error;
    LumbrixTran targetDb;
    // Target and document each load the same database, so what one encodes the other can decode.
    ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, targetDb, &error)) << error;
    SimTargetOptions options;
    options.frames = 3000;
    options.bytesPerSecond = 1.5e6;
    SimTarget target(targetDb.primaryDb, targetDb.l1Groups, options);
    const std::string slave = target.OpenPty(&error);
    ASSERT_FALSE(slave.empty()) << error;
    ASSERT_TRUE(target.Start());

    TempDir dir;
    ConsoleDocHost host;
    host.quiet = true;
    host.loggingMode = 1;
    host.loggingState = 3;
    CLumbrixDoc doc(host);
    doc.Container().host.frameStoredLogs = false;
    ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, doc.Engine(), &error)) << error;
    ASSERT_TRUE(doc.OpenLogFile(1, nullptr, 0));
    doc.Engine().waitTimes.generalAck = kFiltersBound;
    const PsModuleMap& modules = doc.Engine().filterSet.psModules;
    ASSERT_FALSE(modules.empty());
    const PsSapMap& saps = doc.Engine().filterSet.psSaps;
    host.settings.namedFilters = {PrimitiveFilter(modules, saps, 0, true), PrimitiveFilter(modules, saps, 1, false)};
    host.settings.multiFilterMode = 1;
    {
        ALockGuard lock(doc.RecordLock());
        // List -1 takes every record, -2 those of the filter in slot 0 and -3 those of slot 1.
        doc.PsModules().AddModule(-1, nullptr, 5, "");
        doc.PsModules().AddModule(-2, nullptr, 5, "");
        doc.PsModules().AddModule(-3, nullptr, 5, "");
    }
    doc.RegisterStoreCallbacks();

    {
        DocCapture capture(doc);
        ASSERT_EQ(capture.Connect(slave), commModule::kRunning);
        int out = 0;
        ASSERT_TRUE(doc.Engine().SetPrimModFilter(false, &out));
        ASSERT_TRUE(doc.Engine().generalAckEvent.Wait(kFiltersBound));
        const SimStreamTotals totals = target.Schedule().Totals(options.frames);
        ASSERT_TRUE(target.WaitStreamed(kFiltersBound));
        // Streamed does not yet mean decoded, so the test also waits until the capture has counted
        // the primitives.
        ASSERT_TRUE(capture.counts.WaitFor([&](const CaptureCounts& c) { return c.primitives >= totals.primitives; },
                                           kFiltersBound));
        // Ends the capture before the store and lists are read.
        capture.Disconnect();
    }
    target.Stop();

    // What each filter should hold, from the stored records.
    std::vector<int32_t> wantAll, wantOdd;
    PS_Trc_PrimDB& store = doc.Hub().GetPsDB();
    const int64_t count = store.GetCount();
    ASSERT_GT(count, 100);
    for (int64_t i = 0; i < count; ++i) {
        PS_Trc_Prim r;
        ASSERT_TRUE(store.GetRecord(i, r, false));
        const bool primitive = r.kind == 1 || r.kind == 4 || r.kind == 5 || r.kind == 9 || r.kind == 10;
        const auto src = static_cast<int32_t>(r.srcModId);
        const auto dst = static_cast<int32_t>(r.destModId);
        // A record whose sender, receiver or SAP is not in the database has no entry in either
        // filter, so neither list should hold it.
        if (!primitive || !modules.count(src) || !modules.count(dst) ||
            !saps.count(static_cast<int32_t>(r.sapId)))
            continue;
        wantAll.push_back(static_cast<int32_t>(i));
        // One odd end is enough: sender 3 to receiver 4 is expected in both lists, sender 2 to
        // receiver 4 only in the first.
        if (src % 2 == 1 || dst % 2 == 1)
            wantOdd.push_back(static_cast<int32_t>(i));
    }
    ASSERT_FALSE(wantOdd.empty());
    // With equal lists, a filter that passed everything would go unnoticed.
    ASSERT_LT(wantOdd.size(), wantAll.size()) << "the two filters must differ on this stream";
    ALockGuard lock(doc.RecordLock());
    for (const auto& [key, want] : {std::pair{-2, wantAll}, std::pair{-3, wantOdd}}) {
        std::vector<int32_t> got;
        const PSModuleEntry* e = doc.PsModules().Find(key);
        ASSERT_NE(e, nullptr);
        for (int64_t row = 0; row < e->messageIndexes.Count(); ++row)
            got.push_back(e->messageIndexes.At(row));
        // The comparison includes order, so rows must follow the record index without gaps or
        // repeats.
        EXPECT_EQ(got, want) << "list " << key;
    }
    // This count also includes the records skipped above, such as those that are not primitives.
    EXPECT_EQ(doc.PsModules().GetMessageCount(-1), count) << "every record counted in list -1";
}

} // namespace
