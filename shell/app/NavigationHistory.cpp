/*
 * Keeps a list of visited places and a cursor that counts the entries up to the place last
 * recorded or jumped to: entries_[cursor_ - 1] is that place and entries_[cursor_] is the next one
 * forward. Views report into current_, AddHistoryEntry copies it into the list, and jumps go
 * through GoToHistoryEntry, which lets the host show the place before current_ takes it over.
 * Backward first records a position not yet listed, so that Forward can return to it.
 */
#include "NavigationHistory.h"

#include <cstdio>

namespace {
const char* KindName(int kind) {
    switch (kind) {
    case 0:
        return "PS";
    case 1:
        return "L1";
    case 2:
        return "SYS";
    case 3:
        return "ERR";
    default:
        return "-";
    }
}
} // namespace

void NavigationHistory::ReportPosition(int kind, int key, int selected, int middle) {
    current_.kind = kind;
    current_.key = key;
    current_.selected = selected;
    current_.middle = middle;
}

HistoryEntry NavigationHistory::Current() const {
    HistoryEntry entry = current_;
    // ReportPosition leaves the worksheet alone, so it is asked for here; the stored one serves
    // only while there is no document.
    entry.worksheet = host_.HasDocument() ? host_.CurrentWorksheet() : current_.worksheet;
    return entry;
}

bool NavigationHistory::IsCurrent(const HistoryEntry& entry) const {
    return host_.HasDocument() && entry == Current();
}

void NavigationHistory::AddHistoryEntry() {
    if (!host_.HasDocument() || current_.kind < 0 || current_.kind > 3)
        return;
    started_ = true;
    // Standing on the recorded place adds nothing and keeps the forward entries. Rows count in the
    // comparison, so another selected row in the same view is a new place.
    if (cursor_ != 0 && IsCurrent(entries_[static_cast<size_t>(cursor_ - 1)]))
        return;
    // A new place replaces whatever lay ahead of the cursor, as in a browser.
    entries_.resize(static_cast<size_t>(cursor_));
    entries_.push_back(Current());
    ++cursor_;
    // The cursor is at the end here, so dropping the oldest entry moves both: 31 entries with
    // cursor 31 become 30 and 30.
    while (entries_.size() > static_cast<size_t>(kMaxEntries)) {
        entries_.erase(entries_.begin());
        --cursor_;
    }
}

void NavigationHistory::NavigateHistory(bool forward) {
    if (!host_.HasDocument())
        return;
    if (forward) {
        if (cursor_ >= Count())
            return; // the command is disabled then
        const int index = cursor_;
        // The cursor moves even if the jump then fails, so the next Forward tries the entry after
        // a vanished one.
        ++cursor_;
        GoToHistoryEntry(index);
        return;
    }
    // Until a first place is recorded, Backward just records the current one.
    if (!started_) {
        AddHistoryEntry();
        return;
    }
    int n = 0;
    if (cursor_ > 0 && IsCurrent(entries_[static_cast<size_t>(cursor_ - 1)])) {
        if (cursor_ == 1) {
            host_.ShowMessage(kBeginText);
            return;
        }
        n = cursor_;
    } else {
        // With A and B listed, cursor 2 and the view now at C, this appends C and makes n 3; the
        // jump below then shows B (index 1) and leaves the cursor at 2.
        AddHistoryEntry();
        n = cursor_;
    }
    if (n < 2)
        return; // nothing behind the position just recorded
    cursor_ = n - 1;
    GoToHistoryEntry(n - 2);
}

bool NavigationHistory::GoToHistoryEntry(int index) {
    if (!host_.HasDocument() || index < 0 || index >= Count())
        return false;
    const HistoryEntry entry = entries_[static_cast<size_t>(index)];
    if (entry.worksheet < 0 || entry.worksheet >= host_.WorksheetCount())
        return false;
    host_.SwitchWorksheet(entry.worksheet);
    if (entry.kind < 0 || entry.kind > 3 || !host_.ShowHistoryView(entry.kind, entry.key, entry.selected, entry.middle))
        return false;
    // Set after the host's calls, so the entry wins over any position reported during the jump.
    current_ = entry;
    return true;
}

bool NavigationHistory::OnHistoryCommand(int id) {
    // Backward ids hold the list index itself: 52004 is entry 4. The two id ranges adjoin, so a
    // larger kMaxEntries would make them overlap.
    if (id >= kBackFirstId && id < kBackFirstId + kMaxEntries) {
        const int index = id - kBackFirstId;
        if (index >= Count())
            return false;
        GoToHistoryEntry(index);
        cursor_ = index + 1;
        return true;
    }
    if (id >= kForwardFirstId && id < kForwardFirstId + kMaxEntries) {
        // Forward ids count from the cursor: with cursor 2, 52031 is entry 3, and the cursor
        // becomes 4.
        const int index = cursor_ + (id - kForwardFirstId);
        if (index >= Count())
            return false;
        GoToHistoryEntry(index);
        cursor_ = index + 1;
        return true;
    }
    return false;
}

std::string NavigationHistory::ItemText(const HistoryEntry& entry) const {
    const int record = entry.selected != -1 ? entry.selected : entry.middle;
    char head[48];
    std::snprintf(head, sizeof head, "[%s-%i] ", KindName(entry.kind), record);
    return head + (host_.HasDocument() ? host_.HistoryRecordText(entry.kind, entry.key, record) : std::string());
}

std::vector<std::pair<int, std::string>> NavigationHistory::BackwardItems() const {
    std::vector<std::pair<int, std::string>> items;
    if (!host_.HasDocument() || cursor_ <= 0)
        return items;
    // The entry at the cursor is left out if the user stands on it, otherwise it is the nearest
    // target: with cursor 3 the list starts at entry 1 or entry 2.
    const int last = IsCurrent(entries_[static_cast<size_t>(cursor_ - 1)]) ? cursor_ - 2 : cursor_ - 1;
    // Each inserted at the top: the newest first, entry 0 last.
    for (int i = last; i >= 0; --i)
        items.emplace_back(kBackFirstId + i, ItemText(entries_[static_cast<size_t>(i)]));
    return items;
}

std::vector<std::pair<int, std::string>> NavigationHistory::ForwardItems() const {
    std::vector<std::pair<int, std::string>> items;
    if (!host_.HasDocument())
        return items;
    for (int i = cursor_; i < Count(); ++i)
        items.emplace_back(kForwardFirstId + (i - cursor_), ItemText(entries_[static_cast<size_t>(i)]));
    return items;
}
