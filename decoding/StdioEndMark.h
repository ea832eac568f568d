#pragma once
// Where the last record appended to a stdio FILE ended, so that the next
// append finds the end without a seek (a seek flushes the buffer, and finding
// the end asks the system for the file size) and without asking stdio for the
// position (which takes the FILE's lock, and asks the system too while stdio
// does not know the position).
//
// The end is known while the FILE still stands where that record ended with
// the record's bytes unflushed: every seek, read or flush since empties the
// write buffer, and a write by anyone else moves the position. With the GNU C
// library the position is told from the FILE's buffer pointers and offset as
// noted right after the record (they give the position as ftello computes it:
// equal state, equal position); elsewhere, or for a FILE in append mode, the
// position is asked for with ftello.
//
// No lock of its own: the stores that share one serialise access.
#include <cstdint>
#include <cstdio>

class StdioEndMark {
public:
    // How StandingEnd tells the position: kBufferState from the FILE's state
    // where the C library allows it (else as kTell), kTell with ftello.
    enum class Check { kBufferState, kTell };

    // Forgets the end (the FILE may have been written by others meanwhile).
    void Forget() {
        file_ = nullptr;
        position_ = -1;
        valid_ = false;
        modeFile_ = nullptr;
    }
    // Notes that f stands at position right after appending a record there.
    void Note(FILE* f, int64_t position);
    // The noted position while f still stands there with bytes of the last
    // record unflushed; -1 otherwise (the caller seeks to the end).
    int64_t StandingEnd(FILE* f, Check check = Check::kBufferState) const;

    FILE* File() const { return file_; }
    int64_t Position() const { return position_; }

private:
    FILE* file_ = nullptr;
    int64_t position_ = -1;
    // The FILE's state right after the record (valid_: taken, and usable).
    bool valid_ = false;
    const void* writePtr_ = nullptr;
    const void* readEnd_ = nullptr;
    int64_t offset_ = -1;
    // The FILE whose append mode was looked up, and the answer.
    FILE* modeFile_ = nullptr;
    bool appending_ = false;
};
