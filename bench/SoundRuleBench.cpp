// Sound alerts: matching PS records against 50 rules on the record thread
// (records/s). Most records match nothing, so every rule is tried.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "SoundEffects.h"
#include "TempDir.h"

namespace {

// Times PlaySoundForRecord against 25 trace rules and 25 event rules. The rules travel through a
// file in the temporary folder because Import takes a path.
void BM_SoundRuleMatch50Rules(benchmark::State& state) {
    TempDir dir{"lumbrix-bench"};
    std::string text = "[Trace]\n";
    // For i = 3 the line reads "T3 = [TRACE_3, value 3] TRUE chime".
    for (int i = 0; i < 25; ++i) {
        const std::string n = std::to_string(i);
        text += "T" + n;
        text += " = [TRACE_" + n;
        text += ", value " + n;
        text += "] TRUE chime\n";
    }
    text += "[Event]\n";
    // For i = 3 the line reads "E3 = [MSG_ID_3] [OTHER_3, x] TRUE alarm".
    for (int i = 0; i < 25; ++i) {
        const std::string n = std::to_string(i);
        text += "E" + n;
        text += " = [MSG_ID_" + n;
        text += "] [OTHER_" + n;
        text += ", x] TRUE alarm\n";
    }
    WriteWholeFile(dir.File("Sound.ini"), text);
    TraceMessageDefMap traces;
    for (int i = 0; i < 25; ++i)
        traces[1000 + i].name = std::string("TRACE_").append(std::to_string(i));
    // The player callback is empty, so a match would cost no playback. The second lambda holds
    // traces by reference, so traces must outlive effects.
    SoundEffects effects([](const std::string&) {}, [&traces] { return SoundRuleNames{nullptr, &traces}; });
    effects.SetSoundFolder(dir.Path() + "/");
    if (!effects.Import(dir.File("Sound.ini")))
        state.SkipWithError("rules not loaded");
    effects.SetPlaying(true);

    std::vector<PS_Trc_Prim> records(64);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].kind = i % 2 ? kPsTrace : kPsPrimitive;
        // Trace ids run from 5000 to 5063, clear of the named 1000 to 1024, so no trace rule finds
        // its name.
        records[i].traceId = 5000 + static_cast<uint32_t>(i);
        records[i].msgId = 7000 + static_cast<uint32_t>(i);
        records[i].text = "a trace text of ordinary length with value " + std::to_string(i);
    }
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index at 64 and needs a power-of-two record count.
        effects.PlaySoundForRecord(records[i++ & 63]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SoundRuleMatch50Rules);

} // namespace
