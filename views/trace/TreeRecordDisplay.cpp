/*
 * Turns one trace record into tree nodes. DisplayRecord clears the tree and picks a Show method by
 * the record's kind; that method inserts a root and has the walk add fields, codec results, hex
 * dumps or notes below it. Message and variable records are kept as pointers so that
 * SetPeerDecodeMode can draw them again, and nodes point into the record, the codec's results or
 * buffers held here, so those bytes must outlive the nodes. During a walk, hooks lead back into
 * this class to hang packet descriptors under their pointer fields. Without an engine from
 * SetEngine, records get little more than notes or dumps.
 */
#include "TreeRecordDisplay.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "FieldFormat.h"
#include "GpsReceiver.h"
#include "LumbrixTran.h"
#include "MessageStructureDump.h"
#include "MessageTreeExport.h"
#include "MessageTreeWalk.h"
#include "TargetTypeDB.h"
#include "TreeCodec.h"
#include "TypedValue.h"

namespace {

// One number zeroes the buffer, limits the old unpack call and bounds the walk over its result, so
// the three stay equal.
constexpr int kOldUnpackBufferSize = 40000;

// A zero tag gives an empty column. Others print as eight hex digits, so 26 becomes "0x0000001A";
// the cast prints a negative tag by its bit pattern.
std::string TagText(int32_t tag) {
    if (tag == 0)
        return {};
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", static_cast<unsigned>(tag));
    return b;
}

// The format must take exactly two ints, in the order a, b.
std::string Formatted(const char* format, int a, int b) {
    std::string s;
    AppendFormat(s, format, a, b);
    return s;
}

} // namespace

// TreeCodec cannot be copied, so codec_ refers to the caller's object, which has to live at least
// as long as this one.
TreeRecordDisplay::TreeRecordDisplay(MessageTree& tree, MessageTreeWalk& walk, TreeCodec& codec)
    : tree_(tree), walk_(walk), codec_(codec) {}

// The ids start at -1 and their users test for >= 0 first, so without an engine the special
// handling of these three messages stays off.
void TreeRecordDisplay::SetEngine(const LumbrixTran* engine) {
    engine_ = engine;
    dbmeDumpId_ = containerId_ = gpdId_ = -1;
    if (!engine)
        return;
    const EnumTable& enums = engine->primaryDb.Enums();
    enums.FindValue("MSG_ID_DBME_DUMP_IND", dbmeDumpId_);
    enums.FindValue("MSG_ID_CPHY_MSG_CONTAINER_REQ", containerId_);
    enums.FindValue("MSG_ID_TST_R8_DL_PKT_SINGLE_GPD_IND", gpdId_);
}

void TreeRecordDisplay::Expand(TreeNode node) {
    if (expandNode && node != kNoNode)
        expandNode(node);
}

// Makes a descriptor for a structure known by name alone, the name serving as both type and field
// name. The local f ends here, so the tree has to own the record that the returned reference and
// the nodes use.
const FieldFormat& TreeRecordDisplay::NamedStruct(const std::string& name, int size) {
    FieldFormat f;
    f.flags = FieldFormat::kStruct;
    f.typeName = f.fieldName = name;
    f.byteSize = size;
    return *tree_.Own(f);
}

// Meant for memory the codec library returned or filled, where pointer fields may be followed.
// Bytes of a record go through walk_.AddField instead, which keeps their pointers as plain
// numbers.
void TreeRecordDisplay::AddCodecStruct(TreeNode node, const std::string& name, const void* data, int size,
                                       bool readOnly) {
    walk_.AddCodecResult(node, NamedStruct(name), static_cast<const uint8_t*>(data), size, readOnly);
}

