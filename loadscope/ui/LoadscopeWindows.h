#pragma once
// The window side of Loadscope's shared data: the RAZE document and the
// timeline frame in the main window's MDI area, opened, reloaded, placed and
// closed as the main program asks.
#include <functional>
#include <memory>
#include <string>

#include "DocumentFrames.h"

class CMcuChildFrame;
class QMdiArea;
class RAZEUIDoc;

class LoadscopeWindows {
public:
    enum class OpenResult { Opened, TemplateFailed, FrameFailed };

    explicit LoadscopeWindows(std::function<QMdiArea*()> area);
    ~LoadscopeWindows();
    LoadscopeWindows(const LoadscopeWindows&) = delete;
    LoadscopeWindows& operator=(const LoadscopeWindows&) = delete;

    bool IsProfileFrameOpen() const;
    // The secondary frames, then the timeline frame (forgotten).
    void CloseAllFrames();
    void CloseSecondaryFrames();
    void Reload();
    // The timeline's template once, the document when there is none, and a
    // frame titled title on it.
    OpenResult OpenProfileFrame(const std::string& title);
    // The saved placement of a frame kind's slot applied to its open frame.
    void SetWindowPlacement(int frameKind);
    void InitRAZEColor();

    CMcuChildFrame* ProfileFrame() const;
    RAZEUIDoc* Document() const { return doc_.get(); }

private:
    std::function<QMdiArea*()> area_;
    std::unique_ptr<RAZEUIDoc> doc_;
    // The timeline frames opened on doc_; they go before it.
    DocumentFrames openedFrames_;
};
