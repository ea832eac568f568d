#include "LoadscopeWindows.h"

#include <QMdiArea>

#include "CMcuChildFrame.h"
#include "CMcuView.h"
#include "LoadscopeSharedData.h"
#include "McuChartWindows.h"
#include "RazeUiDoc.h"

namespace {
// The timeline's document template: made once, deleted at exit.
class McuTimelineTemplate : public LoadscopeDocTemplate {};

constexpr int kTimelineKind = 0;
// Kinds of the statistic windows.
constexpr int kSecondaryKinds[] = {1, 2, 3, 4, 5, 6, 9};
} // namespace

LoadscopeWindows::LoadscopeWindows(std::function<QMdiArea*()> area) : area_(std::move(area)) {
    // The usage and ratio charts the timeline's commands open.
    InstallMcuChartWindows();
}

LoadscopeWindows::~LoadscopeWindows() {
    // Frames that outlive this object (the main window closes them) no
    // longer reach the document.
    if (CMcuChildFrame* frame = ProfileFrame()) {
        loadscope_shared_data.frames[kTimelineKind] = nullptr;
        delete frame;
    }
    openedFrames_.DeleteAll();
}

CMcuChildFrame* LoadscopeWindows::ProfileFrame() const {
    return dynamic_cast<CMcuChildFrame*>(loadscope_shared_data.frames[kTimelineKind]);
}

bool LoadscopeWindows::IsProfileFrameOpen() const {
    return ProfileFrame() != nullptr;
}

void LoadscopeWindows::CloseSecondaryFrames() {
    for (int kind : kSecondaryKinds)
        if (auto* frame = dynamic_cast<CMcuChildFrame*>(loadscope_shared_data.frames[static_cast<size_t>(kind)]))
            frame->close();
}

void LoadscopeWindows::CloseAllFrames() {
    CloseSecondaryFrames();
    if (CMcuChildFrame* frame = ProfileFrame())
        frame->close();
    loadscope_shared_data.frames[kTimelineKind] = nullptr;
}

void LoadscopeWindows::Reload() {
    if (CMcuChildFrame* frame = ProfileFrame())
        frame->Reload();
}

LoadscopeWindows::OpenResult LoadscopeWindows::OpenProfileFrame(const std::string& title) {
    if (!loadscope_shared_data.docTemplates[0])
        loadscope_shared_data.docTemplates[0] = new McuTimelineTemplate;
    QMdiArea* area = area_ ? area_() : nullptr;
    McuJobList* list = loadscope_shared_data.jobList.get();
    if (!area || !list)
        return OpenResult::FrameFailed;
    if (!doc_)
        doc_ = std::make_unique<RAZEUIDoc>();
    auto* frame = new CMcuChildFrame(kTimelineKind);
    auto* view = new CMcuView(*list, *doc_, frame);
    frame->setWidget(view);
    frame->setWindowTitle(QString::fromStdString(title));
    area->addSubWindow(frame);
    frame->resize(area->size() * 3 / 4);
    openedFrames_.Add(frame, [this, frame] {
        auto*& kept = loadscope_shared_data.frames[kTimelineKind];
        if (kept == static_cast<LoadscopeFrame*>(frame))
            kept = nullptr;
        // The document lives as long as a timeline frame: a frame closed for
        // a new log goes after the new one opened on the same document.
        if (!kept)
            doc_.reset();
    });
    loadscope_shared_data.frames[kTimelineKind] = frame;
    frame->show();
    return OpenResult::Opened;
}

void LoadscopeWindows::SetWindowPlacement(int frameKind) {
    // The main program names the timeline by its slot (9) or by its kind (0).
    const int kind = LoadscopeKindOfSlot(frameKind) >= 0 ? LoadscopeKindOfSlot(frameKind) : frameKind;
    if (kind < 0 || kind >= kLoadscopeFrameKinds)
        return;
    if (LoadscopeFrame* frame = loadscope_shared_data.frames[static_cast<size_t>(kind)])
        loadscope_shared_data.SetWindowPlacement(LoadscopeSlotOfKind(kind), frame);
}

void LoadscopeWindows::InitRAZEColor() {
    if (doc_)
        doc_->InitRAZEColor();
    if (CMcuChildFrame* frame = ProfileFrame())
        if (CMcuView* view = frame->TimelineView())
            view->update();
}
