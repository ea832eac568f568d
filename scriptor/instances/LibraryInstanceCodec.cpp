#include "LibraryInstanceCodec.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "MessageCodecApi.h"
#include "MsgInstance.h"
#include "TargetTypeDB.h"

LibraryInstanceCodec::LibraryInstanceCodec(CodecEntryPoints entries, const TargetTypeDB* pcDb)
    : entries_(std::move(entries)), pcDb_(pcDb) {}

int64_t LibraryInstanceCodec::GetStructIdValue(const std::string& structName) const {
    if (!pcDb_)
        return -1;
    int32_t value = 0;
    if (pcDb_->Enums().FindValue("STRUCT_ID_" + structName, value))
        return value;
    std::string upper = structName;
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
    const std::string& name = instance.struct_name;
    const std::string refused = "Can't pack struct " + name + " in qln\r\n";
    std::vector<uint8_t> buffer(kPackCapacity, 0);
    int64_t bits = -1;
    if (StructMode()) {
        const int64_t id = GetStructIdValue(name);
        if (id < 0 || id > 0xFFFF) {
            error = "Can't get struct " + name + " in qln\r\n";
            return false;
        }
        uint32_t packedBits = 0;
        if (!reinterpret_cast<struct_pack_fn>(entries_.struct_pack)(static_cast<int32_t>(id), instance.pc_data.data(),
                                                                     buffer.data(), kPackCapacity, &packedBits)) {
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
        bits = reinterpret_cast<qln_pack_fn>(entries_.qln_pack)(id, buffer.data(), kPackCapacity,
                                                                 instance.pc_data.data());
        if (bits < 0) {
            error = refused;
            return false;
        }
    }
    // Whole bytes: a part byte counts as one; never past the capacity.
    const size_t bytes = std::min<size_t>(static_cast<size_t>((bits + 7) / 8), kPackCapacity);
    out.assign(buffer.begin(), buffer.begin() + static_cast<long>(bytes));
    return true;
}

bool LibraryInstanceCodec::PrintUnpackedField(const std::vector<uint8_t>&, const std::string& fieldPath,
                                              const std::string& structName, int32_t, std::string& out) {
    // Decoded field printing is not offered through this library yet.
    out += "[RUZIRU Error] Failed to process pack value for structure " + structName + " field " + fieldPath + ": ";
    out += entries_.path.empty() ? std::string("No qlndll") : entries_.path + ".";
    return false;
}
