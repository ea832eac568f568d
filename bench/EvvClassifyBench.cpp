// The event view's matcher: layer-1 texts classified by the sample pattern
// file beside the program. The texts are those of a log captured from the
// simulated target (read back through its layer-1 store), each continued to
// 80 characters; a second case takes them as they are.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "SimCaptureLog.h"
#include "TraceParser.h"

namespace {

// Times TraceParser::Classify over texts that are gathered once per process. CapturedTexts
// captures a log, opens it as a document and copies out its layer-1 texts, filling both lists or
// setting error. ClassifyTexts looks at that error and loads the patterns before it touches a
// list, then cycles through the list for as long as the benchmark runs. Both cases share the one
// set, so the first to run pays for the capture, ahead of its timed loop.
struct EvvBenchTexts {
    std::vector<std::string> asLogged;
    std::vector<std::string> eighty;
    std::string error;
};

const EvvBenchTexts& CapturedTexts() {
    static const std::unique_ptr<EvvBenchTexts> made = [] {
        auto texts = std::make_unique<EvvBenchTexts>();
        TempDir dir;
        const std::string path = dir.File("evv.lmg");
        SimCaptureRequest request;
        request.bytesPerSecond = 1e6;
        request.enough = [](CLumbrixDoc&, const CaptureCounts& c) { return c.l1 >= 20000; };
        if (!CaptureSimLog(dir, path, request, texts->error))
            return texts;
        ConsoleDocHost host;
        host.quiet = true;
        CLumbrixDoc doc(host);
        if (!doc.OnOpenDocument(path)) {
            texts->error = "the captured log did not open";
            return texts;
        }
        L1_TraceDB& store = doc.Hub().GetL1DB();
        L1_Trace record;
        for (int64_t i = 0; i < store.GetCount() && texts->asLogged.size() < 20000; ++i) {
            // Records that cannot be read and those of type 3 do not count towards the limit, so i
            // may run past 20000 before the list is full.
            if (store.GetRecord(i, record, false) && record.recordType != 3)
                texts->asLogged.push_back(record.text);
        }
        // Taken by value, so the padding and cutting leave asLogged as it was. The filler has 15
        // characters: a text of 30 grows to 45, 60, 75 and 90 and is then cut to 80; a longer text
        // is only cut.
        for (std::string text : texts->asLogged) {
            while (text.size() < 80)
                text += " and more words";
            text.resize(80);
            texts->eighty.push_back(text);
        }
        if (texts->asLogged.empty())
            texts->error = "the captured log has no layer-1 texts";
        return texts;
    }();
    return *made;
}

void ClassifyTexts(benchmark::State& state, const std::vector<std::string>& texts) {
    TraceParser parser;
    // This check also keeps texts[0] valid below, since an empty list comes with an error set.
    if (!CapturedTexts().error.empty()) {
        state.SkipWithError(CapturedTexts().error.c_str());
        return;
    }
    if (!parser.LoadPatternFile() || parser.Events().empty()) {
        state.SkipWithError("no sample evv.pd beside the program");
        return;
    }
    size_t i = 0;
    int64_t hits = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        const std::string& text = texts[i];
        int32_t id = 0;
        hits += parser.Classify(text, &id);
        bytes += static_cast<int64_t>(text.size());
        i = i + 1 == texts.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
    state.counters["matched"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

} // namespace

static void BM_EvvClassify80CharacterTexts(benchmark::State& state) {
    ClassifyTexts(state, CapturedTexts().eighty);
}
BENCHMARK(BM_EvvClassify80CharacterTexts);

static void BM_EvvClassifyLoggedTexts(benchmark::State& state) {
    ClassifyTexts(state, CapturedTexts().asLogged);
}
BENCHMARK(BM_EvvClassifyLoggedTexts);
