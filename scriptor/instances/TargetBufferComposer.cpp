// The composed buffer an instance travels to the target in: a header that
// lists where the pointer fields of the image are, the image with every
// pointer field holding the length of what it points to, then one segment
// per pointer (a referenced instance composed the same way, inline bytes,
// or a packed peer buffer, each behind a header of its own).
#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "MsgInstanceList.h"
#include "TargetTypeDB.h"
#include "TypedValue.h"

namespace {
using ComposeSegment = std::vector<uint8_t>;

// The place to write comes from the offset argument, not from the field alone, since an image can
// hold several elements of one struct. The value travels as the 32-bit pattern of a signed int.
void ComposePutValue(std::vector<uint8_t>& image, const FieldFormat& field, int32_t offset, int32_t value) {
    SetFieldValueAt(field, image.data(), image.size(), offset,
                    TypedValue(TypedValue::kInt32, static_cast<uint32_t>(value)));
}

// A segment without pointer slots: a 0 header byte, then the bytes.
ComposeSegment HeaderedSegment(const std::vector<uint8_t>& bytes) {
    ComposeSegment segment;
    segment.reserve(1 + bytes.size());
    segment.push_back(0);
    segment.insert(segment.end(), bytes.begin(), bytes.end());
    return segment;
}

bool IsIlmField(const MsgInstance& inst, const PointerBuffer& entry, const char* fieldName) {
    return inst.struct_name == "ilmessage" && entry.ptr_field.fieldName == fieldName;
}

// Parts are not padded with zeros: five minutes and three seconds past nine gives "9:5:3".
std::string ClockText(const std::tm& t) {
    return std::to_string(t.tm_hour) + ":" + std::to_string(t.tm_min) + ":" + std::to_string(t.tm_sec);
}

// localtime_r fills the caller's own struct, so a call on another thread cannot overwrite the
// result as it could with the shared buffer of localtime.
std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}
} // namespace

