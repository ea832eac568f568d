/*
 * Answers the PS view's questions by forwarding them to one document: its module table for lists,
 * its PS store for records and text matching, its engine for names and its layer-1 database for
 * time maps. The list calls hold the document's record lock for their whole body, while the record
 * calls go to the store without it. A result list lives through AddResultList, AddFound, HitCount
 * and ReleaseList, tied together by the key the first one returns. BootSegments combines both
 * sides, turning layer-1 segment start times into PS record numbers.
 */
#include "PsDocRecordSource.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "ACriticalSection.h"
#include "DecodedRecords.h"
#include "IniFile.h"
#include "LumbrixDoc.h"
#include "ProgramFolder.h"
#include "PsViewContext.h"
#include "TraceFilterSet.h"
#include "TraceRecordSource.h"

namespace {

bool FindName(const LumbrixTran::IdNameMap& map, int64_t id, std::string& name) {
    // The map has 32-bit keys but the id has 64 bits, so the key found is compared with the full
    // id. An id of 4294967301 is cast to 5, and without that comparison it would wrongly get the
    // name of entry 5. On a miss the name is left unchanged.
    const auto it = map.find(static_cast<int32_t>(id));
    if (it == map.end() || it->first != id)
        return false;
    name = it->second;
    return true;
}

} // namespace

// ---------------------------------------------------------------- lists

int64_t PsDocRecordSource::RowCount(int32_t key) const {
    ALockGuard lock(doc_.RecordLock());
    const PSModuleTable& table = doc_.PsModules();
    // While the integrated list has no entry of its own in the table, each stored record counts as
    // one row.
    if (key == kIntegratedKey && !table.Contains(key))
        return doc_.Hub().GetPsDB().GetCount();
    return table.GetMessageCount(key);
}

int64_t PsDocRecordSource::RowToRecord(int32_t key, int64_t row) const {
    // The table takes 32-bit rows, so a larger row is refused here rather than cut down by the
    // cast to some other row.
    if (row < 0 || row > INT32_MAX)
        return -1;
    ALockGuard lock(doc_.RecordLock());
    const int32_t record = doc_.PsModules().GetMessageIndex(key, static_cast<int32_t>(row));
    // For the integrated list, an index at or past the store's count becomes -1. The indexes of
    // other lists are returned as the table gives them.
    if (key == kIntegratedKey)
        return record < doc_.Hub().GetPsDB().GetCount() ? record : -1;
    return record;
}

void PsDocRecordSource::RowsToRecords(int32_t key, int64_t first, int64_t count, int step,
                                      std::vector<int64_t>& records) const {
    // RowToRecord's answers with each lock taken once: the store's count
    // stays as it is while its lock is held.
    records.resize(static_cast<size_t>(std::max<int64_t>(count, 0)));
    ALockGuard lock(doc_.RecordLock());
    PS_Trc_PrimDB& db = doc_.Hub().GetPsDB();
    // The store may have no lock, so the guard is built only when there is one. It is taken after
    // the record lock and released before it.
    ACriticalSection* const storeLock = db.CriticalSection();
    std::optional<ALockGuard> store;
    if (storeLock)
        store.emplace(storeLock);
    const PSModuleTable& table = doc_.PsModules();
    const int64_t stored = db.GetCount();
    for (size_t i = 0; i < records.size(); ++i) {
        // The step is signed: first 10, step -1 and count 3 give rows 10, 9 and 8. A row out of
        // range still fills its slot with -1, so records[i] stays the answer for the i-th
        // requested row.
        const int64_t row = first + step * static_cast<int64_t>(i);
        if (row < 0 || row > INT32_MAX) {
            records[i] = -1;
            continue;
        }
        const int32_t record = table.GetMessageIndex(key, static_cast<int32_t>(row));
        records[i] = key == kIntegratedKey && record >= stored ? -1 : record;
    }
}

bool PsDocRecordSource::HoldsKey(int32_t key) const {
    ALockGuard lock(doc_.RecordLock());
    return doc_.PsModules().Contains(key);
}

