/*
 * Fills two colour tables from a job list by walking its task names and task-function pairs in
 * list order and dealing out palette entries. The constructor publishes the document through the
 * global pointer and the destructor withdraws it.
 */
#include "SWTRUIDoc.h"

#include "McuColors.h"
#include "RARUJobList.h"
#include "TraceloomSharedData.h"

SWTRUIDoc* global_raru_doc_ptr = nullptr;

SWTRUIDoc::SWTRUIDoc() {
    global_raru_doc_ptr = this;
}

SWTRUIDoc::~SWTRUIDoc() {
    // A document made later may own the pointer by now; it then stays.
    if (global_raru_doc_ptr == this)
        global_raru_doc_ptr = nullptr;
}

std::string SWTRUIDoc::FunctionKey(const std::string& task, const std::string& function) {
    return "[" + task + "] " + function;
}

void SWTRUIDoc::InitRARUColor() {
    InitRARUColor(traceloom_shared_data.jobList);
}

void SWTRUIDoc::InitRARUColor(const RARUJobList& list) {
    taskColor.clear();
    functionColor.clear();
    size_t next = 0;
    for (const std::string& name : list.taskNames) {
        // Tasks A, IDLE, B get palette entry 0, the idle colour and entry 1.
        if (name == kRaruIdleTask) {
            taskColor[name] = kMcuIdleColor;
            continue;
        }
        taskColor[name] = kMcuTaskPalette[next];
        next = (next + 1) % kMcuTaskPalette.size();
    }
    next = 0;
    for (const auto& [task, function] : list.taskFunctions) {
        if (task == kRaruIdleTask) {
            functionColor[FunctionKey(task, function)] = kMcuIdleColor;
            continue;
        }
        functionColor[FunctionKey(task, function)] = kMcuTaskPalette[next];
        next = (next + 1) % kMcuTaskPalette.size();
    }
}
