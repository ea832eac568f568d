/*
 * Stores system-trace records and reads them back by index, using the append and read steps that
 * TraceDB supplies. A write puts either the stored form into the record file or a raw frame entry
 * into the frame file, and the callback then hears of the new index. Reading a raw frame tries the
 * cache first; on a miss the redecoder rebuilds the record in the chosen work area. Text building
 * and copying go through the same read path and share one scratch record.
 */
#include "SYS_TraceDB.h"

#include "RecordTime.h"

SYS_TraceDB::SYS_TraceDB() = default;
SYS_TraceDB::~SYS_TraceDB() = default;

void SYS_TraceDB::SetNewRecordCallback(NewRecordCallback callback) {
    if (!lock_) {
        callback_ = std::move(callback);
        return;
    }
    ALockGuard guard(lock_);
    callback_ = std::move(callback);
}

bool SYS_TraceDB::AddRecord(SYS_Trace& record) {
    // The time has to be settled before storing, because StoreRecord takes the record as const and
    // writes its time down.
    if (RecordTimeOverride.load() == kRecordTimeFromFrames)
        record.time = TimeFromFrameStamp(record.timeStamp);
    return StoreRecord(record, false);
}

bool SYS_TraceDB::StoreRecord(const SYS_Trace& record, bool forceRecordMode) {
    return StoreWith(
        forceRecordMode, kStoreFailureCode, [&] { return WriteStoredForm(record, file_); },
        [&](int64_t index) -> int64_t {
            // A record without a raw frame still gets an entry, with length 0. The limit is
            // checked before the cast below, which would cut a longer length to 16 bits.
            const uint32_t length = record.rawFrame ? record.rawLength : 0;
            if (length > RawFrameHeader::kMaxFrameLength)
                return -1;
            RawFrameHeader header;
            header.frameType = record.frameType;
            header.length = static_cast<uint16_t>(length);
            uint8_t head[RawFrameHeader::kMaxSize];
            const int64_t position =
                AppendFrameEntry(head, header.Encode(head), record.rawFrame.get(), length);
            // Reached only once the frame is written, so a failed append leaves no time for an
            // index that does not exist.
            if (position >= 0)
                localTimeMap_.AppendIfChanged(static_cast<int32_t>(index), record.time);
            return position;
        },
        [&](int64_t index) {
            if (callback_)
                callback_(index, index + 1);
        });
}

bool SYS_TraceDB::GetRecord(int64_t index, SYS_Trace& out, bool alternateWorkArea) {
    return ReadRecord(index, out, RedecodeWorkArea(alternateWorkArea));
}

bool SYS_TraceDB::ReadRecord(int64_t index, SYS_Trace& out, DecodeWorkArea area) {
    return ReadWith(
        index, [&] { return out.Read(file_); },
        [&](int64_t position) { return ReadRawRecord(index, position, out, area); });
}

bool SYS_TraceDB::ReadRawRecord(int64_t index, int64_t position, SYS_Trace& out, DecodeWorkArea area) {
    if (cache_.Get(index, out))
        return true;
    if (!decoder_)
        return false;
    // One frame, one system-trace record: a record sharing its position
    // with the one before has no frame of its own.
    if (RecordsSharingPosition(index, position) != 0)
        return false;
    RawFrameHeader header;
    const uint8_t* data = nullptr;
    if (!ReadFrameEntry(position, false, header, data) || !IsSystemTraceFrameType(header.frameType))
        return false;
    // Cleared on both sides of the decoding, so that pending data neither enters this frame nor
    // stays behind from it.
    decoder_->ClearPending(area);
    decoder_->RedecodePSFrame(header.frameType, data, header.length, area);
    decoder_->ClearPending(area);
    out = decoder_->SysWorkRecord(area);
    // Set before Put, so that a later cache hit returns the same local time.
    out.time = LocalTimeOf(index);
    cache_.Put(index, out);
    return true;
}

void SYS_TraceDB::Reset() {
    cache_.Reset();
    ForgetLastText();
}

bool SYS_TraceDB::BuildRecordText(int64_t index, const bool*, std::string& out) {
    if (!GetRecord(index, scratch_, false))
        return false;
    out = scratch_.text;
    return true;
}

int64_t SYS_TraceDB::CopyRecord(int64_t index, FILE* f, std::set<uint32_t>*, bool& readOk) {
    readOk = GetRecord(index, scratch_, false);
    // An unreadable record is copied as an empty one, which keeps the copy's record numbers in
    // step with the source.
    if (!readOk)
        scratch_ = SYS_Trace();
    return WriteStoredForm(scratch_, f);
}
