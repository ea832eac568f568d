#pragma once
// Puts back the chart factory that was installed when it was made: the chart
// windows (and LoadscopeWindows, which installs them) keep theirs for the rest
// of the program, and a later test in the same program may expect none.
#include "McuChartFactory.h"

class McuChartFactoryKept {
public:
    McuChartFactoryKept() : saved_(GetMcuChartFactory()) {}
    ~McuChartFactoryKept() { SetMcuChartFactory(saved_); }
    McuChartFactoryKept(const McuChartFactoryKept&) = delete;
    McuChartFactoryKept& operator=(const McuChartFactoryKept&) = delete;

private:
    McuChartFactory* saved_;
};
