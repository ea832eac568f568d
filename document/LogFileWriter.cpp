/*
 * Builds a new stored-record log from chosen records of a source capture. BeginStoredRecordLog
 * lays down everything up to an empty index map; the copy methods then read the source stores and
 * hand each record to an Append method, which stores it through the writer's own hub and notes it
 * in the side tables. Finish writes the indexes and tables behind the records and closes the
 * segment. A failed store is remembered in appendFailed_, which stops the copying and makes Finish
 * fail. Copying ends in Finish, which closes the file, so a writer serves for one copy, and
 * callbacks and time tables must be set before it. A file that is not finished is deleted.
 */
#include "LogFileWriter.h"

#include <algorithm>
#include <climits>

#include "LogDatabaseBlock.h"
#include "LogFormatVersion.h"
#include "LumbrixTran.h"
#include "RecordIndexFormat.h"
#include "TableBlockIo.h"
#include "TargetCapability.h"

namespace {

// The layout of a written log: 8-byte index-map slots.
constexpr LogVersion kWrittenLayout{4, 0};

// A zero slot stands for a position not yet known, and FindIndexSlotOutsideFile passes over it, so
// an unfilled map is not taken for a damaged one.
bool WriteZeroIndexMap(FILE* f) {
    const uint8_t zeros[8 * kIndexMapSlotCount] = {}; // the slots of kWrittenLayout
    return std::fwrite(zeros, 1, sizeof zeros, f) == sizeof zeros;
}

// The layout the written file has, while its index blocks and tables are
// written (the stores take their layout from the process-wide version, which
// is the opened log's while its records are read).
class CurrentLayoutScope {
public:
    // The destructor puts the old version back on each way out of Finish, early failures included.
    // Until then the whole process sees 4.0, so records of an older log must not be read while the
    // scope lives.
    CurrentLayoutScope() : saved_(LogFormatVersion()) { SetLogFormatVersion(4, 0); }
    ~CurrentLayoutScope() { SetLogFormatVersion(saved_.majorVersion, saved_.minorVersion); }
    CurrentLayoutScope(const CurrentLayoutScope&) = delete;
    CurrentLayoutScope& operator=(const CurrentLayoutScope&) = delete;

private:
    LogVersion saved_;
};

// The PS module table takes a plain function as its progress callback: this
// one steps the writer's progress while the table is written.
thread_local const std::function<void()>* g_moduleTableStep = nullptr;
void StepModuleTableProgress() {
    // Both levels can be empty: the pointer is null outside the Save call in Finish, and a writer
    // without callbacks has an empty step_.
    if (g_moduleTableStep && *g_moduleTableStep)
        (*g_moduleTableStep)();
}

// Record types of the layer-1 trace that carry a time of their own.
constexpr bool IsTimedL1Type(int32_t type) {
    // Types below 3, above 36, and 4 and 21 count as untimed, so CopyL1Range does not compare
    // their time with the window.
    return type == 3 || (type >= 5 && type <= 20) || (type >= 22 && type <= 36);
}

// The trace class of the air messages.
constexpr uint8_t kAirMessageTraceClass = 15;
// Kinds the chart shows: the primitives.
constexpr bool IsChartKind(int32_t kind) {
    return kind == kPsPrimitive || kind == kPsEmPrimitive || kind == kPsException || kind == kPsStatistics;
}

} // namespace

// ---------------------------------------------------------------------------
// Container chunks

FILE* BeginStoredRecordLog(const std::string& path, LumbrixTran& engine, LoggingDB& hub,
                           const LogContainerHost& host, int64_t* indexMap, StoredLogStartFailure* why) {
    // Once the file has been created, a failure closes what is open and deletes the partial file.
    // A Create failure deletes nothing, because this call never opened what may stand at path.
    auto fail = [&](StoredLogStartFailure failure, FILE* open) -> FILE* {
        if (open)
            std::fclose(open);
        if (failure != StoredLogStartFailure::Create)
            std::remove(path.c_str());
        if (why)
            *why = failure;
        return nullptr;
    };
    if (why)
        *why = StoredLogStartFailure::None;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return fail(StoredLogStartFailure::Create, nullptr);
    bool ok = WriteDatabaseBlock(out, engine);
    // ok stands last in this line and the next so that the flush and the close run even after a
    // failed write. Buffered data may fail only at this point, so both results count.
    ok = std::fflush(out) == 0 && std::ferror(out) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (!ok)
        return fail(StoredLogStartFailure::Database, nullptr);
    // Mode rb+ keeps the database block and allows writing in place, which filling the index map
    // slots needs later. Mode wb would empty the file, and an append mode would send each write to
    // the end.
    FILE* f = std::fopen(path.c_str(), "rb+");
    if (!f)
        return fail(StoredLogStartFailure::Reopen, nullptr);
    if (fseeko(f, 0, SEEK_END) != 0)
        return fail(StoredLogStartFailure::Reopen, f);
    // A scratch container writes the header and the extension table: the
    // positions it notes are its own, never those of the caller's log.
    LogFileContainer scratch(engine, hub, nullptr);
    scratch.host = host;
    scratch.host.showMessage = nullptr;
    if (!scratch.WriteLogHeader(f, false) || !scratch.WriteExtensionTable(f))
        return fail(StoredLogStartFailure::Header, f);
    const int64_t map = ftello(f);
    // The map lies behind the database block and the header, so position 0 cannot be right. The
    // caller's indexMap is set only after the zero map is written and flushed.
    if (map <= 0 || !WriteZeroIndexMap(f) || std::fflush(f) != 0)
        return fail(StoredLogStartFailure::Header, f);
    *indexMap = map;
    return f;
}

