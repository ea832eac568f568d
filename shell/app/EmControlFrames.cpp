// The engineering-mode windows of EmControl: the sixteen kinds' frames, the
// graph frames, the EM dialog, and what a closed one means for the target.
#include <cstdio>
#include <map>

#include "EmControl.h"
#include "EmControlHost.h"

// Replaces an entry already kept under id. Callers size a new frame first, because the placement
// is read from the frame as it stands.
void EmControl::RecordNewPlacement(WindowMap* map, int32_t id) {
    if (!map)
        return;
    ViewPlacement entry; // (1, 200, 5, 0, 0)
    entry.placement = host_.FramePlacement(id);
    map->views[id] = entry;
}

// A failed entry leaves emEntered_ false, so the next window tries again; the current window opens
// all the same.
void EmControl::EnterIfShared() {
    if (!host_.IndependentUpdate() && !emEntered_)
        EnterEmLegacy();
}

void EmControl::ShowEngineeringFrame(int kind) {
    const Kind* k = FindKind(kind);
    if (!k || !host_.HasDocument())
        return;
    EnterIfShared();
    WindowMap* map = host_.CurrentEmMap();
    // Without a map the iterator is only a placeholder; the next line tests map first and so does
    // not compare it.
    const auto found = map ? map->views.find(kind) : std::map<int32_t, ViewPlacement>::iterator{};
    ViewPlacement* entry = map && found != map->views.end() ? &found->second : nullptr;
    // An existing frame is reused and returns before ChangeEmItems, so its items are not counted a
    // second time. With no entry in this worksheet's map, its present placement is recorded.
    if (host_.HasFrame(kind)) {
        if (!entry) {
            RecordNewPlacement(map, kind);
        } else {
            entry->showState = kShowStateShown;
            host_.ApplyPlacement(kind, entry->placement);
            if (kind != kTop10PowerLevelKind)
                host_.RestoreLayout(kind, *entry);
        }
        host_.ShowFrame(kind);
        return;
    }
    if (!host_.CreateFrame(kind, k->title)) {
        host_.ShowMessage(k->failure);
        return;
    }
    if (!entry) {
        host_.MoveFrame(kind, k->width, k->height);
        RecordNewPlacement(map, kind);
    } else {
        entry->showState = kShowStateShown;
        host_.ApplyPlacement(kind, entry->placement);
    }
    FinishFrame(kind);
    // Comes after the frame was made, so a failed creation leaves no use count behind.
    if (host_.IndependentUpdate())
        ChangeEmItems(kind, true);
}

bool EmControl::AnyEmWindow() const {
    if (host_.HasEmDialog() || !host_.GraphIds().empty())
        return true;
    for (int kind = 1; kind <= kKindCount; ++kind)
        if (host_.HasFrame(kind))
            return true;
    return false;
}

void EmControl::CloseAllEmWindows() {
    host_.DestroyEmDialog();
    for (int kind = 1; kind <= kKindCount; ++kind)
        if (host_.HasFrame(kind))
            host_.DestroyFrame(kind);
    // GraphIds returns its own vector, so destroying frames does not disturb the loop.
    for (int32_t graph : host_.GraphIds())
        host_.DestroyFrame(graph);
}

intptr_t EmControl::OnCloseEmFrame(int64_t type) {
    if (!host_.HasDocument() || !AnyEmWindow())
        return 0;
    if (type == kEmDialog) {
        if (!host_.HasEmDialog())
            return 0;
        host_.HideEmDialog();
    } else if (type >= 1 && type <= kKindCount) {
        if (!host_.HasFrame(static_cast<int32_t>(type)))
            return 0;
    } else if (type >= kFirstGraphId && type <= kLastGraphId) {
        if (!host_.HasFrame(static_cast<int32_t>(type)))
            return 0;
    } else if (type == kAllEmWindows) {
        CloseAllEmWindows();
        // Set before OnEmStopped so that the history timers stop too. If a window is still there,
        // control goes on to the regime code below.
        emIdle_ = true;
        if (!AnyEmWindow()) {
            OnEmStopped();
            return 0;
        }
    }
    if (!host_.IndependentUpdate()) {
        if (host_.NoEmViewShownAnywhere()) {
            // Frames of a shared target are not destroyed one by one on closing. Once no view is
            // shown anywhere, the nested call destroys them together and runs OnEmStopped.
            emIdle_ = true;
            OnCloseEmFrame(kAllEmWindows);
        } else if (host_.NoEmViewShownInWorksheet()) {
            // Another worksheet still shows a view, so emIdle_ stays as it is. Outside replay the
            // refresh timers stop, and the cleared emEntered_ makes the next new window enter
            // again.
            OnEmStopped();
        }
        return 1;
    }
    const auto id = static_cast<int32_t>(type);
    // A view still shown in another worksheet keeps both its frame and its items.
    if (host_.ViewShownNowhere(id)) {
        if (host_.HasFrame(id))
            host_.DestroyFrame(id);
        ChangeEmItems(id, false);
    }
    return 1;
}

