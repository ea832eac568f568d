/*
 * Holds what the PS views of one document share: the marked records, the count of warnings shown
 * and the registered views. Outside effects go through hooks that may be unset, so each is tested
 * before it is called. Views are kept as bare pointers, so a view must unregister before it is
 * destroyed.
 */
#include "PsViewContext.h"

#include <algorithm>

#include "PsRowFormat.h"
#include "RegData.h"

PsViewContext::PsViewContext(PsRecordSource& source, RegData& settings) : source_(source), settings_(settings) {}

bool PsViewContext::IsMarked(int64_t record) const {
    return std::find(marks_.begin(), marks_.end(), record) != marks_.end();
}

bool PsViewContext::ToggleMark(int32_t record) {
    const auto it = std::find(marks_.begin(), marks_.end(), record);
    if (it != marks_.end()) {
        marks_.erase(it);
        return false;
    }
    marks_.push_back(record);
    return true;
}

bool PsViewContext::WarnDatabase() {
    // A call made while the window is open returns false without using up one of the showings.
    if (warningsShown_ >= kMaxWarnings || (hooks_.databaseWarningOpen && hooks_.databaseWarningOpen()))
        return false;
    // Counted even when no show hook is set, so the fourth attempt returns false either way.
    ++warningsShown_;
    if (hooks_.showDatabaseWarning)
        hooks_.showDatabaseWarning();
    return true;
}

void PsViewContext::RegisterView(PsColumnView* view) {
    if (view && std::find(views_.begin(), views_.end(), view) == views_.end())
        views_.push_back(view);
}

void PsViewContext::UnregisterView(PsColumnView* view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

void PsViewContext::ApplyPSColumnWidths(bool tracePeer) {
    const std::vector<int32_t> widths = PsColumnWidths(settings_, tracePeer);
    // A copy of the list: a view may go while another one is resized.
    const std::vector<PsColumnView*> views = views_;
    for (PsColumnView* view : views) {
        if (view->IsTracePeerView() == tracePeer)
            view->ApplyColumnWidths(widths);
    }
}
