/*
 * Adapts a document's layer-1 and system-trace stores to the record sources that their list views
 * read. Each source object builds its store adapter first, then hands it to the view source with
 * the document's index maps, record lock and text context; RefreshContext builds that context anew
 * and sets it. The system-trace adapter also answers frame mapping, which it takes from the
 * layer-1 store's time maps.
 */
#include "DocumentTraceSources.h"

#include "L1RecordText.h"
#include "L1_TraceDB.h"
#include "LumbrixDoc.h"
#include "SYS_TraceDB.h"
#include "TargetCapability.h"

int64_t DocL1TraceStore::RecordCount() {
    return db_.GetCount();
}

bool DocL1TraceStore::ReadRecord(int64_t index, L1_Trace& out) {
    return db_.GetRecord(index, out, false);
}

bool DocL1TraceStore::RecordNote(int64_t index, std::string& out) {
    return db_.GetRecordNote(index, out);
}

bool DocL1TraceStore::TextMatches(int64_t index, const std::string& text, bool caseSensitive) {
    return db_.MatchRecordText(text, index, caseSensitive, nullptr, {}) >= 0;
}

// Fills held[0] to held[count - 1] in step with records, taking the lock once for the whole batch.
// The vector grows but does not shrink here, so entries past count may be left from an earlier
// call.
void DocL1TraceStore::ReadRecords(const int64_t* records, size_t count, std::vector<HeldRecord>& held) {
    ACriticalSection* const lock = db_.CriticalSection();
    // With no lock to hold over the batch, the base class does the reading.
    if (!lock) {
        L1TraceStore::ReadRecords(records, count, held);
        return;
    }
    if (held.size() < count)
        held.resize(count);
    // The records in blocks, and their notes, under one take of the lock.
    thread_local std::vector<uint8_t> threadOk;
    std::vector<uint8_t>& ok = threadOk;
    // Zeroed first, so a slot that GetRecords does not mark counts as unread.
    ok.assign(count, 0);
    ALockGuard guard(lock);
    db_.GetRecords(records, count, [&held](size_t i) -> L1_Trace& { return held[i].record; }, ok.data());
    for (size_t i = 0; i < count; ++i) {
        HeldRecord& h = held[i];
        h.note.clear();
        h.noted = false;
        h.read = ok[i] != 0;
        if (!h.read)
            continue;
        try {
            h.noted = RecordNote(records[i], h.note);
        } catch (...) {
            // A record whose note throws is treated as unread, so HeldRecordText gives it an empty
            // text.
            h.read = false;
        }
    }
}

bool DocL1TraceStore::HeldRecordText(const HeldRecord& held, std::string& out) {
    if (held.read)
        L1RecordTextOf(held.record, held.noted ? &held.note : nullptr, out);
    else
        out.clear();
    return true;
}

int64_t DocSysTraceStore::RecordCount() {
    return db_.GetCount();
}

bool DocSysTraceStore::ReadRecord(int64_t index, SYS_Trace& out) {
    return db_.GetRecord(index, out, false);
}

bool DocSysTraceStore::TextMatches(int64_t index, const std::string& text, bool caseSensitive) {
    return db_.MatchRecordText(text, index, caseSensitive, nullptr, {}) >= 0;
}

int DocSysTraceStore::TimeMapCount(int group) const {
    return l1_.TimeMapCount(group);
}

uint32_t DocSysTraceStore::MapFrame(int group, int sim, uint32_t key, FileTime time) const {
    return l1_.MapFrame(group, sim, key, time);
}

namespace {

L1TraceTextContext L1ContextOf(CLumbrixDoc& doc) {
    return L1TraceTextContext::FromTarget(TargetCapability::Global(), doc.Engine().filterSet.l1Modules);
}

SysTraceTextContext SysContextOf(const SysFrameListSettings& frames, const SysFrameMaps* maps) {
    SysTraceTextContext c;
    c.perSimTimeMaps = TargetCapability::Global().IsSupported(TargetCapability::kPsNoFn);
    c.frames = frames;
    c.maps = maps;
    return c;
}

} // namespace

DocumentL1Source::DocumentL1Source(CLumbrixDoc& doc, TraceFilterServices* filters)
    : doc_(doc), store_(doc.Hub().GetL1DB()),
      source_(store_, doc.L1ViewIndexes(), doc.RecordLock(), L1ContextOf(doc), filters) {}

void DocumentL1Source::RefreshContext() {
    source_.SetContext(L1ContextOf(doc_));
}

// store_ is passed on twice: as the record store and, by address inside the context, as the frame
// maps. It must therefore be declared before source_ and stay at the same address.
DocumentSysSource::DocumentSysSource(CLumbrixDoc& doc, const SysFrameListSettings& frames,
                                     TraceFilterServices* filters)
    : doc_(doc), store_(doc.Hub().GetSysDB(), doc.Hub().GetL1DB()),
      source_(store_, doc.SysViewIndexes(), doc.RecordLock(), SysContextOf(frames, &store_), filters) {}

void DocumentSysSource::RefreshContext(const SysFrameListSettings& frames) {
    source_.SetContext(SysContextOf(frames, &store_));
}
