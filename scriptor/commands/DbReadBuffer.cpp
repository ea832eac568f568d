/*
 * Keeps one shared byte buffer behind a mutex; Data hands out a copy, so a later Replace or Clear
 * cannot change it.
 */
#include "DbReadBuffer.h"

#include <utility>

DbReadBuffer& DbReadBuffer::Instance() {
    static DbReadBuffer buffer;
    return buffer;
}

std::vector<uint8_t> DbReadBuffer::Data() const {
    std::lock_guard lock(mutex_);
    return data_;
}

void DbReadBuffer::Replace(std::vector<uint8_t> data) {
    std::lock_guard lock(mutex_);
    data_ = std::move(data);
}

void DbReadBuffer::Clear() {
    std::lock_guard lock(mutex_);
    data_.clear();
}
