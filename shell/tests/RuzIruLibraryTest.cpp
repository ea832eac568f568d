// The codec library binding against the test codec libraries: user consent
// before a carried library is loaded, the version call first, refusals that
// unload before "qln_init", the private folder, and the dump trailer.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ByteStream.h"
#include "FakeCodecPaths.h"
#include "FieldReading.h"
#include "RuzIruLibrary.h"
#include "TempDir.h"
#include "TestTargetDb.h"
#include "TreeCodec.h"

namespace {

// A path that cannot be opened gives an empty string, so Calls() returns "" when no library has
// written its log yet.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// An existing file is truncated. The stream is a temporary that closes at the end of the
// statement, so the bytes are on disk before the next line reads or loads the file.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Answers the library's questions from plain fields that a test sets beforehand, and records the
// calls a test wants to count.
struct RuzIruFakeHost : RuzIruHost {
    bool HasDocument() const override { return true; }
    std::string DocumentPath() const override { return documentPath; }
    std::string LogFilePath() const override { return logPath; }
    // An empty logLibrary stands for a log that carries nothing, and is reported as false.
    bool ReadLogLibrary(std::vector<uint8_t>& bytes) const override {
        bytes.assign(logLibrary.begin(), logLibrary.end());
        return !bytes.empty();
    }
    const TargetTypeDB* Database() const override { return &db; }
    // The path is recorded before the answer is given, so refused requests are counted too.
    bool AllowCarriedLibrary(const std::string& path) override {
        asked.push_back(path);
        return allow;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ReleaseDetailDecoders() override { ++released; }
    void RebindDetailDecoders() override { ++rebound; }

    std::string documentPath, logPath;
    std::string logLibrary;
    TargetTypeDB db;
    bool allow = true;
    std::vector<std::string> asked, messages;
    int released = 0, rebound = 0;
};

class RuzIruLibraryTest : public ::testing::Test {
protected:
    // The environment is shared by the whole process, so it is set for each test and cleared again
    // in TearDown. The version pair set here is the database side that the mismatch message
    // quotes.
    void SetUp() override {
        ::setenv("LUMBRIX_FAKE_CODEC_LOG", dir_.File("calls.txt").c_str(), 1);
        ::setenv("LUMBRIX_FAKE_CODEC_MARKER", dir_.File("marker.txt").c_str(), 1);
        ::setenv("TMPDIR", dir_.Path().c_str(), 1);
        SetVersion("HW0001", "SW_FAKE_1");
        host_.documentPath = dir_.File("target.db");
    }
    void TearDown() override {
        ::unsetenv("TMPDIR");
        ::unsetenv("LUMBRIX_FAKE_CODEC_LOG");
        ::unsetenv("LUMBRIX_FAKE_CODEC_MARKER");
    }
    // Replaces the host's whole database with one holding just the two version typedefs, whose
    // text carries the version. Database() returns the address of host_.db, so a later load sees
    // the new content.
    void SetVersion(const std::string& hw, const std::string& sw) {
        TestTypeDb db;
        db.TypedefWithText("KVN_TARGET_HW_VERSION_FOR_LUMBRIX", "int", hw)
            .TypedefWithText("KVN_TARGET_SW_VERSION_FOR_LUMBRIX", "int", sw);
        host_.db = db.Db();
    }
    // A log that carries the library.
    void CarryInLog(const char* library) {
        // Only the path is set and no log file is created. The library bytes reach the code
        // through ReadLogLibrary().
        host_.logPath = dir_.File("carrier.lmg");
        host_.logLibrary = ReadAll(library);
    }
    std::string Calls() { return ReadAll(dir_.File("calls.txt")); }

