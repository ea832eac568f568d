/*
 * Walks the checkpoint blocks of a log's open segment from the newest back to sequence 1 and hands
 * them out oldest first, so a reader can append what they list to its stores. The constructor does
 * the whole walk and leaves either a complete chain or none; Next then reads each block again from
 * its remembered position. For each block a reader compares fresh CountsOf with BlockContinues
 * before it calls ApplyStoreParts, because that function starts at the count held minus the
 * block's first index, which must not be negative.
 */
#include "CaptureRecovery.h"

#include <algorithm>
#include <cstring>

#include "L1_TraceDB.h"
#include "LogFileFormat.h"
#include "RecordIndexFormat.h"
#include "TraceDB.h"

namespace {

// The backward search for a tag reads at most 1 << 20 = 1,048,576 bytes at a time, so a long
// segment is not loaded whole.
constexpr int64_t kScanChunk = 1 << 20;

// The fourth slot of the 4.0 map at mapPosition; f keeps its position.
bool ReadNextMapSlot(FILE* f, int64_t mapPosition, int64_t* slot) {
    const int64_t here = ftello(f);
    if (here < 0)
        return false;
    const LogVersion v{4, 0};
    const bool ok = fseeko(f, IndexMapSlotPosition(mapPosition, kNextIndexMapSlot, v), SEEK_SET) == 0 &&
                    ReadPosition(f, 8, slot);
    // The position is put back even when the slot could not be read, and a failed return to it
    // makes the result false although slot may be filled.
    return fseeko(f, here, SEEK_SET) == 0 && ok;
}

// Entries of a list the reader does not hold yet: from index max(held -
// first, 0); false when the list starts beyond what is held.
bool Joins(int64_t first, int64_t held) {
    // With 100 entries held, a list from 80 joins and its first 20 entries are skipped, a list
    // from 100 joins exactly, and one from 101 would leave entry 100 missing.
    return first <= held;
}

// The table count is raised with each entry because ApplyStoreParts reads it to find where the
// next block's entries begin.
template <class Entry> void AppendCounted(SegmentedArray<Entry>& table, const Entry& e) {
    table.Append(e);
    table.SetTableCount(table.TableCount() + 1);
}

} // namespace

CaptureRecovery::CaptureRecovery(FILE* f, LogVersion version, int64_t mapPosition, int64_t fileSize,
                                 int64_t lowest)
    : f_(f), mapPosition_(mapPosition), fileSize_(fileSize), lowest_(lowest) {
    // Checkpoints are written into logs of the current layout only.
    if (!f || !version.IsAtLeast(4, 0) || version.IsAtLeast(4, 1) || mapPosition <= 0)
        return;
    const int64_t mapEnd = mapPosition + IndexMapSize(version);
    int64_t newest = 0;
    if (!ReadNextMapSlot(f, mapPosition, &newest) || newest == 0)
        return; // no checkpoint reached the disk
    CheckpointBlock block;
    int64_t size = 0;
    if (newest < mapEnd || !ReadBlock(newest, block, &size)) {
        // The newest block is cut off or spoiled: the newest intact one
        // before it.
        newest = FindNewestBefore(std::min(newest >= mapEnd ? newest : fileSize, fileSize));
        if (newest <= 0 || !ReadBlock(newest, block, &size))
            return;
    }
    // This must come before the walk, which reuses size for the older blocks.
    chainEnd_ = newest + size;
    std::vector<int64_t> chain{newest};
    while (block.previous != 0) {
        const int64_t previous = block.previous;
        const uint32_t sequence = block.sequence;
        // Positions must strictly fall and sequence numbers drop by exactly one, so a spoiled link
        // can neither loop nor skip a block.
        if (previous < mapEnd || previous >= chain.back() || sequence <= 1 ||
            !ReadBlock(previous, block, &size) || block.sequence != sequence - 1) {
            // Nothing before the gap can be joined: no chain.
            chainEnd_ = 0;
            return;
        }
        chain.push_back(previous);
    }
    // The walk ended at a block without a predecessor; unless that is number 1, the start of the
    // segment is lost and the chain is refused.
    if (block.sequence != 1) {
        chainEnd_ = 0;
        return;
    }
    blocks_.assign(chain.rbegin(), chain.rend());
}

// A block counts only when it names this map, so an intact block of another segment is not taken
// into the chain.
bool CaptureRecovery::ReadBlock(int64_t position, CheckpointBlock& block, int64_t* size) const {
    return ReadCheckpointBlockAt(f_, position, fileSize_, lowest_, block, size) &&
           block.mapPosition == mapPosition_;
}

