#pragma once
// The store of message instances: an ordered list that owns its instances,
// guarded by one recursive mutex, with the operations the instance commands,
// the value parser, the message waits and the instance dialogs use. Lookups
// by name take the first instance in list order whose name equals exactly.
//
// Texts an operation produces for the running command are appended to the
// out string the caller passes (the command appends it to the interpreter
// result).
//
// Threads: every operation takes the list mutex for its whole run (the Tcl
// thread, the message-wait thread and the dialogs share a list); nested
// operations of the same thread take it again. It is the last of Scriptor's
// lock order (TclWaitLock, the wait list's lock, this mutex).
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "InstanceCodec.h"
#include "MsgInstance.h"
#include "ScriptorLockRanks.h"

class DataFormat;
class LumbrixTran;
class TargetTypeDB;

// The two databases an instance is laid out by, and the engine whose typed
// copy compares local parameters.
struct InstanceDatabases {
    const TargetTypeDB* target = nullptr;
    const TargetTypeDB* pc = nullptr;
    LumbrixTran* engine = nullptr;
    // The target's capability of its own peer header and tail areas: an
    // ilmessage then carries them around its peer buffer.
    bool autoPeerHeaderTail = false;
};

// Texts of a composition: for the interpreter result and for the console.
struct ComposeTexts {
    std::string result;
    std::string console;
};

// Sends a composed buffer to the target (the engine's injection); false
// when it could not be sent.
using InjectSender = std::function<bool(const uint8_t* bytes, int length)>;

class MsgInstanceList {
public:
    MsgInstanceList() = default;
    ~MsgInstanceList() { DeleteAll(); }
    MsgInstanceList(const MsgInstanceList&) = delete;
    MsgInstanceList& operator=(const MsgInstanceList&) = delete;

    void SetDatabases(const InstanceDatabases& dbs);
    InstanceDatabases Databases() const;
    void SetCodec(std::shared_ptr<InstanceCodec> codec);
    std::shared_ptr<InstanceCodec> Codec() const;
    // Whether the codec library knows the structure (false without one).
    bool IsCodecStructure(const std::string& structName) const;

    // For the dialogs' own walks.
    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }
    RankedMutex<std::recursive_mutex>& Mutex() { return mutex_; }

    void Add(std::unique_ptr<MsgInstance> instance);
    bool Delete(const std::string& name);
    void DeleteAll();
    // Instances whose names begin with "waitMsg"; returns how many.
    int DeleteWaitMsgs();
    int32_t GetDataLen(const std::string& name) const;
    // "__INVALID" when absent.
    std::string GetStructName(const std::string& name) const;
    // False when absent.
    bool GetValueText(const std::string& name, std::string& text) const;
    int32_t GetFrameNumber(const std::string& name) const;
    // The header length of the composed buffer; -1 when the instance or its
    // structure is missing.
    int32_t GetSpanLength(const std::string& name) const;
    size_t Count() const;
    std::vector<std::string> Names() const;

    void Display(const std::string& name, std::string& out) const;
    void DisplayAll(std::string& out) const;
    // A script that rebuilds the instances when sourced: one cinst command
    // per instance with a structure name, built as a Tcl list so that no
    // value text is substituted, then an empty line.
    void SaveAll(std::string& out) const;
    // comp_inst: false when an instance is missing or a lookup fails; the
    // texts and the "0"/"1" verdict go to out.
    bool Compare(const std::string& nameA, const std::string& nameB, bool peer, std::string& out);

    void CopyPointerBuffers(MsgInstance& destination, const std::string& sourceName, int32_t offsetDelta) const;
    bool EmbedTarget(MsgInstance& destination, int32_t offset, const std::string& sourceName,
                     const std::string& typeName) const;
    bool EmbedPc(MsgInstance& destination, int32_t offset, const std::string& sourceName,
                 const std::string& typeName, std::string& out) const;
    bool FillFromBase(MsgInstance& destination, const std::string& baseName) const;

    // Images: copies, or addresses of the instance's own bytes (valid while
    // it lives) for the PC-side pointer values.
    bool GetTargetImage(const std::string& name, std::vector<uint8_t>& out) const;
    bool GetPcImage(const std::string& name, std::vector<uint8_t>& out) const;
    const uint8_t* GetPcImageAddress(const std::string& name) const;
    // The packed form, built through the codec on first use; null when there
    // is none (no codec, a structure it does not know, a refusal).
    const std::vector<uint8_t>* GetPackedBuffer(const std::string& name);
    const std::vector<uint8_t>* PackedFormOf(MsgInstance& instance);
    int32_t GetPeerHeaderLen(const std::string& name) const;
    int32_t GetPeerTailLen(const std::string& name) const;

    // The flat image: the packed form when there is one, else the target
    // image with pointer fields 0 or (numbering) their pointer numbers.
    // False (and a text on console) when a peer buffer cannot be packed.
    bool GetFlatImage(MsgInstance& instance, bool numbering, std::vector<uint8_t>& out, int& pointerCount,
                      std::string& console);
    // Hex texts of an instance (10 bytes a line, "$$n" sections).
    void DisplayHex(MsgInstance& instance, bool numbering, bool packed, std::string& out);
    bool DisplayHex(const std::string& name, bool numbering, bool packed, std::string& out);
    void AppendHexText(MsgInstance& instance, std::string& text, bool numbering, std::string& console);

    // The largest composed buffer the engine injects.
    static constexpr size_t kMaxInjectedBytes = 65531;
    // ComposeTargetBuf: the buffer the target receives for the instance
    // (header of pointer slots, image, one segment per pointer); false with
    // the texts when it cannot be built. ComposeMsgBuff: the same by name.
    bool ComposeTargetBuf(MsgInstance& instance, std::vector<uint8_t>& out, ComposeTexts& texts);
    bool ComposeMsgBuff(const std::string& name, std::vector<uint8_t>& out, ComposeTexts& texts);
    // Composes the named ilmessage and hands it to send; false with the
    // texts when it is no ilmessage, does not compose, is too long or is
    // not sent.
    bool InjectMsg(const std::string& name, const InjectSender& send, ComposeTexts& texts);

    // Field access.
    bool GetFieldValue(const std::string& name, const std::string& path, const std::string& structName,
                       int32_t index, std::string& out);
    bool SetFieldValue(const std::string& name, const std::string& path, const std::string& structName,
                       int32_t value, std::string& out);
    bool SetFieldString(const std::string& name, const std::string& path, const std::string& structName,
                        const std::string& text, std::string& out);
    bool PrintInstBufferField(const std::string& name, const std::string& path, const std::string& structName,
                              int kind, int32_t index, std::string& out);
    // getfldvalfrominst_peer: the field of structName decoded by the codec
    // library from the peer buffer (peer) or the local parameter of the
    // named ilmessage; with textFlag a structure field is written as its
    // structure text. A text for a message box lands in messageBox.
    bool PrintInstFieldUnpacked(const std::string& name, const std::string& path, const std::string& structName,
                                bool peer, bool textFlag, std::string& out, std::string& messageBox);
    bool PrintDbReadBufferField(const std::vector<uint8_t>& buffer, const std::string& path,
                                const std::string& structName, std::string& out);
    // The bytes behind a pointer field (not a copy); null when there are none.
    const std::vector<uint8_t>* GetPointerData(const std::string& name, int32_t pointerOffset, bool packed);

    // The instance itself; only while the caller holds the mutex.
    MsgInstance* FindLocked(const std::string& name) const;

