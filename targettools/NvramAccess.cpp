/*
 * Looks up the NVRAM message ids, actions and record types in the target database, sends the
 * action commands and checks the confirmations. Init has to succeed first: it sets engine as its
 * last step, and sending and parsing refuse to work while engine is null. SendAction only reports
 * whether a request went out; the result comes later as a record for one of the parse methods. For
 * a read, ParseCnf returns a pointer to the record bytes inside that record, and
 * StatisticsRecordType gives the structure to decode statistics with.
 */
#include "NvramAccess.h"

#include "DecodedRecords.h"
#include "FieldReading.h"
#include "LumbrixTran.h"
#include "TargetCapability.h"
#include "TargetTypeDB.h"
#include "TextFormat.h"

namespace {
// Type codes passed as the last argument of ReadFieldValue: 3 for file_idx, result and
// free_header_space, 4 for para.
constexpr int kNvramUnsigned8 = 3;
constexpr int kNvramUnsigned16 = 4;

// The statistics structure by the target's features: 17, else 3, else the plain one.
const char* NvramStatisticsStruct() {
    const TargetCapability& caps = TargetCapability::Global();
    if (caps.IsSupported(TargetCapability::kDbOnFcore))
        return "tst_dsp_stack_statistics_struct";
    if (caps.IsSupported(TargetCapability::kStatisticsStringReplacing))
        return "tst_stack_statistics_struct";
    return "stack_statistics_t";
}
} // namespace

// Sets just the flags and the name. The structure is not looked up here, so Init doesn't notice
// when the database lacks it.
FieldFormat NvramRecordType(const std::string& structName) {
    FieldFormat type;
    type.flags = NvramAccess::kRecordTypeFlags;
    type.typeName = structName;
    return type;
}

NvramAccess::NvramAccess() = default;

NvramAccess::~NvramAccess() = default;

