// The command bars' files on arbitrary text, through CommandBarText's public
// parsing functions only: the command-list file (ParseCommandList) and the
// AT command file (ParseAtCommandFile), then each line's fields and index.
// Every name taken is its line's last word and unique ignoring case, every
// duplicate was an earlier name; AT chunks are non-empty, at most 99
// characters, unique ignoring case and also appended to the existing list.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "CommandBarText.h"
#include "FuzzSeeds.h"

namespace {

using fuzz_seeds::Check;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The files as the command bars' users keep them (no writer of the
    // program makes them): comments, tabs, duplicates, CR LF, long lines.
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        write("command_list",
              "// module index text name\r\n"
              "MOD_NIL 1 inject_one ONE\r\n"
              "\tMOD_L4C\t12 set mode 2 SET_MODE\n"
              "\n"
              "   // an indented comment\n"
              "MOD_NIL 3 again one\n"
              "single\n"
              "MOD_X 255 " + std::string(220, 'w') + " LONG\n");
        write("at_commands", "AT+CFUN=1\nat+cfun=1\n\nATD112;\r\n" + std::string(150, 'A') + "\nAT");
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> duplicates;
    const CommandList list = ParseCommandList(text, duplicates);
    Check(list.lines.size() == list.names.size());
    for (size_t i = 0; i < list.names.size(); ++i) {
        Check(!list.names[i].empty());
        for (size_t j = 0; j < i; ++j)
            Check(!SameTextNoCase(list.names[i], list.names[j]));
        const CommandLineFields fields = SplitCommandLine(list.lines[i]);
        Check(fields.name == list.names[i]);
        int index = -1;
        if (ParseCommandIndex(fields.index, index))
            Check(index >= 0 && index <= 255);
    }
    for (const std::string& d : duplicates) {
        bool earlier = false;
        for (const std::string& name : list.names)
            earlier = earlier || SameTextNoCase(d, name);
        Check(earlier);
    }

    std::vector<std::string> existing = {"AT"};
    const std::vector<std::string> chunks = ParseAtCommandFile(text, existing);
    Check(existing.size() == chunks.size() + 1);
    for (size_t i = 0; i < chunks.size(); ++i) {
        Check(!chunks[i].empty() && chunks[i].size() <= kAtCommandChunkChars);
        Check(!SameTextNoCase(chunks[i], "AT"));
        for (size_t j = 0; j < i; ++j)
            Check(!SameTextNoCase(chunks[i], chunks[j]));
    }
    int index = -1;
    if (ParseCommandIndex(text, index))
        Check(index >= 0 && index <= 255);
    return 0;
}