int32_t PsDocRecordSource::AddResultList() {
    ALockGuard lock(doc_.RecordLock());
    PSModuleTable& table = doc_.PsModules();
    // The free key is looked for and added under one hold of the lock, so two callers cannot be
    // given the same key. The new list starts with no messages.
    const int32_t key = FirstFreePsResultKey([&](int32_t k) { return table.Contains(k); });
    table.AddModule(key, nullptr, 0, std::string());
    return key;
}

void PsDocRecordSource::AddFound(int32_t key, int64_t record) {
    // The table stores 32-bit record numbers, so the record passed in must fit in an int32_t.
    ALockGuard lock(doc_.RecordLock());
    doc_.PsModules().AddMessage(key, static_cast<int32_t>(record), true);
}

int64_t PsDocRecordSource::HitCount(int32_t key) const {
    ALockGuard lock(doc_.RecordLock());
    // Unlike RowCount, this has no fallback to the store's count: it reports what the table itself
    // holds for the key.
    return doc_.PsModules().GetMessageCount(key);
}

void PsDocRecordSource::ReleaseList(int32_t key) {
    ALockGuard lock(doc_.RecordLock());
    doc_.PsModules().Remove(key);
}

// ---------------------------------------------------------------- records

int64_t PsDocRecordSource::RecordCount() const {
    return doc_.Hub().GetPsDB().GetCount();
}

bool PsDocRecordSource::ReadRecord(int64_t record, PS_Trc_Prim& out) {
    // A failed row lookup answers -1, so its result can be passed on here unchecked and simply
    // reads as no record.
    if (record < 0)
        return false;
    return doc_.Hub().GetPsDB().GetRecord(record, out, false);
}

bool PsDocRecordSource::ReadTime(int64_t record, FileTime& time) {
    if (record < 0)
        return false;
    return doc_.Hub().GetPsDB().GetTime(record, time);
}

// The out vector grows when needed but is never shrunk, so a caller can reuse it from run to run.
// Elements past count are leftovers of an earlier run, and an element within count is to be used
// only where its ok flag is set.
void PsDocRecordSource::ReadRecords(const int64_t* records, size_t count, std::vector<PS_Trc_Prim>& out,
                                    std::vector<uint8_t>& ok) {
    // The store reads the run under one take of its lock, the stored forms
    // in blocks.
    if (out.size() < count)
        out.resize(count);
    ok.assign(count, 0);
    doc_.Hub().GetPsDB().GetRecords(records, count, out.data(), ok.data());
}

int64_t PsDocRecordSource::MatchRecordText(std::string_view search, int64_t record, bool caseSensitive,
                                           const bool* columns, std::string_view extraText) {
    return doc_.Hub().GetPsDB().MatchRecordText(search, record, caseSensitive, columns, extraText);
}

int64_t PsDocRecordSource::MatchHeldRecordText(std::string_view search, int64_t record, const PS_Trc_Prim& held,
                                               bool caseSensitive, const bool* columns,
                                               std::string_view extraText) {
    return doc_.Hub().GetPsDB().MatchHeldRecordText(search, record, held, caseSensitive, columns, extraText);
}

void PsDocRecordSource::MatchHeldRecordTexts(std::string_view search, const int64_t* records,
                                             const PS_Trc_Prim* held, const uint8_t* take,
                                             const std::string* extraTexts, size_t count, bool caseSensitive,
                                             const bool* columns, uint8_t* results) {
    doc_.Hub().GetPsDB().MatchHeldRecordTexts(search, records, held, take, extraTexts, count, caseSensitive,
                                              columns, results);
}

bool PsDocRecordSource::HeldRecordTexts(const int64_t* records, const PS_Trc_Prim* held, const uint8_t* take,
                                        const std::string* extraTexts, size_t count, bool caseSensitive,
                                        const bool* columns, std::string* texts) {
    return doc_.Hub().GetPsDB().HeldRecordTexts(records, held, take, extraTexts, count, caseSensitive, columns,
                                               texts);
}

