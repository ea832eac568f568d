#pragma once
// Ring buffer between one transport thread (the writer) and one frame-splitter
// thread (the reader). No lock on the byte path: each index is written by one
// side only, and the sides poll when the ring is full or empty.
#include <atomic>
#include <cstdint>
#include <memory>

#include "BufBase.h"

class ACircularBufEx : public BufBase {
public:
    ACircularBufEx();
    ~ACircularBufEx() override;
    ACircularBufEx(const ACircularBufEx&) = delete;
    ACircularBufEx& operator=(const ACircularBufEx&) = delete;

    // Allocates capacity bytes (capacity - 1 usable) and opens the ring.
    bool Init(int capacity, int pollIntervalMs);
    // Closes the ring, waits until the writer and the reader have left and
    // frees the storage. Only the first of concurrent callers does the work.
    void Reset() override;
    bool TakeOverflowFlag() override;
    int Read(unsigned char* dest, int maxCount) override;
    int ReadSome(unsigned char* dest, int maxCount) override;

    // Stores all bytes, blocking while the ring is full. False when the ring
    // is closed (before Init, after Reset, or while a Reset runs) or when a
    // second writer tries to write while the first is inside.
    bool Write(const unsigned char* src, int length);
    bool WriteByte(unsigned char byte) { return Write(&byte, 1); }
    // True without storage; true and the overflow flag set when full.
    bool IsFull();
    bool IsEmpty() const;

    int Capacity() const { return capacity_; }
    int PollInterval() const { return pollMs_; }
    // Bytes waiting to be read (a snapshot).
    int Used() const;

private:
    void FreeStorage();

    std::unique_ptr<unsigned char[]> storage_;
    int capacity_ = 0;
    std::atomic<int> write_{-1};
    std::atomic<int> read_{-1};
    std::atomic<long> readers_{0};
    std::atomic<long> writers_{0};
    std::atomic<long> closing_{1};
    std::atomic<bool> resetting_{false};
    std::atomic<bool> overflow_{false};
    int pollMs_ = 10;
};
