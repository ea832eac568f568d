#include "RARUJobList.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

#include "ByteStream.h"
#include "CaptureSideFiles.h"
#include "DebugOutput.h"
#include "HugePages.h"

namespace {
RARUJobList::MessageBoxFn g_messageBox = nullptr;

// (a - b) mod 2^bits, with a and b below 2^bits.
int64_t WrapDiff(int64_t a, int64_t b, int bits) {
    int64_t d = a - b;
    if (d < 0)
        d += int64_t{1} << bits;
    return d;
}

bool ReadU32(FILE* f, uint32_t& value) {
    uint8_t b[4];
    if (std::fread(b, 1, 4, f) != 4)
        return false;
    value = ByteReader(b, 4).U32();
    return true;
}

bool SameFunction(const RARUJob& a, const RARUJob& b) {
    if (a.hasFunction != b.hasFunction)
        return false;
    return !a.hasFunction || a.function == b.function;
}

// A unit count from a floating-point quotient (toward zero), held inside
// the int range so that no later sum overflows on a hostile file.
int32_t ToUnits(double value) {
    constexpr double kLimit = 1 << 30;
    if (!(value > -kLimit))
        return -(1 << 30);
    if (!(value < kLimit))
        return 1 << 30;
    return static_cast<int32_t>(std::trunc(value));
}

int SaturatingAdd(int a, int64_t b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

std::string NameOfWord(const uint8_t* p) {
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 4));
}

// How many bytes from its start an address still lies in the function at
// it: its ELF size (0: no end), else 2 MiB.
uint64_t FunctionSpan(RaruFunctionMap::const_iterator it, const std::map<std::string, uint32_t>& sizes) {
    const auto size = sizes.find(it->second);
    if (size == sizes.end())
        return 0x200000;
    return size->second == 0 ? UINT64_MAX : size->second;
}

// FindFunction over a flat copy of the symbols made once per read: the
// samples' lookups search a contiguous array of starts, and a sample in the
// same symbol's stretch as the one before it needs no search at all.
class RaruFunctionTable {
public:
    explicit RaruFunctionTable(const RARUJobList& list) : end_(list.functionByAddress.end()) {
        starts_.reserve(list.functionByAddress.size());
        entries_.reserve(list.functionByAddress.size());
        for (auto it = list.functionByAddress.begin(); it != end_; ++it) {
            starts_.push_back(it->first);
            entries_.push_back({it, FunctionSpan(it, list.functionSize)});
        }
        MakeBuckets();
    }

    // Slots: 0 for no function, 1 on for the symbols in address order.
    size_t Slots() const { return starts_.size() + 1; }

    // The function containing address and its slot.
    RaruFunctionMap::const_iterator Find(uint32_t address, size_t& slot) {
        slot = 0;
        // The stretch of the last symbol found: its start up to the next start.
        if (!(hit_ < starts_.size() && address >= starts_[hit_] &&
              (hit_ + 1 == starts_.size() || address < starts_[hit_ + 1]))) {
            if (starts_.empty() || address < starts_[0])
                return end_;
            hit_ = LastStartNotAbove(address);
        }
        const Entry& e = entries_[hit_];
        if (address - static_cast<uint64_t>(starts_[hit_]) >= e.span)
            return end_;
        slot = hit_ + 1;
        return e.function;
    }

private:
    // The addresses from the first start on, cut into buckets of 2^shift_
    // bytes (about two a symbol): bucketFirst_[b] is the last symbol whose
    // start is not above bucket b's first address, the last entry the last
    // symbol.
    void MakeBuckets() {
        if (starts_.empty())
            return;
        const uint64_t first = starts_.front();
        const uint64_t range = uint64_t{starts_.back()} - first + 1;
        while ((range >> shift_) > 2 * starts_.size())
            ++shift_;
        const uint64_t buckets = ((range - 1) >> shift_) + 1;
        bucketFirst_.resize(buckets + 1);
        size_t i = 0;
        for (uint64_t b = 0; b < buckets; ++b) {
            const uint64_t begin = first + (b << shift_);
            while (i + 1 < starts_.size() && starts_[i + 1] <= begin)
                ++i;
            bucketFirst_[b] = static_cast<uint32_t>(i);
        }
        bucketFirst_[buckets] = static_cast<uint32_t>(starts_.size() - 1);
    }

