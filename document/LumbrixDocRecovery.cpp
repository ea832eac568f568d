// The opening's part for a capture that ended without a save: the records,
// local times, information records and table entries that the capture's
// checkpoints saved of the open segment (CaptureCheckpoint.h) are added after
// those of the saved segments. They count as not saved: the next save of the
// document (or the closing, see CloseLog) writes them into the segment, and
// until then the file keeps the checkpoints that name them.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "ByteStream.h"
#include "CaptureRecovery.h"
#include "LumbrixDoc.h"

namespace {

// A stdio stream over bytes in memory, for the tables' own section readers.
struct MemoryStream {
    std::vector<uint8_t> bytes;
    FILE* Open() { return fmemopen(bytes.data(), bytes.size(), "rb"); }
};

struct StreamCloser {
    void operator()(FILE* f) const {
        if (f)
            std::fclose(f);
    }
};

// The new part of a list: from held - first on; false when it starts beyond
// what is held.
bool JoinsHeld(int64_t first, int64_t held) {
    return first <= held;
}

} // namespace

std::string CLumbrixDoc::RecoveredText(int64_t records) {
    char text[256];
    std::snprintf(text, sizeof text, kRecoveredTextFormat, static_cast<long long>(records));
    return text;
}

void CLumbrixDoc::RecoverOpenSegment(FILE* f, int64_t mapPosition, int64_t size) {
    CaptureRecovery chain(f, container_.Version(), mapPosition, size, firstIndexMapPosition_);
    if (!chain.Found())
        return;
    L1_TraceDB& l1 = hub_.GetL1DB();
    TraceDB* const stores[3] = {&l1, &hub_.GetSysDB(), &hub_.GetPsDB()};
    InfoTextDB& info = hub_.GetInfoDB();
    // The tables' readers mark what they read as saved; it is not.
    PSModuleTable::WriteMarks marks = psModules_.GetWriteMarks();
    const int32_t frameSaved = recordIndexes_.SavedMark(), frameCopied = recordIndexes_.CopyMark();
    const int32_t chartSaved = mscIndex_.RowsWritten(), chartCopied = mscIndex_.RowsWrittenRebased();

    int64_t shift = 0;
    CheckpointBlock block;
    while (chain.Next(block)) {
        if (!BlockContinues(block, CountsOf(stores, l1, info.GetCount())))
            break;
        auto moduleCount = [&](int32_t key) -> int64_t {
            const PSModuleEntry* e = psModules_.Find(key);
            return e ? e->messageIndexes.Count() : 0;
        };
        bool tablesJoin = JoinsHeld(block.firstFrameEntry, recordIndexes_.Count()) &&
                          JoinsHeld(block.firstChartRow, mscIndex_.GetCount());
        for (const CheckpointModuleList& list : block.psModules)
            tablesJoin = tablesJoin && JoinsHeld(list.first, moduleCount(list.key));
        if (!tablesJoin)
            break;

        // Times of what is held already take the shifts applied after it
        // was written.
        if (block.timeShift != shift) {
            hub_.AdjustLocalTime(block.timeShift - shift);
            info.AdjustLocalTimes(block.timeShift - shift);
            shift = block.timeShift;
        }
        recoveredRecords_ += ApplyStoreParts(block, stores, l1);
        for (size_t i = FirstNewInfo(block, info.GetCount()); i < block.infos.size(); ++i)
            info.Insert(block.infos[i]);

        // The tables through their own readers, as a save's sections.
        MemoryStream modules;
        ByteWriter w(&modules.bytes);
        // The integrated view lists nothing (its rows are the record numbers)
        // and so never comes in a block; a saved segment gave it the PS
        // records up to the save: an entry with no numbers counts the store
        // now, as a save's section does.
        const bool countAll = psModules_.Contains(PSModuleTable::kIntegratedKey) &&
                              moduleCount(PSModuleTable::kIntegratedKey) == 0 &&
                              std::none_of(block.psModules.begin(), block.psModules.end(),
                                           [](const CheckpointModuleList& list) {
                                               return list.key == PSModuleTable::kIntegratedKey;
                                           });
        w.U32(static_cast<uint32_t>(block.psModules.size() + (countAll ? 1 : 0)));
        if (countAll) {
            w.I32(PSModuleTable::kIntegratedKey);
            w.U32(0);
        }
        for (const CheckpointModuleList& list : block.psModules) {
            const int64_t from = moduleCount(list.key) - list.first;
            w.I32(list.key);
            w.U32(static_cast<uint32_t>(static_cast<int64_t>(list.records.size()) - from));
            for (size_t i = static_cast<size_t>(from); i < list.records.size(); ++i)
                w.I32(list.records[i]);
            marks.try_emplace(list.key, 0, 0);
        }
        MemoryStream frames;
        ByteWriter fw(&frames.bytes);
        const int64_t frameFrom = recordIndexes_.Count() - block.firstFrameEntry;
        fw.U32(static_cast<uint32_t>(static_cast<int64_t>(block.frameEntries.size()) - frameFrom));
        for (size_t i = static_cast<size_t>(frameFrom); i < block.frameEntries.size(); ++i) {
            fw.I32(block.frameEntries[i]);
            fw.U32(1);
        }
        MemoryStream chart;
        ByteWriter cw(&chart.bytes);
        const int64_t chartFrom = mscIndex_.GetCount() - block.firstChartRow;
        cw.U32(static_cast<uint32_t>(static_cast<int64_t>(block.chartRows.size()) - chartFrom));
        for (size_t i = static_cast<size_t>(chartFrom); i < block.chartRows.size(); ++i)
            cw.I32(block.chartRows[i]);
        cw.U32(static_cast<uint32_t>(block.chartModules.size()));
        for (int32_t id : block.chartModules)
            cw.I32(id);
        const int32_t psCount = static_cast<int32_t>(hub_.GetPsDB().GetCount());
        std::unique_ptr<FILE, StreamCloser> m(modules.Open()), r(frames.Open()), c(chart.Open());
        if (!m || !r || !c || !psModules_.Load(m.get(), psCount) || !recordIndexes_.ReadFromFile(r.get()) ||
            !mscIndex_.ReadFromFile(c.get()))
            break;
    }
    localTimeAdjustment_ = shift;
    psModules_.RewindWriteMarks(marks);
    recordIndexes_.RewindMarks(frameSaved, frameCopied);
    mscIndex_.RewindRowsWritten(chartSaved, chartCopied);
}
