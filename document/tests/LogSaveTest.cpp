// Saving a capture: segments, the move of the capture file, failures that
// must keep the captured data, saves while records arrive, automatic names,
// disk space, progress and the files of the file queue.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "CommonHelpers.h"
#include "DocTestSupport.h"
#include "LogTestSupport.h"
#include "LiveLogCopy.h"
#include "LumbrixDoc.h"
#include "ProgramFolder.h"
#include "RecordIndexFormat.h"
#include "RegData.h"
#include "UnsavedCaptures.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSaveFileFailed[] = "Failed to save file.\n\nPlease check the hard disk.";

class SaveRecordingHost : public LumbrixDocHost {
public:
    RegData settings;
    int loggingMode = 1;
    bool batch = false;
    bool progressOk = true;
    std::string defaultLogPath;
    std::string currentSaveName;
    std::vector<std::string> messages;
    std::vector<std::string> recent;
    // "open", "close" and the captions in the order shown (a caption once
    // per run of equal ones).
    std::vector<std::string> progress;
    std::vector<int64_t> positions;
    int localTimeRefreshes = 0;
    // Called with each new progress caption (a fault can be set up there).
    std::function<void(const std::string&)> onCaption;
    // Set: each message counts whether this lock was held when it was shown.
    ACriticalSection* watchedLock = nullptr;
    int messagesUnderLock = 0;

    RegData& Settings() override { return settings; }
    int LoggingMode() const override { return loggingMode; }
    void ShowMessage(const std::string& text) override {
        messages.push_back(text);
        if (!watchedLock)
            return;
        // A message box waits for the user: another thread must be able to
        // take the lock meanwhile.
        std::thread other([this] {
            if (watchedLock->TryLock())
                watchedLock->Unlock();
            else
                ++messagesUnderLock;
        });
        other.join();
    }
    void SetMainWindowText(const std::string&) override {}
    bool IsBatchDump() const override { return batch; }
    std::string DefaultLogPath() const override { return defaultLogPath; }
    std::string CurrentSaveName() const override { return currentSaveName; }
    void SetCurrentSaveName(const std::string& name) override { currentSaveName = name; }
    void AddToRecentLogList(const std::string& path) override { recent.push_back(path); }
    bool OpenProgress() override {
        progress.push_back("open");
        return progressOk;
    }
    void CloseProgress() override { progress.push_back("close"); }
    void ShowProgress(const std::string& caption, int64_t, int64_t position) override {
        if (progress.empty() || progress.back() != caption) {
            progress.push_back(caption);
            if (onCaption)
                onCaption(caption);
        }
        positions.push_back(position);
    }
    void LocalTimeAdjusted() override { ++localTimeRefreshes; }
};

PS_Trc_Prim SavePs(uint32_t id) {
    PS_Trc_Prim r;
    r.kind = kPsTrace;
    r.msgId = id;
    r.text = "ps " + std::to_string(id);
    return r;
}

std::vector<int64_t> Range(int64_t from, int64_t to) {
    std::vector<int64_t> out;
    for (int64_t i = from; i < to; ++i)
        out.push_back(i);
    return out;
}

int64_t SavedFileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

uint64_t Le64At(const std::vector<uint8_t>& bytes, int64_t at) {
    return LoadLe64(bytes.data() + at);
}

class LogSaveTest : public LogTest {
protected:
    void SetUp() override {
        LogTest::SetUp();
        SetProgramFolder(dir.File("program"));
        fs::create_directories(dir.File("program"));
    }
    void TearDown() override {
        doc.reset();
        ResetProgramFolder();
        LogTest::TearDown();
    }
    CLumbrixDoc& NewDoc() {
        doc = NewSampleDoc(host);
        return *doc;
    }
    // A capture at path holding PS records 0 .. count - 1, modified.
    CLumbrixDoc& Capture(const std::string& path, uint32_t count) {
        CLumbrixDoc& d = NewDoc();
        EXPECT_TRUE(d.StartCapture(1, path)) << d.Container().LastError();
        Add(d, 0, count);
        return d;
    }
    static void Add(CLumbrixDoc& d, uint32_t from, uint32_t to) {
        for (uint32_t i = from; i < to; ++i)
            d.Intake().OnPsRecord(SavePs(i));
        d.SetModifiedFlag(true);
    }
    // The PS record ids of the log at path (empty when it does not open).
    static std::vector<int64_t> PsIds(const std::string& path) {
        LogReader r;
        std::vector<int64_t> ids;
        if (!r.Open(path)) {
            ADD_FAILURE() << path << ": " << r.container.LastError();
            return ids;
        }
        for (int64_t i = 0; i < r.hub.GetPsDB().GetCount(); ++i) {
            PS_Trc_Prim read;
            if (!r.hub.GetPsDB().GetRecord(i, read, false))
                ids.push_back(-1);
            else
                ids.push_back(read.msgId);
        }
        return ids;
    }
    // Positions of the index maps of the log's chain, first to last.
    static std::vector<int64_t> MapChain(const std::string& path) {
        LogReader r;
        std::vector<int64_t> maps;
        if (!r.Open(path))
            return maps;
        const std::vector<uint8_t> bytes = FileBytes(path);
        for (int64_t map = r.container.FirstIndexMap();
             map > 0 && map + 32 <= static_cast<int64_t>(bytes.size()) && maps.size() < 100;
             map = static_cast<int64_t>(Le64At(bytes, map + 8 * kNextIndexMapSlot)))
            maps.push_back(map);
        return maps;
    }