// Each call starts from an empty tree and fresh per-record state. The byte pointers of kinds 1 and
// 2 are stored, not copied, so the caller's record must stay valid while the mode can still be
// switched.
void TreeRecordDisplay::DisplayRecord(const TreeRecordInfo& info) {
    tree_.ResetContent();
    walk_.BeginRecord();
    kind_ = info.kind;
    walk_.peerDecodeMode = peerDecodeMode;
    messageId_ = -1;
    // -1 marks that there is no variable to redraw; SetPeerDecodeMode tests for it.
    variableHeader_ = -1;
    // Cleared before the walk, or the insert hook would hang an earlier message's descriptors
    // under this record's fields.
    gpdMode_ = false;
    SetWalkHooks(true);
    const bool readOnly = info.readOnly != 0;
    switch (info.kind) {
    case 0:
    case 4:
        walk_.InsertNode(info.name, nullptr, kNoNode, info.kind);
        break;
    // Both halves of the message are stored before drawing because SetPeerDecodeMode rebuilds the
    // tree from these members.
    case 1: {
        messageId_ = info.messageId;
        walk_.currentMessageId = info.messageId;
        localBytes_ = info.bytes1;
        localLength_ = info.length1;
        localType_ = info.type;
        peerBytes_ = info.bytes2;
        peerLength_ = info.length2;
        tag1_ = info.tag1;
        tag2_ = info.tag2;
        // A name left from an earlier dump would send an ordinary peer message into the dump
        // branch of ShowPeerMessage.
        dbmeStructName_.clear();
        dbmeStructId_ = -1;
        dbmePacked_ = false;
        // The local parameter of a dump tells which structure the peer message holds and whether
        // it is packed, so it is read before ShowPeerMessage runs.
        if (dbmeDumpId_ >= 0 && info.messageId == dbmeDumpId_ && info.bytes1 && engine_) {
            if (const DataFormat* dump = engine_->primaryDb.FindStruct("dbme_dump_ind_struct", true)) {
                // Reads a field only when it lies wholly inside the local bytes: one at offset 4
                // with 2 bytes needs a length of at least 6. On failure value keeps its start
                // value of 0.
                auto read = [&](const char* field, int64_t& value) {
                    const FieldFormat* f = dump->FindField(field);
                    TypedValue v;
                    if (!f || f->offset < 0 || f->offset + f->byteSize > info.length1 ||
                        !GetFieldValue(*f, info.bytes1 + f->offset, static_cast<size_t>(info.length1 - f->offset), v))
                        return false;
                    value = v.ToInt64();
                    return true;
                };
                int64_t id = 0, packed = 0;
                if (read("db_struct_id", id)) {
                    dbmeStructId_ = id;
                    dbmeStructName_ = GetDbmeStructName(engine_->primaryDb, static_cast<int32_t>(id));
                }
                // Only the low byte decides: 0x0101 counts as packed, 0x0100 does not.
                if (read("is_db_packed", packed) && (packed & 0xFF) != 0)
                    dbmePacked_ = true;
            }
        }
        ShowLocalParameter(kNoNode, info.type, info.bytes1, info.length1, info.tag1, readOnly);
        ShowPeerMessage(kNoNode, info.bytes2, info.length2, info.messageId, info.tag2, readOnly);
        break;
    }
    case 2:
        variableHeader_ = info.tag1;
        variableName_ = info.name;
        variableBytes_ = info.bytes1;
        variableLength_ = info.length1;
        ShowVariable(kNoNode, info.name, info.type, info.bytes1, info.length1, readOnly);
        break;
    case 3:
        // The text ends at the first zero byte or at length1, whichever comes first, so the record
        // needs no terminator. A negative length counts as 0 and null bytes give an empty
        // sentence.
        ShowGpsSentence(kNoNode, info.name,
                        info.bytes1 ? std::string(reinterpret_cast<const char*>(info.bytes1),
                                                  strnlen(reinterpret_cast<const char*>(info.bytes1),
                                                          static_cast<size_t>(std::max(info.length1, 0))))
                                    : std::string());
        break;
    case 6:
        ShowBlock(kNoNode, "Clip Block", info.bytes1, info.length1);
        break;
    case 7:
        ShowBlock(kNoNode, "File Path", info.bytes1, info.length1);
        ShowBlock(kNoNode, "File Block", info.bytes2, info.length2);
        break;
    // Other kinds leave the tree empty.
    default:
        break;
    }
    // The hooks are live only while a record is drawn; AddUnionMember switches them on again for
    // its own insertion.
    SetWalkHooks(false);
}

