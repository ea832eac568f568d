/*
 * Builds a message instance from its two images and keeps its pointer lists addressable by field
 * offset, with one shared helper behind the removal for both the target and the PC list.
 */
#include "MsgInstance.h"

#include <algorithm>
#include <utility>

#include "TargetTypeDB.h"

MsgInstance::MsgInstance(std::string name_, std::vector<uint8_t> data_, std::string valueText, std::string structName,
                         std::string baseName, std::vector<uint8_t> pcData, bool isVariable,
                         const TargetTypeDB* targetDb)
    : struct_name(std::move(structName)), base_name(std::move(baseName)), pc_data(std::move(pcData)),
      is_variable(isVariable), name(std::move(name_)), data(std::move(data_)), value_text(std::move(valueText)) {
    // This stays in force when there is no database or struct_name is no typedef, so type_name can
    // be compared between instances either way.
    type_name = struct_name;
    if (targetDb)
        if (const FieldFormat* alias = targetDb->Typedefs().Resolve(struct_name, false))
            type_name = alias->typeName;
}

namespace {
void RemovePointerAt(std::vector<PointerBuffer>& list, int32_t offset) {
    // The search stops at the first match, so a second entry with the same offset would remain.
    const auto it = std::find_if(list.begin(), list.end(), [&](const PointerBuffer& p) { return p.offset == offset; });
    if (it != list.end())
        list.erase(it);
}
} // namespace

void MsgInstance::RemoveTargetPointer(int32_t offset) {
    RemovePointerAt(target_ptrs, offset);
}

void MsgInstance::RemovePcPointer(int32_t offset) {
    RemovePointerAt(pc_ptrs, offset);
}