    SaveRecordingHost host;
    std::unique_ptr<CLumbrixDoc> doc;
};

// ---------------------------------------------------------------------------
// The core save

TEST_F(LogSaveTest, NotModifiedDoesNothingAndSucceeds) {
    const std::string capture = dir.File("cap.lmg");
    CLumbrixDoc& d = Capture(capture, 2);
    d.SetModifiedFlag(false);
    const std::vector<uint8_t> before = FileBytes(capture);
    EXPECT_TRUE(d.OnSaveDocument(dir.File("target.lmg")));
    EXPECT_FALSE(fs::exists(dir.File("target.lmg")));
    EXPECT_EQ(FileBytes(capture), before);
    EXPECT_TRUE(host.progress.empty());
    EXPECT_TRUE(host.messages.empty());
}

// The segment's tables, the mode byte and the patched next-map slot, byte for
// byte, with and without the settings' logging mode.
TEST_F(LogSaveTest, SectionsModeByteAndNextMapSlotByteForByte) {
    struct Case {
        int settingsMode;
        std::vector<uint8_t> psSection; // the PS module table section
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0}},
        // one module entry (key 5) with record 1 listed
        {1, {1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settingsMode);
        const std::string path = dir.File("t" + std::to_string(c.settingsMode) + ".lmg");
        host.settings.SetLoggingMode(c.settingsMode);
        host.loggingMode = 3;
        CLumbrixDoc& d = Capture(path, 2);
        d.PsModules().AddModule(5, nullptr, 5, "MOD");
        d.PsModules().AddMessage(5, 1);
        const int64_t map = d.Container().CurrentIndexMap();
        ASSERT_TRUE(d.OnSaveDocument(path)) << ::testing::PrintToString(host.messages);
        const std::vector<uint8_t> bytes = FileBytes(path);
        const int64_t n = static_cast<int64_t>(bytes.size());
        // The new empty map closes the file; the slot points at it.
        const int64_t newMap = n - 32;
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + newMap, bytes.end()), std::vector<uint8_t>(32, 0));
        EXPECT_EQ(Le64At(bytes, map + 24), static_cast<uint64_t>(newMap));
        EXPECT_EQ(bytes[newMap - 1], 3) << "the mode byte";
        // Record-index table (4 zero bytes) and MSC view index (8).
        const int64_t tables = newMap - 1 - 12;
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + tables, bytes.begin() + newMap - 1),
                  std::vector<uint8_t>(12, 0));
        const int64_t ps = tables - static_cast<int64_t>(c.psSection.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + ps, bytes.begin() + tables), c.psSection);
        EXPECT_EQ(PsIds(path), Range(0, 2));
        doc.reset();
    }
}

TEST_F(LogSaveTest, SavingTwiceRenamesOnceThenAppendsASegment) {
    const std::string capture = dir.File("cap.lmg");
    const std::string target = dir.File("saved.lmg");
    CLumbrixDoc& d = Capture(capture, 3);
    ASSERT_TRUE(d.DoSave(target, true));
    EXPECT_FALSE(fs::exists(capture));
    EXPECT_TRUE(d.CapturePath().empty());
    EXPECT_EQ(d.GetLogPath(), target);
    EXPECT_EQ(d.Container().LogPath(), target);
    EXPECT_FALSE(d.IsModified());
    EXPECT_TRUE(d.Container().FrameFile().IsAttached());
    Add(d, 3, 7);
    ASSERT_TRUE(d.DoSave(target, true));
    EXPECT_EQ(host.recent, (std::vector<std::string>{target, target}));
    EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messages);
    // Two saved segments and the open third one, all in the same file.
    const std::vector<int64_t> maps = MapChain(target);
    ASSERT_EQ(maps.size(), 3u);
    EXPECT_EQ(maps.back(), SavedFileSize(target) - 32);
    EXPECT_EQ(PsIds(target), Range(0, 7));
    // Logging goes on into the saved file; the close keeps it whole.
    Add(d, 7, 9);
    ASSERT_TRUE(d.DoSave(target, true));
    doc.reset();
    EXPECT_EQ(PsIds(target), Range(0, 9));
}