bool NvramAccess::Init(LumbrixTran* tran, const TargetTypeDB& database, int mode, std::string& error) {
    // Cleared first and set again only at the end, so after a failed Init the object counts as
    // uninitialised even if some ids were already overwritten.
    engine = nullptr;
    // Only the address is kept, so the database has to outlive this object or the next Init.
    database_ = &database;
    exceptionMode = mode;
    const EnumContent* messages = database.GetMsgTypeEnum();
    if (!messages) {
        error = kNoMsgTypeText;
        return false;
    }
    // Pairs each name with the member that receives its value. A new required id needs just one
    // more row.
    const struct {
        const char* name;
        int32_t* value;
    } ids[] = {
        {"MSG_ID_NVRAM_READ_REQ", &readReqId},   {"MSG_ID_NVRAM_WRITE_REQ", &writeReqId},
        {"MSG_ID_NVRAM_WRITE_CNF", &writeCnfId}, {"MSG_ID_NVRAM_READ_CNF", &readCnfId},
        {"MSG_ID_NVRAM_RESET_REQ", &resetReqId}, {"MSG_ID_NVRAM_RESET_CNF", &resetCnfId},
    };
    for (const auto& id : ids) {
        if (!messages->GetValue(id.name, *id.value)) {
            error = std::string("Failed to find ") + id.name + " in msg_type definition.";
            return false;
        }
    }
    const EnumContent* errors = database.FindEnum("nvram_errno_enum");
    if (!errors) {
        error = "Failed to find nvram_errno_enum in database.";
        return false;
    }
    if (!errors->GetValue("NVRAM_IO_ERRNO_OK", okResult)) {
        error = "Failed to find NVRAM_IO_ERRNO_OK in nvram_errno_enum.";
        return false;
    }
    const EnumContent* actions = database.FindEnum("nvram_actions");
    if (!actions) {
        error = "Failed to find nvram_actions in database.";
        return false;
    }
    const struct {
        const char* name;
        int32_t* value;
    } acts[] = {
        {"NVRAM_READ", &readAct},
        {"NVRAM_WRITE", &writeAct},
        {"NVRAM_RESET", &resetAct},
        {"NVRAM_RESET_FLAG", &resetFlagAct},
    };
    for (const auto& act : acts) {
        if (!actions->GetValue(act.name, *act.value)) {
            error = std::string("Failed to find ") + act.name + " in nvram_actions.";
            return false;
        }
    }
    // This action is optional, so the lookup result is ignored. The reset to -1 keeps a value from
    // an earlier Init from surviving; HasDynamicRead and SendReadDynamic test for it.
    readDynamicAct = -1;
    actions->GetValue("NVRAM_READ_DYNAMIC", readDynamicAct);
    const DataFormat* peer = database.FindStruct("peer_buff_struct", true);
    if (!peer) {
        error = "Failed to find peer_buff_struct in database.";
        return false;
    }
    // ParseCnf uses this size both as the minimum length of a peer message and as the start of the
    // bytes to skip.
    peerHeaderSize = peer->byteSize;

    // Both tables are emptied because only the one for the current mode is filled; a second Init
    // in the other mode would otherwise keep stale entries.
    exceptionRecordTypes.clear();
    statisticsRecordTypes.clear();
    if (mode == kExceptionMode) {
        for (const char* name :
             {"ex_exception_record_t", "ex_assertfail_record_t", "ex_stackfatalerr_task_record_t",
              "ex_stackfatalerr_ctrlbuf_record_t", "ex_assertdumpextended_record_t", "ex_stackfatalerr_abort_record_t"})
            exceptionRecordTypes.push_back(NvramRecordType(name));
    } else {
        const FieldFormat statistics = NvramRecordType(NvramStatisticsStruct());
        int32_t lid = 0;
        // A missing logical id is no error: the table then just lacks that entry. emplace never
        // replaces, so if two ids were equal the first type entered would stay.
        if (database.Enums().FindValue(kSysStatisticsLid, lid))
            statisticsRecordTypes.emplace(lid, statistics);
        // Dynamic statistics carry no logical id.
        statisticsRecordTypes.emplace(0, statistics);
        // Added only when the target has the feature and the database knows the id; otherwise
        // StatisticsRecordType returns null for such records.
        if (TargetCapability::Global().IsSupported(TargetCapability::kStatisticsStringReplacing) &&
            database.Enums().FindValue(kFlcStatisticsLid, lid))
            statisticsRecordTypes.emplace(lid, NvramRecordType(kFlcStatisticsType));
    }
    engine = tran;
    return true;
}

// Refuses -1, the value of an action that was not found. The mode given to Init selects the
// command, so the same action value goes out under a different command in each mode.
bool NvramAccess::SendAction(int32_t act) {
    if (!engine || act == -1)
        return false;
    int out = 0;
    const bool sent =
        engine->SendActCommand(exceptionMode == kExceptionMode ? kExceptionCommand : kStatisticsCommand, act, &out);
    // -2: the loaded target build does not know the command (nothing sent).
    return sent && out != -2;
}

// The pointer refers to an entry of the table and is valid until the next Init clears it.
const FieldFormat* NvramAccess::StatisticsRecordType(int32_t logicalId) const {
    const auto found = statisticsRecordTypes.find(logicalId);
    return found == statisticsRecordTypes.end() ? nullptr : &found->second;
}

