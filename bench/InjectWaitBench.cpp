// Injection and waits: a nested ilmessage composed and handed to the
// sender (the engine's injection stands aside), and the matching of
// primitives against ten registered waits, as the wait thread does it
// (records read back from a saved log, and made in memory beside them).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchPsLog.h"
#include "DecodedRecords.h"
#include "InstanceValueParser.h"
#include "LoggingDB.h"
#include "MessageInstanceTypes.h"
#include "MsgInstanceList.h"
#include "ScriptorState.h"
#include "TargetTypeDB.h"
#include "TclThread.h"
#include "TclWaitList.h"

namespace {
std::unique_ptr<MsgInstance> InjectBenchInstance(const TargetTypeDB& target, const TargetTypeDB& pc,
                                                 const std::string& name, const std::string& structName,
                                                 std::string text) {
    return std::make_unique<MsgInstance>(
        name, std::vector<uint8_t>(target.FindStruct(structName, false)->byteSize, 0), std::move(text), structName,
        "", std::vector<uint8_t>(pc.FindStruct(structName, false)->byteSize, 0), false, &target);
}

// An ilmessage whose local parameter is an instance with two pointers (one
// to another instance, one to inline bytes) and whose peer buffer holds
// 64 inline bytes.
void BM_ComposeAndInjectNestedIlmessage(benchmark::State& state) {
    TargetTypeDB target, pc;
    LoadMessageInstanceDatabases(target, pc);
    MsgInstanceList list;
    list.SetDatabases({&target, &pc, nullptr});
    std::atomic<int32_t> counter{0};
    InstanceValueParser parser{list, &target, &pc, &counter};
    auto build = [&](const std::string& name, const std::string& structName, const std::string& text) {
        auto m = InjectBenchInstance(target, pc, name, structName, text);
        parser.context = {m.get(), target.FindStruct(structName, false), pc.FindStruct(structName, false), nullptr,
                          nullptr, m->value_text};
        parser.ParseInstanceValue();
        if (parser.ParseFailed())
            state.SkipWithError(("cannot build " + name).c_str());
        list.Add(std::move(m));
    };
    build("pt", "inst_point_struct", "{ x = 1; y = 2; z = 3; };");
    build("lp", "inst_octs_struct", "{ octetLen = 3; octs = { 1, 2, 3 }; bufLen = 2; buf = { 4, 5 }; };");
    std::string peer;
    for (int i = 0; i < 64; ++i)
        peer += (i ? ", " : "") + std::to_string(i);
    build("m", "ilmessage",
          "{ msg_id = 5; local_params.local_params_ptr = lp; peer_buff.peer_buff_ptr = { " + peer + " }; };");
    size_t bytes = 0;
    const InjectSender send = [&bytes](const uint8_t*, int length) {
        bytes += static_cast<size_t>(length);
        return true;
    };
    for (auto _ : state) {
        ComposeTexts texts;
        if (!list.InjectMsg("m", send, texts))
            state.SkipWithError(texts.result.c_str());
    }
    state.counters["bytes_per_inject"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ComposeAndInjectNestedIlmessage)->Unit(benchmark::kMicrosecond);

// Ten registered dwaits (kept after each match) by number, 1000 to 1009,
// on the sample instance databases; store: the PS records of the hand-over.
struct TenDwaits {
    explicit TenDwaits(LoggingDB* store) {
        LoadMessageInstanceDatabases(target, pc);
        auto handOver = std::make_shared<ScriptorHandOver>();
        handOver->primaryDb = &target;
        handOver->pcDb = &pc;
        handOver->store = store;
        ScriptorState::Instance().SetHandOver(handOver);
        waits = std::make_unique<TclWaitList>(owner);
        std::string error;
        for (int i = 0; i < 10; ++i)
            waits->AddWaitFromExpression("msgcode == " + std::to_string(1000 + i), TclWaitEntry::kDwait, i + 1, "h",
                                         0, error);
    }
    ~TenDwaits() {
        waits.reset();
        InstanceStores::Instance().msg_inst_list.DeleteAll();
        ScriptorState::Instance().Reset();
    }
    // The handler lines and console texts the matches queue, taken off
    // outside the timing every 4096 records.
    void Drain(benchmark::State& state, int64_t index) {
        if (index % 4096 != 0)
            return;
        state.PauseTiming();
        owner.CommandQueue().Clear();
        owner.TakeOutput();
        state.ResumeTiming();
    }
    TargetTypeDB target, pc;
    TclThread owner{ReceiverRef{}};
    std::unique_ptr<TclWaitList> waits;
};

// One in ten records matches one of the ten dwaits and becomes a "waitMsg"
// instance; the records are made in memory.
void BM_MatchRecordsAgainstTenWaits(benchmark::State& state) {
    TenDwaits bench(nullptr);
    PS_Trc_Prim record;
    record.kind = kPsPrimitive;
    const uint8_t local[] = {1, 2, 3, 4};
    record.SetLocalParam(local, 4);
    int64_t index = 0;
    for (auto _ : state) {
        record.msgId = static_cast<uint32_t>(index % 10 == 0 ? 1000 + (index / 10) % 10 : 5);
        benchmark::DoNotOptimize(bench.waits->Match(record, index));
        bench.Drain(state, ++index);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchRecordsAgainstTenWaits);

// The same ten dwaits over a saved log of 200,000 primitives: every record
// is read back through the opened log's PS store, as the wait thread reads
// the index it is handed, and matched.
void BM_MatchLoggedPrimitivesAgainstTenWaits(benchmark::State& state) {
    constexpr int64_t kLoggedPrimitives = 200000;
    static BenchPsLog log("bench-wait-ps", kLoggedPrimitives, [](int64_t i, PS_Trc_Prim& ps) {
        static const uint8_t local[] = {1, 2, 3, 4};
        ps.kind = kPsPrimitive;
        ps.srcModId = static_cast<uint32_t>(i % 7);
        ps.msgId = static_cast<uint32_t>(i % 10 == 0 ? 1000 + (i / 10) % 10 : 5);
        ps.SetLocalParam(local, 4);
        ps.time = static_cast<uint64_t>(i) * 10000;
    });
    if (!log.error.empty()) {
        state.SkipWithError(log.error.c_str());
        return;
    }
    TenDwaits bench(&log.reader->Hub());
    int64_t index = 0;
    for (auto _ : state) {
        bench.waits->OnRecordIndex(index);
        index = (index + 1) % kLoggedPrimitives;
        bench.Drain(state, index);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchLoggedPrimitivesAgainstTenWaits);
} // namespace

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "ACriticalSection.h"
#include "BlockCacheFile.h"
#include "LogFormatVersion.h"
#include "LoggingDB.h"
#include "RecordIndexFormat.h"

namespace {
// Primitives stored at 20,000 a second for ten seconds into a PS record
// store whose callback feeds the wait thread of a running Tcl thread with
// ten dwaits (one record in ten matches one of them): every index is
// matched, none is lost; the deepest the index queue got is reported.
void BM_TenWaitsAt20000RecordsPerSecond(benchmark::State& state) {
    TargetTypeDB target, pc;
    LoadMessageInstanceDatabases(target, pc);
    FILE* file = std::tmpfile();
    const std::string block(100, 'D');
    std::fwrite(block.data(), 1, block.size(), file);
    const int64_t map = 100;
    const std::string zeros(static_cast<size_t>(IndexMapSize(LogFormatVersion())), '\0');
    std::fwrite(zeros.data(), 1, zeros.size(), file);
    std::fflush(file);
    BlockCacheFile frames;
    frames.Attach(file);
    ACriticalSection lock;
    LoggingDB store;
    PS_Trc_PrimDB& ps = store.GetPsDB();
    ps.SetFile(file);
    ps.SetFrameReader(&frames);
    ps.SetCriticalSection(&lock);
    ps.SetIndexSlot(IndexMapSlotPosition(map, kPsIndexSlot, LogFormatVersion()));
    auto handOver = std::make_shared<ScriptorHandOver>();
    handOver->primaryDb = &target;
    handOver->pcDb = &pc;
    handOver->store = &store;
    ScriptorState::Instance().SetHandOver(handOver);
    ScriptorState::Instance().connected = true;

    std::atomic<int64_t> matched{0};
    TclThreadOptions options;
    options.onPsRecord = [&matched](TclWaitThread& waits, int64_t index) {
        TclWaitList& list = waits.Owner().WaitList();
        list.OnRecordIndex(index);
        waits.RequestPause(list.TakePause());
        matched.store(index + 1, std::memory_order_release);
    };
    TclThread tcl(ReceiverRef{}, options);
    tcl.Start();
    tcl.ReadyEvent().Wait(10000);
    tcl.PushCommand("proc h args {}");
    for (int i = 0; i < 10; ++i)
        tcl.PushCommand("dwait {msgcode == " + std::to_string(1000 + i) + "} h");
    while (tcl.WaitList().Count() < 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    constexpr int kPerSecond = 20000;
    constexpr int kSeconds = 10;
    size_t deepest = 0;
    int64_t stored = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        PS_Trc_Prim record;
        record.kind = kPsPrimitive;
        const uint8_t local[] = {1, 2, 3, 4};
        record.SetLocalParam(local, 4);
        for (int64_t i = 0; i < int64_t{kPerSecond} * kSeconds; ++i) {
            record.msgId = static_cast<uint32_t>(i % 10 == 0 ? 1000 + (i / 10) % 10 : 5);
            ps.StoreRecord(record, false);
            ++stored;
            deepest = std::max(deepest, tcl.PsRecordIndexQueue().Size());
            if (i % 200 == 199) // paced in steps of 10 ms
                std::this_thread::sleep_until(start + std::chrono::microseconds((i + 1) * 1000000 / kPerSecond));
            // The handler lines are taken off as the console would run them.
        }
        while (matched.load(std::memory_order_acquire) < stored)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.counters["records"] = static_cast<double>(stored);
    state.counters["matched"] = static_cast<double>(matched.load());
    state.counters["deepest_queue"] = static_cast<double>(deepest);
    tcl.RequestStop();
    tcl.Join();
    frames.Detach();
    std::fclose(file);
    InstanceStores::Instance().msg_inst_list.DeleteAll();
    ScriptorState::Instance().Reset();
}
BENCHMARK(BM_TenWaitsAt20000RecordsPerSecond)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace
