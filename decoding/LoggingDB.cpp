/*
 * Routes decoded records by kind into the stores and, for some PS kinds, on to decoders and
 * windows. AddRecord takes over a heap record, while the typed Add calls work on the caller's
 * object; PS records from either path meet in RoutePs. The layer-1, system-trace and PS stores
 * share one FILE, one end-of-file mark and one lock, so SetLog binds them together. Two further
 * locks cover the decoders and the window slots. Index blocks are written and read in a fixed
 * order: layer-1, system-trace, PS, then the first information store.
 */
#include "LoggingDB.h"

#include <algorithm>
#include <utility>

#include "LogFormatVersion.h"
#include "OptionalLock.h"
#include "RecordIndexFormat.h"

LoggingDB::LoggingDB() = default;

LoggingDB::~LoggingDB() = default;

void LoggingDB::SetLog(FILE* file, BlockCacheFile* frameFile, ACriticalSection* lock) {
    // Records may be arriving (a save during a capture moves the stores to
    // the next segment): the stores' bindings change under their lock, the
    // one they had and the one they get.
    OptionalLockGuard previous(l1_.CriticalSection());
    // Null when the lock stays the same, so one lock is not taken twice. Moving from lock A to
    // lock B holds both until every store is rebound.
    OptionalLockGuard next(lock != l1_.CriticalSection() ? lock : nullptr);
    for (TraceDB* db :
         {static_cast<TraceDB*>(&l1_), static_cast<TraceDB*>(&sys_), static_cast<TraceDB*>(&ps_)}) {
        db->ShareFileEnd(&fileEnd_);
        db->SetFile(file);
        db->SetFrameReader(frameFile);
        db->SetCriticalSection(lock);
    }
    asm_.SetCriticalSection(lock);
}

void LoggingDB::SetIndexMap(int64_t mapPosition) {
    // Read once so that the three slot positions are computed for the same format version.
    const LogVersion version = LogFormatVersion();
    l1_.SetIndexSlot(IndexMapSlotPosition(mapPosition, kL1IndexSlot, version));
    sys_.SetIndexSlot(IndexMapSlotPosition(mapPosition, kSysIndexSlot, version));
    ps_.SetIndexSlot(IndexMapSlotPosition(mapPosition, kPsIndexSlot, version));
}

void LoggingDB::SetRedecoders(PsFrameRedecoder* ps, L1FrameRedecoder* l1,
                              const BusMonitorRedecoder* busMonitor) {
    sys_.SetRedecoder(ps);
    ps_.SetRedecoder(ps);
    l1_.SetRedecoder(l1);
    asm_.SetRedecoder(busMonitor);
}

void LoggingDB::AddEmDecoder(EmPrimitiveDecoder* decoder) {
    // A null decoder is ignored, but duplicates are not: one added twice sees each record twice
    // and needs two removals.
    if (!decoder)
        return;
    ALockGuard guard(decoderLock_);
    emDecoders_.push_back(decoder);
}

bool LoggingDB::RemoveEmDecoder(EmPrimitiveDecoder* decoder) {
    // Waits for a dispatch in progress, since RoutePs holds this lock while it walks the list.
    ALockGuard guard(decoderLock_);
    const auto it = std::find(emDecoders_.begin(), emDecoders_.end(), decoder);
    if (it == emDecoders_.end())
        return false;
    emDecoders_.erase(it);
    return true;
}

void LoggingDB::ClearEmDecoders() {
    ALockGuard guard(decoderLock_);
    emDecoders_.clear();
}

void LoggingDB::SetWiFiDecoder(std::unique_ptr<WiFiRecordDecoder> decoder) {
    // Declared outside the locked block, so the replaced decoder is destroyed after decoderLock_
    // is released.
    std::unique_ptr<WiFiRecordDecoder> old;
    {
        ALockGuard guard(decoderLock_);
        old = std::exchange(wifi_, std::move(decoder));
    }
}

ReceiverRef LoggingDB::Window(const ReceiverRef& slot) const {
    // The copy is made under the lock and keeps its own reference, so a later SetWindow cannot
    // change the one being posted to.
    ALockGuard guard(windowLock_);
    return slot;
}

void LoggingDB::SetWindow(ReceiverRef& slot, ReceiverRef window) {
    ALockGuard guard(windowLock_);
    slot = std::move(window);
}

void LoggingDB::SetSimWindow(ReceiverRef window) {
    SetWindow(simWindow_, std::move(window));
}

void LoggingDB::SetExceptionWindow(ReceiverRef window) {
    SetWindow(exceptionWindow_, std::move(window));
}

void LoggingDB::SetStatisticWindow(ReceiverRef window) {
    SetWindow(statisticWindow_, std::move(window));
}

// ---------------------------------------------------------------------------
// Records