    // Tests create their RuzIruLibrary as a local, so the directory and the host outlive it.
    TempDir dir_;
    RuzIruFakeHost host_;
};

TEST_F(RuzIruLibraryTest, CarriedLibraryRunsOnlyAfterYesAndVersionComesFirst) {
    CarryInLog(LUMBRIX_FAKE_CODEC_FULL);
    RuzIruLibrary lib(host_);
    host_.allow = false;
    lib.LoadRUZIRU(kRuzIruFromLog, "");
    EXPECT_EQ(host_.asked, std::vector<std::string>{host_.logPath});
    EXPECT_EQ(lib.Module(), nullptr);
    // Module() alone would not show a library that was loaded and then dropped again. The marker
    // file would remain as evidence.
    EXPECT_FALSE(Exists(dir_.File("marker.txt"))) << "the carried library's initialiser ran";

    host_.allow = true;
    lib.LoadRUZIRU(kRuzIruFromLog, "");
    ASSERT_NE(lib.Module(), nullptr);
    EXPECT_EQ(GetRuzIruModule(), lib.Module());
    // The log is not cleared after the refused attempt, so this exact match proves both the call
    // order and that the refusal left no entry.
    EXPECT_EQ(Calls(), "loaded\nget_ruziru_verno\nqln_init\n");
    // The copy is in a private folder, not the program folder.
    struct stat st;
    ASSERT_EQ(::stat(lib.PrivateFolder().c_str(), &st), 0);
    // The mask drops the file type bits. What remains must be access for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(lib.LibraryPath().rfind(lib.PrivateFolder() + "/ruziru_", 0), 0u);
    // Both loads are counted: the refused one rebinds the decoders as well.
    EXPECT_EQ(host_.rebound, 2);

    // Copied before Shutdown(), so the check does not depend on what PrivateFolder() returns
    // afterwards.
    const std::string folder = lib.PrivateFolder();
    lib.Shutdown();
    EXPECT_FALSE(Exists(folder));
    EXPECT_EQ(GetRuzIruModule(), nullptr);
}

// The log carries the mismatching library and the folder the matching one, so a module with no
// error text can only have come from the folder. The single entry in asked shows that the folder
// library needs no consent.
TEST_F(RuzIruLibraryTest, AutomaticSourceFallsBackToTheFolderAfterNo) {
    CarryInLog(LUMBRIX_FAKE_CODEC_MISMATCH);
    // The database named ..._A_BC_D has its library beside it.
    host_.documentPath = dir_.File("target_A_BC_D");
    WriteFile(dir_.File("ruziru_A_BC_D.so"), ReadAll(LUMBRIX_FAKE_CODEC_FULL));
    host_.allow = false;
    RuzIruLibrary lib(host_);
    lib.LoadRUZIRU(kRuzIruAuto, "");
    EXPECT_NE(lib.Module(), nullptr);
    EXPECT_EQ(lib.ErrorText(), "");
    EXPECT_EQ(host_.asked.size(), 1u);
}

TEST_F(RuzIruLibraryTest, RefusedLibrariesAreUnloadedBeforeInitAndTheirCopyRemoved) {
    struct Case {
        const char* library;
        bool carried;
        const char* error;
    } cases[] = {
        {LUMBRIX_FAKE_CODEC_MISMATCH, false,
         "Incorrect RUZIRU.dll! DataBase version -- HW: HW0001, SW: SW_FAKE_1. RUZIRU version -- HW: HW0002, "
         "SW: SW_OTHER."},
        {LUMBRIX_FAKE_CODEC_NOVERSION, true, kVersionCallMissing},
    };
    for (const Case& c : cases) {
        // Removes the calls of the previous case, which would otherwise be searched together with
        // this one. A missing file does no harm here.
        std::remove(dir_.File("calls.txt").c_str());
        host_.logLibrary.clear();
        if (c.carried)
            CarryInLog(c.library);
        else
            WriteFile(dir_.File("ruziru.so"), ReadAll(c.library));
        RuzIruLibrary lib(host_);
        lib.LoadRUZIRU(c.carried ? kRuzIruFromLog : kRuzIruFromFolder, "");
        EXPECT_EQ(lib.Module(), nullptr);
        EXPECT_EQ(lib.ErrorText(), c.error);
        EXPECT_EQ(GetRuzIruError(), c.error);
        // In the folder case the library is loaded and asked for its version, and the refusal must
        // come before its init call.
        EXPECT_EQ(Calls().find("qln_init"), std::string::npos) << Calls();
        // A carried library without a version entry is never even loaded.
        if (c.carried)
            EXPECT_EQ(Calls().find("loaded"), std::string::npos) << Calls();
        EXPECT_EQ(lib.LibraryPath(), "");
        // rmdir succeeds only on an empty directory, so success proves the copy is gone. The
        // folder is then put back before lib goes out of scope.
        EXPECT_TRUE(::rmdir(lib.PrivateFolder().c_str()) == 0) << "the refused copy stayed";
        ::mkdir(lib.PrivateFolder().c_str(), 0700);
    }
}

TEST_F(RuzIruLibraryTest, VersionRetryAndUncheckedLibraries) {
    // A library asking for 60 bytes is called again with the sizes it named.
    RuzIruLibrary lib(host_);
    lib.LoadRUZIRU(kRuzIruFromPath, LUMBRIX_FAKE_CODEC_RETRY);
    EXPECT_NE(lib.Module(), nullptr);
    EXPECT_EQ(Calls(), "loaded\nget_ruziru_verno\nsizes 50 50\nget_ruziru_verno\nsizes 60 55\nqln_init\n");
    // A library the user named without a version entry is kept unchecked;
    // a database without version aliases accepts any library.
    lib.LoadRUZIRU(kRuzIruFromPath, LUMBRIX_FAKE_CODEC_NOVERSION);
    // The same library is refused when it is carried in a log; being named by path is what makes
    // the difference.
    EXPECT_NE(lib.Module(), nullptr);
    // An empty database has no version typedefs to compare. With HW0001 still in place, the next
    // library would be refused for reporting HW0002.
    host_.db = TargetTypeDB();
    lib.LoadRUZIRU(kRuzIruFromPath, LUMBRIX_FAKE_CODEC_MISMATCH);
    EXPECT_NE(lib.Module(), nullptr);
    lib.Shutdown();
    // The user's own file is never deleted.
    EXPECT_TRUE(Exists(LUMBRIX_FAKE_CODEC_MISMATCH));
}

TEST_F(RuzIruLibraryTest, TreeBindingSeesTheInterface) {
    struct Case {
        const char* library;
        bool newInterface;
        bool complaint;
    } cases[] = {
        {LUMBRIX_FAKE_CODEC_FULL, true, false},
        {LUMBRIX_FAKE_CODEC_OLD, false, false},
        {LUMBRIX_FAKE_CODEC_MISSING, false, true},
    };
    // Collects the messages of one case at a time. It is cleared per case so that a complaint is
    // tied to the library that caused it.
    std::vector<std::string> boxes;
    SetTargetDbMessageBox([&boxes](std::string_view text) { boxes.emplace_back(text); });
    for (const Case& c : cases) {
        boxes.clear();
        RuzIruLibrary lib(host_);
        lib.LoadRUZIRU(kRuzIruFromPath, c.library);
        ASSERT_NE(lib.Module(), nullptr);
        // Takes no library argument and finds the loaded module through shared state, so it has to
        // be built after LoadRUZIRU().
        TreeCodec codec;
        EXPECT_EQ(codec.Slots().newInterface, c.newInterface);
        EXPECT_EQ(boxes, c.complaint ? std::vector<std::string>{kCodecFunctionsMissing} : std::vector<std::string>{});
    }
    SetTargetDbMessageBox({});
}

TEST_F(RuzIruLibraryTest, ListUnpackBindsOncePerLibraryAndReleasesEachResult) {
    RuzIruLibrary lib(host_);
    lib.LoadRUZIRU(kRuzIruFromPath, LUMBRIX_FAKE_CODEC_FULL);
    // The counter is looked up in the loaded module itself, so the pointer is usable only while
    // lib keeps that module loaded.
    auto live = reinterpret_cast<int (*)()>(dlsym(lib.Module(), "fake_codec_live_results"));
    ASSERT_NE(live, nullptr);
    TestTypeDb db;
    db.Enum("qln_struct_id", "QLN_STRID_PEER_RESULT_STRUCT = 1");
    const uint8_t peer[] = {2, 0xAA, 0xBB};
    {
        CodecListResult r = CodecUnpackForList(false, &db.Db(), 0x200, nullptr, 0, peer, 3, true);
        ASSERT_TRUE(r);
        // The type name follows from the enumerator whose value is 1: QLN_STRID_PEER_RESULT_STRUCT
        // loses its prefix and becomes lower case.
        EXPECT_EQ(r.Descriptor().typeName, "peer_result_struct");
        EXPECT_EQ(r.CodecLayout(), 1);
        EXPECT_EQ(live(), 1);
        CodecListResult second = CodecUnpackForList(false, &db.Db(), 0x200, nullptr, 0, peer, 3, true);
        EXPECT_EQ(live(), 2);
    }
    // Both results went out of scope with the block above, and each destructor gave its result
    // back to the library, taking the count from 2 to 0.
    EXPECT_EQ(live(), 0);
    // A failing local unpack gives the local bytes back.
    const uint8_t local[] = {1, 2, 3, 4};
    CodecListResult l = CodecUnpackForList(true, &db.Db(), 0x999, local, 4, nullptr, 0, false);
    // This compares addresses: the result points at the caller's own array, which must therefore
    // outlive it.
    EXPECT_EQ(l.Data(), local);
}

// A dump with the trailer: "EXTS", count, entries, then "DMPV", version, position.
std::string Dump(const std::vector<std::pair<uint32_t, std::string>>& entries, uint32_t count,
                 int64_t lengthSkew = 0) {
    // These 16 bytes stand before the trailer, so the position written at the end is 16. With the
    // single entry "DBBYTES" the trailer's own 23 bytes of entries follow, and "DMPV" starts at
    // offset 39.
    std::string out = "raw dump bytes..";
    const uint64_t position = out.size();
    auto u32 = [&out](uint32_t v) {
        uint8_t b[4];
        StoreLe32(b, v);
        out.append(reinterpret_cast<char*>(b), 4);
    };
    out += "EXTS";
    u32(count);
    for (const auto& [kind, bytes] : entries) {
        u32(kind);
        // The skew falsifies only the stored length: 7 bytes with a skew of 1000000 are announced
        // as 1000007, far past the end of the file.
        u32(static_cast<uint32_t>(static_cast<int64_t>(bytes.size()) + lengthSkew));
        out += bytes;
    }
    out += "DMPV";
    u32(1);
    // The position is 64 bits wide, written low half first. The zero after it is the high half.
    u32(static_cast<uint32_t>(position));
    u32(0);
    return out;
}

// Kind 0 is the database and kind 1 the library. A dump is accepted with the database alone or
// followed by a library, but not with a library alone.
TEST_F(RuzIruLibraryTest, DumpTrailerExtraction) {
    struct Case {
        const char* what;
        std::string dump;
        bool ok;
        const char* library; // expected library copy, nullptr: none
    } cases[] = {
        {"database only", Dump({{0, "DBBYTES"}}, 1), true, nullptr},
        {"with library", Dump({{0, "DBBYTES"}, {1, "LIBRARY"}}, 2), true, "LIBRARY"},
        {"hostile length", Dump({{0, "DBBYTES"}}, 1, 1000000), false, nullptr},
        {"library first", Dump({{1, "LIBRARY"}}, 1), false, nullptr},
        {"no entries", Dump({}, 0), false, nullptr},
        {"no trailer", "just some bytes without any trailer", false, nullptr},
    };
    for (const Case& c : cases) {
        RuzIruLibrary lib(host_);
        WriteFile(dir_.File("x.dmp"), c.dump);
        std::string database;
        EXPECT_EQ(lib.CheckDumpFileVersion(dir_.File("x.dmp"), database), c.ok) << c.what;
        std::string db, library;
        lib.GetDumpTempPaths(db, library);
        // The path is filled in even when the dump is refused, so callers must go by the return
        // value and not by a non-empty path.
        EXPECT_EQ(database, db);
        EXPECT_EQ(db.rfind(lib.PrivateFolder(), 0), 0u);
        // A refused dump must leave no database file behind, including when the entry's length is
        // what fails.
        EXPECT_EQ(Exists(db), c.ok) << c.what;
        if (c.ok)
            EXPECT_EQ(ReadAll(db), "DBBYTES");
        EXPECT_EQ(Exists(library), c.library != nullptr) << c.what;
        if (c.library)
            EXPECT_EQ(ReadAll(library), c.library);
    }
}

TEST_F(RuzIruLibraryTest, DumpCarriedLibraryNeedsConsent) {
    RuzIruLibrary lib(host_);
    WriteFile(dir_.File("x.dmp"), Dump({{0, "DBBYTES"}, {1, ReadAll(LUMBRIX_FAKE_CODEC_FULL)}}, 2));
    std::string database;
    ASSERT_TRUE(lib.CheckDumpFileVersion(dir_.File("x.dmp"), database));
    // The extracted database becomes the open document, and the automatic source finds the library
    // that came out of the same dump. The log carries nothing in this test.
    host_.documentPath = database;
    host_.allow = false;
    lib.LoadRUZIRU(kRuzIruAuto, "");
    EXPECT_EQ(lib.Module(), nullptr);
    EXPECT_FALSE(Exists(dir_.File("marker.txt")));
    host_.allow = true;
    lib.LoadRUZIRU(kRuzIruAuto, "");
    EXPECT_NE(lib.Module(), nullptr);
    // Consent is asked for at each load and an earlier no is not remembered. The path shown is
    // that of the extracted database, not of the dump.
    EXPECT_EQ(host_.asked, (std::vector<std::string>{database, database}));
}

// The second argument replaces the file existence check, so the naming rule is tested without
// touching the disk.
TEST(RuzIruFolderNames, LibraryBesideTheDocument) {
    auto none = [](const std::string&) { return false; };
    auto all = [](const std::string&) { return true; };
    // The _A_BC_D ending is used even though no file is reported to exist. The shorter _sys2
    // ending counts only when its library exists, and otherwise the plain name is taken.
    EXPECT_EQ(RuzIruLibrary::FolderLibraryName("/db/MT_A_BC_D", none), "/db/ruziru_A_BC_D.so");
    EXPECT_EQ(RuzIruLibrary::FolderLibraryName("/db/target_sys2", none), "/db/ruziru.so");
    EXPECT_EQ(RuzIruLibrary::FolderLibraryName("/db/target_sys2", all), "/db/ruziru_sys2.so");
    // There is no underscore ending to take over here, so the plain name results even when every
    // file exists.
    EXPECT_EQ(RuzIruLibrary::FolderLibraryName("/db/target.db", all), "/db/ruziru.so");
}

} // namespace
