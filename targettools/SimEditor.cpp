/*
 * Turns form input into one SIM request at a time and matches the confirmation that comes back
 * against it. Every request passes through SendRequest, which notes kind, file index and record
 * for the later comparison, disables the controls and starts the timer; its callers then set
 * state_ to say who is waiting. OnSimCnf dispatches on that state, and OnTimer ends a wait that
 * got no answer. Connect is a chain in which a good read confirmation sends the read of the next
 * table row. Files travel as positions in SimFileIndexTable, so its order is part of the protocol.
 */
#include "SimEditor.h"

#include <algorithm>

#include "DecodedRecords.h"
#include "TextFormat.h"

// The row number is shared: row k belongs to form_.specific[k], to the k of the Write and Reset
// handlers and to the numbers in kWritable. An id added here must also be in SimFileIndexTable;
// otherwise it goes out as 255, which maps back to 0xFFFF, and FindSpecificFile finds no row for
// the answer.
const std::array<SimSpecificFile, 11> SimSpecificFileTable{{
    {"EFimsi", 0x6F07, 0, 9},
    {"EFkc", 0x6F20, 0, 9},
    {"EFhplmn", 0x6F31, 0, 1},
    {"EFbcch", 0x6F74, 0, 16},
    {"EFacc", 0x6F78, 0, 2},
    {"EFfplmn", 0x6F7B, 0, 12},
    {"EFloci", 0x6F7E, 0, 11},
    {"EFad", 0x6FAD, 0, 1},
    {"EFphase", 0x6FAE, 0, 1},
    {"EFkcgprs", 0x6F52, 0, 9},
    {"EFlocigprs", 0x6F53, 0, 14},
}};

// Entries must keep their places, since the position is what is sent and what "file_idx" brings
// back: 0x6F07 stands at 22, so an answer with index 22 concerns EFimsi. The closing 0xFFFF is an
// ordinary entry, so looking up that id gives 86, not 255.
const std::array<uint16_t, 87> SimFileIndexTable{
    0x3F00, 0x7F20, 0x7F10, 0x5F30, 0x5F31, 0x5F32, 0x5F33, 0x5F40, 0x5F60, 0x5F70, 0x5F3C, 0x5F50, 0x2FE2,
    0x2F05, 0x4F30, 0x4F31, 0x4F40, 0x4F41, 0x4F42, 0x4F43, 0x4F20, 0x6F05, 0x6F07, 0x6F20, 0x6F30, 0x6F31,
    0x6F37, 0x6F38, 0x6F39, 0x6F3E, 0x6F3F, 0x6F46, 0x6F41, 0x6F45, 0x6F74, 0x6F78, 0x6F7B, 0x6F7E, 0x6FAD,
    0x6FAE, 0x6FB1, 0x6FB2, 0x6FB3, 0x6FB4, 0x6FB5, 0x6FB6, 0x6F48, 0x6FB7, 0x6F50, 0x6F2C, 0x6F32, 0x6F51,
    0x6F52, 0x6F53, 0x6F54, 0x6F60, 0x6F61, 0x6F62, 0x6F63, 0x6F64, 0x6F11, 0x6F12, 0x6F13, 0x6F14, 0x6F15,
    0x6F16, 0x6F17, 0x6F18, 0x6F19, 0x6F3A, 0x6F3B, 0x6F3C, 0x6F3D, 0x6F4F, 0x6F40, 0x6F42, 0x6F43, 0x6F44,
    0x6F49, 0x6F4A, 0x6F4B, 0x6F4C, 0x6F4D, 0x6F4E, 0x6F47, 0x6F58, 0xFFFF,
};

SimEditor::Form::Form() {
    // Built in table order, so the same k indexes both; EFimsi gets 9 cells. The handlers index
    // specific without a size check and rely on this.
    for (const SimSpecificFile& file : SimSpecificFileTable)
        specific.emplace_back(1, file.length);
}

int SimEditor::FileIdToIndex(uint32_t id) {
    const auto at = std::find(SimFileIndexTable.begin(), SimFileIndexTable.end(), id);
    return at == SimFileIndexTable.end() ? kUnknownIndex : static_cast<int>(at - SimFileIndexTable.begin());
}

uint32_t SimEditor::IndexToFileId(int index) {
    return index >= 0 && static_cast<size_t>(index) < SimFileIndexTable.size()
               ? SimFileIndexTable[static_cast<size_t>(index)]
               : 0xFFFFu;
}

