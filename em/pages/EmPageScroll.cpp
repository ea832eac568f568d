/*
 * Computes how far a page can scroll and where it stands. Resize sets the ranges from the client
 * size, Step and SetPositions then move within them, and StepFor holds the step rule without
 * touching any object.
 */
#include "EmPageScroll.h"

#include <algorithm>

bool EmPageScroll::Resize(int32_t cx, int32_t cy) {
    if (!ready_)
        return false;
    // With design height 400, client height 300 and margin 20 the range is 120; a client taller
    // than 420 gives 0, not a negative range.
    vRange_ = std::max<int32_t>(0, designHeight_ - cy + margin_);
    hRange_ = std::max<int32_t>(0, designWidth_ - cx + margin_);
    // A growing window shrinks the range, so a position beyond the new end is pulled back.
    vPos_ = std::min(vPos_, vRange_);
    hPos_ = std::min(hPos_, hRange_);
    return true;
}

int32_t EmPageScroll::StepFor(EmScrollCode code, int32_t pos, int32_t range, int32_t trackPos) {
    return StepFor(code, pos, range, trackPos, kPageStep);
}

int32_t EmPageScroll::StepFor(EmScrollCode code, int32_t pos, int32_t range, int32_t trackPos, int32_t pageStep) {
    int32_t step = 0;
    switch (code) {
    case EmScrollCode::kLineUp:
        step = -1;
        break;
    case EmScrollCode::kLineDown:
        step = 1;
        break;
    case EmScrollCode::kPageUp:
        // Near an edge the page step shrinks to what is left: from position 3 it is -3.
        step = -std::min(pos, pageStep);
        break;
    case EmScrollCode::kPageDown:
        step = std::min(range - pos, pageStep);
        break;
    case EmScrollCode::kThumbTrack:
        step = trackPos - pos;
        break;
    case EmScrollCode::kTop:
        step = -pos;
        break;
    case EmScrollCode::kBottom:
        step = range - pos;
        break;
    case EmScrollCode::kOther:
        break;
    }
    // The new position stays within 0 to range.
    return std::clamp(pos + step, 0, std::max(range, 0)) - pos;
}

int32_t EmPageScroll::Step(EmScrollCode code, bool vertical, int32_t trackPos) {
    int32_t& pos = vertical ? vPos_ : hPos_;
    const int32_t step = StepFor(code, pos, vertical ? vRange_ : hRange_, trackPos);
    pos += step;
    return step;
}

// The ranges are 0 until Resize has run, so positions set earlier end up as 0.
void EmPageScroll::SetPositions(int32_t hPos, int32_t vPos) {
    hPos_ = std::clamp(hPos, 0, hRange_);
    vPos_ = std::clamp(vPos, 0, vRange_);
}
