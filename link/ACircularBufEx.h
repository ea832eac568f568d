#pragma once
// Ring buffer between one transport thread (the writer) and one frame-splitter
// thread (the reader). No lock on the byte path: each index is written by one
// side only, and the sides poll when the ring is full or empty.
//
// Receive times: beside the bytes the ring keeps a fixed ring of marks
// (stream position, receive time), one whenever a written chunk has another
// time than the chunk before it. A read never hands out bytes of two times:
// it stops where the next mark starts, and LastReadTime() tells the time of
// the bytes it returned. A writer that needs a mark while every mark slot is
// taken waits for the reader, exactly as it waits for room for its bytes
// (and raises the overflow flag): no byte ever carries another time than the
// one its writer gave it.
#include <atomic>
#include <cstdint>
#include <memory>

#include "BufBase.h"
#include "Time.h"

class ACircularBufEx : public BufBase {
public:
    static constexpr int kDefaultMarkCapacity = 4096;

    ACircularBufEx();
    ~ACircularBufEx() override;
    ACircularBufEx(const ACircularBufEx&) = delete;
    ACircularBufEx& operator=(const ACircularBufEx&) = delete;

    // Allocates capacity bytes (capacity - 1 usable) and markCapacity time
    // marks, and opens the ring.
    bool Init(int capacity, int pollIntervalMs, int markCapacity = kDefaultMarkCapacity);
    // Closes the ring, waits until the writer and the reader have left and
    // frees the storage. Only the first of concurrent callers does the work.
    void Reset() override;
    bool TakeOverflowFlag() override;
    int Read(unsigned char* dest, int maxCount) override;
    int ReadSome(unsigned char* dest, int maxCount) override;
    FileTime LastReadTime() const override { return lastReadTime_; }

    // Stores all bytes, blocking while the ring is full. False when the ring
    // is closed (before Init, after Reset, or while a Reset runs) or when a
    // second writer tries to write while the first is inside. receiveTime is
    // the time the bytes were received (0: unknown).
    bool Write(const unsigned char* src, int length, FileTime receiveTime);
    bool Write(const unsigned char* src, int length) { return Write(src, length, 0); }
    bool WriteByte(unsigned char byte) { return Write(&byte, 1); }
    // True without storage; true and the overflow flag set when full.
    bool IsFull();
    bool IsEmpty() const;

    int Capacity() const { return capacity_; }
    int MarkCapacity() const { return markCapacity_; }
    int PollInterval() const { return pollMs_; }
    // Bytes waiting to be read (a snapshot).
    int Used() const;
    // Time marks not yet passed by the reader (a snapshot).
    int PendingMarks() const;

private:
    struct Mark {
        uint64_t start; // stream position of the first byte of this time
        FileTime time;
    };
    void FreeStorage();
    // Writer: queues a mark for the bytes from written_ on; false when the
    // ring closed while it waited for a free slot.
    bool PushMark(FileTime time);
    // Reader: how many bytes from consumed_ on share one time (at most
    // limit). With passMarks it first passes the marks that start at or
    // before consumed_ (their time comes into force); without, it returns 0
    // when such a mark waits.
    int SameTimeSpan(int limit, bool passMarks);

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

    std::unique_ptr<Mark[]> marks_;
    int markCapacity_ = 0;
    std::atomic<uint32_t> markWrite_{0}; // marks pushed (writer)
    std::atomic<uint32_t> markRead_{0};  // marks passed (reader)
    uint64_t written_ = 0;               // writer: bytes stored since Init
    FileTime writerTime_ = 0;            // writer: time of the bytes stored last
    uint64_t consumed_ = 0;              // reader: bytes read since Init
    FileTime readerTime_ = 0;            // reader: time of the bytes at consumed_
    FileTime lastReadTime_ = 0;          // reader: time of the bytes of the last read
};