int SimEditor::FindSpecificFile(uint32_t id) {
    for (size_t k = 0; k < SimSpecificFileTable.size(); ++k)
        if (SimSpecificFileTable[k].fileId == id)
            return static_cast<int>(k);
    return -1;
}

bool SimEditor::BeginShowing(std::vector<std::string>& simList) {
    if (!Prepared())
        return false;
    simList = SimListEntries(*db_);
    // Only the SIM choice and the function return to their defaults; typed values, grids and
    // status stay from the previous showing.
    form_.simIndex = 0;
    form_.function = kSimFileInfo;
    return true;
}

void SimEditor::EndShowing() {
    // The wait is dropped, not answered: a confirmation arriving later finds kIdle and is reported
    // as unexpected.
    if (state_ != kIdle)
        KillTimer();
    state_ = kIdle;
    form_.controlsEnabled = true;
}

void SimEditor::OnSend() {
    if (state_ != kIdle)
        return;
    // All three fields are read as hexadecimal, so a length typed as 10 means 16 bytes.
    const uint32_t fileId = ParseHexDigits(form_.fileId);
    const int length = static_cast<int>(ParseHexDigits(form_.length));
    const int record = static_cast<int>(ParseHexDigits(form_.record));
    bool sent = false;
    if (form_.function == kSimFileInfo) {
        if (form_.fileId.empty()) {
            Message("Please enter file id.");
            return;
        }
        sent = SendRequest(kSimFileInfo, fileId, 0, 0);
    } else {
        if (form_.fileId.empty() || form_.length.empty() || form_.record.empty()) {
            Message("Please enter file id, length, and record id.");
            return;
        }
        if (form_.function == kSimRead) {
            sent = SendRequest(kSimRead, fileId, record, length);
        } else {
            if (length > kSimMaxDataLength) {
                Message(FormatText(SimTexts::kTooLong, length));
                return;
            }
            sent = SendWrite(form_.grid, fileId, record, length);
        }
    }
    // The state moves only when the request is out, so a failed check or send leaves the editor
    // idle and its controls enabled.
    if (sent)
        state_ = kAccess;
}

bool SimEditor::SendWrite(const SimGrid& grid, uint32_t fileId, int record, int length) {
    std::string message;
    std::vector<uint8_t> bytes;
    // A failure here sends nothing and leaves the former bytes in writeBuffer_.
    if (!SimBytesFromGrid(grid, length, "Data[%d] is empty.", bytes, message)) {
        Message(message);
        return false;
    }
    // SendRequest has no data argument, so the bytes must be in writeBuffer_ before it is called.
    writeBuffer_ = std::move(bytes);
    return SendRequest(kSimWrite, fileId, record, length);
}

bool SimEditor::SendRequest(int kind, uint32_t fileId, int record, int length) {
    // These are the values the confirmation has to match. state_ is not touched here: after a true
    // return the caller must set the waiting state, or the answer counts as unexpected.
    requestKind_ = kind;
    fileIndex_ = FileIdToIndex(fileId);
    requestRecord_ = record;
    if (!Send(kind, nullptr, static_cast<uint32_t>(fileIndex_), record, length, form_.simIndex))
        return false;
    // Done only after a successful send; a refusal would otherwise lock the controls with no timer
    // running to release them.
    form_.controlsEnabled = false;
    // The target answers an id outside the list as index 255 all the same;
    // say so, the answer would not tell.
    if (fileIndex_ == kUnknownIndex)
        form_.status = FormatText("File id %04X is not in the SIM file list (sent as index 255).", fileId & 0xFFFF);
    StartTimer();
    return true;
}

void SimEditor::OnConnect() {
    if (state_ != kIdle)
        return;
    connectIndex_ = 0;
    ReadSpecificFile(0);
}

// k is used unchecked; the callers keep it within 0..10.
bool SimEditor::ReadSpecificFile(int k) {
    const SimSpecificFile& file = SimSpecificFileTable[static_cast<size_t>(k)];
    if (!SendRequest(kSimRead, file.fileId, file.record, file.length))
        return false;
    state_ = kSpecificRead;
    return true;
}