// Builds the segments in a local list and joins them into out at the end, so a failure leaves out
// empty and the reason, where there is one, in texts. A referenced instance is composed through
// ComposeMsgBuff, which calls back here. mutex_ is therefore taken again by the thread that holds
// it and has to be a recursive mutex.
bool MsgInstanceList::ComposeTargetBuf(MsgInstance& inst, std::vector<uint8_t>& out, ComposeTexts& texts) {
    std::lock_guard lock(mutex_);
    out.clear();
    // A set flag means this instance is still being composed further up the call chain, as when A
    // points to B and B back to A. Without this test the recursion would not end.
    if (inst.composing) {
        texts.console += "Error Msg Instance!! Some Pointers in Msg Instance " + inst.name + " are recusive";
        inst.composing = false;
        return false;
    }
    inst.composing = true;
    // Clears the mark on each way out, so an early failure does not make the next attempt look
    // recursive. The mark covers the current chain and not past visits: two pointers to the same
    // instance are fine, and it is composed once for each.
    struct ClearFlag {
        MsgInstance& inst;
        ~ClearFlag() { inst.composing = false; }
    } clearFlag{inst};

    const DataFormat* format = dbs_.target ? dbs_.target->FindStruct(inst.struct_name, false) : nullptr;
    if (!format) {
        texts.result += "Fatal Error: Can't get the TargetStruct in ComposeTargetBuf\r\n";
        return false;
    }
    // Multiplied in 64 bits so that a large element count cannot wrap below the limit: 3 pointer
    // members in 100 elements make 300 slots and are refused.
    const int64_t slots = static_cast<int64_t>(format->pointerMemberCount) * inst.elem_count;
    // The header counts slots in one byte and gives offsets in two: a
    // buffer that cannot say where its pointers are is never sent.
    if (slots > 255) {
        texts.result += "Error! Msg Instance " + inst.name + " has " + std::to_string(slots) +
                        " pointer slots, more than the 255 a composed buffer can list.\r\n";
        return false;
    }
    const size_t n = static_cast<size_t>(slots < 0 ? 0 : slots);
    std::vector<ComposeSegment> segments;
    // One count byte and two offset bytes per slot. With n = 2 the header starts as 02 FF FF FF
    // FF, and a slot that no entry fills keeps its FF FF.
    segments.emplace_back(1 + 2 * n, uint8_t{0xFF});
    segments[0][0] = static_cast<uint8_t>(n);
    segments.push_back(inst.data);
    // The image copy stays segments[1]; later appends must not move it.
    segments.reserve(2 + 2 * inst.target_ptrs.size());
    // Taken after the reserve, which may itself move the segments. Each entry adds at most one
    // segment, so the reserved room is enough and the reference stays valid through the loop.
    std::vector<uint8_t>& image = segments[1];

    const bool peerHeaderTail = dbs_.autoPeerHeaderTail && inst.struct_name == "ilmessage" &&
                                (GetPeerHeaderLen(inst.name) > 0 || GetPeerTailLen(inst.name) > 0);
    size_t j = 0;
    for (const PointerBuffer& entry : inst.target_ptrs) {
        ++j;
        if (j > n)
            return false;
        // Slots count from 1, because byte 0 of the header is the count. An entry normally takes
        // the slot of its place in the list, but the two ilmessage pointers have fixed slots
        // wherever they are listed.
        size_t slot = j;
        if (IsIlmField(inst, entry, "local_params_ptr"))
            slot = 1;
        else if (IsIlmField(inst, entry, "peer_buff_ptr"))
            slot = 2;
        if (slot > n)
            return false;
        if (entry.offset < 0 || entry.offset > 0xFFFF) {
            texts.result += "Error! The pointer field at offset " + std::to_string(entry.offset) +
                            " of Msg Instance " + inst.name + " lies beyond the 65535 bytes a slot can name.\r\n";
            return false;
        }
        // Low byte first: offset 0x0124 in slot 2 puts 0x24 in byte 3 and 0x01 in byte 4.
        segments[0][2 * slot - 1] = static_cast<uint8_t>(entry.offset & 0xFF);
        segments[0][2 * slot] = static_cast<uint8_t>((entry.offset >> 8) & 0xFF);

        bool appended = false;
        // How many leading bytes of the newest segment are its own slot header. The peer header
        // spliced in below has to go behind them.
        size_t headerLen = 1;
        // A zero length is a null pointer: the field becomes 0 and no segment follows for it,
        // unless a peer header or tail is added below.
        if (entry.len == 0) {
            ComposePutValue(image, entry.ptr_field, entry.offset, 0);
        } else if (entry.len > 0) {
            segments.push_back(HeaderedSegment(entry.data));
            appended = true;
            ComposePutValue(image, entry.ptr_field, entry.offset, entry.len);
        } else if (entry.len == -1) {
            // A peer buffer of another struct travels in packed form, so its length is that of the
            // packed bytes and not of the struct image. Without packed bytes the whole composition
            // fails.
            if (IsIlmField(inst, entry, "peer_buff_ptr") &&
                GetStructName(entry.ref_name) != "peer_buff_ps_dscr_data_struct") {
                const std::vector<uint8_t>* packed = GetPackedBuffer(entry.ref_name);
                if (!packed || packed->empty()) {
                    texts.result += "There is no pack function for Struct pointed by peer_buff_ptr\r\n";
                    return false;
                }
                const int32_t m = static_cast<int32_t>(packed->size());
                segments.push_back(HeaderedSegment(*packed));
                // A negative len_offset means there is no length field to fill. Otherwise the
                // length field and the pointer field both get the packed size, without the leading
                // 0 byte.
                if (entry.len_offset >= 0)
                    ComposePutValue(image, entry.len_field, entry.len_offset, m);
                ComposePutValue(image, entry.ptr_field, entry.offset, m);
            } else {
                ComposeSegment segment;
                if (!ComposeMsgBuff(entry.ref_name, segment, texts)) {
                    texts.result += "Error when ComposeMsgBuff() in ComposeTargetBuf\n";
                    return false;
                }
                // The nested segment starts with a slot header of its own, at least the count
                // byte, hence the minimum of 1. The pointer field gets the data length from
                // GetDataLen, not the size of the composed segment.
                headerLen = static_cast<size_t>(std::max(GetSpanLength(entry.ref_name), 1));
                segments.push_back(std::move(segment));
                ComposePutValue(image, entry.ptr_field, entry.offset, GetDataLen(entry.ref_name));
            }
            appended = true;
        }

        if (peerHeaderTail && IsIlmField(inst, entry, "peer_buff_ptr")) {
            const int32_t headLen = GetPeerHeaderLen(inst.name);
            const int32_t tailLen = GetPeerTailLen(inst.name);
            // The splice below copies headLen bytes from this vector, so a shorter one has to be
            // refused here or the copy would run past its end. The tail is tested the same way.
            if (headLen > 0 && inst.peer_header_data.size() < static_cast<size_t>(headLen)) {
                texts.result += "Error! Peer header length " + std::to_string(headLen) +
                                " but buffer is NULL in ilm " + inst.name;
                return false;
            }
            if (tailLen > 0 && inst.peer_tail_data.size() < static_cast<size_t>(tailLen)) {
                texts.result += "Error! Peer tail length " + std::to_string(tailLen) + " but buffer is NULL in ilm " +
                                inst.name;
                return false;
            }
            // Stands in for a missing segment, so a null peer_buff_ptr still gets one that holds
            // just the peer header and tail.
            ComposeSegment body(1, 0);
            if (appended) {
                body = std::move(segments.back());
                segments.pop_back();
            } else {
                headerLen = 1;
            }
            // Keeps the split point inside the body; the iterators below would otherwise pass its
            // end.
            headerLen = std::min(headerLen, body.size());
            ComposeSegment spliced(body.begin(), body.begin() + static_cast<long>(headerLen));
            spliced.insert(spliced.end(), inst.peer_header_data.begin(),
                           inst.peer_header_data.begin() + std::max(headLen, 0));
            spliced.insert(spliced.end(), body.begin() + static_cast<long>(headerLen), body.end());
            spliced.insert(spliced.end(), inst.peer_tail_data.begin(),
                           inst.peer_tail_data.begin() + std::max(tailLen, 0));
            // Replaces the value written above. With a 1-byte slot header, 10 body bytes, a 4-byte
            // peer header and a 2-byte tail, the segment has 17 bytes and the field gets 16.
            ComposePutValue(image, entry.ptr_field, entry.offset, static_cast<int32_t>(spliced.size() - headerLen));
            segments.push_back(std::move(spliced));
        }
    }
    size_t total = 0;
    for (const ComposeSegment& s : segments)
        total += s.size();
    out.reserve(total);
    for (const ComposeSegment& s : segments)
        out.insert(out.end(), s.begin(), s.end());
    return true;
}

