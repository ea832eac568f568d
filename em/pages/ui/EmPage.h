#pragma once
// The base of every engineering-mode page: the decoders it reads and the one
// it shows (SetDecoders / SelectDecoder), the refresh timer, and page
// scrolling. A page keeps its template's size in dialog units of "Arial"
// 8 points as its design size; its content keeps that size and the page
// scrolls it when the window is smaller (line step 1 pixel, page step at
// most 5). The scroll positions go to the store under the page kind on the
// store message (0x486) once the restore message (0x485) came.
#include <QAbstractScrollArea>
#include <vector>

#include "EmDecoderChoice.h"
#include "EmPageScroll.h"

class EMInfoDecoder;
class EmScrollStore;
class LumbrixTran;
class TargetTypeDB;

// The scroll code of a scroll-bar action (QAbstractSlider::SliderAction);
// known is false for an action without one.
EmScrollCode EmScrollCodeOfAction(int action, bool& known);

struct EmPageOptions {
    int templateWidth = 0; // dialog units
    int templateHeight = 0;
    int rangeMargin = 0;              // pixels added to each scroll range
    bool needsReady = false;          // size changes count once set up
    bool answersScrollMessages = true; // 0x485 / 0x486
};

// The options of a page of that template size and nothing else.
inline EmPageOptions EmPageOptionsOfSize(int templateWidth, int templateHeight) {
    EmPageOptions o;
    o.templateWidth = templateWidth;
    o.templateHeight = templateHeight;
    return o;
}

class EmPage : public QAbstractScrollArea {
public:
    EmPage(int pageKind, const EmPageOptions& options, QWidget* parent = nullptr);

    virtual void SetDecoders(std::vector<EMInfoDecoder*> decoders) { choice_.SetDecoders(std::move(decoders)); }
    // The engine, for the pages that ask the target database's layout.
    virtual void SetEngine(LumbrixTran* /*engine*/) {}
    // The document's target database (may be null), handed over once with
    // the decoders.
    virtual void SetDatabase(const TargetTypeDB* /*database*/) {}
    void SelectDecoder(int32_t index) { choice_.SelectDecoder(index); }
    EMInfoDecoder* CurrentDecoder() const { return choice_.Current(); }

    // WM_TIMER: refresh from the current decoder (nothing without one).
    void OnTimer(int timerId);
    virtual void Refresh() {}

    // 0x485 and 0x486.
    void SetScrollStore(EmScrollStore* store) { store_ = store; }
    void OnRestoreState();
    void OnStoreState();
    bool Restored() const { return restored_; }

    int PageKind() const { return pageKind_; }
    const EmPageScroll& Scroll() const { return scroll_; }
    // The widget of design size whose children are the page's controls.
    QWidget* Content() const { return content_; }
    // A scroll-bar action as the page takes it (QAbstractSlider::SliderAction).
    void ScrollAction(Qt::Orientation orientation, int action);

protected:
    // Call at the end of the page's set-up: the page is ready and refreshes.
    void FinishSetUp();
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void ApplyScroll();

    const int pageKind_;
    const bool answersScrollMessages_;
    EmDecoderChoice choice_;
    EmPageScroll scroll_;
    QWidget* content_;
    EmScrollStore* store_ = nullptr;
    bool restored_ = false;
    bool applying_ = false;
    bool pendingRestore_ = false;
    int32_t pendingH_ = 0, pendingV_ = 0;
};
