/*
 * Stores layer-1 trace records in one of two forms and gives them back by index. In record form
 * the whole record is written and read back; in raw form the message bytes go to the frame file
 * once per message, while side tables keyed by record index hold the times and frame numbers in
 * force. A raw read finds the message's position, has the decoder replay it in a work area and
 * lays the stored values over the pending records, so StoreFrame and DecodeMessage must agree on
 * which record types use the tables. Timed records also feed the time maps behind MapFrame.
 */
#include "L1_TraceDB.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "BlockCacheFile.h"
#include "FloorCursor.h"
#include "L1RecordText.h"
#include "OptionalLock.h"
#include "RecordTime.h"
#include "TargetCapability.h"

namespace {
bool Supports(int feature) {
    return TargetCapability::Global().IsSupported(feature);
}

// The map a timed record feeds: (group, map number), or group 0 for none.
std::pair<int, int> TimeMapOf(int32_t recordType) {
    if (recordType == 3)
        return {1, 0};
    // Map 0 of a group has a record type of its own, and fifteen consecutive types fill maps 1 to
    // 15: type 8 feeds map 3 of group 1, and type 24 map 3 of group 2.
    if (recordType >= 6 && recordType <= 20)
        return {1, recordType - 5};
    if (recordType == 5)
        return {2, 0};
    if (recordType >= 22 && recordType <= 36)
        return {2, recordType - 21};
    return {0, 0};
}
} // namespace

L1_TraceDB::L1_TraceDB() {
    frameByIndex_.InitSmallBlocks();
    targetTimeByIndex_.InitSmallBlocks();
}

L1_TraceDB::~L1_TraceDB() = default;

void L1_TraceDB::SetNewRecordCallback(NewRecordCallback callback) {
    OptionalLockGuard guard(lock_);
    callback_ = std::move(callback);
}

// Replaces the time in the caller's record when times come from frames, then stores it. A group 2
// record without the capability is treated like an untimed one and gets the last branch.
bool L1_TraceDB::AddRecord(L1_Trace& record) {
    if (RecordTimeOverride.load() == kRecordTimeFromFrames) {
        if (L1_Trace::IsGroup1(record.recordType)) {
            record.time = TimeFromFrameStamp(record.targetTime);
        } else if (L1_Trace::IsGroup2(record.recordType) && Supports(TargetCapability::kUl1Timestamp)) {
            record.time = TimeFromFrameStamp(static_cast<uint32_t>(record.ul1TimeStamp));
        } else {
            // Zero means that no time has been derived yet, so the dump's start time stands in.
            const FileTime last = LastDerivedTime.load();
            record.time = last != 0 ? last : DumpStartTime.load();
        }
    }
    return StoreRecord(record, false);
}

void L1_TraceDB::AddTimeMapPoint(const L1_Trace& record) {
    if (!Supports(TargetCapability::kPsNoFn))
        return;
    const auto [group, number] = TimeMapOf(record.recordType);
    std::vector<L1TimeMap>& maps = group == 1 ? group1_ : group2_;
    // Group 0 has already selected group2_ above, so this test is what keeps untimed records out
    // of the maps. Numbers beyond the configured map count are dropped.
    if (group != 0 && number < static_cast<int>(maps.size()))
        maps[static_cast<size_t>(number)].AddPoint(record);
}

// Returns the file position to note for the record, or -1 on failure. A record without bytes gets
// the position of the message before it; these equal positions are how a read later finds which
// line of a message it wants.
int64_t L1_TraceDB::StoreFrame(const L1_Trace& record, int64_t index) {
    const uint32_t length = record.rawBytes ? record.rawLength : 0;
    if (length == 0) {
        // A further line of the last message (-1 when none was stored yet:
        // such a record could never be read back).
        return lastFramePosition_;
    }
    uint8_t head[3];
    const int headSize = EncodeL1RawLength(length, head);
    if (headSize == 0)
        return -1;
    const int64_t position = AppendFrameEntry(head, headSize, record.rawBytes.get(), length);
    if (position < 0)
        return -1;
    // Set only after the append succeeded, so that later lines never point at a position where
    // nothing was written.
    lastFramePosition_ = position;
    const int32_t key = static_cast<int32_t>(index);
    const int32_t type = record.recordType;
    // The tables are keyed by the message's first record and take an entry only on change. Other
    // timed types add nothing here, because their own values are not what DecodeMessage looks up
    // later.
    if (type == 0 || type == 3) {
        targetTimeByIndex_.AppendIfChanged(key, record.targetTime);
        frameByIndex_.AppendIfChanged(key, record.frame);
    } else if (!L1_Trace::IsGroup1(type) && !L1_Trace::IsGroup2(type)) {
        // Ordinary messages, losses and warnings: the time in force.
        targetTimeByIndex_.AppendIfChanged(key, record.targetTime);
    }
    localTimeMap_.AppendIfChanged(key, record.time);
    return position;
}

