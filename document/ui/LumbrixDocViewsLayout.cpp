// The worksheet layouts of LumbrixDocViews: applying a worksheet's window
// maps to the document's windows, recording the windows into it, and closing
// the document once no window is left open.
#include "LumbrixDocViews.h"

#include <QMdiSubWindow>

#include <vector>

#include "FramePlacement.h"
#include "LumbrixDoc.h"
#include "RegData.h"
#include "TargetCapability.h"
#include "WorksheetLists.h"

std::string LumbrixDocViews::WorksheetProblem() const {
    return WorksheetListsProblem(Settings(), doc_.CurrentWorksheet());
}

bool LumbrixDocViews::CheckWorksheets() {
    const std::string problem = WorksheetProblem();
    if (problem.empty())
        return true;
    doc_.Host().ShowMessage(problem);
    return false;
}

void LumbrixDocViews::HideEmFrames() {
    for (const auto& [id, frame] : emFrames_) {
        if (frame)
            frame->hide();
    }
}

// Hides the views above kL1TraceKey before the lists are checked, so a 0 result still leaves them
// hidden. After the check the trace, PS list, engineering-mode and auxiliary windows are handled
// in that order from the current worksheet's maps.
int LumbrixDocViews::ApplyWindowMap() {
    ViewStateMap& states = doc_.ViewStates();
    PSModuleTable& table = doc_.PsModules();
    // The filter views start hidden; the worksheet shows the ones it lists.
    for (const auto& [key, entry] : states.Entries()) {
        if (key <= kL1TraceKey)
            continue;
        if (QMdiSubWindow* frame = FrameOf(entry.view))
            frame->hide();
    }
    std::vector<int32_t> keys;
    for (const auto& [key, entry] : states.Entries()) {
        if (key > kL1TraceKey)
            keys.push_back(key);
    }
    for (int32_t key : keys)
        states.SetShowState(key, kShowStateHidden);

    if (!CheckWorksheets())
        return 0;
    RegData& s = Settings();
    // The cast cannot wrap and the index fits all four lists: CheckWorksheets has turned away a
    // negative index, one past the end and lists of unequal length.
    const size_t ws = static_cast<size_t>(doc_.CurrentWorksheet());
    const int state = LoggingState();
    const int mode = LoggingMode();

    for (const auto& [key, placement] : s.viewMaps[ws].views) {
        // Outside an opened log the unit-test modes keep the layer-1 trace as the mode set it.
        if (key == kL1TraceKey && state != LumbrixDocHost::kStateLogFileOpen && (mode == 2 || mode == 3))
            continue;
        if (!states.Contains(key))
            continue;
        // The tables only toggle the auto-scroll flag.
        if ((states.GetScroll(key) != 0) != (placement.splitA != 0))
            states.ToggleScroll(key);
        states.SetShowState(key, placement.showState);
        if (QMdiSubWindow* frame = FrameOf(states.GetView(key))) {
            SetFramePlacement(frame, placement.placement);
            ShowFrame(frame, placement.showState == kShowStateShown ? kSwShow : kSwHide);
        }
    }

    keys.clear();
    for (const auto& [key, entry] : table.Entries()) {
        if (key != kPsIntegratedKey && key != kPsTracePeerKey)
            keys.push_back(key);
    }
    for (int32_t key : keys) {
        if (QMdiSubWindow* frame = FrameOf(table.FindWindow(key)))
            frame->hide();
        table.SetShowState(key, kShowStateHidden);
    }
    // Opening, closing and placing them is SyncPSModuleViews' and
    // RestoreWindowPlacements'.
    for (const auto& [key, placement] : s.listViewMaps[ws].views) {
        if (!table.Contains(key))
            continue;
        // Both sides are reduced to zero or non-zero because the flag can only be flipped: a
        // stored 1 against a current 0 flips it, while 1 against any non-zero value leaves it
        // alone.
        if ((table.GetAutoScroll(key) != 0) != (placement.splitA != 0))
            table.ToggleAutoScroll(key);
        table.SetShowState(key, placement.showState);
    }

    if (state != LumbrixDocHost::kStateLogFileOpen) {
        HideEmFrames();
        bool opened = false;
        // Collected before any window is opened, because the loop below calls out to the host. The
        // pointers lead to the worksheet's own entries, so they hold only while none of those
        // entries is erased.
        std::vector<std::pair<int32_t, ViewPlacement*>> shown;
        for (auto& [id, placement] : s.emViewMaps[ws].views) {
            if (placement.showState == kShowStateShown)
                shown.emplace_back(id, &placement);
        }
        for (auto& [id, placement] : shown) {
            QMdiSubWindow* frame = host_.OpenEmWindow(id);
            if (!frame)
                continue;
            SetEmFrame(id, frame);
            host_.SendEmViewMessage(frame, kMsgRestoreEmLayout, *placement);
            opened = true;
        }
        // For a target with this capability the mode is left as it is. Otherwise one opened window
        // is enough to enter engineering mode, and leaving is sent only when none opened and the
        // mode is entered.
        if (!TargetCapability::Global().IsSupported(kCapabilityKeepsEmMode)) {
            if (opened)
                host_.EnterEngineeringMode();
            else if (host_.IsEngineeringModeEntered())
                host_.SendLeaveEngineeringMode();
        }
    }

    for (const auto& [kind, frame] : auxFrames_) {
        if (frame && kind != kAuxTclEditor)
            frame->hide();
    }
    host_.HideTclEditorFrame();

    std::vector<int> reopen;
    for (const auto& [kind, placement] : s.auxViewMaps[ws].views) {
        // Both conditions must hold: with state 2 and mode 7 a shown kAuxMsc entry reopens, a
        // shown kAuxEventView entry does not.
        if (placement.showState == kShowStateShown && AuxWindowReopens(kind, state, mode))
            reopen.push_back(kind);
    }
    for (int kind : reopen)
        host_.OpenAuxWindow(kind);
    return 1;
}

