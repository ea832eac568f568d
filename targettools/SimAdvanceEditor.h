#pragma once
// The SIM/USIM file editor without its window (CSIMAdvanceDlg's logic): the
// file information, reading and writing of any SIM or USIM file by path,
// one request at a time, its CNF decoded by field name against the target
// database. The dialog copies its controls into form() before each action
// and shows form() after it.
//
// The object lives as long as the main frame: the file records of the tree
// and their values survive closing and reopening the dialog. Closing while a
// request waits (EndShowing) ends that request, so the first CNF of the next
// showing is not taken as its answer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SimCnf.h"
#include "SimFileTree.h"

class SimAdvanceEditor : public SimEditorCore {
public:
    static constexpr int kRows = 17;
    static constexpr int kColumns = 16;
    static constexpr size_t kMaxPathDigits = 12;
    static constexpr int kMaxRecordLength = 256;

    // What the dialog shows.
    struct Form {
        std::string path, length, record, fileSize, recordCount, fileIndex, status;
        int function = kSimFileInfo;
        int simIndex = 0;
        SimGrid grid{kRows, kColumns};
        // Function list, Length, Record / Offset, Send and the grid's editing.
        bool requestControls = false;
        bool pathEnabled = false;
        bool treeEnabled = true;
        // Length and Record / Offset are read-only for "File information".
        bool LengthReadOnly() const { return function == kSimFileInfo; }
    };

    SimAdvanceEditor() = default;
    SimAdvanceEditor(const SimAdvanceEditor&) = delete;
    SimAdvanceEditor& operator=(const SimAdvanceEditor&) = delete;

    // Before each showing: SetRequests, SetDatabase, SetHooks, then
    // LoadCnfIds: false (with the message shown) when a name is missing, and
    // the dialog is not shown.
    bool LoadCnfIds() { return LoadNames(true); }

    // The start of a showing: the SIM list entries and the tree built into
    // sink (which selects "Custom EF"). False without requests or database.
    bool BeginShowing(SimTreeSink& sink, std::vector<std::string>& simList);
    // The dialog closes: a waiting request ends.
    void EndShowing();

    // The tree's selection changed (null: a folder).
    void OnSelchangedTree(SimFileItem* item);
    void OnSelchangeFunction(int function);
    void OnSend();
    // Message 1129: a SIM CNF (the caller frees the record).
    void OnSimCnf(const PS_Trc_Prim* record);
    void OnTimer();

    Form& form() { return form_; }
    const Form& form() const { return form_; }
    bool Pending() const { return pending_; }
    SimFileItem* Selected() const { return selected_; }
    const SimFileTree& Tree() const { return tree_; }

private:
    bool SendRequest(int kind, const std::string& path, int record, int length);
    bool SendWrite(const std::string& path, int record, int length, SimFileItem* item);
    void HandleCnf(const PS_Trc_Prim& record, SimFileItem* item);
    void ShowItem(const SimFileItem* item);
    void EnableRequestControls(bool on);

    SimFileTree tree_;
    Form form_;
    SimFileItem* selected_ = nullptr;
    int requestKind_ = kSimFileInfo;
    bool pending_ = false;
    std::string requestPath_;
    int requestRecord_ = 0;
};

// "%x" of a number (lower-case hex, no leading zeros).
std::string SimHexText(uint32_t value);
