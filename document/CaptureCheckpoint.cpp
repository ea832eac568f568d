#include "CaptureCheckpoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "ACriticalSection.h"
#include "AEvent.h"
#include "AThread.h"
#include "ByteStream.h"
#include "CheckpointBlock.h"
#include "LogFileContainer.h"
#include "LogFileFlag.h"
#include "LoggingDB.h"
#include "MscViewIndex.h"
#include "PsModuleTable.h"
#include "RecordIndexFormat.h"
#include "RecordIndexTable.h"
#include "WorkerHook.h"

class CaptureCheckpoint::Worker : public AThread {
public:
    Worker(CaptureCheckpoint& owner, int intervalMs) : owner_(owner), intervalMs_(intervalMs) {}
    ~Worker() override { Stop(); }
    void Stop() override {
        stop_.Set();
        Join();
    }
    int Run() override {
        while (!stop_.Wait(intervalMs_))
            owner_.WriteNow();
        return 0;
    }

private:
    CaptureCheckpoint& owner_;
    const int intervalMs_;
    AEvent stop_{AEvent::ManualReset};
};

namespace {

// PS module table lists a save writes (PSModuleTable keeps the rule private).
bool IsSavedModuleKey(int32_t key) {
    return key >= PSModuleTable::kIntegratedKey || key == PSModuleTable::kAirMessageKey;
}

// Entries [from, table count) of a keyed table.
template <class Entry>
void CopyEntries(const SegmentedArray<Entry>& table, int64_t from, std::vector<Entry>& out) {
    for (int64_t i = from; i < table.TableCount(); ++i)
        out.push_back(table.At(i));
}

// A mark that the list has shrunk below (the list was emptied) starts over.
int64_t Mark(int64_t mark, int64_t count) {
    return mark <= count ? mark : 0;
}

// The device and inode under f; false when they cannot be read.
bool FileIdentity(FILE* f, uint64_t& device, uint64_t& inode) {
    struct stat st {};
    if (!f || ::fstat(fileno(f), &st) != 0)
        return false;
    device = static_cast<uint64_t>(st.st_dev);
    inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

WorkerHook& CollectedHook() {
    static WorkerHook hook;
    return hook;
}

} // namespace

CaptureCheckpoint::CaptureCheckpoint(const CheckpointSources& sources) : src_(sources) {}

CaptureCheckpoint::~CaptureCheckpoint() {
    Stop();
}

void CaptureCheckpoint::SetCollectedHook(std::function<void()> hook) {
    CollectedHook().Set(std::move(hook));
}

void CaptureCheckpoint::Start() {
    Stop();
    {
        ALockGuard guard(src_.recordLock);
        marks_ = Current();
        chainMap_ = savedMap_ = previous_ = 0;
        sequence_ = 0;
        ++generation_;
    }
    if (intervalMs_ <= 0)
        return;
    worker_ = std::make_unique<Worker>(*this, intervalMs_);
    if (!worker_->Start())
        worker_.reset();
}

void CaptureCheckpoint::Stop() {
    worker_.reset();
}

void CaptureCheckpoint::SegmentSaved() {
    ALockGuard guard(src_.recordLock);
    marks_ = Current();
    savedMap_ = src_.container.CurrentIndexMap();
    ++generation_;
}

CaptureCheckpoint::Marks CaptureCheckpoint::Current() const {
    Marks m;
    L1_TraceDB& l1 = src_.hub.GetL1DB();
    const TraceDB* stores[3] = {&l1, &src_.hub.GetSysDB(), &src_.hub.GetPsDB()};
    for (int i = 0; i < 3; ++i) {
        m.records[i] = stores[i]->GetCount();
        m.times[i] = stores[i]->LocalTimeMap().TableCount();
    }
    m.l1Frames = l1.FrameByIndex().TableCount();
    m.l1TargetTimes = l1.TargetTimeByIndex().TableCount();
    m.infos = src_.hub.GetInfoDB().GetCount();
    for (const auto& [key, entry] : src_.psModules.Entries()) {
        if (IsSavedModuleKey(key))
            m.modules[key] = entry.messageIndexes.Count();
    }
    m.frameEntries = src_.recordIndexes.Count();
    m.chartRows = src_.mscIndex.GetCount();
    return m;
}

bool CaptureCheckpoint::Collect(CheckpointBlock& b, Marks& now) const {
    now = Current();
    bool any = false;
    L1_TraceDB& l1 = src_.hub.GetL1DB();
    const TraceDB* stores[3] = {&l1, &src_.hub.GetSysDB(), &src_.hub.GetPsDB()};
    for (int i = 0; i < 3; ++i) {
        CheckpointStorePart& part = b.stores[i];
        part.firstRecord = Mark(marks_.records[i], now.records[i]);
        part.firstTime = Mark(marks_.times[i], now.times[i]);
        CopyEntries(stores[i]->LocalTimeMap(), part.firstTime, part.localTimes);
        any = any || part.firstRecord < now.records[i] || !part.localTimes.empty();
    }
    b.l1Frames.first = Mark(marks_.l1Frames, now.l1Frames);
    CopyEntries(l1.FrameByIndex(), b.l1Frames.first, b.l1Frames.entries);
    b.l1TargetTimes.first = Mark(marks_.l1TargetTimes, now.l1TargetTimes);
    CopyEntries(l1.TargetTimeByIndex(), b.l1TargetTimes.first, b.l1TargetTimes.entries);
    any = any || !b.l1Frames.entries.empty() || !b.l1TargetTimes.entries.empty();

    // The information store has a lock of its own: records may arrive while
    // they are copied; the block lists those counted above.
    InfoTextDB& info = src_.hub.GetInfoDB();
    b.firstInfo = Mark(marks_.infos, now.infos);
    for (int64_t i = b.firstInfo; i < now.infos; ++i) {
        InfoText t;
        if (!info.GetRecord(i, t)) {
            now.infos = i;
            break;
        }
        b.infos.push_back(std::move(t));
    }
    any = any || !b.infos.empty();

    for (const auto& [key, entry] : src_.psModules.Entries()) {
        if (!IsSavedModuleKey(key))
            continue;
        const auto found = marks_.modules.find(key);
        const int64_t count = entry.messageIndexes.Count();
        const int64_t first = Mark(found == marks_.modules.end() ? 0 : found->second, count);
        if (first == count)
            continue;
        CheckpointModuleList list{key, first, {}};
        for (int64_t i = first; i < count; ++i)
            list.records.push_back(entry.messageIndexes.At(i));
        b.psModules.push_back(std::move(list));
    }
    any = any || !b.psModules.empty();

    b.firstFrameEntry = Mark(marks_.frameEntries, now.frameEntries);
    for (int64_t i = b.firstFrameEntry; i < now.frameEntries; ++i)
        b.frameEntries.push_back(src_.recordIndexes.At(i));
    b.firstChartRow = Mark(marks_.chartRows, now.chartRows);
    for (int64_t i = b.firstChartRow; i < now.chartRows; ++i)
        b.chartRows.push_back(src_.mscIndex.GetRecord(static_cast<int32_t>(i)));
    if (!b.chartRows.empty())
        b.chartModules.assign(src_.mscIndex.Modules().begin(), src_.mscIndex.Modules().end());
    return any || !b.frameEntries.empty() || !b.chartRows.empty();
}

int64_t CaptureCheckpoint::Append(const std::vector<uint8_t>& bytes) {
    FILE* f = src_.container.LogFile();
    BlockCacheFile& cache = src_.container.FrameFile();
    // The records of a frame-stored log go through the frame cache, stored
    // records through stdio: the block follows them the same way.
    if (RawFrameLogFlag() && cache.IsAttached()) {
        if (cache.SeekWrite(0, 2) != 0)
            return -1;
        const int64_t position = cache.WritePos();
        if (cache.Write(bytes.data(), bytes.size()) != bytes.size() || !cache.Flush())
            return -1;
        return position;
    }
    if (fseeko(f, 0, SEEK_END) != 0)
        return -1;
    const int64_t position = ftello(f);
    if (position < 0 || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fflush(f) != 0)
        return -1;
    return position;
}

bool CaptureCheckpoint::WriteSlot(int64_t mapPosition, int64_t value) {
    uint8_t bytes[8];
    StoreLe64(bytes, static_cast<uint64_t>(value));
    const int64_t slot = IndexMapSlotPosition(mapPosition, kNextIndexMapSlot, LogVersion{4, 0});
    BlockCacheFile& cache = src_.container.FrameFile();
    // The map may share a page of the frame cache with the first records: it
    // is written where that page is, or the page would write its old bytes
    // back over it. Stored records never pass the cache.
    if (RawFrameLogFlag() && cache.IsAttached()) {
        const bool ok = cache.SeekWrite(slot, 0) == 0 && cache.Write(bytes, sizeof bytes) == sizeof bytes;
        cache.SeekWrite(0, 2);
        return cache.Flush() && ok;
    }
    FILE* f = src_.container.LogFile();
    const bool ok = fseeko(f, slot, SEEK_SET) == 0 &&
                    std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes && std::fflush(f) == 0;
    return fseeko(f, 0, SEEK_END) == 0 && ok;
}

bool CaptureCheckpoint::CopyPositions(CheckpointBlock& b, const Source& source, const Marks& now) {
    TraceDB* stores[3] = {&src_.hub.GetL1DB(), &src_.hub.GetSysDB(), &src_.hub.GetPsDB()};
    for (int i = 0; i < 3; ++i) {
        CheckpointStorePart& part = b.stores[i];
        const int64_t end = now.records[i];
        if (part.firstRecord < end)
            part.positions.reserve(static_cast<size_t>(end - part.firstRecord));
        for (int64_t at = part.firstRecord; at < end;) {
            ALockGuard guard(src_.recordLock);
            // A new capture, a save, or the store emptied since the marks
            // were taken: the copy no longer stands for them.
            if (generation_ != source.generation || stores[i]->Resets() != source.resets[i] ||
                stores[i]->GetCount() < end)
                return false;
            const int64_t step = std::min(end, at + kCopyStep);
            stores[i]->CopyFilePositions(at, step, part.positions);
            at = step;
        }
    }
    return true;
}

bool CaptureCheckpoint::StillCurrent(const Source& source, const Marks& now) const {
    const LogFileContainer& c = src_.container;
    if (generation_ != source.generation || c.LogFile() != source.file || c.IsReadOnly() ||
        c.CurrentIndexMap() != source.map || src_.localTimeShift != source.timeShift)
        return false;
    uint64_t device = 0, inode = 0;
    if (!FileIdentity(source.file, device, inode) || device != source.device || inode != source.inode)
        return false;
    // The lists only grow while a capture runs; one that holds fewer entries
    // than the copy was emptied meanwhile, and the copy lists entries that
    // are gone.
    const Marks held = Current();
    const TraceDB* stores[3] = {&src_.hub.GetL1DB(), &src_.hub.GetSysDB(), &src_.hub.GetPsDB()};
    for (int i = 0; i < 3; ++i) {
        if (held.records[i] < now.records[i] || held.times[i] < now.times[i] ||
            stores[i]->Resets() != source.resets[i])
            return false;
    }
    if (held.l1Frames < now.l1Frames || held.l1TargetTimes < now.l1TargetTimes || held.infos < now.infos ||
        held.frameEntries < now.frameEntries || held.chartRows < now.chartRows)
        return false;
    for (const auto& [key, count] : now.modules) {
        const auto found = held.modules.find(key);
        if (found == held.modules.end() ? count > 0 : found->second < count)
            return false;
    }
    return true;
}

bool CaptureCheckpoint::WriteNow() {
    std::lock_guard<std::mutex> one(writing_);
    CheckpointBlock block;
    Marks now;
    Source source;
    {
        ALockGuard guard(src_.recordLock);
        // Nothing stored since the last block: the log is not looked at
        // (a capture that ended may have its file closed and reopened).
        if (!Collect(block, now))
            return true;
        LogFileContainer& c = src_.container;
        FILE* f = c.LogFile();
        const LogVersion version = c.Version();
        if (!f || c.IsReadOnly() || !version.IsAtLeast(4, 0) || version.IsAtLeast(4, 1))
            return false;
        const int64_t map = c.CurrentIndexMap();
        if (map <= 0)
            return false;
        // The segment was saved and no new one begun: its map is no longer
        // open.
        if (map == savedMap_)
            return true;
        // A new segment begins a chain of its own (the chain is taken over
        // when the block is appended).
        const bool sameChain = map == chainMap_;
        block.mapPosition = map;
        block.previous = sameChain ? previous_ : 0;
        block.sequence = (sameChain ? sequence_ : 0) + 1;
        block.timeShift = src_.localTimeShift;
        source = Source{f, 0, 0, map, generation_, src_.localTimeShift};
        if (!FileIdentity(f, source.device, source.inode))
            return false;
        const TraceDB* stores[3] = {&src_.hub.GetL1DB(), &src_.hub.GetSysDB(), &src_.hub.GetPsDB()};
        for (int i = 0; i < 3; ++i)
            source.resets[i] = stores[i]->Resets();
    }
    // Stale: dropped, as below.
    if (!CopyPositions(block, source, now))
        return true;
    CollectedHook().Call();
    // The bulk of the work, with the stores free to take records.
    std::vector<uint8_t> bytes;
    EncodeCheckpointBlock(block, bytes);
    int descriptor = -1;
    {
        ALockGuard guard(src_.recordLock);
        // Stale: dropped; the marks stay, so the next checkpoint lists these
        // increments again (or starts over where a list was emptied).
        if (!StillCurrent(source, now))
            return true;
        const int64_t position = Append(bytes);
        if (position < 0)
            return false;
        chainMap_ = source.map;
        previous_ = position;
        sequence_ = block.sequence;
        marks_ = std::move(now);
        // The map names the block at once: a process killed from here on
        // keeps its records, whatever the sync below takes on a busy disk.
        // The slot is still written after the block, so a killed process
        // never leaves a slot without its block; a machine that stops before
        // the sync may, and the reading then takes the newest intact block
        // before it (CaptureRecovery.h).
        if (!WriteSlot(source.map, position))
            return false;
        descriptor = ::fcntl(fileno(source.file), F_DUPFD_CLOEXEC, 0);
    }
    // The records and the block reach the disk.
    if (descriptor >= 0) {
        ::fdatasync(descriptor);
        ::close(descriptor);
    }
    return true;
}