// Appends the mode byte, links the current index map to the position behind it and puts a new
// empty map there. If the mode byte lands at 4999, end is 5000: slot 3 of the map at indexMap
// receives 5000, and the zero map fills bytes 5000 to 5031. The end must be taken before the seek
// back to the slot, and the second seek keeps the zero map from overwriting what follows that
// slot.
bool EndStoredRecordSegment(FILE* f, int64_t indexMap, uint8_t mode) {
    if (!f || fseeko(f, 0, SEEK_END) != 0 || std::fwrite(&mode, 1, 1, f) != 1)
        return false;
    const int64_t end = ftello(f);
    return end > 0 &&
           fseeko(f, IndexMapSlotPosition(indexMap, kNextIndexMapSlot, kWrittenLayout), SEEK_SET) == 0 &&
           WriteLe64(f, static_cast<uint64_t>(end)) && fseeko(f, end, SEEK_SET) == 0 &&
           WriteZeroIndexMap(f) && std::fflush(f) == 0;
}

// ---------------------------------------------------------------------------
// The selection writer

LogFileWriter::LogFileWriter(const std::string& path, LumbrixTran* engine, int loggingMode,
                             const PSModuleTable& psModules, std::vector<int32_t> l1Numbers,
                             std::vector<int32_t> psNumbers, const LogContainerHost& host)
    : path_(path), engine_(engine), l1Numbers_(std::move(l1Numbers)), psNumbers_(std::move(psNumbers)),
      mode_(static_cast<uint8_t>(loggingMode)) {
    psModules_.AssignKeys(psModules);
    // InSet searches these lists with binary_search, which needs them in ascending order.
    std::sort(l1Numbers_.begin(), l1Numbers_.end());
    std::sort(psNumbers_.begin(), psNumbers_.end());
    if (!engine_) {
        error_ = kNoDatabase;
        return;
    }
    StoredLogStartFailure why;
    file_ = BeginStoredRecordLog(path, *engine_, hub_, host, &indexMap_, &why);
    // While file_ is null the copy methods return false at once and the destructor deletes
    // nothing, so a file that could not be opened for writing is left alone.
    if (!file_) {
        error_ = why == StoredLogStartFailure::Create ? kOpenFailed : LogFileContainer::kSaveDatabaseFailed;
        return;
    }
    // Record mode whatever the capture stores: each store appends the
    // record's stored form to the end of the file.
    hub_.SetLog(file_, nullptr, &lock_);
    // Each store gets the file position of its own slot in the zero map, ahead of the SaveIndexes
    // call in Finish.
    hub_.GetL1DB().SetIndexSlot(IndexMapSlotPosition(indexMap_, kL1IndexSlot, kWrittenLayout));
    hub_.GetSysDB().SetIndexSlot(IndexMapSlotPosition(indexMap_, kSysIndexSlot, kWrittenLayout));
    hub_.GetPsDB().SetIndexSlot(IndexMapSlotPosition(indexMap_, kPsIndexSlot, kWrittenLayout));
}

LogFileWriter::~LogFileWriter() {
    // A file never finished would not open as a log.
    if (!file_)
        return;
    CloseFile();
    std::remove(path_.c_str());
}

void LogFileWriter::SetProgressCallbacks(BeginProgressFn begin, StepProgressFn step) {
    begin_ = std::move(begin);
    step_ = std::move(step);
}

void LogFileWriter::InitTimeTables(int group1Count, int group2Count) {
    if (file_)
        hub_.GetL1DB().InitTimeMaps(group1Count, group2Count);
}

