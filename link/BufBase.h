#pragma once
// The byte source the frame splitter reads from: the ring buffer of a live
// link, or a dump file being replayed.
#include <cstddef>

#include "Time.h"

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
    // The receive time (local FILETIME) of the bytes the last Read or
    // ReadSome handed out: a source that knows receive times never hands out
    // bytes of two times in one read. 0 when the source knows none.
    virtual FileTime LastReadTime() const { return 0; }
};