void EmControl::OnEngineeringModeDialog() {
    if (!host_.HasDocument())
        return;
    if (host_.HasEmDialog()) {
        host_.ShowEmDialog();
        return;
    }
    EnterIfShared();
    host_.OpenEmDialog();
}

// An id in the map belongs to a graph whose placement is kept, and reusing it would overwrite that
// entry. With 0x10000 open and 0x10001 in the map, the result is 0x10002.
int32_t EmControl::FreeGraphId() {
    const std::vector<int32_t> open = host_.GraphIds();
    const WindowMap* map = host_.CurrentEmMap();
    for (int32_t id = kFirstGraphId; id <= kLastGraphId; ++id) {
        bool taken = false;
        for (int32_t g : open)
            taken = taken || g == id;
        if (!taken && (!map || map->views.count(id) == 0))
            return id;
    }
    return 0;
}

// Binds the view to the SIM chosen now; OnSelectEmSim moves open frames to a later choice.
void EmControl::FinishFrame(int32_t id) {
    host_.SetFrameFont(id);
    host_.AttachSource(id, simIndex_);
}

int32_t EmControl::OnNewEmGraph() {
    if (!host_.HasDocument() || simIndex_ < 0 || simIndex_ >= host_.DecoderCount())
        return 0;
    EnterIfShared();
    const int32_t id = FreeGraphId();
    if (!id)
        return 0;
    char title[64];
    // Id 0x10002 with SIM index 0 gives "EM Graph 2 (SIM 1)": graphs count from 0, SIMs from 1.
    std::snprintf(title, sizeof title, "EM Graph %d (SIM %d)", id - kFirstGraphId, simIndex_ + 1);
    if (!host_.CreateFrame(id, title)) {
        host_.ShowMessage(kGraphFailedText);
        return 0;
    }
    host_.MoveFrame(id, kGraphWidth, kGraphHeight);
    RecordNewPlacement(host_.CurrentEmMap(), id);
    FinishFrame(id);
    // A target that switches its reports per window gives the graph its own.
    if (host_.IndependentUpdate())
        ChangeEmItems(id, true);
    return id;
}

void EmControl::RestoreEmGraph(int32_t id) {
    if (!host_.HasDocument())
        return;
    EnterIfShared();
    WindowMap* map = host_.CurrentEmMap();
    if (!map || id < kFirstGraphId || id > kLastGraphId)
        return;
    const auto entry = map->views.find(id);
    if (entry == map->views.end())
        return;
    // Only a newly made frame takes its items into use; one that is already open is just placed,
    // laid out and shown.
    if (!host_.HasFrame(id)) {
        char title[32];
        std::snprintf(title, sizeof title, "EM Graph %d", id - kFirstGraphId);
        if (!host_.CreateFrame(id, title)) {
            host_.ShowMessage(kGraphFailedText);
            return;
        }
        entry->second.showState = kShowStateShown;
        host_.ApplyPlacement(id, entry->second.placement);
        FinishFrame(id);
        if (host_.IndependentUpdate())
            ChangeEmItems(id, true);
        return;
    }
    entry->second.showState = kShowStateShown;
    host_.ApplyPlacement(id, entry->second.placement);
    host_.RestoreLayout(id, entry->second);
    host_.ShowFrame(id);
}

void EmControl::ForwardVtEmConfig(const PS_Trc_Prim& record) {
    if (host_.HasFrame(kVtConfigKind))
        host_.ForwardVtConfig(record);
}

void EmControl::SetIratPage(int page) {
    if (host_.HasFrame(kIratKind))
        host_.SetActivePage(kIratKind, page);
}
