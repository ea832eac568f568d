/*
 * Turns an argument list into one batch run of the dump reader and an exit status. Run parses
 * first, then either reads the dump just for its load information and sets that against an ELF
 * image, or makes the output folder and extracts the regions into it. Messages and progress go to
 * err, while the help text and the versions found go to out.
 */
#include "SymharvestApp.h"

#include <unistd.h>

#include <filesystem>

#include "DumpExtractor.h"
#include "ElfReader.h"
#include "ProgramFolder.h"
#include "SymharvestLog.h"

const char* CSymharvestApp::Usage() {
    return "Usage: symharvest                  (the dialog \"Extract Memory Dump File\")\n"
           "       symharvest [--log] <dump> [folder]\n"
           "       symharvest [--log] --compare <elf> <dump>\n"
           "Extracts every memory region of a memory-dump container (\"MemoryDump.bin\")\n"
           "into a file of its own in folder (default: the dump's folder), or compares\n"
           "the dump's load information with the load version of an ELF image.\n"
           "  --compare <elf>  read only the dump's load information and compare it\n"
           "  --log            write progress lines into \"Symharvest.log\" in the program folder\n"
           "  --help           this text\n"
           "  --version        the program's version\n"
           "  --screenshot <png>  (the only option) the dialog into a PNG file, then end\n"
           "Exit status: 0 success, 1 failure, 2 compared without load information.\n";
}

// The result is never empty, so the back() below is valid: "dumps/a.bin" gives "dumps/", "/a.bin"
// gives "/", and a bare "a.bin" gives "." and then "./".
std::string CSymharvestApp::OutputFolderFor(const std::string& dumpPath, const std::string& folderArgument) {
    std::string folder = folderArgument;
    if (folder.empty()) {
        const size_t slash = dumpPath.rfind('/');
        folder = slash == std::string::npos ? "." : dumpPath.substr(0, slash + 1);
    }
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// Starts from a fresh CommandLine, so nothing of an earlier parse survives. Help returns at once,
// before the count of paths is checked; empty arguments are skipped.
bool CSymharvestApp::ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error) {
    line = CommandLine{};
    std::vector<std::string> plain;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            line.help = true;
            return true;
        }
        if (arg == "--log") {
            line.log = true;
        } else if (arg == "--compare") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "--compare needs the path of an ELF image.";
                return false;
            }
            // The increment consumes the option's value, so the loop does not take the ELF path
            // for a dump path.
            line.elfPath = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            error = "Unknown option " + arg + ".";
            return false;
        } else if (!arg.empty()) {
            plain.push_back(arg);
        }
    }
    // A comparison writes no files and so takes the dump alone; an extraction may have a folder
    // after it.
    const size_t most = line.elfPath.empty() ? 2 : 1;
    if (plain.empty() || plain.size() > most) {
        error = plain.empty() ? "No dump file given." : "Too many arguments.";
        return false;
    }
    line.dumpPath = plain[0];
    line.folder = OutputFolderFor(line.dumpPath, plain.size() > 1 ? plain[1] : std::string());
    return true;
}

int CSymharvestApp::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(args, line, error)) {
        err << error << '\n' << Usage();
        return 1;
    }
    if (line.help) {
        out << Usage();
        return 0;
    }
    dumpPath = line.dumpPath;
    outputFolder = line.folder;
    // The log is always built but switched on only by --log. It is declared before the extractor,
    // which keeps a pointer to it.
    SymharvestLog log(ProgramFilePath("Symharvest.log"));
    if (line.log)
        log.SwitchOn();
    DumpExtractor extractor([&err](const std::string& text) { err << text << '\n'; }, &log);
    if (isatty(STDERR_FILENO)) {
        // The lambda keeps last between calls and prints only when the whole percentage changes:
        // 50 of 200 bytes gives 25, and 51 of 200 prints nothing new. Starting at -1 lets 0%
        // appear; a total of 0 counts as 100 and avoids the division.
        extractor.SetProgress([&err, last = -1](uint64_t done, uint64_t total) mutable {
            const int percent = total ? int(done * 100 / total) : 100;
            if (percent != last)
                err << '\r' << percent << "% " << std::flush;
            last = percent;
        });
    }
    if (!line.elfPath.empty()) {
        extractor.versionOnly = true;
        // The folder may be empty because versionOnly keeps the extractor from writing files.
        extractor.ReadDumpContainer(line.dumpPath, std::string());
        // A dump that could not be read (its error is out) is no verdict on
        // the versions: no load information is not the same as a damaged
        // dump.
        if (extractor.Failed())
            return 1;
        const ElfVersionCheck check = ReadElfLoadVersion(line.elfPath, extractor.loadInformation);
        out << "Bin: "
            << (extractor.loadInformation.empty() ? std::string("N/A. No load information.")
                                                  : extractor.loadInformation)
            << '\n';
        if (!check.version.empty())
            out << "Elf: " << check.version << '\n';
        err << check.message << '\n';
        switch (check.result) {
        case ElfVersionCheck::Result::Passed: return 0;
        case ElfVersionCheck::Result::PassedWithoutLoadInformation: return 2;
        default: return 1;
        }
    }
    // Missing parent folders are made too, and a folder that already exists is no error. With ec
    // passed, a failure does not throw.
    std::error_code ec;
    std::filesystem::create_directories(line.folder, ec);
    extractor.ReadDumpContainer(line.dumpPath, line.folder);
    if (isatty(STDERR_FILENO))
        err << '\r';
    // Failed() is true as soon as one message was reported, so the status can be 1 although some
    // regions were written.
    return extractor.Failed() ? 1 : 0;
}
