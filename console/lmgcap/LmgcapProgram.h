#pragma once
// The Lmgcap program: command line, output name, the extraction loop over the
// PS records of one log, progress and failure reporting.
//
//   Lmgcap [-ctime] [-c] [-pcapng] [-version] -<extractor> log
//
// Options and the log path come in any order; an argument that does not begin
// with "-" is the log path (the last one counts); an option that is none of
// ctime, c, pcapng and version names the extractor (the last one counts).
// Exit code 0 after a completed extraction; every failure prints its message
// and ends with -1; when standard input is a terminal it first prints "Press
// Enter key to continue..." and waits for one character.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Sap.h"

namespace lmgcap {

struct LmgcapArguments {
    std::string logPath;
    std::string extractor; // the last extractor option
    bool hasExtractor = false;
    bool version = false; // "-version" was reached
    int flags = 0;
};

// Parses argv[1..argc-1]; stops at "-version".
LmgcapArguments ParseLmgcapArguments(int argc, const char* const* argv);

// "<log path without .lmg>_<extractor name in lower case without its last
// four characters>.cap" (".pcapng" under kFlagPcapng).
std::string MakeOutputName(const std::string& logPath, const Sap& sap, int flags);

// The progress line of the walk: "....10%" up to "....100%" and a line end,
// one step per tenth of the records; nothing for fewer than 10 records.
class ExtractionProgress {
public:
    ExtractionProgress(int64_t total, FILE* out) : total_(total), out_(out) {}
    // After `done` records (1..total) were handled.
    void Step(int64_t done);

private:
    int64_t total_;
    FILE* out_;
    int64_t tenths_ = 0;
};

// Why an extraction stopped.
enum class ExtractResult {
    kDone,
    kOpenFailed,    // "Fail to open log file !"
    kCreateFailed,  // "Unable to write the file ..." (creating)
    kWriteFailed,   // "Unable to write the file ..." (a write came up short)
    kOutputIsInput, // the output names the log (a link to it): nothing opened
};

// Opens the log, creates the output, writes its header and every packet the
// extractor finds. Messages go to messages. packets (optional) receives the
// number of packets written.
ExtractResult ExtractPackets(const std::string& logPath, const std::string& outputName, Sap& sap,
                             FILE* messages, uint64_t* packets = nullptr);

// The whole program; the result is the process exit code.
int RunLmgcap(int argc, const char* const* argv);

} // namespace lmgcap
