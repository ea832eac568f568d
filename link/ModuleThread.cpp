/*
 * Moves received bytes to a ring buffer and, while a dump is open, to a file that gets an index of
 * times when it closes. Start stores the link settings, opens the dump and then the link. A
 * transport passes its chunks to HandReceivedChunk, which takes one time and uses it for both
 * destinations. CloseDump must run for a dump to be complete, because only there are the index and
 * its offset written. The dump methods share the file, the index and a failure flag, under a lock
 * that can be switched off.
 */
#include "ModuleThread.h"

#include <cstring>

#include "ByteStream.h"
#include "RecordTime.h"

namespace {
// Takes the dump lock only when the channel asked for it.
class DumpGuard {
public:
    // The choice is kept as a pointer, so the destructor unlocks exactly what was locked even if
    // the flag changes in between.
    DumpGuard(ACriticalSection& cs, bool on) : cs_(on ? &cs : nullptr) {
        if (cs_)
            cs_->Lock();
    }
    ~DumpGuard() {
        if (cs_)
            cs_->Unlock();
    }

private:
    ACriticalSection* cs_;
};
} // namespace

FileTime ModuleThread::DumpClock() const {
    return LocalTimeNowMs();
}

ModuleThread::ModuleThread() {
    timeIndex_.InitSmallBlocks();
}

ModuleThread::~ModuleThread() {
    // A dump still open here is closed without its index, so the offset in its header stays all
    // ones.
    if (dumpFile_)
        std::fclose(dumpFile_);
    timeIndex_.Clear();
}

int ModuleThread::Start(ACircularBufEx* ring, bool forwardWhileDumping, bool dumpOn,
                        const std::string& dumpName, bool useExistingHandle, uint8_t secondArg,
                        int connectionType) {
    if (!ring)
        return kFailed;
    ring_ = ring;
    // The mode and connection type must be set before OpenDump, which writes the one into the
    // header and uses the other to decide whether there is a header.
    flowControlMode_ = secondArg;
    connectionType_ = connectionType;
    timeIndex_.Clear();
    forwardWhileDumping_ = forwardWhileDumping;
    if (dumpOn && !OpenDump(dumpName))
        return kFailed;
    const int r = Open(useExistingHandle, secondArg);
    // A link that fails to open still leaves a finished dump file, with an empty index.
    if (r != kOpened)
        CloseDump();
    return r;
}

bool ModuleThread::OpenDump(const std::string& fileName) {
    DumpGuard guard(dumpLock_, dumpLockOn_);
    if (dumpFile_)
        return false;
    dumpFile_ = std::fopen(fileName.c_str(), "wb");
    if (!dumpFile_)
        return false;
    timeIndex_.Clear();
    lastIndexedTime_ = 0;
    dumpWriteFailed_ = false;
    if (connectionType_ != kConnectionTypeMailrun) {
        // Bytes 0-3 hold the version, 4-11 the offset to be patched later and 12 the mode, so the
        // first received byte lands at 13.
        uint8_t header[13];
        StoreLe32(header, kDumpVersion21);
        StoreLe64(header + 4, ~0ull);
        header[12] = flowControlMode_;
        if (std::fwrite(header, 1, sizeof header, dumpFile_) != sizeof header)
            dumpWriteFailed_ = true;
    }
    return true;
}

size_t ModuleThread::WriteDump(const unsigned char* bytes, size_t count) {
    return WriteDump(bytes, count, DumpClock());
}

size_t ModuleThread::WriteDump(const unsigned char* bytes, size_t count, FileTime now) {
    DumpGuard guard(dumpLock_, dumpLockOn_);
    if (!dumpFile_ || !bytes || count == 0)
        return 0;
    if (connectionType_ != kConnectionTypeMailrun) {
        // Chunks with the same time share one entry. The position is taken before the write, so
        // the first chunk, at offset 13, is stored as 14.
        if (now != lastIndexedTime_) {
            const long long pos = ftello(dumpFile_);
            timeIndex_.Append(U64Pair{static_cast<uint64_t>(pos) + 1, now});
            lastIndexedTime_ = now;
        }
    }
    const size_t n = std::fwrite(bytes, 1, count, dumpFile_);
    // A short write is remembered, so that CloseDump returns false even if all its own writes
    // succeed.
    if (n != count)
        dumpWriteFailed_ = true;
    return n;
}

bool ModuleThread::CloseDump() {
    DumpGuard guard(dumpLock_, dumpLockOn_);
    if (!dumpFile_)
        return true;
    bool ok = !dumpWriteFailed_;
    if (connectionType_ != kConnectionTypeMailrun) {
        const long long end = ftello(dumpFile_);
        uint8_t word[8];
        StoreLe64(word, static_cast<uint64_t>(end));
        // The offset goes into the header, then the file returns to its end for the index. With
        // 100 received bytes the end is 113, and "NEWT" starts there. After a failure the
        // remaining writes are skipped, but the file is still closed.
        ok = ok && end >= 0 && fseeko(dumpFile_, 4, SEEK_SET) == 0 &&
             std::fwrite(word, 1, 8, dumpFile_) == 8 && fseeko(dumpFile_, end, SEEK_SET) == 0;
        uint8_t head[8];
        std::memcpy(head, "NEWT", 4);
        StoreLe32(head + 4, static_cast<uint32_t>(timeIndex_.Count()));
        ok = ok && std::fwrite(head, 1, 8, dumpFile_) == 8;
        for (int64_t i = 0; ok && i < timeIndex_.Count(); ++i) {
            uint8_t e[16];
            StoreLe64(e, timeIndex_.At(i).first);
            StoreLe64(e + 8, timeIndex_.At(i).second);
            ok = std::fwrite(e, 1, 16, dumpFile_) == 16;
        }
    }
    // Buffered bytes may reach the disk only now, so a failing close also makes the dump
    // incomplete.
    if (std::fclose(dumpFile_) != 0)
        ok = false;
    dumpFile_ = nullptr;
    timeIndex_.Clear();
    return ok;
}

void ModuleThread::CloseAndEndDump() {
    Close();
    CloseDump();
}

bool ModuleThread::HandReceivedChunk(const unsigned char* bytes, size_t count) {
    receivedBytes_.fetch_add(static_cast<uint32_t>(count), std::memory_order_relaxed);
    // One receive time for the chunk: the dump's index and the ring's mark
    // carry the same, so the records decoded live and those of the dump's
    // replay get the same times.
    const FileTime received = DumpClock();
    if (dumpFile_) {
        WriteDump(bytes, count, received);
        // The dump alone takes the chunk here, and true is returned whatever WriteDump wrote.
        if (!forwardWhileDumping_)
            return true;
    }
    return ring_ && ring_->Write(bytes, static_cast<int>(count), received);
}
