// The record handlers of the document: the system-trace, PS and layer-1
// stores call them for every stored record, on the storing thread and under
// the record lock. They file the record into the views' lists, act on the
// target's assert and file notices and feed the report collectors. Anything
// for the user-interface thread is posted to the main frame.
#include <cstdio>
#include <memory>
#include <string_view>

#include "DecodedRecords.h"
#include "EmInfoPageTable.h"
#include "LumbrixDoc.h"
#include "MainFrameMessages.h"
#include "RegData.h"
#include "TargetCapability.h"
#include "TraceParsing.h"
#include "Utf16Text.h"

namespace {

// The srcModId of a record without a source module. Cast to int32_t it becomes -1, which is the
// number of the integrated list, so it must be tested before the cast value is used as a list key.
constexpr uint32_t kNoModule = 0xFFFFFFFFu;
// Characters of a target path kept from a kind-11 announcement.
constexpr size_t kMaxTargetPathChars = 255;
// Raw-image pairs of one GDI log taken at most (a hostile count queues nothing).
constexpr uint32_t kMaxGdiPairs = 1024;

bool Contains(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

} // namespace

// The path of a kind-11 announcement: UTF-16LE within the buffer (an odd
// last byte and a missing terminator are fine), at most 255 characters, a
// lone surrogate becoming U+FFFD.
std::string DecodeTargetPath(const uint8_t* bytes, size_t length) {
    Utf16Limits limits;
    limits.maxChars = kMaxTargetPathChars;
    return Utf16LeToUtf8(bytes, length, limits);
}

// The receiver is fetched once, so the test and the post use the same one. Without a main window
// the result is false and nothing is queued.
bool MainWindowHandlerHost::Post(uint32_t id, uintptr_t wParam, intptr_t lParam, OwnedPayload payload) {
    const ReceiverRef to = MainWindowReceiver();
    if (!to)
        return false;
    return PostMessageTo(to, id, wParam, lParam, std::move(payload));
}

void CLumbrixDoc::EmInfoPagesDeleter::operator()(EmInfoPageTable* table) const {
    delete table;
}

EmInfoPageTable* CLumbrixDoc::NewEmInfoPages() {
    return new EmInfoPageTable();
}

// Null makes the handlers fall back to mainWindowHost_. The handlers hold the same lock for their
// whole run, so the host can't change in the middle of a record.
void CLumbrixDoc::SetHandlerHost(RecordHandlerHost* host) {
    ALockGuard guard(recordLock_);
    handlerHost_ = host;
}

// The settings are replaced as a whole under the lock, so a handler sees either the old set or the
// new one, not a mixture.
void CLumbrixDoc::PublishHandlerSettings(const RecordHandlerSettings& settings) {
    ALockGuard guard(recordLock_);
    handlerSettings_ = settings;
}

void CLumbrixDoc::PublishFilters() {
    // Compiled outside the lock; swapped in under it.
    const RegData& settings = host_.Settings();
    std::vector<WorksheetFilter> named = CompileWorksheetFilters(settings.namedFilters);
    PsFilterPart ps(engine_.filterSet.psModules, engine_.filterSet.psSaps);
    L1FilterPart l1(engine_.filterSet.l1Modules);
    // Mode and filters change under one lock: a record filed in between would otherwise meet the
    // new mode with the old filters.
    ALockGuard guard(recordLock_);
    worksheetMode_ = settings.multiFilterMode != 0;
    worksheetFilters_ = std::move(named);
    currentPsFilter_ = std::move(ps);
    currentL1Filter_ = std::move(l1);
}

// The filters are published before the first callback is set, so that the first record already
// meets them. The callbacks capture this, so UnregisterRecordHandlers must run before the document
// goes away.
void CLumbrixDoc::RegisterRecordHandlers() {
    PublishFilters();
    // A batch is split into single records, each with the count as it stood after that record:
    // first 5 and end 8 give (5, 6), (6, 7) and (7, 8).
    hub_.GetSysDB().SetNewRecordCallback([this](int64_t first, int64_t end) {
        for (int64_t i = first; i < end; ++i)
            SysRecordAdded(i, i + 1);
    });
    PS_Trc_PrimDB& ps = hub_.GetPsDB();
    // PS callbacks are added beside others, so registering again must first remove the earlier
    // one, or each PS record would be filed twice.
    if (psListenerId_ != 0)
        ps.RemoveNewRecordCallback(psListenerId_);
    // The store hands back the listener's number through id. A failed add leaves psListenerId_ at
    // 0, which means that there is nothing to remove.
    int id = 0;
    psListenerId_ = ps.AddNewRecordCallback(
                        [this](const PS_Trc_Prim& record, int64_t first, int64_t) { PsRecordAdded(record, first); },
                        id)
                        ? id
                        : 0;
    hub_.GetL1DB().SetNewRecordCallback([this](const L1_Trace& record, int64_t first, int64_t end) {
        L1RecordAdded(record, first, end);
    });
}

void CLumbrixDoc::UnregisterRecordHandlers() {
    hub_.GetSysDB().SetNewRecordCallback({});
    if (psListenerId_ != 0)
        hub_.GetPsDB().RemoveNewRecordCallback(psListenerId_);
    psListenerId_ = 0;
    hub_.GetL1DB().SetNewRecordCallback({});
}

// Returns a copy made under the lock, because the storing thread may append to the list, and so
// move its memory, while the caller reads.
std::vector<int32_t> CLumbrixDoc::GdiAnnouncements() {
    ALockGuard guard(recordLock_);
    return gdiAnnouncements_;
}

std::string CLumbrixDoc::DebugInfoPath() {
    ALockGuard guard(recordLock_);
    return debugInfoPath_;
}

// ---------------------------------------------------------------- re-dump

void CLumbrixDoc::RunRedumpTrigger() {
    // Test-and-clear: of all handler threads exactly one sees the flag.
    bool fire;
    // Which flag fires depends on the target: the started flag without this capability, the ended
    // flag with it. When one fires the other is taken as well, so that it isn't left set from the
    // same re-dump.
    if (!TargetCapability::Global().IsSupported(TargetCapability::kTstEndRedumpTrace)) {
        fire = TraceTextParser::TakeRedumpStarted();
        if (fire)
            TraceTextParser::TakeRedumpEnded(0);
    } else {
        fire = TraceTextParser::TakeRedumpEnded(0);
        if (fire)
            TraceTextParser::TakeRedumpStarted();
    }
    if (!fire)
        return;
    RecordHandlerHost& h = handlerHost_ ? *handlerHost_ : mainWindowHost_;
    if (handlerSettings_.autoDumpOnCrash)
        h.Post(HandlerMessage::kStartMemoryDump, 0, 0, {});
    else
        h.Post(HandlerMessage::kScriptSetDumping, 0, 0, {});
    if (handlerSettings_.scriptorDocument)
        h.Post(HandlerMessage::kScriptStartMemoryDump, 0, 0, {});
}

// ---------------------------------------------------------------- system trace

void CLumbrixDoc::SysRecordAdded(int64_t index, int64_t count) {
    ALockGuard guard(recordLock_);
    RecordHandlerHost& h = handlerHost_ ? *handlerHost_ : mainWindowHost_;
    try {
        SYS_Trace record;
        // The callback brings only index numbers, so the record is fetched here. One that can't be
        // read skips the text checks but is still listed and counted.
        if (hub_.GetSysDB().GetRecord(index, record, false)) {
            // A view into record.text, not a copy: record must stay unchanged while it is used.
            const std::string_view text = record.text;
            const bool fatal = Contains(text, "Fatal Error") || Contains(text, "Assert fail");
            if (Contains(text, "Modem warning: ["))
                h.Post(HandlerMessage::kModemWarning, static_cast<uintptr_t>(index), 0, {});
            // Three outcomes: a converted address is posted with the record's index, a failure
            // with a reason is posted with -1 instead of an index, and a failure without a reason
            // posts nothing.
            if (!handlerSettings_.disableAutoConvert && Contains(text, "Caller Address")) {
                std::string result;
                if (h.ConvertSysCallerAddress(record.text, result))
                    h.Post(HandlerMessage::kConvertCallerAddress, static_cast<uintptr_t>(index), 0,
                           OwnedPayload::Own(new std::string(std::move(result))));
                else if (!result.empty())
                    // The reason goes to the database warning as the message's own text.
                    h.Post(HandlerMessage::kConvertCallerAddress, static_cast<uintptr_t>(-1), 0,
                           OwnedPayload::Own(new std::string(std::move(result))));
            }
            // A fatal text rules out the re-dump notice below, even if it contains both phrases.
            // That notice posts kScriptSetDumping with 1, whereas RunRedumpTrigger posts it with
            // 0.
            if (fatal) {
                h.Post(HandlerMessage::kStopRestartTimer, 0, 0, {});
                h.Post(HandlerMessage::kTargetFileStop, 0, 0, {});
                if (handlerSettings_.scriptorDocument)
                    h.Post(HandlerMessage::kScriptAssert, 0, 0, OwnedPayload::Own(new std::string(record.text)));
            } else if (Contains(text, "re-dump TST ring buffer")) {
                h.Post(HandlerMessage::kScriptSetDumping, 1, 0, {});
            }
            // The prefix counts only at the very start of the text. A text shorter than eight
            // characters gives a shorter piece and simply doesn't match. If the lookup fails, the
            // earlier path is kept.
            if (text.substr(0, 8) == "Product:") {
                std::string path;
                if (h.GetDbgInfoDBPath(record.text, path))
                    debugInfoPath_ = path;
            }
        }
    } catch (...) {
        // The record is still counted below.
    }
    RunRedumpTrigger();
    SetModifiedFlag(true);
    // System records aren't filtered here: each one goes into list 0, and the view's count is
    // taken from the caller, not from the length of that list.
    sysViewIndexes_.AddIndex(0, static_cast<uint32_t>(index));
    viewStates_.SetCount(0, static_cast<int32_t>(count));
    CountRecordEvent();
}

// ---------------------------------------------------------------- PS

void CLumbrixDoc::PsRecordAdded(const PS_Trc_Prim& record, int64_t index) {
    ALockGuard guard(recordLock_);
    RecordHandlerHost& h = handlerHost_ ? *handlerHost_ : mainWindowHost_;
    const auto i = static_cast<int32_t>(index);
    RunRedumpTrigger();
    SetModifiedFlag(true);
    // While a refilter pass runs it files this record itself.
    if (!refilteringPs_.load(std::memory_order_relaxed))
        FilePsRecord(record, i, false);
    if (record.kind == kPsScreenImage)
        FileTargetFiles(record, i);
    // The test for -1 must come first. An unknown id would otherwise equal an msgId of 0xFFFFFFFF,
    // which FileTargetFiles accepts as a type of its own.
    if (vtEmConfigId_ != -1 && record.msgId == static_cast<uint32_t>(vtEmConfigId_)) {
        // The window handles the message later, on its own thread, so it gets its own copy. The
        // unique_ptr frees that copy if composing the text throws; release then hands it to the
        // payload.
        auto copy = std::make_unique<PS_Trc_Prim>(record);
        engine_.decoder.ComposeDeferredText(*copy); // the window reads the text
        h.Post(HandlerMessage::kVtEmConfigRecord, 0, 0, OwnedPayload::Own(copy.release()));
    }
    // Sound alerts: only the rule match runs here; the player thread plays.
    PlaySoundForRecord(record);
    CountRecordEvent();
}

// Files one PS record in one of two ways. A refilter outside worksheet mode obeys the current
// filter and returns early; live records and a worksheet-mode refilter take the second half, where
// only the worksheet lists are filtered.
void CLumbrixDoc::FilePsRecord(const PS_Trc_Prim& record, int32_t index, bool refiltering) {
    const bool trace = IsPsTraceKind(record.kind);
    const bool chart = IsPsChartKind(record.kind);
    const bool hasSource = record.srcModId != kNoModule;
    const auto source = static_cast<int32_t>(record.srcModId);
    // List -1 holds its numbers once a refilter listed them (it may have
    // left records out); until then it only counts.
    const PSModuleEntry* all = psModules_.Find(PSModuleTable::kIntegratedKey);
    // The check for a count above 0 matters for an empty list: 0 numbers equal 0 messages, yet
    // nothing was listed, so the first record must only be counted. After that, 0 numbers against
    // 1 message keeps it counting.
    const bool allListed = refiltering || (all && all->messageCount > 0 &&
                                           all->messageIndexes.Count() == all->messageCount);
    if (refiltering && !worksheetMode_) {
        // The current filter decides; a record whose modules it lacks is
        // listed nowhere.
        if (!currentPsFilter_.HasModules(record))
            return;
        // This comes before the Passes test, so the air-message list also takes records that have
        // their modules in the filter but are then rejected by it.
        if (trace && record.traceClass == 15)
            psModules_.AddMessage(PSModuleTable::kAirMessageKey, index);
        if (!currentPsFilter_.Passes(record, true))
            return;
        psModules_.AddMessage(PSModuleTable::kIntegratedKey, index, true);
        if (hasSource)
            psModules_.AddMessage(source, index);
        if (chart)
            mscIndex_.AddEntry(index, source, static_cast<int32_t>(record.destModId));
        return;
    }
    // The live handler's filing; a worksheet-mode refilter files the same.
    // A list a fill pass is filling is left to it (it files this record).
    psModules_.AddMessage(PSModuleTable::kIntegratedKey, index, allListed);
    if (trace && record.traceClass == 15 && !IsFillingPs(PSModuleTable::kAirMessageKey))
        psModules_.AddMessage(PSModuleTable::kAirMessageKey, index);
    if (hasSource && !IsFillingPs(source))
        psModules_.AddMessage(source, index);
    if (chart)
        mscIndex_.AddEntry(index, source, static_cast<int32_t>(record.destModId));
    // The filters are independent of each other: one record can go into several worksheet lists or
    // into none.
    for (const WorksheetFilter& filter : worksheetFilters_) {
        if (filter.ps.Passes(record) && !IsFillingPs(filter.PsListKey()))
            psModules_.AddMessage(filter.PsListKey(), index);
    }
}

// Reads the record's fields in a special way: msgId is the type, srcModId the part number, traceId
// a value passed on with the messages, destModId a count of image pairs. Part 0 announces
// something, higher parts continue a transfer.
void CLumbrixDoc::FileTargetFiles(const PS_Trc_Prim& record, int32_t index) {
    RecordHandlerHost& h = handlerHost_ ? *handlerHost_ : mainWindowHost_;
    const auto type = static_cast<int32_t>(record.msgId);
    const uint32_t part = record.srcModId;
    const uint32_t value = record.traceId;
    // The drive letter is the low byte of sapId: 0x0143 gives 0x43, the letter C.
    const char drive = static_cast<char>(record.sapId & 0xFF);
    if (type == -1) {
        // Noted before the offline test, so the announcement is listed even when no file is
        // requested.
        gdiAnnouncements_.push_back(index);
        if (handlerSettings_.offlineParse)
            return;
        auto batch = std::make_unique<TargetFileBatch>();
        // A record without a buffer is given length 0, whatever localLen says, so the decoder
        // reads nothing from the null pointer.
        batch->push_back({DecodeTargetPath(record.localParam.get(), record.localParam ? record.localLen : 0),
                          index, value});
        h.Post(HandlerMessage::kTargetFileStart, 0, 0, OwnedPayload::Own(batch.release()));
        return;
    }
    if (part > 0) {
        // Parts must arrive as 1, 2, 3 and so on. After 1 and 2 the expected part is 3; if 5 comes
        // instead, the transfer is reported as done under the index of its announcement and then
        // forgotten. Parts arriving while first is -1 are ignored.
        if (transfer_.first != -1 && part == transfer_.expectedPart) {
            ++transfer_.expectedPart;
        } else if (transfer_.first != -1) {
            h.Post(HandlerMessage::kTargetFileDone, static_cast<uintptr_t>(transfer_.first),
                   static_cast<intptr_t>(transfer_.value), {});
            transfer_ = Transfer{};
        }
        return;
    }
    gdiAnnouncements_.push_back(index);
    if (type == 0) {
        // The log number takes four bytes, so a shorter buffer can't name a file.
        if (handlerSettings_.offlineParse || !record.localParam || record.localLen < 4)
            return;
        const uint8_t* p = record.localParam.get();
        // The number is little-endian: the bytes 2A 01 00 00 give 298. The last byte is widened to
        // unsigned first, because shifting it as an int could run into the sign bit.
        const uint32_t log = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        const uint32_t pairs = record.destModId;
        // Too large a count drops the whole batch, the .log file included; it isn't cut down to
        // the limit. The index stays in gdiAnnouncements_.
        if (pairs > kMaxGdiPairs)
            return;
        auto batch = std::make_unique<TargetFileBatch>();
        // Large enough for the longest name: a ten-digit log number with pair 1023 makes 31
        // characters.
        char path[64];
        std::snprintf(path, sizeof path, "%c:\\GDILog\\%u.log", drive, log);
        batch->push_back({path, index, value});
        // Each pair adds two images after the .log entry: log 298 with 2 pairs gives 298.log,
        // 298_0_0.raw, 298_0_1.raw, 298_1_0.raw and 298_1_1.raw. All of them carry the same index
        // and value.
        for (uint32_t i = 0; i < pairs; ++i) {
            for (int j = 0; j < 2; ++j) {
                std::snprintf(path, sizeof path, "%c:\\GDILog\\%u_%u_%d.raw", drive, log, i, j);
                batch->push_back({path, index, value});
            }
        }
        h.Post(HandlerMessage::kTargetFileStart, 0, 0, OwnedPayload::Own(batch.release()));
    } else if (type == 1 || type == 2) {
        // This record is part 0, so part 1 is expected next. A transfer still open is replaced
        // without a done message.
        transfer_.first = index;
        transfer_.expectedPart = 1;
        transfer_.value = value;
    }
}

// ---------------------------------------------------------------- layer 1

void CLumbrixDoc::L1RecordAdded(const L1_Trace& record, int64_t index, int64_t count) {
    ALockGuard guard(recordLock_);
    SetModifiedFlag(true);
    // A running refilter pass files this record itself, so filing it here too would list it twice.
    // Counting and the reports below go on regardless.
    if (!refilteringL1_.load(std::memory_order_relaxed)) {
        // Once the main view has a list of its own, its count is the length of that list; until
        // then the view counts every record in the store.
        if (l1MainListed_) {
            l1ViewIndexes_.AddRecord(L1ViewIndexMap::kMainKey, static_cast<uint32_t>(index));
            viewStates_.SetCount(L1ViewIndexMap::kMainKey,
                                 static_cast<int32_t>(l1ViewIndexes_.GetCount(L1ViewIndexMap::kMainKey)));
        } else {
            viewStates_.SetCount(L1ViewIndexMap::kMainKey, static_cast<int32_t>(count));
        }
        recordIndexes_.Append(static_cast<int32_t>(record.frame), static_cast<int32_t>(index));
        FileL1Record(record, static_cast<int32_t>(index), false);
    }
    CountRecordEvent();
    FeedL1Reports(record, index);
}

void CLumbrixDoc::FileL1Record(const L1_Trace& record, int32_t index, bool refiltering) {
    const bool timing = IsL1TimingType(record.recordType);
    if (refiltering) {
        // Timing records go into the main list whatever the filter says, and in worksheet mode the
        // main list takes every record. The frame index gets the same records as the list.
        if (worksheetMode_ || timing || currentL1Filter_.Passes(record)) {
            l1ViewIndexes_.AddRecord(L1ViewIndexMap::kMainKey, static_cast<uint32_t>(index));
            recordIndexes_.Append(static_cast<int32_t>(record.frame), index);
        }
        // Outside worksheet mode a refilter rebuilds only the main list. Live records skip this
        // block and go straight to the worksheet lists.
        if (!worksheetMode_)
            return;
    }
    for (const WorksheetFilter& filter : worksheetFilters_) {
        if (timing || filter.l1.Passes(record)) {
            const int32_t key = filter.L1ViewKey();
            l1ViewIndexes_.AddRecord(key, static_cast<uint32_t>(index));
            viewStates_.SetCount(key, static_cast<int32_t>(l1ViewIndexes_.GetCount(key)));
        }
    }
}

void CLumbrixDoc::FeedL1Reports(const L1_Trace& record, int64_t index) {
    if (!container_.Version().IsAtLeast(3, 7))
        return;
    const int32_t type = record.recordType;
    if (IsL1TimingType(type)) {
        // Type 3 belongs to slot 0, the others to type minus 5, so 6 gives slot 1. A type below 5
        // would wrap to a huge number and fail the bounds test.
        const size_t sim = type == 3 ? 0 : static_cast<size_t>(type - 5);
        if (sim < simReports_.size())
            simReports_[sim].frameNumber = record.frame;
        if (simReports_.empty())
            return;
        // The current time is kept in slot 0, whichever slot took the frame number. Outside group
        // 1 it changes only if the target supports the timestamp and the record has one; -1 means
        // none.
        if (L1_Trace::IsGroup1(type))
            simReports_[0].currentTime = static_cast<int32_t>(record.targetTime);
        else if (TargetCapability::Global().IsSupported(TargetCapability::kUl1Timestamp) &&
                 record.ul1TimeStamp != -1)
            simReports_[0].currentTime = record.ul1TimeStamp;
        return;
    }
    const auto module = static_cast<int>(record.moduleId);
    const auto message = static_cast<int>(record.messageId);
    // Looks up the module, then the message, in the tables filled by BuildL1ReportIds, whose keys
    // are positions in the trace groups. Kind is written only on a match.
    auto find = [&](const L1ReportIdTable& table, int& kind) {
        const auto m = table.find(module);
        if (m == table.end())
            return false;
        const auto k = m->second.find(message);
        if (k == m->second.end())
            return false;
        kind = k->second;
        return true;
    };
    // 0 is also a real kind, so only the result of find tells whether there was a match. Without
    // Tx-power reports the first table isn't searched at all.
    int kind = 0;
    if (txPowerReports_ && find(txPowerReportIds_, kind))
        OnTxPowerReport(record, index, kind);
    else if (find(sleepModeReportIds_, kind))
        OnSleepModeReport(record, index, kind);
}

// ---------------------------------------------------------------- Scriptor

bool CLumbrixDoc::SaveLogForTcl(const std::string& tclLogName) {
    // Mode 6 is the replay of a log; there, as with an empty name, no copy is made.
    if (tclLogName.empty() || host_.LoggingMode() == 6)
        return false;
    return SaveLogCopy(tclLogName);
}
