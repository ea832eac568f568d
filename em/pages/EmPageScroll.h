#pragma once
// Page scrolling of the engineering-mode pages: a page keeps the client size
// of its template as its design size and scrolls its content by itself when
// the window is smaller. Line steps are 1 pixel, page steps at most 5.
//
//   EmPageScroll scroll(designWidth, designHeight, margin);
//   scroll.Resize(cx, cy);                // on every size change
//   scroll.Step(EmScrollCode::kLineDown, true, 0);
//   content.move(-scroll.HPos(), -scroll.VPos());
#include <cstdint>

enum class EmScrollCode { kLineUp, kLineDown, kPageUp, kPageDown, kThumbTrack, kTop, kBottom, kOther };

class EmPageScroll {
public:
    // margin: the pixels added to each range (the serving cell page's 20).
    // needsReady: size changes are ignored until SetReady.
    EmPageScroll(int32_t designWidth = 0, int32_t designHeight = 0, int32_t margin = 0, bool needsReady = false)
        : designWidth_(designWidth), designHeight_(designHeight), margin_(margin), ready_(!needsReady) {}

    void SetDesignSize(int32_t width, int32_t height) {
        designWidth_ = width;
        designHeight_ = height;
    }
    void SetReady() { ready_ = true; }
    bool Ready() const { return ready_; }

    // New client size: ranges max(0, design - client + margin), positions
    // clamped to them. False (nothing changed) before the page is ready.
    bool Resize(int32_t cx, int32_t cy);
    // One scroll-bar action on the vertical (or horizontal) bar; trackPos is
    // the drag position of kThumbTrack. Returns the step taken (0: none).
    int32_t Step(EmScrollCode code, bool vertical, int32_t trackPos);
    // The store's positions, clamped to the ranges (the restore message).
    void SetPositions(int32_t hPos, int32_t vPos);

    // The step rule alone: line -1/+1, page -min(pos, 5)/min(range - pos, 5),
    // thumb track - pos, top -pos, bottom range - pos, else 0; clamped so the
    // position stays in 0 to range.
    static int32_t StepFor(EmScrollCode code, int32_t pos, int32_t range, int32_t trackPos);
    // The same rule with another page step.
    static int32_t StepFor(EmScrollCode code, int32_t pos, int32_t range, int32_t trackPos, int32_t pageStep);

    int32_t HRange() const { return hRange_; }
    int32_t VRange() const { return vRange_; }
    int32_t HPos() const { return hPos_; }
    int32_t VPos() const { return vPos_; }
    int32_t DesignWidth() const { return designWidth_; }
    int32_t DesignHeight() const { return designHeight_; }

    static constexpr int32_t kPageStep = 5;

private:
    int32_t designWidth_, designHeight_, margin_;
    bool ready_;
    int32_t hRange_ = 0, vRange_ = 0, hPos_ = 0, vPos_ = 0;
};
