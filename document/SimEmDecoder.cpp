/*
 * Counts the engineering-mode records sent by the modules of one SIM and manages the lifetime of
 * such decoders. Records arrive through Dispatch from the hub, which is given plain pointers. So a
 * decoder is set up before it is registered, and the hub drops it before it is destroyed.
 */
#include "SimEmDecoder.h"

#include <algorithm>

#include "LoggingDB.h"

void SimEmDecoder::Setup(int simIndex, std::vector<int32_t> moduleIds) {
    std::sort(moduleIds.begin(), moduleIds.end());
    // unique drops only neighbouring duplicates, so the sort must come first; the binary search in
    // HandlesModule relies on the same order.
    moduleIds.erase(std::unique(moduleIds.begin(), moduleIds.end()), moduleIds.end());
    ALockGuard guard(lock_);
    simIndex_ = simIndex;
    moduleIds_ = std::move(moduleIds);
    records_ = 0;
}

bool SimEmDecoder::HandlesModule(uint32_t moduleId) const {
    return std::binary_search(moduleIds_.begin(), moduleIds_.end(), static_cast<int32_t>(moduleId));
}

void SimEmDecoder::Dispatch(const PS_Trc_Prim& record) {
    ALockGuard guard(lock_);
    if (HandlesModule(record.srcModId))
        ++records_;
}

int64_t SimEmDecoder::RecordCount() const {
    ALockGuard guard(lock_);
    return records_;
}

void EmDecoderList::Clear() {
    // After this the hub shows no record to any of them.
    hub_.ClearEmDecoders();
    decoders_.clear();
}

SimEmDecoder& EmDecoderList::Add(int simIndex, std::vector<int32_t> moduleIds, const TargetTypeDB* database) {
    auto decoder = std::make_unique<SimEmDecoder>();
    decoder->Setup(simIndex, std::move(moduleIds));
    decoder->SetTypeDatabase(database);
    SimEmDecoder& added = *decoder;
    decoders_.push_back(std::move(decoder));
    // Each decoder has its own heap allocation, so this address stays valid when decoders_ grows.
    hub_.AddEmDecoder(&added);
    return added;
}