// Chooses by what is available: a note without an engine, "NULL" without bytes, the typed or
// unpacked structure when the type has a size, and a hex dump otherwise.
TreeNode TreeRecordDisplay::ShowLocalParameter(TreeNode parent, const FieldFormat* type, const uint8_t* bytes,
                                               int length, int32_t tag, bool readOnly) {
    auto d = std::make_unique<TreeNodeData>();
    d->columns.push_back(TagText(tag));
    d->data = bytes;
    d->size = length;
    d->type = type;
    const TreeNode node = walk_.InsertNode("Local Parameter", std::move(d), parent, 1);
    if (!engine_) {
        walk_.AddTextNode(node, kInternalDbInvalid, true);
    } else if (length <= 0 || !bytes) {
        walk_.AddTextNode(node, "NULL", false);
    } else if (type && type->byteSize > 0) {
        // A short record, say 6 bytes for an 8-byte type, gets a note with both numbers. Its
        // fields are still walked within the 6 bytes, except in mode 1, where a hex dump replaces
        // them and the codec is not called.
        const bool tooShort = length < type->byteSize;
        if (tooShort)
            walk_.AddTextNode(node, Formatted(kLocalTooShort, length, type->byteSize), true);
        // Mode 1 asks for codec unpacking; the other modes show the local parameter in its
        // recorded layout.
        if (peerDecodeMode != 1) {
            walk_.AddField(node, *type, bytes, length, readOnly);
        } else if (tooShort) {
            walk_.AddHexDump(node, bytes, length);
        } else {
            uint16_t id = 0;
            const void* result = nullptr;
            // The container request is repacked here rather than unpacked by the library. The
            // result goes into the buffer codec_ owns because the nodes keep pointers into it
            // after this method returns; a local vector would leave them dangling.
            if (containerId_ >= 0 && messageId_ == containerId_) {
                // The same repack as the text export and the list views.
                std::vector<uint8_t>& work = codec_.ContainerBuffer();
                work = RepackContainerRequest(engine_->primaryDb, bytes, length);
                if (work.empty())
                    walk_.AddTextNode(node, kNoContainerStruct, true);
                else // built from the record's bytes: its pointer fields are numbers
                    walk_.AddField(node, NamedStruct(kContainerUnpacked), work.data(),
                                   static_cast<int>(work.size()), readOnly);
            } else if (codec_.Slots().newInterface &&
                       codec_.UnpackLocal(static_cast<uint32_t>(messageId_), bytes, length, id, result)) {
                // The library gives back a structure id, which has to resolve to a name before the
                // result can be described. An unknown id ends with a note.
                int layout = 0;
                const std::string name = ResolveCodecStructName(engine_->primaryDb, id, layout);
                if (name.empty()) {
                    walk_.AddTextNode(node, kStructIdError, true);
                    return node;
                }
                AddCodecStruct(node, name, result, kWholeBuffer, readOnly);
            } else {
                // Without the new interface, or when the library refuses the bytes, the record's
                // own layout is shown.
                walk_.AddField(node, *type, bytes, length, readOnly);
            }
        }
    } else {
        walk_.AddHexDump(node, bytes, length);
    }
    Expand(node);
    return node;
}

