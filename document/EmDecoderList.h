#pragma once
// The document's engineering-mode decoders, one per SIM, registered with its
// record hub (LoggingDB::AddEmDecoder), which shows each of them every
// engineering-mode PS record before storing it. The hub forgets them before
// they are destroyed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "EMInfoDecoder.h"

class LoggingDB;
class TargetTypeDB;

class EmDecoderList {
public:
    explicit EmDecoderList(LoggingDB& hub) : hub_(hub) {}
    ~EmDecoderList() { Clear(); }
    EmDecoderList(const EmDecoderList&) = delete;
    EmDecoderList& operator=(const EmDecoderList&) = delete;

    // Removes every decoder from the hub and destroys it.
    void Clear();
    // Creates a decoder for the SIM (from 0) and its modules, binds it to the
    // database and appends it to the hub's list.
    EMInfoDecoder& Add(int simIndex, std::vector<int32_t> moduleIds, const TargetTypeDB* database);
    // Binds every decoder to the database (a database was loaded).
    void SetDatabase(const TargetTypeDB* database);
    // Where the decoders' requests go (the main window's; null: nowhere),
    // for the decoders there are and those added later.
    void SetHost(EmDecoderHost* host);
    size_t Count() const { return decoders_.size(); }
    EMInfoDecoder& At(size_t i) { return *decoders_[i]; }
    const EMInfoDecoder& At(size_t i) const { return *decoders_[i]; }

private:
    LoggingDB& hub_;
    EmDecoderHost* host_ = nullptr;
    std::vector<std::unique_ptr<EMInfoDecoder>> decoders_;
};
