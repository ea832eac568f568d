#pragma once
// The RAZE (software load analysis) files of a relay capture or a queued dump
// replay: "<base>_raze_<n>.bin", n from 0, each a 512-byte header ("RAZEBIN2",
// then the target's header block at offset 8, zero padding) followed by the
// RAZE data. The frame queue parser hands every side record here:
//   - FC FD FE FF, ..., a at offset 12, a bytes, b at offset a + 12, b bytes
//     (a, b at most 504): the first block is written into the current file's
//     header at offset 8; a second block that differs from the first finishes
//     the current file and starts the next with that block in its header;
//   - a marked record too short for its sizes is dropped;
//   - any other side record is RAZE data, appended to the current file.
#include <cstdint>
#include <cstdio>
#include <string>

class RazeFileSet {
public:
    static constexpr int kHeaderSize = 512;
    static constexpr uint32_t kMaxBlock = kHeaderSize - 8;

    RazeFileSet() = default;
    ~RazeFileSet() { Close(false); }
    RazeFileSet(const RazeFileSet&) = delete;
    RazeFileSet& operator=(const RazeFileSet&) = delete;

    // Closes any open file and creates RAZE file 0 for the base; false (no
    // file, side records dropped) when it cannot be created.
    bool Open(const std::string& base);
    // One side record.
    void Write(const uint8_t* bytes, int length);
    // The frame queue parser's RAZE output (context: the RazeFileSet).
    static void Output(void* self, const uint8_t* bytes, int length) {
        static_cast<RazeFileSet*>(self)->Write(bytes, length);
    }
    // Closes the current file (deleting it when removeEmpty and it holds no
    // data beyond its header); the number returns to 0.
    void Close(bool removeEmpty);

    bool IsOpen() const { return file_ != nullptr; }
    int Number() const { return number_; }
    std::string PathOf(int n) const;

private:
    bool Create(int n, const uint8_t* block, uint32_t blockLength);

    std::string base_;
    FILE* file_ = nullptr;
    int number_ = 0;
};
