/*
 * Feeds one serialised sync record to SyncDistribution::OnSyncRecord and checks which views it
 * reaches and in what order. Fake views append "name:value" to one shared log, so a single vector
 * comparison covers the order across the tables as well as the value delivered. Callbacks for the
 * other windows write to a second list, frames. The last test takes the longer way, through
 * CSyncSwitch and a frame that owns it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CSyncSwitch.h"
#include "PsModuleTable.h"
#include "SyncDistribution.h"
#include "ViewIndexMaps.h"

namespace {

// A view of the tables that records the tokens it follows, with the views'
// sync-busy guard.
struct FakeView : PsModuleView, SyncTokenReceiver {
    FakeView(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void SetModuleName(int32_t, const std::string&) override {}
    void OnSyncToken(const SyncToken_Struct& token) override {
        // A token that arrives while the view is busy is dropped without a log entry. Tests set
        // the flag by hand to play the view that sent the token.
        if (busy)
            return;
        busy = true;
        log_.push_back(name_ + ":" + std::to_string(token.Value(SyncToken_Struct::kPsRecord)));
        busy = false;
    }
    bool busy = false;
    std::vector<std::string>& log_;
    std::string name_;
};

// A window of a table that does not follow tokens.
struct MuteView : DocumentView {};

struct Document {
    L1ViewIndexMap l1;
    PSModuleTable ps;
    ViewIndexMap sys;
    ViewStateMap states;
    ViewIndexMap l2;
    // The pointers refer to members of this object, so the tables can be used only while the
    // Document lives.
    SyncViewTables Tables() { return {&l1, &ps, &sys, &states, &l2}; }
};

std::vector<uint8_t> Record(uint64_t psRecord) {
    SyncToken_Struct token;
    token.Insert(SyncToken_Struct::kPsRecord, psRecord);
    // BuildBuffer is given no size, so the buffer must have the full kBufferBytes before the call.
    // Afterwards it is cut to the length reported.
    std::vector<uint8_t> buffer(CSyncSwitch::kBufferBytes);
    size_t length = 0;
    CSyncSwitch::BuildBuffer(token, length, buffer.data());
    buffer.resize(length);
    return buffer;
}

TEST(SyncDistribution, OrderAndKeysOfEveryTable) {
    std::vector<std::string> log;
    Document doc;
    FakeView l1Main(log, "L1-2"), l1Filter(log, "L1-5"), ps(log, "PS-3"), psAll(log, "PS--1");
    FakeView sys0(log, "SYS-0"), sys1(log, "SYS-1"), sys2(log, "SYS-2"), sys99(log, "SYS-99"),
        sys100(log, "SYS-100"), sysNeg(log, "SYS--4"), info(log, "ERR"), l2(log, "L2-0");
    MuteView mute;
    // Key 5 goes in before key 2, yet the log expects L1-2 first: the walk follows the keys, not
    // the order of insertion. The same holds below for modules 3 and -1.
    doc.l1.SetView(5, &l1Filter);
    doc.l1.SetView(2, &l1Main);
    // This window leaves no trace in the log. The entries expected from the later tables show that
    // the walk gets past it.
    doc.l1.SetView(7, &mute);
    doc.ps.AddModule(3, &ps, 0, "m"); // hidden: moved all the same
    doc.ps.AddModule(-1, &psAll, 5, "all");
    // Of these six keys just 0 and 100 receive the token; -4, 1, 2 and 99 are left out. The view
    // in the states table gets its turn between the two, hence SYS-0, ERR, SYS-100.
    for (auto [key, view] : std::vector<std::pair<int32_t, FakeView*>>{
             {0, &sys0}, {1, &sys1}, {2, &sys2}, {99, &sys99}, {100, &sys100}, {-4, &sysNeg}})
        doc.sys.SetView(key, view);
    doc.states.Insert(1, ViewStateMap::Entry{0, 0, 1, &info});
    doc.l2.SetView(0, &l2);

    std::vector<std::string> frames;
    SyncOtherViews others;
    // A window is called when it both exists and is visible. In the first round that holds for
    // comments (true, true), but not for gdi (true, false) or msc (false, true). The bus monitor
    // is a bare callback without these flags.
    const auto frame = [&](const char* name, bool exists, bool visible) {
        return SyncFrame{exists, visible, [&frames, name](const SyncToken_Struct&) { frames.push_back(name); }};
    };
    struct FrameCase {
        bool exists, visible;
    };
    others.comments = frame("comments", true, true);
    others.gdiSnapshot = frame("gdi", true, false);
    others.mscChart = frame("msc", false, true);
    others.busMonitor = [&](const SyncToken_Struct&) { frames.push_back("bm"); };

    const std::vector<uint8_t> record = Record(42);
    const SyncViewTables tables = doc.Tables();
    EXPECT_EQ(SyncDistribution::OnSyncRecord(&tables, true, others, record.size(), record.data()), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"L1-2:42", "L1-5:42", "PS--1:42", "PS-3:42", "SYS-0:42", "ERR:42",
                                             "SYS-100:42", "L2-0:42"}));
    EXPECT_EQ(frames, (std::vector<std::string>{"comments", "bm"}));

    // Every frame visible; the sender (busy) stays where it is.
    log.clear();
    frames.clear();
    others.gdiSnapshot.visible = true;
    others.mscChart.exists = true;
    // L1-5 now drops out of the expected log, while the views after it still get the token in the
    // same order.
    l1Filter.busy = true;
    SyncDistribution::OnSyncRecord(&tables, true, others, record.size(), record.data());
    EXPECT_EQ(log, (std::vector<std::string>{"L1-2:42", "PS--1:42", "PS-3:42", "SYS-0:42", "ERR:42", "SYS-100:42",
                                             "L2-0:42"}));
    EXPECT_EQ(frames, (std::vector<std::string>{"comments", "gdi", "msc", "bm"}));
}

TEST(SyncDistribution, NoDocumentAndOptionOff) {
    std::vector<std::string> log;
    Document doc;
    FakeView view(log, "L1");
    doc.l1.SetView(2, &view);
    const std::vector<uint8_t> record = Record(1);
    const SyncViewTables tables = doc.Tables();
    // The result tells whether there is a document, not whether a view moved: null tables give 0,
    // and tables with the option off give 1 although the log stays empty.
    EXPECT_EQ(SyncDistribution::OnSyncRecord(nullptr, true, {}, record.size(), record.data()), 0);
    EXPECT_EQ(SyncDistribution::OnSyncRecord(&tables, false, {}, record.size(), record.data()), 1);
    EXPECT_TRUE(log.empty());
    // A record with a wrong magic: an empty token, nobody finds an item.
    std::vector<uint8_t> bad = record;
    // The distribution does not stop at an unreadable record. The view is still called, and a
    // token without the item yields the value 0, hence "L1:0".
    bad[0] = 0;
    SyncDistribution::OnSyncRecord(&tables, true, {}, bad.size(), bad.data());
    EXPECT_EQ(log, std::vector<std::string>{"L1:0"});
}

// The switch with the option off: the frame answers without moving
// anything, while the record still goes out (to the hub when registered).
TEST(SyncDistribution, OptionOffStillSends) {
    std::vector<std::string> log;
    Document doc;
    FakeView view(log, "L1");
    doc.l1.SetView(2, &view);
    struct Frame : SyncRecordOwner {
        SyncViewTables tables;
        bool syncViews = false;
        int records = 0;
        int OnSyncRecord(size_t length, const uint8_t* record) override {
            ++records;
            return SyncDistribution::OnSyncRecord(&tables, syncViews, {}, length, record);
        }
    } frame;
    // The frame's tables point into doc and have to be set before Send, which calls OnSyncRecord
    // on the owner.
    frame.tables = doc.Tables();
    CSyncSwitch sync;
    sync.SetOwner(&frame);
    SyncToken_Struct token;
    token.Insert(1, 5);
    EXPECT_EQ(sync.Send(token), 1);
    EXPECT_EQ(frame.records, 1);
    EXPECT_TRUE(log.empty());
}

} // namespace
