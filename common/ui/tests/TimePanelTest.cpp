/*
 * Drives the timing panel against an in-memory log and checks its row texts, the records it
 * fetches and the dock it sits in. A test plants timing records, opens the panel and moves the top
 * row; the panel reads that row back through its source-view callback and pulls records through
 * GetL1Record. The fetch counter therefore shows how far a search walked, which the texts alone
 * can't tell. Target capabilities are global state, so TearDown clears them between tests.
 */
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>

#include <map>
#include <string>
#include <vector>

#include "CDlgTimePanel.h"
#include "DecodedRecords.h"
#include "LogFormatVersion.h"
#include "QtTestEnvironment.h"
#include "RegData.h"
#include "TargetCapability.h"

namespace {

// A log of layer-1 records: only the timing records listed, every other
// index an ordinary record (type 0); records past `count` cannot be fetched.
class FakeL1Log : public TimePanelDocument {
public:
    int GsmInstanceCount() const override { return gsm; }
    int UmtsInstanceCount() const override { return umts; }
    bool GetL1Record(int64_t index, L1_Trace& out) override {
        // Counted before the range check, so a failed fetch shows up in the totals as well.
        ++fetches;
        if (index < 0 || index >= count)
            return false;
        // An index without a planted entry must read as an ordinary record, whatever the caller's
        // object held from the fetch before.
        out = L1_Trace{};
        const auto it = timing.find(index);
        if (it != timing.end())
            out = it->second;
        return true;
    }
    // Plants or replaces the record at `index`. `count` is left alone, so a record planted at or
    // past it still cannot be fetched.
    void Timing(int64_t index, int32_t type, uint32_t frame, uint32_t time, int32_t ul1 = -1,
                FileTime pc = 0) {
        L1_Trace r;
        r.recordType = type;
        r.frame = frame;
        r.targetTime = time;
        r.ul1TimeStamp = ul1;
        r.time = pc;
        timing[index] = r;
    }

    int gsm = 2;
    int umts = 1;
    int64_t count = 5000;
    int64_t fetches = 0;
    std::map<int64_t, L1_Trace> timing;
};

using Texts = std::vector<std::string>;
Texts Row(const QTableWidget* list, int row) {
    Texts texts;
    for (int c = 0; c < 3; ++c)
        texts.push_back(list->item(row, c) ? list->item(row, c)->text().toStdString() : "<none>");
    return texts;
}

// A fixed time whose parts all differ, so a swapped hour, minute or second would show in the
// expected "05:06:07:089".
FileTime PcTime() {
    SystemTime st;
    st.year = 2021;
    st.month = 3;
    st.day = 4;
    st.hour = 5;
    st.minute = 6;
    st.second = 7;
    st.milliseconds = 89;
    FileTime ft = 0;
    SystemTimeToFileTime(st, &ft);
    return ft;
}

class TimePanelTest : public testing::Test {
protected:
    void SetUp() override {
        settings_.gsmInstanceShown.fill(1);
        settings_.umtsInstanceShown.fill(1);
        // The callback reads top_ when it is called, so ScrollTo must set top_ before it calls
        // UpdatePanel.
        panel_.SetSourceView([this] { return top_; });
    }
    void TearDown() override { TargetCapability::Global().Clear(); }
    void Open() {
        panel_.SetDocument(&log_);
        panel_.ShowPanel();
    }
    void ScrollTo(int64_t top) {
        top_ = top;
        panel_.UpdatePanel();
    }

