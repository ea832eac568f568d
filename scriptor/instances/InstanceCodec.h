#pragma once
// What the instance store asks of the message codec library: whether it
// knows a structure, the packed form of an instance's PC image, and the
// fields of a structure decoded from packed bytes. The library's own calls
// live behind this interface; without one installed nothing is packable.
#include <cstdint>
#include <string>
#include <vector>

class MsgInstance;

class InstanceCodec {
public:
    virtual ~InstanceCodec() = default;
    // IsCodecStructure: the library is loaded and knows the structure.
    virtual bool IsCodecStructure(const std::string& structName) const = 0;
    // Packs the PC image of the instance into out; false (a reason in
    // error) when the library refuses it.
    virtual bool Pack(const MsgInstance& instance, std::vector<uint8_t>& out, std::string& error) = 0;
    // Prints one field of structName decoded from packed bytes (index -1:
    // none) to out; false after an error text.
    virtual bool PrintUnpackedField(const std::vector<uint8_t>& packed, const std::string& fieldPath,
                                    const std::string& structName, int32_t index, std::string& out) = 0;
};
