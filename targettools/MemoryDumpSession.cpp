/*
 * Starts a memory dump of the target, hands it to a worker thread and tidies up after it. Start
 * picks one of three report forms from the target database, queries the engine in that form, turns
 * the reply into memory types or legacy ranges and gives these to a new worker. The worker runs on
 * references to the session's target adapter, host and state, so a worker is stopped before it is
 * replaced or the session goes. After a successful Start the owner calls PollFinished until it
 * returns true, or Leave to end early.
 */
#include "MemoryDumpSession.h"

#include "ByteStream.h"
#include "EngineConfig.h"
#include "LumbrixTran.h"
#include "TargetCapability.h"
#include "TargetTypeDB.h"

bool EngineDumpTarget::ReadMemory(uint32_t address, uint32_t length, uint32_t step, uint8_t* destination, bool fcore,
                                  uint32_t memoryType, int* out) {
    return engine_.ReadMemory(address, length, step, destination, fcore, memoryType, false, out);
}

bool EngineDumpTarget::QueryRazeHeader(uint8_t* destination, int* length, int* out) {
    return engine_.QueryRazeHeader(destination, length, true, out);
}

void EngineDumpTarget::AbortWait() { engine_.AbortWait(); }

bool EngineDumpTarget::HasFeature(uint32_t feature) const { return TargetCapability::Global().IsSupported(feature); }

bool EngineDumpTarget::Connected() const { return !connected || connected(); }

namespace {
// The pairs of u32 words of a report's bytes.
std::vector<std::pair<uint32_t, uint32_t>> WordPairs(const std::string& bytes) {
    // Whole pairs only: 20 bytes give two pairs and the last 4 bytes are dropped, while an empty
    // string gives an empty list.
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    ByteReader in(bytes);
    while (in.Remaining() >= 8) {
        // Read into a local first, because the evaluation order of two U32 calls in one argument
        // list is unspecified and could swap address and length.
        const uint32_t address = in.U32();
        pairs.emplace_back(address, in.U32());
    }
    return pairs;
}
} // namespace

// Decided by which field the report header declares. mem_type_num is tested first, so it wins if
// both fields exist; a database without the structure falls through to Legacy.
MemoryDumpSession::Form MemoryDumpSession::DecideForm(const TargetTypeDB& db) {
    const DataFormat* header = db.FindStruct("tst_query_memory_range_report_header_struct", true);
    if (header && header->FindField("mem_type_num"))
        return Form::MemoryTypes;
    if (header && header->FindField("noOfSystemElement"))
        return Form::ElementCounts;
    return Form::Legacy;
}

MemoryDumpSession::MemoryDumpSession(LumbrixTran& engine, DumpHost& host) : target_(engine), host_(host) {}

MemoryDumpSession::~MemoryDumpSession() {
    // The worker uses target_ and state_ by reference, so its thread has to end before these
    // members are destroyed.
    if (worker_)
        worker_->Stop();
}

void MemoryDumpSession::InitTimeouts(bool fastPort) {
    const EngineConfig& config = EngineConfig::Global();
    ApplyDumpTimeouts(state_, config.memoryDumpReadTimeout, config.memoryDumpQueryTimeout,
                      config.memoryDumpRazeConfigTimeout, fastPort);
}

void MemoryDumpSession::SetDumpPath(const std::string& path, bool interactive) {
    // The result depends on singleMode, so that has to be set before the path. Start normalises
    // the path again, that time creating folders.
    state_.dumpPath = NormalizeOutputPath(path, state_.singleMode, false);
    state_.interactive = interactive;
}

// Ends a start whose query failed. No worker exists yet to run the end sequence, so the script
// side is told here, and a dump that is not interactive also gets its FinishTclMemoryDump(false).
void MemoryDumpSession::QueryFailed(const char* text, bool logStatus) {
    const DumpContext dump = Context();
    host_.SetTclDumpError();
    host_.SetTclDumping(false);
    dump.PostDumpError(text, kMemoryDumpHint);
    if (logStatus)
        dump.LogDumpStatus(1);
    state_.running = false;
    if (!state_.interactive)
        host_.FinishTclMemoryDump(false);
}

