#pragma once
// Names looked up while a run of records is read or searched, remembered
// for that run: a run asks for the same few module, SAP and message names
// again and again. Direct-mapped by the id's low bits (an id that shares a
// place with another is asked for again); a new use forgets every name of
// the earlier ones, so names that changed between runs are asked for anew.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

template <size_t Kinds, size_t Entries = 256>
class RememberedNames {
public:
    // Begins a use: the names remembered so far are forgotten.
    void NewUse() { ++use_; }
    // The name of id of the kind: remembered in this use, else what
    // ask(std::string& name) answers (true: found). A lookup that throws
    // leaves nothing remembered. Null when there is no such name.
    template <class Ask> const std::string* Find(size_t kind, uint32_t id, Ask&& ask) {
        Entry& e = entries_[kind][id % Entries];
        if (e.use != use_ || e.id != id) {
            e.use = 0; // forgotten until the lookup answers
            e.found = ask(e.name);
            e.id = id;
            e.use = use_;
        }
        return e.found ? &e.name : nullptr;
    }

private:
    struct Entry {
        uint64_t use = 0; // the use it was looked up in (0: never)
        bool found = false;
        uint32_t id = 0;
        std::string name;
    };
    std::array<std::array<Entry, Entries>, Kinds> entries_;
    uint64_t use_ = 1;
};

// Whether a search text is in a name, kept for one run of a search by the
// name's kind and id (a run's names stay as they are): a search meets the
// same few names record after record. Direct-mapped; ids that share a place
// give way to each other. Each run makes its own.
class RunNameAnswers {
public:
    // The answer for the name: ask() once, then kept. An ask that throws
    // keeps nothing.
    template <class Ask> bool Get(int kind, uint32_t id, Ask&& ask) {
        Entry& e = entries_[(static_cast<size_t>(id) * 4 + static_cast<size_t>(kind)) % entries_.size()];
        if (e.kind != kind || e.id != id) {
            const bool hit = ask();
            e = {kind, id, hit};
        }
        return e.hit;
    }

private:
    struct Entry {
        int kind = -1;
        uint32_t id = 0;
        bool hit = false;
    };
    std::array<Entry, 64> entries_{};
};
