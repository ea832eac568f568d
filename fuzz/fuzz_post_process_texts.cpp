// The texts and records that pass between the program and a post-process
// plug-in (document/PostProcessRunner.cpp) on arbitrary bytes: a note or
// version text a plug-in wrote into its 512-byte buffer (an allocation of
// exactly that size, not necessarily terminated), and the layer-1 and
// bus-monitor records built for a plug-in from records with hostile texts
// and raw bytes. The text taken from a plug-in holds at most 511 characters
// and no NUL; a built record's text is terminated inside its field and its
// parameters lie inside the record's raw bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "DecodedRecords.h"
#include "FuzzSeeds.h"
#include "PostProcessPlugin.h"
#include "PostProcessRunner.h"

namespace {

using fuzz_seeds::Check;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A note as a plug-in writes it, then a record's text and raw bytes.
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        std::string note(POST_PROCESS_TEXT_SIZE, '\0');
        const std::string text = "RSSI -71 dBm, serving cell 0x1A2B";
        std::memcpy(note.data(), text.data(), text.size());
        write("short_note", note + std::string("\x07\x03\x05", 3) + "[SIM2] L1 message text" + std::string(1, '\0') +
                                std::string("\x10\x20\x30\x40\x50", 5));
        write("full_buffer", std::string(POST_PROCESS_TEXT_SIZE, 'N') + std::string("\x05\x16\x02", 3) +
                                 std::string(600, 't'));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < POST_PROCESS_TEXT_SIZE + 3)
        return 0;
    std::unique_ptr<char[]> buffer(new char[POST_PROCESS_TEXT_SIZE]);
    std::memcpy(buffer.get(), data, POST_PROCESS_TEXT_SIZE);
    const std::string note = PostProcessRunner::PluginText(buffer.get());
    Check(note.size() < POST_PROCESS_TEXT_SIZE && note.find('\0') == std::string::npos);
    data += POST_PROCESS_TEXT_SIZE;
    size -= POST_PROCESS_TEXT_SIZE;

    const int32_t type = static_cast<int8_t>(data[0]);
    const uint8_t module = data[1];
    const uint8_t flags = data[2];
    data += 3;
    size -= 3;
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t textLength = nul ? static_cast<size_t>(nul - data) : size;
    L1_Trace r;
    r.recordType = type;
    r.moduleId = module;
    r.text.assign(reinterpret_cast<const char*>(data), textLength);
    const uint8_t* raw = nul ? nul + 1 : data + size;
    const uint32_t rawLength = static_cast<uint32_t>(data + size - raw);
    r.SetRawBytes(raw, rawLength);
    PostProcessRecordContext context;
    context.simTags = flags & 1;
    context.l1HeaderFeature = flags & 2;
    context.simCount = flags >> 4;
    context.version = LogVersion{3, static_cast<int>(flags & 0xC)};
    context.secondSimModules = {module};
    auto built = std::make_unique<PostProcessL1Record>();
    PostProcessRunner::BuildL1Record(7, r, context, built.get());
    Check(std::memchr(built->text, 0, POST_PROCESS_TEXT_SIZE) != nullptr);
    Check(built->recordClass >= 0 && built->recordClass < 22);
    if (built->parameterCount) {
        Check(built->parameters >= r.rawBytes.get() &&
              built->parameters + built->parameterCount == r.rawBytes.get() + r.rawLength);
    } else {
        Check(built->parameters == nullptr);
    }

    ASMTrace bm;
    bm.type = static_cast<uint32_t>(type);
    bm.text = r.text;
    std::memcpy(bm.raw, raw, std::min<size_t>(rawLength, ASMTrace::kRawSize));
    PostProcessBMRecord builtBm;
    PostProcessRunner::BuildBmRecord(3, bm, &builtBm);
    Check(std::memchr(builtBm.text, 0, POST_PROCESS_TEXT_SIZE) != nullptr);
    Check(builtBm.type >= 0 && builtBm.type <= 4);
    return 0;
}
