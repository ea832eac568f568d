#include "FramePlacement.h"

#include <QChildEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QVariant>

#include <algorithm>

namespace {
constexpr const char* kNormalGeometry = "lumbrixNormalGeometry";
// Set on a frame given a stored placement: its size is the user's.
constexpr const char* kPlacementGiven = "lumbrixPlacementGiven";
constexpr const char* kPendingSplit = "lumbrixPendingSplit";

bool IsNormalState(const QWidget* frame) {
    return !(frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
}

// Keeps the frame's normal geometry while it is in the normal state, and
// gives a splitter the upper height it was asked for once it has a size.
class PlacementTracker : public QObject {
public:
    explicit PlacementTracker(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(watched)) {
            if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && IsNormalState(frame) &&
                !frame->geometry().isEmpty())
                frame->setProperty(kNormalGeometry, frame->geometry());
        } else if (auto* splitter = qobject_cast<QSplitter*>(watched)) {
            if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && splitter->height() > 0)
                ApplyPendingSplit(splitter);
        }
        return false;
    }

    static void ApplyPendingSplit(QSplitter* splitter) {
        const QVariant pending = splitter->property(kPendingSplit);
        if (!pending.isValid() || splitter->count() < 2 || splitter->height() <= 0)
            return;
        splitter->setProperty(kPendingSplit, QVariant());
        const int total = std::max(splitter->height() - splitter->handleWidth(), 0);
        const int upper = pending.toInt();
        splitter->setSizes({upper, std::max(total - upper, 0)});
    }
};

constexpr const char* kTrackerName = "lumbrixPlacementTracker";
constexpr const char* kAreaKeeperName = "lumbrixAreaKeeper";
// Below this a frame shows too little of any content (a few rows, a column
// or two).
constexpr int kLeastFrameWidth = 320;
constexpr int kLeastFrameHeight = 200;

// Watches the frames of one MDI area (the frames are children of its
// viewport) and fits each one into the area when it is shown.
class AreaKeeper : public QObject {
public:
    explicit AreaKeeper(QMdiArea* area) : QObject(area) {
        setObjectName(kAreaKeeperName);
        area->viewport()->installEventFilter(this);
        for (QMdiSubWindow* frame : area->subWindowList())
            frame->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            if (auto* frame = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child()))
                frame->installEventFilter(this);
        } else if (event->type() == QEvent::Show) {
            if (auto* frame = qobject_cast<QMdiSubWindow*>(watched)) {
                FitFrameInArea(frame);
                // The area places a frame it has not placed yet when it is
                // shown itself, after the frame's own show.
                QPointer<QMdiSubWindow> later(frame);
                QTimer::singleShot(0, frame, [later] {
                    if (later && later->isVisible())
                        FitFrameInArea(later);
                });
            }
        }
        return false;
    }
};

// (Found by name: the class has no meta-object of its own.)
PlacementTracker* TrackerOf(QMdiSubWindow* frame) {
    return dynamic_cast<PlacementTracker*>(
        frame->findChild<QObject*>(kTrackerName, Qt::FindDirectChildrenOnly));
}

QSplitter* SplitterOf(QMdiSubWindow* frame) {
    if (auto* splitter = qobject_cast<QSplitter*>(frame->widget()))
        return splitter;
    return frame->widget() ? frame->widget()->findChild<QSplitter*>() : nullptr;
}
// A frame that was just minimized goes to the bottom of its area, right of
// the other minimized frames there, as minimized windows are kept out of
// the way of the open ones.
void LineUpMinimized(QMdiSubWindow* frame) {
    QMdiArea* area = frame->mdiArea();
    if (!area || !frame->isMinimized())
        return;
    const QRect rect = area->viewport()->rect();
    int x = rect.left();
    for (QMdiSubWindow* other : area->subWindowList()) {
        if (other != frame && other->isVisible() && other->isMinimized() &&
            other->geometry().bottom() == rect.bottom())
            x = std::max(x, other->geometry().right() + 1);
    }
    frame->move(x, rect.bottom() + 1 - frame->height());
}
} // namespace

void TrackFramePlacement(QMdiSubWindow* frame) {
    if (!frame || TrackerOf(frame))
        return;
    auto* tracker = new PlacementTracker(frame);
    tracker->setObjectName(kTrackerName);
    frame->installEventFilter(tracker);
    if (QSplitter* splitter = SplitterOf(frame))
        splitter->installEventFilter(tracker);
    if (IsNormalState(frame) && !frame->geometry().isEmpty())
        frame->setProperty(kNormalGeometry, frame->geometry());
}

void KeepPlacementHidden(WindowMap* map, int32_t key, QMdiSubWindow* frame) {
    if (!map)
        return;
    if (const auto entry = map->views.find(key); entry != map->views.end()) {
        entry->second.placement = GetFramePlacement(frame);
        entry->second.showState = kShowStateHidden;
    }
}

