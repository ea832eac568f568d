// The program started on an automation settings file whose dump-file list
// names nothing that can be read (a device, a FIFO, a folder of the kernel's
// without dump files, a missing path): unattended, it says that the dump
// file cannot be opened and ends by itself, as after the batch, instead of
// waiting in the batch dialog for a person.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "PeerProcess.h"
#include "TempDir.h"

namespace {

constexpr int kProgramBoundMs = 120000; // a sanitised program starts slowly

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AutomationDumpProgramTest, AnUnreadableDumpListIsReportedAndTheRunEnds) {
    TempDir temp;
    const std::string fifo = temp.File("dump.dmp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string item;
    } cases[] = {
        {"a device", "/dev/zero"},
        {"a FIFO", fifo},
        {"a folder without dump files", "/proc/self/fdinfo"},
        {"a missing path", temp.File("missing.dmp")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ini = temp.File("auto.ini");
        {
            std::ofstream out(ini);
            out << "[Lumbrix]\nDatabase=" << LUMBRIX_SAMPLE_DB << "\nDump File={" << c.item << "}\n";
        }
        const std::string err = temp.File("stderr.txt");
        PeerProcess program;
        ASSERT_TRUE(program.StartProgram(LUMBRIX_EXE, {ini}, err,
                                         {"QT_QPA_PLATFORM=offscreen", "ASAN_OPTIONS=detect_leaks=0"},
                                         kProgramBoundMs / 1000 + 10));
        EXPECT_EQ(program.Wait(kProgramBoundMs), 0) << ReadWhole(err);
        EXPECT_NE(ReadWhole(err).find("Failed to open dump file!"), std::string::npos) << ReadWhole(err);
    }
}

} // namespace