private:
    friend class InstanceFieldPrinter;
    bool ComparePeerOrLocal(MsgInstance& a, MsgInstance& b, bool peer, std::string& out);
    bool PrintInstanceField(MsgInstance& instance, const std::string& path, const std::string& structName,
                            int32_t index, std::string& out);
    // The named ilmessage and the field path resolved in structName of db;
    // null with the text when one of them is missing.
    MsgInstance* FindIlmessageField(const TargetTypeDB* db, const std::string& name, const std::string& path,
                                    const std::string& structName, int32_t& offset, FieldFormat& field,
                                    std::string& out);
    bool GetInstBuffer(MsgInstance& instance, int kind, int32_t index, const std::string& path,
                       std::vector<uint8_t>& out, int& pointerCount);
    bool ReferencedFlatImage(const std::string& name, std::vector<uint8_t>& out, int& pointerCount);
    const std::vector<uint8_t>* PointerDataOf(MsgInstance& instance, int32_t pointerOffset, bool packed);

    mutable RankedMutex<std::recursive_mutex> mutex_{kInstanceStoreLockRank, "instance store"};
    using Entries = std::list<std::unique_ptr<MsgInstance>>;
    // Removes one entry from the list and the index.
    void EraseLocked(Entries::iterator it);
    Entries instances_;
    // Name -> its entries in list order, so a lookup does not walk the list
    // (scripts leave thousands of special instances behind).
    std::unordered_map<std::string, std::vector<Entries::iterator>> index_;
    InstanceDatabases dbs_;
    std::shared_ptr<InstanceCodec> codec_;
};

// The message and variable instance stores, for the life of the library,
// and the counter of special instance names (never reset).
struct InstanceStores {
    MsgInstanceList msg_inst_list;
    MsgInstanceList var_inst_list;
    std::atomic<int32_t> specialInstanceCounter{0};
    static InstanceStores& Instance();
};

// A Tcl list of the words (Tcl_Merge): evaluated, it runs the command the
// words name with exactly these arguments, whatever they hold.
std::string MergeTclWords(const std::vector<std::string>& words);

// Field printing shared by instances, hex streams and the dbreadtobuf
// buffer.
// TypeKind of a type record (null: no record, kind 19).
int TypeKind(const FieldFormat* type);
// "%02x " per byte, no line ends.
void AppendSpacedHex(const uint8_t* bytes, size_t count, std::string& out);
// "%02x " per byte, "\r\n" after every byte whose position from the image
// start (first + i) closes a tenth; a final "\r\n" unless the last closed one.
void AppendHexLines(const uint8_t* bytes, size_t count, size_t first, std::string& out);
// AppendHexDump: the same from position 0.
inline void AppendHexDump(const uint8_t* bytes, size_t count, std::string& out) {
    AppendHexLines(bytes, count, 0, out);
}
// Prints a field read out of a hex stream text ("$$n" sections after the
// structure bytes), resolved in the target database.
bool PrintStreamField(const TargetTypeDB* db, const std::string& stream, const std::string& path,
                      const std::string& structName, int32_t index, std::string& out);
