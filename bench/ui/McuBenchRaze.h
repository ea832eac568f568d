#pragma once
// The RAZE timeline benchmarks' logs: a RAZE file read by the job list's own
// reader with the old-clock enumeration the reader asks the database for.
#include <cstdio>
#include <memory>
#include <string>

#include "McuJobList.h"
#include "RazeFileBuilder.h"
#include "TempDir.h"
#include "TestTargetDb.h"

inline TestTypeDb& McuBenchDb() {
    static TestTypeDb db = [] {
        TestTypeDb d;
        d.Enum("Lumbrix_RAZE_Clock", "RAZE_Clock_Wrap = 0x10000, RAZE_Clock_Origin_Rate = 2, RAZE_Clock_Rate = 1");
        return d;
    }();
    return db;
}

inline const DataFormat* McuBenchStruct(const std::string& name) {
    return McuBenchDb().Db().FindStruct(name, false);
}

inline const EnumContent* McuBenchEnum(const std::string& name) {
    return McuBenchDb().Db().FindEnum(name);
}

// The job list of a RAZE file (a read failure is printed).
inline std::unique_ptr<McuJobList> McuBenchRead(const std::string& path) {
    auto list = std::make_unique<McuJobList>();
    list->registerDBCallback(&McuBenchStruct, &McuBenchEnum);
    std::string error;
    if (!list->ReadFile(path, error))
        std::fprintf(stderr, "RAZE timeline bench: %s: %s\n", path.c_str(), error.c_str());
    return list;
}

// The job list of an old-clock "RAZE_BIN" file whose records writeChunk
// appends: called with a fresh builder until it returns false (the records
// it added are written each time).
template <typename WriteChunk> std::unique_ptr<McuJobList> McuBenchWriteAndRead(const char* folder, WriteChunk writeChunk) {
    TempDir dir(folder);
    const std::string path = dir.File("load.bin");
    RazeFileBuilder header;
    header.Flags(RazeFileBuilder::kOldClock).JobSize(12);
    FILE* f = std::fopen(path.c_str(), "wb");
    const std::string head = header.Version1();
    std::fwrite(head.data(), 1, head.size(), f);
    for (bool more = true; more;) {
        RazeFileBuilder chunk;
        more = writeChunk(chunk);
        std::fwrite(chunk.Records().data(), 1, chunk.Records().size(), f);
    }
    std::fclose(f);
    return McuBenchRead(path);
}
