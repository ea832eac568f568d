// The chart window offscreen over scripted rows: what it paints, clicks,
// view synchronisation, the clipboard image, the find on its worker (one at
// a time, its answers on this thread, the view closed while it runs) and
// module boxes dropped as QMimeData.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QMimeData>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CMscFindDlg.h"
#include "CMscView.h"
#include "CommonHelpers.h"
#include "MscTestRows.h"
#include "QtTestEnvironment.h"
#include "RegData.h"

namespace {

// The message boxes of the view, recorded.
struct Boxes {
    Boxes() {
        SetCommonMessageBox([this](std::string_view text, std::string_view) { texts.emplace_back(text); });
    }
    // The recorder captures this object, so it is taken out of the hook before texts goes away.
    ~Boxes() { SetCommonMessageBox(nullptr); }
    std::vector<std::string> texts;
};

// A shown view over four modules and six rows whose messages run 1 to 2, 2 to 3 and 3 to 4, twice
// over. The view is declared after rows and settings, which it uses, and so is destroyed before
// them. Each record the view reports is kept in synced.
struct ViewRig {
    ViewRig() {
        for (int m = 1; m <= 4; ++m)
            rows.modules.push_back(m);
        rows.messageNames[7] = "SHORT";
        for (int i = 0; i < 6; ++i)
            rows.Add(1 + i % 3, 2 + i % 3, 7);
        view = std::make_unique<CMscView>(rows, &settings);
        view->resize(900, 500);
        view->show();
        view->syncPsView = [this](int32_t record) {
            // The record is stored before the loop is told to quit, so a test finds it in synced
            // as soon as WaitForSync returns. Outside that wait loop is null and the report is
            // only recorded.
            synced.push_back(record);
            if (loop)
                loop->quit();
        };
    }
    // Runs the event loop until the find reports to the PS view, or asks.
    void WaitForSync() {
        // Only a report through syncPsView ends this loop. A find without a hit sends none, so a
        // test of that case has to poll SearchIdle instead.
        QEventLoop wait;
        loop = &wait;
        wait.exec();
        loop = nullptr;
    }
    MscTestRows rows;
    RegData settings;
    std::unique_ptr<CMscView> view;
    std::vector<int32_t> synced;
    QEventLoop* loop = nullptr;
};

TEST(CMscView, ClickSelectsAnArrowAndTheImageHasTheViewSize) {
    ViewRig r;
    EXPECT_NE(r.view->findChild<QScrollBar*>("40044"), nullptr);
    EXPECT_NE(r.view->findChild<QScrollBar*>("40045"), nullptr);
    // Row 1 runs from module 2 (385) to 3 (535) at y 134.
    QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, QPoint(450, 131));
    EXPECT_EQ(r.view->Layout().SelectedRow(), 1);
    // The records count from 100, so row 1 is reported as record 101 and row 4 below is record
    // 104.
    EXPECT_EQ(r.synced, (std::vector<int32_t>{101}));
    // Beside every arrow: nothing selected, nobody told.
    QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, QPoint(800, 131));
    EXPECT_EQ(r.view->Layout().SelectedRow(), -1);
    EXPECT_EQ(r.synced.size(), 1u);

    EXPECT_TRUE(r.view->GoToRecord(104));
    EXPECT_EQ(r.view->Layout().SelectedRow(), 4);

    r.view->RunCommand(CMscView::kCmdCopy);
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), r.view->size());
    // The frame/time column's yellow and a module box's blue are painted.
    EXPECT_EQ(copied.pixel(80, 300), qRgb(255, 255, 206));
    EXPECT_EQ(copied.pixel(180, 30), qRgb(203, 215, 254));
}

