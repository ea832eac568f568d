#include "StdioEndMark.h"

#include <fcntl.h>
#include <stdio_ext.h>

void StdioEndMark::Note(FILE* f, int64_t position) {
    file_ = f;
    position_ = position;
    valid_ = false;
    if (!f)
        return;
    if (modeFile_ != f) {
        // Once per FILE: in append mode stdio's own position is not kept in
        // its state (ftello asks the system).
        const int flags = fcntl(fileno(f), F_GETFL);
        modeFile_ = f;
        appending_ = flags < 0 || (flags & O_APPEND) != 0;
    }
#if defined(__GLIBC__)
    // Non-append stream with unflushed writes and a known offset: ftello
    // gives _offset + (_IO_write_ptr - _IO_read_end).
    if (!appending_ && __fpending(f) > 0 && f->_offset >= 0) {
        writePtr_ = f->_IO_write_ptr;
        readEnd_ = f->_IO_read_end;
        offset_ = f->_offset;
        valid_ = true;
    }
#endif
}

int64_t StdioEndMark::StandingEnd(FILE* f, Check check) const {
    if (!f || f != file_ || position_ < 0 || __fpending(f) == 0)
        return -1;
#if defined(__GLIBC__)
    if (check == Check::kBufferState && valid_) {
        const bool same = f->_IO_write_ptr == writePtr_ && f->_IO_read_end == readEnd_ && f->_offset == offset_;
        return same ? position_ : -1;
    }
#else
    (void)check;
#endif
    return ftello(f) == position_ ? position_ : -1;
}
