#pragma once
// The RAZE timeline benchmarks' logs: a RAZE file read by the job list's own
// reader with the old-clock enumeration the reader asks the database for.
#include <cstdio>
#include <memory>
#include <string>

#include "McuJobList.h"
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
