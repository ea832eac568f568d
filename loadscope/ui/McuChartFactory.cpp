/*
 * Keeps the chart factory in use, null until set and not owned here.
 */
#include "McuChartFactory.h"

namespace {
McuChartFactory* installedChartFactory = nullptr;
}

void SetMcuChartFactory(McuChartFactory* factory) {
    installedChartFactory = factory;
}

McuChartFactory* GetMcuChartFactory() {
    return installedChartFactory;
}
