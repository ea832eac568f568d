#pragma once
// A small page cache in front of a stdio FILE that is appended and read at the
// same time: reads and writes go through a handful of 16 KB pages kept in
// most-recently-used order, dirty pages are written back when they leave the
// cache or when the owner flushes. The read and the write position are
// separate, so appending never disturbs a reader nor reading an appender.
//
// The FILE is not owned. Detach (or Flush) before writing to the FILE with
// stdio directly or closing it; Attach again afterwards. The FILE must be
// opened for update without append mode ("rb+", "wb+"): pages are written back
// at their own positions. File positions are 64-bit.
//
// No lock of its own: its users serialise access.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

class BlockCacheFile {
public:
    static constexpr int kDefaultPageCount = 10;

    BlockCacheFile() { InitPages(kDefaultPageCount); }
    explicit BlockCacheFile(int pageCount) { InitPages(pageCount); }
    ~BlockCacheFile();
    BlockCacheFile(const BlockCacheFile&) = delete;
    BlockCacheFile& operator=(const BlockCacheFile&) = delete;

    // (Re)builds count empty pages (at least 1), writing back dirty ones first.
    void InitPages(int count);

    // Takes the FILE, empties every page, seeks the FILE to its end and takes
    // that as file size and write position; read position 0. 0 on success; -1
    // (and nothing attached) for a null FILE, one whose end cannot be found,
    // or one opened in append mode.
    int Attach(FILE* file);
    // Flush when attached, then forget the FILE. False when the flush failed.
    bool Detach();
    // Writes back every dirty page, then flushes the FILE. False when this or
    // any earlier write-back or read since Attach failed (HasError()).
    bool Flush();
    bool IsAttached() const { return file_ != nullptr; }
    // A transfer to or from the FILE failed since Attach.
    bool HasError() const { return error_; }

    // origin 0 start, 1 current position, 2 file size. SeekRead: -1 when the
    // new position is negative or beyond the file size (position unchanged).
    // SeekWrite: -1 when negative; beyond the file size is allowed (the gap
    // reads as zeros). 0 on success.
    int SeekRead(int64_t offset, int origin);
    int SeekWrite(int64_t offset, int origin);
    int GetWritePos(int64_t* out) const {
        *out = writePos_;
        return 0;
    }
    int64_t ReadPos() const { return readPos_; }
    int64_t WritePos() const { return writePos_; }
    int64_t FileSize() const { return fileSize_; }

    // Copies up to n bytes from the read position and advances it; the number
    // copied (0 at or beyond the file size).
    size_t Read(void* destination, size_t n);
    // Copies n bytes to the write position and advances it; the number
    // written (0 without a FILE).
    size_t Write(const void* source, size_t n);

    static constexpr int kPageShift = 14;
    static constexpr int64_t kPageSize = int64_t{1} << kPageShift; // 16,384
    static constexpr int64_t kPageMask = kPageSize - 1;

private:
    struct CachePage {
        std::unique_ptr<uint8_t[]> buffer;
        int64_t number = -1; // file position / page size; -1 when empty
        int64_t validLength = 0;
        bool dirty = false;
        CachePage* next = nullptr; // towards least recently used
        CachePage* prev = nullptr;
    };

    CachePage* PageForRead() { return PageFor(readPos_); }
    CachePage* PageForWrite() { return PageFor(writePos_); }
    CachePage* PageFor(int64_t position);
    // The position an offset from origin names; false for an unknown origin
    // or a position outside 0 .. 2^63 - page size.
    bool SeekTarget(int64_t offset, int origin, int64_t current, int64_t* target) const;
    bool WriteBack(CachePage* page);
    void MoveToFront(CachePage* page);
    void ResetPages();
    // Extends a page over file bytes that were never written (a hole below
    // the file size): they read as zeros.
    void CoverHole(CachePage* page);

    std::unique_ptr<CachePage[]> pages_;
    int pageCount_ = 0;
    CachePage* head_ = nullptr;
    FILE* file_ = nullptr;
    int64_t fileSize_ = 0;
    int64_t readPos_ = 0;
    int64_t writePos_ = 0;
    bool error_ = false;
};
