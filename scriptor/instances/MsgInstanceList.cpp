/*
 * Stores message instances in insertion order and finds them by name through index_, whose vectors
 * hold iterators into instances_; both must change together under mutex_. Public methods call one
 * another while holding that lock, so the mutex has to be recursive. Output goes through
 * PackedFormOf, which asks the codec once and caches the bytes; without a packed form, the hex and
 * flat-image methods work on a copy of the target image whose pointer fields are replaced by
 * numbers. The databases supply field layouts and the codec the packing, so both must be set
 * before the methods that need them can succeed.
 */
#include "MsgInstanceList.h"

#include <tcl.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "LumbrixTran.h"
#include "TargetTypeDB.h"
#include "TypedValue.h"

namespace {
constexpr const char* kNotDefined = "The Instance is not defined.\r\n";

// Expects bare line feeds: "a\nb" becomes "a\r\nb", but text that already has "\r\n" would come
// out with a doubled carriage return.
std::string CrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Writes a 32-bit signed value into a field of an image; nothing when the
// field does not lie inside it.
void PutImageValue(std::vector<uint8_t>& image, const FieldFormat& field, int32_t offset, int32_t value) {
    // The cast passes the value's bit pattern on, and the kInt32 tag marks it as signed again.
    SetFieldValueAt(field, image.data(), image.size(), offset, TypedValue(TypedValue::kInt32, static_cast<uint32_t>(value)));
}

} // namespace

// Tcl quotes the words where needed, so splitting the result as a Tcl list gives back the same
// words, including empty ones and ones with spaces or braces.
std::string MergeTclWords(const std::vector<std::string>& words) {
    std::vector<const char*> argv;
    argv.reserve(words.size());
    // These pointers borrow from words, which must stay unchanged until Tcl_Merge has returned.
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    char* merged = Tcl_Merge(static_cast<int>(argv.size()), argv.data());
    std::string text = merged ? merged : "";
    // The merged string comes from Tcl's allocator and has to go back there, after it has been
    // copied into text.
    Tcl_Free(merged);
    return text;
}

InstanceStores& InstanceStores::Instance() {
    // Created on the first call; the language guarantees a single construction even when several
    // threads arrive at once.
    static InstanceStores stores;
    return stores;
}

void MsgInstanceList::SetDatabases(const InstanceDatabases& dbs) {
    std::lock_guard lock(mutex_);
    dbs_ = dbs;
}

InstanceDatabases MsgInstanceList::Databases() const {
    std::lock_guard lock(mutex_);
    return dbs_;
}

void MsgInstanceList::SetCodec(std::shared_ptr<InstanceCodec> codec) {
    std::lock_guard lock(mutex_);
    codec_ = std::move(codec);
}

std::shared_ptr<InstanceCodec> MsgInstanceList::Codec() const {
    std::lock_guard lock(mutex_);
    // The caller gets its own reference, so the codec stays alive for it even if SetCodec replaces
    // it meanwhile.
    return codec_;
}

bool MsgInstanceList::IsCodecStructure(const std::string& structName) const {
    std::lock_guard lock(mutex_);
    return codec_ && codec_->IsCodecStructure(structName);
}

// The caller must hold mutex_. When several instances share a name, the oldest wins, because Add
// appends to the name's vector. The pointer is good until that instance is removed.
MsgInstance* MsgInstanceList::FindLocked(const std::string& name) const {
    const auto found = index_.find(name);
    return found == index_.end() || found->second.empty() ? nullptr : found->second.front()->get();
}

void MsgInstanceList::Add(std::unique_ptr<MsgInstance> instance) {
    std::lock_guard lock(mutex_);
    if (!instance)
        return;
    // The name is copied first because the move on the next line leaves instance null.
    const std::string name = instance->name;
    instances_.push_back(std::move(instance));
    // A duplicate name is kept as a further entry behind the older ones. The stored iterators must
    // survive later insertions and removals elsewhere in instances_.
    index_[name].push_back(std::prev(instances_.end()));
}

// The index is cleaned before the list, since both the name and the iterator are still needed for
// the lookup. Names left without entries are dropped from index_.
void MsgInstanceList::EraseLocked(Entries::iterator it) {
    const auto found = index_.find((*it)->name);
    if (found != index_.end()) {
        std::erase(found->second, it);
        if (found->second.empty())
            index_.erase(found);
    }
    instances_.erase(it);
}

