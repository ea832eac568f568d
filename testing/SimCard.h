#pragma once
// A SIM card inside a loopback or simulated target: it answers the SIM
// editors' tst commands (TST_SIM_FILE_INFO_REQ, TST_SIM_READ_REQ,
// TST_SIM_WRITE_REQ and their TST_SIM_2_ forms) with the confirmation
// primitives MSG_ID_SIM_FILE_INFO_CNF / _READ_CNF / _WRITE_CNF, sent as SIM
// data frames (type 104) that the decoder hands to the hub's SIM window.
//
//   TestTargetDb db;
//   DeclareSimCardBuild(db);            // or the CNF members in a larger build
//   SimCard card;                       // IMSI, Kc, ... of a test card
//   card.AnswerOn(*loopbackTarget);
//
// A file is found by the last non-zero 2-byte id of the request's file_path,
// or, with an empty path, by file_idx in the simple editor's file-index list.
// Reads answer at most the bytes the file has from the record (records count
// from 1; record 0 and transparent files read from the offset); an unknown
// file answers SIM_CMD_FILE_NOT_FOUND.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "LoopbackTarget.h"

class TestTypeDb;
class TestTargetDb;

// The members of the CNFs' local parameters (after any header the build
// puts first).
extern const char* const kSimFileInfoCnfMembers;
extern const char* const kSimReadCnfMembers;
extern const char* const kSimWriteCnfMembers;
// The frame type the CNFs travel in.
constexpr uint8_t kSimCnfFrameType = 104;

// "sim_cmd_result_enum" (SIM_CMD_SUCCESS = 0, SIM_CMD_FAIL,
// SIM_CMD_FILE_NOT_FOUND) and "sim_file_index_enum" (FILE_NONE = 0xFFFF).
void DeclareSimCardEnums(TestTypeDb& db);

// What a small SIM build holds besides the card enums.
struct SimCardBuildOptions {
    bool secondSimCommands = true; // the TST_SIM_2_ commands
    int numOfSim = 0;              // > 0: "sim_info_enum" with NUM_OF_SIM
};
// A whole small build: the primitive header and its identifier types,
// "msg_type" with the three CNFs (MSG_ID_SIM_FILE_INFO_CNF = 0x200,
// MSG_ID_SIM_READ_CNF, MSG_ID_SIM_WRITE_CNF), their structures
// ("sim_file_info_cnf_struct", ...), the card enums and the SIM commands.
void DeclareSimCardBuild(TestTargetDb& db, const SimCardBuildOptions& options = {});

// A CNF record as the decoder delivers it: the named CNF's message id and
// its local parameter with the fields set and data[i] = data[i]; a
// localLength below 0 keeps the whole structure, another cuts it there.
PS_Trc_Prim MakeSimCnfRecord(const TargetTypeDB& db, const std::string& cnf,
                             std::initializer_list<std::pair<std::string, int64_t>> fields, const Bytes& data = {},
                             int localLength = -1);

class SimCard {
public:
    struct File {
        std::vector<uint8_t> bytes;
        int recordLength = 0; // 0: a transparent file
    };

    // The test card: IMSI, Kc, HPLMN, BCCH, ACC, FPLMN, LOCI, AD, phase,
    // KcGPRS, LOCIGPRS, ICCID and a short-message file of 5 records.
    SimCard();

    // Installs the answers of the six SIM commands on target; false (none
    // installed) when the target's database lacks a CNF or its structure.
    bool AnswerOn(LoopbackTarget& target);

    // Any thread (the target answers on its own).
    void SetFile(uint16_t id, File file);
    File GetFile(uint16_t id) const;
    // The CNF as the card would answer the command (for a test that sends it
    // itself): type 104 payload.
    Bytes Answer(const TstCommand& command, LoopbackTarget& target);

private:
    mutable std::mutex mutex_;
    std::map<uint16_t, File> files_;
};
