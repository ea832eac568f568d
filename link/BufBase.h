#pragma once
// The byte source the frame splitter reads from: the ring buffer of a live
// link, or a dump file being replayed.
#include <cstddef>

class BufBase {
public:
    virtual ~BufBase() = default;
    virtual void Reset() {}
    // Returns the overflow flag and clears it.
    virtual bool TakeOverflowFlag() { return false; }
    // Blocking read of at most maxCount bytes; 0 when closed.
    virtual int Read(unsigned char* /*dest*/, int /*maxCount*/) { return 0; }
    // Non-blocking read of at most maxCount bytes; 0 when nothing is there.
    virtual int ReadSome(unsigned char* /*dest*/, int /*maxCount*/) { return 0; }
};