bool MsgInstanceList::Delete(const std::string& name) {
    // Declared before the lock, so it is destroyed after the lock is released: the instance's
    // buffers are freed outside the critical section.
    std::unique_ptr<MsgInstance> doomed;
    std::lock_guard lock(mutex_);
    const auto found = index_.find(name);
    if (found == index_.end() || found->second.empty())
        return false;
    // Removes the oldest instance of the name, the one FindLocked returns; a newer one with the
    // same name then takes its place.
    const Entries::iterator it = found->second.front();
    doomed = std::move(*it);
    found->second.erase(found->second.begin());
    if (found->second.empty())
        index_.erase(found);
    instances_.erase(it);
    return true;
}

void MsgInstanceList::DeleteAll() {
    std::lock_guard lock(mutex_);
    index_.clear();
    instances_.clear();
}

int MsgInstanceList::DeleteWaitMsgs() {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (auto it = instances_.begin(); it != instances_.end();) {
        // Taken before the erase, which invalidates it.
        const auto next = std::next(it);
        // A prefix test: "waitMsg" and "waitMsg12" go, while "wait" or "myWaitMsg" stay.
        if ((*it)->name.compare(0, 7, "waitMsg") == 0) {
            EraseLocked(it);
            ++count;
        }
        it = next;
    }
    return count;
}

int32_t MsgInstanceList::GetDataLen(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const MsgInstance* inst = FindLocked(name);
    // An unknown name gives 0, the same as an instance with an empty image.
    return inst ? inst->DataLen() : 0;
}

std::string MsgInstanceList::GetStructName(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const MsgInstance* inst = FindLocked(name);
    return inst ? inst->struct_name : "__INVALID";
}

bool MsgInstanceList::GetValueText(const std::string& name, std::string& text) const {
    std::lock_guard lock(mutex_);
    const MsgInstance* inst = FindLocked(name);
    // An unknown name leaves text as it was, so the return value has to be checked.
    if (inst)
        text = inst->value_text;
    return inst != nullptr;
}

int32_t MsgInstanceList::GetFrameNumber(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const MsgInstance* inst = FindLocked(name);
    return inst ? inst->frame_number : 0;
}

int32_t MsgInstanceList::GetSpanLength(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const MsgInstance* inst = FindLocked(name);
    if (!inst || !dbs_.target)
        return -1;
    const DataFormat* format = dbs_.target->FindStruct(inst->struct_name, false);
    if (!format)
        return -1;
    // Two per pointer member and element, plus one: 3 pointer members in 2 elements give 3 * 2 * 2
    // + 1 = 13. Without pointers the result is 1, which keeps it apart from the -1 for an unknown
    // instance or structure.
    return static_cast<int32_t>(format->pointerMemberCount) * inst->elem_count * 2 + 1;
}

size_t MsgInstanceList::Count() const {
    std::lock_guard lock(mutex_);
    return instances_.size();
}

std::vector<std::string> MsgInstanceList::Names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& inst : instances_)
        names.push_back(inst->name);
    return names;
}

void MsgInstanceList::Display(const std::string& name, std::string& out) const {
    std::lock_guard lock(mutex_);
    const MsgInstance* inst = FindLocked(name);
    if (!inst) {
        out += kNotDefined;
        return;
    }
    out += CrLf(inst->name + " : " + inst->struct_name + " " + inst->value_text + "\n");
}

void MsgInstanceList::DisplayAll(std::string& out) const {
    std::lock_guard lock(mutex_);
    for (const auto& inst : instances_)
        out += CrLf(inst->name + " : " + inst->struct_name + " " + inst->value_text + "\n");
}

// Writes the store as cinst commands, in insertion order, so a base instance that was added before
// the ones built on it is also written before them.
void MsgInstanceList::SaveAll(std::string& out) const {
    std::lock_guard lock(mutex_);
    for (const auto& inst : instances_) {
        if (inst->struct_name.empty())
            continue;
        std::vector<std::string> words = {"cinst", inst->name, inst->struct_name};
        // The base name is an optional word: a command has five words with it and four without,
        // and the value text is the last word in both forms.
        if (!inst->base_name.empty())
            words.push_back(inst->base_name);
        words.push_back(inst->value_text);
        out += MergeTclWords(words);
        out += "\n\n";
    }
}