// Tries the special messages first, then the decode mode: packet descriptors, database dump, hex
// (0), ASCII (2), and for other modes the codec through its new or old interface. The node starts
// with codec layout 1, and branches that learn otherwise correct it.
TreeNode TreeRecordDisplay::ShowPeerMessage(TreeNode parent, const uint8_t* bytes, int length, int32_t messageId,
                                            int32_t tag, bool readOnly) {
    auto d = std::make_unique<TreeNodeData>();
    d->columns.push_back(TagText(tag));
    d->data = length > 0 ? bytes : nullptr;
    d->size = length;
    d->codecLayout = 1;
    const TreeNode node = walk_.InsertNode("Peer Message", std::move(d), parent, 1);
    // From here on a null pointer stands for an empty message, whatever the caller passed.
    if (length <= 0)
        bytes = nullptr;
    // Comes before the mode tests, so these descriptors appear in each decode mode. When the bytes
    // do not parse, false lets the message go on as an ordinary one.
    if (gpdId_ >= 0 && messageId == gpdId_ && ShowGpdDescriptors(node, bytes, length, readOnly))
        return node;
    // The peer buffer header: its size plus free_header_space, inside the message.
    auto headerLength = [&](int& header) {
        const DataFormat* def = engine_ ? engine_->primaryDb.FindStruct("peer_buff_struct", true) : nullptr;
        if (!def) {
            walk_.AddTextNode(node, kNoPeerBufferHeader, true);
            Expand(node);
            return false;
        }
        // Stays 0 when the header structure has no such field, and the header is then just the
        // structure's size.
        int64_t free = 0;
        if (const FieldFormat* f = def->FindField("free_header_space")) {
            TypedValue v;
            if (!bytes || f->offset < 0 || f->offset + f->byteSize > length ||
                !GetFieldValue(*f, bytes + f->offset, static_cast<size_t>(length - f->offset), v))
                return false;
            free = v.ToInt64();
        }
        // With an 8-byte structure and 4 free bytes the header is 12: a 100-byte message leaves 88
        // bytes of payload, while a 10-byte message is refused.
        const int64_t h = def->byteSize + free;
        if (h < 0 || h > length)
            return false; // a header beyond the message shows nothing of it
        header = static_cast<int>(h);
        return true;
    };
    // A dump is shown by its structure in each decode mode, since this branch returns before the
    // mode is looked at.
    if (!dbmeStructName_.empty()) {
        if (dbmePacked_) {
            const void* result = nullptr;
            // The result has three outcomes: positive shows the structure, 0 falls back to a hex
            // dump, and negative gives a note. No loaded module counts as -1 too.
            const int unpacked = dbmeStructId_ >= 0 && codec_.Module()
                                     ? codec_.UnpackPeerDb(static_cast<uint32_t>(dbmeStructId_), bytes, length, result)
                                     : -1;
            if (unpacked > 0) {
                AddCodecStruct(node, dbmeStructName_, result, kWholeBuffer, readOnly);
            } else if (unpacked == 0) {
                walk_.AddHexDump(node, bytes, length);
                Expand(node);
            } else {
                walk_.AddTextNode(node, kFailedToUnpack, true);
            }
            return node;
        }
        int header = 0;
        if (!headerLength(header))
            return node;
        // May be 0, as a header that fills the message is accepted; the walk then gets null rather
        // than a pointer past the end.
        const int remaining = length - header;
        // The dump lies in the record's bytes: walked within them, its
        // pointer fields shown as numbers, never followed.
        walk_.AddField(node, NamedStruct(dbmeStructName_), remaining > 0 ? bytes + header : nullptr, remaining,
                       readOnly);
        return node;
    }
    if (peerDecodeMode == 0) {
        walk_.AddHexDump(node, bytes, length);
        Expand(node);
        return node;
    }
    if (peerDecodeMode == 2) {
        AddAsciiLines(node, bytes, length);
        Expand(node);
        return node;
    }
    // The libraryError callback, when set, replaces the global error text. An empty text from
    // either becomes the standard note.
    if (!codec_.Module()) {
        const std::string error = libraryError ? libraryError() : GetRuzIruError();
        walk_.AddTextNode(node, error.empty() ? kNoCodecLibrary : error, true);
        return node;
    }
    const CodecSlots& s = codec_.Slots();
    if (s.newInterface) {
        uint16_t id = 0;
        // The result belongs to codec_ and is given back before the next peer unpack, while the
        // nodes point into it. The tree must therefore be cleared before another message is
        // unpacked, as DisplayRecord and SetPeerDecodeMode do.
        const void* result = nullptr;
        if (!codec_.UnpackPeer(static_cast<uint32_t>(messageId), bytes, length, id, result)) {
            walk_.AddHexDump(node, bytes, length);
            Expand(node);
            return node;
        }
        int layout = 0;
        const std::string name = engine_ ? ResolveCodecStructName(engine_->primaryDb, id, layout) : std::string();
        if (name.empty()) {
            walk_.AddTextNode(node, kStructIdError, true);
            return node;
        }
        // Replaces the preset 1, because the id may name a structure that is not in the codec's
        // own layout.
        tree_.Data(node)->codecLayout = layout;
        AddCodecStruct(node, name, result, kWholeBuffer, readOnly);
        Expand(node);
        return node;
    }
    // The old interface, reached from here on, needs at least one byte and works on the payload
    // behind the peer buffer header.
    if (length < 1) {
        Expand(node);
        return node;
    }
    int header = 0;
    if (!headerLength(header))
        return node;
    const int remaining = length - header;
    if (remaining < 1 || !s.findStructureId || !s.getStructureName || !s.unpack) {
        Expand(node);
        return node;
    }
    const uint8_t* after = bytes + header;
    // The old entry points are called directly, not through codec_, so the lock is taken here. It
    // stays held during the walk as well, which works because the mutex is recursive.
    std::lock_guard guard(CodecCallMutex());
    // The library takes lengths in bits: 88 payload bytes are passed as 704.
    const qln_struct_id id =
        s.findStructureId(static_cast<uint32_t>(messageId), after, static_cast<uint32_t>(remaining) * 8);
    // The dump of an unknown structure starts behind the header, unlike the whole-message dump of
    // the new interface.
    if (id == QLN_UNKNOWN_STRUCT_ID) {
        walk_.AddHexDump(node, after, remaining);
        Expand(node);
        return node;
    }
    const char* name = s.getStructureName(id);
    if (!name)
        return node;
    // Zeroed for each message, so that bytes the unpack does not write cannot show values of the
    // one before. It is a member because the nodes point into it.
    oldUnpackBuffer_.assign(kOldUnpackBufferSize, 0);
    if (s.unpack(id, oldUnpackBuffer_.data(), kOldUnpackBufferSize, after, static_cast<uint32_t>(remaining) * 8) ==
        -1) {
        walk_.AddTextNode(node, kQlnUnpackError, true);
        return node;
    }
    // The unpacked structure lies in the program's own buffer.
    AddCodecStruct(node, name, oldUnpackBuffer_.data(), kOldUnpackBufferSize, readOnly);
    Expand(node);
    return node;
}