WindowPlacement GetFramePlacement(QMdiSubWindow* frame) {
    WindowPlacement p;
    if (!frame)
        return p;
    TrackFramePlacement(frame);
    QRect normal = frame->geometry();
    if (!IsNormalState(frame)) {
        const QVariant kept = frame->property(kNormalGeometry);
        if (kept.isValid())
            normal = kept.toRect();
    }
    p.left = normal.left();
    p.top = normal.top();
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    if (frame->isHidden())
        p.showCmd = kSwHide;
    else if (frame->isMinimized())
        p.showCmd = kSwShowMinimized;
    else if (frame->isMaximized())
        p.showCmd = kSwShowMaximized;
    else
        p.showCmd = kSwShowNormal;
    p.minX = p.minY = p.maxX = p.maxY = -1;
    return p;
}

void SetFramePlacement(QMdiSubWindow* frame, const WindowPlacement& placement) {
    if (!frame)
        return;
    TrackFramePlacement(frame);
    const QRect normal(placement.left, placement.top, placement.right - placement.left,
                       placement.bottom - placement.top);
    Qt::WindowStates state = frame->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (placement.showCmd == kSwShowMinimized)
        state |= Qt::WindowMinimized;
    else if (placement.showCmd == kSwShowMaximized)
        state |= Qt::WindowMaximized;
    if (normal.width() > 0 && normal.height() > 0) {
        // The normal geometry first, so that leaving a state goes back to it.
        if (!IsNormalState(frame))
            frame->setWindowState(frame->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        frame->setGeometry(normal);
        frame->setProperty(kNormalGeometry, normal);
        frame->setProperty(kPlacementGiven, true);
    }
    if (frame->windowState() != state)
        frame->setWindowState(state);
    if (placement.showCmd == kSwShowMinimized)
        LineUpMinimized(frame);
    if (frame->isVisible())
        FitFrameInArea(frame);
}

void FitFrameInArea(QMdiSubWindow* frame) {
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    if (!area || !area->isVisible() || !IsNormalState(frame))
        return;
    const QRect room = area->viewport()->rect();
    if (room.width() <= 0 || room.height() <= 0)
        return;
    QSize size = frame->size();
    // A stored placement keeps its size (the user chose it); it only has to
    // fit the area.
    if (!frame->property(kPlacementGiven).toBool()) {
        const QSize asked = frame->sizeHint();
        const int leastWidth = std::max(asked.width(), kLeastFrameWidth);
        const int leastHeight = std::max(asked.height(), kLeastFrameHeight);
        if (size.width() < leastWidth)
            size.setWidth(std::max(asked.width(), room.width() * 2 / 3));
        if (size.height() < leastHeight)
            size.setHeight(std::max(asked.height(), room.height() * 2 / 3));
    }
    size = size.boundedTo(room.size());
    const int x = std::clamp(frame->x(), room.left(), room.left() + room.width() - size.width());
    const int y = std::clamp(frame->y(), room.top(), room.top() + room.height() - size.height());
    const QRect fitted(QPoint(x, y), size);
    if (fitted != frame->geometry())
        frame->setGeometry(fitted);
}

void KeepFramesInArea(QMdiArea* area) {
    if (area && !area->findChild<QObject*>(kAreaKeeperName, Qt::FindDirectChildrenOnly))
        new AreaKeeper(area);
}

int32_t FrameSplitterHeight(QMdiSubWindow* frame) {
    QSplitter* splitter = frame ? SplitterOf(frame) : nullptr;
    if (!splitter || splitter->count() < 1)
        return 0;
    const QVariant pending = splitter->property(kPendingSplit);
    if (pending.isValid())
        return pending.toInt();
    return splitter->sizes().value(0);
}

void SetFrameSplitterHeight(QMdiSubWindow* frame, int32_t height) {
    QSplitter* splitter = frame ? SplitterOf(frame) : nullptr;
    if (!splitter || splitter->count() < 2)
        return;
    TrackFramePlacement(frame);
    if (PlacementTracker* tracker = TrackerOf(frame))
        splitter->installEventFilter(tracker); // a second install never doubles it
    splitter->setProperty(kPendingSplit, std::max(height, 0));
    if (splitter->isVisible() && splitter->height() > 0)
        PlacementTracker::ApplyPendingSplit(splitter);
}

QMdiSubWindow* FrameOfWidget(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(w))
            return frame;
    }
    return nullptr;
}

void ShowFrame(QMdiSubWindow* frame, int showCmd) {
    if (!frame)
        return;
    switch (showCmd) {
    case kSwHide:
        frame->hide();
        break;
    case kSwShowNormal:
        frame->showNormal();
        break;
    case kSwShowMinimized:
        frame->showMinimized();
        LineUpMinimized(frame);
        break;
    case kSwShowMaximized:
        frame->showMaximized();
        break;
    default:
        frame->show();
        // A frame kept minimized while hidden comes back minimized.
        LineUpMinimized(frame);
        break;
    }
}
