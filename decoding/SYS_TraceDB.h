#pragma once
// Record store of the system trace (SYS_Trace records): the index of
// TraceDB, a cache of the 256 most recent records read back, and the
// new-record callback.
//
// Raw-frame mode stores each record's raw frame (frame type, 16-bit length,
// bytes) and re-decodes it with the PS decoder (PsFrameRedecoder); record mode
// stores the stored form.
#include <functional>

#include "DecodedRecords.h"
#include "RecordCache.h"
#include "RecordRedecoder.h"
#include "TraceDB.h"

class SYS_TraceDB : public TraceDB {
public:
    // Called with (first index, end index) of the records just stored.
    using NewRecordCallback = std::function<void(int64_t firstIndex, int64_t endIndex)>;
    // lParam of the store-failure notification to the main window.
    static constexpr intptr_t kStoreFailureCode = 3;

    SYS_TraceDB();
    ~SYS_TraceDB() override;

    // The PS decoder that re-decodes stored frames (the engine's TraceDecoder).
    void SetRedecoder(PsFrameRedecoder* decoder) { decoder_ = decoder; }
    // Under the lock.
    void SetNewRecordCallback(NewRecordCallback callback);

    // Derives the record's time from its frame stamp while RecordTimeOverride
    // asks for it, then StoreRecord(record, false).
    bool AddRecord(SYS_Trace& record);
    // Appends the record (its raw frame, or its stored form in record mode or
    // when forced), indexes it and calls the callback. False, with the main
    // window told, when it could not be stored; false without a FILE or lock.
    bool StoreRecord(const SYS_Trace& record, bool forceRecordMode);
    // Reads record index back into out, re-decoding in the second work area,
    // or in the third when alternateWorkArea is true (the replay thread).
    bool GetRecord(int64_t index, SYS_Trace& out, bool alternateWorkArea);
    // The same with the work area named.
    bool ReadRecord(int64_t index, SYS_Trace& out, DecodeWorkArea area);

    void Reset() override;

protected:
    bool BuildRecordText(int64_t index, const bool* columnFlags, std::string& out) override;
    int64_t CopyRecord(int64_t index, FILE* f, std::set<uint32_t>* modules, bool& readOk) override;

private:
    bool ReadRawRecord(int64_t index, int64_t position, SYS_Trace& out, DecodeWorkArea area);

    NewRecordCallback callback_;
    PsFrameRedecoder* decoder_ = nullptr;
    SYS_TraceCache cache_{kSysRecordCacheSize};
    SYS_Trace scratch_; // record of text building and copying
};
