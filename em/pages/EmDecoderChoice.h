#pragma once
// The decoders a page reads and the one it shows: every page keeps a copy of
// the sheet's list (SetDecoders) and shows element i of it (SelectDecoder),
// or none when i lies outside the list.
#include <cstdint>
#include <vector>

class EMInfoDecoder;

class EmDecoderChoice {
public:
    void SetDecoders(std::vector<EMInfoDecoder*> decoders) {
        decoders_ = std::move(decoders);
        current_ = nullptr;
    }
    void SelectDecoder(int32_t index) {
        current_ = index >= 0 && static_cast<size_t>(index) < decoders_.size() ? decoders_[static_cast<size_t>(index)]
                                                                               : nullptr;
    }
    EMInfoDecoder* Current() const { return current_; }
    const std::vector<EMInfoDecoder*>& Decoders() const { return decoders_; }

private:
    std::vector<EMInfoDecoder*> decoders_;
    EMInfoDecoder* current_ = nullptr;
};
