#pragma once
// Test support of the converter: the log fixtures (testing/ConverterLogFixture.h)
// and a runner of the built program.
#include <gtest/gtest.h>

#include <string>

#include <vector>

#include "RunProgram.h"

#include "ConverterLogFixture.h"
#include "TempDir.h"

// The frame of the converter's tests: times in UTC, the database block and
// log versions, the log flags, the target features and the SIM2 list put
// back after each test, and a private folder.
class ConverterTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes bytes into the folder; the path.
    std::string SaveBytes(const Bytes& bytes, const std::string& name = "log.lmg");

    TempDir dir_;
};

// Runs the built program with arguments; its exit code (the low 8 bits),
// standard output and standard error.
ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& workDir);