bool LogFileWriter::CloseFile() {
    if (!file_)
        return true;
    // The hub lets go of the stream before it is closed, so it is not left with a dead FILE
    // pointer. file_ is cleared even when fclose fails, since the stream may not be used or closed
    // again after that.
    hub_.SetLog(nullptr, nullptr, &lock_);
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}

// The result is false in every case, so a caller can return it directly. The file is closed before
// it is removed because some platforms refuse to delete an open file.
bool LogFileWriter::Fail(const std::string& text) {
    error_ = text;
    CloseFile();
    // A half-written log would open with records or tables missing.
    std::remove(path_.c_str());
    return false;
}

bool LogFileWriter::InSet(const std::vector<int32_t>& set, int64_t number) {
    // An empty set means no restriction: it admits number 5, while a set of 3 and 9 rejects it.
    return set.empty() || std::binary_search(set.begin(), set.end(), static_cast<int32_t>(number));
}

int64_t LogFileWriter::CountOf(LoggingDB& source, int type) {
    switch (type) {
    case kL1:
        return source.GetL1DB().GetCount();
    case kSys:
        return source.GetSysDB().GetCount();
    case kPs:
        return source.GetPsDB().GetCount();
    case kError:
        return source.GetInfoDB().GetCount();
    }
    return 0;
}

void LogFileWriter::BeginCopyStage(const char* text, int64_t candidates) {
    if (!begin_)
        return;
    // The callback receives the address of a local copy, so changing the step has no effect on the
    // copy loops, which go by kCopyStep.
    int64_t step = kCopyStep;
    begin_(candidates, &step, text, false);
}

// ------------------------------------------------------------------- appends

void LogFileWriter::AppendL1(const L1_Trace& record) {
    L1_TraceDB& db = hub_.GetL1DB();
    // Taken before the store, the count is the number the record gets in the new file, which can
    // differ from its number in the source.
    const int64_t n = db.GetCount();
    if (!db.StoreRecord(record, true)) {
        appendFailed_ = true;
        return;
    }
    // The record's first word is its frame: one entry per frame.
    recordIndexes_.Append(static_cast<int32_t>(record.frame), static_cast<int32_t>(n));
}

void LogFileWriter::AppendSys(const SYS_Trace& record) {
    if (!hub_.GetSysDB().StoreRecord(record, true))
        appendFailed_ = true;
}

void LogFileWriter::AppendPs(const PS_Trc_Prim& record) {
    PS_Trc_PrimDB& db = hub_.GetPsDB();
    const int32_t n = static_cast<int32_t>(db.GetCount());
    if (!db.StoreRecord(record, true)) {
        appendFailed_ = true;
        return;
    }
    // One record can enter several lists. A trace record of the air message class from module 7 is
    // noted under kAirMessageKey, kIntegratedKey and 7, each time with its number in the new file.
    if (IsPsTraceKind(record.kind) && record.traceClass == kAirMessageTraceClass)
        psModules_.AddMessage(PSModuleTable::kAirMessageKey, n);
    psModules_.AddMessage(PSModuleTable::kIntegratedKey, n);
    // A record without a source module (-1) is counted in -1 only once.
    const int32_t sourceKey = static_cast<int32_t>(record.srcModId);
    if (sourceKey != PSModuleTable::kIntegratedKey)
        psModules_.AddMessage(sourceKey, n);
    if (IsChartKind(record.kind))
        mscIndex_.AddEntry(n, static_cast<int32_t>(record.srcModId), static_cast<int32_t>(record.destModId));
}

void LogFileWriter::AppendInfo(const InfoText& record) {
    // Insert keeps the record's own time.
    hub_.GetInfoDB().Insert(record);
}

// -------------------------------------------------------------------- copies

bool LogFileWriter::CopyListed(LoggingDB& source, int type, const std::vector<int32_t>& numbers) {
    if (!file_)
        return false;
    // The texts are picked by type, so they must stand in the order of the type constants from kL1
    // to kError.
    static constexpr const char* kTexts[] = {"Reading messages ...", "Reading SYS trace messages ...",
                                             "Reading PS trace/primitive messages ...",
                                             "Reading error messages ..."};
    // A type outside this range copies nothing, yet Finish still runs and completes a log without
    // records.
    if (type >= kL1 && type <= kError) {
        BeginCopyStage(kTexts[type], static_cast<int64_t>(numbers.size()));
        StepCounter step(&step_, kCopyStep);
        const int64_t count = CountOf(source, type);
        L1_Trace l1;
        SYS_Trace sys;
        PS_Trc_Prim ps;
        InfoText info;
        for (const int32_t number : numbers) {
            // The list ends at the first number past the store.
            if (number >= count || appendFailed_)
                break;
            switch (type) {
            case kL1:
                // A record that cannot be read is passed over and the copy goes on; only a failed
                // store sets appendFailed_.
                if (source.GetL1DB().GetRecord(number, l1, false))
                    AppendL1(l1);
                break;
            case kSys:
                if (source.GetSysDB().GetRecord(number, sys, false))
                    AppendSys(sys);
                break;
            case kPs:
                if (source.GetPsDB().GetRecord(number, ps, false))
                    AppendPs(ps);
                break;
            case kError:
                if (source.GetInfoDB().GetRecord(number, info))
                    AppendInfo(info);
                break;
            }
            step.Tick();
        }
    }
    return Finish();
}

