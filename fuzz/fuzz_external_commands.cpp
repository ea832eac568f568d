// The external-command file ("Lumbrix_ExternalCommand.ini",
// document/ExternalCommand.cpp) on arbitrary bytes: its sections and command
// lines, each line's menu text and argument vector with a log path holding
// blanks, quotes and ";". Every command line has its wait flag, and no
// argument vector is empty for a line with a word.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ExternalCommand.h"
#include "FuzzSeeds.h"
#include "IniFile.h"

namespace {

using fuzz_seeds::Check;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Written with the program's INI writer, as a user's file would read.
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        IniFile ini;
        ini.Set("(o)Open in viewer", "+viewer", "\"%f\" --title \"%n\"");
        ini.Set("Convert", "-Lmg2Txt", "%f -p %pn.txt");
        ini.Set("Convert", "+cp", "%pn.txt %exep/out");
        write("two_commands", ini.Text());
        write("plain_lines", "[Tools]\n; a comment\n+/usr/bin/env echo %p %% \"a b\"\n-x\n\n[ empty ]\n");
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_seeds::ScratchFile(kExternalCommandFileName, data, size);
    const std::string logPath = "/logs/a b;c/x \"q\".lmg";
    for (const CExternalCommand& command : ReadExternalCommands(path)) {
        Check(command.commandLines.size() == command.waitFlags.size());
        ExternalCommandMenuText(command);
        for (const std::string& line : command.commandLines) {
            const std::vector<std::string> argv = ExternalCommandArgv(line, logPath, "/opt/lumbrix");
            Check(argv.empty() == SplitCommandWords(line).empty());
            ExternalCommandFailureText(line);
        }
    }
    return 0;
}
