#pragma once
// Shared helpers of the record-store tests: a log file laid out as the log
// document lays it out (a database block, then segments each opened by an
// index map), record makers and record comparisons.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ACriticalSection.h"
#include "BlockCacheFile.h"
#include "ByteStream.h"
#include "DecodedRecords.h"
#include "LogFileFlag.h"
#include "LogFormatVersion.h"
#include "RecordIndexFormat.h"
#include "RecordTime.h"
#include "TargetCapability.h"
#include "TempDir.h"
#include "TraceDB.h"

// The process-wide state the stores read, back to its start values.
inline void ResetStoreGlobals() {
    SetLogFormatVersion(4, 0);
    SetRawFrameLogFlag(false);
    RecordTimeOverride = 0;
    DumpStartTime = 0;
    FirstFrameStamp = 0;
    LastDerivedTime = 0;
    TargetCapability::Global().Clear();
}

// A log file under construction: 100 bytes of database block, then the first
// index map.
class TestLog {
public:
    static constexpr int64_t kDatabaseBlockSize = 100;

    explicit TestLog(const char* name = "test.lmg") : path_(dir_.File(name)) {
        file_ = std::fopen(path_.c_str(), "wb+");
        EXPECT_NE(file_, nullptr);
        const std::string block(kDatabaseBlockSize, 'D');
        std::fwrite(block.data(), 1, block.size(), file_);
        mapPosition_ = NewIndexMap();
    }
    ~TestLog() {
        frames_.Detach();
        if (file_)
            std::fclose(file_);
    }

    // Appends a zero index map at the end of the file: its position.
    int64_t NewIndexMap() {
        frames_.Detach();
        fseeko(file_, 0, SEEK_END);
        const int64_t at = ftello(file_);
        const std::string zeros(static_cast<size_t>(IndexMapSize(LogFormatVersion())), '\0');
        std::fwrite(zeros.data(), 1, zeros.size(), file_);
        std::fflush(file_);
        mapPosition_ = at;
        frames_.Attach(file_);
        return at;
    }
    int64_t Slot(int slot) const { return IndexMapSlotPosition(mapPosition_, slot, LogFormatVersion()); }
    // Flushes the frame pages and lets stdio write (the index blocks).
    void BeginStdioWrites() { frames_.Detach(); }
    void EndStdioWrites() {
        std::fflush(file_);
        frames_.Attach(file_);
    }

    FILE* File() const { return file_; }
    BlockCacheFile& Frames() { return frames_; }
    ACriticalSection& Lock() { return lock_; }
    const std::string& Path() const { return path_; }
    int64_t MapPosition() const { return mapPosition_; }
    std::string Bytes() {
        std::fflush(file_);
        return ReadWholeFile(path_);
    }

private:
    TempDir dir_;
    std::string path_;
    FILE* file_ = nullptr;
    BlockCacheFile frames_;
    ACriticalSection lock_;
    int64_t mapPosition_ = 0;
};

inline std::vector<uint8_t> StoredForm(const PS_Trc_Prim& r) {
    std::vector<uint8_t> b;
    ByteWriter w(&b);
    r.Write(w);
    return b;
}
inline std::vector<uint8_t> StoredForm(const SYS_Trace& r) {
    std::vector<uint8_t> b;
    ByteWriter w(&b);
    r.Write(w);
    return b;
}
inline std::vector<uint8_t> RawOf(const uint8_t* p, uint32_t n) {
    return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
}

// Same stored form and time; with raw, also the same frame type and raw frame.
// Gives a store the log's FILE, frames, lock and slot `slot` of its current
// index map.
inline void BindStore(TraceDB& db, TestLog& log, int slot) {
    db.SetFile(log.File());
    db.SetFrameReader(&log.Frames());
    db.SetCriticalSection(&log.Lock());
    db.SetIndexSlot(log.Slot(slot));
}

template <class Record>
testing::AssertionResult SameRecord(const Record& expected, const Record& actual, bool raw) {
    if (StoredForm(expected) != StoredForm(actual))
        return testing::AssertionFailure()
               << "stored forms differ (text '" << expected.text << "' vs '" << actual.text << "')";
    if (expected.time != actual.time)
        return testing::AssertionFailure() << "time " << expected.time << " vs " << actual.time;
    if (raw &&
        (expected.frameType != actual.frameType || RawOf(expected.rawFrame.get(), expected.rawLength) !=
                                                       RawOf(actual.rawFrame.get(), actual.rawLength)))
        return testing::AssertionFailure() << "raw frames differ";
    return testing::AssertionSuccess();
}
