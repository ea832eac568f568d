/*
 * Owns the decoders and hands the hub plain pointers to them, so a decoder is set up before it is
 * registered and the hub's list is cleared before the decoders are destroyed.
 */
#include "EmDecoderList.h"

#include "LoggingDB.h"

void EmDecoderList::Clear() {
    // After this the hub shows no record to any of them.
    hub_.ClearEmDecoders();
    decoders_.clear();
}

EMInfoDecoder& EmDecoderList::Add(int simIndex, std::vector<int32_t> moduleIds, const TargetTypeDB* database) {
    auto decoder = std::make_unique<EMInfoDecoder>();
    decoder->SetSourceModules(simIndex, std::move(moduleIds));
    decoder->SetDatabase(database);
    decoder->SetHost(host_);
    // Taken before the move empties the pointer; the decoder itself stays put when the vector
    // grows.
    EMInfoDecoder& added = *decoder;
    decoders_.push_back(std::move(decoder));
    hub_.AddEmDecoder(&added);
    return added;
}

void EmDecoderList::SetDatabase(const TargetTypeDB* database) {
    for (auto& decoder : decoders_)
        decoder->SetDatabase(database);
}

void EmDecoderList::SetHost(EmDecoderHost* host) {
    host_ = host;
    for (auto& decoder : decoders_)
        decoder->SetHost(host);
}
