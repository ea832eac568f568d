/*
 * Stores trace records and gives them back by index, either in full stored form or, in raw-frame
 * mode, as the undecoded frames, which the decoder decodes again on a read. Writing goes from
 * AddRecord through StoreRecord, which ends in the listeners. A raw read goes through
 * RedecodeFrameAt, which leaves its results in a decoder work area; the callers take them from
 * there, add the local time and clear the pending queue. The second half composes a record's
 * searchable text, from a read record or from one the caller holds, and searches it. Cache,
 * scratch record, name buffer and decoder work areas are shared state, so the work on them runs
 * under the document's lock.
 */
#include "PS_Trc_PrimDB.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include "ByteStream.h"
#include "FloorCursor.h"
#include "LogFormatVersion.h"
#include "RecordTime.h"
#include "TargetCapability.h"
#include "TextCase.h"

PS_Trc_PrimDB::PS_Trc_PrimDB() = default;
PS_Trc_PrimDB::~PS_Trc_PrimDB() = default;

// The id is one above the highest one registered now. With 1, 2 and 3 in use, removing 1 makes the
// next id 4, but removing 3 gives 3 out again, so a listener must not keep its id after removal.
// On failure id is left as it was.
bool PS_Trc_PrimDB::AddNewRecordCallback(NewRecordListener listener, int& id) {
    if (!listener || !lock_)
        return false;
    ALockGuard guard(lock_);
    const int last = listeners_.empty() ? 0 : listeners_.rbegin()->first;
    if (last == INT_MAX)
        return false;
    id = last + 1;
    listeners_.emplace(id, std::move(listener));
    return true;
}

bool PS_Trc_PrimDB::RemoveNewRecordCallback(int id) {
    if (!lock_)
        return false;
    ALockGuard guard(lock_);
    return listeners_.erase(id) != 0;
}

// The caller's record is changed: its deferred text may be composed, and its time replaced when
// times are taken from the frames.
bool PS_Trc_PrimDB::AddRecord(PS_Trc_Prim& record) {
    // A stored form holds the text: one left for later is composed now.
    if (record.HasDeferredText() && UsesRecordMode(false) && decoder_)
        decoder_->ComposeDeferredText(record);
    if (RecordTimeOverride.load() == kRecordTimeFromFrames) {
        // A stamp of 0 counts as no stamp: such a record takes the last derived time, or the
        // dump's start time while none has been derived.
        if (record.timeStamp != 0) {
            record.time = TimeFromFrameStamp(record.timeStamp);
        } else {
            const FileTime last = LastDerivedTime.load();
            record.time = last != 0 ? last : DumpStartTime.load();
        }
    }
    return StoreRecord(record, false);
}

// Answers the position to store for the record, or -1 on failure. Only a record that carries the
// raw bytes writes a frame: when one frame gives three records, the first is written at P and the
// two without bytes answer P again. The shared position is how a read later finds out which record
// of the frame is wanted.
int64_t PS_Trc_PrimDB::StoreFrame(const PS_Trc_Prim& record, int64_t index) {
    const uint32_t length = record.rawFrame ? record.rawLength : 0;
    if (length == 0) {
        // A further record of the last frame (-1 when no frame was stored
        // yet: such a record could never be read back).
        return lastFramePosition_;
    }
    // Checked before the length is narrowed to 16 bits for the header.
    if (length > RawFrameHeader::kMaxFrameLength)
        return -1;
    RawFrameHeader header;
    header.frameType = record.frameType;
    header.length = static_cast<uint16_t>(length);
    // These values are kept beside the frame so that RedecodeFrameAt can put them back before
    // decoding; the header's flags tell the reader which of them are present.
    if (HasBriefTraceHeader(record.frameType) && LogStoresBriefTraceHeader(LogFormatVersion())) {
        header.hasStamp = true;
        header.hasFrameNumbers = !TargetCapability::Global().IsSupported(TargetCapability::kPsNoFn);
        header.timeStamp = record.timeStamp;
        header.frameNumber = record.frameNumber;
        header.frameNumber2 = record.frameNumber2;
        header.sfnLow = record.sfnLow;
        header.sfn = record.sfn;
    }
    uint8_t head[RawFrameHeader::kMaxSize];
    const int64_t position = AppendFrameEntry(head, header.Encode(head), record.rawFrame.get(), length);
    if (position >= 0) {
        lastFramePosition_ = position;
        // The frame's further records return above and add no entry here, so their time has to
        // come from an entry at or before their index.
        localTimeMap_.AppendIfChanged(static_cast<int32_t>(index), record.time);
    }
    return position;
}

