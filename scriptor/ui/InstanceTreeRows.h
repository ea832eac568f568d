#pragma once
// The rows of the instance tree list, built without a window from a copy of
// one message instance: nested structures, arrays (element counts from
// "numElements" fields, never beyond the declared dimension or the bytes
// present), unions (the member the engine's union selector tables choose,
// else the first), enumerations, pointers (what the instance's pointer
// buffers say) and plain values in hexadecimal, decimal or character form.
//
//   InstanceSnapshot copy;
//   if (TakeInstanceSnapshot(list, "m1", copy)) {          // under the list's mutex
//       InstanceRowBuilder rows(&db, &engine);
//       TreeListItem root = rows.Build(&copy, "m1", &type, copy.data);
//   }
//
// Rows refer to their bytes by offset into the copy's image, so nothing read
// later depends on the store: the instance may be replaced or deleted.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FieldFormat.h"
#include "MsgInstance.h"
#include "TargetTypeDB.h"

class LumbrixTran;
class MsgInstanceList;

// What the tree shows of an instance: its name, target image and pointer
// buffers, copied.
struct InstanceSnapshot {
    std::string name;
    std::string struct_name;
    std::vector<uint8_t> data;
    std::vector<PointerBuffer> target_ptrs;
};

// Copies the first instance of that name under the list's mutex; false
// when there is none.
bool TakeInstanceSnapshot(MsgInstanceList& list, const std::string& name, InstanceSnapshot& out);

// Display formats of a row.
enum TreeListFormat : int { kTreeHex = 0, kTreeDec = 1, kTreeChar = 2, kTreeFixed = 3 };

// One row and its children.
struct TreeListItem {
    std::string label;
    std::string value;
    // Offset of the row's bytes in the shown image; -1 for text rows.
    int32_t offset = -1;
    // The row's type record; absent for text rows.
    std::optional<FieldFormat> type;
    int format = kTreeFixed;
    int kind = 19;
    // Set for rows made from a type record (the combo opens on union rows).
    int editable = 0;
    int reserved = 0;
    int red = 0;
    // 1 the root, 2 every other row.
    int image = 2;
    // The union's definition (union rows).
    std::optional<DataFormat> unionDef;
    std::vector<TreeListItem> children;
};

class InstanceRowBuilder {
public:
    static constexpr const char* kNoDatabaseText = "InternalDB is invalid !";
    static constexpr const char* kTooShortText = "The len of local paramters is too small !";
    static constexpr const char* kNoTypeText = "The DataType of this message is not found !";

    // engine: the union selector tables (null: every union shows its first
    // member).
    InstanceRowBuilder(const TargetTypeDB* db, const LumbrixTran* engine) : db_(db), engine_(engine) {}

    // The rows of ShowInstance: the root labelled name, below it the type's
    // rows or one message row. instance: the pointer buffers (null: no
    // pointer rows).
    TreeListItem Build(const InstanceSnapshot* instance, const std::string& name, const FieldFormat* type,
                       const std::vector<uint8_t>& image);

    // Replaces the member row of a union row by the definition's member at
    // memberIndex; false when there is no such member.
    bool ChooseUnionMember(TreeListItem& unionRow, int memberIndex, const InstanceSnapshot* instance,
                           const std::vector<uint8_t>& image);

    // Display format of the rows: an item with children takes the format and
    // passes it on; a leaf with a type whose format is not fixed is
    // formatted again.
    static void FormatValues(TreeListItem& item, int format, const std::vector<uint8_t>& image);
    // Hex, Dec or Char for everything below the root.
    static void SetDisplayFormat(TreeListItem& root, int format, const std::vector<uint8_t>& image);
    // The value text of a plain value row in a format; empty when the bytes
    // cannot be read.
    static bool ValueText(const FieldFormat& type, const std::vector<uint8_t>& image, int32_t offset, int format,
                          std::string& out);

private:
    struct StructContext {
        const DataFormat* def = nullptr;
        int32_t offset = 0;
    };

    void AddField(TreeListItem& parent, const FieldFormat* type, int32_t offset, const std::string& name);
    void AddStruct(TreeListItem& parent, const FieldFormat& type, int32_t offset, const std::string& name);
    void AddUnion(TreeListItem& parent, const FieldFormat& type, int32_t offset, const std::string& name);
    void AddEnum(TreeListItem& parent, const FieldFormat& type, int32_t offset, const std::string& name);
    void AddArray(TreeListItem& parent, const FieldFormat& type, int32_t offset, const std::string& name);
    void AddPointer(TreeListItem& parent, const FieldFormat& type, const std::string& name);
    void AddValue(TreeListItem& parent, const FieldFormat& type, int32_t offset, const std::string& name);
    static TreeListItem& AddRow(TreeListItem& parent, const std::string& label, const std::string& value,
                                const FieldFormat* type, int32_t offset, int kind, int format);
    static void AddTextRow(TreeListItem& parent, const std::string& text, int red);
    // The value of a field of the current structure; false when absent or
    // unreadable.
    bool ContextValue(const FieldFormat& field, int64_t& value) const;
    const FieldFormat* ChosenUnionMember(const DataFormat& def, const std::string& unionField) const;

    const TargetTypeDB* db_;
    const LumbrixTran* engine_;
    const InstanceSnapshot* instance_ = nullptr;
    const std::vector<uint8_t>* image_ = nullptr;
    StructContext context_;
};