// The trace and PS list maps are rebuilt from the entries that have a window, so those of closed
// ones disappear. The engineering-mode and auxiliary maps are updated in place: their shown
// entries decide which windows are read, and hidden ones keep their old placement.
void LumbrixDocViews::RecordWindowPlacements() {
    if (!CheckWorksheets())
        return;
    RegData& s = Settings();
    const size_t ws = static_cast<size_t>(doc_.CurrentWorksheet());

    WindowMap& traces = s.viewMaps[ws];
    traces.views.clear();
    for (const auto& [key, entry] : doc_.ViewStates().Entries()) {
        if (!entry.view)
            continue;
        ViewPlacement p = NewViewPlacement(GetFramePlacement(FrameOf(entry.view)), entry.showState);
        // NewViewPlacement presets splitA to 1 and splitB to 200; a trace view replaces only
        // splitA, so its splitB is recorded as 200.
        p.splitA = entry.autoScroll;
        traces.views[key] = p;
    }

    WindowMap& lists = s.listViewMaps[ws];
    lists.views.clear();
    for (const auto& [key, entry] : doc_.PsModules().Entries()) {
        if (!entry.window)
            continue;
        QMdiSubWindow* frame = FrameOf(entry.window);
        ViewPlacement p = NewViewPlacement(GetFramePlacement(frame), entry.showState);
        p.splitA = entry.autoScroll;
        p.splitB = FrameSplitterHeight(frame);
        lists.views[key] = p;
    }

    for (auto& [id, placement] : s.emViewMaps[ws].views) {
        if (placement.showState != kShowStateShown)
            continue;
        QMdiSubWindow* frame = EmFrame(id);
        if (!frame)
            continue;
        placement.placement = GetFramePlacement(frame);
        // Sent after the placement is stored, with the map entry itself, so the view can add its
        // layout to the same entry.
        host_.SendEmViewMessage(frame, kMsgSaveEmLayout, placement);
    }

    // Runs before the loop below so that the loop works on the auxiliary map as the host left it.
    StoreLoadscopeWindowMap();

    for (auto& [kind, placement] : s.auxViewMaps[ws].views) {
        if (placement.showState != kShowStateShown)
            continue;
        if (kind == kAuxTclEditor) {
            // Counted as hidden until the host reports its frame. Other kinds stay shown with
            // their previous placement when no frame is found.
            placement.showState = kShowStateHidden;
            WindowPlacement console;
            int32_t splitter = 0;
            if (host_.TclEditorFrame(console, splitter)) {
                placement.showState = kShowStateShown;
                placement.placement = console;
                placement.splitB = splitter;
            }
        } else if (kind >= 0 && kind < kAuxKindCount) {
            if (QMdiSubWindow* frame = AuxFrame(kind))
                placement.placement = GetFramePlacement(frame);
        }
    }
}

