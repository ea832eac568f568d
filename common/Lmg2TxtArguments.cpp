/*
 * Turns a log path and the chosen options into the converter's argument vector, with output names
 * derived from the log's own path. For "/logs/run.lmg" the L1 output is "/logs/run_L1.txt", in the
 * same folder as the log.
 */
#include "Lmg2TxtArguments.h"

#include "ProgramFolder.h"

std::string Lmg2TxtBaseName(const std::string& logPath) {
    // A path of exactly four characters also gives an empty base.
    return logPath.size() > 4 ? logPath.substr(0, logPath.size() - 4) : std::string();
}

std::string Lmg2TxtDisplayName(const std::string& logPath) {
    const size_t slash = logPath.rfind('/');
    return slash == std::string::npos ? logPath : logPath.substr(slash + 1);
}

std::vector<std::string> BuildLmg2TxtArguments(const std::string& logPath, const Lmg2TxtOptions& options) {
    const std::string base = Lmg2TxtBaseName(logPath);
    std::vector<std::string> args{logPath};
    if (options.sim2Prefix)
        args.push_back("-slave");
    if (options.qln) {
        // The switch and its path are separate elements, so a path with spaces remains one
        // argument.
        args.push_back("-qln");
        args.push_back(options.libraryPath);
    }
    if (options.l1) {
        args.push_back("-l");
        args.push_back(base + "_L1.txt");
    }
    if (options.ps) {
        args.push_back("-p");
        args.push_back(base + "_PS.txt");
    }
    if (options.sys) {
        args.push_back("-s");
        args.push_back(base + "_SYS.txt");
    }
    return args;
}

std::string DefaultLmg2TxtPath() {
    return GetExecutableFolder() + "/Lmg2Txt";
}
