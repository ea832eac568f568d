#pragma once
// Block-ring shared memory: the lossless channel to the programs that relay a
// target (the ADB relay and the relay service). The server creates a named
// mapping with a header and a ring of fixed-size blocks and fills blocks; the
// client opens it and empties them. Named events wake the other side; named
// markers show that a server or a client is attached.
//
// Names, from the base name lower-cased (so that base names differing only in
// case name the same channel): b + "_MapV2" (mapping), "_SignalV2" (data event,
// auto-reset, set by the server), "_AvailV2" (space event, auto-reset, set by the
// client), "_MailrunAvailV2" (second space event, set with the first),
// "_V2MutexServer" and "_V2MutexClient" (markers).
//
// Mapping of block size s and count n: n x (s + 24) + 32 bytes, little-endian.
//   header: 0 magic 0x42434445, 4 reserved, 8 s, 12 n, 16 reserved,
//           20 read index (next block the client takes), 24 reserved,
//           28 write index (next block the server fills)
//   block i at 32 + i x (s + 24): 0 s, 4 next (i + 1) mod n, 8 previous
//           (i - 1) mod n, 12 reserved (8), 20 data length (0..s), 24 data
// Empty when read == write; full when the next of the write block is the read
// index (one block always stays empty).
//
// Everything the other side writes (its index, a block's links and data
// length) is checked before use: an index outside the ring is never followed,
// a block whose links disagree with the layout is not taken, and a block whose
// data length exceeds the block size is skipped.
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "NamedEvent.h"
#include "NamedSharedMemory.h"

constexpr uint32_t kSharedMemoryMagic = 0x42434445;
constexpr size_t kSharedMemoryHeaderSize = 32;
constexpr size_t kSharedMemoryBlockHeaderSize = 24;

// Thrown by every failure to create or open a channel.
class SharedMemoryError : public std::exception {
public:
    enum Code {
        OK = 0,
        UnknownError = 1,
        UnmatchedParameter = 2,
        MagicNumberIncorrect = 3,
        InvalidParameter = 4,
        OpenFailed = 5,
        CreateFailed = 6
    };
    explicit SharedMemoryError(int code) : code_(code) {}
    ~SharedMemoryError() override = default;
    // The code's name ("OK", "UnknownError", ...); "UnknownError" for any other code.
    const char* what() const noexcept override;
    int Code() const { return code_; }

private:
    int code_;
};

struct SharedMemoryNames {
    std::string base; // lower-cased
    std::string mapping;
    std::string dataEvent;
    std::string spaceEvent;
    std::string mailrunSpaceEvent;
    std::string serverMarker;
    std::string clientMarker;
};
SharedMemoryNames DeriveSharedMemoryNames(const std::string& baseName);

// Byte size of the mapping of a channel; 0 when the parameters are out of range
// (count below 4, block size below 1, or a mapping above 1 GiB).
size_t SharedMemoryMappingSize(int blockSize, int blockCount);

// One block handed out by AcquireBlock or Read.
struct SharedMemoryBlock {
    uint32_t index = 0;
    unsigned char* data = nullptr; // block size bytes inside the mapping
    uint32_t length = 0;           // data length (server: set before CommitBlock)
};

// Shared parts of both sides: the mapping, its events and the block addresses.
class SharedMemoryRing {
public:
    uint32_t BlockSize() const { return blockSize_; }
    uint32_t BlockCount() const { return blockCount_; }

protected:
    SharedMemoryRing() = default;
    ~SharedMemoryRing() = default;
    unsigned char* Block(uint32_t i) const {
        return view_.Data() + kSharedMemoryHeaderSize + static_cast<size_t>(i) * stride_;
    }
    uint32_t LoadReadIndex() const;
    uint32_t LoadWriteIndex() const;
    void StoreReadIndex(uint32_t v);
    void StoreWriteIndex(uint32_t v);
    void SetSpaceEvents();
    void CloseObjects();

