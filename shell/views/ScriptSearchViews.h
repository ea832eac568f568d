#pragma once
// The views Scriptor's search and text requests work on (the main frame's
// ScriptSearchView): the system trace (key 0), the integrated PS view (key
// -1) and the information view, each found in its frame when the request
// comes (null while the frame or its view does not exist).
#include <memory>

#include "MainFrameMessageHost.h"

class QWidget;

// The request's view inside frame (the frame of that view kind), or null.
// The object stays valid until the next call for the same kind.
class ScriptSearchViews {
public:
    ScriptSearchViews();
    ~ScriptSearchViews();
    ScriptSearchViews(const ScriptSearchViews&) = delete;
    ScriptSearchViews& operator=(const ScriptSearchViews&) = delete;

    ScriptSearchView* Find(ScriptView kind, QWidget* frame);

private:
    struct Adapters;
    std::unique_ptr<Adapters> adapters_;
};
