#pragma once
// The tree of standard SIM and USIM files the SIM/USIM file editor
// (CSIMAdvanceDlg) shows on its left: "Custom EF" (a path the engineer
// types), the "SIM" branch of a GSM SIM and the "USIM" branch of a USIM card.
// Every file entry carries a SimFileItem with its path and the values the
// editor last obtained for it; folders carry none.
//
// The tree control is new on every showing of the editor, the records are
// not: the first build creates one record per file entry, every later build
// hands the same records out again in the same order, so each entry finds
// what the engineer's requests left in it.
//
//   SimFileTree tree;                   // lives as long as the editor object
//   MyTreeSink sink(widget);            // appends entries to a tree control
//   tree.InitTree(sink);                // "Custom EF", then both branches
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One file entry's record.
struct SimFileItem {
    SimFileItem(std::string filePath, bool fixed) : path(std::move(filePath)), pathFixed(fixed) {}

    std::string path;            // 4-digit ids from the top-level entry down ("7F206F07")
    int record = 0;              // record number or offset of the last request
    int length = 0;              // length of the last request or the proposed length
    int fileSize = 0;            // "file_size" of the last file information
    int recordCount = 0;         // "num_of_rec" of the last file information
    int result = 0;              // "result" of the last confirmation
    std::vector<uint8_t> data;   // bytes last read or written
    bool pathFixed = false;      // the standard path: the File path edit stays disabled
};

// What a tree control offers the build: append an entry under parent (null:
// the root) and give back its handle, null when the insertion failed. A file
// entry gets its record as item data, a folder none.
class SimTreeSink {
public:
    using Node = void*;
    virtual ~SimTreeSink() = default;
    virtual Node Append(Node parent, const std::string& text, bool isFolder, SimFileItem* item) = 0;
    // Selects the entry (the editor then shows its record).
    virtual void Select(Node node) = 0;
};

// One entry of the standard tree: its depth under its top-level entry (0 for
// the top-level entries "SIM" and "USIM"), its text and its own id ("" for a
// top-level entry).
struct SimTreeEntry {
    int depth;
    const char* text;
    const char* id;
    bool folder;
};

// The "SIM" and "USIM" branches, each folder before its contents.
const std::vector<SimTreeEntry>& SimBranchEntries();
const std::vector<SimTreeEntry>& UsimBranchEntries();

class SimFileTree {
public:
    // The placeholder id of files the card itself locates (phonebook files).
    static constexpr const char* kUnfixedId = "4FXX";
    static constexpr const char* kCustomEntry = "Custom EF";

    // Builds the whole tree into sink: "Custom EF" (selected), then the SIM
    // and USIM branches. The first build creates the records; later builds
    // reuse them in order.
    void InitTree(SimTreeSink& sink);
    // Appends one entry; a file gets a new record on the first build, the
    // next record of the list on later builds (path and flag given now are
    // then not used).
    SimTreeSink::Node AddTreeItem(SimTreeSink& sink, SimTreeSink::Node parent, const std::string& text,
                                  const std::string& path, bool isFolder, bool pathFixed);
    void BuildSimTree(SimTreeSink& sink);
    void BuildUsimTree(SimTreeSink& sink);

    bool FirstOpening() const { return firstOpening_; }
    const std::vector<std::unique_ptr<SimFileItem>>& Records() const { return records_; }

private:
    void BuildBranch(SimTreeSink& sink, const char* top, const std::vector<SimTreeEntry>& entries);

    std::vector<std::unique_ptr<SimFileItem>> records_;
    bool firstOpening_ = true;
    size_t cursor_ = 0; // records handed out by a later build
};