bool SimEditor::WriteSpecificFile(int k) {
    const SimSpecificFile& file = SimSpecificFileTable[static_cast<size_t>(k)];
    if (!SendWrite(form_.specific[static_cast<size_t>(k)], file.fileId, file.record, file.length))
        return false;
    state_ = kSpecificWrite;
    return true;
}

void SimEditor::OnWriteSpecific(int k) {
    if (state_ == kIdle && k >= 0 && k < kSpecificCount)
        WriteSpecificFile(k);
}

void SimEditor::OnResetSpecific(int k) {
    if (state_ != kIdle || k < 0 || k >= kSpecificCount)
        return;
    SimGrid& grid = form_.specific[static_cast<size_t>(k)];
    // The write takes its bytes from the grid, so a reset fills the grid and then follows the
    // ordinary write path; for EFphase that is a single ff cell. The cells show ff from here on,
    // whatever the confirmation says.
    std::fill(grid.cells.begin(), grid.cells.end(), "ff");
    WriteSpecificFile(k);
}

void SimEditor::OnSimCnf(const PS_Trc_Prim* record) {
    // Even a confirmation that turns out not to match ends the wait.
    KillTimer();
    switch (state_) {
    case kIdle:
        Message(SimTexts::kUnexpectedCnf);
        break;
    case kAccess:
        state_ = kIdle;
        if (record)
            HandleCnf(*record);
        break;
    case kSpecificRead:
        // Idle comes first so that any failure below ends the sequence; ReadSpecificFile sets
        // kSpecificRead again once the next request is out.
        state_ = kIdle;
        // At connectIndex_ 9 there is still file 10 to read; at 10 the sequence is complete. Grids
        // filled before a failure keep their data.
        if (record && HandleSpecificReadCnf(*record) && connectIndex_ < kSpecificCount - 1) {
            ++connectIndex_;
            ReadSpecificFile(connectIndex_);
        }
        break;
    case kSpecificWrite:
        state_ = kIdle;
        if (record)
            HandleSpecificWriteCnf(*record);
        break;
    }
    // Between two files of Connect the state is kSpecificRead again by now, so the controls stay
    // disabled until the last file or a failure.
    if (state_ == kIdle)
        form_.controlsEnabled = true;
}

bool SimEditor::CnfHead(const PS_Trc_Prim& record, Head& head) {
    std::string message;
    head.type = reader_.FindCnfStruct(record, message);
    if (head.type.empty()) {
        Message(message);
        return false;
    }
    head.index = Field(record, head.type, "file_idx");
    // The index is what gets compared; the id derived from it serves the messages, which print it
    // in decimal, so index 22 appears as 28423.
    head.fileId = static_cast<int>(IndexToFileId(head.index));
    head.msgId = static_cast<int32_t>(record.msgId);
    return true;
}

int SimEditor::Field(const PS_Trc_Prim& record, const std::string& type, const char* path) const {
    // Starts at 0, so a field the reader leaves unset reads as 0.
    int value = 0;
    reader_.GetCnfFieldText(record, type, path, value);
    return value;
}

namespace {
std::string SimEditorFileRecordMismatch(int fileId, int para) {
    return FormatText("Error: Received an unmatched CNF message (file id = %d, record id = %d).", fileId, para);
}
} // namespace

void SimEditor::HandleCnf(const PS_Trc_Prim& record) {
    Head h;
    if (!CnfHead(record, h))
        return;
    const std::string& type = h.type;
    const int index = h.index, fileId = h.fileId;
    const int32_t id = h.msgId;
    int value = 0;
    if (id == reader_.FileInfoCnfId()) {
        // File information is matched by kind and index alone; the record number sent with it was
        // 0 and is not compared.
        if (requestKind_ != kSimFileInfo) {
            Message(SimTexts::kUnmatchedInfo);
        } else if (index != fileIndex_) {
            Message(FormatText("Error: Received an unmatched CNF message (file id = %d).", fileId));
        } else {
            form_.status = reader_.GetResultName(Field(record, type, "result"));
            form_.fileSize = reader_.GetCnfFieldText(record, type, "file_size", value);
            form_.recordCount = reader_.GetCnfFieldText(record, type, "num_of_rec", value);
        }
        return;
    }
    if (id == reader_.ReadCnfId() || id == reader_.WriteCnfId()) {
        const bool read = id == reader_.ReadCnfId();
        const int para = Field(record, type, "para");
        if (requestKind_ != (read ? kSimRead : kSimWrite)) {
            Message(read ? SimTexts::kUnmatchedRead : SimTexts::kUnmatchedWrite);
            return;
        }
        if (index != fileIndex_ || para != requestRecord_) {
            Message(SimEditorFileRecordMismatch(fileId, para));
            return;
        }
        if (read) {
            const int length = Field(record, type, "length");
            // The length comes from the target, so it is checked before the grid is filled. A bad
            // one leaves both status and grid as they were.
            if (length > kSimMaxDataLength || length < 0) {
                Message(FormatText(SimTexts::kDataTooLong, length));
                return;
            }
            form_.status = reader_.GetResultName(Field(record, type, "result"));
            // The grid is filled whatever the result was; the status line tells whether the read
            // succeeded.
            SimFillGridFromCnf(reader_, record, type, length, form_.grid, nullptr);
        } else {
            form_.status = reader_.GetResultName(Field(record, type, "result"));
        }
        return;
    }
    Message(SimTexts::kUnmatchedOther);
}

