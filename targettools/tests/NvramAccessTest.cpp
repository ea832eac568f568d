// The NVRAM access against a target build declared by name: Init's failure
// texts in their order, the statistics structure by feature, the requests on
// the wire of a loopback target, and the checks of the confirmations.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "NvramAccess.h"
#include "NvramTestDb.h"
#include "TargetCapability.h"
#include "TstBuilderTestDb.h"

namespace {
using namespace nvram_test;

// Declares the build before the engine's targets are attached.
struct NvramEngine {
    // Names in without are left out of the declared build, so a test can take away one definition
    // and see who notices. Both groups of declarations go into one database before it is loaded.
    explicit NvramEngine(const std::set<std::string>& without = {}) {
        TestTargetDb db;
        DeclareNvramBuild(db, without);
        DeclareBuilderReports(db);
        // A failed load is recorded but does not stop the test, since the ASSERT macros return
        // from their function and cannot be used in a constructor.
        EXPECT_TRUE(db.LoadInto(engine.engine.primaryDb));
    }
    // Built by its initializer before the constructor body runs, so the body already has a
    // primaryDb to load into.
    BuilderEngine engine{BuilderEngine::Prepared{}};
};

// The capabilities are one global object shared by all tests in the process. They are cleared
// before and after each test, so a feature set here cannot change which structure a later Init
// picks.
class NvramAccessTest : public ::testing::Test {
protected:
    void SetUp() override { TargetCapability::Global().Clear(); }
    void TearDown() override { TargetCapability::Global().Clear(); }
};

// Each row takes one name away from an otherwise full build, and Init has to fail with exactly
// that row's text. Type names are reported as missing from the database, members as missing from
// their enum.
TEST_F(NvramAccessTest, InitNamesTheFirstMissingDefinition) {
    const struct Case {
        const char* missing;
        const char* text;
    } cases[] = {
        {"msg_type", "Failed to find msg_type definition in database."},
        {"MSG_ID_NVRAM_READ_REQ", "Failed to find MSG_ID_NVRAM_READ_REQ in msg_type definition."},
        {"MSG_ID_NVRAM_WRITE_REQ", "Failed to find MSG_ID_NVRAM_WRITE_REQ in msg_type definition."},
        {"MSG_ID_NVRAM_WRITE_CNF", "Failed to find MSG_ID_NVRAM_WRITE_CNF in msg_type definition."},
        {"MSG_ID_NVRAM_READ_CNF", "Failed to find MSG_ID_NVRAM_READ_CNF in msg_type definition."},
        {"MSG_ID_NVRAM_RESET_REQ", "Failed to find MSG_ID_NVRAM_RESET_REQ in msg_type definition."},
        {"MSG_ID_NVRAM_RESET_CNF", "Failed to find MSG_ID_NVRAM_RESET_CNF in msg_type definition."},
        {"nvram_errno_enum", "Failed to find nvram_errno_enum in database."},
        {"NVRAM_IO_ERRNO_OK", "Failed to find NVRAM_IO_ERRNO_OK in nvram_errno_enum."},
        {"nvram_actions", "Failed to find nvram_actions in database."},
        {"NVRAM_READ", "Failed to find NVRAM_READ in nvram_actions."},
        {"NVRAM_WRITE", "Failed to find NVRAM_WRITE in nvram_actions."},
        {"NVRAM_RESET", "Failed to find NVRAM_RESET in nvram_actions."},
        {"NVRAM_RESET_FLAG", "Failed to find NVRAM_RESET_FLAG in nvram_actions."},
        {"peer_buff_struct", "Failed to find peer_buff_struct in database."},
    };
    // Engine and access are new for each row, so neither an earlier error text nor earlier ids can
    // carry over.
    for (const Case& c : cases) {
        NvramEngine e({c.missing});
        NvramAccess access;
        std::string error;
        EXPECT_FALSE(access.Init(&e.engine.engine, e.engine.engine.primaryDb, 0, error)) << c.missing;
        EXPECT_EQ(error, c.text) << c.missing;
        // A failed Init leaves the object unable to send: SendRead refuses by its return value and
        // needs no separate check by the caller.
        EXPECT_FALSE(access.SendRead()) << c.missing;
    }
    // Two missing: the earlier of the order is named.
    NvramEngine e({"MSG_ID_NVRAM_RESET_CNF", "MSG_ID_NVRAM_WRITE_REQ"});
    NvramAccess access;
    std::string error;
    EXPECT_FALSE(access.Init(&e.engine.engine, e.engine.engine.primaryDb, 0, error));
    // The set sorts its names and so holds the RESET_CNF name first. That WRITE_REQ is reported
    // therefore comes from Init's own order of checks, not from the order in which the names were
    // left out.
    EXPECT_EQ(error, "Failed to find MSG_ID_NVRAM_WRITE_REQ in msg_type definition.");
}

// The feature chooses the structure of the statistics record. A type for kFlcLid exists only in
// the row that has both the string replacing feature and the FLC id in the enum; taking away
// either one leaves that lookup null.
TEST_F(NvramAccessTest, InitReadsValuesAndTheStatisticsStructureByFeature) {
    const struct Case {
        int feature; // -1 none
        bool withFlcLid;
        const char* sysType;
        bool flc;
    } cases[] = {
        {-1, true, "stack_statistics_t", false},
        {TargetCapability::kStatisticsStringReplacing, true, "tst_stack_statistics_struct", true},
        {TargetCapability::kStatisticsStringReplacing, false, "tst_stack_statistics_struct", false},
        {TargetCapability::kDbOnFcore, true, "tst_dsp_stack_statistics_struct", false},
    };
    for (const Case& c : cases) {
        // SetUp runs once per test, not once per row, so without this the features of earlier rows
        // would pile up.
        TargetCapability::Global().Clear();
        // The feature has to be set before Init, which chooses the record types. The guard keeps
        // -1 from being cast to a huge unsigned feature number.
        if (c.feature >= 0)
            TargetCapability::Global().Set(static_cast<uint32_t>(c.feature));
        // Leaving out the FLC id is no Init failure, unlike the names in the table of the first
        // test; it only costs that record type.
        NvramEngine e(c.withFlcLid ? std::set<std::string>{} : std::set<std::string>{"NVRAM_EF_FLC_STATISTICS_LID"});
        NvramAccess access;
        std::string error;
        ASSERT_TRUE(access.Init(&e.engine.engine, e.engine.engine.primaryDb, 0, error)) << error;
        EXPECT_EQ(access.readCnfId, kReadCnf);
        EXPECT_EQ(access.resetCnfId, kResetCnf);
        EXPECT_EQ(access.resetFlagAct, kActResetFlag);
        EXPECT_EQ(access.readDynamicAct, kActReadDynamic);
        EXPECT_EQ(access.peerHeaderSize, kPeerHeaderSize);
        // Asserted rather than expected, because the next lines dereference the pointer.
        ASSERT_NE(access.StatisticsRecordType(kSysLid), nullptr);
        EXPECT_EQ(access.StatisticsRecordType(kSysLid)->typeName, c.sysType);
        EXPECT_EQ(access.StatisticsRecordType(kSysLid)->flags, 0x04000000u);
        // File index 0 finds the same type as kSysLid. It is also the index ParseCnf reports for a
        // dynamic record, so such a record can be looked up in the same way.
        ASSERT_NE(access.StatisticsRecordType(0), nullptr);
        EXPECT_EQ(access.StatisticsRecordType(0)->typeName, c.sysType);
        EXPECT_EQ(access.StatisticsRecordType(kFlcLid) != nullptr, c.flc) << c.sysType;
        // The two lists exclude each other by mode: mode 0 fills the statistics types,
        // kExceptionMode the exception types.
        EXPECT_TRUE(access.exceptionRecordTypes.empty());
    }
}

TEST_F(NvramAccessTest, ExceptionModeListsTheSixRecordTypes) {
    NvramEngine e;
    NvramAccess access;
    std::string error;
    ASSERT_TRUE(access.Init(&e.engine.engine, e.engine.engine.primaryDb, NvramAccess::kExceptionMode, error));
    // The size is asserted first, as the checks below index up to 5 and would read past the end of
    // a shorter list.
    ASSERT_EQ(access.exceptionRecordTypes.size(), 6u);
    EXPECT_EQ(access.exceptionRecordTypes[0].typeName, "ex_exception_record_t");
    EXPECT_EQ(access.exceptionRecordTypes[5].typeName, "ex_stackfatalerr_abort_record_t");
    EXPECT_TRUE(access.statisticsRecordTypes.empty());
}

// The mode given to Init decides the command, the method called decides only the act field. The
// same four calls are therefore expected to give the same four acts in both modes.
TEST_F(NvramAccessTest, RequestsCarryTheirActionOnTheModesCommand) {
    for (int mode : {NvramAccess::kStatisticsMode, NvramAccess::kExceptionMode}) {
        // A new loopback target for each mode starts with no received commands, so the count of
        // four belongs to this mode alone.
        NvramEngine e;
        NvramAccess access;
        std::string error;
        ASSERT_TRUE(access.Init(&e.engine.engine, e.engine.engine.primaryDb, mode, error));
        EXPECT_TRUE(access.SendRead());
        EXPECT_TRUE(access.SendReadDynamic());
        EXPECT_TRUE(access.SendReset());
        EXPECT_TRUE(access.SendResetFlag());
        const auto received = e.engine.target->Received();
        ASSERT_EQ(received.size(), 4u);
        // In the order of the four calls above; received[i] is compared with acts[i], so the order
        // on the wire is checked as well.
        const int32_t acts[] = {kActRead, kActReadDynamic, kActReset, kActResetFlag};
        for (size_t i = 0; i < 4; ++i) {
            // The mode is used as a truth value here, which relies on kStatisticsMode being 0.
            EXPECT_EQ(received[i].name, mode ? "TST_NVRAM_EXCEPTION_CMD" : "TST_NVRAM_STATISTIC_CMD");
            int64_t act = -1;
            ASSERT_TRUE(e.engine.target->Field(received[i], "act", act));
            EXPECT_EQ(act, acts[i]);
        }
    }
}

// NVRAM_READ_DYNAMIC is optional: Init succeeds without it, and the lack shows in HasDynamicRead
// and in a refused SendReadDynamic.
TEST_F(NvramAccessTest, TargetWithoutDynamicReadSendsNothingForIt) {
    NvramEngine e({"NVRAM_READ_DYNAMIC"});
    NvramAccess access;
    std::string error;
    ASSERT_TRUE(access.Init(&e.engine.engine, e.engine.engine.primaryDb, 0, error)) << error;
    EXPECT_FALSE(access.HasDynamicRead());
    EXPECT_FALSE(access.SendReadDynamic());
    EXPECT_EQ(e.engine.target->ReceivedCount(), 0u);
}

// Init does not check the command itself. A build without it passes Init, and the lack comes out
// only when the first request is refused.
TEST_F(NvramAccessTest, CommandUnknownToTheBuildIsNotSent) {
    NvramEngine e({"TST_NVRAM_STATISTIC_CMD"});
    NvramAccess access;
    std::string error;
    ASSERT_TRUE(access.Init(&e.engine.engine, e.engine.engine.primaryDb, 0, error)) << error;
    EXPECT_FALSE(access.SendRead());
    EXPECT_EQ(e.engine.target->ReceivedCount(), 0u);
}

TEST_F(NvramAccessTest, ConfirmationsAreCheckedAsTheTargetSendsThem) {
    NvramEngine e;
    NvramAccess access;
    std::string error;
    ASSERT_TRUE(access.Init(&e.engine.engine, e.engine.engine.primaryDb, 0, error));
    // Eight different bytes, so a start that is off by one or a wrong length changes the compared
    // content.
    const std::vector<uint8_t> record = {1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t length = 0;
    int32_t fileIndex = -1;

    // A read confirmation: the peer buffer past its header and free space.
    auto cnf = NvramReadCnf(kSysLid, 1, kOk, record, 3);
    const uint8_t* data = access.ParseCnf(*cnf, length, fileIndex, error);
    ASSERT_NE(data, nullptr) << error;
    EXPECT_EQ(std::vector<uint8_t>(data, data + length), record);
    // The result points into the record's own peer buffer, here 3 bytes of free space past the
    // header, and is no copy. The record has to live as long as the data is used.
    EXPECT_EQ(data, cnf->peerMsg.get() + kPeerHeaderSize + 3);
    EXPECT_EQ(fileIndex, kSysLid);

    // A dynamic-statistics record is returned whole, whatever its id.
    auto dynamic = NvramRecord(NvramAccess::kDynamicStatisticsKind, 12345, record, {});
    // The id 12345 is not the read confirmation's, yet the record is accepted: its kind is
    // decisive before any id is compared.
    data = access.ParseCnf(*dynamic, length, fileIndex, error);
    ASSERT_EQ(data, dynamic->localParam.get());
    EXPECT_EQ(length, record.size());
    // The index is written to 0 here; it still held kSysLid from the call before.
    EXPECT_EQ(fileIndex, 0);

    // The local parameter is three two-byte little-endian values: file id, record id and result.
    // The record id 513 is 0x0201, so its text comes out right only if both bytes are read; the
    // low byte alone would give 1.
    const struct Case {
        const char* what;
        std::unique_ptr<PS_Trc_Prim> record;
        const char* error;
    } refused[] = {
        {"another message", NvramRecord(0, 99, {0, 0, 0, 0, 0, 0}, record),
         "Received an unmatched CNF message (msg id = 99)."},
        {"failed result", NvramReadCnf(kSysLid, 513, kFail, record),
         "Received a failed CNF message (file id = 7, record id = 513)."},
        {"peer buffer only header and free space", NvramReadCnf(kSysLid, 1, kOk, {}, 2),
         "Received a CNF message which peer buf is empty."},
        {"no peer buffer", NvramRecord(0, kReadCnf, {kSysLid, 0, 1, 0, kOk, 0}, {}),
         "Received a CNF message which peer buf is empty."},
        {"peer buffer shorter than its header", NvramRecord(0, kReadCnf, {kSysLid, 0, 1, 0, kOk, 0}, {1, 2, 3}),
         "Received a CNF message which peer buf is empty."},
    };
    for (const Case& c : refused) {
        // Reset for each row, so a text left by the row before cannot pass for a new one.
        error = "untouched";
        EXPECT_EQ(access.ParseCnf(*c.record, length, fileIndex, error), nullptr) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    // A local parameter shorter than its structure: the structure check's own
    // message box, the error left as it was.
    error = "untouched";
    EXPECT_EQ(access.ParseCnf(*NvramRecord(0, kReadCnf, {kSysLid}, record), length, fileIndex, error), nullptr);
    // A null result can thus come with an old error text, and a caller that shows the text has to
    // know what it held before the call.
    EXPECT_EQ(error, "untouched");
}

// A reset confirmation carries only the two-byte result, while a write confirmation has file id
// and record id in front of it. Both parsers check the message id as well as the result.
TEST_F(NvramAccessTest, ResetAndWriteConfirmations) {
    NvramEngine e;
    NvramAccess access;
    std::string error;
    ASSERT_TRUE(access.Init(&e.engine.engine, e.engine.engine.primaryDb, 0, error));
    EXPECT_TRUE(access.ParseResetCnf(*NvramRecord(0, kResetCnf, {kOk, 0}, {}), error));
    EXPECT_FALSE(access.ParseResetCnf(*NvramRecord(0, kResetCnf, {kFail, 0}, {}), error));
    EXPECT_EQ(error, "Received a failed CNF message.");
    // Any other message id, the read confirmation too, is refused with its id.
    EXPECT_FALSE(access.ParseResetCnf(*NvramReadCnf(kSysLid, 1, kOk, {1, 2}), error));
    // 41 is the id of the read confirmation. It is refused although its result is kOk, so a good
    // result does not make up for a wrong id.
    EXPECT_EQ(error, "Received an unmatched CNF message (msg id = 41).");
    EXPECT_TRUE(access.ParseWriteCnf(*NvramRecord(0, kWriteCnf, {kSysLid, 0, 1, 0, kOk, 0}, {}), error));
    // Differs from the accepted record above only in the fifth byte, where the result starts.
    EXPECT_FALSE(access.ParseWriteCnf(*NvramRecord(0, kWriteCnf, {kSysLid, 0, 1, 0, kFail, 0}, {}), error));
    // The text names no file or record id, unlike the one from ParseCnf, although a write
    // confirmation carries both.
    EXPECT_EQ(error, "Received a failed CNF message.");
    EXPECT_FALSE(access.ParseWriteCnf(*NvramRecord(0, kResetCnf, {kOk, 0}, {}), error));
    EXPECT_EQ(error, "Received an unmatched CNF message (msg id = 45).");
}

// Before Init the parsers refuse by their return value alone and write no error text, and sending
// is refused too.
TEST_F(NvramAccessTest, NothingIsParsedBeforeInit) {
    NvramAccess access;
    uint32_t length = 0;
    int32_t fileIndex = 0;
    std::string error = "untouched";
    EXPECT_EQ(access.ParseCnf(*NvramReadCnf(kSysLid, 1, kOk, {1}), length, fileIndex, error), nullptr);
    EXPECT_FALSE(access.ParseResetCnf(*NvramRecord(0, kResetCnf, {kOk}, {}), error));
    EXPECT_EQ(error, "untouched");
    EXPECT_FALSE(access.SendRead());
}

} // namespace