TEST(CMscView, ZoomCommandsFollowTheirLimits) {
    ViewRig r;
    EXPECT_TRUE(r.view->Handles(CMscView::kCmdZoomIn));
    // A new view already stands at its smallest zoom, so only zooming in is offered. Seven steps
    // are enough to reach the other end, where the two answers change places.
    EXPECT_FALSE(r.view->Handles(CMscView::kCmdZoomOut));
    for (int i = 0; i < 7; ++i)
        r.view->RunCommand(CMscView::kCmdZoomIn);
    EXPECT_FALSE(r.view->Handles(CMscView::kCmdZoomIn));
    EXPECT_TRUE(r.view->Handles(CMscView::kCmdZoomOut));
    // The horizontal bar must have taken over the range the layout computed for the new zoom.
    EXPECT_EQ(r.view->findChild<QScrollBar*>("40044")->maximum(), r.view->Layout().HScrollMax());
}

TEST(CMscView, FindNextHandsTheHitToThePsView) {
    ViewRig r;
    Boxes boxes;
    // Only record 103 matches, so the find from 101 has to pass over 102.
    r.rows.hits = {103};
    // GoToRecord sets the starting row without a report; otherwise 101 would stand before 103 in
    // synced.
    r.view->GoToRecord(101);
    r.view->RunCommand(CMscView::kCmdFindNext);
    r.WaitForSync();
    EXPECT_EQ(r.synced, (std::vector<int32_t>{103}));
    EXPECT_TRUE(r.view->SearchIdle());
    // The chart's own selection is not moved by the find.
    EXPECT_EQ(r.view->Layout().SelectedRow(), 1);

    // Upwards with the wrap declined: the message, and idle again.
    r.rows.hits.clear();
    // The downward walk is still listed here; it is cleared so that the last check sees the upward
    // walk alone.
    r.rows.tested.clear();
    std::vector<std::string> asked;
    r.view->askYesNo = [&](const std::string& q) {
        asked.push_back(q);
        return false;
    };
    r.view->RunCommand(CMscView::kCmdFindPrevious);
    // A miss does not call syncPsView, so WaitForSync would not return. WaitForMoreEvents sleeps
    // between events instead of spinning, and the events handled here bring the question and the
    // message.
    while (!r.view->SearchIdle())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(asked, (std::vector<std::string>{kMscWrapUpQuestion}));
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Search string not found."}));
    // Above row 1 there is only row 0, record 100. The starting row is not tested, and after the
    // declined wrap the walk does not go on from the bottom.
    EXPECT_EQ(r.rows.Tested(), (std::vector<int32_t>{100}));
}

