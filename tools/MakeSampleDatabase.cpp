// Writes the sample target database as a log database section ("LUMD"
// record) into the file named by the only argument.
#include <cstdio>

#include "LumbrixTran.h"
#include "SampleTargetDatabase.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    LumbrixTran engine;
    if (!FillSampleTargetDatabase(engine) || !engine.BuildDatabaseBlock()) {
        std::fprintf(stderr, "cannot build the sample database\n");
        return 1;
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = engine.WriteDatabaseBlock(out);
    const bool closed = std::fclose(out) == 0;
    return written && closed ? 0 : 1;
}
