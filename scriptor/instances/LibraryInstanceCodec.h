#pragma once
// The message codec library behind the instance store: packs and unpacks
// PC-side structure images in struct mode (struct_pack/struct_unpack/
// struct_dealloc, ids from the PC-side database's "STRUCT_ID_" enumerators)
// or in id mode (qln_get_structure_id, qln_pack, qln_unpack), whichever the
// library offers. Every image struct_unpack hands out is given back with
// struct_dealloc.
#include <cstdint>
#include <string>

#include "InstanceCodec.h"
#include "ScriptorState.h"

class TargetTypeDB;

class LibraryInstanceCodec : public InstanceCodec {
public:
    // Output capacity of an instance's packing.
    static constexpr uint32_t kPackCapacity = kInstancePackCapacity;

    LibraryInstanceCodec(CodecEntryPoints entries, const TargetTypeDB* pcDb);

    bool StructMode() const { return entries_.struct_pack && entries_.struct_unpack && entries_.struct_dealloc; }
    // GetStructIdValue: "STRUCT_ID_" + name, then the name upper-cased, in
    // the PC-side enumerators; -1 when absent.
    int64_t GetStructIdValue(const std::string& structName) const;

    bool IsCodecStructure(const std::string& structName) const override;
    bool Pack(const MsgInstance& instance, std::vector<uint8_t>& out, std::string& error) override;
    bool Loaded() const override { return entries_.module != nullptr; }
    std::string LibraryPath() const override { return entries_.path; }
    bool PackImage(const std::string& structName, const uint8_t* image, uint32_t capacity, std::vector<uint8_t>& out,
                   std::string& error) override;
    bool Unpack(const std::string& structName, const uint8_t* bytes, size_t length, size_t imageSize,
                const std::function<void(const uint8_t* image)>& use, std::string& error) override;

private:
    CodecEntryPoints entries_;
    const TargetTypeDB* pcDb_;
};