bool L1_TraceDB::StoreRecord(const L1_Trace& record, bool forceRecordMode) {
    // The callbacks cover record form, raw form and notification. In both forms the map point is
    // added only once the write returned a valid position, so a failed record leaves no trace in
    // the time maps.
    return StoreWith(
        forceRecordMode, kStoreFailureCode,
        [&] {
            const int64_t written = WriteStoredForm(record, file_);
            if (written >= 0)
                AddTimeMapPoint(record);
            return written;
        },
        [&](int64_t index) {
            const int64_t position = StoreFrame(record, index);
            if (position >= 0)
                AddTimeMapPoint(record);
            return position;
        },
        [&](int64_t index) {
            if (callback_)
                callback_(record, index, index + 1);
        });
}

bool L1_TraceDB::GetRecord(int64_t index, L1_Trace& out, bool alternateWorkArea) {
    return ReadRecord(index, out, RedecodeWorkArea(alternateWorkArea));
}

bool L1_TraceDB::ReadRecord(int64_t index, L1_Trace& out, DecodeWorkArea area) {
    const bool ok = ReadWith(
        index, [&] { return out.Read(file_); },
        [&](int64_t position) { return ReadRawRecord(index, position, out, area); });
    // A failed read can leave replayed records in the work area; they are dropped here so that
    // they do not linger there.
    if (!ok && decoder_ && lock_) {
        ALockGuard guard(lock_);
        decoder_->ClearL1Pending(area);
    }
    return ok;
}

// Returns true with data still null when the message is too long to replay; the caller then ends
// up with zero records rather than a read error. Otherwise data points into the read buffer, not
// at a copy.
bool L1_TraceDB::ReadMessage(int64_t position, uint32_t& length, const uint8_t*& data) {
    if (!frameFile_ || !frameFile_->IsAttached() || frameFile_->SeekRead(position, 0) != 0)
        return false;
    uint8_t head[3];
    // Three bytes are read whatever the header's real size, so fewer may arrive near the end of
    // the file, and the file must be repositioned to the first payload byte afterwards.
    const size_t got = frameFile_->Read(head, sizeof head);
    const int headSize = DecodeL1RawLength(head, got, &length);
    if (headSize == 0)
        return false;
    if (length > kMaxRedecodedLength)
        return true; // too long to decode again: not read
    if (frameFile_->SeekRead(position + headSize, 0) != 0)
        return false;
    uint8_t* buffer = ReadBuffer();
    if (frameFile_->Read(buffer, length) != length)
        return false;
    data = buffer;
    return true;
}

L1_TraceDB::Floors::Floors(const L1_TraceDB& db)
    : times(db.localTimeMap_), frames(db.frameByIndex_), targetTimes(db.targetTimeByIndex_) {}

// The hints are taken by reference from the caller, which lets ReadRawRecord supply members that
// outlive this object.
L1_TraceDB::Floors::Floors(const L1_TraceDB& db, int64_t& timeHint, int64_t& frameHint, int64_t& targetTimeHint)
    : times(db.localTimeMap_, timeHint), frames(db.frameByIndex_, frameHint),
      targetTimes(db.targetTimeByIndex_, targetTimeHint) {}

