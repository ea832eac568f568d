#pragma once
// One virtual channel as the decoders see it: the data function and its
// context (the connection's channel object). The connection hands the same
// table to the PS decoder and to the layer-1 decoder; each decoder copies a
// packet into a buffer of its own for the channel before it calls the
// function. The function runs on the frame-splitter thread and copies what
// it keeps; the buffer is valid only for the call.
#include <cstdint>

struct VirtualChannelEndpoint {
    using DataFn = void (*)(int channel, int length, const uint8_t* buffer, void* context);
    DataFn data = nullptr;
    void* context = nullptr;
};
