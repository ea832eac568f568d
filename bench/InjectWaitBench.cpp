// Injection and waits: a nested ilmessage composed and handed to the
// sender (the engine's injection stands aside), and the matching of
// primitives against ten registered waits, as the wait thread does it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "InstanceValueParser.h"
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

// Ten registered dwaits (kept after each match) by number; one in ten
// records matches one of them and becomes a "waitMsg" instance.
void BM_MatchRecordsAgainstTenWaits(benchmark::State& state) {
    TargetTypeDB target, pc;
    LoadMessageInstanceDatabases(target, pc);
    auto handOver = std::make_shared<ScriptorHandOver>();
    handOver->primaryDb = &target;
    handOver->pcDb = &pc;
    ScriptorState::Instance().SetHandOver(handOver);
    TclThread owner{ReceiverRef{}};
    TclWaitList waits(owner);
    std::string error;
    for (int i = 0; i < 10; ++i)
        waits.AddWaitFromExpression("msgcode == " + std::to_string(1000 + i), TclWaitEntry::kDwait, i + 1, "h", 0,
                                    error);
    PS_Trc_Prim record;
    record.kind = kPsPrimitive;
    const uint8_t local[] = {1, 2, 3, 4};
    record.SetLocalParam(local, 4);
    int64_t index = 0;
    for (auto _ : state) {
        record.msgId = static_cast<uint32_t>(index % 10 == 0 ? 1000 + (index / 10) % 10 : 5);
        benchmark::DoNotOptimize(waits.Match(record, index));
        ++index;
        // The handler lines and console texts the matches queue.
        if (index % 4096 == 0) {
            state.PauseTiming();
            owner.CommandQueue().Clear();
            owner.TakeOutput();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    InstanceStores::Instance().msg_inst_list.DeleteAll();
    ScriptorState::Instance().Reset();
}
BENCHMARK(BM_MatchRecordsAgainstTenWaits);
} // namespace