// Returns false before touching the node when there are fewer than 8 bytes or parsing fails, so
// the caller can still show the message another way. On success gpd_ keeps the spans for the hooks
// and for DataBuffersText.
bool TreeRecordDisplay::ShowGpdDescriptors(TreeNode node, const uint8_t* bytes, int length, bool readOnly) {
    if (!bytes || length < 8 || !ParsePsGpdBuffers(bytes, static_cast<size_t>(length), gpd_))
        return false;
    // The descriptors are walked as recorded bytes, not as a codec result, so the preset layout 1
    // is taken back.
    tree_.Data(node)->codecLayout = 0;
    // Must be set before AddField: the hooks fire during that walk and do nothing while this is
    // false.
    gpdMode_ = true;
    walk_.AddField(node, NamedStruct("umts_dl_gpd"), gpd_.header.bytes, static_cast<int>(gpd_.header.length),
                   readOnly);
    Expand(node);
    return true;
}

// Runs for each node inserted while the hooks are on. The descriptor list goes under
// "first_bd_addr", and the bytes a descriptor refers to go under its "data_buffer_ptr".
void TreeRecordDisplay::AddBdEntries(TreeNode node, const std::string& text) {
    if (!gpdMode_)
        return;
    if (text == "first_bd_addr" && !inBd_) {
        // Adding the entries fires this same hook for their fields; the flag keeps a nested
        // "first_bd_addr" from starting the list again.
        inBd_ = true;
        // The label "umts_dl_bd[i]" is read back by the sscanf below, so the two texts must keep
        // the same form.
        for (size_t i = 0; i < gpd_.descriptors.size(); ++i)
            walk_.AddField(node, NamedStruct("umts_dl_bd"), gpd_.descriptors[i].bytes,
                           static_cast<int>(gpd_.descriptors[i].length), true,
                           "umts_dl_bd[" + std::to_string(i) + "]");
        inBd_ = false;
    } else if (text == "data_buffer_ptr") {
        // The bd entry the pointer belongs to (its nearest "umts_dl_bd[i]" ancestor).
        int index = -1;
        // Climbs at most three ancestors. Under "umts_dl_bd[2]" the scan sets index to 2, the loop
        // stops, and data[2] is dumped; an ancestor that does not match puts it back to -1.
        TreeNode up = tree_.Parent(node);
        for (int i = 0; i < 3 && up != kNoNode && index < 0; ++i, up = tree_.Parent(up))
            if (std::sscanf(tree_.Text(up).c_str(), "umts_dl_bd[%d]", &index) != 1)
                index = -1;
        // A descriptor with no matching data buffer gets no dump.
        if (index >= 0 && static_cast<size_t>(index) < gpd_.data.size())
            walk_.AddHexDump(node, gpd_.data[static_cast<size_t>(index)].bytes,
                             static_cast<int>(gpd_.data[static_cast<size_t>(index)].length));
    }
}

