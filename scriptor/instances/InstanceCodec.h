#pragma once
// What the instance store asks of the message codec library: whether it
// knows a structure, the packed form of a PC-side structure image, and the
// PC-side image of a structure decoded from packed bytes. The library's own
// calls live behind this interface; without one installed nothing is
// packable.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MsgInstance;

class InstanceCodec {
public:
    // Output capacities: an instance's packing, and a structure packed for
    // display or unpacked.
    static constexpr uint32_t kInstancePackCapacity = 40000;
    static constexpr uint32_t kDisplayCapacity = 30000;

    virtual ~InstanceCodec() = default;
    // IsCodecStructure: the library is loaded and knows the structure.
    virtual bool IsCodecStructure(const std::string& structName) const = 0;
    // Packs the PC image of the instance into out; false (a reason in
    // error) when the library refuses it.
    virtual bool Pack(const MsgInstance& instance, std::vector<uint8_t>& out, std::string& error) = 0;

    // Whether a library is loaded at all, and the file it came from (empty:
    // not known): decoded field printing names them when it has none.
    virtual bool Loaded() const { return true; }
    virtual std::string LibraryPath() const { return {}; }
    // Packs a PC-side image of the structure (at most capacity bytes);
    // false with the reason text ("Can't get struct %s in qln\r\n", "Can't
    // pack struct %s in qln\r\n").
    virtual bool PackImage(const std::string& structName, const uint8_t* image, uint32_t capacity,
                           std::vector<uint8_t>& out, std::string& error);
    // Decodes packed bytes into a PC-side image of the structure
    // (imageSize bytes) and hands it to use; the library's image is given
    // back to it once use returns. False with the reason text (use not
    // called) when the structure is unknown or the bytes do not decode.
    virtual bool Unpack(const std::string& structName, const uint8_t* bytes, size_t length, size_t imageSize,
                        const std::function<void(const uint8_t* image)>& use, std::string& error);
};

inline bool InstanceCodec::PackImage(const std::string& structName, const uint8_t*, uint32_t, std::vector<uint8_t>&,
                                     std::string& error) {
    error += "Can't get struct " + structName + " in qln\r\n";
    return false;
}

inline bool InstanceCodec::Unpack(const std::string& structName, const uint8_t*, size_t, size_t,
                                  const std::function<void(const uint8_t*)>&, std::string& error) {
    error += "Can't get struct " + structName + " in qln\r\n";
    return false;
}