// The returned bytes belong to the record and are not copied, so they must not be used after it is
// gone. A null result can leave error untouched: before Init, when the structure check fails, or
// for a dynamic record without a local parameter.
const uint8_t* NvramAccess::ParseCnf(const PS_Trc_Prim& record, uint32_t& length, int32_t& fileIndex,
                                     std::string& error) const {
    if (!engine || !database_)
        return nullptr;
    const uint8_t* local = record.localParam.get();
    // A missing buffer counts as length 0, whatever localLen says.
    const size_t localLen = local ? record.localLen : 0;
    // Tested before the message id, so a dynamic record is accepted whatever its id. Its local
    // parameter is the statistics data itself, with no confirmation fields or peer header to
    // strip.
    if (record.kind == kDynamicStatisticsKind) {
        fileIndex = 0;
        length = static_cast<uint32_t>(localLen);
        return local;
    }
    if (static_cast<int32_t>(record.msgId) != readCnfId) {
        error = FormatText(kUnmatchedText, static_cast<int>(record.msgId));
        return nullptr;
    }
    const FieldFormat* cnf = GetCnfStructChecked(*database_, static_cast<int32_t>(record.msgId), localLen);
    if (!cnf)
        return nullptr;
    const TargetTypeDB& db = *database_;
    const auto fileIdx = static_cast<int32_t>(ReadFieldValue(db, local, localLen, "file_idx", cnf->typeName, kNvramUnsigned8));
    const auto para = static_cast<int32_t>(ReadFieldValue(db, local, localLen, "para", cnf->typeName, kNvramUnsigned16));
    const auto result = static_cast<int32_t>(ReadFieldValue(db, local, localLen, "result", cnf->typeName, kNvramUnsigned8));
    // Set before the result is checked, so the caller learns the file index of a failed read too.
    fileIndex = fileIdx;
    if (result != okResult) {
        error = FormatText(kFailedCnfText, fileIdx, para);
        return nullptr;
    }
    const uint8_t* peer = record.peerMsg.get();
    const size_t peerLen = peer ? record.peerLen : 0;
    // The whole header must be present before free_header_space can be read from it.
    if (!peer || peerLen < static_cast<size_t>(peerHeaderSize)) {
        error = kEmptyPeerText;
        return nullptr;
    }
    const int64_t freeSpace = ReadFieldValue(db, peer, peerLen, "free_header_space", "peer_buff_struct", kNvramUnsigned8);
    // The record starts after the header and the free space that follows it. With a header of 6
    // and a free space of 10, skip is 16, so a peer message of 40 bytes yields 24 record bytes
    // from offset 16. A negative value counts as 0.
    const size_t skip = static_cast<size_t>(peerHeaderSize) + static_cast<size_t>(freeSpace < 0 ? 0 : freeSpace);
    // Strictly greater: a message of exactly skip bytes holds no record and is reported as empty.
    // The test also keeps the unsigned subtraction from wrapping around.
    if (peerLen > skip) {
        length = static_cast<uint32_t>(peerLen - skip);
        return peer + skip;
    }
    error = kEmptyPeerText;
    return nullptr;
}

bool NvramAccess::ParseResultCnf(const PS_Trc_Prim& record, int32_t cnfId, std::string& error) const {
    if (!engine || !database_)
        return false;
    // The id is compared first, because the fields below are read by the layout that belongs to
    // cnfId.
    if (static_cast<int32_t>(record.msgId) != cnfId) {
        error = FormatText(kUnmatchedText, static_cast<int>(record.msgId));
        return false;
    }
    const uint8_t* local = record.localParam.get();
    const size_t localLen = local ? record.localLen : 0;
    const FieldFormat* cnf = GetCnfStructChecked(*database_, cnfId, localLen);
    if (!cnf)
        return false;
    // okResult comes from the database's enumeration, so success is not assumed to be a fixed
    // number.
    const int64_t result = ReadFieldValue(*database_, local, localLen, "result", cnf->typeName, kNvramUnsigned8);
    if (result == okResult)
        return true;
    error = kFailedText;
    return false;
}

// Differs from ParseWriteCnf only in the expected id; handing a record to the wrong one of the two
// gives the unmatched text.
bool NvramAccess::ParseResetCnf(const PS_Trc_Prim& record, std::string& error) const {
    return ParseResultCnf(record, resetCnfId, error);
}

bool NvramAccess::ParseWriteCnf(const PS_Trc_Prim& record, std::string& error) const {
    return ParseResultCnf(record, writeCnfId, error);
}
