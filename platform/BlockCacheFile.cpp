/*
 * Serves reads and writes from a linked list of pages and touches the FILE only to load a page,
 * write back a dirty one or flush. Read and Write cut a request at page borders and ask PageFor
 * for the page of each piece, which on a miss reuses the page at the tail of the list. fileSize_
 * is the logical size: it counts bytes that so far exist only in pages, so it can be ahead of what
 * the FILE holds.
 */
#include "BlockCacheFile.h"

#include <fcntl.h>
#include <sys/types.h>

#include <algorithm>
#include <cstring>

// With a 32-bit off_t the casts below would cut off positions from 2 GB upwards.
static_assert(sizeof(off_t) == 8, "64-bit file positions");

// A FILE still attached here gets flushed, so it must not have been closed yet.
BlockCacheFile::~BlockCacheFile() {
    if (file_)
        Flush();
    file_ = nullptr;
}

// The attached FILE, its size and both positions stay as they are; only the cached bytes go, so
// dirty pages have to be written while they still exist.
void BlockCacheFile::InitPages(int count) {
    if (file_)
        Flush();
    count = std::max(count, 1);
    pages_ = std::make_unique<CachePage[]>(static_cast<size_t>(count));
    pageCount_ = count;
    for (int i = 0; i < count; ++i) {
        CachePage& p = pages_[static_cast<size_t>(i)];
        p.buffer = std::make_unique<uint8_t[]>(static_cast<size_t>(kPageSize));
        p.prev = i > 0 ? &pages_[static_cast<size_t>(i - 1)] : nullptr;
        p.next = i + 1 < count ? &pages_[static_cast<size_t>(i + 1)] : nullptr;
    }
    head_ = &pages_[0];
}

// Discards contents without writing them back; the list order does not matter, as all pages are
// equally empty afterwards.
void BlockCacheFile::ResetPages() {
    for (int i = 0; i < pageCount_; ++i) {
        CachePage& p = pages_[static_cast<size_t>(i)];
        p.number = -1;
        p.validLength = 0;
        p.dirty = false;
    }
}

int BlockCacheFile::Attach(FILE* file) {
    // Forgotten first, so that each failure return below leaves nothing attached.
    file_ = nullptr;
    ResetPages();
    fileSize_ = readPos_ = writePos_ = 0;
    error_ = false;
    if (!file)
        return -1;
    // Append mode would send every write-back to the end of the file.
    const int flags = fcntl(fileno(file), F_GETFL);
    if (flags == -1 || (flags & O_APPEND))
        return -1;
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ftello(file);
    if (end < 0)
        return -1;
    file_ = file;
    fileSize_ = writePos_ = end;
    return 0;
}

bool BlockCacheFile::Detach() {
    bool ok = true;
    if (file_)
        ok = Flush();
    file_ = nullptr;
    return ok;
}

bool BlockCacheFile::Flush() {
    if (!file_)
        return !error_;
    // A page that fails does not stop the others; the failure reaches the caller through error_.
    for (CachePage* p = head_; p; p = p->next)
        WriteBack(p);
    if (std::fflush(file_) != 0)
        error_ = true;
    return !error_;
}

bool BlockCacheFile::WriteBack(CachePage* page) {
    if (!page->dirty)
        return true;
    // Only the valid bytes go out, so the last page does not pad the file: with 20,000 bytes, page
    // 1 writes 3,616 bytes at position 16,384.
    const size_t n = static_cast<size_t>(page->validLength);
    if (fseeko(file_, static_cast<off_t>(page->number * kPageSize), SEEK_SET) != 0 ||
        std::fwrite(page->buffer.get(), 1, n, file_) != n || std::fflush(file_) != 0) {
        error_ = true; // stays dirty: a later Flush tries again
        return false;
    }
    page->dirty = false;
    return true;
}

// Keeps the list in order of use, which PageFor relies on when it takes the tail for eviction.
// Past the first test the page has a predecessor.
void BlockCacheFile::MoveToFront(CachePage* page) {
    if (page == head_)
        return;
    if (page->prev)
        page->prev->next = page->next;
    if (page->next)
        page->next->prev = page->prev;
    page->prev = nullptr;
    page->next = head_;
    head_->prev = page;
    head_ = page;
}

void BlockCacheFile::CoverHole(CachePage* page) {
    const int64_t start = page->number * kPageSize;
    // The part of this page that lies below the file size: for a size of 20,000 it is 16,384 in
    // page 0, 3,616 in page 1 and 0 in page 2.
    const int64_t known = std::clamp<int64_t>(fileSize_ - start, 0, kPageSize);
    if (page->validLength < known) {
        std::memset(page->buffer.get() + page->validLength, 0,
                    static_cast<size_t>(known - page->validLength));
        page->validLength = known;
    }
}

