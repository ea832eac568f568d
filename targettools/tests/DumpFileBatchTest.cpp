// The dump-file dialogs' rules: names, status texts and the course of a
// batch over a host that records what the application is asked to do.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "DumpFileBatch.h"
#include "DumpFileNames.h"
#include "TempDir.h"

namespace {

// Checks the naming rules as plain functions on strings, then drives a DumpFileBatch through a
// host that records its requests. A batch test calls Begin and Start, which leads the first usable
// file through the host's calls up to StartParse. The test then plays the parser: each OnParseDone
// ends the current file and starts the next one or closes the batch. The host's fields serve both
// ways, as answers set by the test beforehand and as results read afterwards. No thread is
// involved, so the state can be checked right after each call.
TEST(DumpFileNames, BaseNamesStatusTextsAndLogNames) {
    const struct {
        const char* path;
        const char* base;
        const char* status;
    } cases[] = {
        {"/d/run.1.dmp", "/d/run.1", "Parsing run.1.dmp..."},
        {"/d/plain", "/d/plain", "Parsing plain..."},
        {"noslash.dmp", "noslash", "Parsing noslash.dmp..."},
        // A folder's dot is no extension.
        {"/d/run.2/plain", "/d/run.2/plain", "Parsing plain..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DumpBaseName(c.path), c.base);
        EXPECT_EQ(ParsingStatusText(c.path, false), c.status);
    }
    // The flag only puts the "Please wait!" line in front; the file name is cut from the path in
    // the same way.
    EXPECT_EQ(ParsingStatusText("/d/a.dmp", true), "Please wait!\nParsing a.dmp...");
    // A path without "." is saved under the path followed by ".lmg".
    EXPECT_EQ(BatchLogName("", "/d/plain", true), "/d/plain.lmg");
    // The current log "a_3" belongs to the base "a", so its name is kept while the flag is false.
    // With the flag set, or with a log of another base such as "b_3", the plain name of the base
    // is taken.
    EXPECT_EQ(BatchLogName("/d/a_3.lmg", "/d/a", false), "/d/a_3.lmg");
    EXPECT_EQ(BatchLogName("/d/a_3.lmg", "/d/a", true), "/d/a.lmg");
    EXPECT_EQ(BatchLogName("/d/b_3.lmg", "/d/a", false), "/d/a.lmg");
    EXPECT_EQ(MergedLogName("/d/first.dmp"), "/d/first_merg.lmg");
    EXPECT_EQ(MergedLogName("/d/first"), "/d/first_merg.lmg");
    EXPECT_EQ(MergedLogName("/d/run.2/first"), "/d/run.2/first_merg.lmg");
    EXPECT_EQ(PreviousLogName("/d/a_3.lmg"), "/d/a.lmg");
    // A folder's "_" is not cut: the log stays in its folder.
    EXPECT_EQ(PreviousLogName("/d/my_logs/a.lmg").rfind("/d/my_logs/a", 0), 0u);
    // "/d/my_logs" also begins with the base "/d/my" and an underscore, but the match runs into a
    // folder name and must not count as a suffix.
    EXPECT_EQ(BatchLogName("/d/my_logs/a.lmg", "/d/my", false), "/d/my.lmg");
    EXPECT_EQ(NoDatabaseText({"/d/x.dmp", "/d/y.dmp"}),
              "Below dmp files don't have DB.\r\nPlease enter logging mode first.\r\n/d/x.dmp\r\n/d/y.dmp\r\n");
}

// The application as the batch sees it; parses end when the test says.
struct BatchHost final : DumpFileBatchHost {
    bool document = true;
    bool ready = true;
    // Dumps for which ExtractDatabase fails.
    std::set<std::string> withoutDatabase;
    // Set by a test before OnParseDone, because the name of the running capture log helps decide
    // where the log is saved.
    std::string currentLog;
    std::string baseName = "/saved/base";
    bool resetOnStart = true;
    std::vector<std::string> calls;
    std::vector<std::string> saved;
    std::vector<std::pair<int, int>> progress;
    std::string status, warning;
    int closed = 0, exits = 0;

    bool DocumentExists() override { return document; }
    // The call is recorded even when it fails, and db is written only on success.
    bool ExtractDatabase(const std::string& dump, std::string& db) override {
        calls.push_back("extract " + dump);
        if (withoutDatabase.count(dump))
            return false;
        db = dump + ".db";
        return true;
    }
    void SetDatabasePath(const std::string& path) override { calls.push_back("database " + path); }
    // Makes a document exist from then on, so the batch sees a changed application for the files
    // that follow.
    void EnterLoggingMode() override {
        calls.push_back("logging");
        document = true;
    }
    void ResetApplication() override { calls.push_back("reset"); }
    bool LoggingReady() override { return ready; }
    void ConnectDump(const std::string& dump) override { calls.push_back("connect " + dump); }
    // Returns at once with the parse still open; it ends when the test calls OnParseDone.
    bool StartParse(const std::string& dump) override {
        calls.push_back("parse " + dump);
        return true;
    }
    void CancelParse() override { calls.push_back("cancel"); }
    void Disconnect() override { calls.push_back("disconnect"); }
    std::string CurrentLogName() override { return currentLog; }
    // Leaves a real file behind, since the batch later moves logs on disk. The temporary stream
    // closes at the end of the statement, so the file is complete before that.
    bool SaveLogTo(const std::string& path) override {
        saved.push_back(path);
        std::ofstream(path) << "log";
        return true;
    }
    std::string LogBaseName() override { return baseName; }
    void SetLogBaseName(const std::string& base) override { baseName = base; }
    bool ResetOnStart() override { return resetOnStart; }
    void SetResetOnStart(bool on) override { resetOnStart = on; }
    void SetStatus(const std::string& text) override { status = text; }
    void SetProgress(int position, int range) override { progress.push_back({position, range}); }
    void ShowNoDatabase(const std::string& text) override { warning = text; }
    void ShowMessage(const std::string& text) override { calls.push_back("message " + text); }
    void Close() override { ++closed; }
    void ExitAfterBatch() override { ++exits; }
};

class DumpFileBatchTest : public ::testing::Test {
protected:
    // Only makes names inside the temporary folder. The dumps themselves are not created, as the
    // host does not read them.
    std::vector<std::string> Files(int n) {
        std::vector<std::string> files;
        for (int i = 0; i < n; ++i)
            files.push_back(dir.File("f" + std::to_string(i) + ".dmp"));
        return files;
    }
    TempDir dir;
    BatchHost host;
    // Declared after the host it is built with, since members are constructed in the order of
    // their declaration.
    DumpFileBatch batch{host};
};

TEST_F(DumpFileBatchTest, AnEmptyListClosesAtOnceAndEndsTheProgramWhenAutoStarted) {
    for (bool autoStarted : {false, true}) {
        // A fresh host for each round, so the counts of closes and exits start from zero.
        BatchHost h;
        DumpFileBatch b(h);
        b.Begin();
        b.Start({}, false, autoStarted);
        EXPECT_EQ(h.closed, 1);
        EXPECT_EQ(h.exits, autoStarted ? 1 : 0);
        EXPECT_FALSE(b.Busy());
        EXPECT_EQ(h.baseName, "/saved/base");
    }
}

TEST_F(DumpFileBatchTest, MergingSavesOneLogAfterTheLastFileOnly) {
    const std::vector<std::string> files = Files(3);
    batch.Begin();
    host.resetOnStart = true;
    batch.Start(files, true, false);
    EXPECT_FALSE(host.resetOnStart); // no reset between the files
    for (int i = 0; i < 3; ++i) {
        // The status already names file i here: Start set the first one, and each OnParseDone has
        // moved on to the next file before it returned.
        EXPECT_EQ(host.status, "Parsing f" + std::to_string(i) + ".dmp...");
        if (i < 2) {
            batch.OnParseDone(true);
            EXPECT_TRUE(host.saved.empty()) << i;
        }
    }
    batch.OnParseDone(true);
    // The one saved log takes its name from the first file of the list, not from the last one
    // parsed.
    EXPECT_EQ(host.saved, (std::vector<std::string>{dir.File("f0_merg.lmg")}));
    EXPECT_TRUE(host.resetOnStart); // given back after the last file
    EXPECT_EQ(host.closed, 1);
    // Progress 0..6: 2i, 2i + 1, 2i + 2 for each file.
    std::vector<int> positions;
    for (const auto& [position, range] : host.progress) {
        EXPECT_EQ(range, 6);
        positions.push_back(position);
    }
    // One 0 comes before the files. Then follow 0, 1, 2 for the first, 2, 3, 4 for the second and
    // 4, 5, 6 for the third, so the end of one file and the start of the next show the same
    // position.
    EXPECT_EQ(positions, (std::vector<int>{0, 0, 1, 2, 2, 3, 4, 4, 5, 6}));
    EXPECT_EQ(host.baseName, "/saved/base");
}

TEST_F(DumpFileBatchTest, OneLogPerFileAndThePreviousLogMovesToItsPlainName) {
    const std::vector<std::string> files = Files(2);
    batch.Begin();
    batch.Start(files, false, false);
    // The first file's capture log carries the base name and a suffix: it is
    // saved under its own name, then moved to the plain name.
    host.currentLog = dir.File("f0_1.lmg");
    batch.OnParseDone(true);
    // More files follow, so the log is saved under the capture log's own name and not yet under
    // "f0.lmg".
    EXPECT_EQ(host.saved.back(), dir.File("f0_1.lmg"));
    host.currentLog = dir.File("f1_1.lmg");
    batch.OnParseDone(true);
    EXPECT_EQ(host.saved.back(), dir.File("f1.lmg")); // the last file: its own name
    std::ifstream moved(dir.File("f0.lmg"));
    EXPECT_TRUE(moved.good());
    // The name with the suffix must be gone, which tells a move from a copy.
    std::ifstream gone(dir.File("f0_1.lmg"));
    EXPECT_FALSE(gone.good());
}

TEST_F(DumpFileBatchTest, AFileOfThatNameTheBatchDidNotWriteIsNeverReplaced) {
    // Takes the plain name that the first log would be moved to. The temporary stream closes here,
    // so the file is complete before the batch starts.
    std::ofstream(dir.File("f0.lmg")) << "the user's";
    batch.Begin();
    batch.Start(Files(2), false, false);
    host.currentLog = dir.File("f0_1.lmg");
    batch.OnParseDone(true);
    host.currentLog = dir.File("f1_1.lmg");
    batch.OnParseDone(true);
    std::ifstream kept(dir.File("f0.lmg"));
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "the user's");
    // With its target taken, the log stays under the name with the suffix, and neither file is
    // lost.
    EXPECT_TRUE(std::ifstream(dir.File("f0_1.lmg")).good());
}

TEST_F(DumpFileBatchTest, FilesWithoutADatabaseAreListedAndSkippedWithoutADocument) {
    const std::vector<std::string> files = Files(3);
    // Without a document the database has to come out of a dump, so a dump that carries none can't
    // be parsed.
    host.document = false;
    host.withoutDatabase = {files[0], files[2]};
    batch.Begin();
    batch.Start(files, false, true);
    // The first file is skipped inside Start, as there is no parse to wait for. The warning
    // therefore shows while the second file is already being parsed.
    EXPECT_EQ(host.warning, NoDatabaseText({files[0]}));
    // The second file carries one: logging mode, then its parse.
    EXPECT_EQ(host.calls.back(), "parse " + files[1]);
    batch.OnParseDone(true);
    // The text lists all files skipped so far, not just the latest. The third one is listed
    // although a document exists by now.
    EXPECT_EQ(host.warning, NoDatabaseText({files[0], files[2]}));
    EXPECT_EQ(batch.NoDatabaseFiles().size(), 2u);
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(host.exits, 1);
}

TEST_F(DumpFileBatchTest, AFailedParseMovesOnAndCancelClosesAfterTheParseReports) {
    const std::vector<std::string> files = Files(3);
    batch.Begin();
    batch.Start(files, false, true);
    batch.OnParseDone(false); // not saved, the batch goes on
    EXPECT_TRUE(host.saved.empty());
    EXPECT_EQ(host.calls.back(), "parse " + files[1]);
    batch.Cancel();
    EXPECT_EQ(host.calls.back(), "cancel");
    // Cancel asks the host to end the parse but leaves the dialog open. Closing waits for the
    // parse to report.
    EXPECT_EQ(host.closed, 0);
    batch.OnParseDone(true); // the cancelled parse reports: nothing saved
    EXPECT_TRUE(host.saved.empty());
    EXPECT_EQ(host.closed, 1);
    // The batch was started automatically, yet a cancelled one does not end the program.
    EXPECT_EQ(host.exits, 0);
}

TEST_F(DumpFileBatchTest, TheFirstFileResetsADocumentThatExistedAndAFailedResetStops) {
    batch.Begin();
    // Makes the application report that it is not ready after the reset the batch asks for.
    host.ready = false;
    batch.Start(Files(2), false, false);
    // After the failed reset nothing else was tried: no database, no connection and no parse.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"reset"}));
    EXPECT_FALSE(batch.Busy());
    EXPECT_EQ(host.closed, 0); // open with its buttons disabled until Cancel
}

} // namespace
