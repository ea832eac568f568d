/*
 * Checks how EngineConfig turns config.ini into settings, how DiagnosticLog routes text to files
 * by category, and which texts and messages the main window gets. A test typically writes an ini
 * file into a fresh temporary folder, builds an EngineConfig on it, which loads the values at
 * once, and then looks at the fields. Log streams exist only after a separate Open call, and the
 * tests close them before reading the files back unless the log has closed them itself. The
 * program folder and the main window receiver are process-wide, so a test that sets one also
 * resets it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "EngineConfig.h"
#include "MainFrameMessages.h"
#include "ProgramFolder.h"
#include "TempDir.h"

namespace {
struct Folder {
    // Must be declared before ini, whose initializer uses it. The ini file itself does not exist
    // until a test writes it.
    TempDir dir;
    std::string ini = dir.File("config.ini");
};
} // namespace

TEST(EngineConfig, DefaultsWithoutAFile) {
    Folder f;
    EngineConfig config(f.ini, f.dir.Path());
    EXPECT_EQ(config.xonInterval, 0);
    EXPECT_EQ(config.autoClearDisabled, 1);
    EXPECT_EQ(config.sleepModeAfterUpload, 1);
    EXPECT_EQ(config.memoryDumpReadTimeout, 0);
    EXPECT_TRUE(config.benchmarkFile.empty());
    config.Log().Open();
    // With no file there is no category setting, so even an explicit Open leaves every category
    // without a stream.
    for (int c = 0; c < kDiagnosticCategoryCount; ++c)
        EXPECT_FALSE(config.Log().HasStream(c));
}

// Without a file of its own (the process-wide object) the configuration reads
// the program folder's config.ini as it is at each load, not the folder of its
// first use.
TEST(EngineConfig, WithoutAFileFollowsTheProgramFolder) {
    Folder first;
    Folder second;
    ASSERT_TRUE(WriteWholeFile(first.ini, "[UART]\nSWFC_SEND_XON_INTERVAL=1500\n"));
    ASSERT_TRUE(WriteWholeFile(second.ini, "[UART]\nSWFC_SEND_XON_INTERVAL=2500\n"));
    SetProgramFolder(first.dir.Path());
    // Built without paths, so it asks for the program folder; that is why the folder has to be set
    // first.
    EngineConfig config;
    EXPECT_EQ(config.xonInterval, 1500);
    SetProgramFolder(second.dir.Path());
    // The second folder takes effect only with this call; changing the program folder does not
    // alter values already loaded.
    EXPECT_EQ(config.Load(), 0);
    EXPECT_EQ(config.xonInterval, 2500);
    EXPECT_EQ(config.IniPath(), second.ini);
    EXPECT_EQ(config.TempFolder(), second.dir.Path());
    // Puts the process-wide folder back so that later tests do not depend on a temporary folder
    // that is about to be deleted.
    ResetProgramFolder();
}

TEST(EngineConfig, ReadsEveryKey) {
    Folder f;
    WriteWholeFile(
        f.ini, "[LUMBRIX_TRACE]\nBENCHMARK_DMP=/tmp/b.dmp\n"
               "[UART]\nSWFC_SEND_XON_INTERVAL=2500\n"
               "[LUMBRIX_TIME_OUT]\nMEMORY_DUMP_READ=3\nMEMORY_DUMP_QUERY=4\nMEMORY_DUMP_GET_RAZE_CONFIG=5\n"
               "DISABLE_AUTO_CLEAR_WHEN_NO_LOG=FaLsE\n"
               "[LUMBRIX_TCL]\nENABLE_SLEEP_MODE_AFTER_UPLOADFILE=0\n"
               "[MAILRUN_INTERFACE]\nDCC_ARM0_DESCRIPTION=dcc\nDCC_ARM0_ID=7\nDCC_ARM0_BLOCKSIZE=512\n"
               "DCC_ARM0_BLOCKCOUNT=8\nTRACE_ARM0_DESCRIPTION=trc\nTRACE_SHM_ID=shm\n"
               "TRACE_SHM_BLOCKSIZE=1024\nTRACE_SHM_BLOCKCOUNT=16\n");
    EngineConfig c(f.ini, f.dir.Path());
    EXPECT_EQ(c.benchmarkFile, "/tmp/b.dmp");
    EXPECT_EQ(c.xonInterval, 2500);
    // The file gives seconds and the fields hold milliseconds, so 3 becomes 3000.
    EXPECT_EQ(c.memoryDumpReadTimeout, 3000);
    EXPECT_EQ(c.memoryDumpQueryTimeout, 4000);
    EXPECT_EQ(c.memoryDumpRazeConfigTimeout, 5000);
    // The odd capitals in "FaLsE" show that the word is matched without regard to case.
    EXPECT_EQ(c.autoClearDisabled, 0);
    EXPECT_EQ(c.sleepModeAfterUpload, 0);
    EXPECT_EQ(c.dccArm0Description, "dcc");
    // The id stays text even when it looks like a number, unlike the block sizes and counts.
    EXPECT_EQ(c.dccArm0Id, "7");
    EXPECT_EQ(c.dccArm0BlockSize, 512);
    EXPECT_EQ(c.dccArm0BlockCount, 8);
    EXPECT_EQ(c.traceArm0Description, "trc");
    EXPECT_EQ(c.traceShmId, "shm");
    EXPECT_EQ(c.traceShmBlockSize, 1024);
    EXPECT_EQ(c.traceShmBlockCount, 16);
}

// Seconds whose milliseconds an int cannot hold are held at the largest
// that fits, either sign; they never wrap into a short or negative wait.
TEST(EngineConfig, HugeTimeOutsAreHeldAtTheLargestThatFits) {
    Folder f;
    WriteWholeFile(f.ini, "[LUMBRIX_TIME_OUT]\nMEMORY_DUMP_READ=3000000\nMEMORY_DUMP_QUERY=-3000000\n"
                          "MEMORY_DUMP_GET_RAZE_CONFIG=2147483\n");
    EngineConfig c(f.ini, f.dir.Path());
    // 3000000 s would be 3000000000 ms, above the int limit of 2147483647. The result is held at
    // whole seconds, 2147483 * 1000, and not at the int limit itself.
    EXPECT_EQ(c.memoryDumpReadTimeout, 2147483000);
    EXPECT_EQ(c.memoryDumpQueryTimeout, -2147483000);
    // 2147483 is the largest number of seconds that still fits, so it passes through unchanged.
    EXPECT_EQ(c.memoryDumpRazeConfigTimeout, 2147483000);
}

TEST(EngineConfig, XonTimerAndAutoClearRules) {
    struct Case {
        const char* value;
        bool forced;
        // The expected timer period: positive settings below 1000 are raised to 1000, zero and
        // negative ones give 0 for no timer, and forced gives 1000 whatever the file says, even
        // with 5000.
        int interval;
    } cases[] = {{"500", false, 1000},  {"0", false, 0},   {"-5", false, 0},
                 {"1500", false, 1500}, {"0", true, 1000}, {"5000", true, 1000}};
    for (const auto& c : cases) {
        Folder f;
        WriteWholeFile(f.ini, std::string("[UART]\nSWFC_SEND_XON_INTERVAL=") + c.value + "\n");
        EngineConfig config(f.ini, f.dir.Path());
        EXPECT_EQ(config.XonTimerInterval(c.forced), c.interval) << c.value << " forced " << c.forced;
    }
    // Only the word false switches the setting off. Other values, "0" and "no" among them, leave
    // it at 1.
    for (const char* v : {"no", "true", "", "0"}) {
        Folder f;
        WriteWholeFile(f.ini, std::string("[LUMBRIX_TIME_OUT]\nDISABLE_AUTO_CLEAR_WHEN_NO_LOG=") + v + "\n");
        EXPECT_EQ(EngineConfig(f.ini, f.dir.Path()).autoClearDisabled, 1) << v;
    }
}

TEST(DiagnosticLog, CategoriesGoToTheirFiles) {
    Folder f;
    const std::string a = f.dir.File("a.log"), b = f.dir.File("b.log");
    // The number after a category is the number of a LOGFILE key, not a switch. CT_ERROR and
    // CT_PS_STATISTICS both name file 0 and so share one log, while CT_INFO names a file 3 that is
    // not defined.
    WriteWholeFile(f.ini, "[LUMBRIX_TRACE]\nLOGFILE_0=" + a + "\nLOGFILE_2=" + b +
                              "\nCT_ERROR=0\nCT_WARN=2\nCT_INFO=3\nCT_PS_STATISTICS=0\n");
    EngineConfig config(f.ini, f.dir.Path());
    DiagnosticLog& log = config.Log();
    log.Open();
    EXPECT_TRUE(log.HasStream(CT_ERROR));
    EXPECT_TRUE(log.HasStream(CT_WARN));
    EXPECT_FALSE(log.HasStream(CT_INFO)) << "file 3 has no LOGFILE key";
    EXPECT_FALSE(log.HasStream(CT_L1_STATISTICS)) << "key absent";
    log.WriteText(CT_ERROR, "e1\n");
    log.WriteText(CT_PS_STATISTICS, "p1\n");
    log.WriteText(CT_WARN, "w1\n");
    // Text for a category without a stream is dropped silently; neither file contains it below.
    log.WriteText(CT_INFO, "lost\n");
    log.WriteTimeStamp(CT_WARN);
    EXPECT_EQ(log.LastLogPath(), b);
    log.Close();
    // The shared file keeps the order of the calls across both categories.
    EXPECT_EQ(ReadWholeFile(a), "e1\np1\n");
    const std::string wb = ReadWholeFile(b);
    // Three characters of "w1" with its newline plus the five of "---- " make 8. The time after
    // them changes from run to run, so only this start and the final newline are checked.
    EXPECT_EQ(wb.substr(0, 8), "w1\n---- ");
    EXPECT_EQ(wb.back(), '\n');
}

TEST(DiagnosticLog, TemporaryStatisticsMoveBesideTheSavedLog) {
    Folder f;
    // LOG_SAVE_DIR is a keyword, not a path: the text first goes to stsLog.tmp in the temporary
    // folder, because the place of the saved log is not known yet.
    WriteWholeFile(f.ini, "[LUMBRIX_TRACE]\nLOGFILE_1=LOG_SAVE_DIR\nCT_L1_STATISTICS=1\n");
    EngineConfig config(f.ini, f.dir.Path());
    config.Log().Open();
    EXPECT_EQ(config.tempStatsPath, f.dir.File("stsLog.tmp"));
    config.Log().WriteText(CT_L1_STATISTICS, "L1_TOTAL_Frames: 3\n");
    const std::string saved = f.dir.File("b.lmg");
    WriteWholeFile(f.dir.File("b_sts.log"), "old\n");
    // The target name is made from the saved log's name, b.lmg giving b_sts.log, and existing
    // content there is kept and added to.
    ASSERT_TRUE(config.Log().AppendStatistics(saved));
    EXPECT_EQ(ReadWholeFile(f.dir.File("b_sts.log")), "old\nL1_TOTAL_Frames: 3\n");
    EXPECT_TRUE(config.Log().HasStream(CT_L1_STATISTICS)) << "a new temporary log is open again";
    config.Log().WriteText(CT_L1_STATISTICS, "next\n");
    config.Log().Close();
    // Only the text written after the move is here, so the temporary log started again from empty.
    EXPECT_EQ(ReadWholeFile(f.dir.File("stsLog.tmp")), "next\n");
}

TEST(DiagnosticLog, StatisticsStayWhenTheTargetCannotBeWritten) {
    Folder f;
    WriteWholeFile(f.ini, "[LUMBRIX_TRACE]\nLOGFILE_1=LOG_SAVE_DIR\nCT_PS_STATISTICS=1\n");
    EngineConfig config(f.ini, f.dir.Path());
    config.Log().Open();
    config.Log().WriteText(CT_PS_STATISTICS, "PS_TOTAL_Frames: 1\n");
    EXPECT_FALSE(config.Log().AppendStatistics("/nonexistent-folder/x.lmg"));
    // The text survives the failed append, and since the stream is closed by then it can be read
    // without calling Close.
    EXPECT_EQ(ReadWholeFile(f.dir.File("stsLog.tmp")), "PS_TOTAL_Frames: 1\n");
    EXPECT_FALSE(config.Log().HasStream(CT_PS_STATISTICS)) << "closed until the next Open";
}

TEST(DiagnosticLog, WriteDefaultSectionReplacesTheTraceSection) {
    // before and after are the whole file. l1 and ps choose the statistics, own picks the given
    // folder in place of LOG_SAVE_DIR, and avg adds SHOW_AVG. Settings that are off are left out,
    // and with l1, ps and avg all off the section disappears. Wherever the old section stood, the
    // new one goes to the end after a blank line.
    struct Case {
        const char* before;
        bool l1, ps, own, avg;
        const char* after;
    } cases[] = {
        {"[UART]\nA=1\n[LUMBRIX_TRACE]\nLOGFILE_0=x\n", true, false, false, false,
         "[UART]\nA=1\n\n[LUMBRIX_TRACE]\nLOGFILE_1=LOG_SAVE_DIR\nCT_L1_STATISTICS=1\n"},
        {"[LUMBRIX_TRACE]\nX=1\n[UART]\nA=1\n", true, true, true, true,
         "[UART]\nA=1\n\n[LUMBRIX_TRACE]\nLOGFILE_1=/"
         "logs\nCT_L1_STATISTICS=1\nCT_PS_STATISTICS=1\nSHOW_AVG=1\n"},
        {"[UART]\nA=1\n[LUMBRIX_TRACE]\nX=1\n", false, false, false, false, "[UART]\nA=1\n"},
        {"", false, true, false, false, "\n[LUMBRIX_TRACE]\nLOGFILE_1=LOG_SAVE_DIR\nCT_PS_STATISTICS=1\n"},
    };
    for (const auto& c : cases) {
        Folder f;
        // When before is empty no file is created, so the call has to cope with a missing ini.
        if (*c.before)
            WriteWholeFile(f.ini, c.before);
        EngineConfig config(f.ini, f.dir.Path());
        ASSERT_TRUE(config.Log().WriteDefaultSection(c.l1, c.ps, c.own, "/logs", c.avg));
        EXPECT_EQ(ReadWholeFile(f.ini), c.after) << c.before;
        // The call also updates the loaded setting, with no new Load needed.
        EXPECT_EQ(config.showAverages, c.avg ? 1 : 0);
    }
}

TEST(MainFrameMessages, TextsAndPosting) {
    EXPECT_EQ(ChannelStatusText(kChannelState, 0, 1, ""), "GPS Channel: Connected");
    EXPECT_EQ(ChannelStatusText(kChannelState, 5, 2, ""), "Mini Log Channel: No Connection");
    EXPECT_EQ(ChannelStatusText(kChannelDataLost, 2, 0, ""),
              "Unknown Channel: Some data can't be sent out throught socket and lost.");
    // A system error shows the supplied text as it is, without a channel name in front.
    EXPECT_EQ(ChannelStatusText(kChannelSystemError, 1, 0, "[ERROR] Code 2, x"), "[ERROR] Code 2, x");
    // An unknown kind of status gives an empty text, as does a negative progress value below.
    EXPECT_EQ(ChannelStatusText(99, 1, 0, ""), "");
    EXPECT_EQ(ParseProgressText(12), "Parsed : 12 MB");
    EXPECT_EQ(ParseProgressText(-1), "");
    EXPECT_EQ(GpsStatusText(1), "GPS:OK");
    EXPECT_EQ(GpsStatusText(0), "GPS:Invalid");
    EXPECT_EQ(SaveTraceFailedText(2), "Failed to save PS Trace/Primitive !\n\nPlease check the hard disk.");

    // Posting without a receiver reports false. This holds only while no earlier test in the same
    // process has left its receiver registered.
    EXPECT_FALSE(PostToMainWindow(UM_GPS_STATUS, 1, 0)) << "no main window yet";
    struct Main : MessageReceiver {
        using MessageReceiver::MessageReceiver;
        void OnMessage(WindowMessage& m) override { last = m.id; }
        uint32_t last = 0;
    };
    MessageQueue q;
    Main w(&q);
    SetMainWindowReceiver(w.Ref());
    EXPECT_TRUE(PostToMainWindow(UM_PARSE_PROGRESS, 0, 5));
    // Posting merely queues the message; OnMessage runs during Pump, so last is still 0 before
    // this call.
    q.Pump();
    EXPECT_EQ(w.last, UM_PARSE_PROGRESS);
    // w is a local, so the global registration must not outlast it.
    SetMainWindowReceiver(nullptr);
}
