// lumbrix_dumpdecode: decodes a dump file (a raw dump or a queued ".ptd"
// dump) against a target database and prints its records one per line.
//
//   lumbrix_dumpdecode [options] <database file> <dump file>
//     --escape N     escape mode of the dump's byte stream (0, 1 or 2; default 0)
//     --segment N    the one segment of an integrated dump (default 0: all)
//     --no-mdarm     queued dump: the primary queue is not "TRACE_LMU_MDARM"
//     --secondary    queued dump: the secondary queue is enabled
//     --l2copro      queued dump: the layer-2 coprocessor queues are enabled
// The database file holds a database section as lumbrix_make_sample_db writes
// it. Exit code 0 when the dump was decoded to its end, 1 when the decoding
// did not start, 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DumpFileDecoding.h"
#include "DumpRecordPrinter.h"
#include "LogDatabaseBlock.h"
#include "LumbrixTran.h"
#include "ProgramVersion.h"

namespace {
constexpr const char* kUsage =
    "usage: lumbrix_dumpdecode [--escape N] [--segment N] [--no-mdarm] [--secondary] [--l2copro] "
    "<database file> <dump file>\n"
    "Decodes a dump file (a raw dump or a queued \".ptd\" dump) against a target database\n"
    "and prints its records one per line.\n"
    "  --escape N     escape mode of the dump's byte stream (0, 1 or 2; default 0)\n"
    "  --segment N    the one segment of an integrated dump (default 0: all)\n"
    "  --no-mdarm     queued dump: the primary queue is not \"TRACE_LMU_MDARM\"\n"
    "  --secondary    queued dump: the secondary queue is enabled\n"
    "  --l2copro      queued dump: the layer-2 coprocessor queues are enabled\n"
    "  --help         this text\n"
    "  --version      the program's version\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

bool ParseInt(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high)
        return false;
    value = static_cast<int>(v);
    return true;
}
} // namespace

int main(int argc, char** argv) {
    if (const StandardOption asked = FindStandardOption(argc, argv); asked != StandardOption::None)
        return AnswerStandardOption(asked, "lumbrix_dumpdecode", kUsage);
    DumpFileDecodingRequest request;
    std::string database;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        int value = 0;
        if (std::strcmp(a, "--escape") == 0 && i + 1 < argc && ParseInt(argv[i + 1], 0, 2, value)) {
            request.escapeMode = static_cast<uint8_t>(value);
            ++i;
        } else if (std::strcmp(a, "--segment") == 0 && i + 1 < argc &&
                   ParseInt(argv[i + 1], 0, 1 << 30, value)) {
            request.segment = value;
            ++i;
        } else if (std::strcmp(a, "--no-mdarm") == 0) {
            request.primaryIsMdarm = false;
        } else if (std::strcmp(a, "--secondary") == 0) {
            request.secondaryEnabled = true;
        } else if (std::strcmp(a, "--l2copro") == 0) {
            request.l2CoproEnabled = true;
        } else if (a[0] == '-' && a[1] != '\0') {
            return Usage();
        } else if (positional == 0) {
            database = a;
            ++positional;
        } else if (positional == 1) {
            request.path = a;
            ++positional;
        } else {
            return Usage();
        }
    }
    if (positional != 2)
        return Usage();

    LumbrixTran engine;
    std::string error;
    if (!LoadDatabaseFile(database, engine, &error)) {
        std::fprintf(stderr, "lumbrix_dumpdecode: %s\n", error.c_str());
        return 1;
    }
    DumpRecordPrinter printer(stdout);
    printer.Bind(request);
    const int result = engine.DecodeDumpFile(request);
    std::fflush(stdout);
    if (result != 2) {
        std::fprintf(stderr, "lumbrix_dumpdecode: cannot decode %s\n", request.path.c_str());
        return 1;
    }
    return 0;
}