bool SimEditor::HandleSpecificReadCnf(const PS_Trc_Prim& record) {
    Head h;
    if (!CnfHead(record, h))
        return false;
    const std::string& type = h.type;
    const int index = h.index, fileId = h.fileId;
    const int32_t id = h.msgId;
    // requestKind_ need not be consulted, because kSpecificRead is set only after a read request
    // went out.
    if (id == reader_.FileInfoCnfId() || id == reader_.WriteCnfId()) {
        Message(id == reader_.FileInfoCnfId() ? SimTexts::kUnmatchedInfo : SimTexts::kUnmatchedWrite);
        return false;
    }
    if (id != reader_.ReadCnfId()) {
        Message(SimTexts::kUnmatchedOther);
        return false;
    }
    const int para = Field(record, type, "para");
    if (index != fileIndex_ || para != requestRecord_) {
        Message(SimEditorFileRecordMismatch(fileId, para));
        return false;
    }
    const int k = FindSpecificFile(static_cast<uint32_t>(fileId));
    if (k < 0) {
        Message("Error: Received an unmatched CNF message (file id = undefined).");
        return false;
    }
    const int length = Field(record, type, "length");
    // The length must match exactly, as the grid row has just that many cells: EFloci has to bring
    // 11.
    if (length != SimSpecificFileTable[static_cast<size_t>(k)].length) {
        Message(FormatText("Error: Received an unmatched CNF message (length = %d).", length));
        return false;
    }
    // A failed result returns false, which also stops Connect at this file.
    if (Field(record, type, "result") != reader_.SuccessValue()) {
        Message(FormatText("Get a failed SIM_READ_CNF (file id = %d).", fileId));
        return false;
    }
    SimFillGridFromCnf(reader_, record, type, length, form_.specific[static_cast<size_t>(k)], nullptr);
    return true;
}

void SimEditor::HandleSpecificWriteCnf(const PS_Trc_Prim& record) {
    Head h;
    if (!CnfHead(record, h))
        return;
    const std::string& type = h.type;
    const int index = h.index, fileId = h.fileId;
    const int32_t id = h.msgId;
    if (id == reader_.FileInfoCnfId() || id == reader_.ReadCnfId()) {
        Message(id == reader_.FileInfoCnfId() ? SimTexts::kUnmatchedInfo : SimTexts::kUnmatchedRead);
        return;
    }
    if (id != reader_.WriteCnfId()) {
        Message(SimTexts::kUnmatchedOther);
        return;
    }
    const int para = Field(record, type, "para");
    if (index != fileIndex_ || para != requestRecord_) {
        Message(SimEditorFileRecordMismatch(fileId, para));
        return;
    }
    // Success is silent: neither the status nor the grid changes, and only a failure is shown.
    if (Field(record, type, "result") != reader_.SuccessValue())
        Message(FormatText("Get a failed SIM_WRITE_CNF (file id = %d).", fileId));
}

void SimEditor::OnTimer() {
    KillTimer();
    // This also ends a running Connect, as nothing sends the next read. For a file sent as index
    // 255 the message below names id 65535.
    state_ = kIdle;
    Message(FormatText("Timeout: The CNF message has not been recevied (file id = %d, record id = %d).",
                      static_cast<int>(IndexToFileId(fileIndex_)), requestRecord_));
    form_.controlsEnabled = true;
}
