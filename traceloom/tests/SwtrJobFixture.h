#pragma once
// Job lists made by hand for the timeline's and the charts' tables: each row
// "task:function:units" appends one job (function "" for none; "IDLE" jobs
// never get one).
#include <string>
#include <vector>

#include "RARUJobList.h"

struct SwtrJobRow {
    std::string task;
    std::string function;
    int units = 1;
};

inline void SwtrFillList(RARUJobList& list, const std::vector<SwtrJobRow>& rows) {
    list.Clear();
    list.isTarskFormat = true;
    list.samplingPeriod = 1;
    uint32_t next = 0x1000;
    for (const SwtrJobRow& row : rows) {
        RARUJob job;
        job.taskName = row.task;
        job.executionUnit = row.units;
        job.time = list.totalUnits;
        if (!row.function.empty() && row.task != kRaruIdleTask) {
            auto it = list.functionByAddress.begin();
            for (; it != list.functionByAddress.end(); ++it)
                if (it->second == row.function)
                    break;
            if (it == list.functionByAddress.end()) {
                it = list.functionByAddress.emplace(next, row.function).first;
                next += 0x100;
            }
            job.address = it->first;
            job.function = it;
            job.hasFunction = true;
        } else {
            job.function = list.functionByAddress.end();
        }
        list.InsertJob(job);
    }
}
