/*
 * Moves announced batches to the tail of a deque and takes finished files off its head.
 */
#include "TargetFileQueue.h"

#include <iterator>

void TargetFileQueue::Append(TargetFileBatch&& batch) {
    items_.insert(items_.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    batch.clear();
}

void TargetFileQueue::PopFront() {
    if (!items_.empty())
        items_.pop_front();
}
