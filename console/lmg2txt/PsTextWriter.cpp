/*
 * Turns decoded PS records into text and drives the PS output of a log. WritePsOutput calls
 * BeginPsOutput, passes the readable records to WritePsRecord and closes with EndPsOutput.
 * WritePsRecord picks a layout by the record's kind and hands primitives to WritePrimitive, which
 * can add both buffers after the header. PsRun() carries options, message ids and notes between
 * these functions, and PsLine() is one shared buffer, so a line has to be written before the next
 * is composed. The codec library has to be bound before BeginPsOutput, which looks at its handle.
 */
#include "PsTextWriter.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "CommonHelpers.h"
#include "DecodedRecords.h"
#include "FieldPrinters.h"
#include "FieldReading.h"
#include "LmgFile.h"
#include "LogFormatVersion.h"
#include "LumbrixTran.h"
#include "MessageCodecLibrary.h"
#include "TargetTypeDB.h"

namespace {

// Answers -1 both without a message enumeration and for an unknown name. Compare a stored id after
// testing that it isn't negative, as a record id of 0xFFFFFFFF also reads as -1.
int32_t MessageIdOf(const LumbrixTran& engine, std::string_view name) {
    const EnumContent* messages = engine.primaryDb.GetMsgTypeEnum();
    int32_t id = -1;
    if (!messages || !messages->GetValue(name, id))
        return -1;
    return id;
}

std::string NameIn(const EnumContent* e, uint32_t id) {
    std::string name;
    if (e)
        e->GetName(static_cast<int32_t>(id), name);
    return name;
}

std::string ModuleName(const LumbrixTran& engine, uint32_t id) {
    return NameIn(engine.primaryDb.GetModuleTypeEnum(), id);
}

std::string SapName(const LumbrixTran& engine, uint32_t id) {
    return NameIn(engine.primaryDb.GetSapTypeEnum(), id);
}

// The module's name is fetched just to prove that the module exists; the class name comes from one
// table shared by all modules. An unknown module, an index outside 0 to 15 or one past the table's
// end gives an empty string.
std::string TraceClassName(const LumbrixTran& engine, uint32_t moduleId, int classIndex) {
    const EnumContent* modules = engine.primaryDb.GetModuleTypeEnum();
    std::string module;
    if (!modules || !modules->GetName(static_cast<int32_t>(moduleId), module) || classIndex < 0 ||
        classIndex > 15)
        return {};
    const std::vector<std::string>& names = TraceClassNames();
    return static_cast<size_t>(classIndex) < names.size() ? names[static_cast<size_t>(classIndex)]
                                                          : std::string();
}

// An id without a name is shown as signed: 0xFFFFFFFF becomes "MsgID = -1".
std::string MessageLabel(const LumbrixTran& engine, uint32_t id) {
    std::string name;
    const EnumContent* messages = engine.primaryDb.GetMsgTypeEnum();
    if (messages && messages->GetName(static_cast<int32_t>(id), name))
        return name;
    return "MsgID = " + std::to_string(static_cast<int32_t>(id));
}

// The line a record's text is composed in before it is written.
std::string& PsLine() {
    // One string per thread, kept so that its capacity is reused. WriteBufferLine overwrites the
    // header WritePrimitive composed in it, which by then has been written.
    thread_local std::string line;
    return line;
}

// P: the prefix of a labelled line, begun anew in line.
void AppendPrefix(std::string& line, const PS_Trc_Prim& r, const char* label, const std::string& t) {
    // Clearing drops what the previous record left. Frame 12 and stamp 3400 without a cfn give
    // "12:3400 [Trace]", a tab, the time and a tab; the caller appends the rest.
    line.clear();
    AppendFrameAndStamp(line, static_cast<int32_t>(r.frameNumber), static_cast<int32_t>(r.timeStamp), r.sfnLow,
                        static_cast<unsigned>(r.sfn));
    line.push_back(' ');
    line += label;
    line.push_back('\t');
    AppendCText(line, t);
    line.push_back('\t');
}

// "\t<what> --> Len = %d, Addr = 0x%08X\n"
void WriteBufferLine(FILE* out, const char* what, int length, uint32_t address) {
    std::string& line = PsLine();
    line = '\t';
    line += what;
    line += " --> Len = ";
    AppendSignedText(line, length);
    line += ", Addr = 0x";
    AppendHexText(line, address, 8);
    line.push_back('\n');
    WriteText(out, line);
}

// "%s, %s\t\"%s\"\n" of module, class and text after the prefix in line.
void WriteTraceTail(FILE* out, std::string& line, const std::string& module, const std::string& traceClass,
                    const std::string& text) {
    AppendCText(line, module);
    line += ", ";
    AppendCText(line, traceClass);
    line += "\t\"";
    AppendCText(line, text);
    line += "\"\n";
    WriteText(out, line);
}

// The texts after the label of the downlink GPD message: its trace's name
// and the IPv4 identification of the packet it carries.
std::string GpdExtraText(LumbrixTran& engine, const PS_Trc_Prim& r) {
    // The two parts are independent and either may be missing: a trace called X and identification
    // bytes 1a and 2b give " (X) (IPv4 IPID: 1a2b)".
    std::string text;
    const TargetTypeDB& db = engine.primaryDb;
    constexpr const char* kStruct = "tst_r8_dl_pkt_single_gpd_ind_struct";
    if (r.localParam && db.FindStruct(kStruct, true)) {
        const int64_t traceId = ReadFieldValue(db, r.localParam.get(), r.localLen, "trace_id", kStruct, 2);
        FieldFormat field;
        const int32_t at = db.GetFieldOffset("trace_id", kStruct, 0);
        // The value read above doesn't show whether the field was there, so the field must be
        // found and end inside the local parameter before traceId is used: at offset 4 with 4
        // bytes, localLen has to be at least 8.
        if (at >= 0 && db.FindFieldByPath("trace_id", kStruct, field, 0) &&
            static_cast<int64_t>(at) + field.byteSize <= r.localLen) {
            const TraceMessageDefMap& traces = engine.decoder.TraceMessages();
            const auto it = traces.find(static_cast<int32_t>(traceId));
            if (it != traces.end())
                text = " (" + it->second.name + ")";
        }
    }
    uint8_t version = 0, id0 = 0, id1 = 0;
    // This call gets no file to print to and has to succeed before GetGpdDataByte is asked. The
    // high half of an IP packet's first byte is the version, so 0x45 passes and 0x60 (IPv6)
    // doesn't; bytes 4 and 5 hold the IPv4 identification, high byte first.
    if (r.peerMsg && PrintUmtsDlGpd(engine, nullptr, r.peerMsg.get(), r.peerLen) &&
        GetGpdDataByte(0, version) && (version >> 4) == 4 && GetGpdDataByte(4, id0) &&
        GetGpdDataByte(5, id1)) {
        char ipid[8];
        std::snprintf(ipid, sizeof ipid, "%02x%02x", id0, id1);
        text += std::string(" (IPv4 IPID: ") + ipid + ")";
    }
    return text;
}

// Notes the database dump's structure from the local parameter.
void NoteDatabaseDump(const LumbrixTran& engine, const PS_Trc_Prim& r) {
    // Reset for every primitive, not just for dumps, so that an earlier dump's structure can't be
    // applied to a later message.
    PsRunState& run = PsRun();
    run.dbmeStructId = -1;
    run.dbmeStructName.clear();
    run.dbmePacked = false;
    if (run.dbmeDumpId < 0 || static_cast<int32_t>(r.msgId) != run.dbmeDumpId || !r.localParam)
        return;
    const TargetTypeDB& db = engine.primaryDb;
    constexpr const char* kStruct = "dbme_dump_ind_struct";
    const int64_t id = ReadFieldValue(db, r.localParam.get(), r.localLen, "db_struct_id", kStruct, 2);
    if (id != -1) {
        run.dbmeStructId = static_cast<int32_t>(id);
        run.dbmeStructName = GetDbStructName(db, static_cast<int32_t>(id));
    }
    const int64_t packed = ReadFieldValue(db, r.localParam.get(), r.localLen, "is_db_packed", kStruct, 2);
    // -1 stands for a value that wasn't read; being non-zero, it has to be excluded by itself or
    // it would count as packed.
    run.dbmePacked = packed != 0 && packed != -1;
}

// Writes a primitive; false when the record ends without its empty line.
bool WritePrimitive(FILE* out, LumbrixTran& engine, const PS_Trc_Prim& r, const std::string& t) {
    PsRunState& run = PsRun();
    const auto msgId = static_cast<int32_t>(r.msgId);
    run.currentMessageId = msgId;
    NoteDatabaseDump(engine, r);
    const bool gpd = run.gpdIndicationId >= 0 && msgId == run.gpdIndicationId;
    const std::string extra = gpd ? GpdExtraText(engine, r) : std::string();
    std::string& line = PsLine();
    AppendPrefix(line, r, "[Primitive]", t);
    AppendCText(line, ModuleName(engine, r.srcModId));
    line += "->";
    AppendCText(line, ModuleName(engine, r.destModId));
    line.push_back('\t');
    AppendCText(line, SapName(engine, r.sapId));
    line.push_back('\t');
    AppendCText(line, MessageLabel(engine, r.msgId));
    AppendCText(line, extra);
    line.push_back('\n');
    WriteText(out, line);
    if (run.noPeerBuffers)
        return true;
    // A buffer that isn't there counts as length 0 whatever the record's length field says, so the
    // printed length and the printers agree; the address is still shown.
    const uint16_t localLen = r.localParam ? r.localLen : 0;
    const uint16_t peerLen = r.peerMsg ? r.peerLen : 0;
    WriteBufferLine(out, "Local_Parameter", localLen, r.localAddr);
    PrintLocalParameter(engine, out, engine.primaryDb.Messages().GetLocalParamType(msgId), r.localParam.get(),
                        localLen, msgId);
    WriteBufferLine(out, "Peer_Message", peerLen, r.peerAddr);
    // Into a file, the GPD layout replaces the generic peer output, and false makes WritePsRecord
    // leave out the empty line. On standard output, or when PrintUmtsDlGpd answers false, the peer
    // goes to PrintPeerBuffer.
    if (run.intoFile && gpd && PrintUmtsDlGpd(engine, out, r.peerMsg.get(), peerLen))
        return false;
    PrintPeerBuffer(engine, out, r.peerMsg.get(), peerLen, msgId, r.localParam.get());
    return true;
}

} // namespace

