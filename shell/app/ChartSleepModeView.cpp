/*
 * Forwards to the charts service for one view handle, which may be null. Queries and the shown
 * count need only a non-null handle, with 0 or false as the fallback; a list's count and scroll
 * change also needs an active view.
 */
#include "ChartSleepModeView.h"

bool ChartSleepModeView::HasActiveView() const {
    return view_ && charts_.IsActive(view_);
}

unsigned ChartSleepModeView::ShownSim() const {
    return view_ ? charts_.ShownSim(view_) : 0;
}

int64_t ChartSleepModeView::RowCount(int list) const {
    return view_ ? charts_.ListRowCount(view_, list) : 0;
}

bool ChartSleepModeView::AutoScroll(int list) const {
    return view_ && charts_.ListAutoScroll(view_, list);
}

void ChartSleepModeView::SetListCountAndScroll(int list, int64_t count, bool scroll) {
    if (HasActiveView())
        charts_.SetListCountAndScroll(view_, list, count, scroll);
}

void ChartSleepModeView::SetShownCount(int count) {
    if (view_)
        charts_.SetShownCount(view_, count);
}
