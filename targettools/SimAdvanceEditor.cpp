/*
 * Runs one SIM request at a time, from the form to the engine and back from the CNF into the form
 * and the selected file item. OnSend checks the form, stores its values in the item and passes
 * them to SendRequest, which locks the controls and starts the timer. The wait ends in OnSimCnf,
 * OnTimer or EndShowing, and pending_ tells whether one is running. HandleCnf accepts an answer
 * when its kind, and for reads and writes its record, match what SendRequest remembered.
 * BeginShowing has to succeed before the other handlers are used, because it builds the tree the
 * items come from.
 */
#include "SimAdvanceEditor.h"

#include <algorithm>

#include "DecodedRecords.h"
#include "TextFormat.h"

// Pairs with ParseHexDigits: a length of 16 is shown as "10", and OnSend reads "10" back as 16.
std::string SimHexText(uint32_t value) {
    return FormatText("%x", value);
}

bool SimAdvanceEditor::BeginShowing(SimTreeSink& sink, std::vector<std::string>& simList) {
    if (!Prepared())
        return false;
    simList = SimListEntries(*db_);
    form_.simIndex = 0;
    form_.function = kSimFileInfo;
    form_.treeEnabled = true;
    // Cleared before InitTree, because building the tree selects an entry in the sink and that
    // selection may arrive through OnSelchangedTree; clearing it afterwards would lose it.
    selected_ = nullptr;
    tree_.InitTree(sink);
    return true;
}

void SimAdvanceEditor::EndShowing() {
    // Clearing pending_ makes a CNF that still arrives count as unexpected in OnSimCnf, so it is
    // not decoded into the form.
    if (pending_)
        KillTimer();
    pending_ = false;
    form_.treeEnabled = true;
}

void SimAdvanceEditor::EnableRequestControls(bool on) {
    form_.requestControls = on;
}

// A null item blanks the form and locks it, so nothing can be sent from a folder.
void SimAdvanceEditor::ShowItem(const SimFileItem* item) {
    form_.grid.Clear();
    if (!item) {
        form_.path.clear();
        form_.length.clear();
        form_.record.clear();
        form_.fileSize.clear();
        form_.recordCount.clear();
        form_.fileIndex.clear();
        form_.status.clear();
        EnableRequestControls(false);
        form_.pathEnabled = false;
        return;
    }
    form_.path = item->path;
    form_.length = SimHexText(static_cast<uint32_t>(item->length));
    form_.record = SimHexText(static_cast<uint32_t>(item->record));
    form_.fileSize = SimHexText(static_cast<uint32_t>(item->fileSize));
    form_.recordCount = SimHexText(static_cast<uint32_t>(item->recordCount));
    // The file index is not kept in the item, so it stays blank until a CNF supplies it.
    form_.fileIndex.clear();
    // The item's length may differ from the bytes it holds, for example after a file information
    // CNF proposed a new one. The smaller count is used: length 16 with 10 stored bytes fills ten
    // cells, and a negative length fills none.
    const size_t shown = std::min(static_cast<size_t>(std::max(item->length, 0)), item->data.size());
    for (size_t i = 0; i < shown; ++i)
        form_.grid.Set(static_cast<int>(i), FormatText("%02x", item->data[i]));
    form_.status = reader_.GetResultName(item->result);
    EnableRequestControls(true);
    form_.pathEnabled = !item->pathFixed;
}

void SimAdvanceEditor::OnSelchangedTree(SimFileItem* item) {
    selected_ = item;
    ShowItem(item);
}

void SimAdvanceEditor::OnSelchangeFunction(int function) {
    form_.function = function;
}

void SimAdvanceEditor::OnSend() {
    // A second request would overwrite the kind and record that the waiting CNF is compared with.
    if (pending_)
        return;
    SimFileItem* item = selected_;
    const std::string path = form_.path;
    const bool emptyPath = path.empty();
    // The engine packs two digits a byte and drops an odd last digit, which
    // would address another file: refuse it before anything goes out.
    if (!emptyPath && HexDigitCount(path) % 2 != 0) {
        Message(SimTexts::kOddPath);
        return;
    }
    // Both edits are hexadecimal: "10" in Length asks for 16 bytes.
    const int length = static_cast<int>(ParseHexDigits(form_.length));
    const int record = static_cast<int>(ParseHexDigits(form_.record));
    bool sent = false;
    switch (form_.function) {
    case kSimFileInfo:
        if (emptyPath) {
            Message("Please enter file path.");
            return;
        }
        // The item takes the typed values before sending, so they are still there when it is
        // selected again, even if the request fails.
        if (item)
            item->path = path;
        sent = SendRequest(kSimFileInfo, path, 0, 0);
        break;
    case kSimRead:
    case kSimWrite:
        if (emptyPath || form_.length.empty() || form_.record.empty()) {
            Message("Please enter file path, length, and record id.");
            return;
        }
        if (length == 0) {
            Message("Length can't be 0. \n\n You can use \"File information\" to read the corresponding length.");
            return;
        }
        // The limit here concerns writes; a read's data length is checked when its CNF arrives.
        // The message prints decimal, so "105" in the edit is reported as 261.
        if (form_.function == kSimWrite && length > kSimMaxDataLength) {
            Message(FormatText(SimTexts::kTooLong, length));
            return;
        }
        if (item) {
            item->path = path;
            item->record = record;
            item->length = length;
        }
        sent = form_.function == kSimRead ? SendRequest(kSimRead, path, record, length)
                                          : SendWrite(path, record, length, item);
        break;
    default:
        return;
    }
    // After a refused send pending_ stays false, and the user can try again at once.
    if (sent)
        pending_ = true;
}