void BeginPsOutput(LumbrixTran& engine, int32_t bchsModuleId, const TextOutputOptions& options) {
    PsRunState& run = PsRun();
    // Reset has to come before the assignments, which it would otherwise undo. Message names are
    // resolved once here, so records can be matched by number.
    run.Reset();
    run.bchsModuleId = bchsModuleId;
    run.intoFile = !options.toStdout;
    run.noPeerBuffers = options.noPeerBuffers;
    run.dbmeDumpId = MessageIdOf(engine, "MSG_ID_DBME_DUMP_IND");
    run.containerRequestId = MessageIdOf(engine, "MSG_ID_CPHY_MSG_CONTAINER_REQ");
    run.gpdIndicationId = MessageIdOf(engine, "MSG_ID_TST_R8_DL_PKT_SINGLE_GPD_IND");
    // ResolveCodecEntryPoints decides newInterface, so the flag is read after it. Without a
    // library or the new interface, both MPAL ids stay as Reset left them.
    if (CodecBinding().handle) {
        ResolveCodecEntryPoints();
        if (CodecBinding().newInterface) {
            run.mpalTransferDataId = MessageIdOf(engine, "MSG_ID_MPAL_RR_TRANSFER_DATA_IND");
            run.mpalDataId = MessageIdOf(engine, "MSG_ID_MPAL_RR_DATA_IND");
        }
    }
}