// Returns -1 when the message cannot be read, 0 when it yields no record, else the number of
// records left pending in the area. The caller must fetch them before the area is cleared or used
// again.
int64_t L1_TraceDB::DecodeMessage(int64_t index, int64_t position, DecodeWorkArea area, Floors& floors) {
    uint32_t length = 0;
    const uint8_t* data = nullptr;
    if (!ReadMessage(position, length, data))
        return -1;
    // Clearing first makes the count below cover this message alone, and makes it zero when data
    // is null.
    decoder_->ClearL1Pending(area);
    if (data)
        decoder_->RedecodeL1Message(data, static_cast<int>(length), area);
    const size_t produced = decoder_->L1PendingCount(area);
    if (produced == 0)
        return 0;

    // The frame values the message had when it was stored.
    const int32_t key = static_cast<int32_t>(index);
    // The first record's type decides for the whole message. Type 3 and untimed messages take both
    // values from the tables; other group 1 messages without the time stamp capability take only
    // the target time and keep the decoded frame; the rest keep what the decoder produced.
    const int32_t firstType = decoder_->L1PendingAt(area, 0).recordType;
    std::optional<uint32_t> frame;
    std::optional<uint32_t> targetTime;
    if (firstType == 3 || !L1_Trace::IsTimed(firstType)) {
        frame = floors.frames.Get(key);
        targetTime = floors.targetTimes.Get(key);
    } else if (L1_Trace::IsGroup1(firstType) && !Supports(TargetCapability::kL1Timestamp)) {
        targetTime = floors.targetTimes.Get(key);
        frame = decoder_->L1PendingAt(area, 0).frame;
    }
    const FileTime time = floors.times.Get(key);
    for (size_t i = 0; i < produced; ++i) {
        L1_Trace& record = decoder_->L1PendingAt(area, i);
        // Only the first line carries the bytes, matching StoreFrame, where a record without bytes
        // is a further line.
        if (i == 0)
            record.SetRawBytes(data, length);
        record.time = time;
        if (frame && targetTime) {
            record.frame = *frame;
            record.targetTime = *targetTime;
        }
    }
    return static_cast<int64_t>(produced);
}

// Starts from a fresh record so that nothing from an earlier read survives in out.
void L1_TraceDB::MakeDecodeFailedRecord(FileTime time, L1_Trace& out) {
    out = L1_Trace();
    out.time = time;
    out.text = kDecodeFailedText;
    out.recordType = 2;
}

bool L1_TraceDB::ReadRawRecord(int64_t index, int64_t position, L1_Trace& out, DecodeWorkArea area) {
    if (cache_.Get(index, out))
        return true;
    if (!decoder_)
        return false;
    // k is the record's place within its message: if records 40 to 42 share a position, index 42
    // gives k = 2 and first = 40 below.
    const int64_t k = RecordsSharingPosition(index, position);
    if (k < 0)
        return false;
    Floors floors(*this, localTimeHint_, frameHint_, targetTimeHint_);
    const int64_t produced = DecodeMessage(index, position, area, floors);
    if (produced < 0)
        return false;
    // An undecodable message still reads successfully, as a placeholder. It is not cached, so the
    // next read tries the decoder again.
    if (produced == 0) {
        MakeDecodeFailedRecord(floors.times.Get(static_cast<int32_t>(index)), out);
        return true;
    }
    const int64_t first = index - k;
    bool found = false;
    int64_t pair = readPair_;
    for (int64_t i = 0; i < produced; ++i) {
        const L1_Trace& record = decoder_->L1PendingAt(area, static_cast<size_t>(i));
        const int64_t at = first + i;
        // Replay may yield more records than were stored, for instance with another database.
        // Comparing positions keeps the surplus from being cached under the indexes of the next
        // message.
        if (at < positions_.Count() && !cache_.Find(at) && PositionNear(at, pair) == position)
            cache_.Put(at, record);
        if (i == k) {
            out = record;
            found = true;
        }
    }
    // The message yielded fewer records than were stored for it: record
    // index is not among them.
    decoder_->ClearL1Pending(area);
    return found;
}

bool L1_TraceDB::ReadRunRecord(int64_t index, int64_t position, int64_t k, L1_Trace& out, RunDecode& run) {
    if (cache_.Get(index, out))
        return true;
    if (!decoder_)
        return false;
    const DecodeWorkArea area = RedecodeWorkArea(false);
    if (position != run.position) {
        // Invalidated before decoding, so a failure cannot leave the run claiming the previous
        // message, whose records may already be gone.
        run.position = -1;
        run.produced = DecodeMessage(index, position, area, run.floors);
        if (run.produced < 0)
            return false;
        run.position = position;
    }
    if (run.produced == 0) {
        MakeDecodeFailedRecord(run.floors.times.Get(static_cast<int32_t>(index)), out);
        return true;
    }
    if (k >= run.produced)
        return false;
    out = decoder_->L1PendingAt(area, static_cast<size_t>(k));
    return true;
}

void L1_TraceDB::EndRun(RunDecode& run) {
    if (run.position >= 0 && decoder_)
        decoder_->ClearL1Pending(RedecodeWorkArea(false));
    run.position = -1;
}

void L1_TraceDB::Reset() {
    OptionalLockGuard guard(lock_);
    cache_.Reset();
    ForgetLastText();
}