bool SimAdvanceEditor::SendWrite(const std::string& path, int record, int length, SimFileItem* item) {
    std::string message;
    std::vector<uint8_t> bytes;
    // A bad cell stops here, before the item's data or the write buffer changes.
    if (!SimBytesFromGrid(form_.grid, length, "data[%d] is empty.", bytes, message)) {
        Message(message);
        return false;
    }
    // The item gets its copy first, since the move below leaves bytes without its contents.
    if (item)
        item->data = bytes;
    writeBuffer_ = std::move(bytes);
    return SendRequest(kSimWrite, path, record, length);
}

bool SimAdvanceEditor::SendRequest(int kind, const std::string& path, int record, int length) {
    // Kept for HandleCnf, which compares them with the CNF. File information passes record 0,
    // which is not compared.
    requestKind_ = kind;
    requestPath_ = path;
    requestRecord_ = record;
    // The path pointer is never null here, so the file is addressed by path and the file index is
    // just FILE_NONE.
    if (!Send(kind, &path, static_cast<uint32_t>(reader_.FileNoneValue()), record, length, form_.simIndex))
        return false;
    EnableRequestControls(false);
    form_.pathEnabled = false;
    // The tree is locked while waiting, so that the selected item is still the one the request was
    // sent for when the CNF arrives.
    form_.treeEnabled = false;
    StartTimer();
    return true;
}

void SimAdvanceEditor::OnSimCnf(const PS_Trc_Prim* record) {
    // The timer stops before any message is shown, so it can't run out while the message is open.
    KillTimer();
    SimFileItem* item = selected_;
    if (!pending_) {
        Message(SimTexts::kUnexpectedCnf);
    } else {
        // Cleared before decoding, so each early return in HandleCnf still leaves the editor ready
        // for the next request. A null record ends the wait without changing the results shown.
        pending_ = false;
        if (record)
            HandleCnf(*record, item);
    }
    EnableRequestControls(true);
    if (item)
        form_.pathEnabled = !item->pathFixed;
    form_.treeEnabled = true;
}

void SimAdvanceEditor::HandleCnf(const PS_Trc_Prim& record, SimFileItem* item) {
    std::string message;
    const std::string type = reader_.FindCnfStruct(record, message);
    if (type.empty()) {
        Message(message);
        return;
    }
    const int32_t id = static_cast<int32_t>(record.msgId);
    // GetCnfFieldText leaves value unchanged when a field is absent, which is why the numbers
    // passed in start at 0.
    auto field = [&](const char* path, int& value) { return reader_.GetCnfFieldText(record, type, path, value); };
    auto showResult = [&] {
        int result = 0;
        field("result", result);
        form_.status = reader_.GetResultName(result);
        if (item)
            item->result = result;
    };
    auto showFileIndex = [&] {
        int unused = 0;
        form_.fileIndex = field("file_idx", unused);
    };
    if (id == reader_.FileInfoCnfId()) {
        if (requestKind_ != kSimFileInfo) {
            Message(SimTexts::kUnmatchedInfo);
            return;
        }
        showResult();
        int fileSize = 0, records = 0;
        form_.fileSize = field("file_size", fileSize);
        form_.recordCount = field("num_of_rec", records);
        if (item) {
            item->fileSize = fileSize;
            item->recordCount = records;
        }
        showFileIndex();
        // Transparent files propose their size from offset 0, record files
        // one record from record 1; at most 256 bytes.
        const uint32_t size = static_cast<uint32_t>(fileSize);
        const uint32_t count = static_cast<uint32_t>(records);
        // The zero test comes first because it guards the division. A size of 100 with 4 records
        // gives 25, shown as "19", starting at record 1; 1024 bytes without records are capped at
        // 256, shown as "100", from offset 0.
        const uint32_t proposed = std::min<uint32_t>(count == 0 ? size : size / count, kMaxRecordLength);
        const int start = count == 0 ? 0 : 1;
        form_.length = SimHexText(proposed);
        form_.record = std::to_string(start);
        if (item) {
            item->length = static_cast<int>(proposed);
            item->record = start;
        }
        return;
    }
    if (id == reader_.ReadCnfId() || id == reader_.WriteCnfId()) {
        const bool read = id == reader_.ReadCnfId();
        if (requestKind_ != (read ? kSimRead : kSimWrite)) {
            Message(read ? SimTexts::kUnmatchedRead : SimTexts::kUnmatchedWrite);
            return;
        }
        int para = 0;
        field("para", para);
        // The record or offset echoed in para has to equal the one sent, or the data would be
        // shown under the wrong record.
        if (para != requestRecord_) {
            Message(FormatText("Error: Received an unmatched CNF message (record id = %d).", para));
            return;
        }
        if (read) {
            int length = 0;
            field("length", length);
            // Checked before the status, grid or item data change. The limit of 260 also fits the
            // grid's 17 x 16 = 272 cells.
            if (length > kSimMaxDataLength || length < 0) {
                Message(FormatText(SimTexts::kDataTooLong, length));
                return;
            }
            showResult();
            SimFillGridFromCnf(reader_, record, type, length, form_.grid, item ? &item->data : nullptr);
        } else {
            showResult();
        }
        showFileIndex();
        return;
    }
    Message(SimTexts::kUnmatchedOther);
}

void SimAdvanceEditor::OnTimer() {
    KillTimer();
    // From here on, a late CNF is reported as unexpected.
    pending_ = false;
    Message("Timeout: The CNF message has not been recevied!");
    EnableRequestControls(true);
    if (selected_)
        form_.pathEnabled = !selected_->pathFixed;
    form_.treeEnabled = true;
}