bool PS_Trc_PrimDB::StoreRecord(const PS_Trc_Prim& record, bool forceRecordMode) {
    return StoreWith(
        forceRecordMode, kStoreFailureCode, [&] { return WriteStoredForm(record, file_); },
        [&](int64_t index) { return StoreFrame(record, index); },
        [&](int64_t index) {
            // In id order; a listener may add or remove others (not itself).
            for (auto it = listeners_.begin(); it != listeners_.end();) {
                // The id is kept because the call may erase the element that follows. Going on
                // from the id also meets new listeners: if listener 1 removes 2 and adds 4 to a
                // list of 1, 2 and 3, the loop goes on with 3 and then 4.
                const int id = it->first;
                it->second(record, index, index + 1);
                it = listeners_.upper_bound(id);
            }
        });
}

bool PS_Trc_PrimDB::GetRecord(int64_t index, PS_Trc_Prim& out, bool alternateWorkArea) {
    return ReadRecord(index, out, RedecodeWorkArea(alternateWorkArea));
}

bool PS_Trc_PrimDB::ReadRecord(int64_t index, PS_Trc_Prim& out, DecodeWorkArea area) {
    const bool ok = ReadWith(
        index, [&] { return out.ReadFromFile(file_); },
        [&](int64_t position) { return ReadRawRecord(index, position, out, area); });
    // A read that ends early can leave decoded records in the area's queue; they are dropped here
    // so that no later read takes them for its own.
    if (!ok && decoder_ && lock_) {
        ALockGuard guard(lock_);
        decoder_->ClearPending(area);
    }
    return ok;
}

bool PS_Trc_PrimDB::GetTime(int64_t index, FileTime& time) {
    ACriticalSection* const lock = lock_.load();
    if (!lock || index < 0)
        return false;
    // The lock has to be reentrant: GetRecord below can take it again in ReadRecord while it is
    // held here.
    ALockGuard guard(lock);
    if (!keptTimes_)
        keptTimes_ = std::make_unique<KeptTime[]>(kKeptTimes);
    // Each index has one possible slot, so index i and i + kKeptTimes displace each other; the
    // index kept in the slot tells whose time it holds.
    KeptTime& kept = keptTimes_[static_cast<size_t>(index) % kKeptTimes];
    if (kept.index == index) {
        time = kept.time;
        return true;
    }
    if (const PS_Trc_Prim* cached = cache_.Find(index)) {
        time = cached->time;
    } else {
        // This overwrites scratch_, which BuildRecordText and CopyRecord use too; nobody may rely
        // on its content across a GetTime call. The slot is filled only after a good read, so a
        // failure is not remembered.
        if (!GetRecord(index, scratch_, false))
            return false;
        time = scratch_.time;
    }
    kept.index = index;
    kept.time = time;
    return true;
}

