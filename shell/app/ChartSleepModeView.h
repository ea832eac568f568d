#pragma once
// The document's view of the sleep-mode window (its once-a-second refresh
// and the report tables' rebuild) over the charts' sleep-mode view. Without
// a view, or while the view has no window, it has no active view and every
// change is dropped. User-interface thread only.
#include "ChartServices.h"
#include "SleepModeViewPort.h"

class ChartSleepModeView : public SleepModeViewPort {
public:
    ChartSleepModeView(ChartServices& charts, SleepModeViewHandle* view) : charts_(charts), view_(view) {}

    bool HasActiveView() const override;
    unsigned ShownSim() const override;
    int64_t RowCount(int list) const override;
    bool AutoScroll(int list) const override;
    void SetListCountAndScroll(int list, int64_t count, bool scroll) override;
    void SetShownCount(int count) override;

private:
    ChartServices& charts_;
    SleepModeViewHandle* view_;
};
