/*
 * Packs structure images into the codec library's encoded bytes and unpacks them again, through
 * function pointers that were looked up beforehand. StructMode() picks the route in each
 * operation: with the three struct_ entries present, ids come from the PC database's enumerators;
 * otherwise the library is asked for the id by name. Packing ends in PackImage, which returns an
 * owned byte vector, while Unpack lends the image to a callback for the length of the call.
 * Failures come back as false plus a text in error, which packing overwrites and unpacking appends
 * to.
 */
#include "LibraryInstanceCodec.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "MessageCodecApi.h"
#include "MsgInstance.h"
#include "TargetTypeDB.h"

// The database is held by plain pointer, so it must outlive the codec. Null is accepted:
// GetStructIdValue then gives -1, and struct mode refuses the structures it is asked for.
LibraryInstanceCodec::LibraryInstanceCodec(CodecEntryPoints entries, const TargetTypeDB* pcDb)
    : entries_(std::move(entries)), pcDb_(pcDb) {}

// The result is wider than the 32-bit enumerator so that callers can test the whole range. They
// treat a negative enumerator value just like the -1 for a missing name.
int64_t LibraryInstanceCodec::GetStructIdValue(const std::string& structName) const {
    if (!pcDb_)
        return -1;
    int32_t value = 0;
    if (pcDb_->Enums().FindValue("STRUCT_ID_" + structName, value))
        return value;
    std::string upper = structName;
    // toupper needs a value in the unsigned char range; a negative char passed directly would be
    // undefined behaviour.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (pcDb_->Enums().FindValue("STRUCT_ID_" + upper, value))
        return value;
    return -1;
}

bool LibraryInstanceCodec::IsCodecStructure(const std::string& structName) const {
    if (StructMode()) {
        // struct_dealloc takes a 16-bit id: a larger one could not be given back.
        const int64_t id = GetStructIdValue(structName);
        return id >= 0 && id <= 0xFFFF;
    }
    if (!entries_.qln_get_structure_id)
        return false;
    return reinterpret_cast<qln_get_structure_id_fn>(entries_.qln_get_structure_id)(structName.c_str()) !=
           QLN_UNKNOWN_STRUCT_ID;
}

bool LibraryInstanceCodec::Pack(const MsgInstance& instance, std::vector<uint8_t>& out, std::string& error) {
    // The image's length is not passed on, so pc_data must hold the complete structure that the
    // library is going to read.
    return PackImage(instance.struct_name, instance.pc_data.data(), kPackCapacity, out, error);
}

bool LibraryInstanceCodec::PackImage(const std::string& name, const uint8_t* image, uint32_t capacity,
                                     std::vector<uint8_t>& out, std::string& error) {
    const std::string refused = "Can't pack struct " + name + " in qln\r\n";
    // The library writes into this zeroed scratch buffer, so out keeps its former content when
    // packing fails.
    std::vector<uint8_t> buffer(capacity, 0);
    // 64 bits hold both the unsigned count of struct mode and the signed result of qln_pack, and
    // leave room for the rounding below.
    int64_t bits = -1;
    if (StructMode()) {
        const int64_t id = GetStructIdValue(name);
        if (id < 0 || id > 0xFFFF) {
            error = "Can't get struct " + name + " in qln\r\n";
            return false;
        }
        uint32_t packedBits = 0;
        // No null check is needed here, because StructMode() has already required the three
        // struct_ entries. Id mode tests its entries one by one instead.
        if (!reinterpret_cast<struct_pack_fn>(entries_.struct_pack)(static_cast<int32_t>(id), image, buffer.data(),
                                                                     capacity, &packedBits)) {
            error = refused;
            return false;
        }
        bits = packedBits;
    } else {
        if (!entries_.qln_get_structure_id) {
            error = "Can't get qln_get_structure_id in the qln.dll, errcode 0\r\n";
            return false;
        }
        const qln_struct_id id =
            reinterpret_cast<qln_get_structure_id_fn>(entries_.qln_get_structure_id)(name.c_str());
        if (id == QLN_UNKNOWN_STRUCT_ID) {
            error = "Can't get struct " + name + " in qln\r\n";
            return false;
        }
        if (!entries_.qln_pack) {
            error = "Can't get qln_pack in the qln.dll, errcode 0\r\n";
            return false;
        }
        bits = reinterpret_cast<qln_pack_fn>(entries_.qln_pack)(id, buffer.data(), capacity, image);
        if (bits < 0) {
            error = refused;
            return false;
        }
    }
    // Whole bytes: a part byte counts as one; never past the capacity.
    const size_t bytes = std::min<size_t>(static_cast<size_t>((bits + 7) / 8), capacity);
    // A result of 13 bits gives (13 + 7) / 8 = 2 bytes, 16 bits also give 2, and 0 bits leave out
    // empty.
    out.assign(buffer.begin(), buffer.begin() + static_cast<long>(bytes));
    return true;
}

bool LibraryInstanceCodec::Unpack(const std::string& name, const uint8_t* bytes, size_t length, size_t imageSize,
                                  const std::function<void(const uint8_t* image)>& use, std::string& error) {
    const std::string unknown = "Can't get struct " + name + " in qln\r\n";
    const std::string refused = "qln return error when unpacking struct " + name + "\r\n";
    if (StructMode()) {
        const int64_t id = GetStructIdValue(name);
        if (id < 0 || id > 0xFFFF) {
            error += unknown;
            return false;
        }
        void* result = nullptr;
        if (!reinterpret_cast<struct_unpack_fn>(entries_.struct_unpack)(static_cast<int32_t>(id), bytes,
                                                                         static_cast<uint32_t>(length), &result) ||
            !result) {
            error += refused;
            return false;
        }
        // Given back whatever the printing does with it.
        struct GiveBack {
            void* image;
            void* dealloc;
            qln_struct_id id;
            // Runs after use returns and also when use throws. It is set up once result is known
            // to be non-null, so the failure returns above have nothing to give back.
            ~GiveBack() { reinterpret_cast<struct_dealloc_fn>(dealloc)(id, image, 1); }
        } giveBack{result, entries_.struct_dealloc, static_cast<qln_struct_id>(id)};
        // The image belongs to the library and is gone after this call, so the callback must copy
        // whatever it wants to keep.
        use(static_cast<const uint8_t*>(result));
        return true;
    }
    const qln_struct_id id = entries_.qln_get_structure_id
                                 ? reinterpret_cast<qln_get_structure_id_fn>(entries_.qln_get_structure_id)(name.c_str())
                                 : QLN_UNKNOWN_STRUCT_ID;
    if (id == QLN_UNKNOWN_STRUCT_ID) {
        error += unknown;
        return false;
    }
    std::vector<uint8_t> output(kDisplayCapacity, 0);
    // The length in bits, as this interface counts it.
    if (!entries_.qln_unpack || length > UINT32_MAX / 8 ||
        reinterpret_cast<qln_unpack_fn>(entries_.qln_unpack)(id, output.data(), kDisplayCapacity, bytes,
                                                             static_cast<uint32_t>(length * 8)) == -1) {
        // Lengths whose bit count would not fit in 32 bits end here too: 536870911 bytes still
        // pass, 536870912 are refused before the library is called.
        error += refused;
        return false;
    }
    // The structure's size of the output, zero-filled past the capacity.
    std::vector<uint8_t> image(imageSize, 0);
    std::copy_n(output.begin(), std::min<size_t>(imageSize, output.size()), image.begin());
    use(image.data());
    return true;
}
