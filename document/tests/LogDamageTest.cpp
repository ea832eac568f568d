// Cut-off and overwritten logs: every damage ends in a clear text, the file
// is never changed by the attempt, and damage confined to the info block
// does not stop the opening.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include "DecodedRecords.h"
#include "LogBuilder.h"
#include "LogTestSupport.h"

namespace {

// Builds one intact log of two saved segments, cuts off or overwrites copies of it, and checks
// what opening a copy reports. Reference carries the log's bytes and the positions of its parts,
// which the tables of cases use to aim the damage at a chosen structure. Damage tried in the first
// segment or ahead of it stops the opening; a log cut in a later index map or in the info block
// opens with the records that are left. The last tests open a missing file and create a log where
// nothing can be written.
PS_Trc_Prim MakePs(uint32_t n) {
    PS_Trc_Prim r;
    r.kind = kPsPrimitive;
    r.msgId = n;
    r.text = "record " + std::to_string(n);
    return r;
}

// A reference log of two saved segments and their positions.
struct Reference {
    std::vector<uint8_t> bytes;
    int64_t databaseEnd = 0;
    int64_t firstMap = 0;
    int64_t secondMap = 0;
    int64_t thirdMap = 0;
    int64_t filterBody = 0;
};

class LogDamage : public LogTest {
protected:
    // Two PS records go into the first segment and one into the second, so the number of records
    // read tells how many segments were opened: 2 or 3. The third index map follows them, unsaved,
    // with the info block behind it.
    Reference Build() {
        Reference ref;
        const std::string path = dir.File("ref.lmg");
        LogBuilder log(engine, path);
        EXPECT_TRUE(log.Begin());
        log.AddPs(MakePs(0));
        log.AddPs(MakePs(1));
        EXPECT_TRUE(log.SaveSegment());
        // CurrentIndexMap is now the map of the segment about to be filled; after the next save it
        // names another one, so it is noted here.
        ref.secondMap = log.Container().CurrentIndexMap();
        log.AddPs(MakePs(2));
        EXPECT_TRUE(log.SaveSegment());
        ref.thirdMap = log.Container().CurrentIndexMap();
        log.AddComment({0, 1, 0, "note", ""});
        EXPECT_TRUE(log.Finish());
        ref.databaseEnd = log.Container().DatabaseEnd();
        ref.firstMap = log.Container().FirstIndexMap();
        ref.filterBody = log.Container().FilterSettingsBody();
        ref.bytes = FileBytes(path);
        return ref;
    }

    // Opens the damaged bytes; the file must be the same afterwards.
    bool Open(const std::vector<uint8_t>& bytes, LogReader& r,
              std::vector<LogCommentEntry>* comments = nullptr) {
        const std::string path = dir.File("damaged.lmg");
        WriteFileBytes(path, bytes);
        const bool ok = r.Open(path, comments);
        EXPECT_EQ(FileBytes(path), bytes) << "the opening changed the file";
        return ok;
    }
};

std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, int64_t size) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + size);
}