// Finds and composes under one lock, so the instance cannot go in between. An unknown name returns
// false with out empty and adds no text.
bool MsgInstanceList::ComposeMsgBuff(const std::string& name, std::vector<uint8_t>& out, ComposeTexts& texts) {
    std::lock_guard lock(mutex_);
    out.clear();
    MsgInstance* inst = FindLocked(name);
    return inst && ComposeTargetBuf(*inst, out, texts);
}

// Composes under the lock into a buffer of its own and sends after letting go, so a slow sender
// does not hold up other users of the instance list.
bool MsgInstanceList::InjectMsg(const std::string& name, const InjectSender& send, ComposeTexts& texts) {
    std::vector<uint8_t> buffer;
    {
        std::lock_guard lock(mutex_);
        const MsgInstance* inst = FindLocked(name);
        // An unknown name passes this test and fails in ComposeMsgBuff, so it is reported as a
        // compose error and not as a wrong type.
        if (inst && inst->struct_name != "ilmessage") {
            texts.result += "Injectmsg Error! Not a ilmessage!\r\n";
            return false;
        }
        if (!ComposeMsgBuff(name, buffer, texts)) {
            texts.result += "Injectmsg Error! ComposeMsgBuff Error!\r\n";
            return false;
        }
    }
    if (buffer.size() > kMaxInjectedBytes) {
        texts.result += "Injectmsg Error! The composed buffer of " + std::to_string(buffer.size()) +
                        " bytes exceeds the " + std::to_string(kMaxInjectedBytes) + " bytes a message may have.\r\n";
        return false;
    }
    const std::tm before = LocalNow();
    // An empty sender counts as a failed send. The clock is read on both sides of the call so that
    // the text can say during which time it failed.
    if (send && send(buffer.data(), static_cast<int>(buffer.size())))
        return true;
    const std::tm after = LocalNow();
    texts.result += "Injectmsg Error! LumbrixTran InjectMessage Error!\r\nTime:from ";
    texts.result += ClockText(before);
    texts.result += " to ";
    texts.result += ClockText(after);
    texts.result += "!\r\n";
    return false;
}
