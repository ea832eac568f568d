/*
 * Plays a SIM card behind the simulated target: it answers file info, read and write commands from
 * a table of files held in memory. Confirmations are laid out by the target database and not by C
 * structures, so each field is found by its name and a build lacking one raises an exception. A
 * command goes from the registered handler to the answer routine, which finds the file, fills a
 * confirmation and returns a frame payload. Files are shared between the target's thread and the
 * test under one mutex. The same byte builder also makes ready decoded records, and a small
 * database can be declared that has everything the card needs.
 */
#include "SimCard.h"

#include <algorithm>
#include <stdexcept>

#include "DecodedRecords.h"
#include "PsFrameBuilder.h"
#include "SimEditor.h"
#include "TestTargetDb.h"
#include "TypedValue.h"

const char* const kSimFileInfoCnfMembers =
    "unsigned int file_idx; unsigned short file_size; unsigned char num_of_rec; unsigned char result";
// The pad brings the fixed part to 4 + 2 + 2 + 1 + 3 = 12 bytes, so data starts at offset 12 and
// the whole structure takes 272.
const char* const kSimReadCnfMembers = "unsigned int file_idx; unsigned short para; unsigned short length; "
                                       "unsigned char result; unsigned char pad[3]; unsigned char data[260]";
const char* const kSimWriteCnfMembers =
    "unsigned int file_idx; unsigned short para; unsigned char result; unsigned char pad";

namespace {

// These must match the values in sim_cmd_result_enum, where SIM_CMD_FAIL takes 1 and
// SIM_CMD_FILE_NOT_FOUND therefore 2.
constexpr int32_t kSimCardSuccess = 0;
constexpr int32_t kSimCardNotFound = 2;

const char* const kSimCardCommands[] = {"TST_SIM_FILE_INFO_REQ", "TST_SIM_2_FILE_INFO_REQ", "TST_SIM_READ_REQ",
                                        "TST_SIM_2_READ_REQ",    "TST_SIM_WRITE_REQ",       "TST_SIM_2_WRITE_REQ"};

// A structure of the database as bytes, its fields written by path.
class SimCardCnfBytes {
public:
    // Goes from the message name to its id, then to the type of its local parameter, and through
    // typedefs to the structure itself. Either lookup failing throws. The bytes start as zeros, so
    // a field nobody sets reads as 0.
    SimCardCnfBytes(const TargetTypeDB& db, const std::string& cnf) : db_(db) {
        int32_t id = 0;
        const EnumContent* messages = db.GetMsgTypeEnum();
        if (!messages || !messages->GetValue(cnf, id))
            throw std::invalid_argument("no message " + cnf);
        msgId = static_cast<uint32_t>(id);
        const FieldFormat* type = db.Messages().GetLocalParamType(id);
        if (!type)
            throw std::invalid_argument("no local parameter of " + cnf);
        if (const FieldFormat* resolved = db.Typedefs().Resolve(type->typeName, true))
            type = resolved;
        typeName_ = type->typeName;
        bytes.assign(static_cast<size_t>(std::max(type->byteSize, 0)), 0);
    }
    // Writes one field at the place the database gives for its path; in the read confirmation
    // "data[3]" lies at 12 + 3 = 15. An unknown path throws, which AnswerOn relies on to leave a
    // command unanswered.
    void Set(const std::string& path, int64_t value) {
        FieldFormat field;
        const int32_t at = db_.GetFieldOffset(path, typeName_, 0);
        if (at < 0 || !db_.FindFieldByPath(path, typeName_, field, 0))
            throw std::invalid_argument("no field " + path + " in " + typeName_);
        TypedValue v;
        v.kind = 4;
        v.value = static_cast<uint64_t>(value);
        SetFieldValueAt(field, bytes.data(), bytes.size(), at, v);
    }
    // The frame payload: a primitive of MOD_NIL carrying the bytes.
    Bytes Payload() const {
        PS_Trc_Prim record;
        record.msgId = msgId;
        record.SetLocalParam(bytes.data(), static_cast<uint16_t>(bytes.size()));
        return PsFrameBuilder(db_).Primitive(record);
    }
    uint32_t msgId = 0;
    Bytes bytes;

private:
    const TargetTypeDB& db_;
    std::string typeName_;
};

Bytes SimCardBytes(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values)
        b.push_back(static_cast<uint8_t>(v));
    return b;
}

} // namespace

