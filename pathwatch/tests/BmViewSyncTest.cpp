// Synchronisation of a bus-monitor view: the token it sends, and the row it
// moves to by record index, by local time refined by the time stamps (the
// gallop), by stamp alone, and its own token coming back.
#include <gtest/gtest.h>

#include "BmFakeStore.h"
#include "BmViewSync.h"
#include "TraceSyncToken.h"

namespace {

struct BmSyncRig {
    explicit BmSyncRig(std::vector<ASMTrace> records) {
        BmFakeStore::records = std::move(records);
        BmFakeStore::Install(shared);
        shared.m_ViewMap.Insert(-1, nullptr, 5);
        total = static_cast<int>(BmFakeStore::records.size());
    }
    BmViewSync Sync(int module = -1) {
        return BmViewSync(shared, module, [this, module] {
            return module == -1 ? total : shared.m_ViewMap.GetOrderSize(module);
        });
    }
    BM_DLL_Shared_Data_T shared;
    int total = 0;
};

// Records at 10 ms steps (100-nanosecond units); stamps at the positions given.
std::vector<ASMTrace> Timeline(int n, const std::vector<std::pair<int, uint32_t>>& stamps) {
    std::vector<ASMTrace> out;
    for (int i = 0; i < n; ++i)
        out.push_back(BmFakeStore::Write("w", 0, 100000ull * static_cast<uint64_t>(i + 1)));
    for (const auto& [p, s] : stamps)
        out[static_cast<size_t>(p)] = BmFakeStore::Stamp(s, 100000ull * static_cast<uint64_t>(p + 1));
    return out;
}

SyncToken_Struct Token(std::initializer_list<std::pair<int32_t, uint64_t>> items) {
    SyncToken_Struct t;
    for (const auto& [type, value] : items)
        t.Insert(type, value);
    return t;
}

TEST(BmSync, ByRecordIndexBetweenResultRows) {
    BmSyncRig rig(Timeline(1000, {}));
    rig.shared.m_ViewMap.Insert(0, nullptr, 5);
    for (int i : {500, 700})
        rig.shared.m_ViewMap.InsertOrder(0, i);
    BmViewSync sync = rig.Sync(0);
    struct Case {
        uint64_t index;
        int row;
    };
    for (const Case c : {Case{600, 0}, Case{700, 1}, Case{999, 1}, Case{5, 0}, Case{500, 0}}) {
        EXPECT_EQ(sync.SyncBySyncToken(Token({{12, c.index}})), c.row) << c.index;
    }
    // In the view of all records the row is the index.
    EXPECT_EQ(rig.Sync().SyncBySyncToken(Token({{12, 321}})), 321);
}

TEST(BmSync, ByLocalTimeAndStamps) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint32_t>> stamps;
        uint64_t time;
        int64_t stamp; // -1: no item 6
        int row;
    };
    const Case cases[] = {
        // Stamps 100, 200, 300 at 0, 20, 30; the time lands on 35; stamp 250:
        // the first stamp record not below 250.
        {"gallop back", {{0, 100}, {20, 200}, {30, 300}}, 3600000, 250, 30},
        {"stamp equal to the nearest", {{0, 100}, {20, 200}, {30, 300}}, 3600000, 300, 30},
        {"no stamp item", {{0, 100}, {20, 200}}, 3600000, -1, 35},
        {"before every record", {{0, 100}}, 50, -1, 0},
        {"no stamp in reach", {}, 3600000, 250, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmSyncRig rig(Timeline(20000, c.stamps));
        BmViewSync sync = rig.Sync();
        SyncToken_Struct token = Token({{5, c.time}});
        if (c.stamp >= 0)
            token.Insert(6, static_cast<uint64_t>(c.stamp));
        EXPECT_EQ(sync.SyncBySyncToken(token), c.row);
    }
}

// A stamp every 400 records, counting up by 10 from 1000: the gallop
// reaches a stamp far from the local-time estimate in growing steps.
TEST(BmSync, GallopOverALongLog) {
    std::vector<std::pair<int, uint32_t>> stamps;
    for (int p = 0; p < 20000; p += 400)
        stamps.emplace_back(p, 1000 + 10 * static_cast<uint32_t>(p / 400));
    struct Case {
        uint64_t time;
        uint32_t stamp;
        int row;
    };
    const Case cases[] = {
        {100000ull * 11, 1300, 12000},    // forward, equal
        {100000ull * 11, 1305, 12000},    // forward: last stamp not above
        {100000ull * 11, 9999, 19999},    // beyond the last stamp: the last probe (the end)
        {100000ull * 19991, 1100, 4000},  // backward, equal
        {100000ull * 19991, 1105, 4400},  // backward: first stamp not below
        {100000ull * 19991, 10, 0},       // backward before the first stamp
    };
    BmSyncRig rig(Timeline(20000, stamps));
    BmViewSync sync = rig.Sync();
    for (const Case& c : cases) {
        SyncToken_Struct token = Token({{5, c.time}, {6, c.stamp}});
        EXPECT_EQ(sync.SyncBySyncToken(token), c.row) << c.stamp;
        EXPECT_GT(sync.LastProbes(), 1) << c.stamp;
        EXPECT_LE(sync.LastProbes(), BmViewSync::kMaxProbes);
    }
}

TEST(BmSync, GalloProbeWithoutStampSelectsItsPosition) {
    // The nearest stamp (300 at 2999) is above the target; the probe 1,000
    // back finds no stamp within reach: that probe position is selected.
    BmSyncRig rig(Timeline(4000, {{2999, 300}}));
    EXPECT_EQ(rig.Sync().SyncByTime(100000ull * 3000, 250), 1999);
}

TEST(BmSync, ByStampAloneAndTheStampLookup) {
    BmSyncRig rig(Timeline(100, {{10, 100}, {40, 200}, {70, 300}}));
    BmViewSync sync = rig.Sync();
    EXPECT_EQ(sync.SyncBySyncToken(Token({{6, 200}})), 40);
    int p = 55;
    uint32_t stamp = 0;
    EXPECT_EQ(sync.GetMsgTimeStamp(p, stamp, true, false), 1);
    EXPECT_EQ(p, 40);
    EXPECT_EQ(stamp, 200u);
    p = 5;
    EXPECT_EQ(sync.GetMsgTimeStamp(p, stamp, true, true), 1);
    EXPECT_EQ(p, 10);
    p = 75;
    EXPECT_EQ(sync.GetMsgTimeStamp(p, stamp, false, true), 0);
    EXPECT_EQ(p, 99);
}

struct LoopbackSender : TraceSyncSender {
    BmViewSync* view = nullptr;
    std::vector<SyncToken_Struct> sent;
    int answered = 0;
    void SendSyncToken(const TraceSyncToken& token) override {
        sent.push_back(token);
        answered = view->SyncBySyncToken(token);
    }
};

TEST(BmSync, SendsItsTokenAndIgnoresItComingBack) {
    BmSyncRig rig(Timeline(100, {{10, 100}, {40, 200}}));
    BmViewSync sync = rig.Sync();
    LoopbackSender sender;
    sender.view = &sync;
    sync.SendSyncToken(45, &sender);
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0], Token({{12, 45}, {5, 100000ull * 46}, {6, 200}}));
    EXPECT_EQ(sender.answered, -1);
    EXPECT_FALSE(sync.Syncing());
    // No record at the position: nothing is sent.
    sync.SendSyncToken(100, &sender);
    EXPECT_EQ(sender.sent.size(), 1u);
}

} // namespace