    // The last start not above address (the first is not above it): its
    // bucket bounds it, then halving without branches on the comparisons
    // (which random addresses mispredict) finds it.
    size_t LastStartNotAbove(uint32_t address) const {
        const uint64_t b = (uint64_t{address} - starts_.front()) >> shift_;
        if (b + 1 >= bucketFirst_.size())
            return starts_.size() - 1;
        const uint32_t* const all = starts_.data();
        const uint32_t* base = all + bucketFirst_[b];
        size_t n = bucketFirst_[b + 1] - bucketFirst_[b] + 1;
        while (n > 1) {
            const size_t half = n / 2;
            base = base[half] <= address ? base + half : base;
            n -= half;
        }
        return static_cast<size_t>(base - all);
    }

    struct Entry {
        RaruFunctionMap::const_iterator function;
        uint64_t span;
    };
    RaruFunctionMap::const_iterator end_;
    std::vector<uint32_t> starts_;
    std::vector<Entry> entries_;
    unsigned shift_ = 0;
    std::vector<uint32_t> bucketFirst_;
    size_t hit_ = SIZE_MAX;
};

// The (task, function) pairs a read has already entered into the list's
// name sets: a job of a pair seen before adds nothing to them. A function
// is its slot in the read's RaruFunctionTable (0: none); the first 64 task
// names have a bit in each function's mask, the others a set of pairs.
class RaruSeenNames {
public:
    explicit RaruSeenNames(size_t slots) : masks_(slots, 0) {}

    // True the first time the pair is seen.
    bool FirstTime(const std::string& task, size_t slot) {
        const auto id = static_cast<uint64_t>(ids_.try_emplace(task, ids_.size()).first->second);
        if (id < 64) {
            const uint64_t bit = uint64_t{1} << id;
            const bool first = (masks_[slot] & bit) == 0;
            masks_[slot] |= bit;
            return first;
        }
        return others_.insert(id << 32 | slot).second;
    }

private:
    std::vector<uint64_t> masks_;
    std::unordered_map<std::string, size_t> ids_;
    std::unordered_set<uint64_t> others_;
};
} // namespace

void RaruShowMessage(const std::string& text) {
    if (g_messageBox)
        g_messageBox(text);
    else
        OutputDebugString(text);
}

void RARUJobList::SetMessageBox(MessageBoxFn fn) {
    g_messageBox = fn;
}

bool RaruTaskFunctionLess::operator()(const std::pair<std::string, std::string>& a,
                                      const std::pair<std::string, std::string>& b) const {
    return a < b;
}

RARUJobList::RARUJobList() {
    Clear();
}

RARUJobList::RARUJobList(const RARUJobList& other) : std::vector<RARUJob>(other) {
    *this = other;
}

RARUJobList& RARUJobList::operator=(const RARUJobList& other) {
    if (this == &other)
        return *this;
    std::vector<RARUJob>::operator=(other);
    isTarskFormat = other.isTarskFormat;
    recordSize = other.recordSize;
    timeOffset = other.timeOffset;
    nameOffset = other.nameOffset;
    addressOffset = other.addressOffset;
    traceTimeScale = other.traceTimeScale;
    allTask = other.allTask;
    taskFilter = other.taskFilter;
    traceRegister = other.traceRegister;
    traceCallStack = other.traceCallStack;
    traceStackSize = other.traceStackSize;
    traceData = other.traceData;
    dataAddress = other.dataAddress;
    headerStartTime1 = other.headerStartTime1;
    headerStartTime2 = other.headerStartTime2;
    headerTimeScaleForOneSec = other.headerTimeScaleForOneSec;
    samplingPeriod = other.samplingPeriod;
    startTime1 = other.startTime1;
    startTime2 = other.startTime2;
    timeScaleForOneSec = other.timeScaleForOneSec;
    functionByAddress = other.functionByAddress;
    functionSize = other.functionSize;
    taskNames = other.taskNames;
    taskFunctions = other.taskFunctions;
    totalUnits = other.totalUnits;
    pieStartUnit = other.pieStartUnit;
    pieEndUnit = other.pieEndUnit;
    pieByFunction = other.pieByFunction;
    pieIncludeIdle = other.pieIncludeIdle;
    areaStartUnit = other.areaStartUnit;
    areaEndUnit = other.areaEndUnit;
    areaPeriod = other.areaPeriod;
    areaByFunction = other.areaByFunction;
    areaStartMarker = other.areaStartMarker;
    areaEndMarker = other.areaEndMarker;
    newTimeScale_ = other.newTimeScale_;
    RebindFunctions(other);
    return *this;
}

