// Writes the sample target database as a log database section ("LUMD"
// record) into the file named by the only argument.
#include <cstdio>
#include <string>

#include "LumbrixTran.h"
#include "SampleTargetDatabase.h"

int main(int argc, char** argv) {
    // --bus-monitor: the variant whose target declares the bus monitor;
    // --old-tbf: the older build (first TBF report layout, no modem types).
    const std::string option = argc == 3 ? argv[1] : "";
    const bool busMonitor = option == "--bus-monitor";
    const bool oldTbf = option == "--old-tbf";
    if (argc != 2 && !busMonitor && !oldTbf) {
        std::fprintf(stderr, "usage: %s [--bus-monitor | --old-tbf] <output file>\n", argv[0]);
        return 2;
    }
    LumbrixTran engine;
    const bool filled =
        FillSampleTargetDatabase(engine, oldTbf ? SampleTargetBuild::OldTbf : SampleTargetBuild::Current);
    if (filled && busMonitor)
        DeclareSampleBusMonitor(engine);
    if (!filled || !engine.BuildDatabaseBlock()) {
        std::fprintf(stderr, "cannot build the sample database\n");
        return 1;
    }
    const char* path = argv[argc - 1];
    FILE* out = std::fopen(path, "wb");
    if (!out) {
        std::perror(path);
        return 1;
    }
    const bool written = engine.WriteDatabaseBlock(out);
    const bool closed = std::fclose(out) == 0;
    return written && closed ? 0 : 1;
}
