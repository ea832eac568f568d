// The document's lifecycle: asking to save, closing, stopping a validation,
// resetting for a fresh capture, clearing, and what destruction removes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "CommonHelpers.h"
#include "DocTestSupport.h"
#include "FakeL2CoproReader.h"
#include "LogTestSupport.h"
#include "LumbrixDoc.h"
#include "RegData.h"

namespace {

// Stands in for the application around the document. The fields at the top script its answers, and
// the calls are written down as short texts, so a test can check what the document asked for.
class LifecycleHost : public LumbrixDocHost {
public:
    RegData settings;
    int loggingMode = 1;
    int loggingState = 3;
    std::vector<std::string> messages;
    std::vector<std::string> calls;
    Answer answer = Answer::No;
    bool givePath = false;
    std::string chosenPath;
    bool progressWorks = true;
    bool stateEventAccepted = true;
    bool searchIdle = true;
    // Only the message numbers are kept; the two parameters are dropped.
    std::vector<uint32_t> posted;

    RegData& Settings() override { return settings; }
    int LoggingMode() const override { return loggingMode; }
    int LoggingState() const override { return loggingState; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void SetMainWindowText(const std::string&) override {}
    Answer AskYesNoCancel(const std::string& text) override {
        calls.push_back("ask: " + text);
        return answer;
    }
    // The path is left untouched when the dialog is scripted as cancelled, so a test notices if
    // the document goes on with it anyway.
    bool AskSaveLogPath(std::string& path) override {
        calls.push_back("ask path");
        if (givePath)
            path = chosenPath;
        return givePath;
    }
    bool OpenProgress() override { return progressWorks; }
    bool LoggingStateEvent(int event) override {
        calls.push_back("event " + std::to_string(event));
        return stateEventAccepted;
    }
    void RestoreLoggingState() override { calls.push_back("restore state"); }
    bool CheckSearchThreadIdle() override { return searchIdle; }
    void RunDisconnectCommand() override { calls.push_back("disconnect"); }
    void StopReplay() override { calls.push_back("stop replay"); }
    void RebuildEvvAndMscViews() override { calls.push_back("rebuild evv and msc"); }
    bool SaveWorkspace(const std::string& path) override {
        // Records just the file name, so the expected text does not depend on the folder of the
        // machine running the test.
        calls.push_back("workspace " + std::filesystem::path(path).filename().string());
        return true;
    }
    void PostToMainFrame(uint32_t message, int64_t, int64_t) override { posted.push_back(message); }
    void CloseDocumentWindows() override { calls.push_back("close windows"); }
    void ClearRestartFlag() override { calls.push_back("no restart"); }
    void ResetGdiSnapshotView() override {
        // The number of listed snapshots is taken at the moment of the call. That turns the order
        // of emptying the list and resetting the view into something a test can compare.
        calls.push_back("gdi view reset, " + std::to_string(doc ? doc->GdiAnnouncements().size() : 0) + " listed");
    }
    void DeleteRegisterTool() override { calls.push_back("register tool deleted"); }
    // Set by the test that needs the count above. The host does not own it, and null counts as 0.
    CLumbrixDoc* doc = nullptr;
};

// Compares whole entries and says nothing about their order.
bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

class DocLifecycleTest : public LogTest {
protected:
    // The document works on the fixture's host, which outlives it because each test holds the
    // document in a local variable.
    std::unique_ptr<CLumbrixDoc> NewDoc() { return NewSampleDoc(host); }
    LifecycleHost host;
};

// A result of 1 lets the close go on and 0 stops it. In the first row the scripted "Yes" has no
// effect, because an unmodified document is not asked about.
TEST_F(DocLifecycleTest, PromptSaveModifiedFollowsTheAnswer) {
    struct Case {
        bool modified;
        LumbrixDocHost::Answer answer;
        bool givePath;
        int expected;
        bool asked;
    };
    const Case cases[] = {
        {false, LumbrixDocHost::Answer::Yes, true, 1, false},  // nothing to save
        {true, LumbrixDocHost::Answer::Cancel, true, 0, true}, // the close is cancelled
        {true, LumbrixDocHost::Answer::No, true, 1, true},     // closed unsaved
        {true, LumbrixDocHost::Answer::Yes, false, 0, true},   // path dialog cancelled
    };
    for (const Case& c : cases) {
        host.calls.clear();
        host.answer = c.answer;
        host.givePath = c.givePath;
        host.chosenPath = dir.File("chosen.lmg");
        auto doc = NewDoc();
        ASSERT_TRUE(doc->StartCapture(1, dir.File("capture.lmg")));
        // Set after the capture has started, so the flag under test is the value the prompt sees.
        doc->SetModifiedFlag(c.modified);
        EXPECT_EQ(doc->PromptSaveModified(), c.expected) << static_cast<int>(c.answer);
        EXPECT_EQ(Contains(host.calls, "ask: Save the logged messages ?"), c.asked);
    }
}

TEST_F(DocLifecycleTest, PromptSaveModifiedSavesTheCaptureUnderTheChosenPath) {
    host.answer = LumbrixDocHost::Answer::Yes;
    host.givePath = true;
    host.chosenPath = dir.File("kept.lmg");
    auto doc = NewDoc();
    ASSERT_TRUE(doc->StartCapture(1, dir.File("capture.lmg")));
    for (uint32_t i = 0; i < 4; ++i)
        doc->Intake().OnPsRecord(NumberedPs(i));
    doc->SetModifiedFlag(true);
    ASSERT_EQ(doc->PromptSaveModified(), 1) << (host.messages.empty() ? "" : host.messages.back());
    EXPECT_FALSE(doc->IsModified());
    // The document is destroyed before the file is read back, so the reader sees what is left on
    // disk and not something the document still holds open.
    doc.reset();
    LogReader r;
    ASSERT_TRUE(r.Open(host.chosenPath)) << r.container.LastError();
    // All four records must be found under the chosen path, which shows that the save took the
    // content along and not just the name.
    EXPECT_EQ(r.hub.GetPsDB().GetCount(), 4);
}

// State 2 writes the offline workspace and the other states the online one. A running connection,
// validation or replay is ended in its own way, while states 2 and 5 have nothing listed to end.
TEST_F(DocLifecycleTest, CloseEndsWhatRunsAndWritesTheWorkspaceOfItsKind) {
    struct Case {
        int state;
        const char* ends;      // what the close ends first ("" none)
        const char* workspace; // the default workspace written
    };
    const Case cases[] = {
        {2, "", "workspace !Default_offline.csw"},
        {3, "disconnect", "workspace !Default_online.csw"},
        {4, "event 9", "workspace !Default_online.csw"},
        {7, "stop replay", "workspace !Default_online.csw"},
        {8, "stop replay", "workspace !Default_online.csw"},
        {5, "", "workspace !Default_online.csw"},
    };
    for (const Case& c : cases) {
        // The host is shared by all cases, so its record is emptied to keep an earlier close from
        // satisfying this one.
        host.calls.clear();
        host.loggingState = c.state;
        auto doc = NewDoc();
        doc->OnFileClose();
        if (*c.ends) {
            EXPECT_TRUE(Contains(host.calls, c.ends)) << c.state;
        }
        EXPECT_TRUE(Contains(host.calls, c.workspace)) << c.state;
        EXPECT_TRUE(Contains(host.calls, "close windows")) << c.state;
        EXPECT_TRUE(std::filesystem::is_directory(GetLumbrixFolder() + "Workspace"));
    }
}

// While the search thread is busy the close returns at once: no workspace is written, no window is
// closed and no message is posted. The user's next attempt starts from the same point.
TEST_F(DocLifecycleTest, CloseWaitsForTheSearchThread) {
    host.searchIdle = false;
    auto doc = NewDoc();
    doc->OnFileClose();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(host.posted.empty());
}

TEST_F(DocLifecycleTest, AStopThatTheTargetCannotTakeRestoresTheState) {
    auto doc = NewDoc(); // not connected: the stop message cannot be sent
    doc->SetRunningValidationModule(3);
    doc->SetStopValidationId(77);
    doc->OnStopValidation();
    // The state event comes first and is accepted here, so the state has already moved when
    // sending fails. That is why it has to be restored.
    EXPECT_TRUE(Contains(host.calls, "event 9"));
    EXPECT_TRUE(Contains(host.calls, "restore state"));
    EXPECT_TRUE(Contains(host.messages, "Failed to stop the validation."));

    host.calls.clear();
    host.messages.clear();
    // With the event refused the state has not moved, so there is nothing to restore and no
    // failure to show.
    host.stateEventAccepted = false; // the state refuses: nothing is sent
    doc->OnStopValidation();
    EXPECT_FALSE(Contains(host.calls, "restore state"));
    EXPECT_TRUE(host.messages.empty());
}

// The reset is the start of a new capture: the old one, never saved, is
// deleted; the views stay (with no rows) so that they follow the new one.
TEST_F(DocLifecycleTest, ResetStartsAFreshCaptureAndDeletesTheNeverSavedOne) {
    auto doc = NewDoc();
    const std::string first = dir.File("first.lmg");
    ASSERT_TRUE(doc->StartCapture(1, first));
    // An entry for view 2, a module entry and a coprocessor index are planted so that the reset
    // has something of each kind to empty without removing the view or module itself.
    doc->ViewStates().Insert(2, ViewStateMap::Entry{5, 0, 1, nullptr});
    doc->PsModules().AddModule(-1, nullptr, 5, "all");
    for (uint32_t i = 0; i < 6; ++i)
        doc->Intake().OnPsRecord(NumberedPs(i));
    // The view claims six rows, matching the six records. If this count outlived the reset, the
    // view would ask for records that are gone.
    doc->ViewStates().SetCount(2, 6);
    DocumentView resultWindow;
    doc->L2CoproViewIndexes().SetView(0, &resultWindow); // a coprocessor result view
    doc->L2CoproViewIndexes().AddIndex(0, 3);
    doc->SetModifiedFlag(true);
    doc->ResetApplication();
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_TRUE(Contains(host.calls, "register tool deleted"));
    EXPECT_EQ(doc->L2CoproViewIndexes().GetView(0), &resultWindow);
    EXPECT_EQ(doc->L2CoproViewIndexes().GetCount(0), 0);
    EXPECT_EQ(doc->Hub().GetPsDB().GetCount(), 0);
    EXPECT_FALSE(doc->IsModified());
    ASSERT_FALSE(doc->CapturePath().empty());
    // The new capture needs a path of its own, because the old file is deleted in the same reset.
    EXPECT_NE(doc->CapturePath(), first);
    EXPECT_EQ(doc->GetLogPath(), doc->CapturePath());
    EXPECT_TRUE(std::find(host.posted.begin(), host.posted.end(), 1137u) != host.posted.end());
    // The event and MSC views drop the old capture's frames and messages.
    EXPECT_TRUE(Contains(host.calls, "rebuild evv and msc"));
    EXPECT_FALSE(std::filesystem::exists(first));
    ASSERT_TRUE(doc->ViewStates().Contains(2));
    EXPECT_EQ(doc->ViewStates().GetCount(2), 0);
    EXPECT_TRUE(doc->ViewStates().IsShown(2));
    ASSERT_NE(doc->PsModules().Find(-1), nullptr);
    EXPECT_EQ(doc->PsModules().Find(-1)->messageIndexes.Count(), 0);
    // The store must take records again after the reset, and the count starts from the beginning:
    // 1, not 7.
    doc->Intake().OnPsRecord(NumberedPs(100));
    EXPECT_EQ(doc->Hub().GetPsDB().GetCount(), 1);
}

// The snapshot list holds record numbers of the capture the reset deletes:
// it is emptied before the GDI Snapshot frame follows it.
TEST_F(DocLifecycleTest, ResetEmptiesTheGdiSnapshotList) {
    auto doc = NewDoc();
    // Lets the host look into the document when the snapshot view is reset.
    host.doc = doc.get();
    ASSERT_TRUE(doc->StartCapture(1, dir.File("g.lmg")));
    doc->RegisterStoreCallbacks();
    PS_Trc_Prim report = NumberedPs(1);
    report.kind = kPsScreenImage;
    report.msgId = 1; // memory mode, first chunk
    report.srcModId = 0;
    doc->Intake().OnPsRecord(report);
    // The same report is stored twice and gives two entries, since the list holds record numbers
    // and each stored record has its own.
    doc->Intake().OnPsRecord(report);
    ASSERT_EQ(doc->GdiAnnouncements().size(), 2u);
    doc->ResetApplication();
    EXPECT_TRUE(doc->GdiAnnouncements().empty());
    // If the list were emptied after the view reset, the host would have noted "2 listed" here.
    EXPECT_TRUE(Contains(host.calls, "gdi view reset, 0 listed"));
    // The new capture's reports are listed by their new numbers.
    doc->RegisterStoreCallbacks();
    doc->Intake().OnPsRecord(report);
    // Numbering starts over with the new capture, so the first report is record 0.
    EXPECT_EQ(doc->GdiAnnouncements(), std::vector<int32_t>({0}));
    host.doc = nullptr;
}

// Both operations ask for the progress window before they touch anything. When it cannot be
// opened, each shows one message, hence 2, and both the record and the database are still there.
TEST_F(DocLifecycleTest, ClearingStopsWhenNoProgressWindowCanBeMade) {
    auto doc = NewDoc();
    ASSERT_TRUE(doc->StartCapture(1, dir.File("c.lmg")));
    doc->Intake().OnPsRecord(NumberedPs(1));
    host.progressWorks = false;
    doc->ResetApplication();
    doc->DeleteContents();
    EXPECT_EQ(std::count(host.messages.begin(), host.messages.end(), "Failed to create progress dialog."), 2);
    EXPECT_EQ(doc->Hub().GetPsDB().GetCount(), 1);
    // An enum of the sample database serves as the marker for whether the database is still
    // loaded.
    EXPECT_NE(doc->Engine().primaryDb.FindEnum("tst_command_type"), nullptr);

    host.progressWorks = true;
    doc->DeleteContents(); // the database goes, the records stay
    EXPECT_EQ(doc->Engine().primaryDb.FindEnum("tst_command_type"), nullptr);
    EXPECT_EQ(doc->Hub().GetPsDB().GetCount(), 1);
}

// A coprocessor reader of this test: its resets written to a log.
class LifecycleL2CoproReader : public FakeL2CoproReader {
public:
    explicit LifecycleL2CoproReader(std::vector<std::string>& log) : log_(log) {}
    void Reset() override { log_.push_back("reader reset"); }
    bool OpenL2gFile(const std::string&) override {
        log_.push_back("file opened");
        return true;
    }

private:
    std::vector<std::string>& log_;
};

// A coprocessor window whose search worker reads the reader.
class LifecycleL2CoproView : public DocumentView {
public:
    explicit LifecycleL2CoproView(std::vector<std::string>& log) : log_(log) {}
    void StopWorkers() override { log_.push_back("worker stopped"); }

private:
    std::vector<std::string>& log_;
};

// Resetting and clearing the document reset its coprocessor reader, and
// opening a ".l2g" file replaces the reader's file: the windows' workers
// reading it are stopped first, every one of them.
TEST_F(DocLifecycleTest, CoprocessorWorkersStopBeforeTheReaderResets) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*run)(CLumbrixDoc&);
    };
    const Case cases[] = {
        {"reset", [](CLumbrixDoc& d) { d.ResetApplication(); }},
        {"clear", [](CLumbrixDoc& d) { d.DeleteContents(); }},
        {"open", [](CLumbrixDoc& d) { EXPECT_TRUE(d.OpenL2gFile("next.l2g")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared first so that it outlives the document, the reader and the windows, which all
        // hold a reference to it.
        std::vector<std::string> log;
        LifecycleL2CoproView fileView(log); // the windows go after the document
        LifecycleL2CoproView resultView(log);
        // The factory applies to documents in general and its lambda refers to this round's log.
        // It is therefore set just before the document is made and cleared right after.
        SetL2CoproLogReaderFactory(
            [&log](CLumbrixDoc&) { return std::make_unique<LifecycleL2CoproReader>(log); });
        auto doc = NewDoc();
        SetL2CoproLogReaderFactory({});
        ASSERT_NE(doc->L2CoproReader(), nullptr);
        ASSERT_TRUE(doc->StartCapture(1, dir.File(std::string(c.name) + ".lmg")));
        // One window is registered under -1 and one under 0. Both must be stopped, so a loop that
        // started at 0 would miss the first.
        doc->L2CoproViewIndexes().SetView(-1, &fileView);
        doc->L2CoproViewIndexes().SetView(0, &resultView);
        c.run(*doc);
        const std::string reader = std::string(c.name) == "open" ? "file opened" : "reader reset";
        // The whole log is compared: two stops, then a single reader call. A missing stop, a stop
        // after the reader or a second reset would all fail.
        EXPECT_EQ(log, (std::vector<std::string>{"worker stopped", "worker stopped", reader}));
    }
}

TEST_F(DocLifecycleTest, DestructionRemovesTheDumpFoldersAndTemporaryFiles) {
    const std::string folder = GetLumbrixFolder();
    ASSERT_FALSE(folder.empty());
    std::vector<std::string> made;
    for (const char* kind : {"AST", "MiniLog", "VM", "QLN_DECODE"}) {
        std::filesystem::create_directories(folder + kind);
        // A file is put into each folder, so removing it takes more than deleting an empty
        // directory.
        ASSERT_TRUE(WriteWholeFile(folder + kind + "/x.dmp", "x"));
        made.push_back(folder + kind);
    }
    const std::string temp = dir.File("scratch.tmp");
    ASSERT_TRUE(WriteWholeFile(temp, "t"));
    {
        // The block ends the document's life before the checks below. Its destructor is what
        // removes the folders and the listed temporary files.
        auto doc = NewDoc();
        doc->TempFiles().push_back(temp);
    }
    for (const std::string& f : made)
        EXPECT_FALSE(std::filesystem::exists(f)) << f;
    EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST_F(DocLifecycleTest, ModuleComboListsEveryModuleWithItsId) {
    auto doc = NewDoc();
    doc->Engine().BuildIdentifierNameTables(); // as reading a database does
    const auto entries = doc->ModuleComboEntries();
    ASSERT_EQ(entries.size(), doc->Engine().moduleNames.size());
    ASSERT_FALSE(entries.empty());
    // Starts at -1 so that a lookup which leaves it unset does not pass for a module id. The name
    // shown in the list must lead back to the id stored beside it.
    int32_t id = -1;
    ASSERT_TRUE(doc->Engine().FindModuleId(entries.front().first, id));
    EXPECT_EQ(id, entries.front().second);
}

} // namespace