RARUJobList::~RARUJobList() = default;

void RARUJobList::RebindFunctions(const RARUJobList&) {
    for (RARUJob& job : *this)
        if (job.hasFunction)
            job.function = functionByAddress.find(job.function->first);
}

void RARUJobList::Clear() {
    clear();
    functionByAddress.clear();
    functionSize.clear();
    taskNames.clear();
    taskFunctions.clear();
    totalUnits = 0;
    pieStartUnit = 0;
    pieEndUnit = 0;
    pieByFunction = 0;
    pieIncludeIdle = 1;
    areaStartUnit = 0;
    areaEndUnit = 0;
    areaByFunction = 0;
    areaPeriod = 100;
    areaStartMarker = -1;
    areaEndMarker = -1;
    isTarskFormat = false;
    timeOffset = 0;
    nameOffset = 0;
    addressOffset = 0;
    recordSize = 12;
}

double RARUJobList::UnitLength() const {
    const double perPeriod = isTarskFormat ? 1000.0 : newTimeScale_ ? 32.0 : 2.0;
    return static_cast<double>(samplingPeriod) * perPeriod;
}

void RARUJobList::ReadFile(const std::string& symbolFile, const std::string& binFile) {
    Clear();
    if (symbolFile.size() >= 3 && symbolFile.compare(symbolFile.size() - 3, 3, "elf") == 0)
        ReadElfFile(symbolFile);
    else
        ReadSymFile(symbolFile);
    ReadBinFile(binFile);
}

bool RARUJobList::ReadHeader(FILE* f) {
    if (!f)
        return false;
    char magic[4];
    if (std::fread(magic, 1, 4, f) != 4 || std::memcmp(magic, "RARU", 4) != 0)
        return false;
    uint32_t version = 0;
    if (!ReadU32(f, version))
        return false;
    if (version > 640) {
        char text[200];
        std::snprintf(text, sizeof text, kRaruNewerVersionFormat, 639);
        RaruShowMessage(text);
        return false;
    }
    uint32_t v[4] = {};
    if (version == 640) {
        isTarskFormat = true;
        addressOffset = 0;
        nameOffset = 4;
        timeOffset = 8;
        // The whole block at once: cnt, the kinds and four values must fit in it.
        uint8_t block[1024];
        if (std::fread(block, 1, sizeof block, f) != sizeof block)
            return false;
        ByteReader r(block, sizeof block);
        const uint32_t cnt = r.U32();
        if (cnt > (sizeof block - 4 - 16) / 4)
            return false;
        for (uint32_t i = 0; i < cnt; ++i) {
            const uint32_t kind = r.U32();
            const int offset = static_cast<int>(4 * i);
            // A field that does not fit the record cannot be read: ignored.
            if (offset + 4 > recordSize)
                continue;
            if (kind == 0)
                addressOffset = offset;
            else if (kind == 1)
                nameOffset = offset;
            else if (kind == 11)
                timeOffset = offset;
        }
        for (uint32_t& x : v)
            x = r.U32();
        startTime1 = static_cast<int32_t>(v[0]);
        startTime2 = static_cast<int32_t>(v[1]);
        timeScaleForOneSec = static_cast<int32_t>(v[2]);
        samplingPeriod = static_cast<int32_t>(v[3]);
        if (std::fseek(f, GetTarskPrefixHeaderSize(), SEEK_SET) != 0)
            return false;
    } else {
        isTarskFormat = false;
        uint32_t period = 0, n = 0;
        uint8_t skipped[7];
        if (!ReadU32(f, period) || std::fread(skipped, 1, 7, f) != 7 || !ReadU32(f, n))
            return false;
        samplingPeriod = static_cast<int32_t>(period);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t ignored;
            if (!ReadU32(f, ignored))
                return false;
        }
        for (int i = 0; i < 3; ++i)
            if (!ReadU32(f, v[i]))
                return false;
        startTime1 = static_cast<int32_t>(v[0]);
        startTime2 = static_cast<int32_t>(v[1]);
        timeScaleForOneSec = static_cast<int32_t>(v[2]);
    }
    // Every unit computation divides by the sampling period.
    return samplingPeriod > 0;
}

