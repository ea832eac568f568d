// The command lines of both converters and of the simulated target on
// hostile argument vectors: the input split at NUL bytes is argv[1..]. Each
// parser answers a result or a usage error; nothing is opened or run.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Lmg2TxtProgram.h"
#include "LmgcapProgram.h"
#include "Sap.h"
#include "SimTargetCli.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words{"program"};
    std::string word;
    for (size_t i = 0; i < size && words.size() < 64; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    const int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);

    Lmg2TxtOptions lmg2txt;
    std::string unknown;
    (void)ParseLmg2TxtCommandLine(argc, argv.data(), lmg2txt, unknown);

    const lmgcap::LmgcapArguments args = lmgcap::ParseLmgcapArguments(argc, argv.data());
    if (args.hasExtractor) {
        std::unique_ptr<lmgcap::Sap> sap = lmgcap::CreateSap(args.extractor);
        if (sap)
            (void)lmgcap::MakeOutputName(args.logPath, *sap, args.flags);
    }

    SimTargetCommandLine cli;
    std::string error;
    if (!ParseSimTargetCommandLine(argc, argv.data(), cli, error) && error.empty())
        __builtin_trap(); // a refused command line says why
    return 0;
}
