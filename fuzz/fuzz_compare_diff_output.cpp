// The compare program's diff run (views/trace/CompareDiffRun.cpp) on
// arbitrary record files: the input is split into the two files (the first
// byte says where), "diff -u" compares them and the run collects its output;
// then a stand-in "diff" that copies both files to its output (cat) hands
// the run arbitrary bytes as output. The text starts with the pair's heading,
// ends with a line end, holds the stand-in's output whole and stays within
// the run's bound.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CompareDiffRun.h"
#include "FuzzSeeds.h"
#include "MessageStructureDump.h"

namespace {

using fuzz_seeds::Check;

std::string RunDiff(const std::string& program, const std::string& a, const std::string& b) {
    CompareDiffRun run({{a, b, 1, 2}}, 10000, nullptr, program);
    Check(run.Wait(60000));
    return run.Text();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Two record files as the compare writes them (hex dumps of buffers).
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        const uint8_t first[] = {0x45, 0, 0, 20, 0xAB, 0xCD, 0, 0, 64, 17, 0, 0, 10, 0, 0, 1, 10, 0, 0, 2, 'x'};
        uint8_t second[sizeof first];
        std::memcpy(second, first, sizeof first);
        second[5] = 0xCE;
        std::string a = "Record 1\n", b = "Record 2\n";
        MessageStructureDump::WriteHexDump(a, first, sizeof first);
        MessageStructureDump::WriteHexDump(b, second, sizeof second);
        write("two_records", std::string(1, static_cast<char>(a.size())) + a + b);
        write("same_records", std::string(1, static_cast<char>(a.size())) + a + a);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t split = std::min<size_t>(data[0], size - 1);
    const std::string a = fuzz_seeds::ScratchFile("record_1.txt", data + 1, split);
    const std::string b = fuzz_seeds::ScratchFile("record_2.txt", data + 1 + split, size - 1 - split);
    const std::string heading = CompareDiffRun::PairHeading(1, 2);
    for (const char* program : {"/usr/bin/diff", "/bin/cat"}) {
        const std::string text = RunDiff(program, a, b);
        Check(text.rfind(heading, 0) == 0);
        Check(!text.empty() && text.back() == '\n');
        Check(text.size() <= heading.size() + CompareDiffRun::kMaxOutputBytes + 200);
        if (std::string(program) == "/bin/cat") {
            const std::string both(reinterpret_cast<const char*>(data + 1), size - 1);
            Check(text.compare(heading.size(), both.size(), both) == 0);
        }
    }
    return 0;
}
