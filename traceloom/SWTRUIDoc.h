#pragma once
// The software-trace document: the colours every RARU window draws the one
// job list with - per task name, and per task-function pair keyed by the
// text "[task] function". It holds no trace data of its own. While it exists
// global_raru_doc_ptr points at it.
#include <map>
#include <string>

#include "SettingsTypes.h"

class RARUJobList;

class SWTRUIDoc {
public:
    SWTRUIDoc();
    ~SWTRUIDoc();
    SWTRUIDoc(const SWTRUIDoc&) = delete;
    SWTRUIDoc& operator=(const SWTRUIDoc&) = delete;

    // Both tables from the shared job list.
    void InitRARUColor();
    // The same from a given list: the task palette in order (wrapping after
    // its last entry), grey for "IDLE", which takes no entry; the two tables
    // count their entries independently.
    void InitRARUColor(const RARUJobList& list);
    // The key of a task-function pair: "[%s] %s".
    static std::string FunctionKey(const std::string& task, const std::string& function);

    std::map<std::string, ColorRef> taskColor;
    std::map<std::string, ColorRef> functionColor;
};

extern SWTRUIDoc* global_raru_doc_ptr;