// Reads count records into out, with one result per record in ok. The three functions handed to
// GetRecordsWith read a single record, parse a stored form from bytes, and take record k of the
// frame at a position. The last one looks into cache_ but, unlike ReadRawRecord, does not fill it.
void PS_Trc_PrimDB::GetRecords(const int64_t* indexes, size_t count, PS_Trc_Prim* out, uint8_t* ok) {
    const LogVersion version = LogFormatVersion();
    const DecodeWorkArea area = RedecodeWorkArea(false);
    // Raw-frame mode: the frame decoded last stays in the work area while
    // the run's next records come from it; the local times are looked up
    // from the entry found for the record before.
    int64_t decoded = -1; // its position
    FloorCursor<KeyValue64> times(localTimeMap_);
    GetRecordsWith(
        indexes, count, ok,
        [&](size_t i) {
            decoded = -1; // a single read uses the work area too
            return GetRecord(indexes[i], out[i], false);
        },
        [&](size_t i, ByteReader& r) { return out[i].Read(r, version); },
        [&](size_t i, int64_t position, int64_t k) {
            const int64_t index = indexes[i];
            if (cache_.Get(index, out[i]))
                return true;
            if (!decoder_)
                return false;
            // Three records at P followed by one at Q cost two decodings instead of four. The
            // position is forgotten before the new decoding, so that a failure can't leave the old
            // position standing for changed work-area contents.
            if (position != decoded) {
                decoded = -1;
                if (!RedecodeFrameAt(position, area))
                    return false;
                decoded = position;
            }
            const size_t queued = decoder_->PendingCount(area);
            // With a queue, k must lie in it: of two queued records, k 0 and 1 are taken and 2 is
            // refused. With an empty queue the frame's only record is the work record, which is k
            // 0.
            if (queued > 0 ? static_cast<size_t>(k) >= queued : k != 0)
                return false; // the frame yielded fewer records than were stored for it
            out[i] = queued > 0 ? decoder_->PendingAt(area, static_cast<size_t>(k)) : decoder_->PsWorkRecord(area);
            out[i].time = times.Get(static_cast<int32_t>(index));
            return true;
        });
    // The last frame's queue was kept for a next record that did not come. A position here also
    // means that decoder_ is set.
    if (decoded >= 0) {
        ALockGuard guard(lock_);
        decoder_->ClearPending(area);
    }
}

// False means only that the kind is not at hand, not that the record is bad; ReadKind then goes to
// the file.
bool PS_Trc_PrimDB::CachedKind(int64_t index, int32_t& kind) const {
    if (!lock_)
        return false;
    ALockGuard guard(lock_);
    const PS_Trc_Prim* cached = cache_.Find(index);
    if (!cached)
        return false;
    kind = cached->kind;
    return true;
}

namespace {

// A stored record opens with its frame number, time stamp and kind: reads
// them where the file stands and gives the kind.
bool ReadLeadKind(FILE* file, int32_t& kind) {
    uint8_t lead[12];
    if (std::fread(lead, 1, sizeof lead, file) != sizeof lead)
        return false;
    kind = static_cast<int32_t>(LoadLe32(lead + 8));
    return true;
}
// Must stay equal to the bytes ReadLeadKind reads, since ReadKinds works out from it where the
// file stands.
constexpr int64_t kLeadBytes = 12;

} // namespace

// A stored form is read only up to its kind. In raw-frame mode the whole frame has to be decoded,
// into a local record so that scratch_ keeps its content.
bool PS_Trc_PrimDB::ReadKind(int64_t index, int32_t& kind) {
    if (CachedKind(index, kind))
        return true;
    return ReadWith(
        index,
        [&] { return ReadLeadKind(file_, kind); },
        [&](int64_t position) {
            PS_Trc_Prim record;
            if (!ReadRawRecord(index, position, record, RedecodeWorkArea(false)))
                return false;
            kind = record.kind;
            return true;
        });
}

// Gives one kind per record that exists in the range: with 100 records, first 95 and count 10 give
// 5 kinds. A record that can't be read keeps kPsEmpty, so the positions in kinds still match the
// indexes. Without a lock, or with a negative first, kinds is empty.
void PS_Trc_PrimDB::ReadKinds(int64_t first, int64_t count, std::vector<int32_t>& kinds) {
    kinds.clear();
    ACriticalSection* const lock = lock_.load();
    if (!lock || first < 0)
        return;
    ALockGuard guard(lock);
    const int64_t end = std::min(positions_.Count(), first + std::max<int64_t>(count, 0));
    if (first >= end)
        return;
    kinds.assign(static_cast<size_t>(end - first), kPsEmpty);
    if (!file_)
        return;
    // A gap up to this size is read over; a larger one is sought.
    constexpr int64_t kReadOver = 16384;
    const bool stored = UsesRecordMode(false);
    int64_t standing = -1; // where the FILE stands after this pass's last read
    for (int64_t i = first; i < end; ++i) {
        int32_t& kind = kinds[static_cast<size_t>(i - first)];
        if (const PS_Trc_Prim* cached = cache_.Find(i)) {
            kind = cached->kind;
            continue;
        }
        try {
            const int64_t position = PositionAt(i);
            // Decoding for one record also caches the others of its frame, so the next rounds of
            // the loop mostly find theirs in cache_. The decoding moves the file, hence no known
            // standing afterwards.
            if (!stored) {
                PS_Trc_Prim record;
                if (ReadRawRecord(i, position, record, RedecodeWorkArea(false)))
                    kind = record.kind;
                standing = -1;
                continue;
            }
            // After a kind read at 1000 the file stands at 1012. A next record at 1300 is reached
            // by reading over 288 bytes, which lets the FILE go on using its buffer; one at 20000
            // is 18988 bytes away, above the limit, and is sought.
            if (standing >= 0 && position >= standing && position - standing <= kReadOver) {
                uint8_t skip[4096];
                for (int64_t left = position - standing; left > 0;) {
                    const size_t n = static_cast<size_t>(std::min<int64_t>(left, sizeof skip));
                    if (std::fread(skip, 1, n, file_) != n) {
                        // A short read leaves the place unknown; the -1 makes the seek below run
                        // for this same record.
                        standing = -1;
                        break;
                    }
                    left -= static_cast<int64_t>(n);
                }
            } else {
                standing = -1;
            }
            if (standing < 0 && fseeko(file_, position, SEEK_SET) != 0)
                continue;
            if (!ReadLeadKind(file_, kind)) {
                standing = -1;
                continue;
            }
            standing = position + kLeadBytes;
        } catch (...) {
            // One record's exception does not end the pass: the next record is sought afresh.
            standing = -1;
        }
    }
}