// ---------------------------------------------------------------- names

bool PsDocRecordSource::ModuleName(int32_t id, std::string& name) const {
    return FindName(doc_.Engine().moduleNames, id, name);
}

bool PsDocRecordSource::SapName(int32_t id, std::string& name) const {
    return FindName(doc_.Engine().sapNames, id, name);
}

bool PsDocRecordSource::MessageName(int32_t id, std::string& name) const {
    const EnumContent* messages = doc_.Engine().primaryDb.GetMsgTypeEnum();
    // A database without a message enumeration answers false, just like an unknown id.
    return messages && messages->GetName(id, name);
}

const std::vector<std::string>& PsDocRecordSource::TraceClassNames() const {
    // The leading :: is needed: without it the name would mean this method, which would call
    // itself without end.
    return ::TraceClassNames();
}

bool PsDocRecordSource::TraceIdName(int64_t id, std::string& name) const {
    return FindName(doc_.Engine().traceIdNames, id, name);
}

int32_t PsDocRecordSource::MessageIdOf(std::string_view name) const {
    const EnumContent* messages = doc_.Engine().primaryDb.GetMsgTypeEnum();
    int32_t value = -1;
    // The result is -1 both for an unknown name and for a database without a message enumeration.
    return messages && messages->GetValue(name, value) ? value : -1;
}

int32_t PsDocRecordSource::ModuleIdOf(std::string_view name) const {
    // The map is keyed by id, so a name has to be searched for entry by entry. Case is ignored,
    // and if several modules share a name, the first one in map order wins.
    for (const auto& [id, moduleName] : doc_.Engine().moduleNames) {
        if (EqualsNoCase(moduleName, name))
            return id;
    }
    return -1;
}

int32_t PsDocRecordSource::HiddenModuleId() const {
    return doc_.BchsModuleId();
}

bool PsDocRecordSource::FieldLayout(std::string_view typeName, std::string_view path, int32_t& offset,
                                    int32_t& size) const {
    const TargetTypeDB& db = doc_.Engine().primaryDb;
    // Kind 0 is tried before kind 1, so a field found under both takes its layout from kind 0. The
    // offset and the field must come from the same kind, and the outputs are written only once
    // both are known.
    for (int kind = 0; kind < 2; ++kind) {
        FieldFormat field;
        const int32_t at = db.GetFieldOffset(path, typeName, kind);
        if (at < 0 || !db.FindFieldByPath(path, typeName, field, kind))
            continue;
        offset = at;
        size = field.byteSize;
        return true;
    }
    return false;
}

std::string PsDocRecordSource::LocalParamTypeName(int32_t messageId) const {
    const FieldFormat* type = doc_.Engine().primaryDb.Messages().GetLocalParamType(messageId);
    // An empty string means the message has no local parameter type; PsFindMatcher::MatchElement
    // treats that as no match.
    return type ? type->typeName : std::string();
}

// ---------------------------------------------------------------- time maps

int PsDocRecordSource::TimeMapCount(int group) const {
    ALockGuard lock(doc_.RecordLock());
    return doc_.Hub().GetL1DB().TimeMapCount(group);
}

uint32_t PsDocRecordSource::MapFrame(int group, int sim, uint32_t stamp, FileTime time) const {
    ALockGuard lock(doc_.RecordLock());
    return doc_.Hub().GetL1DB().MapFrame(group, sim, stamp, time);
}

int64_t PsDocRecordSource::PsRecordAtTime(FileTime time) const {
    // The floor of the time in the PS store's local-time index (its times
    // rise with the record numbers).
    const SegmentedArray<KeyValue64>& map = doc_.Hub().GetPsDB().LocalTimeMap();
    // The search covers only the entries that both counts include.
    const int64_t n = std::min<int64_t>(map.TableCount(), map.Count());
    int64_t lo = 0, hi = n - 1, found = -1;
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        // An equal time is accepted and the search goes on to the right, so the last of several
        // equal times wins. With times 10, 20, 20, 30 and a search for 20, entry 1 is found first,
        // then entry 2, and entry 3 is rejected.
        if (map.At(mid).value <= time) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    // A time before the first entry, or an empty map, gives record 0.
    return found < 0 ? 0 : map.At(found).key;
}

