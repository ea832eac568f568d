// The automation settings file (shell/app/AutomationSettingsFile.cpp) beyond
// its INI layer, on arbitrary bytes: workspace, database, ports, baud rates,
// flow control, connection mode, slave database, mode words and the dump
// list with its folder search. The run stays inside a scratch folder: every
// '/' of the input becomes '_', so paths are relative to it (a folder of
// dumps, a database, a workspace are there). Every dump file queued is a
// ".dmp" or ".ptd" file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "AutomationSettingsFile.h"
#include "FuzzSeeds.h"
#include "IniFile.h"
#include "RegData.h"

namespace {

using fuzz_seeds::Check;

bool EndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// The scratch folder three levels deep (".." stays inside), with its files.
void MakeScratch() {
    std::string folder = fuzz_seeds::ScratchFolder();
    for (const char* level : {"/a", "/b", "/c"}) {
        folder += level;
        ::mkdir(folder.c_str(), 0700);
    }
    ::mkdir((folder + "/dumps").c_str(), 0700);
    ::mkdir((folder + "/dumps/sub").c_str(), 0700);
    for (const char* name : {"db.bin", "ws.csw", "one.dmp", "q.ptd", "dumps/two.dmp", "dumps/sub/three.dmp",
                             "dumps/other.DMP"})
        fuzz_seeds::ScratchFile(std::string("a/b/c/") + name, std::string("x"));
}

// The run's working folder is the scratch folder; libFuzzer's own (corpus,
// artifacts) is back after each run.
class InScratch {
public:
    InScratch() : back_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        const std::string folder = fuzz_seeds::ScratchFolder() + "/a/b/c";
        if (back_ < 0 || ::chdir(folder.c_str()) != 0)
            std::abort();
    }
    ~InScratch() {
        if (::fchdir(back_) != 0)
            std::abort();
        ::close(back_);
    }

private:
    int back_;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Settings files written with the program's INI writer.
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        IniFile logging;
        logging.Set("Lumbrix", "Database", "db.bin");
        logging.Set("Lumbrix", "Port", "3");
        logging.Set("Lumbrix", "Port_L1", "10");
        logging.Set("Lumbrix", "Baud Rate", "921600");
        logging.Set("Lumbrix", "Flow Control", "SW");
        logging.Set("Lumbrix", "Connect", "false");
        logging.Set("Lumbrix", "Connect Mode", "USB");
        logging.Set("Lumbrix", "Mode", "DNT");
        write("logging", logging.Text());
        IniFile dumps;
        dumps.Set("Lumbrix", "Workspace", "{ws.csw}");
        dumps.Set("Lumbrix", "Dump File", "{one.dmp} q.ptd dumps {missing folder}");
        dumps.Set("Lumbrix", "Conversion Type", "PS");
        dumps.Set("Lumbrix", "SlaveDatabase", "db.bin");
        dumps.Set("Lumbrix", "DNTTraceFcore", "TRUE");
        write("dump_list", dumps.Text());
    });
    MakeScratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const InScratch scratch;
    std::string text(reinterpret_cast<const char*>(data), size);
    for (char& c : text)
        if (c == '/')
            c = '_';
    AutomationSettingsInput input;
    input.path = "settings.ini";
    fuzz_seeds::ScratchFile("a/b/c/settings.ini", text);
    input.openWorkspace = [](const std::string& path) { return path == "ws.csw"; };
    input.existingPorts = std::vector<int>{1, 3, 10};
    RegData settings;
    bool autoConnect = true;
    AutomationSettingsOutput output;
    ParseSettingFile(input, settings, autoConnect, output);
    for (const std::string& file : output.dumpFiles)
        Check(EndsWith(file, ".dmp") || EndsWith(file, ".ptd"));
    if (output.conversionType)
        Check(*output.conversionType >= 0 && *output.conversionType <= 2);
    return 0;
}