void MsgInstanceList::CopyPointerBuffers(MsgInstance& destination, const std::string& sourceName,
                                         int32_t offsetDelta) const {
    std::lock_guard lock(mutex_);
    const MsgInstance* source = FindLocked(sourceName);
    if (!source)
        return;
    // Appending to the list being walked could move its storage and invalidate the loop.
    const std::vector<PointerBuffer> copies = source->target_ptrs; // the source may be the destination
    for (PointerBuffer entry : copies) {
        // With a delta of 16, an entry for the pointer field at 8 is added for the field at 24.
        // Entries the destination already has are left alone.
        entry.offset += offsetDelta;
        destination.target_ptrs.push_back(std::move(entry));
    }
}

namespace {
// EmbedTarget and EmbedPc: the image part and the pointer entries.
bool EmbedImage(std::vector<uint8_t>& destImage, std::vector<PointerBuffer>& destPtrs,
                const std::vector<uint8_t>& sourceImage, const std::vector<PointerBuffer>& sourcePtrs, int32_t offset,
                int32_t size) {
    // The range is checked before anything is written, and added up as size_t so that the sum
    // cannot overflow an int32_t. Offset 12 with size 8 fits a 20-byte image but not a 19-byte
    // one.
    if (offset < 0 || size < 0 || static_cast<size_t>(size) > sourceImage.size() ||
        static_cast<size_t>(offset) + static_cast<size_t>(size) > destImage.size())
        return false;
    std::copy_n(sourceImage.begin(), size, destImage.begin() + offset);
    // An instance may be embedded in itself; the loop below erases from and appends to destPtrs,
    // which would then be the list it walks.
    const std::vector<PointerBuffer> copies = sourcePtrs;
    for (PointerBuffer entry : copies) {
        // Source offsets count from the start of the embedded structure. Embedded at 16, a pointer
        // field at 4 lands at 20, and its length field at 8 lands at 24.
        const int32_t at = offset + entry.offset;
        const auto it =
            std::find_if(destPtrs.begin(), destPtrs.end(), [&](const PointerBuffer& p) { return p.offset == at; });
        // The new entry replaces the one already at this offset, as later lookups by offset stop
        // at the first match.
        if (it != destPtrs.end())
            destPtrs.erase(it);
        entry.offset = at;
        // -1 means that no length field exists and must not be shifted into a valid-looking
        // offset.
        if (entry.len_offset != -1)
            entry.len_offset += offset;
        destPtrs.push_back(std::move(entry));
    }
    return true;
}
} // namespace

bool MsgInstanceList::EmbedTarget(MsgInstance& destination, int32_t offset, const std::string& sourceName,
                                  const std::string& typeName) const {
    std::lock_guard lock(mutex_);
    const MsgInstance* source = FindLocked(sourceName);
    // Compares the typedef-resolved name, so typeName must be the resolved name and not an alias.
    if (!source || source->type_name != typeName || !dbs_.target)
        return false;
    const DataFormat* format = dbs_.target->FindStruct(typeName, false);
    if (!format)
        return false;
    // The database's size of one structure decides how much is copied, not the length of the
    // source image. EmbedImage refuses a source shorter than that.
    return EmbedImage(destination.data, destination.target_ptrs, source->data, source->target_ptrs, offset,
                      format->byteSize);
}

bool MsgInstanceList::EmbedPc(MsgInstance& destination, int32_t offset, const std::string& sourceName,
                              const std::string& typeName, std::string& out) const {
    std::lock_guard lock(mutex_);
    // This case alone puts a text in out; the other failures here just return false.
    if (destination.pc_data.empty()) {
        out += "Internal Error!, This Pc Buffer is NULL.";
        return false;
    }
    const MsgInstance* source = FindLocked(sourceName);
    if (!source || source->type_name != typeName || !dbs_.pc)
        return false;
    const DataFormat* format = dbs_.pc->FindStruct(typeName, false);
    if (!format)
        return false;
    return EmbedImage(destination.pc_data, destination.pc_ptrs, source->pc_data, source->pc_ptrs, offset,
                      format->byteSize);
}