std::vector<PsBootSegment> PsDocRecordSource::BootSegments() const {
    std::vector<PsBootSegment> segments;
    ALockGuard lock(doc_.RecordLock());
    // Only the first map of group 1 supplies the segments. Both it and its segment starts are
    // references into the layer-1 database, so the record lock is kept until the loop is done.
    const std::vector<L1TimeMap>& maps = doc_.Hub().GetL1DB().TimeMaps(1);
    if (maps.empty())
        return segments;
    const SegmentedArray<KeyValue64>& starts = maps.front().SegmentStarts();
    for (int64_t i = 0; i < starts.Count(); ++i) {
        PsBootSegment s;
        s.startTime = starts.At(i).value;
        // This is the last record at or before the start, not the first one after it: with records
        // at 10, 20 and 30, a segment starting at 25 gets the record at 20.
        s.firstRecord = PsRecordAtTime(s.startTime);
        segments.push_back(s);
    }
    return segments;
}

// ---------------------------------------------------------------- hooks

void BindPsDocumentHooks(PsViewContext& context, CLumbrixDoc& doc) {
    PsViewHooks& h = context.Hooks();
    // The hooks capture this plain pointer, so the document must outlive every use of them. Nearly
    // all of them ask the document at the time of the call, so they follow its current state.
    CLumbrixDoc* d = &doc;
    h.loggingState = [d] { return d->Host().LoggingState(); };
    h.readOnly = [d] { return d->IsReadOnly(); };
    h.frameStoredLog = [d] { return d->Container().FrameStored(); };
    h.logAtLeast33 = [d] { return d->IsLogVersionAtLeast33() != 0; };
    h.autoScroll = [d](int32_t key) {
        ALockGuard lock(d->RecordLock());
        return d->PsModules().GetAutoScroll(key);
    };
    h.toggleAutoScroll = [d](int32_t key) {
        ALockGuard lock(d->RecordLock());
        d->PsModules().ToggleAutoScroll(key);
    };
    h.markModified = [d] { d->SetModifiedFlag(true); };
    // The typed "start" / "stop" debug dump only where the profile allows it.
    h.debugDumpKeys = [] { return GetProfileInt(kPsDebugDumpSection, kPsDebugDumpKey, 0) != 0; };
    h.reportInfoText = [d](const std::string& text) {
        InfoText info;
        // The system time is converted to local time before it is stored in the record.
        info.time = FileTimeToLocalFileTime(GetSystemTimeAsFileTime());
        info.text = text;
        d->Hub().AddInfoRecord(LoggingDB::kInfoRecord, std::move(info));
    };
    h.adjustLocalTime = [d](int64_t offset) { d->AdjustLocalTime(offset); };
    h.saveRangeAsLmg = [d](int64_t first, int64_t last, FileTime start, FileTime end) {
        return d->SaveRangeAsLmg(CLumbrixDoc::kSelectPs, first, last, start, end);
    };
    h.saveSelectedAsLmg = [d](const std::vector<int32_t>& records) {
        // The empty path is what sets this hook apart from saveRecordsAsLmgTo, which passes the
        // caller's path to the same function.
        return d->SaveSelectedAsLmg(CLumbrixDoc::kSelectPs, records, std::string());
    };
    h.engine = [d]() -> const LumbrixTran* { return &d->Engine(); };
    h.saveRecordsAsLmgTo = [d](const std::vector<int32_t>& records, const std::string& path) {
        return d->SaveSelectedAsLmg(CLumbrixDoc::kSelectPs, records, path);
    };
    h.addTempFile = [d](const std::string& path) {
        std::vector<std::string>& files = d->TempFiles();
        // A path already in the list is not added again, so repeated saves to one file leave a
        // single entry.
        if (std::find(files.begin(), files.end(), path) == files.end())
            files.push_back(path);
    };
}
