// A log whose capture ended without a save: the converter writes what was
// saved and says on standard error that the records logged after the last
// save are not shown (a log without checkpoints: nothing to recover), and a
// capture killed after its checkpoints reads back, cut anywhere in its tail,
// with a prefix of its records.
#include <gtest/gtest.h>

#include <filesystem>

#include "ConsoleDocHost.h"
#include "Lmg2TxtTestSupport.h"
#include "LmgFile.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"

namespace {

class UnsavedLogTest : public ConverterTest {};

SYS_Trace UnsavedSys(uint32_t n) {
    SYS_Trace r;
    r.frameNumber = n;
    r.text = "sys " + std::to_string(n);
    return r;
}

TEST_F(UnsavedLogTest, RecordsBehindTheLastSaveAreReportedAsNotShown) {
    struct Case {
        const char* name;
        int saved;   // system traces in a saved segment (-1: no saved segment)
        int unsaved; // system traces logged after it
        bool reported;
    };
    const Case cases[] = {
        {"never saved", -1, 3, true},
        {"saved, then records", 2, 3, true},
        {"saved and closed", 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumbrixTran engine;
        FillFixtureDatabase(engine);
        LogFixture fixture(FixtureDatabaseBlock(engine), {4, 0}, "LUML");
        fixture.BeginSegment();
        uint32_t n = 0;
        if (c.saved >= 0) {
            for (int i = 0; i < c.saved; ++i)
                fixture.AddSys(UnsavedSys(n++));
            fixture.EndSegment();
        }
        for (int i = 0; i < c.unsaved; ++i)
            fixture.AddSys(UnsavedSys(n++));
        const std::string log = SaveBytes(fixture.Data(), std::string(c.name) + ".lmg");
        const ProgramRun run = RunProgram({log, "-s", "s.txt", "-b", "b.txt"}, dir_.Path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.find(LmgFile::kNotClosedNote) != std::string::npos, c.reported) << run.err;
        const std::string lines = ReadWholeFile(dir_.File("s.txt"));
        EXPECT_EQ(lines.find("sys 1") != std::string::npos, c.saved >= 2) << lines;
        EXPECT_EQ(lines.find("sys 2"), std::string::npos) << lines;
    }
}

// The capture runs in a document with the fixture database; the crash is
// the file as the disk holds it after the checkpoints, while the document
// still runs (what its buffers hold is lost).
TEST_F(UnsavedLogTest, AKilledCaptureCutAnywhereInItsTailReadsAPrefixOfItsRecords) {
    const std::string path = dir_.File("capture.lmg");
    const std::string crashed = dir_.File("crashed.lmg");
    int64_t map = 0;
    {
        ConsoleDocHost host;
        host.quiet = true;
        host.loggingMode = 1;
        CLumbrixDoc doc(host);
        FillFixtureDatabase(doc.Engine());
        doc.Container().host.frameStoredLogs = false;
        doc.SetCheckpointInterval(0);
        ASSERT_TRUE(doc.StartCapture(1, path));
        uint32_t n = 0;
        for (int block = 0; block < 3; ++block) {
            for (int i = 0; i < 2; ++i) {
                doc.Intake().OnSysRecord(UnsavedSys(n));
                InfoText line;
                line.text = "info " + std::to_string(n++);
                doc.Intake().FirstInfo().OnInfoText(line);
            }
            ASSERT_TRUE(doc.WriteCheckpoint());
        }
        map = doc.Container().CurrentIndexMap();
        std::filesystem::copy_file(path, crashed);
    }
    const std::string whole = ReadWholeFile(crashed);
    const std::string cut = dir_.File("cut.lmg");
    int64_t previous = 0;
    for (size_t size = static_cast<size_t>(map) + 32; size <= whole.size(); ++size) {
        ASSERT_TRUE(WriteWholeFile(cut, whole.substr(0, size)));
        LumbrixTran engine;
        LmgFile lmg(cut, engine, true);
        ASSERT_GE(lmg.SysCount(), previous) << size;
        ASSERT_EQ(static_cast<int64_t>(lmg.InformationRecords().size()), lmg.SysCount()) << size;
        for (int64_t i = 0; i < lmg.SysCount(); ++i) {
            SYS_Trace r;
            ASSERT_TRUE(lmg.GetSysRecord(i, r, engine)) << size;
            ASSERT_EQ(r.text, UnsavedSys(static_cast<uint32_t>(i)).text) << size;
            ASSERT_EQ(lmg.InformationRecords()[static_cast<size_t>(i)].text, "info " + std::to_string(i));
        }
        // A file that ends with the open map ends as a log closed normally.
        EXPECT_EQ(lmg.RecoveryNote().empty(), size == static_cast<size_t>(map) + 32) << size;
        EXPECT_EQ(lmg.RecoveredRecords(), lmg.SysCount()) << size;
        previous = lmg.SysCount();
    }
    EXPECT_EQ(previous, 6);
}

} // namespace
