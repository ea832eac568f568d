#pragma once
// One layer-2 coprocessor queue of a queued dump: 32-bit little-endian words
// framed by sync words (5A A5 00 C), a header word, filler and payload words
// and a checksum word. Complete records, and marker units for the faults met,
// go to the unit callback.
#include <cstdint>
#include <memory>

// The default names of the layer-2 coprocessor queues (trace channels of
// the relay link, queues of a queued dump).
constexpr const char* kL2CoproDefaultQueueNames =
    "TRACE_L2Copro_DPA_MAC,TRACE_L2Copro_DPA_RLC_IM,TRACE_L2Copro_DPA_RLC_RO,TRACE_L2Copro_DPA_RLC_CTRL,"
    "TRACE_L2Copro_DPA_RLC_SDU,TRACE_L2Copro_UPA_MAC,TRACE_L2Copro_UPA_RLC";

using L2CoproUnitCallback = void (*)(void* owner, uint32_t queueId, const uint8_t* unit, int length);

class L2CoproQueue {
public:
    static constexpr int kCapacity = 65536;
    static constexpr uint32_t kFillerWord = 0xFF00A55A;

    L2CoproQueue(uint32_t queueId, void* owner, L2CoproUnitCallback unit);
    // Appends as much as fits and walks every complete word.
    void Feed(const uint8_t* bytes, int length);
    uint32_t QueueId() const { return queueId_; }

    static bool IsSync(uint32_t word) { return (word & 0xFFFFFF) == 0x00A55A && word != kFillerWord; }

private:
    void Emit(int from, int to);
    void EmitMarker(uint8_t code, uint32_t word);
    void EmitGarbage(int end);
    void StartUnit(int at, uint32_t sync);

    uint32_t queueId_;
    std::unique_ptr<uint8_t[]> buffer_;
    int fill_ = 0;
    int scan_ = 0;
    int garbageWords_ = 0;
    int garbageStart_ = 0;
    int state_ = 5;
    uint8_t check_ = 0;
    uint32_t remaining_ = 0;
    int unitStart_ = 0;
    uint32_t xor_ = 0;
    void* owner_;
    L2CoproUnitCallback unit_;
};