void RARUJobList::ReadBinFile(const std::string& binFile) {
    FILE* f = std::fopen(binFile.c_str(), "rb");
    if (!f) {
        RaruShowMessage(kRaruBinOpenFailed);
        return;
    }
    ReadBinStream(f);
    std::fclose(f);
}

void RARUJobList::ReadBinStream(FILE* f) {
    if (!ReadHeader(f)) {
        RaruShowMessage(kRaruHeaderFailed);
        return;
    }
    const long here = std::ftell(f);
    struct stat st {};
    long dataBytes = 0;
    if (here >= 0 && fileno(f) >= 0 && fstat(fileno(f), &st) == 0 && st.st_size > here)
        dataBytes = static_cast<long>(st.st_size - here);
    ReadSamples(f, dataBytes);
}

void RARUJobList::ReadSamples(FILE* f, long dataBytes) {
    try {
        reserve(static_cast<size_t>(dataBytes / recordSize) + 1000);
        AdviseHugePages(data(), capacity() * sizeof(RARUJob));
    } catch (const std::exception&) {
        OutputDebugString(kRaruOutOfMemory);
    }
    const double unit = UnitLength();
    RaruFunctionTable functions(*this);
    RaruSeenNames seen(functions.Slots());
    size_t slot = 0; // the current sample's function
    // The pairs met for the first time go into taskFunctions after the read,
    // sorted: each then lands at the set's end without a search through it.
    std::vector<TaskFunction> newPairs;
    auto insert = [&](RARUJob& job, size_t functionSlot) {
        AppendJob(job);
        if (seen.FirstTime(job.taskName, functionSlot)) {
            taskNames.insert(job.taskName);
            newPairs.emplace_back(job.taskName, FunctionNameOf(job));
        }
    };
    RARUJob current, previous, idle, lost;
    idle.taskName = kRaruIdleTask;
    lost.taskName = kRaruLostTask;
    uint32_t previousCounter = 0;
    // The name word of the last sample whose name was made: a sample with
    // the same word has the same name.
    uint32_t nameWord = 0;
    bool nameMade = false, idleName = false;
    auto setName = [&](const uint8_t* word) {
        uint32_t w;
        std::memcpy(&w, word, 4);
        if (nameMade && w == nameWord)
            return;
        current.taskName = NameOfWord(word);
        idleName = current.taskName == kRaruIdleTask;
        nameWord = w;
        nameMade = true;
    };
    std::vector<uint8_t> payload;
    if (isTarskFormat)
        payload.resize(kRaruMaxPacketPayload);
    size_t payloadSize = 0, payloadPos = 0;

    // The samples, up to the end of the file or a fault (which returns).
    [&] {
        for (;;) {
            uint32_t counter = 0;
            if (isTarskFormat) {
                if (payloadPos + static_cast<size_t>(recordSize) > payloadSize) {
                    // The next packet with samples.
                    bool haveSamples = false;
                    while (!haveSamples) {
                        uint8_t head[7];
                        if (std::fread(head, 1, 7, f) != 7)
                            return;
                        const uint32_t length = ByteReader(head + 3, 4).U32();
                        if (head[0] == kRaruPacketLost) {
                            lost.idleUnit = SaturatingAdd(lost.idleUnit, length);
                            continue;
                        }
                        // Samples come in whole records: a packet of another
                        // length is as damaged as one of another type.
                        if (head[0] != kRaruPacketSamples || length > kRaruMaxPacketPayload ||
                            length % static_cast<uint32_t>(recordSize) != 0) {
                            RaruShowMessage(kRaruIncorrectTarsk);
                            return;
                        }
                        if (std::fread(payload.data(), 1, length, f) != length)
                            return;
                        payloadSize = length;
                        payloadPos = 0;
                        haveSamples = payloadSize >= static_cast<size_t>(recordSize);
                    }
                }
                const uint8_t* rec = payload.data() + payloadPos;
                current.time = static_cast<int32_t>(ByteReader(rec + timeOffset, 4).U32());
                current.address = ByteReader(rec + addressOffset, 4).U32();
                setName(rec + nameOffset);
                current.executionUnit = 1;
                current.idleUnit = 0;
                payloadPos += static_cast<size_t>(recordSize);
                if (empty()) {
                    const double shift = (static_cast<double>(current.time) - startTime2) / -4615.0;
                    int64_t s = static_cast<int64_t>(startTime1) + static_cast<int64_t>(std::trunc(shift));
                    if (s < 0)
                        s += ((-s + kRaruFrameWrap - 1) / kRaruFrameWrap) * kRaruFrameWrap;
                    startTime1 = static_cast<int32_t>(s);
                    startTime2 = current.time;
                }
            } else {
                // A sample at once; its first word is used even when the file
                // ends inside the sample.
                uint8_t sample[12];
                const size_t got = std::fread(sample, 1, sizeof sample, f);
                if (got < 4)
                    return;
                const uint32_t word0 = ByteReader(sample, 4).U32();
                counter = word0 >> 18;
                current.time = static_cast<int32_t>(word0 & 0x3FFFF);
                if (empty()) {
                    const int64_t gap =
                        WrapDiff(current.time, static_cast<int64_t>(startTime2) & 0x3FFFF, 18);
                    totalUnits = SaturatingAdd(totalUnits, ToUnits(static_cast<double>(gap) / unit + 0.5));
                } else {
                    idle.idleUnit = static_cast<int32_t>(WrapDiff(counter, previousCounter, 14));
                    const int64_t gap = WrapDiff(current.time, previous.time & 0x3FFFF, 18);
                    int64_t n = ToUnits(static_cast<double>(gap) / unit + 0.5);
                    if (n > 0)
                        --n;
                    idle.executionUnit = static_cast<int32_t>(n);
                    int64_t t = current.time - static_cast<int64_t>(static_cast<double>(n) * unit);
                    if (t < 0)
                        t += int64_t{1} << 18;
                    idle.time = static_cast<int32_t>(t);
                }
                if (got < sizeof sample)
                    return;
                setName(sample + 4);
                current.address = ByteReader(sample + 8, 4).U32();
                current.executionUnit = 1;
                current.idleUnit = 0;
            }

            slot = 0;
            if (idleName) {
                current.hasFunction = false;
            } else {
                current.function = functions.Find(current.address, slot);
                current.hasFunction = current.function != functionByAddress.end();
            }

            if (lost.idleUnit != 0) {
                const double r = empty() ? current.time - 100.0 : static_cast<double>(previous.time);
                lost.executionUnit = ToUnits((current.time - r) / unit + 0.5);
                insert(lost, 0);
                lost.idleUnit = 0;
                insert(current, slot);
                previous = current;
                continue; // the idle counter is not remembered after a lost stretch
            }
            if (empty()) {
                insert(current, slot);
                previous = current;
            } else if (previous.taskName == current.taskName && SameFunction(previous, current)) {
                // previous stays as it is: the fields read from it (time, task,
                // function) are the last job's, which only grows here.
                RARUJob& last = back();
                last.executionUnit += 1;
                last.idleUnit += current.idleUnit;
                totalUnits = SaturatingAdd(totalUnits, 1);
            } else {
                if (idle.idleUnit != 0)
                    insert(idle, 0);
                insert(current, slot);
                previous = current;
            }
            previousCounter = counter;
        }
    }();
    std::sort(newPairs.begin(), newPairs.end(), RaruTaskFunctionLess());
    taskFunctions.insert(newPairs.begin(), newPairs.end());
}

