// The event view's pattern file ("evv.pd") from any bytes, then layer-1 texts
// classified against it: the input is the file's content, a NUL, and the
// texts one a line. Loading must end with a table or the table-full state,
// every event named by a line of the file; a text classified must get the id
// of one of the file's lines.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSeeds.h"
#include "TraceParser.h"

namespace {
using fuzz_seeds::Check;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        const std::string file = "head line\nRACH %INTEGER% %INTEGER%\nPCH 5;2\nNEG 1 ; -3\nPCH 5 6\n";
        write("patterns_and_texts", file + std::string(1, '\0') + "RACH 12 7\nPCH 5\nPCH 5 6 7\nNEG 1\nnothing\n");
        write("patterns_only", file);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = std::min(input.find('\0'), input.size());
    const std::string_view file = input.substr(0, split);
    std::string_view texts = split < input.size() ? input.substr(split + 1) : std::string_view();
    TraceParser parser([](const std::string&) { return std::string(); });
    parser.LoadPatterns(file);
    const int32_t lines = static_cast<int32_t>(std::count(file.begin(), file.end(), '\n')) + 1;
    if (parser.TableFull()) {
        Check(parser.Table() == nullptr && parser.Events().empty());
        return 0;
    }
    for (const auto& [id, event] : parser.Events()) {
        Check(id >= 1 && id <= lines);
        parser.GetEvent(id);
    }
    while (!texts.empty()) {
        const size_t end = std::min(texts.find('\n'), texts.size());
        int32_t id = 0;
        if (parser.Classify(texts.substr(0, end), &id))
            Check(id >= 1 && id <= lines);
        texts.remove_prefix(std::min(end + 1, texts.size()));
    }
    return 0;
}
