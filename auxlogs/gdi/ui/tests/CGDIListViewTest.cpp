// The snapshot list offscreen: its rows, a row whose report is gone, the
// synchronisation it follows (record index, PC time and time stamp) without
// sending it back, and the one it sends when the user selects a row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPixmap>

#include <vector>

#include "CGDIListView.h"
#include "FakeGdiSnapshotRows.h"
#include "QtTestEnvironment.h"

namespace {

using Rows = FakeGdiSnapshotRows;

class CGDIListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.onShow = [this](int64_t row) { shown.push_back(row); };
        view.onSendSync = [this](const GdiSnapshotRow& r) { sent.push_back(r.record); };
        view.SetItemCount(rows.Count());
        view.resize(300, 200);
        view.show();
    }
    Rows rows;
    std::vector<int> widths;
    CGDIListView view{rows, widths};
    std::vector<int64_t> shown;
    std::vector<int64_t> sent;
};

TEST_F(CGDIListViewTest, RowsColumnsAndAGoneReport) {
    EXPECT_EQ(widths, (std::vector<int>{100, 70, 200}));
    EXPECT_EQ(view.model()->headerData(0, Qt::Horizontal).toString(), "Frame #");
    EXPECT_EQ(view.Text(0, 0), "1000");
    EXPECT_EQ(view.Text(1, 1), "7");
    EXPECT_EQ(view.Text(0, 2), "MNT Mode, success!");
    EXPECT_EQ(view.Text(3, 2), "Capture screen mode, success!");
    rows.gone = {2};
    view.SetItemCount(4);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(view.Text(2, c), "");
    // Every row, a gone one too, shows its mark before the frame number, on
    // white with black text; the other columns show text only.
    QAbstractItemModel& model = *view.model();
    for (int row : {0, 2}) {
        const QPixmap mark = model.data(model.index(row, 0), Qt::DecorationRole).value<QPixmap>();
        EXPECT_EQ(mark.size(), QSize(16, 16)) << row;
        EXPECT_FALSE(model.data(model.index(row, 1), Qt::DecorationRole).isValid()) << row;
        EXPECT_EQ(model.data(model.index(row, 2), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
        EXPECT_EQ(model.data(model.index(row, 2), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    }
    // A dragged column edge is kept in the width list.
    view.horizontalHeader()->resizeSection(1, 90);
    EXPECT_EQ(widths[1], 90);
}

TEST_F(CGDIListViewTest, RecordSyncSelectsWithoutSendingBack) {
    const std::pair<int64_t, int64_t> cases[] = {{25, 1}, {5, 0}, {40, 3}, {30, 2}};
    for (const auto& [record, row] : cases) {
        SCOPED_TRACE(record);
        view.SyncToRecord(record);
        EXPECT_EQ(view.SelectedRow(), row);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), row);
    }
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(view.Synchronising());
}

TEST_F(CGDIListViewTest, PcTimeSyncWithAndWithoutTheTimeStamp) {
    view.SyncToPcTime(250, -1);
    EXPECT_EQ(view.SelectedRow(), 1);
    view.SyncToPcTime(400, 6);
    EXPECT_EQ(view.SelectedRow(), 0);
    view.SyncToPcTime(100, 8);
    EXPECT_EQ(view.SelectedRow(), 2);
    EXPECT_TRUE(sent.empty());
}

TEST_F(CGDIListViewTest, SelectingARowShowsItAndSendsItsReport) {
    view.selectRow(2);
    EXPECT_EQ(shown, std::vector<int64_t>{2});
    EXPECT_EQ(sent, std::vector<int64_t>{30});
    EXPECT_FALSE(view.SelectAndCenter(4));
    EXPECT_TRUE(view.SelectAndCenter(3));
    EXPECT_EQ(sent.back(), 40);
}

} // namespace
