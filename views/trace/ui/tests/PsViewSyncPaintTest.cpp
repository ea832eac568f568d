// The PS log window's paints on a sync token: a hidden window moves to the
// token's row without painting and paints that row when shown; a shown
// window paints once per token, whether the token jumps far or scrolls near.
#include <gtest/gtest.h>

#include <QEvent>
#include <QTableView>
#include <QTest>

#include "CSummaryView.h"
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

} // namespace