// The lambdas capture this, so clearing them also keeps the walk from calling into this object
// between displays.
void TreeRecordDisplay::SetWalkHooks(bool on) {
    if (on) {
        walk_.onInsert = [this](TreeNode node, const std::string& text) { AddBdEntries(node, text); };
        walk_.onUnionFilled = [this](TreeNode node) { OnUnionFilled(node); };
    } else {
        walk_.onInsert = nullptr;
        walk_.onUnionFilled = nullptr;
    }
}

// Handles the case where the member shown for a union has no pointer field of its own, so that the
// descriptors still get a place to hang.
void TreeRecordDisplay::OnUnionFilled(TreeNode node) {
    if (!gpdMode_)
        return;
    const std::string& text = tree_.Text(node);
    if (text == "gpd")
        EnsureChildNode(node, "first_bd_addr");
    else if (text == "bd")
        EnsureChildNode(node, "data_buffer_ptr");
}

// Looks at the direct children of the node's first child, the member on show. A member without
// children is left alone, and an existing field of that name prevents a second one.
void TreeRecordDisplay::EnsureChildNode(TreeNode node, const std::string& name) {
    const TreeNode first = tree_.FirstChild(node);
    if (first == kNoNode)
        return;
    const std::vector<TreeNode>& children = tree_.Children(first);
    if (children.empty())
        return;
    for (TreeNode child : children)
        if (tree_.Text(child) == name)
            return;
    // The note's insertion runs AddBdEntries under it.
    walk_.AddTextNode(first, name, true);
}

// Adds a chosen union member after the record was drawn, when the hooks are off. They are on just
// for this insertion, so the new fields get their descriptors as in a full display.
void TreeRecordDisplay::AddUnionMember(TreeNode unionNode, const FieldFormat& member, const uint8_t* data, int size,
                                       bool readOnly) {
    SetWalkHooks(true);
    walk_.AddField(unionNode, member, data, size, readOnly);
    OnUnionFilled(unionNode);
    SetWalkHooks(false);
}

// Copies the spans of the last parsed descriptors into byte vectors, the form GetDataBuffersText
// is given.
std::string TreeRecordDisplay::DataBuffersText() const {
    std::vector<std::vector<uint8_t>> buffers;
    for (const PsGpdSpan& span : gpd_.data)
        buffers.emplace_back(span.bytes, span.bytes + span.length);
    return GetDataBuffersText(buffers);
}

void TreeRecordDisplay::AddAsciiLines(TreeNode node, const uint8_t* bytes, int length) {
    if (!bytes)
        return;
    std::string lines;
    MessageStructureDump::WriteAsciiDump(lines, bytes, length, true);
    size_t at = 0;
    while (at < lines.size()) {
        const size_t end = lines.find("\r\n", at);
        auto d = std::make_unique<TreeNodeData>();
        // Six entries match the value columns; index 3 is kColAscii, so the line appears under the
        // ASCII header.
        d->columns = {"", "", "", lines.substr(at, end - at), "", ""};
        d->kind = kNodeText;
        d->codecLayout = 1;
        walk_.InsertNode("", std::move(d), node);
        at = end + 2;
    }
}

// Stores the mode here and in the walk, then redraws message and variable records from the saved
// pointers. The redraw is read-only; other kinds do not depend on the mode and stay as they are.
void TreeRecordDisplay::SetPeerDecodeMode(int mode) {
    peerDecodeMode = mode;
    walk_.peerDecodeMode = mode;
    if (kind_ == 2) {
        if (variableHeader_ == -1)
            return;
        tree_.ResetContent();
        walk_.BeginRecord();
        ShowVariable(kNoNode, variableName_, nullptr, variableBytes_, variableLength_, true);
        return;
    }
    if (kind_ != 1)
        return;
    // Clearing comes first because the unpack calls below give back the results the old nodes
    // point into.
    tree_.ResetContent();
    walk_.BeginRecord();
    SetWalkHooks(true);
    ShowLocalParameter(kNoNode, localType_, localBytes_, localLength_, tag1_, true);
    ShowPeerMessage(kNoNode, peerBytes_, peerLength_, messageId_, tag2_, true);
    SetWalkHooks(false);
}