bool LogFileWriter::CopyRange(LoggingDB& source, int type, int64_t first, int64_t last, FileTime start,
                              FileTime end) {
    if (!file_)
        return false;
    if (type >= kL1 && type <= kError) {
        // The store of `type` gives first..last, the others all they hold.
        auto range = [&](int t, int64_t* from, int64_t* to) {
            // last is inclusive, while to is one past the end. For the chosen type, first = -2 and
            // last = 9 in a store of 6 records give 0 to 6; another type gets 0 to its full count.
            const int64_t count = CountOf(source, t);
            *from = t == type ? std::max<int64_t>(first, 0) : 0;
            *to = t == type ? std::min(last + 1, count) : count;
        };
        int64_t from, to;
        range(kL1, &from, &to);
        // When L1 is the chosen type its number range alone decides, and neither the time window
        // nor l1Numbers_ is applied. The SYS, PS and info copies keep to the window whatever the
        // type.
        CopyL1Range(source, from, to, type != kL1, start, end);
        range(kSys, &from, &to);
        CopySysRange(source, from, to, start, end);
        range(kPs, &from, &to);
        CopyPsRange(source, from, to, start, end);
        range(kError, &from, &to);
        CopyInfoRange(source, from, to, start, end);
    }
    return Finish();
}

void LogFileWriter::CopyL1Range(LoggingDB& source, int64_t from, int64_t to, bool window, FileTime start,
                                FileTime end) {
    BeginCopyStage("Reading messages ...", std::max<int64_t>(to - from, 0));
    StepCounter step(&step_, kCopyStep);
    L1_TraceDB& db = source.GetL1DB();
    L1_Trace record;
    bool inside = false;
    // The count is asked for again on each pass, so a source store that shrinks during the copy
    // ends the loop.
    for (int64_t i = from; i < to && i < db.GetCount() && !appendFailed_; ++i) {
        if (db.GetRecord(i, record, false)) {
            if (!window) {
                AppendL1(record);
            } else if (IsTimedL1Type(record.recordType)) {
                // Stopping at the first later time relies on the timed records standing in time
                // order.
                if (record.time > end)
                    break;
                if (record.time >= start && InSet(l1Numbers_, i)) {
                    AppendL1(record);
                    inside = true;
                }
            } else if (inside) {
                // Untimed records follow the timed one before them.
                AppendL1(record);
            }
        }
        step.Tick();
    }
}

// The loop shared by the SYS, PS and info copies, which supply the counting, reading, admitting
// and storing. Both ends belong to the window: with start 100 and end 200, records at 100 and 200
// are copied and one at 201 ends the loop, so the store must be in time order. A record that
// cannot be read or is not admitted still counts as progress.
template <class Record, class Count, class Read, class Admit, class Append>
void LogFileWriter::CopyInWindow(const char* text, int64_t from, int64_t to, FileTime start, FileTime end,
                                 Count count, Read read, Admit admit, Append append) {
    BeginCopyStage(text, std::max<int64_t>(to - from, 0));
    StepCounter step(&step_, kCopyStep);
    Record record;
    for (int64_t i = from; i < to && i < count() && !appendFailed_; ++i) {
        if (read(i, record)) {
            if (record.time > end)
                break;
            if (record.time >= start && admit(i))
                append(record);
        }
        step.Tick();
    }
}

void LogFileWriter::CopySysRange(LoggingDB& source, int64_t from, int64_t to, FileTime start, FileTime end) {
    SYS_TraceDB& db = source.GetSysDB();
    CopyInWindow<SYS_Trace>(
        "Reading SYS trace messages ...", from, to, start, end, [&] { return db.GetCount(); },
        [&](int64_t i, SYS_Trace& r) { return db.GetRecord(i, r, false); }, [](int64_t) { return true; },
        [this](const SYS_Trace& r) { AppendSys(r); });
}

