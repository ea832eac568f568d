/*
 * Keeps the recorded lines and handle labels behind one mutex, and passes new lines up a chain of
 * parent logs. The mutex is not recursive, so a method holding it must not call another one that
 * locks.
 */
#include "FakeCallLog.h"

#include <algorithm>

std::vector<std::string> FakeCallLog::Calls() const {
    // The copy is made under the lock, so the caller can walk it while other threads go on
    // recording.
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::string FakeCallLog::Last() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_.empty() ? std::string() : calls_.back();
}

size_t FakeCallLog::Count(std::string_view line) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<size_t>(std::count(calls_.begin(), calls_.end(), line));
}

size_t FakeCallLog::CountNamed(std::string_view name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<size_t>(std::count_if(calls_.begin(), calls_.end(), [&](const std::string& call) {
        // Compares only the text before the first blank, so "Reload" counts "Reload msc1" but not
        // "ReloadAll". A call without arguments has no blank; find then gives npos and the whole
        // line is compared.
        return call.compare(0, call.find(' '), name) == 0;
    }));
}

void FakeCallLog::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Labels and their counters stay, so old handles still print properly and numbering goes on; a
    // parent's lines stay too.
    calls_.clear();
}

void FakeCallLog::ForwardTo(FakeCallLog* parent, std::string prefix) {
    // Affects later lines only. The parent is not owned and must outlive the forwarding; null ends
    // it.
    std::lock_guard<std::mutex> lock(mutex_);
    parent_ = parent;
    prefix_ = std::move(prefix);
}

std::string FakeCallLog::LabelOf(const void* handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = labels_.find(handle);
    return it == labels_.end() ? std::string() : it->second;
}

std::string FakeCallLog::PointerText(const void* pointer) const {
    if (!pointer)
        return "null";
    // LabelOf takes the lock itself, so it must not be held here.
    const std::string label = LabelOf(pointer);
    return label.empty() ? "ptr" : label;
}

void FakeCallLog::Append(std::string line) {
    FakeCallLog* parent = nullptr;
    std::string forwarded;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(line);
        parent = parent_;
        if (parent)
            forwarded = prefix_ + line;
    }
    // Called after the lock is released, so two logs' mutexes are never held together. Threads
    // recording at the same moment may therefore reach the parent in a different order than this
    // log.
    if (parent)
        parent->Append(std::move(forwarded));
}

void* FakeCallLog::NewToken(std::string_view label) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The one-byte allocation serves only as a unique address. It is kept until the log dies, so
    // no later handle can reuse the address and inherit a wrong label.
    tokens_.push_back(std::make_unique<char>(0));
    void* token = tokens_.back().get();
    const auto count = labelCounts_.find(label);
    // Each label has its own count: the first "msc" becomes "msc1", the next "msc2", while "evv"
    // starts at "evv1".
    const int n = count == labelCounts_.end() ? (labelCounts_.emplace(std::string(label), 1), 1) : ++count->second;
    labels_[token] = std::string(label) + std::to_string(n);
    return token;
}
