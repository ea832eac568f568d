#pragma once
// Plays a recorded dump file back as if it were a port: the frame splitter
// reads it through the BufBase interface exactly as it reads a live ring.
// While it reads it publishes the capture time of the bytes it hands out
// (RecordTimeOverride, and LastReadTime for the splitter to stamp each frame
// with the time of its own bytes) and posts the progress in megabytes to the
// main window.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BufBase.h"
#include "Time.h"

class QueuedReplay;

class DumpFileBuf : public BufBase {
public:
    DumpFileBuf();
    ~DumpFileBuf() override;
    DumpFileBuf(const DumpFileBuf&) = delete;
    DumpFileBuf& operator=(const DumpFileBuf&) = delete;

    // Opens a dump. escapeMode receives each segment's flow-control mode as the
    // segment is opened (may be null). segment: for integrated dumps (versions
    // 3 and 13), the one segment to replay counted from 1, or 0 for all.
    bool Open(const std::string& path, uint8_t* escapeMode, int segment);
    // Opens a queued (".ptd") dump of the relay link; its side files are
    // written beside it while it replays.
    bool OpenQueued(const std::string& path, bool primaryIsMdarm, bool secondaryEnabled, bool l2CoproEnabled,
                    const std::string& l2CoproQueueNames);
    bool IsQueued() const { return queued_ != nullptr; }
    QueuedReplay* Queued() const { return queued_.get(); }
    int ReadSome(unsigned char* dest, int maxCount) override;
    // The capture time of the bytes of the last read, from the dump's time
    // index (every read stops where the next index entry starts); 0 without
    // an index entry yet and for a queued dump.
    FileTime LastReadTime() const override { return queued_ ? 0 : currentTime_; }
    void Reset() override;
    bool IsEof() const { return eof_; }

    uint32_t Version() const { return version_; }
    // Segment starts followed by the end offset.
    const std::vector<uint64_t>& SegmentTable() const { return table_; }

    // Start time of a version-2 dump, read from its file name (local time as
    // a FILETIME); the local time now when the name carries none.
    static FileTime TimeFromDumpName(const std::string& path);

private:
    struct Entry {
        uint64_t position; // as stored: the offset of the first byte it covers, plus 1
        FileTime time;
    };
    bool OpenNextSegment();
    void ReadNextEntry();
    void Close();
    bool ReadAt(uint64_t offset, void* dst, size_t n) const;

    int fd_ = -1;
    // Set by the reading thread, polled by others through IsEof.
    std::atomic<bool> eof_{true};
    uint64_t fileSize_ = 0;
    int64_t lastMegabytes_ = 0;
    uint32_t version_ = 0;
    std::vector<uint64_t> table_;
    int segment_ = -1; // index of the open segment, -1 before the first
    uint32_t kind_ = 0;
    uint64_t segStart_ = 0;
    uint64_t dataEnd_ = 0;  // relative to the segment start
    uint64_t readPos_ = 0;  // relative to the segment start
    uint64_t indexPos_ = 0; // absolute
    uint64_t indexEnd_ = 0; // absolute
    size_t entrySize_ = 0;
    std::vector<uint8_t> chunk_;
    size_t chunkFill_ = 0;
    size_t chunkRead_ = 0;
    Entry next_{};
    FileTime currentTime_ = 0; // time of the entry in force
    uint8_t* escapeMode_ = nullptr;
    std::unique_ptr<QueuedReplay> queued_;
};
