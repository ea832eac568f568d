#include "McuName.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace {

// Names sit in chunks that never move, so a name's text keeps its address
// and a reader needs no lock: a chunk's pointer is published before any of
// its names is handed out.
constexpr uint32_t kChunkBits = 12;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
constexpr uint32_t kMaxChunks = 1u << 16;

struct NameTable {
    std::mutex lock;
    std::atomic<std::string*> chunks[kMaxChunks] = {};
    std::atomic<uint32_t> count{0};
    std::unordered_map<std::string_view, uint32_t> ids; // views into the chunks

    NameTable() { Add(std::string_view()); }

    // Under the lock.
    uint32_t Add(std::string_view text) {
        const uint32_t id = count.load(std::memory_order_relaxed);
        const uint32_t c = id >> kChunkBits;
        if (c >= kMaxChunks)
            throw std::length_error("too many RAZE job names");
        std::string* chunk = chunks[c].load(std::memory_order_relaxed);
        if (!chunk) {
            chunk = new std::string[kChunkSize];
            chunks[c].store(chunk, std::memory_order_release);
        }
        std::string& slot = chunk[id & (kChunkSize - 1)];
        slot.assign(text);
        ids.emplace(std::string_view(slot), id);
        count.store(id + 1, std::memory_order_release);
        return id;
    }
};

// Never destroyed: names may be read by other objects' destructors at exit.
NameTable& Table() {
    static NameTable* const table = new NameTable;
    return *table;
}

} // namespace

uint32_t McuName::Intern(std::string_view text) {
    if (text.empty())
        return 0;
    NameTable& table = Table();
    const std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.ids.find(text);
    return it != table.ids.end() ? it->second : table.Add(text);
}

const std::string& McuName::Text(uint32_t id) {
    const NameTable& table = Table();
    return table.chunks[id >> kChunkBits].load(std::memory_order_acquire)[id & (kChunkSize - 1)];
}

uint32_t McuName::Count() {
    return Table().count.load(std::memory_order_acquire);
}
