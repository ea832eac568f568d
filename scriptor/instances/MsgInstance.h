#pragma once
// A message instance: a structure of the target database filled with values,
// held twice as a byte image (the target's layout and the PC's, which the
// message codec library packs), with the buffers its pointer fields point to.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FieldFormat.h"

// What one pointer field of an image points to.
struct PointerBuffer {
    // The referenced instance, when len is -1.
    std::string ref_name;
    // The pointed bytes (len > 0); empty otherwise.
    std::vector<uint8_t> data;
    // -1: the instance ref_name; 0: a null pointer; n > 0: n inline bytes.
    int32_t len = 0;
    // Byte offset of the pointer field in the image the list belongs to.
    int32_t offset = 0;
    FieldFormat ptr_field;
    // Byte offset of the length field that goes with the pointer; -1: none.
    int32_t len_offset = -1;
    FieldFormat len_field;
};

class MsgInstance {
public:
    // Takes the images and the value text; type_name is struct_name resolved
    // through the typedef table of targetDb (struct_name without one).
    MsgInstance(std::string name, std::vector<uint8_t> data, std::string valueText, std::string structName,
                std::string baseName, std::vector<uint8_t> pcData, bool isVariable,
                const class TargetTypeDB* targetDb);

    int32_t DataLen() const { return static_cast<int32_t>(data.size()); }
    int32_t PcLen() const { return static_cast<int32_t>(pc_data.size()); }

    // Drops the first entry of target_ptrs (pc_ptrs) for the pointer field
    // at that offset, if any.
    void RemoveTargetPointer(int32_t offset);
    void RemovePcPointer(int32_t offset);

    // Whether an entry takes a pointer number (a reference or inline bytes).
    static bool IsNumbered(const PointerBuffer& entry) { return entry.len == -1 || entry.len >= 1; }

    std::string struct_name;
    std::string base_name;
    bool composing = false;
    int32_t elem_count = 1;
    std::vector<uint8_t> pc_data;
    // Cached output of the codec library; dropped by every field write.
    std::optional<std::vector<uint8_t>> packed_data;
    bool packable = false;
    // Set when a PC-side pointer field is narrower than a host address, so
    // the address could not be written: packing refuses such an instance.
    bool pc_address_missing = false;
    // Why the last pack was refused (empty: not refused).
    std::string pack_error;
    std::string type_name;
    std::vector<PointerBuffer> target_ptrs;
    std::vector<PointerBuffer> pc_ptrs;
    std::vector<uint8_t> peer_header_data;
    std::vector<uint8_t> peer_tail_data;
    bool is_variable = false;
    std::string name;
    std::vector<uint8_t> data;
    std::string value_text;
    int32_t frame_number = 0;
};

// The instance's own text for received messages and special instances.
constexpr const char* kWaitMsgValueText = "#It's a waitMsg\n";
constexpr const char* kSpecialInstanceValueText = "#It's a special Instance for pointer to Struct Array!\n";
