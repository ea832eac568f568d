// The queued-record parsers of the relay link and of queued dumps on hostile
// streams:
//   byte 0 % 3 == 0  the rest as 32-bit little-endian words into a
//                    FrameQueueSet (header words switch the logical queues);
//               1    the rest into one FrameQueue, in chunks whose sizes
//                    come from byte 1;
//               2    the rest into a layer-2 coprocessor queue, in chunks.
// Every unit handed out must lie inside the queue; nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ByteStream.h"
#include "FrameQueue.h"
#include "L2CoproQueue.h"

namespace {

uint64_t g_sum = 0;

void Take(void*, const uint8_t* bytes, int length) {
    if (length < 0 || length > 1 << 20 || (length > 0 && !bytes))
        __builtin_trap();
    for (int i = 0; i < length; ++i)
        g_sum += bytes[i];
}

void TakeUnit(void*, uint32_t, const uint8_t* unit, int length) {
    Take(nullptr, unit, length);
}

void Diagnostic(int, const char* text, int) {
    g_sum += text ? std::strlen(text) : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const uint8_t mode = data[0] % 3;
    const size_t chunk = data[1] ? data[1] : 256;
    const uint8_t* p = data + 2;
    size_t left = size - 2;
    if (mode == 0) {
        FrameQueueSet set(nullptr, nullptr, nullptr, &Take, &Take, &Take, &Diagnostic);
        for (; left >= 4; p += 4, left -= 4) {
            const uint32_t word = LoadLe32(p);
            (void)FrameQueueSet::ClassifyHeader(word);
            if (set.ProcessWord(word) == FrameQueueSet::kQueueFull)
                set.ClearAllQueues();
        }
        set.DeleteQueues();
    } else if (mode == 1) {
        FrameQueue queue(1, nullptr, &Take, nullptr, &Take, &Diagnostic);
        while (left > 0) {
            const int count = static_cast<int>(left < chunk ? left : chunk);
            int accepted = 0;
            bool completed = false, error = false;
            queue.Feed(p, count, &accepted, &completed, &error);
            if (accepted < 0 || accepted > count || queue.Fill() < 0 || queue.Fill() > FrameQueue::kCapacity)
                __builtin_trap();
            if (accepted == 0)
                queue.Clear();
            p += accepted;
            left -= static_cast<size_t>(accepted);
        }
    } else {
        L2CoproQueue queue(3, nullptr, &TakeUnit);
        while (left > 0) {
            const int count = static_cast<int>(left < chunk ? left : chunk);
            queue.Feed(p, count);
            p += count;
            left -= static_cast<size_t>(count);
        }
    }
    return 0;
}
