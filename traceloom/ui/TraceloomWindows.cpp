/*
 * Keeps the software-trace windows and their document in step with the frame pointers in
 * traceloom_shared_data. OpenMainFrame creates the document when there is none, builds a frame and
 * view on it and stores the frame as timelineFrame, through which MainFrame, Reload and
 * InitRARUColor find it again. A callback registered with openedFrames_ clears that pointer and
 * drops the document once the timeline, pie and area pointers are all null.
 */
#include "TraceloomWindows.h"

#include <QMdiArea>

#include "CSWTRChildFrame.h"
#include "CSWTRView.h"
#include "SWTRUIDoc.h"
#include "TraceloomSharedData.h"

namespace {
// The timeline's document template: made once, deleted at exit.
class SwtrTimelineTemplate : public TraceloomDocTemplate {};

void CloseFrame(TraceloomFrame* frame) {
    if (auto* window = dynamic_cast<CSWTRChildFrame*>(frame))
        window->close();
}
} // namespace

TraceloomWindows::TraceloomWindows(std::function<QMdiArea*()> area) : area_(std::move(area)) {}

TraceloomWindows::~TraceloomWindows() {
    // Frames that outlive this object (the main window closes them) no
    // longer reach the document.
    for (int kind : {kSwtrTimelineKind, kSwtrPieKind, kSwtrAreaKind}) {
        TraceloomFrame*& kept = traceloom_shared_data.FrameOfKind(kind);
        if (auto* frame = dynamic_cast<CSWTRChildFrame*>(kept)) {
            // Emptied before the delete, so code run by the frame's destruction no longer finds
            // it.
            kept = nullptr;
            delete frame;
        }
    }
    // Has to happen in the body: doc_ is destroyed after it, and the views were given a raw
    // pointer to it.
    openedFrames_.DeleteAll();
}

CSWTRChildFrame* TraceloomWindows::MainFrame() const {
    return dynamic_cast<CSWTRChildFrame*>(traceloom_shared_data.timelineFrame);
}

bool TraceloomWindows::IsMainFrameOpen() const {
    return MainFrame() != nullptr;
}

void TraceloomWindows::CloseSecondaryFrames() {
    CloseFrame(traceloom_shared_data.pieFrame);
    CloseFrame(traceloom_shared_data.areaFrame);
}

void TraceloomWindows::CloseAllFrames() {
    CloseSecondaryFrames();
    CloseFrame(traceloom_shared_data.timelineFrame);
    // Cleared here as well, so MainFrame() is null on return whatever close() has done by then.
    traceloom_shared_data.timelineFrame = nullptr;
}

void TraceloomWindows::Reload() {
    if (CSWTRChildFrame* frame = MainFrame())
        frame->Reload();
}

TraceloomWindows::OpenResult TraceloomWindows::OpenMainFrame(const std::string& title) {
    if (!traceloom_shared_data.timelineTemplate)
        traceloom_shared_data.timelineTemplate = new SwtrTimelineTemplate;
    // Calling an empty area_ would throw, so it counts as having no area.
    QMdiArea* area = area_ ? area_() : nullptr;
    if (!area)
        return OpenResult::FrameFailed;
    if (!doc_)
        doc_ = std::make_unique<SWTRUIDoc>();
    auto* frame = new CSWTRChildFrame(kSwtrTimelineKind);
    auto* view = new CSWTRView(traceloom_shared_data.jobList, doc_.get(), frame);
    frame->setWidget(view);
    frame->setWindowTitle(QString::fromStdString(title));
    area->addSubWindow(frame);
    frame->resize(area->size() * 9 / 10);
    // The comparison leaves the slot alone when a later timeline frame has already taken it.
    openedFrames_.Add(frame, [this, frame] {
        TraceloomFrame*& kept = traceloom_shared_data.timelineFrame;
        if (kept == static_cast<TraceloomFrame*>(frame))
            kept = nullptr;
        // The document lives as long as a RARU frame.
        if (!traceloom_shared_data.timelineFrame && !traceloom_shared_data.pieFrame &&
            !traceloom_shared_data.areaFrame)
            doc_.reset();
    });
    traceloom_shared_data.timelineFrame = frame;
    frame->show();
    return OpenResult::Opened;
}

void TraceloomWindows::InitRARUColor() {
    if (doc_)
        doc_->InitRARUColor();
    if (CSWTRChildFrame* frame = MainFrame())
        if (CSWTRView* view = frame->TimelineView())
            view->InvalidateView();
}
