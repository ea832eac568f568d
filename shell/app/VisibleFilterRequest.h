#pragma once
// A script names a default filter to become the visible-messages filter
// ("setvisiblefilter", UM_TCL_SETVISIBLEFILTER): the default-filter dialog
// object, unseen, loads the named filter from the current sources and its
// PS module and SAP parts become the settings' visible-messages filter.
#include <string>
#include <vector>

#include "FilterSetting.h"
#include "LoggingState.h"

class FilterServices;

struct VisibleFilterSources {
    PsModuleMap* visiblePsModules = nullptr; // the settings' parts, written on success
    PsSapMap* visibleSaps = nullptr;
    // The rest of the starting filter: the document's active slave module
    // and SAP maps and its active layer-1 part.
    PsModuleMap slavePsModules;
    PsSapMap slaveSaps;
    std::vector<L1ModuleEntry> l1Modules;
};

// 1 when the filter was applied; 0 without a document, while connected or
// validating, or when no filter has that name.
int OnTclSetVisibleFilter(bool hasDocument, LiveState state, FilterServices& dialog, VisibleFilterSources& sources,
                          const std::string& name);