TreeNode TreeRecordDisplay::ShowVariable(TreeNode parent, const std::string& name, const FieldFormat* type,
                                         const uint8_t* bytes, int length, bool readOnly) {
    // Taken only for a variable without a sized type whose name begins with "[QLN]"; rfind from
    // position 0 matches at the start alone. It also needs the new interface and mode 1.
    const bool codecVariable = engine_ && length > 0 && bytes && !(type && type->byteSize > 0) &&
                               name.rfind("[QLN]", 0) == 0 && codec_.Slots().newInterface && peerDecodeMode == 1;
    // A "[QLN]" variable's root carries the codec layout of its result (a
    // record without columns).
    std::unique_ptr<TreeNodeData> root;
    if (codecVariable) {
        root = std::make_unique<TreeNodeData>();
        root->kind = kNodeText;
    }
    const TreeNode node = walk_.InsertNode("Variable: " + name, std::move(root), parent, 2);
    if (!engine_) {
        walk_.AddTextNode(node, kInternalDbInvalid, true);
    } else if (length <= 0 || !bytes) {
        walk_.AddTextNode(node, "NULL", false);
    } else if (type && type->byteSize > 0) {
        // Unlike a local parameter, a variable that is too short gets the note alone and no
        // fields.
        if (length < type->byteSize)
            walk_.AddTextNode(node, Formatted(kVariableTooShort, length, type->byteSize), true);
        else
            walk_.AddField(node, *type, bytes, length, readOnly);
    } else if (codecVariable) {
        // Wraps the variable as a peer message with a fixed id so that the ordinary unpack call
        // can decode it. The request may end with this block, since the nodes are built on the
        // result codec_ holds. The length -1 picks the call without a length.
        const std::vector<uint8_t> request =
            BuildCodecVariableRequest(static_cast<uint32_t>(variableHeader_), name, bytes, length);
        uint16_t id = 0;
        const void* result = nullptr;
        if (codec_.UnpackPeer(kCodecVariableMessageId, request.data(), -1, id, result)) {
            int layout = 0;
            const std::string structName = ResolveCodecStructName(engine_->primaryDb, id, layout);
            if (structName.empty()) {
                walk_.AddTextNode(node, kStructIdError, true);
                return node;
            }
            if (TreeNodeData* d = tree_.Data(node))
                d->codecLayout = layout;
            AddCodecStruct(node, structName, result, kWholeBuffer, readOnly);
        } else {
            walk_.AddHexDump(node, bytes, length);
        }
    } else {
        walk_.AddHexDump(node, bytes, length);
    }
    Expand(node);
    return node;
}

// Shows raw bytes with no type; an empty or null block reads "NULL".
TreeNode TreeRecordDisplay::ShowBlock(TreeNode parent, const std::string& name, const uint8_t* bytes, int length) {
    const TreeNode node = walk_.InsertNode(name, nullptr, parent, 2);
    if (!engine_)
        walk_.AddTextNode(node, kInternalDbInvalid, true);
    else if (length > 0 && bytes)
        walk_.AddHexDump(node, bytes, length);
    else
        walk_.AddTextNode(node, "NULL", false);
    Expand(node);
    return node;
}

// Makes two sibling nodes, the decoded lines and the raw sentence. Only the first is expanded and
// returned.
TreeNode TreeRecordDisplay::ShowGpsSentence(TreeNode parent, const std::string& name, const std::string& sentence) {
    const TreeNode node = walk_.InsertNode("GPS: " + name, nullptr, parent, 3);
    std::vector<std::string> lines;
    FormatNmeaSentence(sentence, lines);
    for (const std::string& line : lines)
        walk_.AddTextNode(node, line, true);
    const TreeNode message = walk_.InsertNode("Message", nullptr, parent, 3);
    walk_.AddTextNode(message, sentence, true);
    Expand(node);
    return node;
}

