// Trace decoding over hostile definitions and frames: the input describes a
// trace definition (format text and argument descriptions, as a database
// carries them) and the frame bytes; the composition and every trace parser
// must stay inside the bytes and the line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FieldFormat.h"
#include "PsFrameBuilder.h"
#include "RecordingReceivers.h"
#include "TargetTypeDB.h"
#include "TestTargetDb.h"
#include "TraceDecoder.h"
#include "TraceParsing.h"

namespace {

struct World {
    World() {
        TestTargetDb decl;
        PsFrameBuilder::DeclareHeaderTypes(decl);
        PsFrameBuilder::DeclareTraceHeaders(decl);
        decl.Enum("colour", "RED = 1, GREEN = 2");
        decl.LoadInto(db);
        decoder.SetPrimaryDb(&db);
        decoder.SetTraceParser(&parser);
        out.SetKeep(false);
        decoder.SetReceivers(out.Receivers());
        decoder.SetSpecialTraceIds(1, 2, 3);
    }
    TargetTypeDB db;
    TraceTextParser parser;
    TraceDecoder decoder;
    RecordingPsDecoderReceivers out;
};

// Input: [argCount] then per argument [flags][width:2][type]; [formatLength]
// [format bytes]; [frame type selector]; the rest is the frame.
TraceMessageDef TakeDefinition(const uint8_t*& p, size_t& n) {
    TraceMessageDef def;
    auto take = [&]() -> uint8_t {
        if (n == 0)
            return 0;
        --n;
        return *p++;
    };
    const int count = take() % 12;
    for (int i = 0; i < count; ++i) {
        TraceArgDef a;
        const uint8_t flags = take();
        a.leftJustify = flags & 1;
        a.plusSign = flags >> 1 & 1;
        a.alternateForm = flags >> 2 & 1;
        a.zeroFill = flags >> 3 & 1;
        const uint16_t w = static_cast<uint16_t>(take() | take() << 8);
        a.width = (flags & 0x80) ? static_cast<int32_t>(0x7FFFFFF0 + (w & 0xF)) : static_cast<int16_t>(w);
        a.type = take() % 20;
        a.name = (flags & 0x40) ? "colour" : "nothing";
        def.args.push_back(a);
    }
    const size_t formatLength = take();
    const size_t taken = formatLength < n ? formatLength : n;
    def.format.assign(reinterpret_cast<const char*>(p), taken);
    p += taken;
    n -= taken;
    def.paramLength = take() % 8;
    def.name = "FUZZ";
    def.moduleId = 0x10;
    return def;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    const uint8_t* p = data;
    size_t n = size;
    const TraceMessageDef def = TakeDefinition(p, n);
    const uint8_t selector = n > 0 ? *p : 0;
    if (n > 0) {
        ++p;
        --n;
    }
    // The frame on the heap, exactly as long as the input says.
    std::vector<uint8_t> frame(p, p + n);

    std::vector<std::string> lines;
    TraceArgContext context = TraceArgContext::From(&world.db);
    ComposeTraceLines(def, frame.data(), static_cast<int>(frame.size()), context, lines);
    for (const std::string& line : lines)
        if (line.size() > 1023)
            __builtin_trap();

    world.decoder.TraceMessages().clear();
    world.decoder.TraceMessages()[0] = def;
    world.decoder.TraceMessages()[static_cast<int32_t>(selector)] = def;
    static const uint8_t kTypes[] = {97, 137, 148, 149, 150, 151, 98, 113, 101, 186, 122, 154};
    const uint8_t type = kTypes[selector % sizeof kTypes];
    world.decoder.SetRawFrameLog(selector & 0x80);
    world.decoder.DecodePSFrame(type, frame.data(), static_cast<int>(frame.size()), DecodeWorkArea::kLive,
                                false, true);
    world.decoder.ClearPending(DecodeWorkArea::kViewReadBack);
    world.decoder.RedecodePSFrame(type, frame.data(), static_cast<int>(frame.size()),
                                  DecodeWorkArea::kViewReadBack);
    world.decoder.ClearPending(DecodeWorkArea::kViewReadBack);
    return 0;
}
