/*
 * Holds the object shared with the main program and the library's feature flags, which are copied
 * from the target and drive the job list's time scale.
 */
#include "TraceloomSharedData.h"

#include <cstdint>

#include "TargetCapability.h"

Traceloom_Shared_Data_T traceloom_shared_data;

TargetCapability& TraceloomCapability() {
    static TargetCapability flags;
    return flags;
}

Traceloom_Shared_Data_T::Traceloom_Shared_Data_T() = default;
Traceloom_Shared_Data_T::~Traceloom_Shared_Data_T() = default;

bool Traceloom_Shared_Data_T::GetTargetCapability(const TargetCapability* capability) {
    if (capability) {
        uint8_t flags[TargetCapability::kCount];
        capability->CopyTo(flags);
        TraceloomCapability().Assign(flags);
    }
    // Runs for a null capability too, applying the flags already held.
    jobList.SetNewTimeScale(TraceloomCapability().IsSupported(TargetCapability::kRaruNewTimeScale));
    return true;
}

void Traceloom_Shared_Data_T::freeUsedDocTemplate() {
    // Loops over the members' addresses so that each member itself becomes null, which makes a
    // repeated call harmless.
    for (TraceloomDocTemplate** t : {&timelineTemplate, &pieTemplate, &areaTemplate}) {
        delete *t;
        *t = nullptr;
    }
}

// Returns a reference, so callers can set or clear the stored pointer through it.
TraceloomFrame*& Traceloom_Shared_Data_T::FrameOfKind(int kind) {
    if (kind == kSwtrPieKind)
        return pieFrame;
    if (kind == kSwtrAreaKind)
        return areaFrame;
    return timelineFrame;
}
