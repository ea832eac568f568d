#pragma once
// The message codec library behind the instance store: packs an instance's
// PC image in struct mode (struct_pack/struct_unpack/struct_dealloc, ids from
// the PC-side database's "STRUCT_ID_" enumerators) or in id mode
// (qln_get_structure_id, qln_pack), whichever the library offers.
#include <cstdint>
#include <string>

#include "InstanceCodec.h"
#include "ScriptorState.h"

class TargetTypeDB;

class LibraryInstanceCodec : public InstanceCodec {
public:
    // Output capacity of an instance's packing.
    static constexpr uint32_t kPackCapacity = 40000;

    LibraryInstanceCodec(CodecEntryPoints entries, const TargetTypeDB* pcDb);

    bool StructMode() const { return entries_.struct_pack && entries_.struct_unpack && entries_.struct_dealloc; }
    // GetStructIdValue: "STRUCT_ID_" + name, then the name upper-cased, in
    // the PC-side enumerators; -1 when absent.
    int64_t GetStructIdValue(const std::string& structName) const;

    bool IsCodecStructure(const std::string& structName) const override;
    bool Pack(const MsgInstance& instance, std::vector<uint8_t>& out, std::string& error) override;
    bool PrintUnpackedField(const std::vector<uint8_t>& packed, const std::string& fieldPath,
                            const std::string& structName, int32_t index, std::string& out) override;

private:
    CodecEntryPoints entries_;
    const TargetTypeDB* pcDb_;
};
