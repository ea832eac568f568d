#pragma once
// A statistic window's view as its frame reloads it: recomputed from the
// settings its dialog stored, laid out again and repainted.
class McuStatisticView {
public:
    virtual ~McuStatisticView() = default;
    virtual void ReloadView() = 0;
};