bool LoggingDB::AddRecord(int kind, void* record) {
    // Checked before any cast or ownership change: on false the caller must still free the record.
    if (kind < kL1Record || kind > kAsmRecord)
        return false;
    if (!record)
        return true;
    switch (kind) {
    case kL1Record: {
        std::unique_ptr<L1_Trace> owned(static_cast<L1_Trace*>(record));
        AddL1Record(*owned);
        break;
    }
    case kSysRecord: {
        std::unique_ptr<SYS_Trace> owned(static_cast<SYS_Trace*>(record));
        AddSysRecord(*owned);
        break;
    }
    case kPsRecord:
        AddPsRecord(std::unique_ptr<PS_Trc_Prim>(static_cast<PS_Trc_Prim*>(record)));
        break;
    case kInfoRecord:
    case kSecondInfoRecord: {
        std::unique_ptr<InfoText> owned(static_cast<InfoText*>(record));
        AddInfoRecord(kind, std::move(*owned));
        break;
    }
    case kAsmRecord: {
        std::unique_ptr<ASMTrace> owned(static_cast<ASMTrace*>(record));
        AddAsmRecord(*owned);
        break;
    }
    }
    // True means the record was taken over, not that it was stored; the stores' own results are
    // dropped.
    return true;
}

void LoggingDB::AddL1Record(L1_Trace& record) {
    l1_.AddRecord(record);
}

void LoggingDB::AddSysRecord(SYS_Trace& record) {
    sys_.AddRecord(record);
}

void LoggingDB::AddPsRecord(PS_Trc_Prim& record) {
    RoutePs(record, nullptr);
}

void LoggingDB::AddPsRecord(std::unique_ptr<PS_Trc_Prim> record) {
    if (!record)
        return;
    // Bound before the move: the pointer changes hands but the object stays where it is, so r
    // remains valid inside RoutePs.
    PS_Trc_Prim& r = *record;
    RoutePs(r, std::move(record));
}

bool LoggingDB::AddInfoRecord(int kind, InfoText record) {
    if (kind == kInfoRecord)
        info_.Add(std::move(record));
    else if (kind == kSecondInfoRecord)
        secondInfo_.Add(std::move(record));
    else
        return false;
    return true;
}

void LoggingDB::AddAsmRecord(const ASMTrace& record) {
    asm_.AddRecord(record);
}

void LoggingDB::HandOver(const ReceiverRef& slot, uint32_t message, const PS_Trc_Prim& record,
                         std::unique_ptr<PS_Trc_Prim>& owned) {
    const ReceiverRef window = Window(slot);
    if (!window)
        return;
    // Releasing empties owned, and the receiver may free the record at once, so record must not be
    // touched after the post. Without owned, the caller keeps its object and the window gets a
    // copy.
    PS_Trc_Prim* handed = owned ? owned.release() : new PS_Trc_Prim(record);
    // A window gone before delivery: the sink frees the record.
    PostMessageTo(window, message, 0, 0, OwnedPayload::Own(handed));
}

void LoggingDB::RoutePs(PS_Trc_Prim& record, std::unique_ptr<PS_Trc_Prim> owned) {
    switch (record.kind) {
    case kPsEmPrimitive: {
        {
            // Held for the whole loop, so a decoder must not add or remove decoders from Dispatch.
            // It is released before the record is stored, which keeps this lock and the store's
            // from nesting here.
            ALockGuard guard(decoderLock_);
            for (EmPrimitiveDecoder* decoder : emDecoders_)
                decoder->Dispatch(record);
        }
        ps_.AddRecord(record);
        break;
    }
    case kPsSimData:
        // Without a SIM window nothing is kept: an owned record is freed when RoutePs returns.
        HandOver(simWindow_, UM_SIM_CNF, record, owned);
        break;
    case kPsException:
        // Storing comes before the handover, because afterwards the record may belong to the
        // window.
        ps_.AddRecord(record);
        HandOver(exceptionWindow_, UM_EXCEPTION_RECORD, record, owned);
        break;
    case kPsStatistics:
    case kPsStackStatistics:
        ps_.AddRecord(record);
        HandOver(statisticWindow_, UM_STATISTIC_RECORD, record, owned);
        break;
    default: {
        {
            ALockGuard guard(decoderLock_);
            if (wifi_)
                wifi_->HandleRecord(record);
        }
        ps_.AddRecord(record);
        break;
    }
    }
}

// ---------------------------------------------------------------------------
// State

void LoggingDB::SetLoggingMode(int mode) {
    sys_.SetLoggingMode(mode);
    ps_.SetLoggingMode(mode);
    l1_.SetLoggingMode(mode);
    info_.SetLoggingMode(mode);
}

void LoggingDB::Reset() {
    l1_.Clear();
    sys_.Clear();
    ps_.Clear();
    info_.Clear();
    secondInfo_.Clear();
    asm_.Clear();
    ALockGuard guard(decoderLock_);
    if (wifi_)
        wifi_->Reset();
}

int64_t LoggingDB::GetRecordCount() const {
    return l1_.GetCount() + ps_.GetCount() + sys_.GetCount();
}

