// The software-trace timeline painted into an image over a fixture trace,
// its "&Raru" menu, and the frames of the shared data.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include <memory>

#include "CSWTRChildFrame.h"
#include "CSWTRView.h"
#include "QtTestEnvironment.h"
#include "RaruFileBuilder.h"
#include "SWTRUIDoc.h"
#include "TempDir.h"
#include "TraceloomSharedData.h"
#include "TraceloomWindows.h"

namespace {
QColor Rgb(ColorRef c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// TSK1 in fa for 40 units, TSK1 in fb for 20, TSK2 in fa for 40.
void ReadFixture(RARUJobList& list, const TempDir& dir) {
    RaruFileBuilder b;
    b.SamplingPeriod(1).StartTimes(100, 0).TimeScale(4615000);
    uint32_t t = 0;
    for (int i = 0; i < 40; ++i)
        b.Record(t += 1000, "TSK1", 0x1000);
    for (int i = 0; i < 20; ++i)
        b.Record(t += 1000, "TSK1", 0x2000);
    for (int i = 0; i < 40; ++i)
        b.Record(t += 1000, "TSK2", 0x1000);
    WriteWholeFile(dir.File("t.bin"), b.Version640());
    WriteWholeFile(dir.File("f.sym"), "0x1000 T fa\n0x2000 T fb\n");
    list.ReadFile(dir.File("f.sym"), dir.File("t.bin"));
}

QImage Paint(CSWTRView& view, RARUJobList& list) {
    QImage image(800, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    view.geo.UpdateScrollRange(list, image.width(), image.height());
    view.Cal_VisibleIndex();
    QPainter p(&image);
    view.OnDraw(p);
    return image;
}

// Pixels of colour c along the row line y between x1 and x2.
int CountColour(const QImage& image, int y, int x1, int x2, const QColor& c) {
    int n = 0;
    for (int x = x1; x < x2; ++x)
        n += image.pixelColor(x, y) == c;
    return n;
}
} // namespace

TEST(SwtrTimelineView, PaintsRowsFromTheAxisAndByFunction) {
    TempDir dir;
    RARUJobList list;
    ReadFixture(list, dir);
    ASSERT_EQ(list.totalUnits, 100);
    SWTRUIDoc doc;
    doc.InitRARUColor(list);
    CSWTRView view(list, &doc);
    QImage image = Paint(view, list);
    image.save(QString::fromStdString(dir.File("task.png")));
    // Task display: row 0 (bottom) is the first of the reversed names, TSK2.
    // chartHeight 270: row 0 at 295 (high 280), row 1 at 275 (high 260).
    const QColor tsk1 = Rgb(doc.taskColor.at("TSK1")), tsk2 = Rgb(doc.taskColor.at("TSK2"));
    // TSK1 high over units 0-60 (x 160-280) in one stretch, TSK2 over 60-100.
    EXPECT_GE(CountColour(image, 260, 161, 279, tsk1), 110);
    EXPECT_GE(CountColour(image, 280, 281, 359, tsk2), 70);
    EXPECT_EQ(CountColour(image, 260, 281, 359, tsk1), 0);

    // Scrolled into the first job: still high from the axis on.
    view.geo.pixelsPerUnit = 8;
    view.geo.UpdateScrollRange(list, 800, 400);
    view.geo.HScrollTo(list, 20);
    QImage scrolled(800, 400, QImage::Format_RGB32);
    scrolled.fill(Qt::white);
    {
        QPainter p(&scrolled);
        view.OnDraw(p);
    }
    EXPECT_GE(CountColour(scrolled, 260, 161, 200, tsk1), 35);

    // Function display: three rows, the pair (TSK1, fb) high over 40-60 only.
    view.geo.pixelsPerUnit = 2;
    view.geo.HScrollTo(list, 0);
    view.RunCommand(CSWTRView::kCmdDisplayFunction);
    ASSERT_EQ(view.geo.RowCount(), 3);
    const QImage functions = Paint(view, list);
    functions.save(QString::fromStdString(dir.File("function.png")));
    // Reversed pairs: (TSK2, fa) row 0, (TSK1, fb) row 1, (TSK1, fa) row 2.
    const QColor fb = Rgb(doc.functionColor.at("[TSK1] fb"));
    EXPECT_GE(CountColour(functions, 260, 241, 279, fb), 35);
    EXPECT_EQ(CountColour(functions, 260, 161, 239, fb), 0);
    EXPECT_EQ(view.TotalText(), "Total Unit: 100, Start L1 TimeStamp: 100, time: 1000, TimeScale: 1");
    EXPECT_EQ(view.BaseText(), "Base(1000/4615000 sec)");
    EXPECT_EQ(view.CurUnitText(), "CurUnit : 100");
}

TEST(SwtrTimelineView, RaruMenuChecksTheDisplay) {
    RARUJobList list;
    CSWTRView view(list, nullptr);
    std::unique_ptr<QMenu> menu(view.CreateRaruMenu(nullptr));
    EXPECT_EQ(menu->title(), "&Raru");
    QAction* function = nullptr;
    QAction* frameInfo = nullptr;
    QAction* task = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            EXPECT_EQ(a->text(), "&Display Base");
            for (QAction* b : a->menu()->actions())
                (b->text() == "Task" ? task : function) = b;
        } else if (a->text() == "Disable Frame Info") {
            frameInfo = a;
        }
    }
    ASSERT_TRUE(function && frameInfo && task);
    EXPECT_TRUE(task->isChecked());
    EXPECT_FALSE(function->isChecked());
    EXPECT_TRUE(frameInfo->isChecked());
    function->trigger();
    frameInfo->trigger();
    EXPECT_TRUE(view.geo.displayByFunction);
    EXPECT_TRUE(view.geo.showFrameInfo);
    // Painting with no document draws the axes only.
    QImage image(400, 300, QImage::Format_RGB32);
    QPainter p(&image);
    view.OnDraw(p);
}

