#pragma once
// Symharvest's program object: the command line and the batch run.
//
//   symharvest <dump> [folder]          every region of the dump into folder
//   symharvest --compare <elf> <dump>   the dump's load information against
//                                       the load version of the ELF image
//   --log                               progress lines into "Symharvest.log"
//
// Without a folder the regions go beside the dump. Messages go to stderr,
// progress too when it is a terminal. Exit status: 0 success, 1 failure (the
// messages say why), 2 compared without load information in the dump.
#include <ostream>
#include <string>
#include <vector>

class CSymharvestApp {
public:
    struct CommandLine {
        bool help = false;
        bool log = false;
        std::string elfPath; // set: compare the versions
        std::string dumpPath;
        std::string folder; // ends with '/'
    };

    // false with the reason in error for a command line that cannot run.
    static bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error);
    // The output folder of a dump: the folder given, else the dump's own
    // folder; ends with '/'.
    static std::string OutputFolderFor(const std::string& dumpPath, const std::string& folderArgument);
    static const char* Usage();

    // args without the program name; the exit status.
    int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

    // The command line of the last run.
    std::string dumpPath;
    std::string outputFolder;
};
