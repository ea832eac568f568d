/*
 * Answers the time panel from whichever document is current at each call, giving zero or false
 * when there is none.
 */
#include "CurrentDocTimePanelSource.h"

#include <algorithm>

#include "L1_TraceDB.h"
#include "LumbrixDoc.h"

int CurrentDocTimePanelSource::GsmInstanceCount() const {
    const CLumbrixDoc* doc = current_ ? current_() : nullptr;
    // Capped at the instances the tracker has room for, so a larger SIM count is cut to
    // kInstances.
    return doc ? std::min(doc->GsmSimCount(), TimePanelTracker::kInstances) : 0;
}

int CurrentDocTimePanelSource::UmtsInstanceCount() const {
    const CLumbrixDoc* doc = current_ ? current_() : nullptr;
    return doc ? std::min(doc->UmtsSimCount(), TimePanelTracker::kInstances) : 0;
}

bool CurrentDocTimePanelSource::GetL1Record(int64_t index, L1_Trace& out) {
    CLumbrixDoc* doc = current_ ? current_() : nullptr;
    return doc && index >= 0 && doc->Hub().GetL1DB().GetRecord(index, out, false);
}