// Keeps a neighbour that came out of a frame decoded for another record. The position check
// matters when the decoding yields more than was stored: if records 7 and 8 belong to the frame
// and it now gives three, the third would be taken for index 9, which has another frame's
// position, and is not cached.
void PS_Trc_PrimDB::CacheDecoded(int64_t index, int64_t position, PS_Trc_Prim& record, FileTime time) {
    if (index < 0 || index >= positions_.Count() || cache_.Find(index) || PositionAt(index) != position)
        return;
    record.time = time;
    cache_.Put(index, record);
}

// On success the frame's records are in the area's pending queue or, when that is empty, the
// single record is the area's work record. The caller needs decoder_ set and must clear the queue
// when it is done.
bool PS_Trc_PrimDB::RedecodeFrameAt(int64_t position, DecodeWorkArea area) {
    RawFrameHeader header;
    const uint8_t* data = nullptr;
    if (!ReadFrameEntry(position, true, header, data))
        return false;
    // Records left from an earlier frame would otherwise be counted as this one's.
    decoder_->ClearPending(area);
    if (header.hasStamp) {
        // Set before the decoding, which works on this same record.
        PS_Trc_Prim& work = decoder_->PsWorkRecord(area);
        work.timeStamp = header.timeStamp;
        if (header.hasFrameNumbers) {
            work.frameNumber = header.frameNumber;
            work.frameNumber2 = header.frameNumber2;
            work.sfnLow = header.sfnLow;
            work.sfn = header.sfn;
        }
    }
    decoder_->RedecodePSFrame(header.frameType, data, header.length, area);
    return true;
}

bool PS_Trc_PrimDB::ReadRawRecord(int64_t index, int64_t position, PS_Trc_Prim& out, DecodeWorkArea area) {
    if (cache_.Get(index, out))
        return true;
    if (!decoder_)
        return false;
    // k is the record's place within its frame. If records 40 to 43 share a position and 42 is
    // asked for, k is 2 and first is 40: the queue's element 2 goes to out, and all four are
    // offered to the cache under 40 to 43.
    const int64_t k = RecordsSharingPosition(index, position);
    if (k < 0 || !RedecodeFrameAt(position, area))
        return false;
    const FileTime time = LocalTimeOf(index);
    const int64_t first = index - k;
    bool found = false;
    const size_t queued = decoder_->PendingCount(area);
    if (queued > 0) {
        for (size_t i = 0; i < queued; ++i) {
            PS_Trc_Prim& record = decoder_->PendingAt(area, i);
            if (static_cast<int64_t>(i) == k) {
                out = record;
                out.time = time;
                found = true;
            }
            CacheDecoded(first + static_cast<int64_t>(i), position, record, time);
        }
    } else if (k == 0) {
        // An empty queue means the frame gave one record, left in the work area; it can only
        // answer for the frame's first index.
        out = decoder_->PsWorkRecord(area);
        out.time = time;
        cache_.Put(index, out);
        found = true;
    }
    // The frame yielded fewer records than were stored for it: record index
    // is not among them.
    decoder_->ClearPending(area);
    return found;
}