    SharedMemoryNames names_;
    NamedSharedMemory view_;
    NamedEvent dataEvent_;
    NamedEvent spaceEvent_;
    NamedEvent mailrunSpaceEvent_;
    uint32_t blockSize_ = 0;
    uint32_t blockCount_ = 0;
    size_t stride_ = 0;
};

class SharedMemoryServer : public SharedMemoryRing {
public:
    SharedMemoryServer() = default;
    virtual ~SharedMemoryServer();
    SharedMemoryServer(const SharedMemoryServer&) = delete;
    SharedMemoryServer& operator=(const SharedMemoryServer&) = delete;

    // Builds the channel (a server already created is closed first); raises
    // SharedMemoryError: OpenFailed when a server is attached already,
    // CreateFailed when an object cannot be made, UnknownError when the mapping
    // cannot be mapped, InvalidParameter for sizes out of range.
    void Create(const std::string& baseName, int blockSize, int blockCount);
    // The block at the write index, or null when the ring is full, a block is
    // already held, or the client's read index is not a block of the ring.
    SharedMemoryBlock* AcquireBlock();
    // Publishes the held block with block->length bytes of data; false (and the
    // block still held) for another block or a length above the block size.
    bool CommitBlock(SharedMemoryBlock* block);
    void Close();
    bool IsCreated() const { return view_.IsOpen(); }
    const SharedMemoryNames& Names() const { return names_; }

private:
    NamedMarker serverMarker_;
    std::atomic<int> writerBusy_{0};
    SharedMemoryBlock held_;
};

class SharedMemoryClientImpl : public SharedMemoryRing {
public:
    // Opens the channel or raises SharedMemoryError (InvalidParameter, OpenFailed,
    // UnknownError, MagicNumberIncorrect, UnmatchedParameter), releasing
    // whatever it took before.
    SharedMemoryClientImpl(const std::string& baseName, int blockSize, int blockCount);
    virtual ~SharedMemoryClientImpl();
    SharedMemoryClientImpl(const SharedMemoryClientImpl&) = delete;
    SharedMemoryClientImpl& operator=(const SharedMemoryClientImpl&) = delete;

    // The block at the read index, waiting at most timeoutMs (kInfinite: no
    // limit) for one; null on time-out (both space events set), on Interrupt or
    // Close, or while a block is held.
    const SharedMemoryBlock* Read(int64_t timeoutMs);
    // Frees the held block: the read index moves past it.
    void Release(const SharedMemoryBlock* block);
    // Makes a waiting Read return null at once (the private stop event).
    void Interrupt() { stop_.Set(); }
    // Ends waits, then unmaps and closes every object. Safe to repeat.
    void Close();
    const SharedMemoryNames& Names() const { return names_; }

private:
    void Fail(int code);
    bool ValidBlockLinks(uint32_t i) const;
    void Advance(uint32_t index);

    StopSignal stop_{AEvent::AutoReset};
    NamedMarker clientMarker_;
    std::atomic<bool> closing_{false};
    std::atomic<int> readerBusy_{0};
    std::atomic<int> insideRead_{0};
    SharedMemoryBlock held_;
};

// Owner of one client that remembers the block being read.
class SharedMemoryClient {
public:
    SharedMemoryClient() = default;
    ~SharedMemoryClient();
    SharedMemoryClient(const SharedMemoryClient&) = delete;
    SharedMemoryClient& operator=(const SharedMemoryClient&) = delete;

    // Drops any client it holds and opens a new one; returns 0. A
    // SharedMemoryError reaches the caller and leaves no client.
    int Open(const std::string& baseName, int blockSize, int blockCount);
    // The data of the next block and its length, or null (no client, a block
    // still held, time-out).
    const unsigned char* Read(int64_t timeoutMs, uint32_t* length);
    // Frees the block the last Read returned.
    void Release();
    void Interrupt();
    void Close();
    bool IsOpen() const { return impl_ != nullptr; }
    bool IsHoldingBlock() const { return held_ != nullptr; }

private:
    std::unique_ptr<SharedMemoryClientImpl> impl_;
    const SharedMemoryBlock* held_ = nullptr;
};