void RARUJobList::InsertJob(RARUJob& job) {
    AppendJob(job);
    AddJobNames(job);
}

void RARUJobList::AppendJob(RARUJob& job) {
    job.start = totalUnits;
    totalUnits = SaturatingAdd(totalUnits, job.executionUnit);
    push_back(job);
}

void RARUJobList::AddJobNames(const RARUJob& job) {
    if (taskNames.find(job.taskName) == taskNames.end())
        taskNames.insert(job.taskName);
    taskFunctions.emplace(job.taskName, FunctionNameOf(job));
}

std::string RARUJobList::FunctionNameOf(const RARUJob& job) const {
    if (job.taskName == kRaruIdleTask && !isTarskFormat)
        return {};
    if (job.hasFunction)
        return job.function->second;
    return kRaruUnknownFunction;
}

bool RARUJobList::Search(int unit, int& index) const {
    if (empty()) {
        index = 0;
        return false;
    }
    const auto it =
        std::upper_bound(begin(), end(), unit, [](int u, const RARUJob& job) { return u < job.start; });
    if (it == end()) {
        index = static_cast<int>(size()) - 1;
        return unit < totalUnits;
    }
    if (it == begin()) {
        index = 0;
        return true;
    }
    index = static_cast<int>(it - begin()) - 1;
    return true;
}

