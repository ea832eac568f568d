/*
 * Turns the names found in a job list into colour tables, handing each old table back to its
 * builder so that colours already given can carry over. Constructing a document publishes it
 * through the global pointer and colours the shared job list, if there is one. The marker capacity
 * is set first, and nothing here keeps the list.
 */
#include "RazeUiDoc.h"

#include "LoadscopeSharedData.h"
#include "McuJobList.h"

RAZEUIDoc* global_raze_doc_ptr = nullptr;

RAZEUIDoc::RAZEUIDoc() {
    markers.capacity = McuMarkerList::kDefaultCapacity;
    global_raze_doc_ptr = this;
    InitRAZEColor();
}

RAZEUIDoc::~RAZEUIDoc() {
    // A later document may have taken the pointer over, and destroying an earlier one must not
    // clear it.
    if (global_raze_doc_ptr == this)
        global_raze_doc_ptr = nullptr;
}

void RAZEUIDoc::InitRAZEColor() {
    if (const McuJobList* list = loadscope_shared_data.jobList.get())
        InitRAZEColor(*list);
}

void RAZEUIDoc::InitRAZEColor(const McuJobList& list) {
    std::vector<std::string> tasks;
    tasks.reserve(list.jobCount.size());
    for (const auto& entry : list.jobCount)
        tasks.push_back(entry.first);
    std::vector<std::string> functions;
    functions.reserve(list.customJobTime.size());
    for (const auto& entry : list.customJobTime)
        functions.push_back(entry.first);
    taskColors = BuildTaskColorTable(tasks, taskColors);
    functionColors = BuildFunctionColorTable(functions, functionColors);
    extraInfoColors = BuildExtraInfoColorTable(list.extraInfoCount, extraInfoColors);
}