int64_t CaptureRecovery::FindNewestBefore(int64_t end) const {
    const int64_t floor = mapPosition_ + IndexMapSize(LogVersion{4, 0});
    std::vector<uint8_t> chunk;
    const int64_t here = ftello(f_);
    int64_t found = 0;
    // Chunks from the end backwards; each overlaps the next by the tag's
    // length so that a tag across their border is seen.
    for (int64_t hi = end; hi - floor >= kCheckpointTagSize && found == 0;) {
        const int64_t lo = std::max(floor, hi - kScanChunk);
        chunk.resize(static_cast<size_t>(hi - lo));
        if (fseeko(f_, lo, SEEK_SET) != 0 || std::fread(chunk.data(), 1, chunk.size(), f_) != chunk.size())
            break;
        // Tags are tried from the chunk's end downwards, so the first one that reads as a whole
        // block is the newest; tag bytes that occur by chance in other data fail in ReadBlock.
        for (int64_t at = static_cast<int64_t>(chunk.size()) - kCheckpointTagSize; at >= 0; --at) {
            if (std::memcmp(chunk.data() + at, kCheckpointTag, kCheckpointTagSize) != 0)
                continue;
            CheckpointBlock block;
            if (ReadBlock(lo + at, block, nullptr)) {
                found = lo + at;
                break;
            }
        }
        if (lo == floor)
            break;
        // A tag at lo was tested already, while one at lo - 1 ends exactly at the new hi, so no
        // start is missed or tried twice.
        hi = lo + kCheckpointTagSize - 1;
    }
    if (here >= 0)
        fseeko(f_, here, SEEK_SET);
    return found;
}

bool CaptureRecovery::Next(CheckpointBlock& block) {
    if (next_ >= blocks_.size())
        return false;
    const int64_t position = blocks_[next_++];
    if (ReadBlock(position, block, nullptr))
        return true;
    // Jumping to the end makes later calls return false too: blocks behind an unreadable one could
    // not be joined.
    next_ = blocks_.size();
    return false;
}

bool CaptureRecovery::SaveInterrupted(FILE* f, LogVersion version, int64_t mapPosition, int64_t fileSize) {
    if (!f || !version.IsAtLeast(4, 0) || version.IsAtLeast(4, 1))
        return false;
    int64_t slot = 0;
    // An empty slot is 0 and fails here as well.
    if (!ReadNextMapSlot(f, mapPosition, &slot) || slot < mapPosition + IndexMapSize(version))
        return false;
    CheckpointBlock block;
    return ReadCheckpointBlockAt(f, slot, fileSize, 0, block) && block.mapPosition == mapPosition;
}

RecoveredCounts CountsOf(TraceDB* const stores[3], L1_TraceDB& l1, int64_t infos) {
    RecoveredCounts c;
    for (int i = 0; i < 3; ++i) {
        c.records[i] = stores[i]->GetCount();
        c.times[i] = stores[i]->LocalTimeMap().TableCount();
    }
    c.l1Frames = l1.FrameByIndex().TableCount();
    c.l1TargetTimes = l1.TargetTimeByIndex().TableCount();
    c.infos = infos;
    return c;
}

// One list with a gap refuses the whole block, since its lists are applied together.
bool BlockContinues(const CheckpointBlock& b, const RecoveredCounts& held) {
    for (int i = 0; i < 3; ++i) {
        if (!Joins(b.stores[i].firstRecord, held.records[i]) || !Joins(b.stores[i].firstTime, held.times[i]))
            return false;
    }
    return Joins(b.l1Frames.first, held.l1Frames) && Joins(b.l1TargetTimes.first, held.l1TargetTimes) &&
           Joins(b.firstInfo, held.infos);
}

int64_t ApplyStoreParts(const CheckpointBlock& b, TraceDB* const stores[3], L1_TraceDB& l1) {
    int64_t added = 0;
    for (int i = 0; i < 3; ++i) {
        TraceDB& db = *stores[i];
        const CheckpointStorePart& part = b.stores[i];
        const int64_t n = static_cast<int64_t>(part.positions.size());
        // With 120 records held and a block from 100, k starts at 20 and skips what is there
        // already. When the block holds nothing new, k starts at or beyond n and the loop does not
        // run.
        for (int64_t k = db.GetCount() - part.firstRecord; k < n; ++k) {
            // Records are numbered by their order, so after a refused position the rest of this
            // store's list is left out.
            if (!db.AddPosition(part.positions[static_cast<size_t>(k)]))
                break;
            ++added;
        }
        SegmentedArray<KeyValue64>& times = db.MutableLocalTimeMap();
        const int64_t m = static_cast<int64_t>(part.localTimes.size());
        for (int64_t k = times.TableCount() - part.firstTime; k < m; ++k)
            AppendCounted(times, part.localTimes[static_cast<size_t>(k)]);
    }
    auto table = [](SegmentedArray<KeyValue32>& t, const CheckpointTablePart& part) {
        const int64_t k0 = t.TableCount() - part.first;
        for (int64_t k = k0; k < static_cast<int64_t>(part.entries.size()); ++k)
            AppendCounted(t, part.entries[static_cast<size_t>(k)]);
    };
    table(l1.MutableFrameByIndex(), b.l1Frames);
    table(l1.MutableTargetTimeByIndex(), b.l1TargetTimes);
    return added;
}

size_t FirstNewInfo(const CheckpointBlock& b, int64_t held) {
    return static_cast<size_t>(std::max<int64_t>(held - b.firstInfo, 0));
}

bool LogEndsWithInfoTrailer(FILE* f, int64_t size) {
    if (!f || size < kInfoTrailerSize)
        return false;
    const int64_t here = ftello(f);
    char tag[kInfoTagSize];
    const bool ok = fseeko(f, size - kInfoTrailerSize, SEEK_SET) == 0 &&
                    std::fread(tag, 1, sizeof tag, f) == sizeof tag &&
                    std::memcmp(tag, kInfoBlockTag, kInfoTagSize) == 0;
    if (here >= 0)
        fseeko(f, here, SEEK_SET);
    return ok;
}