TEST_F(LogDamage, CutOffLogsNameWhatIsMissing) {
    const Reference ref = Build();
    const int64_t d = ref.databaseEnd;
    const int64_t next = ref.secondMap; // the first segment ends with its tables and mode byte
    const std::string readDatabase = LogFileContainer::kReadDatabaseFailed;
    const std::string readIndexes = LogFileContainer::kReadIndexesFailed;
    struct Case {
        const char* what;
        int64_t size;
        std::string error; // the text begins with this
    };
    // The empty tables at the segment's end fix the last offsets: PS modules 4 bytes from next -
    // 17, record indexes 4 from next - 13, the MSC view index 8 from next - 9, the mode byte at
    // next - 1. The cut at next - 15 thus leaves two bytes of the first count. At firstMap + 40
    // the map itself is whole, but it points past the end.
    const Case cases[] = {
        {"database block header", 5, readDatabase + "\nThe file ends inside the database block header."},
        {"database block", d - 1, readDatabase + "\nThe database block's stored length runs past the end"},
        {"header version", d + 6, "The log header is cut short"},
        {"extension count", d + 12 + 6, "The extension table of the log is cut short"},
        {"filter settings", ref.filterBody + static_cast<int64_t>(FilterSettingsBody().size()) - 1,
         "Extension entry of type 0 of the log runs past the end"},
        {"first index map", ref.firstMap + 10, "The log ends inside its first index map."},
        {"records", ref.firstMap + 40, "The index map at offset"},
        {"PS module table", next - 15, LogFileContainer::kReadPsModulesFailed},
        {"record-index table", next - 11, LogFileContainer::kReadFrameInfoFailed},
        {"MSC view index", next - 5, LogFileContainer::kReadMscInfoFailed},
        {"mode byte", next - 1, LogFileContainer::kReadModeFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogReader r;
        EXPECT_FALSE(Open(Cut(ref.bytes, c.size), r));
        EXPECT_EQ(r.container.LastError().substr(0, c.error.size()), c.error) << r.container.LastError();
        EXPECT_EQ(r.shown.size(), 1u);
    }
}

TEST_F(LogDamage, CutOffTailsEndTheChainOrTheInfoBlockQuietly) {
    const Reference ref = Build();
    struct Case {
        const char* what;
        int64_t size;
        int64_t psRecords;
        size_t comments;
    };
    // Twenty of a map's 32 bytes do not make a map: cut in the second one, the two records of the
    // first segment remain. The first twenty bytes of the info block are its 16-byte head and the
    // comment count, so no comment is left. With the trailer cut, the tag at the info position
    // still leads to the comment.
    const Case cases[] = {
        {"second index map", ref.secondMap + 20, 2, 0},
        {"last index map", ref.thirdMap + 20, 3, 0},
        {"info block", ref.thirdMap + 32 + 20, 3, 0},
        {"trailer", static_cast<int64_t>(ref.bytes.size()) - 3, 3, 1},
        {"whole", static_cast<int64_t>(ref.bytes.size()), 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogReader r;
        std::vector<LogCommentEntry> comments;
        ASSERT_TRUE(Open(Cut(ref.bytes, c.size), r, &comments)) << r.container.LastError();
        EXPECT_EQ(r.hub.GetPsDB().GetCount(), c.psRecords);
        EXPECT_EQ(comments.size(), c.comments);
    }
}

TEST_F(LogDamage, OverwrittenStructuresNameWhatIsWrong) {
    const Reference ref = Build();
    const int64_t d = ref.databaseEnd;
    const int64_t m = ref.firstMap;
    const int64_t next = ref.secondMap;
    const std::string readDatabase = LogFileContainer::kReadDatabaseFailed;
    const std::string corrupted =
        std::string("Corrupted LMG; closed abnormally?\n") + LogFileContainer::kReadIndexesFailed;
    struct Case {
        const char* what;
        int64_t at;
        std::vector<uint8_t> bytes;
        std::string error;
    };
    auto le32 = [](uint32_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    auto le64 = [](uint64_t v) {
        std::vector<uint8_t> b(8);
        StoreLe64(b.data(), v);
        return b;
    };
    // The first slot of the map holds the L1 index block's position; the block starts with its
    // count, which one case overwrites.
    const uint64_t l1Block = LoadLe64(ref.bytes.data() + m);
    // The limit itself is accepted: 0x10000000 fails because the file is not that long, 0x10000001
    // because it is above 256 MiB. Behind the database block come 12 bytes of header, the
    // extension tag, the count at d + 16, the first type at d + 20 and its length at d + 24. The
    // L1 slot taken from the second map points into the file yet beyond the first segment, so a
    // check against the file's size would not catch it.
    const Case cases[] = {
        {"database tag", 0, ToBytes("LUMX"), readDatabase + "\nThe database block header is not an accepted"},
        {"database sub-version", 8, le32(1), readDatabase + "\nThe database block header is not an accepted"},
        {"stored length above 256 MiB", 12, le32(0x10000001),
         readDatabase + "\nThe database block's stored length is above 256 MiB."},
        {"stored length of 256 MiB", 12, le32(0x10000000),
         readDatabase + "\nThe database block's stored length runs past"},
        {"stored bytes", 40, ToBytes("garbage!"), readDatabase + "\nThe database block does not unpack"},
        {"extension count", d + 16, le32(0x7FFFFFFF),
         "The extension table of the log counts 2147483647 entries"},
        {"extension length", d + 24, le32(0xFFFFFFF0),
         "Extension entry of type 0 of the log runs past the end"},
        {"first map all zero", m, std::vector<uint8_t>(32, 0), corrupted},
        {"first map without its L1 block", m, le64(0), corrupted},
        {"slot before the map", m + 8, le64(5), "The index map at offset"},
        {"slot beyond the file", m + 16, le64(ref.bytes.size() + 100), "The index map at offset"},
        {"slot in the next segment", m, le64(LoadLe64(ref.bytes.data() + next)),
         "The index blocks of the segment at offset"},
        {"index block count", static_cast<int64_t>(l1Block), le32(0x7FFFFFF0),
         LogFileContainer::kReadIndexesFailed},
        {"PS module table count", next - 17, le32(0x00FFFFFF), LogFileContainer::kReadPsModulesFailed},
        {"record-index table count", next - 13, le32(0x00FFFFFF), LogFileContainer::kReadFrameInfoFailed},
        {"MSC row count", next - 9, le32(0x00FFFFFF), LogFileContainer::kReadMscInfoFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = ref.bytes;
        // The copy below overwrites in place and must not run past the end; the log keeps its
        // length, so the damage is in the values alone.
        ASSERT_LE(c.at + static_cast<int64_t>(c.bytes.size()), static_cast<int64_t>(bytes.size()));
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + c.at);
        LogReader r;
        EXPECT_FALSE(Open(bytes, r));
        EXPECT_EQ(r.container.LastError().substr(0, c.error.size()), c.error) << r.container.LastError();
    }
}

TEST_F(LogDamage, DamagedInfoBlocksLeaveTheRecords) {
    const Reference ref = Build();
    const int64_t info = ref.thirdMap + 32;
    struct Case {
        const char* what;
        int64_t at;
        std::vector<uint8_t> bytes;
        size_t comments;
        const char* warning;
    };
    std::vector<uint8_t> farAway(8);
    StoreLe64(farAway.data(), ref.bytes.size() + 1000);
    // The comment's text length lies behind the count (4 bytes) and the entry's kind, time and
    // index (4 + 8 + 4). A bad data position is not made good from the trailer: no comment is
    // read, although the trailer still holds the right position.
    const Case cases[] = {
        // The tag at the info position is gone: the trailer still finds it.
        {"tag", info, ToBytes("XXXXXXXX"), 1, nullptr},
        {"data position", info + 8, farAway, 0, "The info block of the log points outside the file"},
        {"comment count", info + 16, {0xFF, 0xFF, 0xFF, 0x0F}, 0, "The comment list of the log is damaged"},
        {"comment text length",
         info + 16 + 4 + 16,
         {0xFF, 0xFF, 0, 0},
         0,
         "The comment list of the log is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = ref.bytes;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + c.at);
        LogReader r;
        std::vector<LogCommentEntry> comments;
        ASSERT_TRUE(Open(bytes, r, &comments)) << r.container.LastError();
        EXPECT_EQ(r.hub.GetPsDB().GetCount(), 3);
        EXPECT_EQ(comments.size(), c.comments);
        if (c.warning) {
            ASSERT_EQ(r.container.Warnings().size(), 1u);
            EXPECT_EQ(r.container.Warnings()[0].rfind(c.warning, 0), 0u) << r.container.Warnings()[0];
        } else {
            EXPECT_TRUE(r.container.Warnings().empty());
        }
    }
}

TEST_F(LogDamage, AMissingFileIsNamed) {
    LogReader r;
    EXPECT_FALSE(r.Open(dir.File("absent.lmg")));
    EXPECT_EQ(
        r.container.LastError(),
        "Failed to open database.\n\nPlease check if there is any non-English character in the log path.");
}

TEST_F(LogDamage, ANewLogThatCannotBeWrittenIsRemoved) {
    LoggingDB hub;
    ACriticalSection lock;
    LogFileContainer c(engine, hub, &lock);
    std::vector<std::string> shown, discarded;
    c.host.showMessage = [&](const std::string& t) { shown.push_back(t); };
    c.host.discardCaptureFiles = [&](const std::string& p) { discarded.push_back(p); };
    const std::string path = dir.File("no/such/folder/new.lmg");
    // The folder does not exist, so the file cannot be created. One message is shown, the path is
    // passed to discardCaptureFiles and no open file is left behind.
    EXPECT_FALSE(c.OpenLogFile(1, path, 0));
    EXPECT_EQ(shown, std::vector<std::string>{"Failed to save database to temp file."});
    EXPECT_EQ(discarded, std::vector<std::string>{path});
    EXPECT_EQ(c.LogFile(), nullptr);

    // A full disk: the block cannot be written whole.
    if (::access("/dev/full", W_OK) == 0) {
        shown.clear();
        // This device can be opened for writing but reports no space left when written to, so the
        // failure comes after the open, from the block itself.
        EXPECT_FALSE(c.OpenLogFile(1, "/dev/full", 0));
        EXPECT_EQ(shown, std::vector<std::string>{"Failed to save database to temp file."});
        // The device itself stays (as root a plain remove would delete it).
        struct stat st {};
        // lstat fails if the name is gone, and the type check tells the device from a plain file
        // put in its place.
        ASSERT_EQ(::lstat("/dev/full", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

} // namespace
