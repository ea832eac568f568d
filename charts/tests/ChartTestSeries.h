#pragma once
// A series of the given values at groups firstGroup, firstGroup + 1, ...
#include <initializer_list>
#include <memory>

#include "CGraph.h"

inline std::unique_ptr<CGraphSeries> SeriesOf(std::initializer_list<int> values, int firstGroup = 0) {
    auto s = std::make_unique<CGraphSeries>();
    int group = firstGroup;
    for (int v : values)
        s->AddData(group++, v);
    return s;
}
