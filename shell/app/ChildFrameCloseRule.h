#pragma once
// What closing a view frame means for the view it holds, by the view's key:
// further layer-1 views (23..98) and further system-trace views (100 and up)
// go away with their frame; a layer-1 filter view (3..22) only when its
// filter was deleted (closable); every other view stays, and its stored show
// state decides what the user sees.
struct ChildFrameCloseAction {
    bool closeFrame = false;
    bool eraseL1Index = false;  // the layer-1 view index map's entry
    bool eraseSysIndex = false; // the system-trace view index map's entry
    bool eraseViewState = false;
    bool operator==(const ChildFrameCloseAction&) const = default;
};

ChildFrameCloseAction ChildFrameCloseRule(int viewKey, bool closable);