bool MsgInstanceList::FillFromBase(MsgInstance& destination, const std::string& baseName) const {
    std::lock_guard lock(mutex_);
    const MsgInstance* base = FindLocked(baseName);
    // Compares the names as they were declared: an alias and the structure behind it do not count
    // as the same here.
    if (!base || base->struct_name != destination.struct_name)
        return false;
    // The shorter image limits the copy, so a longer destination keeps its own bytes past the end
    // of the base.
    std::copy_n(base->data.begin(), std::min(base->data.size(), destination.data.size()), destination.data.begin());
    // The PC bytes and the PC pointer list are taken over together or not at all, so the list
    // keeps describing the bytes it belongs to.
    if (!destination.pc_data.empty() && !base->pc_data.empty()) {
        std::copy_n(base->pc_data.begin(), std::min(base->pc_data.size(), destination.pc_data.size()),
                    destination.pc_data.begin());
        destination.pc_ptrs = base->pc_ptrs;
    }
    destination.target_ptrs = base->target_ptrs;
    return true;
}

bool MsgInstanceList::GetTargetImage(const std::string& name, std::vector<uint8_t>& out) const {
    std::lock_guard lock(mutex_);
    const MsgInstance* inst = FindLocked(name);
    if (!inst)
        return false;
    out = inst->data;
    return true;
}

bool MsgInstanceList::GetPcImage(const std::string& name, std::vector<uint8_t>& out) const {
    std::lock_guard lock(mutex_);
    const MsgInstance* inst = FindLocked(name);
    if (!inst)
        return false;
    out = inst->pc_data;
    return true;
}

// The lock ends with this call, so the address holds just as long as the instance exists and its
// pc_data is not reallocated.
const uint8_t* MsgInstanceList::GetPcImageAddress(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const MsgInstance* inst = FindLocked(name);
    return inst && !inst->pc_data.empty() ? inst->pc_data.data() : nullptr;
}

// Null means that there is no packed form. If the instance is not meant to be packed, pack_error
// is left alone; if packing was refused, it holds the reason. A failure is not cached, so the next
// call tries again.
const std::vector<uint8_t>* MsgInstanceList::PackedFormOf(MsgInstance& instance) {
    std::lock_guard lock(mutex_);
    // Trusting the cache without a check works because field writes reset packed_data; code that
    // changes pc_data some other way has to reset it as well.
    if (instance.packed_data)
        return &*instance.packed_data;
    // A descriptor of a segmented peer buffer travels as it is, never packed.
    if (!instance.packable || !codec_ || instance.pc_data.empty() ||
        instance.struct_name == "peer_buff_ps_dscr_data_struct")
        return nullptr;
    if (instance.pc_address_missing) {
        instance.pack_error = "The instance " + instance.name +
                              " has a pointer field too narrow for an address of this program; it cannot be "
                              "packed.\r\n";
        return nullptr;
    }
    std::vector<uint8_t> packed;
    std::string error;
    if (!codec_->Pack(instance, packed, error)) {
        instance.pack_error = error;
        return nullptr;
    }
    // Drops the reason of an earlier refusal now that packing has succeeded.
    instance.pack_error.clear();
    instance.packed_data = std::move(packed);
    // Points into the instance's own cache, so it is good until packed_data is reset or the
    // instance goes away.
    return &*instance.packed_data;
}

const std::vector<uint8_t>* MsgInstanceList::GetPackedBuffer(const std::string& name) {
    std::lock_guard lock(mutex_);
    MsgInstance* inst = FindLocked(name);
    return inst ? PackedFormOf(*inst) : nullptr;
}

namespace {
// Gives 0 when there is no database, the instance is no ilmessage, or the field cannot be found or
// read, so callers cannot tell these cases from a stored 0. byteOnly reads the value as an
// unsigned byte, 0 to 255.
int32_t ReadIlmField(const TargetTypeDB* db, const MsgInstance& inst, const char* path, bool byteOnly) {
    if (!db || inst.struct_name != "ilmessage")
        return 0;
    FieldFormat f;
    const int32_t o = db->GetFieldOffset(path, "ilmessage", 0);
    TypedValue v;
    if (o < 0 || !db->FindFieldByPath(path, "ilmessage", f, 0) ||
        !GetFieldValueAt(f, inst.data.data(), inst.data.size(), o, v))
        return 0;
    return byteOnly ? v.ToUInt8() : v.ToInt32();
}
} // namespace

