#pragma once
// Store of the program's own error and information lines (InfoText records).
// The lines are kept in memory, numbered from 0 in arrival order, and written
// into the log in information blocks (RecordIndexFormat.h) behind the PS index
// block of each segment. The store remembers where each block's records lie
// (its regions), so that it can write them again in place when their times
// change (RewriteRegions).
//
// Every operation takes the store's own critical section: lines are added on
// the frame-splitter threads and read and saved on the user-interface thread.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "ACriticalSection.h"
#include "DecodedRecords.h"

class InfoTextDB {
public:
    // Where one information block's records lie in the log file.
    struct Region {
        int64_t count = 0; // records written there
        int64_t bytes = 0; // bytes they take
    };

    InfoTextDB();
    ~InfoTextDB();
    InfoTextDB(const InfoTextDB&) = delete;
    InfoTextDB& operator=(const InfoTextDB&) = delete;

    // The program's logging mode as the hub passes it on; nothing here reads it.
    void SetLoggingMode(int mode);
    int LoggingMode() const;

    // While RecordTimeOverride asks for times derived from frame stamps, the
    // record takes LastDerivedTime (DumpStartTime before any derivation);
    // then Insert.
    void Add(InfoText record);
    // Stores the record under the next index.
    void Insert(InfoText record);
    int64_t GetCount() const;
    // Copies record index into out; false when there is none.
    bool GetRecord(int64_t index, InfoText& out) const;
    // index when the record's text is not empty and contains search, else -1;
    // without case sensitivity both are compared in upper case (a..z only).
    int64_t MatchText(std::string_view search, int64_t index, bool caseSensitive) const;
    // No records, numbering from 0 again, nothing saved or copied, no regions.
    void Clear();
    // Adds offset to the time of every record (a shift of the log's local
    // time); RewriteRegions then writes the saved ones again.
    void AdjustLocalTimes(int64_t offset);

    // Bytes the next SaveIncrement writes: 4 + the stored sizes of the records
    // not yet saved.
    int64_t SaveSize() const;
    // Appends the information block of the records added since the last save
    // or load at the end of f and remembers its region. False without a FILE
    // or when a write fails (the records then count as not saved).
    bool SaveIncrement(FILE* f);
    // Reads the information block at f's current position (the end of the PS
    // index block) in the format of the log's version, adds its records and
    // remembers its region. False without a FILE, for a count that cannot be
    // read or the file cannot hold, or at the first record that cannot be read
    // (the records read before it stay).
    bool Load(FILE* f);
    // Appends the block of the records added since the last Save (the copy of
    // a whole log into another file) at the end of f. False without a FILE or
    // when a write fails.
    bool Save(FILE* f);
    // Writes the saved records again in place, in index order across the
    // regions in ascending file position, then restores the file position. A
    // region whose records would now take a different number of bytes (a block
    // of an older log version) is left as it is. False without a FILE or when
    // a seek or write fails.
    bool RewriteRegions(FILE* f);

    int64_t SavedForIndex() const;
    int64_t SavedForCopy() const;
    // How far the saves and the copy have written, and the last region; a
    // failed save or copy puts them back (see TraceDB::WriteMarks): the
    // regions remembered since are dropped, as their bytes were cut off.
    struct WriteMarks {
        int64_t savedForIndex = 0;
        int64_t savedForCopy = 0;
        int64_t lastRegion = -1;
    };
    WriteMarks GetWriteMarks() const;
    void RewindWriteMarks(const WriteMarks& marks);
    std::map<int64_t, Region> Regions() const;

private:
    // The block of records [from, count) at the end of f; its region start
    // and byte size when regionStart is given.
    bool WriteBlock(FILE* f, int64_t from, int64_t* regionStart, int64_t* regionBytes);

    mutable ACriticalSection lock_;
    int64_t savedForIndex_ = 0;
    int64_t savedForCopy_ = 0;
    int loggingMode_ = 0;
    std::deque<InfoText> records_;
    std::map<int64_t, Region> regions_;
};
