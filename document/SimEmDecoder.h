#pragma once
// The engineering-mode decoder of one SIM as the document creates it when a
// target database is taken: it knows its SIM index, the module ids of its
// SIM and the main type database, and sees every engineering-mode PS record
// the record hub stores (LoggingDB::AddEmDecoder). The engineering-mode pages
// read what it collected.
#include <cstdint>
#include <memory>
#include <vector>

#include "ACriticalSection.h"
#include "HubServices.h"

class LoggingDB;
class TargetTypeDB;

class SimEmDecoder final : public EmPrimitiveDecoder {
public:
    SimEmDecoder() = default;
    ~SimEmDecoder() = default;
    SimEmDecoder(const SimEmDecoder&) = delete;
    SimEmDecoder& operator=(const SimEmDecoder&) = delete;

    // The SIM index (from 0) and the module ids of that SIM.
    void Setup(int simIndex, std::vector<int32_t> moduleIds);
    void SetTypeDatabase(const TargetTypeDB* database) { database_ = database; }

    int SimIndex() const { return simIndex_; }
    const std::vector<int32_t>& ModuleIds() const { return moduleIds_; }
    const TargetTypeDB* TypeDatabase() const { return database_; }
    bool HandlesModule(uint32_t moduleId) const;

    // Counts an engineering-mode record sent by one of the SIM's modules
    // (frame-splitter threads).
    void Dispatch(const PS_Trc_Prim& record) override;
    int64_t RecordCount() const;

private:
    int simIndex_ = 0;
    std::vector<int32_t> moduleIds_; // ascending
    const TargetTypeDB* database_ = nullptr;
    mutable ACriticalSection lock_;
    int64_t records_ = 0;
};

// The document's decoders, one per SIM, registered with its record hub. The
// hub forgets them before they are destroyed.
class EmDecoderList {
public:
    explicit EmDecoderList(LoggingDB& hub) : hub_(hub) {}
    ~EmDecoderList() { Clear(); }
    EmDecoderList(const EmDecoderList&) = delete;
    EmDecoderList& operator=(const EmDecoderList&) = delete;

    // Removes every decoder from the hub and destroys it.
    void Clear();
    // Creates a decoder, sets it up and appends it to the hub's list.
    SimEmDecoder& Add(int simIndex, std::vector<int32_t> moduleIds, const TargetTypeDB* database);
    size_t Count() const { return decoders_.size(); }
    SimEmDecoder& At(size_t i) { return *decoders_[i]; }
    const SimEmDecoder& At(size_t i) const { return *decoders_[i]; }

private:
    LoggingDB& hub_;
    std::vector<std::unique_ptr<SimEmDecoder>> decoders_;
};