int32_t MsgInstanceList::GetPeerHeaderLen(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const MsgInstance* inst = FindLocked(name);
    return inst ? ReadIlmField(dbs_.target, *inst, "peer_buff.header_len", true) : 0;
}

int32_t MsgInstanceList::GetPeerTailLen(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const MsgInstance* inst = FindLocked(name);
    return inst ? ReadIlmField(dbs_.target, *inst, "peer_buff.tail_len", false) : 0;
}

// ------------------------------------------------------------ byte forms

void AppendSpacedHex(const uint8_t* bytes, size_t count, std::string& out) {
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < count; ++i) {
        // High half first: the byte 0x3f becomes "3f ", with the space after the last byte as
        // well.
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
        out += ' ';
    }
}

// first is the position of bytes[0] in the whole dump, so a dump written in pieces still breaks
// after every tenth byte. With first 8 and count 3, two bytes complete a line and the third gets a
// line of its own. A count of 0 writes nothing.
void AppendHexLines(const uint8_t* bytes, size_t count, size_t first, std::string& out) {
    bool closed = true;
    for (size_t i = 0; i < count; ++i) {
        AppendSpacedHex(bytes + i, 1, out);
        closed = (first + i + 1) % 10 == 0;
        if (closed)
            out += "\r\n";
    }
    if (!closed)
        out += "\r\n";
}

namespace {
// True for a reference to another instance; inline bytes behind the same field do not qualify and
// are used as they are.
bool IsIlmPeerEntry(const MsgInstance& inst, const PointerBuffer& entry) {
    return entry.len == -1 && entry.ptr_field.fieldName == "peer_buff_ptr" && inst.struct_name == "ilmessage";
}
} // namespace

bool MsgInstanceList::GetFlatImage(MsgInstance& instance, bool numbering, std::vector<uint8_t>& out,
                                   int& pointerCount, std::string& console) {
    std::lock_guard lock(mutex_);
    // Stays 0 for a packed result, which goes out without pointer numbers.
    pointerCount = 0;
    if (const std::vector<uint8_t>* packed = PackedFormOf(instance)) {
        out = *packed;
        return true;
    }
    out = instance.data;
    int number = 0;
    // Addresses mean nothing outside this process, so pointer fields get a running number in list
    // order, or 0 for a null pointer. Entries with len -1, 0 and 3 receive 1, 0 and 2, and
    // pointerCount ends at 2.
    for (const PointerBuffer& entry : instance.target_ptrs) {
        if (!numbering || !MsgInstance::IsNumbered(entry)) {
            PutImageValue(out, entry.ptr_field, entry.offset, 0);
            continue;
        }
        PutImageValue(out, entry.ptr_field, entry.offset, ++number);
        ++pointerCount;
        if (IsIlmPeerEntry(instance, entry)) {
            // The peer data is sent packed, so it must be packable; otherwise the whole image is
            // given up and out is emptied.
            const std::vector<uint8_t>* packed = GetPackedBuffer(entry.ref_name);
            if (!packed) {
                console += "Error: There is no pack function for Struct pointed by peer_buff_ptr\r\n";
                out.clear();
                return false;
            }
            // The packed size differs in general from the size of the structure's image, so the
            // length field is set to what really follows.
            if (entry.len_offset >= 0)
                PutImageValue(out, entry.len_field, entry.len_offset, static_cast<int32_t>(packed->size()));
        }
    }
    return true;
}

