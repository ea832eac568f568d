// Writes the sample target database as a log database section ("LUMD"
// record) into the file named by the last argument.
#include <cstdio>
#include <string>

#include "LumbrixTran.h"
#include "SampleTargetDatabase.h"

int main(int argc, char** argv) {
    // --bus-monitor: the target declares the bus monitor; --em-per-item: it
    // keeps engineering mode per item; --old-tbf: the older build (first TBF
    // report layout, no modem types).
    SampleTargetFeatures features;
    bool oldTbf = false;
    bool usage = argc < 2;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--bus-monitor")
            features.busMonitor = true;
        else if (option == "--em-per-item")
            features.emPerItem = true;
        else if (option == "--old-tbf")
            oldTbf = true;
        else
            usage = true;
    }
    if (usage) {
        std::fprintf(stderr, "usage: %s [--bus-monitor] [--em-per-item] [--old-tbf] <output file>\n", argv[0]);
        return 2;
    }
    LumbrixTran engine;
    const bool filled =
        FillSampleTargetDatabase(engine, oldTbf ? SampleTargetBuild::OldTbf : SampleTargetBuild::Current);
    if (filled && (features.busMonitor || features.emPerItem))
        DeclareSampleFeatures(engine, features);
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