// Gives elements of statistics arrays readable names in place of their inserted texts. It works on
// the finished tree and finds nodes by text, so it must run after the record is drawn; what it
// cannot find stays unchanged.
void TreeRecordDisplay::NameStatisticsElements(bool lastRoot) {
    const std::vector<TreeNode>& roots = tree_.Children(kNoNode);
    if (roots.empty() || !engine_)
        return;
    const TreeNode start = lastRoot ? roots.back() : roots.front();
    // Follows first children only, from the chosen root downwards, so a node that is a later
    // sibling is not found.
    auto find = [&](const std::string& text) {
        for (TreeNode n = start; n != kNoNode; n = tree_.FirstChild(n))
            if (tree_.Text(n) == text)
                return n;
        return kNoNode;
    };
    // Names go by position, not by enumerator value: with 5 elements and 3 enumerators the first
    // three are renamed. False means the enumeration is missing.
    auto nameBy = [&](TreeNode array, const char* enumName) {
        const EnumContent* e = engine_->primaryDb.FindEnum(enumName);
        if (!e)
            return false;
        const std::vector<TreeNode> children = tree_.Children(array);
        for (size_t i = 0; i < children.size() && i < e->enumerators.size(); ++i)
            tree_.SetText(children[i], e->enumerators[i].name);
        return true;
    };
    const TreeNode status = find(dbOnFcore ? "sys_stat_status" : "stack_stats_status");
    if (status != kNoNode && tree_.Parent(status) != kNoNode) {
        const TreeNode p = tree_.Parent(status);
        // Handler names come from the structure right after the status node's parent: its first
        // child holds the count, and the next one the name table.
        std::vector<std::string> handlers;
        const TreeNode next = tree_.NextSibling(p);
        if (next != kNoNode && tree_.Text(next) == "hisr_name_struct") {
            const TreeNode c = tree_.FirstChild(next);
            const TreeNodeData* cd = c != kNoNode ? tree_.Data(c) : nullptr;
            // The count is read as a signed byte, so 0xFF becomes -1 and yields no names.
            const int count = cd && cd->data && cd->size > 0 ? static_cast<int8_t>(cd->data[0]) : 0;
            const TreeNode names = c != kNoNode ? tree_.NextSibling(c) : kNoNode;
            const TreeNode first = names != kNoNode && tree_.Text(names) == "HISR_Name" ? tree_.FirstChild(names)
                                                                                       : kNoNode;
            const TreeNodeData* nd = first != kNoNode ? tree_.Data(first) : nullptr;
            // Each name takes 8 bytes and must fit whole: 20 available bytes give at most two.
            // strnlen also accepts a name that fills its 8 bytes without a terminator.
            for (int i = 0; nd && nd->data && i < count && (i + 1) * 8 <= nd->size; ++i) {
                const auto* chars = reinterpret_cast<const char*>(nd->data + i * 8);
                handlers.emplace_back(chars, strnlen(chars, 8));
            }
        }
        // The arrays to rename are siblings of the status node, picked by a part of their text.
        for (TreeNode a : tree_.Children(p)) {
            const TreeNodeData* ad = tree_.Data(a);
            if (!ad || ad->kind != kNodeArray)
                continue;
            const std::string& text = tree_.Text(a);
            const char* enumName = nullptr;
            if (dbOnFcore) {
                if (text.find("thread_stack_used") != std::string::npos)
                    enumName = "task_indx_type";
            } else if (text.find("max_task") != std::string::npos) {
                enumName = "task_indx_type";
            } else if (text.find("max_ctrl") != std::string::npos) {
                enumName = "ctrl_num_buff_pool_size";
            } else if (text.find("max_tst") != std::string::npos) {
                enumName = "tst_buff_pool_size";
            }
            // If the enumeration is missing, the array still gets the handler test below.
            if (enumName && nameBy(a, enumName))
                continue;
            if (text.find("max_hisr") != std::string::npos && !handlers.empty()) {
                const std::vector<TreeNode> children = tree_.Children(a);
                // An empty handler name leaves the element's text as it was.
                for (size_t i = 0; i < children.size() && i < handlers.size(); ++i)
                    if (!handlers[i].empty())
                        tree_.SetText(children[i], handlers[i]);
            }
        }
    }
    // Independent of the status node above: this array is renamed only when the option is on.
    if (statisticsStringReplacing) {
        const TreeNode flc = find("flc_statistics");
        const TreeNodeData* fd = flc != kNoNode ? tree_.Data(flc) : nullptr;
        if (fd && fd->kind == kNodeArray)
            nameBy(flc, "flc2_pool_id_enum");
    }
}