bool MemoryDumpSession::Start() {
    // One dump at a time: the previous worker is stopped and joined.
    if (worker_) {
        // The old worker shares state_, so it must be gone before the path and flags below are set
        // for the new dump.
        worker_->Stop();
        worker_.reset();
    }
    state_.dumpPath = NormalizeOutputPath(state_.dumpPath, state_.singleMode, true);
    state_.cancel = false;
    const DumpContext dump = Context();
    dump.LogDumpStatus(0);
    // Set before the queries, so every failing path from here on has to clear it again.
    state_.running = true;
    host_.SetTclDumping(true);
    LumbrixTran& engine = target_.Engine();
    const TargetTypeDB& db = engine.primaryDb;
    const Form form = DecideForm(db);
    // Chosen before the reports are converted, since the converters take it as the request step to
    // start from.
    state_.readStep = form == Form::MemoryTypes ? 8192 : 1024;
    int out = 0;
    std::vector<CMemoryTypeInfo> types;
    std::string error;
    if (form == Form::MemoryTypes) {
        std::vector<std::string> reports;
        // The call has to return true and also leave 0 in out; either one failing counts as a
        // failed query.
        if (!engine.QueryMemoryRangeList(state_.queryTimeoutMs, reports, &out) || out != 0) {
            QueryFailed("Can't query memory.", true);
            return false;
        }
        // A reply that can't be converted ends through EndDump, the workers' own end sequence, and
        // not through QueryFailed.
        if (!MemoryTypesFromTypeReports(db, reports, state_.readStep, state_.relayLimited,
                                        target_.HasFeature(TargetCapability::kAstFastMemoryDump), types, error)) {
            dump.ReportDumpMessage(error);
            EndDump(dump, false);
            state_.running = false;
            return false;
        }
    } else if (form == Form::ElementCounts) {
        std::string report, fcore;
        if (!engine.QueryMemoryRangeText(state_.queryTimeoutMs, report, &out) || out != 0) {
            QueryFailed("Can't query memory.", true);
            return false;
        }
        const bool hasFcore = target_.HasFeature(TargetCapability::kFcoreMemoryDumpEnable);
        // The second query is sent only to targets with the feature; for others a null fcore
        // report is passed on below. Its failure logs no status line, unlike that of the main
        // query.
        if (hasFcore && (!engine.QueryFcoreMemoryRange(fcore, &out) || out != 0)) {
            QueryFailed("Can't query fcore memory.", false);
            return false;
        }
        if (!MemoryTypesFromElementCounts(db, report, hasFcore ? &fcore : nullptr, state_.readStep, types, error)) {
            dump.ReportDumpMessage(error);
            EndDump(dump, false);
            state_.running = false;
            return false;
        }
    } else {
        LegacyRanges ranges;
        std::string dsp, softLa, registers;
        if (!engine.QueryMemoryRange(&ranges.internalStart, &ranges.internalSize, &ranges.externalStart,
                                     &ranges.externalSize, &dsp, &softLa, &registers, &out) ||
            out != 0) {
            QueryFailed("Can't query memory.", true);
            return false;
        }
        ranges.dspBlocks = WordPairs(dsp);
        ranges.registerBlocks = WordPairs(registers);
        // softLa holds three words in the order start, length, write. If it is too short for all
        // three, the length is zeroed so that a partial reply doesn't leave a range behind.
        ByteReader raze(softLa);
        ranges.razeStart = raze.U32();
        ranges.razeLength = raze.U32();
        ranges.razeWrite = raze.U32();
        if (raze.Failed())
            ranges.razeLength = 0;
        // Only a notice: the worker is started all the same with whatever ranges were reported.
        if (ranges.dspBlocks.empty() && ranges.registerBlocks.empty())
            dump.ReportDumpMessage("Target is in normal state.\nDid target reset?\nPlease set Memory Dump in "
                                   "[Engineer Mode/Misc.].\n");
        return StartWorker(std::make_unique<MemoryDumpWorker>(target_, host_, state_, std::move(ranges)));
    }
    return StartWorker(std::make_unique<MemoryDumpWorker>(target_, host_, state_, std::move(types)));
}

// Takes ownership, but stores the worker only once its thread has started. After a failure worker_
// stays empty, Running() is false and the unstarted worker is destroyed on return.
bool MemoryDumpSession::StartWorker(std::unique_ptr<MemoryDumpWorker> worker) {
    if (!worker->Start()) {
        Context().ReportDumpMessage("Failed to create ReadMEMThread");
        host_.SetTclDumpError();
        host_.SetTclDumping(false);
        state_.running = false;
        return false;
    }
    worker_ = std::move(worker);
    return true;
}

bool MemoryDumpSession::PollFinished() {
    if (!worker_ || !worker_->Finished())
        return false;
    // Finished() is only a flag set by the worker, whose thread may still be returning, so it is
    // joined before the object is deleted. The reset makes the next poll return false.
    worker_->Join();
    worker_.reset();
    state_.running = false;
    return true;
}

void MemoryDumpSession::Leave(bool cancel) {
    // Sampled before the worker is stopped and released, as the answer would be lost afterwards. A
    // worker that has finished but was not yet polled doesn't count as running.
    const bool wasRunning = worker_ != nullptr && !worker_->Finished();
    // Set ahead of Stop, so the worker can already see it while it winds down.
    if (cancel)
        state_.cancel = true;
    host_.SetDumpInProgress(false);
    if (wasRunning)
        host_.FinishTclMemoryDump(true);
    state_.running = false;
    if (worker_) {
        worker_->Stop();
        worker_.reset();
    }
}

bool MemoryDumpSession::ForceAssert() {
    host_.LogLumInfo("Force assert.");
    int out = 0;
    if (target_.Engine().ForceAssert(&out) && out == 0)
        return true;
    Context().ReportDumpMessage("Failed to assert target. Please see [View] -> [Lumbrix information]");
    return false;
}
