#pragma once
// The target files the main frame is to read from the target's own drive,
// in the order the record handlers announced them (message 1136 carries each
// announcement's items). Kept and changed on the user-interface thread only;
// the paths name files on the target, never host files.
#include <cstddef>
#include <deque>

#include "RecordHandlerHost.h"

class TargetFileQueue {
public:
    // Appends the items of one announcement.
    void Append(TargetFileBatch&& batch);
    bool IsEmpty() const { return items_.empty(); }
    size_t Count() const { return items_.size(); }
    // The next file to read; null when none is queued.
    const TargetFileItem* Front() const { return items_.empty() ? nullptr : &items_.front(); }
    // The next file was read (or given up); nothing when none is queued.
    void PopFront();
    const std::deque<TargetFileItem>& Items() const { return items_; }
    // Everything queued forgotten (a new connection, the document closed).
    void Clear() { items_.clear(); }

private:
    std::deque<TargetFileItem> items_;
};
