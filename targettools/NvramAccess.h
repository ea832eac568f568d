#pragma once
// Reading, resetting and clearing the target's NVRAM records (its system
// statistics or its exception records) and checking the confirmations that
// come back. Nothing of the records is compiled in: Init looks the message
// ids, the result and action enumerations, the peer-buffer header and the
// record structures up by name in the target database. A request is a tst
// command carrying one action value; its confirmation arrives later as a PS
// record, which the owning view hands to ParseCnf, ParseResetCnf or
// ParseWriteCnf. User-interface thread only; sending goes through the
// engine's own lock.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "FieldFormat.h"

class LumbrixTran;
class PS_Trc_Prim;
class TargetTypeDB;

class NvramAccess {
public:
    static constexpr int kStatisticsMode = 0;
    static constexpr int kExceptionMode = 1;
    // A PS record of this kind carries dynamic statistics in its local parameter.
    static constexpr int32_t kDynamicStatisticsKind = 14;
    static constexpr uint32_t kRecordTypeFlags = 0x04000000;

    static constexpr const char* kExceptionCommand = "TST_NVRAM_EXCEPTION_CMD";
    static constexpr const char* kStatisticsCommand = "TST_NVRAM_STATISTIC_CMD";
    static constexpr const char* kSysStatisticsLid = "NVRAM_EF_SYS_STATISTICS_LID";
    static constexpr const char* kFlcStatisticsLid = "NVRAM_EF_FLC_STATISTICS_LID";
    static constexpr const char* kFlcStatisticsType = "flc_statistics_struct";

    static constexpr const char* kNoMsgTypeText = "Failed to find msg_type definition in database.";
    static constexpr const char* kUnmatchedText = "Received an unmatched CNF message (msg id = %d).";
    static constexpr const char* kFailedCnfText = "Received a failed CNF message (file id = %d, record id = %d).";
    static constexpr const char* kFailedText = "Received a failed CNF message.";
    static constexpr const char* kEmptyPeerText = "Received a CNF message which peer buf is empty.";

    NvramAccess();
    ~NvramAccess();
    NvramAccess(const NvramAccess&) = delete;
    NvramAccess& operator=(const NvramAccess&) = delete;

    // Looks every name up in database (the engine's message database) and
    // fills the record-type tables of the mode. False with the text of the
    // first missing name in error (the caller shows it).
    bool Init(LumbrixTran* tran, const TargetTypeDB& database, int exceptionMode, std::string& error);

    // The requests; false when not sent (no engine, the action unknown, the
    // sender failed or the target build does not know the command).
    bool SendRead() { return SendAction(readAct); }
    bool SendReadDynamic() { return readDynamicAct != -1 && SendAction(readDynamicAct); }
    bool SendReset() { return SendAction(resetAct); }
    bool SendResetFlag() { return SendAction(resetFlagAct); }
    bool SendAction(int32_t act);

    // A read confirmation: the record bytes and their length, and the
    // confirmation's "file_idx" (0 for a dynamic-statistics record); null with
    // the reason in error (a structure check shows its own message box and
    // leaves error as it was).
    const uint8_t* ParseCnf(const PS_Trc_Prim& record, uint32_t& length, int32_t& fileIndex, std::string& error) const;
    bool ParseResetCnf(const PS_Trc_Prim& record, std::string& error) const;
    bool ParseWriteCnf(const PS_Trc_Prim& record, std::string& error) const;

    bool HasDynamicRead() const { return readDynamicAct != -1; }
    bool Initialised() const { return engine != nullptr; }
    // The statistics record type of a logical id (null: none).
    const FieldFormat* StatisticsRecordType(int32_t logicalId) const;
    const TargetTypeDB* Database() const { return database_; }

    int32_t okResult = 0;
    int32_t peerHeaderSize = 6;
    int32_t exceptionMode = 0;
    int32_t readReqId = 0, readCnfId = 0, writeReqId = 0, writeCnfId = 0, resetReqId = 0, resetCnfId = 0;
    int32_t readAct = -1, writeAct = -1, resetAct = -1, resetFlagAct = -1, readDynamicAct = -1;
    std::vector<FieldFormat> exceptionRecordTypes;
    std::map<int32_t, FieldFormat> statisticsRecordTypes;
    LumbrixTran* engine = nullptr;

private:
    // The "result" check shared by the reset and write confirmations.
    bool ParseResultCnf(const PS_Trc_Prim& record, int32_t cnfId, std::string& error) const;

    const TargetTypeDB* database_ = nullptr;
};

// A record type of the database as the record pane decodes it.
FieldFormat NvramRecordType(const std::string& structName);
