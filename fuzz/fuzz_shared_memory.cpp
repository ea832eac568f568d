// The shared-memory readers as a hostile peer writes their memory: the
// block ring of the lossless channel (SharedMemoryChannel, the trace side of
// the ADB relay and the relay service) and the one-message mailbox of the
// IPC link (IpcMailbox). The fuzzer plays the peer: it owns a ring and a
// mailbox and lays the input over their memory as the peer would write it.
//   byte 0 % 3 == 0  the rest over the ring after its magic and sizes (the
//                    indexes, the block links, lengths and data); the client
//                    takes every block it finds;
//               1    the rest over the mailbox (length word and message),
//                    the written event set; one read with the capacity of
//                    byte 1;
//               2    bytes 1-8 the block size and count the client expects,
//                    the rest over the header of a second ring; a client
//                    opens it and takes what it finds.
// Nothing may crash, hang, or read outside the mapping.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "IpcMailbox.h"
#include "NamedEvent.h"
#include "NamedSharedMemory.h"
#include "SharedMemoryChannel.h"

namespace {

constexpr int kBlockSize = 64;
constexpr int kBlockCount = 8;
constexpr uint32_t kMailboxSize = 256;

struct Peer {
    SharedMemoryServer server;
    NamedSharedMemory ring;
    SharedMemoryServer openServer; // a ring no client holds: its header meets each open
    NamedSharedMemory openRing;
    SharedMemoryClient client;
    IpcMailbox mailbox;
    NamedSharedMemory box;
    NamedEvent written;
    std::vector<uint8_t> header;
    bool ok = false;

    Peer() {
        SetSharedObjectScope("fuzz" + std::to_string(getpid()));
        try {
            server.Create("FuzzRing", kBlockSize, kBlockCount);
            const size_t bytes = SharedMemoryMappingSize(kBlockSize, kBlockCount);
            if (ring.Open(server.Names().mapping, bytes) != NamedSharedMemory::kOk)
                return;
            client.Open("FuzzRing", kBlockSize, kBlockCount);
            openServer.Create("FuzzOpen", kBlockSize, kBlockCount);
            if (openRing.Open(openServer.Names().mapping, bytes) != NamedSharedMemory::kOk)
                return;
        } catch (const SharedMemoryError&) {
            return;
        }
        header.assign(openRing.Data(), openRing.Data() + kSharedMemoryHeaderSize);
        ok = mailbox.Create("FuzzBox", kMailboxSize) &&
             box.Open("FuzzBox_Map", kMailboxSize) == NamedSharedMemory::kOk &&
             written.Open("FuzzBox_Write", AEvent::ManualReset);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Peer peer;
    if (!peer.ok || size < 1)
        return 0;
    const uint8_t mode = data[0] % 3;
    if (mode == 0) {
        uint8_t* ring = peer.ring.Data();
        const size_t room = peer.ring.Size() - 16;
        std::memcpy(ring + 16, data + 1, std::min(size - 1, room));
        // The peer's own index: where it says it writes next.
        uint64_t sum = 0;
        for (int taken = 0; taken < 2 * kBlockCount; ++taken) {
            uint32_t length = 0;
            const unsigned char* block = peer.client.Read(0, &length);
            if (!block)
                break;
            // The client maps the ring at an address of its own: the length
            // it hands out must stay within the block (ASan sees the rest).
            if (length > static_cast<uint32_t>(kBlockSize))
                __builtin_trap();
            for (uint32_t i = 0; i < length; ++i)
                sum += block[i];
            peer.client.Release();
        }
        (void)sum;
    } else if (mode == 1) {
        std::memcpy(peer.box.Data(), data + 1, std::min<size_t>(size - 1, kMailboxSize));
        peer.written.Set();
        std::vector<unsigned char> dest(256);
        const int capacity = size > 1 ? data[1] : 0;
        const int n = peer.mailbox.Read(dest.data(), capacity);
        if (n < 0 || n > capacity || n > peer.mailbox.Capacity())
            __builtin_trap();
        peer.written.Reset();
    } else {
        if (size < 9)
            return 0;
        const int blockSize = static_cast<int>(LoadLe32(data + 1) % 4096);
        const int blockCount = static_cast<int>(LoadLe32(data + 5) % 64);
        std::memcpy(peer.openRing.Data(), data + 9, std::min<size_t>(size - 9, kSharedMemoryHeaderSize));
        try {
            SharedMemoryClientImpl client("FuzzOpen", blockSize, blockCount);
            // A header it took: the ring is read as far as it reaches.
            for (int taken = 0; taken < kBlockCount; ++taken) {
                const SharedMemoryBlock* block = client.Read(0);
                if (!block)
                    break;
                if (block->length > client.BlockSize())
                    __builtin_trap();
                client.Release(block);
            }
        } catch (const SharedMemoryError&) {
        }
        std::memcpy(peer.openRing.Data(), peer.header.data(), peer.header.size());
    }
    return 0;
}
