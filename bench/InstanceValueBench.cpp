// The instance value language: a 64 KB value text parsed into an instance,
// and instances of a nested ilmessage built one after the other as cinst
// builds them (new images, parse, the sub-instance of its inline peer
// block from the queued line, replace in the store; the special instances
// stay, as they do in the tool).
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <memory>
#include <string>
#include <vector>

#include "InstanceValueParser.h"
#include "MessageInstanceTypes.h"
#include "MsgInstanceList.h"
#include "TargetTypeDB.h"

namespace {
struct InstanceBenchWorld {
    InstanceBenchWorld() {
        LoadMessageInstanceDatabases(target, pc);
        list.SetDatabases({&target, &pc, nullptr});
    }
    std::unique_ptr<MsgInstance> NewInstance(const std::string& name, const std::string& structName,
                                             std::string text) {
        return std::make_unique<MsgInstance>(
            name, std::vector<uint8_t>(target.FindStruct(structName, false)->byteSize, 0), std::move(text),
            structName, "", std::vector<uint8_t>(pc.FindStruct(structName, false)->byteSize, 0), false, &target);
    }
    bool Parse(MsgInstance& m) {
        parser.context = {&m, target.FindStruct(m.struct_name, false), pc.FindStruct(m.struct_name, false), nullptr,
                          nullptr, m.value_text};
        parser.ParseInstanceValue();
        return !parser.ParseFailed();
    }
    // What the queued cinst lines do: each sub-instance built from its
    // recorded text and stored under its name.
    void BuildQueued() {
        while (!parser.DeferredCommandQueue.empty()) {
            const std::string line = parser.DeferredCommandQueue.front();
            parser.DeferredCommandQueue.pop_front();
            int argc = 0;
            const char** argv = nullptr;
            if (Tcl_SplitList(nullptr, line.c_str(), &argc, &argv) != TCL_OK)
                continue;
            if (argc == 4) {
                auto sub = NewInstance(argv[1], argv[2], argv[3]);
                Parse(*sub);
                list.Delete(sub->name);
                list.Add(std::move(sub));
            }
            Tcl_Free(reinterpret_cast<char*>(argv));
        }
    }
    TargetTypeDB target;
    TargetTypeDB pc;
    MsgInstanceList list;
    std::atomic<int32_t> counter{0};
    InstanceValueParser parser{list, &target, &pc, &counter};
};

void BM_InstanceValueParse64K(benchmark::State& state) {
    InstanceBenchWorld w;
    std::string text = "{ /* a long recorded value */\n";
    const std::string chunk = "  a = 123; half = -2; name = \"ab\"; arr = { 1, 2, 3 }; color = COLOR_BLUE;\n"
                              "  items = { { b = 1; c = 2; }, { b = 3; } }; inner = { b = 0x10; c = 'x'; };\n"
                              "  octets.octs = { 1, 2, 3, 4, 5, 6, 7, 8 }; no_p = 1;\n";
    while (text.size() + chunk.size() < 64 * 1024)
        text += chunk;
    text += "};";
    for (auto _ : state) {
        auto m = w.NewInstance("m", "inst_sample_struct", text);
        if (!w.Parse(*m)) {
            state.SkipWithError("the text did not parse");
            break;
        }
        benchmark::DoNotOptimize(m->data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_InstanceValueParse64K)->Unit(benchmark::kMillisecond);

void BM_InstanceNestedIlmessage(benchmark::State& state) {
    InstanceBenchWorld w;
    const std::string text = "{ src_mod_id = 3; dest_mod_id = 4; sap_id = 2; msg_id = 0x7001;\n"
                             "  local_params.local_params_ptr = { 1, 0, 8, 0, 5, 1, 0x34, 0x12 };\n"
                             "  peer_buff.header_len = 2; peer_buff.tail_len = 1;\n"
                             "  peer_buff.peer_buff_ptr = { pdu_len = 3; ref_count = 1; }; };";
    for (auto _ : state) {
        auto m = w.NewInstance("m", "ilmessage", text);
        w.Parse(*m);
        w.BuildQueued();
        w.list.Delete("m");
        w.list.Add(std::move(m));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_InstanceNestedIlmessage);
} // namespace
