#pragma once
// The window side of Traceloom's shared data: the software-trace document
// and the timeline frame in the main window's MDI area, opened, reloaded and
// closed as the main program asks.
#include <functional>
#include <memory>
#include <string>

#include "DocumentFrames.h"

class CSWTRChildFrame;
class QMdiArea;
class SWTRUIDoc;

class TraceloomWindows {
public:
    enum class OpenResult { Opened, TemplateFailed, FrameFailed };

    explicit TraceloomWindows(std::function<QMdiArea*()> area);
    ~TraceloomWindows();
    TraceloomWindows(const TraceloomWindows&) = delete;
    TraceloomWindows& operator=(const TraceloomWindows&) = delete;

    bool IsMainFrameOpen() const;
    // The pie and percentage frames.
    void CloseSecondaryFrames();
    void CloseAllFrames();
    void Reload();
    // The timeline's template once, the document when there is none, and a
    // frame titled title on it (remembered as the shared timeline frame).
    OpenResult OpenMainFrame(const std::string& title);
    void InitRARUColor();

    CSWTRChildFrame* MainFrame() const;
    SWTRUIDoc* Document() const { return doc_.get(); }

private:
    std::function<QMdiArea*()> area_;
    std::unique_ptr<SWTRUIDoc> doc_;
    // The timeline frames opened on doc_; they go before it.
    DocumentFrames openedFrames_;
};