// Hands over all records of one frame after a single decoding. Refuses, so that the caller must
// read singly, in record mode, when first is not its frame's first record, and when the frame has
// more records than the cache can hold.
bool PS_Trc_PrimDB::ReadFrameRecords(int64_t first, std::vector<PS_Trc_Prim>& out, std::vector<uint8_t>& ok) {
    out.clear();
    ok.clear();
    ACriticalSection* const lock = lock_.load();
    if (!lock || !decoder_)
        return false;
    ALockGuard guard(lock);
    const int64_t records = positions_.Count();
    if (!file_ || first < 0 || first >= records || UsesRecordMode(false))
        return false;
    const DecodeWorkArea area = RedecodeWorkArea(false);
    try {
        int64_t pair = -1;
        // An equal position for the record before means that first lies inside a frame. Record 0
        // has none before it, and -1 matches no stored position.
        const int64_t before = first > 0 ? PositionNear(first - 1, pair) : -1;
        const int64_t position = PositionNear(first, pair);
        if (before == position)
            return false;
        int64_t count = 1;
        while (first + count < records && PositionNear(first + count, pair) == position)
            if (++count > cache_.Capacity())
                return false;
        if (!RedecodeFrameAt(position, area))
            return false;
        // As ReadRawRecord: every record of the frame takes the time of the
        // one the frame was decoded for.
        const FileTime time = LocalTimeOf(first);
        // Sized by what was stored, not by what the decoding gives: if three were stored and two
        // come out, ok is 1, 1, 0; surplus records are dropped.
        out.resize(static_cast<size_t>(count));
        ok.assign(static_cast<size_t>(count), 0);
        const size_t queued = decoder_->PendingCount(area);
        if (queued > 0) {
            // The pending records are swapped out, not copied: the decoder
            // queues copies and clears its queue below.
            for (size_t i = 0; i < queued && i < out.size(); ++i) {
                std::swap(out[i], decoder_->PendingAt(area, i));
                out[i].time = time;
                ok[i] = 1;
            }
        } else {
            out[0] = decoder_->PsWorkRecord(area);
            out[0].time = time;
            ok[0] = 1;
        }
        decoder_->ClearPending(area);
        return true;
    } catch (...) {
        decoder_->ClearPending(area);
        out.clear();
        ok.clear();
        return false;
    }
}

// The cache and the kept times are keyed by record index and would answer for other records once
// indexes are used anew. GetTime allocates its table again when needed.
void PS_Trc_PrimDB::Reset() {
    cache_.Reset();
    keptTimes_.reset();
    ForgetLastText();
}

namespace {
// A stored number as a record's text shows it (signed), at to; the end.
char* NumberText(char* to, uint32_t v) {
    // 0xFFFFFFFF becomes "-1". The longest text, "-2147483648", takes 11 of the 16 characters,
    // which leaves room for the space AppendNumber adds; no NUL is written.
    return std::to_chars(to, to + 16, static_cast<int32_t>(v)).ptr;
}

// "%d " of a 32-bit word.
void AppendNumber(std::string& out, uint32_t v) {
    char digits[16];
    char* end = NumberText(digits, v);
    *end++ = ' ';
    out.append(digits, end);
}

// The title of a primitive's text (and of EM, exception and statistics
// records).
constexpr char kPrimitiveTitle[] = "Primitive ";
} // namespace

// For lookups that fill name_ while the argument is evaluated. An unknown name adds nothing, not
// even the space.
void PS_Trc_PrimDB::AppendName(bool found, std::string& out) {
    if (!found)
        return;
    out += name_;
    out += ' ';
}

void PS_Trc_PrimDB::AppendName(const std::string* name, std::string& out) {
    if (!name)
        return;
    out += *name;
    out += ' ';
}

void PS_Trc_PrimDB::AppendModule(uint32_t moduleId, std::string& out) {
    AppendName(NameOf(kModuleName, moduleId), out);
}

