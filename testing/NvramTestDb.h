#pragma once
// A target build with the NVRAM statistics and exception requests: the six
// NVRAM message ids and their confirmation structures, the result and action
// enumerations, the peer-buffer header, the logical ids and the statistics
// structures; and the confirmation records the target sends back. Names in
// `without` are left out (an enumeration, an enumerator or a structure), so
// that a test can take any one away.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DecodedRecords.h"
#include "TestTargetDb.h"

namespace nvram_test {
constexpr int32_t kReadReq = 40, kReadCnf = 41, kWriteReq = 42, kWriteCnf = 43, kResetReq = 44, kResetCnf = 45;
constexpr int32_t kOk = 0, kFail = 1;
constexpr int32_t kActRead = 0, kActWrite = 1, kActReset = 2, kActResetFlag = 3, kActReadDynamic = 4;
constexpr int32_t kSysLid = 7, kFlcLid = 9;
constexpr int kPeerHeaderSize = 6;

inline void DeclareNvramBuild(TestTargetDb& db, const std::set<std::string>& without = {}) {
    auto items = [&](std::vector<std::pair<std::string, int32_t>> list) {
        std::string text;
        for (const auto& [name, value] : list) {
            if (without.count(name))
                continue;
            text += (text.empty() ? "" : ", ") + name + " = " + std::to_string(value);
        }
        return text;
    };
    auto enumIf = [&](const std::string& name, const std::string& list) {
        if (!without.count(name))
            db.Enum(name, list);
    };
    std::vector<std::pair<std::string, std::string>> commands = {{"TST_OTHER_CMD", "int token"}};
    for (const char* command : {"TST_NVRAM_EXCEPTION_CMD", "TST_NVRAM_STATISTIC_CMD"})
        if (!without.count(command))
            commands.push_back({command, "int act"});
    db.TstCommands(commands);
    enumIf("msg_type", items({{"MSG_ID_NVRAM_READ_REQ", kReadReq},
                              {"MSG_ID_NVRAM_READ_CNF", kReadCnf},
                              {"MSG_ID_NVRAM_WRITE_REQ", kWriteReq},
                              {"MSG_ID_NVRAM_WRITE_CNF", kWriteCnf},
                              {"MSG_ID_NVRAM_RESET_REQ", kResetReq},
                              {"MSG_ID_NVRAM_RESET_CNF", kResetCnf},
                              {"MSG_ID_OTHER", 99}}));
    enumIf("nvram_errno_enum", items({{"NVRAM_IO_ERRNO_OK", kOk}, {"NVRAM_IO_ERRNO_FAIL", kFail}}));
    enumIf("nvram_actions", items({{"NVRAM_READ", kActRead},
                                   {"NVRAM_WRITE", kActWrite},
                                   {"NVRAM_RESET", kActReset},
                                   {"NVRAM_RESET_FLAG", kActResetFlag},
                                   {"NVRAM_READ_DYNAMIC", kActReadDynamic}}));
    enumIf("nvram_lid_enum", items({{"NVRAM_EF_SYS_STATISTICS_LID", kSysLid}, {"NVRAM_EF_FLC_STATISTICS_LID", kFlcLid}}));
    if (!without.count("peer_buff_struct"))
        db.Struct("peer_buff_struct", "unsigned short pdu_len; unsigned char ref_count; unsigned char pb_resvered; "
                                      "unsigned char free_header_space; unsigned char free_tail_space");
    db.Struct("nvram_read_cnf_struct", "unsigned char file_idx; unsigned char pad; unsigned short para; unsigned char result");
    db.Struct("nvram_write_cnf_struct", "unsigned char file_idx; unsigned char pad; unsigned short para; unsigned char result");
    db.Struct("nvram_reset_cnf_struct", "unsigned char result");
    db.Message(kReadCnf, "nvram_read_cnf_struct");
    db.Message(kWriteCnf, "nvram_write_cnf_struct");
    db.Message(kResetCnf, "nvram_reset_cnf_struct");
    db.Struct("stack_statistics_t", "unsigned int max_stack_used; unsigned int assert_count");
    db.Struct("tst_stack_statistics_struct", "unsigned int max_stack_used; unsigned int assert_count; unsigned int resets");
    db.Struct("tst_dsp_stack_statistics_struct", "unsigned int dsp_max_stack_used");
    db.Struct("flc_statistics_struct", "unsigned short flc_blocks; unsigned short flc_errors");
}

// A PS record with a local parameter and a peer buffer (either may be empty).
inline std::unique_ptr<PS_Trc_Prim> NvramRecord(int32_t kind, uint32_t msgId, std::vector<uint8_t> local,
                                                std::vector<uint8_t> peer) {
    auto r = std::make_unique<PS_Trc_Prim>();
    r->kind = kind;
    r->msgId = msgId;
    if (!local.empty()) {
        r->localParam = std::make_unique<uint8_t[]>(local.size());
        std::copy(local.begin(), local.end(), r->localParam.get());
        r->localLen = static_cast<uint16_t>(local.size());
    }
    if (!peer.empty()) {
        r->peerMsg = std::make_unique<uint8_t[]>(peer.size());
        std::copy(peer.begin(), peer.end(), r->peerMsg.get());
        r->peerLen = static_cast<uint16_t>(peer.size());
    }
    return r;
}

// A read confirmation of the logical id: result, then the peer buffer (six
// header bytes with free_header_space, that many free bytes, the record).
inline std::unique_ptr<PS_Trc_Prim> NvramReadCnf(uint8_t fileIdx, uint16_t para, uint8_t result,
                                                 const std::vector<uint8_t>& recordBytes, uint8_t freeSpace = 2) {
    std::vector<uint8_t> peer = {0, 0, 0, 0, freeSpace, 0};
    peer.insert(peer.end(), freeSpace, 0xEE);
    peer.insert(peer.end(), recordBytes.begin(), recordBytes.end());
    return NvramRecord(0, kReadCnf, {fileIdx, 0, uint8_t(para), uint8_t(para >> 8), result, 0, 0, 0}, peer);
}
} // namespace nvram_test