void EndPsOutput() {
    ReleaseCodecResults();
    // Assigning a new vector lets the storage go, where clear() would keep its capacity.
    PsRun().containerWork = std::vector<uint8_t>();
}

void WritePsRecord(FILE* out, LumbrixTran& engine, const PS_Trc_Prim& r) {
    PsRunState& run = PsRun();
    run.BeginRecord();
    std::string t;
    const LogVersion version = LogFormatVersion();
    if (version == LogVersion{3, 2})
        t = r.legacyText;
    else
        FileTimeToText(r.time, t, true);

    if (static_cast<int32_t>(r.srcModId) == run.bchsModuleId ||
        static_cast<int32_t>(r.destModId) == run.bchsModuleId) {
        const std::string module0 = ModuleName(engine, 0);
        if (r.kind == 0) {
            std::fprintf(out, "%d %d : %d [Trace]\t%s\t", static_cast<int32_t>(r.frameNumber),
                         static_cast<int32_t>(r.frameNumber2), static_cast<int32_t>(r.timeStamp), t.c_str());
            std::fprintf(out, "%s, %s\t\"%s\"\n", module0.c_str(), "", "");
        } else if (r.kind == 1) {
            std::fprintf(out, "%d %d : %d [Primitive]\t%s\t", static_cast<int32_t>(r.frameNumber),
                         static_cast<int32_t>(r.frameNumber2), static_cast<int32_t>(r.timeStamp), t.c_str());
            std::fprintf(out, "%s->%s\t%s\t%s\n", module0.c_str(), module0.c_str(),
                         SapName(engine, 0).c_str(), MessageLabel(engine, 0).c_str());
        }
        return;
    }

    switch (r.kind) {
    case 0:
    case 16:
    case 17: {
        std::string& line = PsLine();
        AppendPrefix(line, r, "[Trace]", t);
        WriteTraceTail(out, line, ModuleName(engine, r.srcModId), TraceClassName(engine, r.srcModId, r.traceClass),
                       r.text);
        break;
    }
    case 1:
    case 4:
    case 5:
        if (!WritePrimitive(out, engine, r, t))
            return;
        break;
    case 7: {
        std::string& line = PsLine();
        AppendPrefix(line, r, "[Error]", t);
        line.push_back('"');
        AppendCText(line, r.text);
        line += "\"\n";
        WriteText(out, line);
        break;
    }
    case 9: {
        const char* peer = reinterpret_cast<const char*>(r.peerMsg.get());
        const size_t peerLen = peer ? r.peerLen : 0;
        // The peer buffer holds the text and may lack a terminator, so strnlen stops at the first
        // zero or at peerLen: "abc", a zero and "xyz" in 7 bytes give "abc".
        const std::string v(peer ? peer : "", peer ? strnlen(peer, peerLen) : 0);
        const uint16_t localLen = r.localParam ? r.localLen : 0;
        std::string& line = PsLine();
        AppendPrefix(line, r, "[Var/Mem]", t);
        WriteTraceTail(out, line, ModuleName(engine, r.srcModId), TraceClassName(engine, r.srcModId, r.traceClass),
                       v);
        line = "\tVariable --> Len = ";
        AppendSignedText(line, localLen);
        line.push_back('\n');
        WriteText(out, line);
        // rfind at position 0 is a prefix test, so "[QLN]" further on doesn't count. Testing
        // requested instead of handle lets PrintVariable run even when no library is loaded but
        // the request stands.
        if (v.rfind("[QLN]", 0) == 0 && CodecBinding().requested)
            PrintVariable(engine, out, r.srcModId, v, r.localParam.get(), localLen);
        else
            WriteHexDump(out, r.localParam.get(), localLen);
        break;
    }
    case 10: {
        const uint16_t localLen = r.localParam ? r.localLen : 0;
        // Characters 3 to 5 name the sentence type: "$GPGGA" shows as "[GPS GGA]". Positions past
        // the end become blanks, so a 4-byte buffer gives one character and two blanks.
        auto at = [&](int i) { return localLen > i ? static_cast<char>(r.localParam[i]) : ' '; };
        std::fprintf(out, "[GPS %c%c%c]\t%s\n", at(3), at(4), at(5), t.c_str());
        PrintGpsSentence(out, r.localParam.get(), localLen);
        break;
    }
    case 18:
        std::fprintf(out, "0:%d [Drop Indicator]\t%s\t", static_cast<int32_t>(r.timeStamp), t.c_str());
        std::fprintf(out, "\"%s\"\n", r.text.c_str());
        break;
    // An unknown kind has no header but still gets the empty line below.
    default:
        break;
    }
    std::fputc('\n', out);
}