// A saved log is only saved into its own file (another name is a copy the
// save commands make first): a foreign file is never continued.
TEST_F(LogSaveTest, ASavedLogIsNotContinuedInAnotherFile) {
    const std::string path = dir.File("saved.lmg");
    const std::string other = dir.File("other.bin");
    ASSERT_TRUE(WriteWholeFile(other, "foreign"));
    CLumbrixDoc& d = Capture(dir.File("cap.lmg"), 2);
    ASSERT_TRUE(d.DoSave(path, true));
    Add(d, 2, 3);
    EXPECT_FALSE(d.DoSave(other, true));
    EXPECT_EQ(host.messages, std::vector<std::string>{kSaveFileFailed});
    EXPECT_EQ(ReadWholeFile(other), "foreign");
    EXPECT_TRUE(d.IsModified());
    EXPECT_EQ(d.GetLogPath(), path);
    // The same file under another spelling is the log itself.
    Add(d, 3, 4);
    ASSERT_TRUE(d.DoSave(dir.Path() + "/./saved.lmg", true));
    doc.reset();
    EXPECT_EQ(PsIds(path), Range(0, 4));
}

// A target that cannot be replaced, or a rename that fails: the log stays at
// the capture path, goes on in a new segment there and a later save works.
TEST_F(LogSaveTest, AFailedMoveKeepsTheLogAtTheCapturePath) {
    struct Case {
        const char* name;
        std::function<std::string(TempDir&)> target;
        const char* message;
    };
    const Case cases[] = {
        {"read-only target",
         [](TempDir& t) {
             const std::string p = t.File("ro.lmg");
             WriteWholeFile(p, "keep");
             ::chmod(p.c_str(), 0444);
             return p;
         },
         "Failed to save file."},
        {"target is a folder",
         [](TempDir& t) {
             fs::create_directories(t.File("folder.lmg"));
             return t.File("folder.lmg");
         },
         "Failed to save file."},
        {"missing folder", [](TempDir& t) { return t.File("missing/x.lmg"); }, kSaveFileFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir t;
        host.messages.clear();
        host.recent.clear();
        const std::string capture = t.File("cap.lmg");
        CLumbrixDoc& d = Capture(capture, 4);
        const std::string target = c.target(t);
        EXPECT_FALSE(d.DoSave(target, true));
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(host.recent.empty());
        EXPECT_TRUE(d.IsModified());
        EXPECT_EQ(d.CapturePath(), capture);
        EXPECT_EQ(d.Container().LogPath(), capture);
        if (fs::is_regular_file(target)) {
            EXPECT_EQ(ReadWholeFile(target), "keep");
        }
        EXPECT_EQ(PsIds(capture), Range(0, 4));
        // Logging went on at the capture path; a good target takes it all.
        Add(d, 4, 6);
        ASSERT_TRUE(d.DoSave(t.File("good.lmg"), true));
        EXPECT_FALSE(fs::exists(capture));
        doc.reset();
        EXPECT_EQ(PsIds(t.File("good.lmg")), Range(0, 6));
    }
}

// A full disk (a file-size limit here): a clear error, nothing of the file
// changes, the document stays modified and the save works once there is room.
TEST_F(LogSaveTest, AFullDiskKeepsEveryRecordSavedBeforeAndASaveLaterWorks) {
    const std::string path = dir.File("full.lmg");
    CLumbrixDoc& d = Capture(path, 5);
    ASSERT_TRUE(d.OnSaveDocument(path));
    Add(d, 5, 400);
    ASSERT_EQ(std::fflush(d.Container().LogFile()), 0);
    const std::vector<uint8_t> before = FileBytes(path);
    host.watchedLock = &d.RecordLock();
    bool saved;
    {
        FileSizeLimit limit(static_cast<int64_t>(before.size()) + 64);
        saved = d.OnSaveDocument(path);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(host.messages, std::vector<std::string>{kSaveFileFailed});
    EXPECT_EQ(host.messagesUnderLock, 0);
    EXPECT_TRUE(d.IsModified());
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(PsIds(path), Range(0, 5)) << "every record of the saved segment";
    EXPECT_EQ(host.progress.back(), "close");
    // Room again: the same save takes every record.
    host.messages.clear();
    Add(d, 400, 410);
    ASSERT_TRUE(d.OnSaveDocument(path)) << ::testing::PrintToString(host.messages);
    EXPECT_EQ(PsIds(path), Range(0, 410));
}

// A write that fails after the room was checked (the file-size limit drops
// to the file's size while the chart index is written): the file is cut
// back, and the next save writes again every record and table entry the
// failed one had written.
TEST_F(LogSaveTest, ASaveFailingLateIsWrittenWholeByTheNextSave) {
    const std::string path = dir.File("late.lmg");
    host.settings.SetLoggingMode(1);
    CLumbrixDoc& d = Capture(path, 5);
    d.PsModules().AddModule(7, nullptr, 5, "");
    auto addToTables = [&d](int32_t from, int32_t to) {
        for (int32_t i = from; i < to; ++i) {
            d.PsModules().AddMessage(7, i);
            d.RecordIndexes().Append(i, i);
            d.MscIndex().AddEntry(i, 7, 8);
            InfoText line;
            line.time = 1000 + static_cast<uint64_t>(i);
            line.text = "info " + std::to_string(i);
            d.Intake().FirstInfo().OnInfoText(line);
        }
    };
    addToTables(0, 5);
    ASSERT_TRUE(d.OnSaveDocument(path));
    Add(d, 5, 400);
    addToTables(5, 400);
    ASSERT_EQ(std::fflush(d.Container().LogFile()), 0);
    const std::vector<uint8_t> before = FileBytes(path);
    std::optional<FileSizeLimit> limit;
    host.onCaption = [&](const std::string& caption) {
        if (caption != "Saving info of Msc view...")
            return;
        struct stat st {};
        ASSERT_EQ(::fstat(fileno(d.Container().LogFile()), &st), 0);
        limit.emplace(static_cast<int64_t>(st.st_size));
    };
    const bool saved = d.OnSaveDocument(path);
    const bool limited = limit.has_value();
    limit.reset();
    host.onCaption = nullptr;
    ASSERT_TRUE(limited) << "the fault was set up";
    EXPECT_FALSE(saved);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(PsIds(path), Range(0, 5));

    Add(d, 400, 410);
    addToTables(400, 410);
    ASSERT_TRUE(d.OnSaveDocument(path)) << ::testing::PrintToString(host.messages);
    EXPECT_EQ(d.Hub().GetInfoDB().Regions().size(), 2u) << "no region of the cut-off block";
    EXPECT_EQ(PsIds(path), Range(0, 410));
    CLumbrixDoc opened(host);
    ASSERT_TRUE(opened.Container().OpenExistingLog(path, opened.SectionReaders()))
        << opened.Container().LastError();
    EXPECT_EQ(opened.Hub().GetInfoDB().GetCount(), 410);
    EXPECT_EQ(opened.PsModules().GetMessageCount(7), 410);
    EXPECT_EQ(opened.RecordIndexes().GetCount(), 410);
    EXPECT_EQ(opened.MscIndex().GetCount(), 410);
}

// Closing a saved log whose last records cannot be completed (the file-size
// limit) reports the failure once the record lock is released.
TEST_F(LogSaveTest, AFailedCloseShowsItsMessageWithoutTheRecordLock) {
    const std::string capture = dir.File("cap.lmg");
    CLumbrixDoc& d = Capture(capture, 300);
    d.MarkSaved(capture); // kept at the close, with the records not saved yet
    ASSERT_EQ(std::fflush(d.Container().LogFile()), 0);
    host.watchedLock = &d.RecordLock();
    bool closed;
    {
        FileSizeLimit limit(SavedFileSize(capture) + 16);
        closed = d.CloseLog();
    }
    EXPECT_FALSE(closed);
    EXPECT_EQ(host.messages, std::vector<std::string>{kSaveFileFailed});
    EXPECT_EQ(host.messagesUnderLock, 0);
    EXPECT_EQ(d.Container().LogFile(), nullptr);
}

// The first save of a capture hits the limit: the capture file keeps
// everything and the move does not happen.
TEST_F(LogSaveTest, AFullDiskAtTheFirstSaveLeavesTheCaptureInPlace) {
    const std::string capture = dir.File("cap.lmg");
    CLumbrixDoc& d = Capture(capture, 300);
    ASSERT_EQ(std::fflush(d.Container().LogFile()), 0);
    const int64_t size = SavedFileSize(capture);
    bool saved;
    {
        FileSizeLimit limit(size + 16);
        saved = d.DoSave(dir.File("t.lmg"), true);
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(fs::exists(dir.File("t.lmg")));
    EXPECT_EQ(d.CapturePath(), capture);
    EXPECT_EQ(SavedFileSize(capture), size);
    ASSERT_TRUE(d.DoSave(dir.File("t.lmg"), true));
    EXPECT_EQ(PsIds(dir.File("t.lmg")), Range(0, 300));
}

// Records keep arriving while the capture is saved again and again: each
// lands in exactly one segment and the file opens with all of them, in both
// storage formats and when the first save moves the file to another file
// system (/dev/shm, where that is one).
TEST_F(LogSaveTest, SavingWhileRecordsArriveLosesNothing) {
    struct stat a {
    }, b{};
    const bool otherFileSystem =
        ::stat(dir.Path().c_str(), &a) == 0 && ::stat("/dev/shm", &b) == 0 && a.st_dev != b.st_dev;
    char shm[] = "/dev/shm/lumbrix-save-XXXXXX";
    ASSERT_TRUE(!otherFileSystem || ::mkdtemp(shm) != nullptr);
    struct Case {
        const char* name;
        bool frameStored;
        std::string target;
    };
    std::vector<Case> cases = {{"records", false, dir.File("busy.lmg")},
                               {"frames", true, dir.File("frames.lmg")}};
    if (otherFileSystem)
        cases.push_back({"moved across file systems", false, std::string(shm) + "/busy.lmg"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLumbrixDoc& d = NewDoc();
        d.Container().host.frameStoredLogs = c.frameStored;
        ASSERT_TRUE(d.StartCapture(1, dir.File(std::string("cap-") + c.name + ".lmg")));
        std::atomic<uint32_t> sent{0};
        std::atomic<bool> stop{false};
        std::thread splitter([&] {
            while (!stop.load()) {
                PS_Trc_Prim r = SavePs(sent.load());
                const uint8_t frame[6] = {1, 2, 3, 4, 5, static_cast<uint8_t>(r.msgId)};
                r.frameType = 0x70;
                r.SetRawFrame(frame, sizeof frame);
                d.Intake().OnPsRecord(r);
                sent.fetch_add(1);
            }
        });
        bool saved = true;
        for (int i = 0; i < 15 && saved; ++i) {
            // Records that came after the save before this one.
            const uint32_t before = sent.load();
            while (sent.load() == before)
                std::this_thread::yield();
            d.SetModifiedFlag(true);
            saved = d.DoSave(c.target, true);
        }
        stop.store(true);
        splitter.join();
        ASSERT_TRUE(saved) << ::testing::PrintToString(host.messages);
        EXPECT_EQ(d.Intake().DroppedCount(), 0u);
        d.SetModifiedFlag(true);
        ASSERT_TRUE(d.DoSave(c.target, true));
        doc.reset();
        EXPECT_EQ(MapChain(c.target).size(), 17u);
        if (c.frameStored) {
            // Frames are decoded again when read; the index holds them all.
            LogReader r;
            ASSERT_TRUE(r.Open(c.target)) << r.container.LastError();
            EXPECT_EQ(r.hub.GetPsDB().GetCount(), static_cast<int64_t>(sent.load()));
        } else {
            EXPECT_EQ(PsIds(c.target), Range(0, sent.load()));
        }
    }
    if (otherFileSystem)
        fs::remove_all(shm);
}

// A folder on another file system than the test's (/dev/shm on most
// systems); empty (the test skips) where there is none.
class OtherFileSystemFolder {
public:
    explicit OtherFileSystemFolder(const std::string& near) {
        struct stat a {
        }, b{};
        if (::stat(near.c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev)
            return;
        char folder[] = "/dev/shm/lumbrix-save-XXXXXX";
        if (::mkdtemp(folder))
            path_ = folder;
    }
    ~OtherFileSystemFolder() {
        if (!path_.empty())
            fs::remove_all(path_);
    }
    OtherFileSystemFolder(const OtherFileSystemFolder&) = delete;
    OtherFileSystemFolder& operator=(const OtherFileSystemFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Removes the copy's chunk hook however the test ends.
struct ChunkHookRemoved {
    ~ChunkHookRemoved() { LiveLogCopy::SetChunkHook({}); }
};

// A capture saved to another file system is copied there and logging
// follows the copy. The copy runs without the record lock: records stored
// by another thread while it is held at its first chunk are stored at once
// and end up in the saved log, as do those stored after it.
TEST_F(LogSaveTest, AMoveToAnotherFileSystemFollowsTheCopy) {
    OtherFileSystemFolder other(dir.Path());
    if (other.Path().empty())
        GTEST_SKIP() << "no second file system";
    const std::string target = other.Path() + "/moved.lmg";
    const std::string capture = dir.File("cap.lmg");
    CLumbrixDoc& d = Capture(capture, 3);
    ChunkHookRemoved unhook;
    std::atomic<int> chunks{0};
    std::atomic<bool> storedDuringCopy{false};
    std::thread storing;
    LiveLogCopy::SetChunkHook([&] {
        if (chunks.fetch_add(1) != 0)
            return;
        storing = std::thread([&] {
            Add(d, 3, 8);
            storedDuringCopy = true;
        });
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!storedDuringCopy.load() && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const bool saved = d.DoSave(target, true);
    const bool stored = storedDuringCopy.load();
    if (storing.joinable())
        storing.join();
    LiveLogCopy::SetChunkHook({});
    ASSERT_TRUE(saved) << ::testing::PrintToString(host.messages);
    EXPECT_GT(chunks.load(), 0) << "the move made no copy";
    EXPECT_TRUE(stored) << "records waited for the copy to end";
    EXPECT_FALSE(fs::exists(capture));
    EXPECT_EQ(d.Container().LogPath(), target);
    EXPECT_EQ(d.CapturePath(), "");
    EXPECT_EQ(d.DocumentPath(), target);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Nothing of the copy is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(other.Path()), fs::directory_iterator()), 1);
    Add(d, 8, 12);
    ASSERT_TRUE(d.DoSave(target, true));
    doc.reset();
    EXPECT_EQ(PsIds(target), Range(0, 12));
}

// A copy to another file system that fails (the file size limit reached
// while it writes) leaves the capture where it is: logging goes on there,
// the target is not made, the document still has records to save, and a
// later save keeps every record.
TEST_F(LogSaveTest, AFailedMoveToAnotherFileSystemKeepsTheCapture) {
    OtherFileSystemFolder other(dir.Path());
    if (other.Path().empty())
        GTEST_SKIP() << "no second file system";
    const std::string target = other.Path() + "/moved.lmg";
    const std::string capture = dir.File("cap.lmg");
    CLumbrixDoc& d = Capture(capture, 300);
    ChunkHookRemoved unhook;
    std::optional<FileSizeLimit> limit;
    LiveLogCopy::SetChunkHook([&limit] {
        if (!limit)
            limit.emplace(4096);
    });
    const bool saved = d.DoSave(target, true);
    limit.reset();
    LiveLogCopy::SetChunkHook({});
    EXPECT_FALSE(saved);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back(), kSaveFileFailed);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(std::distance(fs::directory_iterator(other.Path()), fs::directory_iterator()), 0);
    EXPECT_EQ(d.CapturePath(), capture);
    EXPECT_EQ(d.Container().LogPath(), capture);
    EXPECT_TRUE(d.IsModified());
    Add(d, 300, 310);
    ASSERT_TRUE(d.DoSave(dir.File("kept.lmg"), true)) << ::testing::PrintToString(host.messages);
    doc.reset();
    EXPECT_EQ(PsIds(dir.File("kept.lmg")), Range(0, 310));
}

// The trace filter settings of the extension table follow the engine's at a
// save; settings of another length (a different database) would overwrite
// the codec entry behind them and are left as saved.
TEST_F(LogSaveTest, FilterSettingsAreRewrittenInPlaceOnlyAtTheirOwnLength) {
    const std::string path = dir.File("f.lmg");
    CLumbrixDoc& d = Capture(path, 2);
    const int64_t body = d.Container().FilterSettingsBody();
    ASSERT_GT(body, 0);
    auto& modules = d.Engine().filterSet.psModules;
    ASSERT_FALSE(modules.empty());
    modules.begin()->second.classOn[3] ^= 1;
    std::vector<uint8_t> expected;
    ByteWriter w(&expected);
    d.Engine().WriteFilterSettings(w);
    ASSERT_TRUE(d.OnSaveDocument(path));
    std::vector<uint8_t> bytes = FileBytes(path);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + body, bytes.begin() + body + expected.size()), expected);
    // A longer form is not written.
    PsModuleItem extra;
    extra.name = "EXTRA";
    extra.moduleId = 4000;
    modules[4000] = extra;
    std::vector<uint8_t> longer;
    ByteWriter w2(&longer);
    d.Engine().WriteFilterSettings(w2);
    ASSERT_NE(longer.size(), expected.size());
    Add(d, 2, 3);
    ASSERT_TRUE(d.OnSaveDocument(path));
    bytes = FileBytes(path);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + body, bytes.begin() + body + expected.size()), expected);
    doc.reset();
    EXPECT_EQ(PsIds(path), Range(0, 3));
}

// ---------------------------------------------------------------------------
// Progress

TEST_F(LogSaveTest, ProgressTextsInOrderAndNoneInBatch) {
    const std::string path = dir.File("p.lmg");
    CLumbrixDoc& d = Capture(path, 3);
    ASSERT_TRUE(d.OnSaveDocument(path));
    EXPECT_EQ(host.progress,
              (std::vector<std::string>{"open", "Saving logging messages ...",
                                        "Saving PS logging messages of each module...",
                                        "Saving info of Frame...", "Saving info of Msc view...", "close"}));
    host.progress.clear();
    host.batch = true;
    Add(d, 3, 4);
    ASSERT_TRUE(d.OnSaveDocument(path));
    EXPECT_TRUE(host.progress.empty());
}

TEST_F(LogSaveTest, NoProgressWindowNoSave) {
    const std::string path = dir.File("p.lmg");
    CLumbrixDoc& d = Capture(path, 3);
    ASSERT_EQ(std::fflush(d.Container().LogFile()), 0);
    const std::vector<uint8_t> before = FileBytes(path);
    host.progressOk = false;
    EXPECT_FALSE(d.OnSaveDocument(path));
    EXPECT_EQ(host.messages, std::vector<std::string>{"Failed to create progress dialog."});
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_TRUE(d.IsModified());
    // In batch no window is asked for.
    host.batch = true;
    host.messages.clear();
    EXPECT_TRUE(d.OnSaveDocument(path));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(LogSaveTest, TheBarStepsByTheComputedStepAndStartsOverWhenFull) {
    CLumbrixDoc& d = NewDoc();
    int64_t step = 0;
    d.BeginProgress(120, &step, "x", true);
    EXPECT_TRUE(host.positions.empty()) << "no window, no bar";
    EXPECT_EQ(step, 2);
    ASSERT_TRUE(d.OpenProgress());
    d.BeginProgress(5, &step, "x", false);
    for (int i = 0; i < 4; ++i)
        d.StepProgress();
    EXPECT_EQ(host.positions, (std::vector<int64_t>{1, 3, 5, 1, 3}));
    host.positions.clear();
    CLumbrixDoc::ProgressBeginCallback(2, &step, "y", true);
    EXPECT_EQ(step, 0);
    EXPECT_EQ(host.progress.back(), "y");
    host.positions.clear();
    d.BeginProgressByOne(2, "y");
    CLumbrixDoc::ProgressStepCallback();
    CLumbrixDoc::ProgressStepCallback();
    EXPECT_EQ(host.positions, (std::vector<int64_t>{1, 2, 1}));
    d.CloseProgress();
    CLumbrixDoc::ProgressStepCallback();
    EXPECT_EQ(host.positions.size(), 3u);
}

// ---------------------------------------------------------------------------
// Disk space

TEST_F(LogSaveTest, DiskSpaceCheck) {
    CLumbrixDoc& d = NewDoc();
    EXPECT_EQ(d.CheckDiskSpace("relative/x.lmg", 2000000000), 1) << "no file system named";
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(d.CheckDiskSpace(dir.File("a/b/x.lmg"), 1), 1) << "the nearest existing folder decides";
    EXPECT_EQ(d.CheckDiskSpace(dir.File("x.lmg"), 2000000000), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    const std::string prefix = "Error: " + dir.Path() +
                               "/ space is not sufficient.\n\nRequired: 2000000000 MB\n"
                               "Available: ";
    EXPECT_EQ(host.messages[0].substr(0, prefix.size()), prefix);
    EXPECT_EQ(d.CheckSaveSpace(dir.File("x.lmg")), 1);
}

TEST_F(LogSaveTest, AnOpenedLogIsUnchangedUntilItsTimeMoves) {
    const std::string path = dir.File("opened.lmg");
    {
        CLumbrixDoc& d = Capture(path, 2);
        ASSERT_TRUE(d.OnSaveDocument(path));
        doc.reset();
    }
    host.loggingMode = 0;
    CLumbrixDoc& d = NewDoc();
    ASSERT_TRUE(d.OnOpenDocument(path)) << ::testing::PrintToString(host.messages);
    const int64_t kept = d.OpenedLogTime();
    EXPECT_TRUE(d.IsLogFileUnchanged());
    EXPECT_EQ(d.OpenedLogTime(), kept) << "the question does not change the kept time";
    const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 5000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_FALSE(d.IsLogFileUnchanged());
}

// ---------------------------------------------------------------------------
// Naming a new capture file

TEST_F(LogSaveTest, AutomaticNameTakesTheFirstFreeNumber) {
    const std::string base = dir.File("auto");
    WriteWholeFile(base + "_1.lmg", "x");
    fs::create_directories(base + "_2.lmg");
    host.defaultLogPath = base;
    CLumbrixDoc& d = NewDoc();
    ASSERT_TRUE(d.OpenLogFile(1, nullptr, 0)) << d.Container().LastError();
    EXPECT_EQ(d.CapturePath(), base + "_3.lmg");
    EXPECT_EQ(host.currentSaveName, base + "_3.lmg");
    EXPECT_EQ(d.Container().LogPath(), base + "_3.lmg");
    EXPECT_TRUE(d.Container().FrameFile().IsAttached());
    // No temporary file is left behind in the program folder.
    EXPECT_TRUE(fs::is_empty(dir.File("program")));
    Add(d, 0, 2);
    ASSERT_TRUE(d.OnSaveDocument(base + "_3.lmg"));
    EXPECT_EQ(PsIds(base + "_3.lmg"), Range(0, 2));
}

TEST_F(LogSaveTest, WithoutADefaultPathTheCaptureIsATemporaryFile) {
    CLumbrixDoc& d = NewDoc();
    ASSERT_TRUE(d.PrepareLogFile(nullptr));
    EXPECT_EQ(fs::path(d.CapturePath()).parent_path(), fs::path(dir.File("program")));
    EXPECT_TRUE(fs::exists(d.CapturePath()));
    EXPECT_TRUE(host.currentSaveName.empty());
}

TEST_F(LogSaveTest, AutomaticNameFailures) {
    struct Case {
        const char* name;
        std::function<std::string(TempDir&)> base;
        const char* message;
    };
    const Case cases[] = {
        {"every number taken",
         [](TempDir& t) {
             const std::string b = t.File("full");
             for (int n = 1; n <= 9999; ++n)
                 ::close(::open((b + "_" + std::to_string(n) + ".lmg").c_str(), O_CREAT | O_WRONLY, 0600));
             return b;
         },
         "Failed to auto save log file. Please save manually."},
        {"folder missing", [](TempDir& t) { return t.File("missing/auto"); },
         "Failed to create temp file at the auto save path."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir t;
        host.messages.clear();
        host.defaultLogPath = c.base(t);
        CLumbrixDoc& d = NewDoc();
        EXPECT_FALSE(d.OpenLogFile(1, nullptr, 0));
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(d.CapturePath().empty());
        EXPECT_EQ(d.Container().LogFile(), nullptr);
        EXPECT_TRUE(fs::is_empty(dir.File("program"))) << "the temporary file is gone";
        doc.reset();
    }
}

TEST_F(LogSaveTest, OpeningAPathEmptiesTheCapturePath) {
    const std::string path = dir.File("saved.lmg");
    {
        CLumbrixDoc& d = Capture(path, 2);
        ASSERT_TRUE(d.OnSaveDocument(path));
        doc.reset();
    }
    CLumbrixDoc& d = NewDoc();
    d.SetCapturePath("stale");
    const std::string existing = path;
    ASSERT_TRUE(d.PrepareLogFile(&existing));
    EXPECT_TRUE(d.CapturePath().empty());
    EXPECT_FALSE(d.IsReadOnly());
    const std::string missing = dir.File("none.lmg");
    EXPECT_FALSE(d.PrepareLogFile(&missing));
}

// ---------------------------------------------------------------------------
// Local time

TEST_F(LogSaveTest, ShiftedLocalTimesAreWrittenByTheNextSave) {
    const std::string path = dir.File("lt.lmg");
    CLumbrixDoc& d = Capture(path, 1);
    InfoText line;
    line.time = 5000;
    line.text = "hello";
    d.Intake().FirstInfo().OnInfoText(line);
    ASSERT_TRUE(d.OnSaveDocument(path));
    d.SetModifiedFlag(false);
    d.AdjustLocalTime(700);
    d.AdjustLocalTime(300);
    EXPECT_EQ(d.LocalTimeAdjustment(), 1000);
    EXPECT_TRUE(d.IsModified());
    EXPECT_EQ(host.localTimeRefreshes, 2);
    ASSERT_TRUE(d.OnSaveDocument(path));
    EXPECT_EQ(d.LocalTimeAdjustment(), 0);
    doc.reset();
    LogReader r;
    ASSERT_TRUE(r.Open(path)) << r.container.LastError();
    InfoText read;
    ASSERT_TRUE(r.hub.GetInfoDB().GetRecord(0, read));
    EXPECT_EQ(read.time, 6000u);
    EXPECT_EQ(read.text, "hello");
}

// ---------------------------------------------------------------------------
// Files of the file queue

TEST_F(LogSaveTest, QueuedFilesAreDeletedOnlyInsideTheCapturesFolders) {
    const std::string capFolder = dir.File("cap");
    const std::string outside = dir.File("outside");
    fs::create_directories(capFolder + "/sub");
    fs::create_directories(capFolder + "/full");
    fs::create_directories(outside);
    fs::create_directories(dir.File("program/q"));
    const std::string files[] = {capFolder + "/sub/a.bin",   capFolder + "/b.bin", capFolder + "/full/c.bin",
                                 capFolder + "/full/keep",   outside + "/d.bin",   outside + "/e.bin",
                                 dir.File("program/q/f.bin")};
    for (const std::string& f : files)
        ASSERT_TRUE(WriteWholeFile(f, "x"));
    fs::create_symlink(outside + "/e.bin", capFolder + "/link.bin");
    fs::create_symlink(outside, capFolder + "/out");
    CLumbrixDoc& d = Capture(capFolder + "/cap.lmg", 1);
    for (const std::string& p :
         {capFolder + "/sub/a.bin", capFolder + "/b.bin", capFolder + "/full/c.bin", outside + "/d.bin",
          capFolder + "/../outside/d.bin", capFolder + "/link.bin", capFolder + "/out/e.bin",
          dir.File("program/q/f.bin"), std::string("/etc/passwd"), capFolder + "/sub/.."})
        d.FileQueue().push_back({p, 0, 0});
    // The move of the capture file deletes them.
    ASSERT_TRUE(d.DoSave(dir.File("saved.lmg"), true));
    EXPECT_FALSE(fs::exists(capFolder + "/sub/a.bin"));
    EXPECT_FALSE(fs::exists(capFolder + "/sub")) << "an emptied folder below the capture's goes";
    EXPECT_FALSE(fs::exists(capFolder + "/b.bin"));
    EXPECT_TRUE(fs::exists(capFolder)) << "the capture's own folder stays";
    EXPECT_FALSE(fs::exists(capFolder + "/full/c.bin"));
    EXPECT_TRUE(fs::exists(capFolder + "/full/keep")) << "a folder that is not empty stays";
    EXPECT_TRUE(fs::exists(outside + "/d.bin"));
    EXPECT_TRUE(fs::exists(outside + "/e.bin"));
    EXPECT_TRUE(fs::is_symlink(capFolder + "/link.bin")) << "a link leading outside is left";
    EXPECT_FALSE(fs::exists(dir.File("program/q/f.bin")));
    EXPECT_FALSE(fs::exists(dir.File("program/q")));
    EXPECT_TRUE(fs::exists(dir.File("program")));
    EXPECT_TRUE(fs::exists("/etc/passwd"));
}

} // namespace

// A program that ends unasked (a termination signal, a timed quit) keeps a
// capture it never saved: whole, with its lock dropped, for the next start.
TEST_F(LogSaveTest, AnUnaskedEndKeepsTheNeverSavedCaptureForRecovery) {
    const std::string capture = dir.File("Lum00A1.TMP");
    CLumbrixDoc& d = Capture(capture, 300);
    KeepUnsavedCapturesAtClose(true);
    const bool closed = d.CloseLog();
    KeepUnsavedCapturesAtClose(false);
    EXPECT_TRUE(closed);
    ASSERT_TRUE(std::filesystem::exists(capture));
    EXPECT_FALSE(d.HoldsCaptureLock());
    EXPECT_FALSE(IsCaptureFileHeld(capture));
    EXPECT_EQ(PsIds(capture).size(), 300u);
}

// Asked and answered "No", the same capture goes.
TEST_F(LogSaveTest, AClosedNeverSavedCaptureIsDeleted) {
    const std::string capture = dir.File("Lum00A2.TMP");
    CLumbrixDoc& d = Capture(capture, 30);
    EXPECT_TRUE(d.CloseLog());
    EXPECT_FALSE(std::filesystem::exists(capture));
}