// The returned page is only good until the next call, which may give its buffer to another
// position.
BlockCacheFile::CachePage* BlockCacheFile::PageFor(int64_t position) {
    const int64_t number = position >> kPageShift;
    CachePage* page = head_;
    // Stops at the match or at the tail, hence the second test below. Empty pages carry number -1
    // and match no position, so they are used up from the tail before loaded ones are evicted.
    while (page->number != number && page->next)
        page = page->next;
    if (page->number != number) {
        // A miss: the least recently used page is replaced.
        WriteBack(page);
        page->validLength = 0;
        page->number = number;
        page->dirty = false;
        const int64_t start = number * kPageSize;
        // A page starting at or past the file size has nothing to load and stays at length 0.
        if (start < fileSize_) {
            const size_t want = static_cast<size_t>(std::min(kPageSize, fileSize_ - start));
            // Seeking before each transfer also meets the stdio rule for switching between writing
            // and reading on one FILE.
            if (fseeko(file_, static_cast<off_t>(start), SEEK_SET) != 0) {
                error_ = true;
            } else {
                const size_t got = std::fread(page->buffer.get(), 1, want, file_);
                page->validLength = static_cast<int64_t>(got);
                // A short read alone is no error: the FILE may end before fileSize_ while later
                // bytes are still in dirty pages.
                if (got < want && std::ferror(file_)) {
                    error_ = true;
                    std::clearerr(file_);
                }
            }
        }
    }
    // Bytes below the file size that the FILE does not hold yet were skipped
    // by a write beyond the end: they read as zeros.
    CoverHole(page);
    MoveToFront(page);
    return page;
}

bool BlockCacheFile::SeekTarget(int64_t offset, int origin, int64_t current, int64_t* target) const {
    int64_t base;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = current;
        break;
    case 2:
        base = fileSize_;
        break;
    default:
        return false;
    }
    // Page numbers times the page size must stay within 64 bits.
    return !__builtin_add_overflow(base, offset, target) && *target >= 0 && *target <= INT64_MAX - kPageSize;
}

int BlockCacheFile::SeekRead(int64_t offset, int origin) {
    int64_t target;
    // SeekTarget must be tested first, since it leaves target unset for an unknown origin. A
    // target equal to the file size is accepted, and Read then returns 0.
    if (!SeekTarget(offset, origin, readPos_, &target) || target > fileSize_)
        return -1;
    readPos_ = target;
    return 0;
}

int BlockCacheFile::SeekWrite(int64_t offset, int origin) {
    int64_t target;
    if (!SeekTarget(offset, origin, writePos_, &target))
        return -1;
    // Moving past the end does not grow the file by itself; fileSize_ changes once Write stores
    // bytes there.
    writePos_ = target;
    return 0;
}

size_t BlockCacheFile::Read(void* destination, size_t n) {
    if (!file_)
        return 0;
    auto* out = static_cast<uint8_t*>(destination);
    size_t done = 0;
    // Takes one page per round: 10 bytes from position 16,380 come as 4 from page 0 and 6 from
    // page 1.
    while (done < n) {
        CachePage* page = PageForRead();
        const int64_t o = readPos_ & kPageMask;
        const int64_t k = std::min<int64_t>(page->validLength - o, static_cast<int64_t>(n - done));
        // No valid byte at this offset means the file size is reached, so the count so far is
        // returned.
        if (k < 1)
            break;
        std::memcpy(out + done, page->buffer.get() + o, static_cast<size_t>(k));
        readPos_ += k;
        done += static_cast<size_t>(k);
    }
    return done;
}

size_t BlockCacheFile::Write(const void* source, size_t n) {
    if (!file_)
        return 0;
    const auto* in = static_cast<const uint8_t*>(source);
    size_t done = 0;
    while (done < n) {
        CachePage* page = PageForWrite();
        const int64_t o = writePos_ & kPageMask;
        // Bounded by the page size and not by its valid length, so a write can extend a partly
        // filled page.
        const int64_t k = std::min<int64_t>(kPageSize - o, static_cast<int64_t>(n - done));
        // A write that starts past the page's data (beyond the file size)
        // leaves zeros in the gap, as the file will hold there.
        if (o > page->validLength)
            std::memset(page->buffer.get() + page->validLength, 0,
                        static_cast<size_t>(o - page->validLength));
        std::memcpy(page->buffer.get() + o, in + done, static_cast<size_t>(k));
        page->dirty = true;
        // Overwriting inside a page keeps the data behind the written bytes.
        page->validLength = std::max(page->validLength, o + k);
        writePos_ += k;
        done += static_cast<size_t>(k);
        // Grows when the write passes the old end and stays put for an overwrite. PageFor and
        // CoverHole use it to decide what to load and what to zero.
        fileSize_ = std::max(fileSize_, writePos_);
    }
    return done;
}
