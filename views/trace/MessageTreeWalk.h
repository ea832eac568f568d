#pragma once
// The walk that turns a record's bytes into the nodes of a decoded-message
// tree: a field's type record decides the node (values, enumerations,
// structures with the codec's presence bits, unions by selector, arrays with
// their "numElements" counts, pointers into codec memory, hex dumps).
//
// A pointer field is followed only inside a result the codec library
// returned (AddCodecResult); a pointer value read from a record's bytes is
// never dereferenced, whatever it holds.
//
// The walk reads only inside the sizes it is given and never shows a window:
// what it cannot show becomes a red note node. Node creation is capped per
// record (MessageTreeLimits): where the walk stops a note says so, and an
// array longer than the element limit shows its first elements and a note.
//
// The tree window (CTreeListCtrl), the structure dumps and the text exports
// all walk through this class into a MessageTree.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MessageTree.h"

class DataFormat;
class EnumContent;
class FieldFormat;
class LumbrixTran;
class TargetTypeDB;
class TreeCodec;

struct MessageTreeLimits {
    // Nodes one record may create.
    int maxNodes = 20000;
    // Elements of one array shown (the rest summed up in a note).
    int maxArrayElements = 2048;
};

inline constexpr int kWholeBuffer = 2147483647;
inline constexpr char kInvalidEnum[] = "Invalid Enum";
inline constexpr char kMandatoryListError[] = "Temp Debug Message: Error in QLN DLL's mandatory list feature!";

class MessageTreeWalk {
public:
    explicit MessageTreeWalk(MessageTree& tree);

    // The databases and union tables of the engine (null: none); the walk
    // keeps the pointer.
    void SetEngine(const LumbrixTran* engine);
    void SetDatabases(const TargetTypeDB* mainDb, const TargetTypeDB* secondDb);
    void SetCodec(TreeCodec* codec) { codec_ = codec; }
    void SetLimits(const MessageTreeLimits& limits) { limits_ = limits; }
    const MessageTreeLimits& Limits() const { return limits_; }

    // The record being shown: the message id (-1: not a primitive) and the
    // ids of the two MPAL RR data messages, whose "unpack_message" is codec memory.
    int32_t currentMessageId = -1;
    int32_t mpalTransferDataId = -1;
    int32_t mpalDataId = -1;
    // 1: pointers below codec nodes see the whole given size.
    int peerDecodeMode = 0;
    // Codec layout of nodes added at the root.
    int rootCodecLayout = 0;
    // The trace text of an exception structure (trace id, parameter bytes).
    std::function<std::string(int32_t traceId, const uint8_t* param, int length)> composeTraceMessage;
    // Offered every inserted node while set (the GPD display's bookkeeping).
    std::function<void(TreeNode node, const std::string& text)> onInsert;
    // Offered every union node once its member was added, while set.
    std::function<void(TreeNode unionNode)> onUnionFilled;

    // Starts a record: the node count and the stop flag are reset.
    void BeginRecord();
    // True when the node limit stopped the walk.
    bool Stopped() const { return stopped_; }

    TreeNode AddField(TreeNode parent, const FieldFormat& type, const uint8_t* data, int size, bool readOnly,
                      const std::string& name = {});
    TreeNode AddStruct(TreeNode parent, const FieldFormat& type, const uint8_t* data, int size, bool readOnly,
                       const std::string& name = {});
    // A result the codec library returned (or the program's buffer it
    // filled): the structure and everything below it is codec memory, whose
    // pointer fields (under codec layout) are followed. Every other walk
    // shows pointer fields as numbers.
    TreeNode AddCodecResult(TreeNode parent, const FieldFormat& type, const uint8_t* data, int size, bool readOnly,
                            const std::string& name = {});
    TreeNode AddTextNode(TreeNode parent, const std::string& text, bool note);
    void AddHexDump(TreeNode parent, const uint8_t* bytes, int length);
    TreeNode InsertNode(const std::string& text, std::unique_ptr<TreeNodeData> data, TreeNode parent,
                        int image = kFieldNodeImage);
    // The six value texts; false when size is below the type's byte size.
    static bool BuildValueColumns(std::vector<std::string>& columns, const FieldFormat& type, const uint8_t* data,
                                  int size, const EnumContent* enumeration);

    // The database a lookup below this parent uses.
    const TargetTypeDB* DbFor(TreeNode parent) const;
    int CodecLayoutOf(TreeNode parent) const;
    // 1 when a node added below this parent lies in codec memory.
    int CodecMemoryOf(TreeNode parent) const;

private:
    struct StructContext {
        const DataFormat* def = nullptr;
        const uint8_t* data = nullptr;
        int size = 0;
    };
    struct Presence;

    TreeNode AddValue(TreeNode parent, const FieldFormat& type, const uint8_t* data, int size,
                      const std::string& name);
    TreeNode AddEnum(TreeNode parent, const FieldFormat& type, const uint8_t* data, int size, bool readOnly,
                     const std::string& name);
    TreeNode AddUnion(TreeNode parent, const FieldFormat& type, const uint8_t* data, int size, bool readOnly,
                      const std::string& name);
    TreeNode AddArray(TreeNode parent, const FieldFormat& type, const uint8_t* data, int size, bool readOnly,
                      const std::string& name);
    TreeNode AddCodecPointer(TreeNode parent, const FieldFormat& type, const uint8_t* data, int size,
                             bool readOnly, const std::string& name);
    void WalkFields(TreeNode node, const DataFormat& def, const uint8_t* data, int size, bool readOnly);
    // The count field of an array or pointer in the structure context: 1 found
    // (count set), 0 none, -1 outside the context's bytes.
    int ContextCount(const std::string& fieldName, int64_t& count) const;

    MessageTree& tree_;
    const LumbrixTran* engine_ = nullptr;
    const TargetTypeDB* mainDb_ = nullptr;
    const TargetTypeDB* secondDb_ = nullptr;
    TreeCodec* codec_ = nullptr;
    MessageTreeLimits limits_;
    StructContext context_;
    int created_ = 0;
    bool stopped_ = false;
    // Set while AddCodecResult adds its structure.
    bool inCodecResult_ = false;
};