// Null when there is no name. Outside a RunNamesScope the answer points at name_, which the next
// lookup overwrites, so it must be used at once.
const std::string* PS_Trc_PrimDB::NameOf(NameKind kind, uint32_t id) {
    auto ask = [this, kind, id](std::string& name) {
        switch (kind) {
        case kModuleName:
            return nameMaps_ && nameMaps_->ModuleName(id, name);
        case kSapName:
            return nameMaps_ && nameMaps_->SapName(id, name);
        default:
            return messageNames_ && messageNames_->MessageName(id, name);
        }
    };
    if (!remembering_)
        return ask(name_) ? &name_ : nullptr;
    return remembered_->Find(kind, id, ask);
}

PS_Trc_PrimDB::PartsSearch::PartsSearch(PS_Trc_PrimDB& db, std::string_view search, bool caseSensitive)
    : db_(db), needle_(search), caseSensitive_(caseSensitive) {
    // Every part of a primitive's text ends in a space: a text without one
    // lies within a single part.
    usable_ = !needle_.empty() && needle_.find(' ') == std::string::npos;
    // Needle, title and names are folded alike, so a plain find compares them without regard to
    // case.
    if (!caseSensitive_)
        ToUpperAscii(needle_);
    digitsOnly_ = needle_.find_first_not_of("0123456789-") == std::string::npos;
    // The array's size counts the space and the NUL: 11 - 2 leaves the 9 characters of
    // "Primitive".
    std::string title(kPrimitiveTitle, sizeof kPrimitiveTitle - 2); // without its space
    if (!caseSensitive_)
        ToUpperAscii(title);
    inTitle_ = title.find(needle_) != std::string::npos;
}

bool PS_Trc_PrimDB::PartsSearch::InNumber(uint32_t v) const {
    if (!digitsOnly_)
        return false; // a number's text is digits and a sign
    char digits[16];
    const char* end = NumberText(digits, v);
    return std::string_view(digits, static_cast<size_t>(end - digits)).find(needle_) != std::string_view::npos;
}

bool PS_Trc_PrimDB::PartsSearch::InName(NameKind kind, uint32_t id) {
    return names_.Get(kind, id, [&] {
        const std::string* name = db_.NameOf(kind, id);
        if (!name)
            return false;
        // Folded in a copy, because the string NameOf points at is shared and must keep its case.
        folded_ = *name;
        if (!caseSensitive_)
            ToUpperAscii(folded_);
        return folded_.find(needle_) != std::string::npos;
    });
}

// Answers 1 for found, 0 for not found and -1 when the parts can't decide and the text has to be
// composed. Addresses run together without a space: 0x10 and 0x20 give "addr = 0x00000010addr =
// 0x00000020", where "10addr" lies across two parts. With the reports column off the text is
// empty, so a needle is not found.
int PS_Trc_PrimDB::PartsSearch::Match(const PS_Trc_Prim& r, const bool* c) {
    if (!usable_)
        return -1;
    switch (r.kind) {
    case kPsPrimitive:
    case kPsEmPrimitive:
    case kPsException:
    case kPsStatistics:
        break;
    default:
        return -1;
    }
    // The address parts are not followed by a space.
    if (r.localAddr != 0 || r.peerAddr != 0)
        return -1;
    // The parts BuildRecordText appends for these kinds, in its order.
    if (!c[kColumnReports])
        return 0;
    // The cheap comparisons come first; a name is looked up only when the title, the numbers and
    // the names before it did not match.
    const bool found = inTitle_ || (c[kColumnFrame] && InNumber(r.frameNumber)) ||
                       (c[kColumnTimeStamp] && InNumber(r.timeStamp)) ||
                       (c[kColumnSource] && InName(kModuleName, r.srcModId)) ||
                       (c[kColumnDest] && InName(kModuleName, r.destModId)) ||
                       (c[kColumnClass] && InName(kSapName, r.sapId)) ||
                       (c[kColumnMessage] && InName(kMessageName, r.msgId));
    return found ? 1 : 0;
}

PS_Trc_PrimDB::RunNamesScope::RunNamesScope(PS_Trc_PrimDB& db) : db_(db) {
    try {
        if (!db_.remembered_)
            db_.remembered_ = std::make_unique<RunNames>();
        db_.remembered_->NewUse();
        // Set last, so that an exception above leaves NameOf asking for each name. Scopes must not
        // nest: the end of an inner one would switch remembering off for the outer one too.
        db_.remembering_ = true;
    } catch (...) {
        // Without the table every name is asked for.
    }
}