// Builds the record as a receiver would get it, without going through a frame. The fields are
// written first, then data byte by byte, so a confirmation without a data array throws as soon as
// data is not empty.
PS_Trc_Prim MakeSimCnfRecord(const TargetTypeDB& db, const std::string& cnf,
                             std::initializer_list<std::pair<std::string, int64_t>> fields, const Bytes& data,
                             int localLength) {
    SimCardCnfBytes bytes(db, cnf);
    for (const auto& [path, value] : fields)
        bytes.Set(path, value);
    for (size_t i = 0; i < data.size(); ++i)
        bytes.Set("data[" + std::to_string(i) + "]", data[i]);
    // A negative length keeps the full structure. Otherwise the parameter is cut or filled up with
    // zeros: 12 on a read confirmation leaves the fixed part and no data.
    if (localLength >= 0)
        bytes.bytes.resize(static_cast<size_t>(localLength));
    PS_Trc_Prim record;
    record.kind = kPsSimData;
    record.msgId = bytes.msgId;
    record.SetLocalParam(bytes.bytes.data(), static_cast<uint16_t>(bytes.bytes.size()));
    return record;
}

void DeclareSimCardEnums(TestTypeDb& db) {
    db.Enum("sim_cmd_result_enum", "SIM_CMD_SUCCESS = 0, SIM_CMD_FAIL, SIM_CMD_FILE_NOT_FOUND");
    db.Enum("sim_file_index_enum", "FILE_NONE = 0xFFFF");
}

void DeclareSimCardBuild(TestTargetDb& db, const SimCardBuildOptions& options) {
    db.Typedef("kal_uint8", "unsigned char");
    db.Typedef("kal_uint16", "unsigned short");
    db.Typedef("kal_uint32", "unsigned int");
    db.Enum("module_type", "MOD_NIL = 0, MOD_SIM = 0x10", 2);
    db.Enum("sap_type", "SAP_NIL = 0, SAP_SIM = 5", 1);
    // The two names without a value count on from 0x200, giving 0x201 and 0x202, the ids the
    // Message calls below tie to their structures.
    db.Enum("msg_type", "MSG_ID_NIL = 0, MSG_ID_SIM_FILE_INFO_CNF = 0x200, MSG_ID_SIM_READ_CNF, MSG_ID_SIM_WRITE_CNF",
            2);
    db.Typedef("module_id_t", "module_type");
    db.Struct("tst_log_prim_header_struct", PsFrameBuilder::PrimitiveHeaderMembers());
    DeclareSimCardEnums(db);
    db.Struct("sim_file_info_cnf_struct", kSimFileInfoCnfMembers);
    db.Struct("sim_read_cnf_struct", kSimReadCnfMembers);
    db.Struct("sim_write_cnf_struct", kSimWriteCnfMembers);
    db.Message(0x200, "sim_file_info_cnf_struct");
    db.Message(0x201, "sim_read_cnf_struct");
    db.Message(0x202, "sim_write_cnf_struct");
    // Six path bytes and a two-byte pad put file_idx at offset 8; para and length follow at 12 and
    // 16.
    const std::string path = "unsigned char file_path[6]; unsigned short pad; unsigned int file_idx";
    const std::string access = path + "; unsigned int para; unsigned int length";
    std::vector<std::pair<std::string, std::string>> commands = {
        {"TST_SIM_FILE_INFO_REQ", path + "; int sim_num"},
        {"TST_SIM_READ_REQ", access + "; int sim_num"},
        {"TST_SIM_WRITE_REQ", access + "; unsigned char data[260]; int sim_num"}};
    // The second card has commands of its own, so these carry no sim_num; apart from that their
    // fields are the same.
    if (options.secondSimCommands) {
        commands.push_back({"TST_SIM_2_FILE_INFO_REQ", path});
        commands.push_back({"TST_SIM_2_READ_REQ", access});
        commands.push_back({"TST_SIM_2_WRITE_REQ", access + "; unsigned char data[260]"});
    }
    db.TstCommands(commands);
    // Zero or less leaves the enum undeclared, which gives a build that does not state its number
    // of cards.
    if (options.numOfSim > 0)
        db.Enum("sim_info_enum", "NUM_OF_SIM = " + std::to_string(options.numOfSim));
}