RaruFunctionMap::const_iterator RARUJobList::FindFunction(uint32_t address) const {
    auto it = functionByAddress.upper_bound(address);
    if (it == functionByAddress.begin())
        return functionByAddress.end();
    --it;
    const uint64_t offset = static_cast<uint64_t>(address) - it->first;
    return offset < FunctionSpan(it, functionSize) ? it : functionByAddress.end();
}

bool RARUJobList::WriteHeader(FILE* f) const {
    if (!f)
        return false;
    std::vector<uint8_t> bytes;
    ByteWriter w(&bytes);
    w.Bytes("RARU", 4);
    w.U32(639);
    w.U32(traceTimeScale);
    w.U8(traceRegister);
    w.U8(traceCallStack);
    w.U32(traceStackSize);
    w.U8(traceData);
    w.U32(static_cast<uint32_t>(dataAddress.size()));
    for (uint32_t a : dataAddress)
        w.U32(a);
    w.U32(static_cast<uint32_t>(headerStartTime1));
    w.U32(static_cast<uint32_t>(headerStartTime2));
    w.U32(static_cast<uint32_t>(headerTimeScaleForOneSec));
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    return true;
}

void RARUJobList::WriteTarskPrefixHeader(FILE* f) {
    if (f)
        WriteRaruPrefixHeader(f);
}

void RARUJobList::ParseBinFile(const char* data, int length, int& consumed, int& elapsed, bool& first, int& last,
                               int& previous, int& firstTick) {
    consumed = 0;
    if (!data || length <= 12)
        return;
    do {
        if (length - consumed < 4)
            break;
        const uint32_t word = ByteReader(data + consumed, 4).U32();
        const int tick = static_cast<int>(word & 0x3FFFF);
        consumed += 4;
        last = tick;
        if (first) {
            first = false;
            firstTick = tick;
        } else {
            elapsed += static_cast<int>(WrapDiff(tick, previous, 18));
        }
        // The name and address words, as far as they are there.
        consumed += std::min(4, length - consumed);
        consumed += std::min(4, length - consumed);
        previous = last;
    } while (consumed + 12 < length);
}