bool WritePsOutput(const std::string& outputName, LmgFile& lmg, LumbrixTran& engine, int32_t bchsModuleId,
                   const TextOutputOptions& options) {
    BeginPsOutput(engine, bchsModuleId, options);
    TextOutput output("PS", outputName, options);
    FILE* out = output.File();
    if (!out) {
        // BeginPsOutput has already run, so its counterpart is due on this way out too.
        EndPsOutput();
        return false;
    }
    const int64_t count = lmg.PsCount();
    {
        // The inner block ends the progress display before Finish, which may report a write error
        // on the same stderr.
        ConsoleProgress progress("PS", count, options.progress);
        PS_Trc_Prim record;
        for (int64_t n = 0; n < count; ++n) {
            if (lmg.GetPsRecord(n, record, engine)) {
                try {
                    WritePsRecord(out, engine, record);
                } catch (const std::exception&) {
                    // One failing record doesn't stop the run: it is reported by its index,
                    // counted from 0, and text already written for it stays.
                    std::fprintf(stderr, "\tFailed to dump PS with Index %lld\n", static_cast<long long>(n));
                }
            }
            progress.Step(n + 1);
        }
    }
    const bool ok = output.Finish();
    EndPsOutput();
    return ok;
}

Lmg2TxtHooks ConverterHooks() {
    Lmg2TxtHooks hooks;
    hooks.bindCodecLibrary = [](const std::string& libraryPath, int64_t codecCopyPosition,
                                const std::string& logPath, LumbrixTran& engine) {
        // The hook takes the position before the log path, BindCodecLibrary after it; both paths
        // are strings, so swapping them would still compile.
        return BindCodecLibrary(libraryPath, logPath, codecCopyPosition, engine);
    };
    hooks.releaseCodecLibrary = [] { ReleaseCodecLibrary(); };
    hooks.writePsOutput = &WritePsOutput;
    return hooks;
}