// Rows whose match waits until the test lets it go on.
class GatedRows : public MscTestRows {
public:
    bool MatchRecord(int32_t record, const MscSearch& search) override {
        // Runs on the search's worker thread. The flag tells WaitEntered that a match has begun,
        // then the worker sleeps until Open. As open_ is not reset, one Open lets all later
        // matches through, and the predicate keeps an Open that came first from being lost.
        std::unique_lock<std::mutex> lock(gate_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        lock.unlock();
        return MscTestRows::MatchRecord(record, search);
    }
    void WaitEntered() {
        std::unique_lock<std::mutex> lock(gate_);
        changed_.wait(lock, [this] { return entered_; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(gate_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex gate_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

TEST(CMscView, F3DuringASearchIsIgnoredAndClosingAbortsIt) {
    // Declared before the view, so the rows outlive the worker that reads them. With 20000 of them
    // the walk is likely still under way when the view closes.
    GatedRows rows;
    for (int i = 0; i < 20000; ++i)
        rows.Add(1, 2, 7);
    auto view = std::make_unique<CMscView>(rows);
    view->resize(600, 400);
    int synced = 0;
    view->syncPsView = [&synced](int32_t) { ++synced; };
    view->StartFind(1);
    EXPECT_FALSE(view->SearchIdle());
    // From here the worker is known to be held inside its first match, so the two finds below
    // certainly meet a running search.
    rows.WaitEntered();
    view->StartFind(0); // ignored: one search at a time
    view->RunCommand(CMscView::kCmdFindNext);
    // The gate must open before the view is closed: closing joins the worker, and a worker still
    // waiting at the gate would never end.
    rows.Open();
    // Closed while the worker walks the rows: it is stopped and joined.
    view.reset();
    // Delivers whatever the worker may have posted before it stopped; no answer may reach the
    // callback of a closed view.
    QApplication::processEvents();
    EXPECT_EQ(synced, 0);
    const std::vector<int32_t> tested = rows.Tested();
    ASSERT_FALSE(tested.empty());
    EXPECT_EQ(tested.front(), 100);
    // How far the walk came depends on timing, so only its shape is checked: 100, 101, 102 and so
    // on. A second search would repeat a record or turn back.
    for (size_t i = 1; i < tested.size(); ++i)
        ASSERT_EQ(tested[i], tested[i - 1] + 1) << "a single walk downwards";
}

TEST(CMscView, FindDialogKeepsHistoryAndColumnBits) {
    // Each case gives the stored history, the text typed and the boxes ticked, then the history
    // expected after the search, newest first.
    struct Case {
        std::vector<std::string> history;
        std::string text;
        bool frame, time, message;
        std::vector<std::string> historyAfter;
    } cases[] = {
        {{"ALPHA", "BETA"}, "GAMMA", true, false, true, {"GAMMA", "ALPHA", "BETA"}},
        // An entry beginning with the text: the text moves to the front.
        {{"ALPHA", "BETA", "BE"}, "BE", false, true, false, {"BE", "ALPHA", "BETA"}},
        // No text: no entry.
        {{"ALPHA"}, "", false, false, false, {"ALPHA"}},
    };
    for (const Case& c : cases) {
        ViewRig r;
        r.settings.mscFindStrings = c.history;
        // Positions 2, 3 and 7 follow the frame, time and message boxes set below. Position 1
        // starts false and must be true after Up is chosen; the others must come back as stored.
        r.settings.mscFindFlags = {true, false, false, false, true, true, true, false};
        // Stands in for running the dialog modally: it fills in the controls, accepts, and returns
        // true so that the view starts the search.
        r.view->runFindDialog = [&c](CMscFindDlg& dialog) {
            dialog.show();
            auto* combo = dialog.Control<QComboBox>(CMscFindDlg::IDC_TEXT);
            // The dialog opens with the newest entry of the history as its text.
            EXPECT_EQ(combo->currentText().toStdString(), c.history.front());
            combo->setEditText(QString::fromStdString(c.text));
            dialog.Control<QCheckBox>(CMscFindDlg::IDC_FRAME)->setChecked(c.frame);
            dialog.Control<QCheckBox>(CMscFindDlg::IDC_TIME)->setChecked(c.time);
            dialog.Control<QCheckBox>(CMscFindDlg::IDC_MESSAGE)->setChecked(c.message);
            dialog.findChild<QRadioButton*>(QString::number(CMscFindDlg::IDC_UP))->setChecked(true);
            dialog.accept();
            return true;
        };
        // Every record matches whatever the text is, so the case with empty text also ends in a
        // hit and WaitForSync returns.
        r.rows.matchAll = true;
        r.view->GoToRecord(103);
        r.view->RunCommand(CMscView::kCmdFind);
        r.WaitForSync();
        EXPECT_EQ(r.settings.mscFindStrings, c.historyAfter) << c.text;
        const std::vector<bool> bits = {true, true, c.frame, c.time, true, true, true, c.message};
        EXPECT_EQ(r.settings.mscFindFlags, bits) << c.text;
        EXPECT_EQ(r.view->Search().text, c.text);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(r.view->Search().columns[i], bits[i]) << i;
        // Upwards from row 3: the next row up is a hit.
        EXPECT_EQ(r.synced, (std::vector<int32_t>{102})) << c.text;
    }
}

// ---------------------------------------------------------------- drop

struct DropResult {
    bool entered = false;
    // What the view chose when the drag entered, not at the drop.
    Qt::DropAction action = Qt::IgnoreAction;
    bool dropped = false;
};

DropResult Drop(CMscView& view, QMimeData& data, QPoint at, Qt::KeyboardModifiers keys) {
    DropResult result;
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(&view, &enter);
    result.entered = enter.isAccepted();
    result.action = enter.dropAction();
    // As in a real drag, a refused enter is followed by no drop, so dropped stays false.
    if (!result.entered)
        return result;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(&view, &drop);
    result.dropped = drop.isAccepted();
    return result;
}

TEST(CMscView, ModuleBoxesDroppedAsMimeData) {
    ViewRig r;
    Boxes boxes;
    CMscView& view = *r.view;
    // Reads the columns' module ids from left to right, afresh at each call, so it shows the order
    // after the latest drop.
    auto ids = [&view] {
        std::vector<int> out;
        for (const CModuleRect& box : view.Layout().Modules())
            out.push_back(box.id);
        return out;
    };
    // A copy, since the drops below rearrange the layout's own list.
    const CModuleRect first = view.Layout().Modules()[0];
    std::unique_ptr<QMimeData> data(view.DragDrop().MakeData(first));
    EXPECT_TRUE(data->hasFormat("application/x-lumbrix-CF_MODULE_BLK"));

    // Ctrl: copy; the drag from this chart swaps the two columns.
    view.SetDragSource(0);
    // Column 0 is marked as the one dragged, and x 540 falls on the third column, which lies at
    // 535. Modules 1 and 3 change places, so 1, 2, 3, 4 becomes 3, 2, 1, 4 and module 1 now lies
    // at 535.
    DropResult d = Drop(view, *data, QPoint(540, 200), Qt::ControlModifier);
    EXPECT_TRUE(d.entered);
    EXPECT_EQ(d.action, Qt::CopyAction);
    EXPECT_TRUE(d.dropped);
    EXPECT_EQ(ids(), (std::vector<int>{3, 2, 1, 4}));
    EXPECT_EQ(view.Layout().ModuleX(1), 535);

    // No key: move.
    view.SetDragSource(-1);
    d = Drop(view, *data, QPoint(540, 200), {});
    EXPECT_EQ(d.action, Qt::MoveAction);
    EXPECT_EQ(ids(), (std::vector<int>{3, 2, 1, 4})) << "no drag from here: nothing to swap";

    // Another program's type: no drop at all.
    QMimeData foreign;
    // The bytes are those of a good block; the format's name alone makes the view refuse it on
    // entering.
    foreign.setData("application/x-lumbrix-CF_TRACE_BLK", data->data("application/x-lumbrix-CF_MODULE_BLK"));
    d = Drop(view, foreign, QPoint(540, 200), {});
    EXPECT_FALSE(d.entered);

    // A block of another version: refused with both messages.
    QByteArray bytes = data->data("application/x-lumbrix-CF_MODULE_BLK");
    bytes[0] = 2;
    QMimeData newer;
    newer.setData("application/x-lumbrix-CF_MODULE_BLK", bytes);
    view.SetDragSource(0);
    d = Drop(view, newer, QPoint(540, 200), {});
    // Entering succeeds because the format's name fits; the bytes are refused only at the drop.
    // Although column 0 is marked as dragged, the order must stay as it was.
    EXPECT_TRUE(d.entered);
    EXPECT_FALSE(d.dropped);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"CModuleRect archive failure.", "Drop failed."}));
    EXPECT_EQ(ids(), (std::vector<int>{3, 2, 1, 4}));
    // A name longer than the bytes present.
    QByteArray hostile = data->data("application/x-lumbrix-CF_MODULE_BLK").left(22);
    // The first 22 bytes are those of the good block, so the changed version byte of the case
    // above is not what stops this one.
    hostile.append(char(0xFF)).append(char(0x00)).append(char(0x10));
    QMimeData shortData;
    shortData.setData("application/x-lumbrix-CF_MODULE_BLK", hostile);
    d = Drop(view, shortData, QPoint(540, 200), {});
    EXPECT_FALSE(d.dropped);
    EXPECT_EQ(boxes.texts.back(), "Drop failed.");
}

} // namespace
