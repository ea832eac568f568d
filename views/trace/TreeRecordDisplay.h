#pragma once
// What the decoded-message tree shows for one record: a primitive's local
// parameter and peer message (raw bytes, text lines or decoded by the
// message codec; database-dump indications; the single-GPD downlink packet
// indication with its bd entries and data buffers), a variable or memory
// report (with the codec's "[QLN]" variable request), a GPS sentence, clip
// and file blocks, a plain text, and the statistics element names.
//
// Every read of the record's bytes stays inside the lengths given; the peer
// buffer header is skipped only when it lies inside the peer message. The
// walk's node limit applies to every record. No window: the tree window
// (CTreeListCtrl) gives the expansion hook.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MessageTree.h"
#include "PsGpdBuffers.h"

class FieldFormat;
class LumbrixTran;
class MessageTreeWalk;
class TreeCodec;

// The record handed to the tree.
struct TreeRecordInfo {
    // 0 and 4 text, 1 primitive, 2 variable or memory, 3 GPS sentence, 6 clip
    // block, 7 file path and file block (5 shows nothing).
    int kind = 0;
    std::string name;
    const FieldFormat* type = nullptr;
    int32_t messageId = -1;
    const uint8_t* bytes1 = nullptr;
    int length1 = 0;
    const uint8_t* bytes2 = nullptr;
    int length2 = 0;
    int32_t tag1 = 0;
    int32_t tag2 = 0;
    int readOnly = 1;
};

inline constexpr char kInternalDbInvalid[] = "InternalDB is invalid !";
inline constexpr char kLocalTooShort[] = "The len of local paramters is too small (%d < %d)";
inline constexpr char kVariableTooShort[] = "The len of gv is too small (%d < %d)";
inline constexpr char kStructIdError[] = "NEW qln_unpack struct id error!";
inline constexpr char kFailedToUnpack[] = "Failed to unpack!";
inline constexpr char kNoPeerBufferHeader[] = "Error:Can't get the peerbuffer header length from peer_buff_struct!";
inline constexpr char kQlnUnpackError[] = "qln_unpack error!";
inline constexpr char kNoCodecLibrary[] = "No ruziru.dll!";

class TreeRecordDisplay {
public:
    TreeRecordDisplay(MessageTree& tree, MessageTreeWalk& walk, TreeCodec& codec);

    // The engine's databases and the special message ids (-1 when absent).
    void SetEngine(const LumbrixTran* engine);
    // Expands a node after it was filled (the window's ExpandNewNode).
    std::function<void(TreeNode node)> expandNode;
    // The application's codec library error text ("" when none).
    std::function<std::string()> libraryError;

    int peerDecodeMode = 0;
    // Target feature flags the statistics names look at.
    bool dbOnFcore = false;
    bool statisticsStringReplacing = false;

    void DisplayRecord(const TreeRecordInfo& info);
    // Stores the mode and shows the record again.
    void SetPeerDecodeMode(int mode);

    TreeNode ShowLocalParameter(TreeNode parent, const FieldFormat* type, const uint8_t* bytes, int length,
                                int32_t tag, bool readOnly);
    TreeNode ShowPeerMessage(TreeNode parent, const uint8_t* bytes, int length, int32_t messageId, int32_t tag,
                             bool readOnly);
    bool ShowGpdDescriptors(TreeNode node, const uint8_t* bytes, int length, bool readOnly);
    void AddAsciiLines(TreeNode node, const uint8_t* bytes, int length);
    // Adds a red note named name under the node's first child when that
    // child has children and none of them is named name (the GPD unions
    // "gpd" and "bd" whose shown member lacks the bd pointers).
    void EnsureChildNode(TreeNode node, const std::string& name);
    // A union's member chosen in the window: added under the union node with
    // the GPD bookkeeping of the record shown.
    void AddUnionMember(TreeNode unionNode, const FieldFormat& member, const uint8_t* data, int size,
                        bool readOnly);
    TreeNode ShowVariable(TreeNode parent, const std::string& name, const FieldFormat* type, const uint8_t* bytes,
                          int length, bool readOnly);
    TreeNode ShowBlock(TreeNode parent, const std::string& name, const uint8_t* bytes, int length);
    TreeNode ShowGpsSentence(TreeNode parent, const std::string& name, const std::string& sentence);
    void NameStatisticsElements(bool lastRoot);

    int32_t CurrentMessageId() const { return messageId_; }
    int32_t DbmeDumpId() const { return dbmeDumpId_; }
    bool GpdMode() const { return gpdMode_; }
    const PsGpdBuffers& Gpd() const { return gpd_; }
    // The data buffers of the last GPD indication as hex text.
    std::string DataBuffersText() const;

private:
    void Expand(TreeNode node);
    void AddBdEntries(TreeNode node, const std::string& text);
    void OnUnionFilled(TreeNode node);
    // The walk's hooks of the GPD display on (while a record is added) or off.
    void SetWalkHooks(bool on);
    void AddCodecStruct(TreeNode node, const std::string& name, const void* data, int size, bool readOnly);
    const FieldFormat& NamedStruct(const std::string& name, int size = 0);

    MessageTree& tree_;
    MessageTreeWalk& walk_;
    TreeCodec& codec_;
    const LumbrixTran* engine_ = nullptr;
    int32_t dbmeDumpId_ = -1;
    int32_t containerId_ = -1;
    int32_t gpdId_ = -1;
    // The record shown.
    int kind_ = -1;
    int32_t messageId_ = -1;
    int64_t variableHeader_ = -1;
    std::string variableName_;
    const uint8_t* variableBytes_ = nullptr;
    int variableLength_ = 0;
    int localLength_ = 0;
    int peerLength_ = 0;
    int32_t tag1_ = 0;
    int32_t tag2_ = 0;
    const FieldFormat* localType_ = nullptr;
    const uint8_t* localBytes_ = nullptr;
    const uint8_t* peerBytes_ = nullptr;
    std::string dbmeStructName_;
    int64_t dbmeStructId_ = -1;
    bool dbmePacked_ = false;
    bool gpdMode_ = false;
    bool inBd_ = false;
    PsGpdBuffers gpd_;
    std::vector<uint8_t> oldUnpackBuffer_;
};
