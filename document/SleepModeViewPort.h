#pragma once
// The sleep-mode view as the document's once-a-second refresh sees it: three
// virtual lists (0 FM results, 1 sleep locks, 2 wake-ups) of the SIM it shows.
#include <cstdint>

class SleepModeViewPort {
public:
    virtual ~SleepModeViewPort() = default;
    virtual bool HasActiveView() const = 0;
    virtual unsigned ShownSim() const = 0;
    virtual int64_t RowCount(int list) const = 0;
    virtual bool AutoScroll(int list) const = 0;
    // New row count without a full repaint; scroll: bring the last row into view.
    virtual void SetListCountAndScroll(int list, int64_t count, bool scroll) = 0;
    // The view's shown count (reset when the report tables are rebuilt).
    virtual void SetShownCount(int count) = 0;
};
