#pragma once
// What Loadscope's tests share: the target database the lookups answer from
// (replaced per test), a job list with the lookups registered, and reading
// a file's bytes through ReadFile.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "McuJobList.h"
#include "RazeFileBuilder.h"
#include "TargetCapability.h"
#include "TempDir.h"
#include "TestTargetDb.h"

namespace raze_test {

// The database the two lookups answer from; null answers nothing.
inline std::unique_ptr<TestTypeDb>& Database() {
    static std::unique_ptr<TestTypeDb> db;
    return db;
}

inline const DataFormat* FindStruct(const std::string& name) {
    return Database() ? Database()->Db().FindStruct(name, false) : nullptr;
}

inline const EnumContent* FindEnum(const std::string& name) {
    return Database() ? Database()->Db().FindEnum(name) : nullptr;
}

// The clock enumerators: 2 QBits per counter tick (rate / origin rate = 0.5),
// counters wrapping at 0x10000, 100 ticks per frame.
inline constexpr const char* kClockEnum =
    "RAZE_Clock_Wrap = 0x10000, RAZE_Clock_Origin_Rate = 2, RAZE_Clock_Rate = 1, RAZE_TimeStamp_Ratio = 100";

// A database with the clock enumeration (and whatever the test adds).
inline TestTypeDb& UseDatabase(const char* clockEnumerators = kClockEnum) {
    Database() = std::make_unique<TestTypeDb>();
    if (clockEnumerators)
        Database()->Enum("Lumbrix_RAZE_Clock", clockEnumerators);
    return *Database();
}

using JobRow = std::tuple<std::string, uint64_t, uint64_t>;

inline std::vector<JobRow> Rows(const std::vector<McuJob>& jobs) {
    std::vector<JobRow> rows;
    for (const McuJob& j : jobs)
        rows.emplace_back(j.name, j.start, j.end);
    return rows;
}

class RazeTest : public testing::Test {
protected:
    void SetUp() override {
        UseDatabase();
        LoadscopeCapability().Clear();
        LoadscopeFrameIrqCode() = 0;
        ASSERT_TRUE(list.registerDBCallback(&FindStruct, &FindEnum));
        list.SetMessageCallback([this](const std::string& text) { messages.push_back(text); });
    }
    void TearDown() override {
        Database().reset();
        LoadscopeCapability().Clear();
    }

    // Writes bytes as a file and reads it; error collects the texts.
    bool Read(const std::string& bytes, const std::string& name = "raze.bin") {
        const std::string path = dir.File(name);
        EXPECT_TRUE(WriteWholeFile(path, bytes));
        error.clear();
        return list.ReadFile(path, error);
    }

    TempDir dir;
    McuJobList list;
    std::string error;
    std::vector<std::string> messages;
};

} // namespace raze_test
