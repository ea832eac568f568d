// New logs written from the document's stores: a range or a selection of a
// view, and the full copy of a running capture.
#include <cstdio>
#include <set>

#include "LogFileWriter.h"
#include "LumbrixDoc.h"
#include "RecordIndexFormat.h"
#include "TargetCapability.h"

namespace {

constexpr const char* kLmgFileFilter = "lmg file (*.lmg)|*.lmg|All files (*.*)|*.*||";
constexpr const char* kLmgExtension = "lmg";

// True when the three index-block slots of the map at indexMap are set.
bool IndexSlotsWritten(FILE* f, int64_t indexMap) {
    constexpr LogVersion kWrittenLayout{4, 0};
    for (int slot = kL1IndexSlot; slot <= kPsIndexSlot; ++slot) {
        int64_t value = 0;
        if (fseeko(f, IndexMapSlotPosition(indexMap, slot, kWrittenLayout), SEEK_SET) != 0 ||
            !ReadPosition(f, IndexMapSlotWidth(kWrittenLayout), &value) || value == 0)
            return false;
    }
    return fseeko(f, 0, SEEK_END) == 0;
}

// Asks for a path when none is given, opens the progress window, makes a
// selection writer over the document and runs copy with it.
bool RunSelectionWriter(CLumbrixDoc& doc, std::string path, std::vector<int32_t> l1Numbers,
                        const std::function<bool(LogFileWriter&)>& copy) {
    LumbrixDocHost& host = doc.Host();
    if (path.empty() && (!host.AskSaveFile(kLmgFileFilter, kLmgExtension, path) || path.empty()))
        return false;
    if (!doc.OpenProgress()) {
        host.ShowMessage(CLumbrixDoc::kProgressFailed);
        return false;
    }
    // What the writer takes of the document's tables, under the lock that
    // guards them against the decoding threads.
    PSModuleTable keys;
    std::vector<int32_t> psNumbers;
    int group1Maps = 0;
    int group2Maps = 0;
    {
        ALockGuard guard(doc.RecordLock());
        keys.AssignKeys(doc.PsModules());
        if (const PSModuleEntry* all = doc.PsModules().Find(PSModuleTable::kIntegratedKey)) {
            psNumbers.reserve(static_cast<size_t>(all->messageIndexes.Count()));
            for (int64_t i = 0; i < all->messageIndexes.Count(); ++i)
                psNumbers.push_back(all->messageIndexes.At(i));
        }
        group1Maps = doc.Hub().GetL1DB().TimeMapCount(1);
        group2Maps = doc.Hub().GetL1DB().TimeMapCount(2);
    }
    LogContainerHost containerHost = doc.Container().host;
    containerHost.codecCopyPath = host.CodecCopyPath();
    LogFileWriter writer(path, &doc.Engine(), host.LoggingMode(), keys, std::move(l1Numbers),
                         std::move(psNumbers), containerHost);
    bool ok = writer.IsOpen();
    if (ok) {
        writer.SetProgressCallbacks(
            [&doc](int64_t count, int64_t* step, const std::string& text, bool computeStep) {
                doc.BeginProgress(count, step, text, computeStep);
            },
            [&doc] { doc.StepProgress(); });
        writer.InitTimeTables(group1Maps, group2Maps);
        ok = copy(writer);
    }
    doc.CloseProgress();
    if (!ok)
        host.ShowMessage(writer.LastError());
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------
// Selection and range

bool CLumbrixDoc::SaveSelectedAsLmg(int type, const std::vector<int32_t>& numbers, const std::string& path) {
    return RunSelectionWriter(*this, path, mainL1ViewNumbers_ ? mainL1ViewNumbers_() : std::vector<int32_t>{},
                              [&](LogFileWriter& writer) { return writer.CopyListed(hub_, type, numbers); });
}

bool CLumbrixDoc::SaveRangeAsLmg(int type, int64_t first, int64_t last, FileTime start, FileTime end) {
    return RunSelectionWriter(
        *this, std::string(), mainL1ViewNumbers_ ? mainL1ViewNumbers_() : std::vector<int32_t>{},
        [&](LogFileWriter& writer) { return writer.CopyRange(hub_, type, first, last, start, end); });
}

// ---------------------------------------------------------------------------
// Full copy of a running capture

bool CLumbrixDoc::WriteFullLogCopy(const std::string& path) {
    LogContainerHost containerHost = container_.host;
    containerHost.codecCopyPath = host_.CodecCopyPath();
    int64_t indexMap = 0;
    FILE* f = BeginStoredRecordLog(path, engine_, hub_, containerHost, &indexMap, nullptr);
    if (!f) {
        host_.ShowMessage(FormatPathText(kCopyCannotBeMadeFormat, path));
        return false;
    }
    const char* failure = nullptr;
    {
        // The stores, the PS module table and the two indexes agree on one
        // moment of the capture.
        ALockGuard guard(recordLock_);
        const WriteMarks marks = GetWriteMarks();
        // The copy holds the records not copied before: its numbers are the
        // running log's less these bases.
        const int64_t l1Base = hub_.GetL1DB().CopiedCount();
        const int64_t psBase = hub_.GetPsDB().CopiedCount();
        std::set<uint32_t> modules;
        // A record that cannot be read is copied empty (the numbers stay);
        // only a failed write fails the copy.
        hub_.SaveToLog(f, indexMap, &modules);
        std::set<int32_t> chartModules;
        for (const uint32_t id : modules)
            chartModules.insert(static_cast<int32_t>(id));
        if (std::ferror(f) || !IndexSlotsWritten(f, indexMap))
            failure = LogFileContainer::kSaveIndexesFailed;
        else if (TargetCapability::Global().IsSupported(TargetCapability::kPsNoFn) &&
                 !hub_.GetL1DB().SaveTimeMaps(f))
            failure = LogFileContainer::kSaveTimeMapsFailed;
        else if (!psModules_.WriteCopy(f, static_cast<int32_t>(psBase)))
            failure = LogFileContainer::kSavePsModulesFailed;
        else if (!recordIndexes_.AppendToCopy(f, static_cast<int32_t>(l1Base)))
            failure = LogFileContainer::kSaveFrameInfoFailed;
        else if (!mscIndex_.WriteRebased(f, static_cast<int32_t>(psBase), chartModules))
            failure = LogFileContainer::kSaveMscInfoFailed;
        else if (!EndStoredRecordSegment(f, indexMap, static_cast<uint8_t>(host_.LoggingMode())))
            failure = LogFileContainer::kSaveModeFailed;
        if (std::fclose(f) != 0 && !failure)
            failure = LogFileContainer::kSaveModeFailed;
        // The next copy takes the records of a copy that is not kept.
        if (failure)
            RewindWriteMarks(marks);
    }
    if (failure) {
        // A half-written copy would open with records or tables missing.
        std::remove(path.c_str());
        host_.ShowMessage(failure);
        return false;
    }
    return true;
}