PS_Trc_PrimDB::RunNamesScope::~RunNamesScope() {
    db_.remembering_ = false;
}

// Composes texts for records the caller already has, without reading them. A record not taken
// keeps an empty text. After false, some texts may already be filled and should not be used.
// Without caseSensitive the texts are in upper case, so the caller must fold its search the same
// way.
bool PS_Trc_PrimDB::HeldRecordTexts(const int64_t* indexes, const PS_Trc_Prim* held, const uint8_t* take,
                                    const std::string* extraTexts, size_t count, bool caseSensitive,
                                    const bool* columnFlags, std::string* texts) {
    for (size_t i = 0; i < count; ++i)
        texts[i].clear();
    ACriticalSection* const lock = CriticalSection();
    if (!lock)
        return false;
    ALockGuard guard(lock);
    RunNamesScope names(*this);
    try {
        for (size_t i = 0; i < count; ++i) {
            if (!take[i])
                continue;
            std::string& text = texts[i];
            const HeldScope holding(*this, held[i], indexes[i]);
            // As TextOf and MatchRecordText put the text together: a record
            // without a text for these flags has only the extra text.
            if (!BuildRecordText(indexes[i], columnFlags, text))
                text.clear();
            text.append(extraTexts[i]);
            if (!caseSensitive)
                ToUpperAscii(text);
        }
    } catch (...) {
        return false;
    }
    return true;
}

// Each result is 0 for no match or not taken, 1 for a match and 2 when the comparison threw; an
// exception costs only its own record.
void PS_Trc_PrimDB::MatchHeldRecordTexts(std::string_view search, const int64_t* indexes, const PS_Trc_Prim* held,
                                         const uint8_t* take, const std::string* extraTexts, size_t count,
                                         bool caseSensitive, const bool* columnFlags, uint8_t* results) {
    std::fill(results, results + count, uint8_t{0});
    ACriticalSection* const lock = CriticalSection();
    if (!lock)
        return;
    ALockGuard guard(lock);
    RunNamesScope names(*this);
    PartsSearch parts(*this, search, caseSensitive);
    for (size_t i = 0; i < count; ++i) {
        if (!take[i])
            continue;
        try {
            int byParts = -1;
            // PartsSearch knows nothing of the extra text and indexes the flags without a null
            // check, so both conditions are needed.
            if (extraTexts[i].empty() && columnFlags)
                byParts = parts.Match(held[i], columnFlags);
            if (byParts >= 0) {
                results[i] = static_cast<uint8_t>(byParts);
                continue;
            }
            results[i] = MatchHeldRecordTextLocked(search, indexes[i], held[i], caseSensitive, columnFlags,
                                                   extraTexts[i]) != -1
                    ? 1
                    : 0;
        } catch (...) {
            results[i] = 2;
        }
    }
}

int64_t PS_Trc_PrimDB::MatchHeldRecordText(std::string_view search, int64_t index, const PS_Trc_Prim& held,
                                           bool caseSensitive, const bool* columnFlags,
                                           std::string_view extraText) {
    ACriticalSection* const lock = CriticalSection();
    if (!lock)
        return -1;
    ALockGuard guard(lock);
    return MatchHeldRecordTextLocked(search, index, held, caseSensitive, columnFlags, extraText);
}

// The caller must hold the lock. While holding exists, BuildRecordText uses the held record for
// this index instead of reading it.
int64_t PS_Trc_PrimDB::MatchHeldRecordTextLocked(std::string_view search, int64_t index, const PS_Trc_Prim& held,
                                                 bool caseSensitive, const bool* columnFlags,
                                                 std::string_view extraText) {
    const HeldScope holding(*this, held, index);
    return MatchRecordTextLocked(search, index, caseSensitive, columnFlags, extraText);
}