void MsgInstanceList::DisplayHex(MsgInstance& instance, bool numbering, bool packed, std::string& out) {
    std::lock_guard lock(mutex_);
    // Falls through to the target image when no packed form can be had.
    if (packed)
        if (const std::vector<uint8_t>* form = PackedFormOf(instance)) {
            AppendHexDump(form->data(), form->size(), out);
            return;
        }
    // The numbers go into a copy, which leaves the instance's own image unchanged.
    std::vector<uint8_t> copy = instance.data;
    int number = 0;
    for (const PointerBuffer& entry : instance.target_ptrs) {
        if (!numbering)
            PutImageValue(copy, entry.ptr_field, entry.offset, 0);
        else if (MsgInstance::IsNumbered(entry))
            PutImageValue(copy, entry.ptr_field, entry.offset, ++number);
    }
    AppendHexDump(copy.data(), copy.size(), out);
    if (!numbering)
        return;
    // Numbering restarts and skips the same entries as the first pass, so the label $$2 belongs to
    // the pointer field that shows 2.
    number = 0;
    for (const PointerBuffer& entry : instance.target_ptrs) {
        if (!MsgInstance::IsNumbered(entry))
            continue;
        out += "$$" + std::to_string(++number) + "\r\n";
        // Numbering is off for the referenced instance, which stops the recursion after one level,
        // even when instances refer to each other. A name without an instance puts the "not
        // defined" text in its section.
        if (entry.len == -1)
            DisplayHex(entry.ref_name, false, true, out);
        else
            AppendHexDump(entry.data.data(), entry.data.size(), out);
    }
}

bool MsgInstanceList::DisplayHex(const std::string& name, bool numbering, bool packed, std::string& out) {
    std::lock_guard lock(mutex_);
    MsgInstance* inst = FindLocked(name);
    if (!inst) {
        out += kNotDefined;
        return false;
    }
    DisplayHex(*inst, numbering, packed, out);
    return true;
}

void MsgInstanceList::AppendHexText(MsgInstance& instance, std::string& text, bool numbering, std::string& console) {
    std::lock_guard lock(mutex_);
    if (const std::vector<uint8_t>* form = PackedFormOf(instance)) {
        AppendHexDump(form->data(), form->size(), text);
        return;
    }
    std::vector<uint8_t> copy = instance.data;
    // Collected apart from the image because the loop is still changing copy, yet the image has to
    // come first in text.
    std::string sections;
    int number = 0;
    for (const PointerBuffer& entry : instance.target_ptrs) {
        if (!numbering) {
            PutImageValue(copy, entry.ptr_field, entry.offset, 0);
            continue;
        }
        if (!MsgInstance::IsNumbered(entry)) {
            PutImageValue(copy, entry.ptr_field, entry.offset, 0);
            continue;
        }
        PutImageValue(copy, entry.ptr_field, entry.offset, ++number);
        sections += "$$" + std::to_string(number) + "\r\n";
        if (IsIlmPeerEntry(instance, entry)) {
            const std::vector<uint8_t>* packed = GetPackedBuffer(entry.ref_name);
            if (!packed) {
                console += "Error: There is no pack function for Struct pointed by peer_buff_ptr\r\n";
                // Returns before anything is added, so text does not end up with an image that
                // lacks its peer data.
                return;
            }
            // Has to happen before copy is dumped below, or the text would show the old length.
            if (entry.len_offset >= 0)
                PutImageValue(copy, entry.len_field, entry.len_offset, static_cast<int32_t>(packed->size()));
            AppendHexDump(packed->data(), packed->size(), sections);
        } else if (entry.len == -1) {
            // Called with numbering off, so this goes one level deep. A missing instance leaves
            // its $$ label without bytes.
            if (MsgInstance* ref = FindLocked(entry.ref_name))
                AppendHexText(*ref, sections, false, console);
        } else {
            AppendHexDump(entry.data.data(), entry.data.size(), sections);
        }
    }
    AppendHexDump(copy.data(), copy.size(), text);
    text += sections;
}

// ------------------------------------------------------------ comparison

const std::vector<uint8_t>* MsgInstanceList::PointerDataOf(MsgInstance& instance, int32_t pointerOffset,
                                                           bool packed) {
    // The caller must hold mutex_. The result points into an instance, so it lasts until that
    // instance or its pointer list changes.
    const auto it = std::find_if(instance.target_ptrs.begin(), instance.target_ptrs.end(),
                                 [&](const PointerBuffer& p) { return p.offset == pointerOffset; });
    // An absent entry and an explicit null pointer look the same to the caller.
    if (it == instance.target_ptrs.end() || it->len == 0)
        return nullptr;
    if (it->len == -1) {
        MsgInstance* ref = FindLocked(it->ref_name);
        if (!ref)
            return nullptr;
        // Can be null for an existing instance that has no packed form. Inline bytes have a single
        // form, so packed makes no difference to them.
        return packed ? PackedFormOf(*ref) : &ref->data;
    }
    return &it->data;
}

