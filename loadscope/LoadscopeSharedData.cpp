/*
 * Holds the state the Loadscope windows share: the job list, the open frames by kind and, for each
 * tab, a map from window slot to placement. The two slot functions translate between frame kinds
 * and map keys. Placement calls work on the current tab and do nothing without one.
 */
#include "LoadscopeSharedData.h"

#include "TargetCapability.h"

Loadscope_Shared_Data_T loadscope_shared_data;

namespace {
// Slots by frame kind 0..9 (7 and 8 never made: the timeline's).
constexpr std::array<int, kLoadscopeFrameKinds> kLoadscopeSlots{9, 10, 11, 12, 14, 15, 16, 9, 9, 13};
} // namespace

// An unknown kind gets slot 9, the same as kind 0.
int LoadscopeSlotOfKind(int kind) {
    if (kind < 0 || kind >= kLoadscopeFrameKinds)
        return 9;
    return kLoadscopeSlots[static_cast<size_t>(kind)];
}

int LoadscopeKindOfSlot(int slot) {
    // Kinds 7 and 8 are left out because they share slot 9 with kind 0; slot 9 gives 0, slot 13
    // gives 9.
    for (int kind : {0, 1, 2, 3, 9, 4, 5, 6})
        if (kLoadscopeSlots[static_cast<size_t>(kind)] == slot)
            return kind;
    return -1;
}

Loadscope_Shared_Data_T::Loadscope_Shared_Data_T() : jobList(std::make_unique<McuJobList>()), inited(true) {}

Loadscope_Shared_Data_T::~Loadscope_Shared_Data_T() {
    freeUsedDocTemplate();
}

void Loadscope_Shared_Data_T::free_joblist() {
    // Replaced, not just released, so jobList stays usable; the new list has no callbacks, so
    // registerDBCallback must run again.
    jobList = std::make_unique<McuJobList>();
    dbCallbacksRegistered = false;
}

void Loadscope_Shared_Data_T::freeUsedDocTemplate() {
    for (LoadscopeDocTemplate*& t : docTemplates) {
        delete t;
        // Cleared so that a later call, such as the destructor's, deletes nothing twice.
        t = nullptr;
    }
}

void Loadscope_Shared_Data_T::ZeroOutFrmValue() {
    for (int kind = 0; kind < kLoadscopeFrameKinds; ++kind)
        if (kind != 6)
            frames[static_cast<size_t>(kind)] = nullptr;
    syncSwitch = nullptr;
}

bool Loadscope_Shared_Data_T::CheckVisibleView() const {
    // An open frame of kind 6 alone does not count.
    for (int kind = 0; kind < kLoadscopeFrameKinds; ++kind)
        if (kind != 6 && frames[static_cast<size_t>(kind)])
            return true;
    return false;
}

bool Loadscope_Shared_Data_T::registerDBCallback(FindDataFormatFn findStruct, FindEnumContentFn findEnum) {
    if (!findStruct || !findEnum || !jobList) {
        dbCallbacksRegistered = false;
        return false;
    }
    jobList->registerDBCallback(findStruct, findEnum);
    dbCallbacksRegistered = true;
    return true;
}

bool Loadscope_Shared_Data_T::GetTargetCapability(const TargetCapability* capability) {
    // Null keeps the flags already assigned, and the result is still true.
    if (capability) {
        uint8_t flags[TargetCapability::kCount];
        capability->CopyTo(flags);
        LoadscopeCapability().Assign(flags);
    }
    return true;
}

WindowMap* Loadscope_Shared_Data_T::CurrentMap() {
    if (curTab < 0 || static_cast<size_t>(curTab) >= windowMaps.size())
        return nullptr;
    return &windowMaps[static_cast<size_t>(curTab)];
}

void Loadscope_Shared_Data_T::SetWindowPlacement(int slot, LoadscopeFrame* frame) {
    WindowMap* map = CurrentMap();
    if (!map || !frame)
        return;
    auto it = map->views.find(slot);
    if (it == map->views.end()) {
        ViewPlacement entry; // 1, 200, 5, 0, 0
        // First use of a slot records where the frame is; later calls move the frame to the stored
        // placement.
        entry.placement = frame->GetPlacement();
        map->views.emplace(slot, entry);
        return;
    }
    it->second.showState = kShowStateShown;
    frame->SetPlacement(it->second.placement);
}

void Loadscope_Shared_Data_T::SaveWindowPlacement(int slot, LoadscopeFrame* frame) {
    WindowMap* map = CurrentMap();
    if (!map || !frame)
        return;
    auto it = map->views.find(slot);
    // A slot never placed is not added.
    if (it == map->views.end())
        return;
    it->second.showState = kShowStateHidden;
    it->second.placement = frame->GetPlacement();
}

void Loadscope_Shared_Data_T::UpdateWindowMap() {
    WindowMap* map = CurrentMap();
    if (!map)
        return;
    for (auto& [slot, entry] : map->views) {
        const int kind = LoadscopeKindOfSlot(slot);
        if (kind < 0)
            continue;
        // Leaves showState alone, unlike SaveWindowPlacement.
        if (LoadscopeFrame* frame = frames[static_cast<size_t>(kind)])
            entry.placement = frame->GetPlacement();
    }
}