void LumbrixDocViews::StoreLoadscopeWindowMap() {
    if (!WorksheetProblem().empty())
        return;
    host_.StoreLoadscopeWindowMap(Settings().auxViewMaps[static_cast<size_t>(doc_.CurrentWorksheet())]);
}

void LumbrixDocViews::RestoreWindowPlacements() {
    if (!CheckWorksheets())
        return;
    const WindowMap& lists = Settings().listViewMaps[static_cast<size_t>(doc_.CurrentWorksheet())];
    for (const auto& [key, placement] : lists.views)
        RestorePSViewPlacement(key);
}

// Does nothing unless the worksheet has an entry for the key and the PS module is marked shown, so
// the module's show state must be set first, as ApplyWindowMap does.
void LumbrixDocViews::RestorePSViewPlacement(int key) {
    if (!CheckWorksheets())
        return;
    const WindowMap& lists = Settings().listViewMaps[static_cast<size_t>(doc_.CurrentWorksheet())];
    const auto it = lists.views.find(key);
    if (it == lists.views.end() || !doc_.PsModules().IsShown(key))
        return;
    QMdiSubWindow* frame = FrameOf(doc_.PsModules().FindWindow(key));
    if (!frame)
        return;
    SetFramePlacement(frame, it->second.placement);
    SetFrameSplitterHeight(frame, it->second.splitB);
}

bool LumbrixDocViews::AnyFurtherViewOpen() const {
    for (const auto& [key, index] : doc_.L1ViewIndexes().Entries()) {
        if (key > kLastL1FilterKey && index.view)
            return true;
    }
    for (const auto& [key, entry] : doc_.ViewStates().Entries()) {
        if (key > kLastL1FilterKey && entry.view)
            return true;
    }
    return doc_.L2CoproViewIndexes().GetView(kL2CoproFileKey) != nullptr;
}

// Records first, so the current worksheet's maps are up to date when tested. A single shown entry
// in any worksheet, not just the current one, keeps the document open: with two worksheets and one
// shown auxiliary entry in the second, the loop returns at i = 1.
void LumbrixDocViews::CloseWhenNoViewLeft() {
    RecordWindowPlacements();
    // Worksheets that cannot be read (already told) keep the document open.
    if (!WorksheetProblem().empty())
        return;
    const RegData& s = Settings();
    // viewMaps gives the bound for all four lists, which WorksheetProblem has just found to be
    // equally long.
    for (size_t i = 0; i < s.viewMaps.size(); ++i) {
        if (MapShowsAnyView(s.viewMaps[i]) || MapShowsAnyView(s.listViewMaps[i]) ||
            MapShowsAnyView(s.emViewMaps[i]) || MapShowsAnyView(s.auxViewMaps[i]))
            return;
    }
    if (AnyFurtherViewOpen())
        return;
    host_.PostMainCommand(kCmdFileClose);
}