int64_t LoggingDB::ReadIndexCount() {
    return l1_.ReadIndexCount() + ps_.ReadIndexCount() + sys_.ReadIndexCount();
}

int64_t LoggingDB::GetSaveSize() const {
    return l1_.IndexSaveSize() + ps_.IndexSaveSize() + sys_.IndexSaveSize() + info_.SaveSize();
}

bool LoggingDB::HasUnsavedRecords() const {
    return l1_.HasUnsavedRecords() || sys_.HasUnsavedRecords() || ps_.HasUnsavedRecords() ||
           info_.GetCount() > info_.SavedForIndex();
}

int64_t LoggingDB::GetMemorySize() const {
    // The second information store and the bus-monitor store are not counted. 100 texts in the
    // first information store add 4,000 bytes.
    return sys_.GetMemorySize() + ps_.GetMemorySize() + l1_.GetMemorySize() +
           kInfoRecordMemory * info_.GetCount();
}

bool LoggingDB::SaveIndexes(FILE* f, const TraceDB::PreparedIndex* prepared) {
    if (!f)
        return false;
    // Each is called whatever the others gave.
    const bool l1 = l1_.SaveIndexIncrement(f, prepared ? &prepared[0] : nullptr);
    const bool sys = sys_.SaveIndexIncrement(f, prepared ? &prepared[1] : nullptr);
    const bool ps = ps_.SaveIndexIncrement(f, prepared ? &prepared[2] : nullptr);
    const bool info = info_.SaveIncrement(f);
    return l1 && sys && ps && info;
}

bool LoggingDB::LoadIndexes(FILE* f) {
    if (!f)
        return false;
    // A failed layer-1 or system-trace load does not stop the later stores from loading; it only
    // makes the result false.
    const bool l1 = l1_.LoadIndex(f);
    const bool sys = sys_.LoadIndex(f);
    const bool ps = ps_.LoadIndex(f);
    const bool info = ps && info_.Load(f);
    return l1 && sys && ps && info;
}

bool LoggingDB::SaveToLog(FILE* f, int64_t slotPosition, std::set<uint32_t>* modules) {
    if (!f)
        return false;
    bool ok = l1_.CopyRecordsToFile(f);
    // The call stands left of && so that it runs even after an earlier failure; ok only collects
    // the results.
    ok = sys_.CopyRecordsToFile(f) && ok;
    ok = ps_.CopyRecordsToFile(f, modules) && ok;
    ok = l1_.SaveIndex(f, slotPosition) && ok;
    // Slots are 8 bytes apart here: slotPosition 100 gives 100, 108 and 116.
    ok = sys_.SaveIndex(f, slotPosition + 8) && ok;
    ok = ps_.SaveIndex(f, slotPosition + 16) && ok;
    ok = info_.Save(f) && ok;
    return ok;
}

LoggingDB::WriteMarks LoggingDB::GetWriteMarks() const {
    return WriteMarks{l1_.GetWriteMarks(), sys_.GetWriteMarks(), ps_.GetWriteMarks(), info_.GetWriteMarks()};
}

void LoggingDB::RewindWriteMarks(const WriteMarks& marks) {
    l1_.RewindWriteMarks(marks.l1);
    sys_.RewindWriteMarks(marks.sys);
    ps_.RewindWriteMarks(marks.ps);
    info_.RewindWriteMarks(marks.info);
}

ACriticalSection* LoggingDB::StoreLock() const {
    // The layer-1 store's lock stands for all three, since SetLog gives them the same one.
    return l1_.CriticalSection();
}

bool LoggingDB::SaveLocalTimeMap(FILE* f) {
    if (!f)
        return false;
    OptionalLockGuard guard(StoreLock());
    // The table order is the section's layout and must match the list in LoadLocalTimeMap.
    return WriteLocalTimeSection(f, {&l1_.LocalTimeMap(), &sys_.LocalTimeMap(), &ps_.LocalTimeMap(),
                                     &l1_.FrameByIndex(), &l1_.TargetTimeByIndex()});
}

bool LoggingDB::LoadLocalTimeMap(FILE* f) {
    if (!f)
        return false;
    OptionalLockGuard guard(StoreLock());
    return ReadLocalTimeSection(f, {&l1_.MutableLocalTimeMap(), &sys_.MutableLocalTimeMap(),
                                    &ps_.MutableLocalTimeMap(), &l1_.MutableFrameByIndex(),
                                    &l1_.MutableTargetTimeByIndex()});
}

void LoggingDB::AdjustLocalTime(int64_t offset) {
    for (TraceDB* db :
         {static_cast<TraceDB*>(&l1_), static_cast<TraceDB*>(&sys_), static_cast<TraceDB*>(&ps_)}) {
        db->AdjustLocalTimes(offset);
        OptionalLockGuard guard(db->CriticalSection());
        // Reset rather than Clear: Clear would also empty the layer-1 frame tables, which records
        // need when they are decoded again.
        db->Reset();
    }
}
