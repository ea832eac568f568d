/*
 * Maps a PS frame's type byte to its display name through one constant table of 256 entries. The
 * same table decides which types are known, so adding or removing a name also changes what
 * IsKnownPsFrameType accepts.
 */
#include "PsFrameTypes.h"

#include <array>

namespace {
// Indexed directly by the type byte. With 256 entries every uint8_t value is in range, so the
// lookups need no bounds check.
struct NameTable {
    // The empty braces set every entry to null, and null is what marks a type as unknown. Types
    // the constructor skips, such as 0x64, 0x73 or 0x86, rely on this.
    std::array<const char*, 256> names{};

    constexpr NameTable() {
        names[0x60] = "Primitive";
        names[0x61] = "Trace";
        names[0x62] = "PromptTrace";
        names[0x63] = "Comm";
        names[0x65] = "SysTrace";
        names[0x66] = "GV";
        names[0x67] = "Engineering";
        names[0x68] = "SimData";
        names[0x69] = "Exception";
        names[0x70] = "Statistics";
        names[0x71] = "WapTrace";
        names[0x72] = "Memory";
        names[0x74] = "MemoryRange";
        names[0x76] = "KDWP";
        names[0x77] = "CTI";
        names[0x78] = "Version";
        names[0x7A] = "RawData2";
        names[0x7B] = "UBDB";
        names[0x7C] = "GDI";
        names[0x7D] = "SleepMode";
        names[0x7E] = "FileTrans";
        names[0x7F] = "DynStatistics";
        names[0x80] = "SoftTracer";
        names[0x81] = "SysTraceMA";
        names[0x82] = "ACT";
        names[0x83] = "VirtualChannel";
        names[0x84] = "CompressedBuf";
        names[0x85] = "CompressedPrimitive";
        names[0x87] = "RAZEEMIConfig";
        names[0x88] = "FileSave";
        names[0x89] = "TraceInternal";
        names[0x90] = "QueryCmdAckReport";
        names[0x91] = "FcoreMemoryRange";
        names[0x92] = "RAZEHeaderReport";
        names[0x93] = "QueryBufMonitorReport";
        names[0x94] = "TraceBrief";
        names[0x95] = "TraceBriefInternal";
        names[0x96] = "TraceBriefNoModule";
        names[0x97] = "TraceBriefNoModuleInternal";
        names[0x98] = "TraceDataAck";
        names[0x99] = "QueryPriorityTracingReport";
        names[0x9A] = "MiniLog";
        names[0x9B] = "ScreenCapture";
        names[0x9C] = "SDMemoryDump";
        names[0x9D] = "RARUHeaderReport";
        // These arrays are local, but the strings they point to are literals that last as long as
        // the program, so the copied pointers stay valid.
        const char* const primitiveMd[8] = {"Primitive_MD2", "Primitive_MD3", "Primitive_MD4",
                                            "Primitive_MD5", "Primitive_MD6", "Primitive_MD7",
                                            "Primitive_MD8", "Primitive_MD9"};
        const char* const logPrimitiveMd[8] = {"Log Primitive_MD2", "Log Primitive_MD3", "Log Primitive_MD4",
                                               "Log Primitive_MD5", "Log Primitive_MD6", "Log Primitive_MD7",
                                               "Log Primitive_MD8", "Log Primitive_MD9"};
        const char* const sysTraceMd[8] = {"Sys Trace_MD2", "Sys Trace_MD3", "Sys Trace_MD4",
                                           "Sys Trace_MD5", "Sys Trace_MD6", "Sys Trace_MD7",
                                           "Sys Trace_MD8", "Sys Trace_MD9"};
        // This group counts from MD1, while the three above start at MD2, so the same index gives
        // a different suffix.
        const char* const tunnelMd[8] = {"Log Tunnel Primitive_MD1", "Log Tunnel Primitive_MD2",
                                         "Log Tunnel Primitive_MD3", "Log Tunnel Primitive_MD4",
                                         "Log Tunnel Primitive_MD5", "Log Tunnel Primitive_MD6",
                                         "Log Tunnel Primitive_MD7", "Log Tunnel Primitive_MD8"};
        // Fills 0xA0-0xA7, 0xB0-0xB7, 0xB8-0xBF and 0xD8-0xDF. For i = 1, 0xB1 becomes "Log
        // Primitive_MD3" and 0xD9 "Log Tunnel Primitive_MD2". The second and third blocks adjoin,
        // so a ninth round would write over the start of the third.
        for (int i = 0; i < 8; ++i) {
            names[0xA0 + i] = primitiveMd[i];
            names[0xB0 + i] = logPrimitiveMd[i];
            names[0xB8 + i] = sysTraceMd[i];
            names[0xD8 + i] = tunnelMd[i];
        }
        names[0xC0] = "DropIndicator";
        // QueuedReplay puts the values 0xE1 to 0xE3 as codes into the marker units of its .l2g
        // file.
        names[0xE1] = "TraceCRCError";
        names[0xE2] = "TraceErrorCount";
        names[0xE3] = "SIBBufferOverflow";
    }
};

// Built at compile time, so the lookups work even during the start-up of other static objects and
// need no lock.
constexpr NameTable kNames;
} // namespace

// Every named type is a type the splitter accepts, and no other.
bool IsKnownPsFrameType(uint8_t type) {
    return kNames.names[type] != nullptr;
}

const char* PsFrameTypeName(uint8_t type) {
    // The text belongs to the table and must not be freed. Callers have to handle null, as
    // PSStatistics does by printing the byte in hex.
    return kNames.names[type];
}
