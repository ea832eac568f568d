// The PS log window's paints on a sync token: a hidden window moves to the
// token's row without painting and paints that row when shown; a shown
// window paints once per token, whether the token jumps far or scrolls near.
// Windows on the same page draw their cells as a window alone draws them,
// whatever the widths of their columns.
#include <gtest/gtest.h>

#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QTest>

#include "CSummaryView.h"
#include "PsRowFormat.h"
#include "PsSyntheticSource.h"
#include "PsViewContext.h"
#include "QtTestEnvironment.h"
#include "RegData.h"
#include "TraceListFakes.h"

namespace {

constexpr int64_t kSyncPaintRecords = 1000000;

// Counts the paints of a widget.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// Every event posted so far, and those they post, handled.
void Settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A token at a record's local time (the synthetic source stamps one record
// a millisecond).
TraceSyncToken TokenAt(int64_t record) {
    TraceSyncToken token;
    token.Insert(TraceSyncToken::kLocalTime,
                 PsSyntheticSource::kStartTime + static_cast<FileTime>(record) * 10000);
    return token;
}

struct SyncedView {
    SyncedView() : source(kSyncPaintRecords), context(source, settings), view(context, PsSyntheticSource::kIntegratedKey, &host) {
        view.resize(900, 500);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        Settle();
    }
    PsSyntheticSource source;
    RegData settings;
    PsViewContext context;
    FakeHost host;
    CSummaryView view;
};

TEST(PsViewSyncPaint, AHiddenViewPaintsOnlyWhenShown) {
    SyncedView s;
    PaintCounter counter(s.view.Table()->viewport());
    s.view.hide();
    Settle();
    s.view.OnSyncToken(TokenAt(700000));
    Settle();
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(s.view.FirstSelectedRow(), 700000); // it moved all the same
    s.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.view));
    Settle();
    EXPECT_GE(counter.paints, 1);
    const int64_t top = s.view.TopRow();
    EXPECT_LE(top, 700000);
    EXPECT_GT(top + s.view.VisibleRows(), 700000); // the painted page holds the row
}

TEST(PsViewSyncPaint, ATokenPaintsAShownViewOnce) {
    SyncedView s;
    PaintCounter counter(s.view.Table()->viewport());
    // Far jumps move the row window; near ones scroll inside it.
    for (const int64_t record : {600000, 20, 25, 12, 999990, 999000, 450000, 450003}) {
        counter.paints = 0;
        s.view.OnSyncToken(TokenAt(record));
        Settle();
        EXPECT_EQ(counter.paints, 1) << record;
        EXPECT_EQ(s.view.FirstSelectedRow(), record);
    }
}

// The rows a window shows, the selected one left out (its highlight follows
// which window is active).
QImage ShownRows(CSummaryView& view) {
    QTableView* table = view.Table();
    table->viewport()->repaint();
    QImage image = table->viewport()->grab().toImage();
    const int row = table->selectionModel()->currentIndex().row();
    const int top = table->rowViewportPosition(row);
    for (int y = std::max(0, top); y < std::min(image.height(), top + table->rowHeight(row)); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, Qt::black);
    return image;
}

TEST(PsViewSyncPaint, WindowsOnOnePageDrawTheirCellsAsAWindowAlone) {
    constexpr int64_t kRecord = 450000;
    constexpr int kNarrow = 45;
    QImage alone, narrowAlone;
    {
        SyncedView s;
        s.view.OnSyncToken(TokenAt(kRecord));
        Settle();
        alone = ShownRows(s.view);
    }
    {
        SyncedView s;
        s.view.Table()->horizontalHeader()->resizeSection(kPsColTime, kNarrow);
        s.view.OnSyncToken(TokenAt(kRecord));
        Settle();
        narrowAlone = ShownRows(s.view);
    }
    ASSERT_NE(alone, narrowAlone); // the narrow column ends its texts otherwise
    SyncedView first;
    SyncedView second;
    second.view.Table()->horizontalHeader()->resizeSection(kPsColTime, kNarrow);
    first.view.OnSyncToken(TokenAt(kRecord));
    second.view.OnSyncToken(TokenAt(kRecord));
    Settle();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ShownRows(first.view), alone) << i;
        EXPECT_EQ(ShownRows(second.view), narrowAlone) << i;
    }
    second.view.Table()->horizontalHeader()->resizeSection(kPsColTime,
                                                           first.view.Table()->columnWidth(kPsColTime));
    EXPECT_EQ(ShownRows(second.view), alone);
}

} // namespace

namespace {

// The column header as a new view with the same selection draws it.
QImage HeaderOf(CSummaryView& view) {
    QHeaderView* header = view.Table()->horizontalHeader();
    header->viewport()->repaint();
    return header->viewport()->grab().toImage();
}

TEST(PsViewSyncPaint, ATokenLeavesTheColumnHeaderAsItIs) {
    SyncedView s;
    s.view.OnSyncToken(TokenAt(12));
    Settle();
    const QImage selected = HeaderOf(s.view);
    PaintCounter counter(s.view.Table()->horizontalHeader()->viewport());
    for (const int64_t record : {600000, 20, 25, 999990, 450000, 450003}) {
        counter.paints = 0;
        s.view.OnSyncToken(TokenAt(record));
        Settle();
        EXPECT_EQ(counter.paints, 0) << record;
        EXPECT_EQ(HeaderOf(s.view), selected) << record;
    }
    // No row selected, or all of them: the header shows it.
    counter.paints = 0;
    s.view.Table()->clearSelection();
    Settle();
    EXPECT_GE(counter.paints, 1);
    const QImage none = HeaderOf(s.view);
    EXPECT_NE(none, selected);
    SyncedView fresh;
    fresh.view.Table()->clearSelection();
    Settle();
    EXPECT_EQ(HeaderOf(fresh.view), none);
    counter.paints = 0;
    s.view.OnSyncToken(TokenAt(30));
    Settle();
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(HeaderOf(s.view), selected);
}

} // namespace