const std::vector<uint8_t>* MsgInstanceList::GetPointerData(const std::string& name, int32_t pointerOffset,
                                                            bool packed) {
    std::lock_guard lock(mutex_);
    MsgInstance* inst = FindLocked(name);
    return inst ? PointerDataOf(*inst, pointerOffset, packed) : nullptr;
}

// The return value says whether a comparison took place, not how it ended: the verdict is the text
// in out, "0" for equal and "1" for different, and differing structure types are reported in words
// with true.
bool MsgInstanceList::Compare(const std::string& nameA, const std::string& nameB, bool peer, std::string& out) {
    std::lock_guard lock(mutex_);
    // The last instance of each name counts here.
    auto last = [&](const std::string& name) -> MsgInstance* {
        const auto found = index_.find(name);
        return found == index_.end() || found->second.empty() ? nullptr : found->second.back()->get();
    };
    MsgInstance* a = last(nameA);
    MsgInstance* b = last(nameB);
    if (!a) {
        out += "MsgInst " + nameA + " is not defined.\r\n";
        return false;
    }
    if (!b) {
        out += "MsgInst " + nameB + " is not defined\r\n";
        return false;
    }
    // Uses the resolved names, so two aliases of one structure can be compared.
    if (a->type_name != b->type_name) {
        out += "Strucutre types are different\r\n";
        out += "These two message instances do not match!\r\n";
        return true;
    }
    if (a->struct_name == "ilmessage")
        return ComparePeerOrLocal(*a, *b, peer, out);
    const size_t n = b->data.size();
    // B's length sets the range: with 8 bytes in B and 12 in A, the first 8 decide, and an A
    // shorter than B counts as different.
    const bool same = n <= a->data.size() && std::equal(b->data.begin(), b->data.end(), a->data.begin());
    out += same ? "0" : "1";
    return true;
}