void LogFileWriter::CopyPsRange(LoggingDB& source, int64_t from, int64_t to, FileTime start, FileTime end) {
    PS_Trc_PrimDB& db = source.GetPsDB();
    // Only this one of the three windowed copies consults a number set; the SYS and info copies
    // admit each record inside the window.
    CopyInWindow<PS_Trc_Prim>(
        "Reading PS trace/primitive messages ...", from, to, start, end, [&] { return db.GetCount(); },
        [&](int64_t i, PS_Trc_Prim& r) { return db.GetRecord(i, r, false); },
        [this](int64_t i) { return InSet(psNumbers_, i); }, [this](const PS_Trc_Prim& r) { AppendPs(r); });
}

void LogFileWriter::CopyInfoRange(LoggingDB& source, int64_t from, int64_t to, FileTime start, FileTime end) {
    InfoTextDB& db = source.GetInfoDB();
    CopyInWindow<InfoText>(
        "Reading error messages ...", from, to, start, end, [&] { return db.GetCount(); },
        [&](int64_t i, InfoText& r) { return db.GetRecord(i, r); }, [](int64_t) { return true; },
        [this](const InfoText& r) { AppendInfo(r); });
}

// ----------------------------------------------------------------- finishing

bool LogFileWriter::Finish() {
    if (!file_)
        return false;
    if (appendFailed_)
        return Fail(kRecordFailed);
    int64_t step = 0;
    // With computeStep the step starts at 0 for begin_ to fill in through the pointer; otherwise
    // it starts at 1. Without begin_ it stays at that start value, so the intervals below become
    // 0.
    const auto stage = [&](int64_t count, const char* text, bool computeStep) {
        step = computeStep ? 0 : 1;
        if (begin_)
            begin_(count, &step, text, computeStep);
    };
    stage(hub_.GetRecordCount(), "Saving logging messages ...", true);
    if (step_) {
        const int interval = static_cast<int>(std::clamp<int64_t>(step, 0, INT32_MAX));
        hub_.GetL1DB().SetProgressCallback(step_, interval);
        hub_.GetSysDB().SetProgressCallback(step_, interval);
        hub_.GetPsDB().SetProgressCallback(step_, interval);
    }
    // From here on the sections go out in the order of the segment layout, each directly behind
    // the one before. Changing the order would make a reader take one section for another.
    const CurrentLayoutScope layout;
    if (!hub_.SaveIndexes(file_))
        return Fail(LogFileContainer::kSaveIndexesFailed);
    if (TargetCapability::Global().IsSupported(TargetCapability::kPsNoFn) &&
        !hub_.GetL1DB().SaveTimeMaps(file_))
        return Fail(LogFileContainer::kSaveTimeMapsFailed);

    stage(psModules_.CountSavedEntries(), "Saving PS logging messages of each module...", false);
    // The pointer is set just for the Save call and cleared before the result is looked at, so a
    // failure cannot leave it pointing into a writer that is later destroyed. Being thread_local,
    // it keeps writers on different threads apart.
    g_moduleTableStep = &step_;
    psModules_.SetProgressCallback(StepModuleTableProgress);
    const bool modulesSaved = psModules_.Save(file_);
    g_moduleTableStep = nullptr;
    if (!modulesSaved)
        return Fail(LogFileContainer::kSavePsModulesFailed);

    stage(recordIndexes_.Count(), "Saving info of Evv view...", true);
    // The step has 64 bits and the interval 32, so the clamp turns a step of 3000000000 into
    // 2147483647 instead of letting it wrap to a negative number.
    if (step_)
        recordIndexes_.SetCallback(step_, static_cast<int32_t>(std::clamp<int64_t>(step, 0, INT32_MAX)));
    if (!recordIndexes_.AppendToFile(file_))
        return Fail(LogFileContainer::kSaveFrameInfoFailed);

    stage(mscIndex_.GetCount(), "Saving info of Msc view...", true);
    if (step_)
        mscIndex_.SetProgressCallback(step_, static_cast<int32_t>(std::clamp<int64_t>(step, 0, INT32_MAX)));
    if (!mscIndex_.WriteToFile(file_))
        return Fail(LogFileContainer::kSaveMscInfoFailed);

    // The segment is linked only after its sections are written. The close counts towards success
    // because fclose can report a late write failure. Afterwards file_ is null, so the destructor
    // leaves the finished log in place.
    if (!EndStoredRecordSegment(file_, indexMap_, mode_) || !CloseFile())
        return Fail(LogFileContainer::kSaveModeFailed);
    return true;
}