void L1_TraceDB::ClearTables() {
    frameByIndex_.Clear();
    frameByIndex_.SetTableCount(0);
    targetTimeByIndex_.Clear();
    targetTimeByIndex_.SetTableCount(0);
    // Empties the maps but keeps their number; InitTimeMaps is what changes that.
    for (auto* maps : {&group1_, &group2_}) {
        for (L1TimeMap& map : *maps)
            map.Clear();
    }
    notes_.clear();
}

int64_t L1_TraceDB::GetMemorySize() const {
    if (!lock_)
        return 0;
    ALockGuard guard(lock_);
    // Each frame and target-time table counts as 8 bytes, so 3 and 2 tables add 40; a negative
    // count is taken as zero.
    int64_t size = TraceDB::GetMemorySize() + 8 * (std::max(0, frameByIndex_.TableCount()) +
                                                   std::max(0, targetTimeByIndex_.TableCount()));
    for (const auto* maps : {&group1_, &group2_}) {
        for (const L1TimeMap& map : *maps)
            size += map.MemorySize();
    }
    return size;
}

void L1_TraceDB::AddRecordNote(int64_t index, const std::string& text) {
    OptionalLockGuard guard(lock_);
    // An existing note is left in place and extended: "a" followed by "b" reads "a, b".
    auto [it, inserted] = notes_.try_emplace(index, text);
    if (!inserted) {
        it->second += ", ";
        it->second += text;
    }
    // The remembered text may show the old note.
    ForgetLastText();
}

bool L1_TraceDB::GetRecordNote(int64_t index, std::string& out) const {
    OptionalLockGuard guard(lock_);
    const auto it = notes_.find(index);
    if (it == notes_.end())
        return false;
    out = it->second;
    return true;
}

void L1_TraceDB::InitTimeMaps(int group1Count, int group2Count) {
    OptionalLockGuard guard(lock_);
    // Clearing before resizing makes every map start empty instead of keeping old points.
    group1_.clear();
    group2_.clear();
    group1_.resize(static_cast<size_t>(std::clamp(group1Count, 0, kMaxTimeMaps)));
    group2_.resize(static_cast<size_t>(std::clamp(group2Count, 0, kMaxTimeMaps)));
}

bool L1_TraceDB::SaveTimeMaps(FILE* f) {
    if (!f)
        return false;
    OptionalLockGuard guard(lock_);
    // The section is appended after whatever the file already holds.
    return fseeko(f, 0, SEEK_END) == 0 && WriteL1TimeMapSection(f, group1_, group2_);
}

bool L1_TraceDB::LoadTimeMaps(FILE* f) {
    OptionalLockGuard guard(lock_);
    return ReadL1TimeMapSection(f, group1_, group2_);
}

int L1_TraceDB::TimeMapCount(int group) const {
    OptionalLockGuard guard(lock_);
    return static_cast<int>(TimeMaps(group).size());
}

uint32_t L1_TraceDB::MapFrame(int group, int sim, uint32_t key, FileTime time) const {
    OptionalLockGuard guard(lock_);
    const std::vector<L1TimeMap>& maps = TimeMaps(group);
    // An unknown group or SIM gives 0, which callers cannot tell from a mapped result of 0.
    if ((group != 1 && group != 2) || sim < 0 || sim >= static_cast<int>(maps.size()))
        return 0;
    return maps[static_cast<size_t>(sim)].MapFrame(key, time);
}

void L1RecordTextOf(const L1_Trace& record, const std::string* note, std::string& out) {
    out = record.text;
    if (L1_Trace::IsTimed(record.recordType)) {
        char number[24];
        // Printed as signed, so 4294967295 shows as " (-1)". Timed records show this number
        // instead of their note.
        std::snprintf(number, sizeof number, " (%d)", static_cast<int32_t>(record.targetTime));
        out += number;
    } else if (note) {
        out += ' ';
        out += *note;
    }
}

bool L1_TraceDB::BuildRecordText(int64_t index, const bool*, std::string& out) {
    if (!GetRecord(index, scratch_, false))
        return false;
    const auto it = notes_.find(index);
    L1RecordTextOf(scratch_, it != notes_.end() ? &it->second : nullptr, out);
    return true;
}

int64_t L1_TraceDB::CopyRecord(int64_t index, FILE* f, std::set<uint32_t>*, bool& readOk) {
    readOk = GetRecord(index, scratch_, false);
    // An unreadable record is still written, as a default one; readOk tells the caller, while the
    // return value reports only the write.
    if (!readOk)
        scratch_ = L1_Trace();
    return WriteStoredForm(scratch_, f);
}