// The caller must hold mutex_. False means that a field could not be located or read, and nothing
// has been added to out then.
bool MsgInstanceList::ComparePeerOrLocal(MsgInstance& a, MsgInstance& b, bool peer, std::string& out) {
    const TargetTypeDB* db = dbs_.target;
    if (!db)
        return false;
    // Resolves a path to both its offset and its format; the results are usable only when it
    // returns true. Both instances share the layout, so one lookup serves A and B.
    auto locate = [&](const char* path, int32_t& offset, FieldFormat& field) {
        offset = db->GetFieldOffset(path, "ilmessage", 0);
        return offset >= 0 && db->FindFieldByPath(path, "ilmessage", field, 0);
    };
    int32_t o = 0;
    FieldFormat f;
    TypedValue va, vb;
    if (!locate("msg_id", o, f) || !GetFieldValueAt(f, a.data.data(), a.data.size(), o, va) ||
        !GetFieldValueAt(f, b.data.data(), b.data.size(), o, vb))
        return false;
    const int32_t msgId = va.ToInt32();
    // Different message ids settle the matter before either parameter is looked at.
    if (msgId != vb.ToInt32()) {
        out += "1";
        return true;
    }
    if (!peer) {
        if (!locate("local_params.local_params_ptr", o, f))
            return false;
        static const std::vector<uint8_t> kNoParams;
        // Local parameters are compared as unpacked target bytes, whereas the peer buffers further
        // down are compared in packed form.
        const std::vector<uint8_t>* pa = PointerDataOf(a, o, false);
        const std::vector<uint8_t>* pb = PointerDataOf(b, o, false);
        if (!pb) // B's none may be what A's four bytes round up
            pb = &kNoParams;
        const size_t la = pa ? pa->size() : 0;
        size_t lb = pb->size();
        if (la != lb) {
            // Apart from equal lengths, A may have just the next multiple of four above B's
            // length: 5 bytes in B allow 8 in A, 8 allow 12, and none allow 4.
            if (la <= lb || la != lb / 4 * 4 + 4) {
                out += "1";
                return true;
            }
            // The bytes B lacks are compared as zeros, since its copy below is zero-padded.
            lb = la; // B's local parameter before its rounding up to four
        }
        // Also keeps a null pa from being dereferenced below, because la is 0 in that case.
        if (la == 0 || lb == 0) {
            out += "0";
            return true;
        }
        const FieldFormat* type = db->Messages().GetLocalParamType(msgId);
        if (!type) {
            out += "local_params_ptr length not match!";
            out += "1";
            return true;
        }
        // Zero-padded sources, so the typed copy never reads past either
        // local parameter's bytes.
        const size_t room = std::max(la, static_cast<size_t>(std::max(type->byteSize, 0)));
        // room covers the larger of A's length and the type's size: 8 bytes of a 12-byte type give
        // 12. The zeroed targets also mean that bytes the typed copy leaves unwritten agree on
        // both sides.
        std::vector<uint8_t> sa(room, 0), sb(room, 0), da(room, 0), dbytes(room, 0);
        std::copy(pa->begin(), pa->end(), sa.begin());
        std::copy(pb->begin(), pb->end(), sb.begin());
        const bool copied = dbs_.engine && dbs_.engine->CopyTypedValue(*db, *type, sa.data(), *db, *type, da.data()) &&
                            dbs_.engine->CopyTypedValue(*db, *type, sb.data(), *db, *type, dbytes.data());
        // If either copy fails, both sides go back to their raw bytes, so a typed copy is not
        // compared with an untyped one.
        if (!copied) {
            da = sa;
            dbytes = sb;
        }
        // The first four bytes (the parameter's header) are not compared.
        const size_t from = std::min<size_t>(4, la);
        // With 8 bytes, those at 4 to 7 are compared. Parameters of four bytes or fewer leave an
        // empty range and count as equal.
        if (std::equal(da.begin() + from, da.begin() + la, dbytes.begin() + from)) {
            out += "0";
        } else {
            // The reason comes before the digit, so the verdict stays the last character of the
            // output.
            out += "local_params_ptr not match!";
            out += "1";
        }
        return true;
    }
    int32_t ot = 0, oh = 0;
    FieldFormat ft, fh;
    TypedValue tv, hv;
    // Both lengths are read from B, and they decide which part of A's buffer is looked at.
    if (!locate("peer_buff.tail_len", ot, ft) || !locate("peer_buff.header_len", oh, fh) ||
        !GetFieldValueAt(ft, b.data.data(), b.data.size(), ot, tv) ||
        !GetFieldValueAt(fh, b.data.data(), b.data.size(), oh, hv) ||
        !locate("peer_buff.peer_buff_ptr", o, f))
        return false;
    // Widened to 64 bits so that tail + header in the range check cannot overflow.
    const int64_t tail = tv.ToInt32();
    const int64_t header = hv.ToUInt8();
    // A peer instance that cannot be packed gives null here and is compared as an empty buffer.
    const std::vector<uint8_t>* pa = PointerDataOf(a, o, true);
    const std::vector<uint8_t>* pb = PointerDataOf(b, o, true);
    static const std::vector<uint8_t> kNone;
    const std::vector<uint8_t>& bytesA = pa ? *pa : kNone;
    const std::vector<uint8_t>& bytesB = pb ? *pb : kNone;
    const int64_t la = static_cast<int64_t>(bytesA.size());
    const int64_t lb = static_cast<int64_t>(bytesB.size());
    bool same;
    // Without a header the whole buffers must match, including their lengths. With one, only the
    // header bytes count: for tail 20 and header 4, A's bytes 20 to 23 are compared with B's bytes
    // 0 to 3.
    if (header == 0) {
        if (la != lb) {
            out += "peer_buff_ptr length not match!";
            out += "1";
            return true;
        }
        same = la == 0 || bytesA == bytesB;
    } else {
        // A negative tail length is no position inside A's bytes.
        same = tail >= 0 && tail + header <= la && header <= lb &&
               std::equal(bytesA.begin() + tail, bytesA.begin() + tail + header, bytesB.begin());
    }
    if (same) {
        out += "0";
    } else {
        out += "peer_buff_ptr not match!";
        out += "1";
    }
    return true;
}
