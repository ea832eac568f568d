/*
 * Runs a default filter through the dialog object and copies its PS module and SAP parts back into
 * the caller's maps.
 */
#include "VisibleFilterRequest.h"

#include "FilterServices.h"

int OnTclSetVisibleFilter(bool hasDocument, LiveState state, FilterServices& dialog, VisibleFilterSources& sources,
                          const std::string& name) {
    if (!hasDocument || state == LiveState::Connected || state == LiveState::Validating)
        return 0;
    if (!sources.visiblePsModules || !sources.visibleSaps)
        return 0;
    dialog.SetFilterSources(*sources.visiblePsModules, *sources.visibleSaps, sources.slavePsModules,
                            sources.slaveSaps, sources.l1Modules);
    if (!dialog.ApplyDefaultFilter(name))
        return 0;
    // Reached only after every check has passed, so an early return of 0 writes nothing here to
    // the visible maps.
    const FilterSetting parts = dialog.DefaultFilterParts();
    *sources.visiblePsModules = parts.psModules;
    *sources.visibleSaps = parts.psSaps;
    return 1;
}