    // panel_ is built from settings_ and later gets the address of log_. Both are declared before
    // it and so are destroyed after it.
    RegData settings_;
    FakeL1Log log_;
    int64_t top_ = 0;
    CDlgTimePanel panel_{settings_};
};

TEST_F(TimePanelTest, EachShownInstanceGetsItsLastTimingRecordBeforeTheTopRow) {
    log_.Timing(10, 3, 100, 5000, -1, PcTime()); // GSM 0
    log_.Timing(12, 5, 7, 0, 4242, PcTime());    // UMTS 0
    log_.Timing(15, 6, 101, 5001, -1, PcTime()); // GSM 1
    log_.Timing(30, 3, 102, 5002, -1, PcTime()); // after the top row
    Open();
    ScrollTo(20);
    ASSERT_EQ(panel_.GsmList()->rowCount(), 2);
    ASSERT_EQ(panel_.UmtsList()->rowCount(), 1);
    EXPECT_EQ(Row(panel_.GsmList(), 0), (Texts{"10", "100", "5000 (05:06:07:089)"}));
    EXPECT_EQ(Row(panel_.GsmList(), 1), (Texts{"15", "101", "5001 (05:06:07:089)"}));
    // Without target feature 9 a UMTS row shows only the PC time.
    EXPECT_EQ(Row(panel_.UmtsList(), 0), (Texts{"12", "7", "(05:06:07:089)"}));

    // The top row stays at 20, and an update at an unchanged position does no work, so ResetLists
    // is what brings the new capability into the texts.
    TargetCapability::Global().Set(TargetCapability::kUl1Timestamp);
    panel_.ResetLists();
    EXPECT_EQ(Row(panel_.UmtsList(), 0), (Texts{"12", "7", "4242 (05:06:07:089)"}));

    // Logs older than 3.3 have no PC time text.
    SetLogFormatVersion(3, 2);
    panel_.ResetLists();
    EXPECT_EQ(Row(panel_.GsmList(), 0), (Texts{"10", "100", "5000"}));
    EXPECT_EQ(Row(panel_.UmtsList(), 0), (Texts{"12", "7", "4242"}));
    TargetCapability::Global().Clear();
    panel_.ResetLists();
    EXPECT_EQ(Row(panel_.UmtsList(), 0), (Texts{"12", "7", ""}));
    // TearDown does not touch the log format version, so the test itself must not leave 3.2 behind
    // for the tests after it.
    SetLogFormatVersion(4, 0);
}

TEST_F(TimePanelTest, NoGsmInstanceShownAddsNoGsmRows) {
    settings_.gsmInstanceShown.fill(0);
    settings_.umtsInstanceShown[0] = 0;
    // Three UMTS instances with the first hidden leave two rows, and row 0 then stands for
    // instance 1.
    log_.umts = 3;
    Open();
    EXPECT_EQ(panel_.GsmList()->rowCount(), 0);
    ASSERT_EQ(panel_.UmtsList()->rowCount(), 2); // UMTS 1 and 2
    EXPECT_EQ(Row(panel_.UmtsList(), 0), (Texts{"N/A", "", ""}));
    // A GSM record is never taken for a hidden row.
    log_.Timing(3, 3, 1, 1);
    ScrollTo(10);
    EXPECT_EQ(panel_.Tracker().GsmRecord(0), -1);
}

// From 20 to 1500 is a step of 1480. The search gives up after 1000 records, at 500, so records 10
// to 12 are out of reach and their old texts must not stay in the rows.
TEST_F(TimePanelTest, AJumpOfMoreThan1000RecordsResetsTheRows) {
    log_.Timing(10, 3, 100, 5000);
    log_.Timing(11, 6, 101, 5001);
    log_.Timing(12, 5, 7, 0);
    Open();
    ScrollTo(20);
    ASSERT_EQ(Row(panel_.GsmList(), 0)[0], "10");
    log_.fetches = 0;
    ScrollTo(1500);
    EXPECT_EQ(Row(panel_.GsmList(), 0), (Texts{"N/A", "", ""}));
    EXPECT_EQ(Row(panel_.GsmList(), 1), (Texts{"N/A", "", ""}));
    EXPECT_EQ(Row(panel_.UmtsList(), 0), (Texts{"N/A", "", ""}));
    EXPECT_EQ(log_.fetches, 1000); // from 1499 down to 500
}

TEST_F(TimePanelTest, ASmallStepForwardSearchesOnlyTheNewRecords) {
    log_.Timing(10, 3, 100, 5000);
    Open();
    ScrollTo(20);
    // Planted after the first scroll, inside the range 29 to 20 that the next step has to search.
    log_.Timing(25, 3, 103, 5003);
    log_.fetches = 0;
    ScrollTo(30);
    EXPECT_EQ(Row(panel_.GsmList(), 0)[0], "25");
    EXPECT_EQ(log_.fetches, 10); // 29 down to 20, the last position
    log_.fetches = 0;
    ScrollTo(30);
    EXPECT_EQ(log_.fetches, 0); // the same position: nothing to do
}

// With the top row at 14, record 10 still lies before it, but 15 and 16 do not, and nothing older
// exists for their two rows.
TEST_F(TimePanelTest, GoingBackForgetsRecordsBelowTheNewTopRow) {
    log_.Timing(10, 3, 100, 5000);
    log_.Timing(15, 6, 101, 5001);
    log_.Timing(16, 5, 7, 0);
    Open();
    ScrollTo(20);
    ScrollTo(14);
    EXPECT_EQ(Row(panel_.GsmList(), 0)[0], "10");
    EXPECT_EQ(Row(panel_.GsmList(), 1)[0], "N/A");
    EXPECT_EQ(Row(panel_.UmtsList(), 0)[0], "N/A");
    // Back with every shown instance still holding a record: no search.
    log_.Timing(5, 6, 90, 1);
    log_.Timing(6, 5, 91, 1);
    // Going forward finds 15 and 16 again beside the 10 still held. All three lie below 25 and 22,
    // so neither step back empties a row.
    ScrollTo(30);
    ScrollTo(25);
    log_.fetches = 0;
    ScrollTo(22);
    EXPECT_EQ(log_.fetches, 0);
}

// The walk starts at 59, which is past the 50 records there are. It stops after that one fetch and
// does not reach record 2.
TEST_F(TimePanelTest, ARecordThatCannotBeFetchedEndsTheWalk) {
    log_.Timing(2, 3, 100, 5000);
    log_.count = 50;
    Open();
    ScrollTo(60); // 59 .. 50 cannot be fetched
    EXPECT_EQ(Row(panel_.GsmList(), 0)[0], "N/A");
    EXPECT_EQ(log_.fetches, 1);
}

TEST_F(TimePanelTest, ShowAndHideDriveTheDockAndTheSetting) {
    QMainWindow frame;
    auto* dock = new QDockWidget(&frame);
    dock->setObjectName("CDlgTimePanel");
    // Ownership passes to the dock through setWidget, and the frame owns the dock, so neither is
    // deleted here.
    auto* panel = new CDlgTimePanel(settings_);
    dock->setWidget(panel);
    frame.addDockWidget(Qt::TopDockWidgetArea, dock);
    frame.show();
    // Hidden first, so that ShowPanel has to bring the dock back itself.
    dock->hide();
    panel->SetDocument(&log_);
    panel->ShowPanel();
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(settings_.timePanelShown, 1);
    panel->CloseButton()->click();
    EXPECT_FALSE(dock->isVisible());
    EXPECT_EQ(settings_.timePanelShown, 0);
    // While hidden the panel does not follow the view.
    log_.fetches = 0;
    panel->SetSourceView([] { return int64_t{40}; });
    panel->UpdatePanel();
    EXPECT_EQ(log_.fetches, 0);
}

TEST_F(TimePanelTest, TheListsShareTheWidthAndTheCloseButtonSitsTopRight) {
    // The width adds up as 7 + 200 + 7 + 200 + 7 + 15 + 7 = 443, and the height of 100 less two
    // margins of 7 leaves 86 for the lists.
    panel_.resize(443, 100);
    panel_.show();
    EXPECT_EQ(panel_.GsmList()->geometry(), QRect(7, 7, 200, 86));
    EXPECT_EQ(panel_.UmtsList()->geometry(), QRect(214, 7, 200, 86));
    EXPECT_EQ(panel_.CloseButton()->geometry(), QRect(421, 7, 15, 15));
    EXPECT_EQ(panel_.GsmList()->horizontalHeaderItem(0)->text(), "GSM: Index");
    EXPECT_EQ(panel_.UmtsList()->horizontalHeaderItem(0)->text(), "UMTS:  Index");
}

} // namespace