TEST(SwtrTimelineView, ClosingAFrameClearsOnlyItsPointer) {
    QMdiArea area;
    area.resize(900, 600);
    TraceloomWindows windows([&area] { return &area; });
    ASSERT_EQ(windows.OpenMainFrame("Software Tracer"), TraceloomWindows::OpenResult::Opened);
    ASSERT_TRUE(windows.IsMainFrameOpen());
    EXPECT_EQ(windows.MainFrame()->windowTitle(), "Software Tracer");
    auto* pie = new CSWTRChildFrame(kSwtrPieKind);
    auto* percentage = new CSWTRChildFrame(kSwtrAreaKind);
    area.addSubWindow(pie);
    area.addSubWindow(percentage);
    traceloom_shared_data.pieFrame = pie;
    traceloom_shared_data.areaFrame = percentage;
    pie->close();
    EXPECT_EQ(traceloom_shared_data.pieFrame, nullptr);
    EXPECT_EQ(traceloom_shared_data.areaFrame, percentage);
    EXPECT_TRUE(windows.IsMainFrameOpen());
    // A frame without a view reloads nothing.
    percentage->Reload();
    windows.CloseSecondaryFrames();
    EXPECT_EQ(traceloom_shared_data.areaFrame, nullptr);
    windows.Reload();
    windows.CloseAllFrames();
    EXPECT_FALSE(windows.IsMainFrameOpen());
    EXPECT_EQ(SwtrFrameCaption(kSwtrPieKind), std::string("Software Tracer Pie Chart"));
    EXPECT_EQ(SwtrFrameCaption(kSwtrAreaKind), std::string("Software Tracer Percentage Chart"));
}

// A closed frame lives until its deferred delete, and a frame the next one
// replaced is no longer the shared one: both go with the windows object that
// opened them, whose document their views read; the area that outlives it
// has nothing left to delete.
TEST(SwtrTimelineView, FramesGoWithTheWindowsThatOpenedThem) {
    QMdiArea area;
    area.resize(900, 600);
    auto windows = std::make_unique<TraceloomWindows>([&area] { return &area; });
    ASSERT_EQ(windows->OpenMainFrame("Software Tracer"), TraceloomWindows::OpenResult::Opened);
    QPointer<CSWTRChildFrame> replaced = windows->MainFrame();
    ASSERT_EQ(windows->OpenMainFrame("Software Tracer"), TraceloomWindows::OpenResult::Opened);
    QPointer<CSWTRChildFrame> closed = windows->MainFrame();
    ASSERT_NE(replaced, closed);
    windows->CloseAllFrames();
    ASSERT_TRUE(closed);
    windows.reset();
    EXPECT_FALSE(replaced);
    EXPECT_FALSE(closed);
    EXPECT_EQ(traceloom_shared_data.timelineFrame, nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}
