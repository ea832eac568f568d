/*
 * Turns target database names into message ids and field positions, and uses them to send SIM
 * requests and decode their CNFs. LoadCnfIds must succeed before a CNF is decoded; FindCnfStruct
 * then picks and checks the structure, and GetCnfFieldText reads single fields from it by path.
 * SimEditorCore passes requests through SimRequests and reports failures through the window's
 * hooks. The grid functions convert between hex cells and bytes, one way for a write and the other
 * for a read CNF.
 */
#include "SimCnf.h"

#include <algorithm>
#include <cstdio>

#include "DecodedRecords.h"
#include "LumbrixTran.h"
#include "TargetTypeDB.h"
#include "TextFormat.h"
#include "TypedValue.h"

uint32_t ParseHexDigits(std::string_view text) {
    uint32_t value = 0;
    for (char c : text) {
        const int digit = HexDigitValue(c);
        // The value is unsigned, so more than eight digits drop the highest ones: "123456789"
        // gives 0x23456789. Skipped characters leave no gap: "1-2" gives 0x12, which is 18.
        if (digit >= 0)
            value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

size_t HexDigitCount(std::string_view text) {
    size_t n = 0;
    for (char c : text)
        n += HexDigitValue(c) >= 0 ? 1 : 0;
    return n;
}

bool IsHexByteText(std::string_view text) {
    // The size test bounds the text, and the count test then rejects any other character: "a" and
    // "0f" pass, "1g" and "123" do not.
    return !text.empty() && text.size() <= 2 && HexDigitCount(text) == text.size();
}

std::vector<std::string> SimListEntries(const TargetTypeDB& db) {
    std::vector<std::string> entries{"SIM 1"};
    int32_t value = 0;
    const EnumContent* commands = db.FindEnum("tst_command_type");
    // The request name decides first, and NUM_OF_SIM is looked at only when that name is missing.
    // With NUM_OF_SIM 3 the list is "SIM 1" to "SIM 3", for SIM indexes 0 to 2.
    if (commands && commands->GetValue("TST_SIM_2_FILE_INFO_REQ", value)) {
        entries.push_back("SIM 2");
    } else if (const EnumContent* sims = db.FindEnum("sim_info_enum")) {
        // Starting at 1 means the loop adds nothing when the enumerator is absent.
        int32_t n = 1;
        sims->GetValue("NUM_OF_SIM", n);
        for (int32_t i = 2; i <= n; ++i)
            entries.push_back("SIM " + std::to_string(i));
    }
    return entries;
}

// ------------------------------------------------------------ requests

bool EngineSimRequests::FileInfo(const std::string* path, uint32_t fileIndex, int simIndex, int* error) {
    // A null path selects the request by file index; otherwise both the path and the index are
    // handed on.
    return path ? engine_.RequestSimFileInfoByPath(*path, fileIndex, simIndex, error)
                : engine_.RequestSimFileInfo(fileIndex, simIndex, error);
}

bool EngineSimRequests::Read(const std::string* path, uint32_t fileIndex, uint32_t para, uint32_t length,
                             int simIndex, int* error) {
    return path ? engine_.ReadSimFileByPath(*path, fileIndex, para, length, simIndex, error)
                : engine_.ReadSimFile(fileIndex, para, length, simIndex, error);
}

bool EngineSimRequests::Write(const std::string* path, uint32_t fileIndex, uint32_t para, uint32_t length,
                              const uint8_t* data, int simIndex, int* error) {
    return path ? engine_.WriteSimFileByPath(*path, fileIndex, para, length, data, simIndex, error)
                : engine_.WriteSimFile(fileIndex, para, length, data, simIndex, error);
}

// ------------------------------------------------------------ editors

bool SimEditorCore::LoadNames(bool withFileNone) {
    std::string message;
    if (reader_.LoadCnfIds(db_, withFileNone, message))
        return true;
    // Without a database the message is empty and no box appears here; Prepared reports that case
    // when the showing begins.
    if (!message.empty())
        Message(message);
    return false;
}

bool SimEditorCore::Prepared() const {
    if (requests_ && db_)
        return true;
    Message(SimTexts::kInitFailed);
    return false;
}

void SimEditorCore::Message(const std::string& text) const {
    // Hooks may be left unset, and calling an empty std::function would throw.
    if (hooks_.showMessage)
        hooks_.showMessage(text);
}

void SimEditorCore::StartTimer() const {
    if (hooks_.startTimer)
        hooks_.startTimer();
}

void SimEditorCore::KillTimer() const {
    if (hooks_.killTimer)
        hooks_.killTimer();
}

// The kind must be 0, 1 or 2, because it also indexes kNames in the failure message. For a write,
// the caller fills writeBuffer_ with exactly length bytes beforehand, as SendWrite does.
bool SimEditorCore::Send(int kind, const std::string* path, uint32_t fileIndex, int record, int length,
                         int simIndex) {
    int error = 0;
    const uint32_t para = static_cast<uint32_t>(record);
    const uint32_t count = static_cast<uint32_t>(length);
    bool ok = false;
    if (requests_) {
        if (kind == kSimFileInfo) {
            ok = requests_->FileInfo(path, fileIndex, simIndex, &error);
        } else if (kind == kSimRead) {
            ok = requests_->Read(path, fileIndex, para, count, simIndex, &error);
        } else {
            ok = requests_->Write(path, fileIndex, para, count, writeBuffer_.data(), simIndex, &error);
            // Emptied whether or not the write went out, so the pointer given to Write is good
            // only during that call and a retry has to fill the buffer again.
            writeBuffer_.clear();
        }
    }
    // Both signs are needed: a call that returns true with an error code set is still a failure.
    // Without requests_, ok stays false and ends in the same message.
    if (ok && error == 0)
        return true;
    static const char* const kNames[] = {"SIM_FILE_INFO_REQ", "SIM_FILE_READ_REQ", "SIM_FILE_WRITE_REQ"};
    Message(FillFirstString(SimTexts::kSendFailed, kNames[kind]));
    return false;
}

// ------------------------------------------------------------ CNF decoding

bool SimCnfReader::LoadCnfIds(const TargetTypeDB* db, bool withFileNone, std::string& message) {
    message.clear();
    db_ = db;
    // Reset first, so that after a failed load GetResultName does not use an enum of the previous
    // database. The reader keeps plain pointers, so the database must outlive its use here.
    resultEnum_ = nullptr;
    if (!db)
        return false;
    const EnumContent* messages = db->GetMsgTypeEnum();
    if (!messages) {
        message = "Failed to find msg_type definition in database.";
        return false;
    }
    const std::pair<const char*, int32_t*> cnfs[] = {{"MSG_ID_SIM_FILE_INFO_CNF", &fileInfoCnfId_},
                                                     {"MSG_ID_SIM_READ_CNF", &readCnfId_},
                                                     {"MSG_ID_SIM_WRITE_CNF", &writeCnfId_}};
    for (const auto& [name, id] : cnfs) {
        // Ids are stored as they are found, so a failure part way leaves the earlier ones already
        // replaced; after false the reader should not be used for decoding.
        if (!messages->GetValue(name, *id)) {
            message = std::string("Failed to find ") + name + " in msg_type definition.";
            return false;
        }
    }
    resultEnum_ = db->FindEnum("sim_cmd_result_enum");
    if (!resultEnum_) {
        message = "Failed to find sim_cmd_result_enum in database.";
        return false;
    }
    if (!resultEnum_->GetValue("SIM_CMD_SUCCESS", successValue_)) {
        message = "Failed to find SIM_CMD_SUCCESS enum value in database.";
        return false;
    }
    if (withFileNone && !db->Enums().FindValue("FILE_NONE", fileNoneValue_)) {
        message = "Failed to find FILE_NONE enum value in database.";
        return false;
    }
    return true;
}

std::string SimCnfReader::FindCnfStruct(const PS_Trc_Prim& record, std::string& message) const {
    const FieldFormat* type = db_ ? db_->Messages().GetLocalParamType(static_cast<int32_t>(record.msgId)) : nullptr;
    if (!type) {
        message = "The structure of the CNF is not defined.";
        return {};
    }
    // The field lookups need the structure's own name, so an alias is followed; a type that
    // doesn't resolve keeps its name.
    if (const FieldFormat* resolved = db_->Typedefs().Resolve(type->typeName, true))
        type = resolved;
    // A missing parameter buffer counts as 0 bytes, whatever localLen says. With a structure of 12
    // bytes, 10 received bytes are refused, while 16 are accepted.
    const uint16_t received = record.localParam ? record.localLen : 0;
    if (received < type->byteSize) {
        message = "The local parameter length is smaller than defined.";
        return {};
    }
    return type->typeName;
}

// The field's offset and size are checked against the bytes received, so a
// structure that is longer than the CNF never reads past its buffer.
std::string SimCnfReader::GetCnfFieldText(const PS_Trc_Prim& record, const std::string& typeName,
                                          const std::string& path, int& value) const {
    if (!db_)
        return {};
    FieldFormat field;
    const int32_t offset = db_->GetFieldOffset(path, typeName, 0);
    // A negative offset means the path was not found in the structure.
    if (offset < 0 || !db_->FindFieldByPath(path, typeName, field, 0))
        return {};
    const size_t received = record.localParam ? record.localLen : 0;
    TypedValue read;
    if (!GetFieldValueAt(field, record.localParam.get(), received, offset, read))
        return {};
    // Assigned only after every lookup has succeeded, so on failure the caller's starting value
    // remains.
    value = read.ToInt32();
    std::string text;
    read.ToHexString(text);
    // Drops the two-character prefix of the hex text and keeps the digits; a text with nothing
    // after the prefix gives an empty string.
    return text.size() > 2 ? text.substr(2) : std::string();
}

std::string SimCnfReader::GetResultName(int value) const {
    std::string name;
    // A missing enum and a value without an enumerator get the same text, so the status is never
    // blank.
    if (resultEnum_ && resultEnum_->GetName(value, name))
        return name;
    return "Invalid enum";
}

// ------------------------------------------------------------ grids

bool SimBytesFromGrid(const SimGrid& grid, int length, const char* emptyText, std::vector<uint8_t>& bytes,
                      std::string& message) {
    // The bytes are sized up front and filled in place, so after false they are only partly filled
    // and must be discarded. The max keeps a negative length from turning into a huge size.
    bytes.assign(static_cast<size_t>(std::max(length, 0)), 0);
    for (int i = 0; i < length; ++i) {
        // At returns an empty text past the last cell, so a length beyond the grid is refused as
        // an empty cell.
        const std::string text = grid.At(i);
        if (text.empty()) {
            message = FormatText(emptyText, i);
            return false;
        }
        // A cell the length covers must be one byte: ParseHexDigits would
        // skip a stray character or keep only the low byte of "1ff".
        if (!IsHexByteText(text)) {
            message = FormatText(SimTexts::kNotHexByte, i);
            return false;
        }
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(ParseHexDigits(text));
    }
    return true;
}

void SimFillGridFromCnf(const SimCnfReader& reader, const PS_Trc_Prim& record, const std::string& typeName,
                        int length, SimGrid& grid, std::vector<uint8_t>* data) {
    grid.Clear();
    if (data)
        data->assign(static_cast<size_t>(std::max(length, 0)), 0);
    for (int i = 0; i < length; ++i) {
        // Reset for each byte: a field that can't be read leaves its cell blank and stores 0,
        // instead of repeating the byte before it.
        int value = 0;
        // Set ignores an index past the grid, while data still receives that byte, so the caller
        // bounds length to keep the two alike.
        grid.Set(i, reader.GetCnfFieldText(record, typeName, "data[" + std::to_string(i) + "]", value));
        if (data)
            (*data)[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
    }
}