// False means no flags or an unreadable record. A kind whose column is switched off gives true
// with an empty text. A primitive with frame number 5 and time stamp 70 starts "Primitive 5 70 ",
// followed by those of its names that are known.
bool PS_Trc_PrimDB::BuildRecordText(int64_t index, const bool* c, std::string& out) {
    out.clear();
    if (!c)
        return false;
    const PS_Trc_Prim* held = held_ && heldIndex_ == index ? held_ : nullptr;
    if (!held && !GetRecord(index, scratch_, false))
        return false;
    const PS_Trc_Prim& r = held ? *held : scratch_;
    const PsNameMaps* names = nameMaps_;
    // The chunks most kinds share: a title, the frame number(s), the time stamp.
    auto head = [&](const char* title, bool bothFrameNumbers) {
        out += title;
        if (c[kColumnFrame]) {
            AppendNumber(out, r.frameNumber);
            if (bothFrameNumbers)
                AppendNumber(out, r.frameNumber2);
        }
        if (c[kColumnTimeStamp])
            AppendNumber(out, r.timeStamp);
    };
    switch (r.kind) {
    case kPsTrace:
    case kPsInternalTrace:
    case kPsBriefTrace:
        if (!c[kColumnTraces])
            break;
        head(r.kind == kPsBriefTrace ? "Brief Trace " : "Trace ", true);
        if (c[kColumnSource])
            AppendModule(r.srcModId, out);
        if (c[kColumnClass])
            AppendName(names && names->TraceClassName(r.traceClass, name_), out);
        if (c[kColumnMessage])
            out += r.text;
        break;
    case kPsErrorText:
        // Error texts do not depend on the traces or reports columns; neither do the drop
        // indicators below.
        head("Error ", false);
        if (c[kColumnSource])
            out += "Lumbrix ";
        if (c[kColumnDest])
            out += "Lumbrix ";
        if (c[kColumnMessage])
            out += r.text;
        break;
    case kPsRawData:
        if (!c[kColumnReports])
            break;
        head("Var/Mem ", false);
        if (c[kColumnSource])
            AppendModule(r.srcModId, out);
        if (c[kColumnClass])
            AppendName(names && names->RawDataName(r.srcModId, r.traceClass, name_), out);
        if (c[kColumnMessage] && r.peerMsg && r.peerLen) {
            const char* bytes = reinterpret_cast<const char*>(r.peerMsg.get());
            // The bytes need not end in a NUL: the text stops at the first one or at peerLen.
            out.append(bytes, strnlen(bytes, r.peerLen));
        }
        break;
    case kPsStoredKind10:
        if (!c[kColumnReports])
            break;
        out += "GPS ";
        if (c[kColumnTimeStamp])
            AppendNumber(out, r.timeStamp);
        if (c[kColumnSource])
            out += "GPSData";
        break;
    case kPsPrimitive:
    case kPsEmPrimitive:
    case kPsException:
    case kPsStatistics: {
        if (!c[kColumnReports])
            break;
        // PartsSearch::Match searches these parts one by one: keep the two
        // in step.
        head(kPrimitiveTitle, false);
        if (c[kColumnSource])
            AppendModule(r.srcModId, out);
        if (c[kColumnDest])
            AppendModule(r.destModId, out);
        if (c[kColumnClass])
            AppendName(NameOf(kSapName, r.sapId), out);
        if (c[kColumnMessage])
            AppendName(NameOf(kMessageName, r.msgId), out);
        char addr[32];
        for (uint32_t a : {r.localAddr, r.peerAddr}) {
            if (a != 0) {
                std::snprintf(addr, sizeof addr, "addr = 0x%08X", a);
                out += addr;
            }
        }
        break;
    }
    case kPsLossIndicator:
        out += "Drop Indicator ";
        if (c[kColumnTimeStamp])
            AppendNumber(out, r.timeStamp);
        if (c[kColumnMessage])
            out += r.text;
        break;
    default:
        break;
    }
    return true;
}

// Answers what WriteStoredForm gives for the copy. scratch_ is overwritten.
int64_t PS_Trc_PrimDB::CopyRecord(int64_t index, FILE* f, std::set<uint32_t>* modules, bool& readOk) {
    readOk = GetRecord(index, scratch_, false);
    // An unreadable record is written as an empty one, so the records after it keep their indexes
    // in the copy; readOk tells the caller.
    if (!readOk)
        scratch_ = PS_Trc_Prim();
    if (modules &&
        (scratch_.kind == kPsPrimitive || scratch_.kind == kPsException || scratch_.kind == kPsStatistics)) {
        modules->insert(scratch_.srcModId);
        modules->insert(scratch_.destModId);
    }
    return WriteStoredForm(scratch_, f);
}