SimCard::SimCard() {
    // The 0 after the bytes is the record length: such a file has no records, and para addresses
    // it by byte offset.
    files_[0x6F07] = {SimCardBytes({0x08, 0x49, 0x06, 0x10, 0x32, 0x54, 0x76, 0x98, 0x10}), 0};
    files_[0x6F20] = {SimCardBytes({0x3A, 0x5C, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x01}), 0};
    files_[0x6F31] = {SimCardBytes({0x0A}), 0};
    files_[0x6F74] = {Bytes(16, 0x8F), 0};
    files_[0x6F78] = {SimCardBytes({0x02, 0x00}), 0};
    files_[0x6F7B] = {SimCardBytes({0x64, 0xF0, 0x10, 0x64, 0xF0, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 0};
    files_[0x6F7E] = {SimCardBytes({0x11, 0x22, 0x33, 0x44, 0x64, 0xF0, 0x10, 0x12, 0x34, 0xFF, 0x00}), 0};
    files_[0x6FAD] = {SimCardBytes({0x00}), 0};
    files_[0x6FAE] = {SimCardBytes({0x03}), 0};
    files_[0x6F52] = {SimCardBytes({0x9A, 0x8B, 0x7C, 0x6D, 0x5E, 0x4F, 0x30, 0x21, 0x02}), 0};
    files_[0x6F53] = {SimCardBytes({0xAA, 0xBB, 0xCC, 0xDD, 0x01, 0x02, 0x03, 0x64, 0xF0, 0x10, 0x12, 0x34, 0x56, 0x00}),
                      0};
    files_[0x2FE2] = {SimCardBytes({0x98, 0x94, 0x10, 0x32, 0x54, 0x76, 0x98, 0x10, 0x32, 0xF4}), 0};
    File sms;
    sms.recordLength = 0x1C;
    // Five records of 28 bytes make 140. Each record starts with its own value, 0x00, 0x10 up to
    // 0x40, so a read from the wrong record shows in its first byte.
    for (int r = 0; r < 5; ++r)
        for (int i = 0; i < 0x1C; ++i)
            sms.bytes.push_back(static_cast<uint8_t>(r * 0x10 + i));
    files_[0x6F3C] = sms;
}

// Replaces the whole file, record length included, or adds a new one. The lock is needed because
// the target's thread may be answering a command meanwhile.
void SimCard::SetFile(uint16_t id, File file) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_[id] = std::move(file);
}

// Returns a copy, so later writes by the target do not show in it. An unknown id gives a default
// File, which cannot be told from a stored one that is empty.
SimCard::File SimCard::GetFile(uint16_t id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto at = files_.find(id);
    return at == files_.end() ? File{} : at->second;
}

// Checks all three confirmations before registering a handler, so false means that nothing was
// registered. The handlers keep a pointer to this card, which must therefore outlive their use by
// the target.
bool SimCard::AnswerOn(LoopbackTarget& target) {
    const EnumContent* messages = target.Encoder().Db().GetMsgTypeEnum();
    int32_t id = 0;
    for (const char* cnf : {"MSG_ID_SIM_FILE_INFO_CNF", "MSG_ID_SIM_READ_CNF", "MSG_ID_SIM_WRITE_CNF"})
        if (!messages || !messages->GetValue(cnf, id) || !target.Encoder().Db().Messages().GetLocalParamType(id))
            return false;
    for (const char* command : kSimCardCommands) {
        target.On(command, [this](const TstCommand& c, LoopbackTarget& t) {
            // A build whose CNFs lack a field the card writes gets no answer
            // (the simulated target's thread must not end on it).
            try {
                t.Answer(kSimCnfFrameType, Answer(c, t));
            } catch (const std::invalid_argument&) {
            }
        });
    }
    return true;
}

// Works out the file and the start position once for all commands, then builds the confirmation
// that the command's name calls for. A missing file is still answered, with the not-found result.
Bytes SimCard::Answer(const TstCommand& c, LoopbackTarget& t) {
    const TargetTypeDB& db = t.Encoder().Db();
    // File info commands declare neither para nor length, so these start at zero.
    int64_t index = 0, para = 0, length = 0;
    t.Field(c, "file_idx", index);
    t.Field(c, "para", para);
    t.Field(c, "length", length);
    // The file: the last non-zero id of the path, else the index's.
    uint16_t id = 0;
    // Each pair of path bytes is one id, high byte first. For 7F 20 6F 07 00 00 the parts are
    // 0x7F20, 0x6F07 and 0, and the zero is skipped, leaving 0x6F07.
    for (int pair = 0; pair < 3; ++pair) {
        int64_t high = 0, low = 0;
        t.Field(c, "file_path[" + std::to_string(pair * 2) + "]", high);
        t.Field(c, "file_path[" + std::to_string(pair * 2 + 1) + "]", low);
        const uint16_t part = static_cast<uint16_t>((high & 0xFF) << 8 | (low & 0xFF));
        if (part)
            id = part;
    }
    if (id == 0)
        id = static_cast<uint16_t>(SimEditor::IndexToFileId(static_cast<int>(index)));
    // Held until the answer is built, because file points into the table and SetFile could replace
    // its bytes in the meantime.
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = files_.find(id);
    File* file = found == files_.end() ? nullptr : &found->second;
    const int32_t result = file ? kSimCardSuccess : kSimCardNotFound;
    // With records, para is a record number counted from 1: para 3 at 28 bytes a record starts at
    // 2 * 28 = 56. Without records, or with para 0, it is taken as a byte offset.
    const size_t start = !file || file->recordLength == 0 || para == 0
                             ? static_cast<size_t>(std::max<int64_t>(para, 0))
                             : static_cast<size_t>((para - 1) * file->recordLength);
    // Matching on a part of the name covers the commands of both cards. Whatever is neither file
    // info nor read is handled as a write.
    if (c.name.find("FILE_INFO") != std::string::npos) {
        SimCardCnfBytes cnf(db, "MSG_ID_SIM_FILE_INFO_CNF");
        cnf.Set("file_idx", index);
        cnf.Set("result", result);
        if (file) {
            cnf.Set("file_size", static_cast<int64_t>(file->bytes.size()));
            // For the 140-byte file with records of 28 this gives 5. A file without records
            // reports 0, which also avoids a division by zero.
            cnf.Set("num_of_rec", file->recordLength ? static_cast<int64_t>(file->bytes.size()) / file->recordLength
                                                     : 0);
        }
        return cnf.Payload();
    }
    if (c.name.find("READ") != std::string::npos) {
        SimCardCnfBytes cnf(db, "MSG_ID_SIM_READ_CNF");
        cnf.Set("file_idx", index);
        cnf.Set("para", para);
        cnf.Set("result", result);
        size_t n = 0;
        // The smallest of the length asked for, the bytes left and the room in the confirmation.
        // Asking for 20 from offset 4 of a 9-byte file gives 5. A start at or past the end gives
        // no data, yet the result stays success. A long read may run on into the next record.
        if (file && start < file->bytes.size())
            n = std::min<size_t>({static_cast<size_t>(std::max<int64_t>(length, 0)), file->bytes.size() - start,
                                  static_cast<size_t>(kSimMaxDataLength)});
        cnf.Set("length", static_cast<int64_t>(n));
        for (size_t i = 0; i < n; ++i)
            cnf.Set("data[" + std::to_string(i) + "]", file->bytes[start + i]);
        return cnf.Payload();
    }
    SimCardCnfBytes cnf(db, "MSG_ID_SIM_WRITE_CNF");
    // All confirmation fields are set before the file is touched, so a build that lacks one throws
    // here and leaves the file as it was.
    cnf.Set("file_idx", index);
    cnf.Set("para", para);
    cnf.Set("result", result);
    if (file) {
        const size_t n = static_cast<size_t>(std::clamp<int64_t>(length, 0, kSimMaxDataLength));
        // A write past the end grows the file and never shrinks it: 4 bytes at offset 8 of a
        // 9-byte file make it 12 long. A gap before the start is filled with zeros. A write to a
        // missing file creates nothing.
        if (file->bytes.size() < start + n)
            file->bytes.resize(start + n);
        for (size_t i = 0; i < n; ++i) {
            int64_t value = 0;
            t.Field(c, "data[" + std::to_string(i) + "]", value);
            file->bytes[start + i] = static_cast<uint8_t>(value);
        }
    }
    return cnf.Payload();
}
