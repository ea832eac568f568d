/*
 * Turns PS records into text: multi-line blocks for files and comparison, one-line summaries, and
 * the two clipboard forms. Each path reads the record through Read, checks Hidden and then chooses
 * a layout by r.kind, with names coming from formatter_ and payload dumps from dump_. The decoding
 * choice peerDecodeMode and the options are read at the time of each call. Writing a block changes
 * flags inside dump_, so one object must not write two records at the same time.
 */
#include "PsRecordText.h"

#include <cstring>

#include "CommonHelpers.h"
#include "DecodedRecords.h"
#include "FieldFormat.h"
#include "LumbrixTran.h"
#include "PsRecordSource.h"
#include "TargetTypeDB.h"
#include "TreeCodec.h"

namespace {

// The four kinds that share the "Primitive" layout. The branches for hidden records and the raw
// data copy test kPsPrimitive alone instead.
bool IsPrimitiveKind(int32_t kind) {
    return kind == kPsPrimitive || kind == kPsEmPrimitive || kind == kPsException || kind == kPsStatistics;
}

// Buffer 2 read as a zero-terminated text within its length.
std::string BufferText(const uint8_t* bytes, size_t length) {
    // strnlen stops at the length, so a buffer without a terminating zero is taken whole and never
    // read past its end. A null buffer gives an empty text.
    if (!bytes)
        return {};
    const auto* chars = reinterpret_cast<const char*>(bytes);
    return std::string(chars, strnlen(chars, length));
}

} // namespace

// The engine may be null, and the methods test it before use. gpdId_ is -1 when the source does
// not know the message name, which is why comparisons with it first check gpdId_ >= 0: a message
// id that converts to -1 would otherwise match.
PsRecordText::PsRecordText(PsRecordSource& source, const LumbrixTran* engine)
    : source_(source), engine_(engine), formatter_(source), dump_(engine) {
    gpdId_ = source.MessageIdOf(kPsGpdMessageName);
    options.gpdMessageId = gpdId_;
}

// Folds three failures into false: a negative number (RowToRecord's value for no record), a read
// the source refuses, and an exception. After false the content of r must not be used, since a
// read that threw may have filled part of it.
bool PsRecordText::Read(int64_t n, PS_Trc_Prim& r) {
    try {
        return n >= 0 && source_.ReadRecord(n, r);
    } catch (...) {
        return false;
    }
}

// Must be asked before a layout by kind is chosen, because those layouts write the real names and
// payload.
bool PsRecordText::Hidden(const PS_Trc_Prim& r) const {
    return IsHiddenModuleRecord(r, source_.HiddenModuleId());
}

std::string PsRecordText::TimeText(const PS_Trc_Prim& r) const {
    // Only version 3.2 shows the text stored with the record; any other version, 3.3 for instance,
    // formats r.time.
    if (options.version.majorVersion == 3 && options.version.minorVersion == 2)
        return r.legacyText;
    std::string text;
    FileTimeToText(r.time, text, true);
    return text;
}

// Starts the first line of a block and ends in a tab without a line end, so the caller continues
// the same line. Frame numbers 5 and 6, stamp 70 and tag "Trace" give "5 6 : 70 [Trace]" when
// sfnLow is -1; with sfnLow 12 and sfn 300 they give "5 6 : 70 cfn: 12 sfn: 300 [Trace]".
std::string PsRecordText::FramePrefix(const PS_Trc_Prim& r, const char* tag) {
    std::string out;
    const std::string t = TimeText(r);
    if (options.psNoFn)
        AppendFormat(out, "%s : %d [%s]\t%s\t", formatter_.GetFrameNumberText(r, options).c_str(),
                     static_cast<int>(r.timeStamp), tag, t.c_str());
    else if (r.sfnLow == -1)
        AppendFormat(out, "%d %d : %d [%s]\t%s\t", static_cast<int>(r.frameNumber), static_cast<int>(r.frameNumber2),
                     static_cast<int>(r.timeStamp), tag, t.c_str());
    else
        AppendFormat(out, "%d %d : %d cfn: %d sfn: %u [%s]\t%s\t", static_cast<int>(r.frameNumber),
                     static_cast<int>(r.frameNumber2), static_cast<int>(r.timeStamp), r.sfnLow,
                     static_cast<unsigned>(r.sfn), tag, t.c_str());
    return out;
}

// Writes the header line, the local parameter and then the peer message. The lengths passed to the
// dumps become 0 when a buffer is absent, while the "Len =" lines still print the lengths the
// record states.
void PsRecordText::WritePrimitive(std::string& out, const PS_Trc_Prim& r) {
    const int32_t id = static_cast<int32_t>(r.msgId);
    const uint8_t* local = r.localParam.get();
    const int64_t localLength = local ? r.localLen : 0;
    const uint8_t* peer = r.peerMsg.get();
    const int64_t peerLength = peer ? r.peerLen : 0;
    // The local parameter is dumped with selector 0. Setting it here also covers an earlier
    // decoded dump that ended in an exception and so skipped its own reset.
    dump_.databaseSelector = 0;
    out += FramePrefix(r, "Primitive");
    const std::string message = formatter_.GetMessageName(id, false);
    if (gpdId_ >= 0 && id == gpdId_)
        AppendFormat(out, "%s->%s\t%s\t%s%s\n", formatter_.GetModuleName(static_cast<int32_t>(r.srcModId), false).c_str(),
                     formatter_.GetModuleName(static_cast<int32_t>(r.destModId), false).c_str(),
                     formatter_.GetSapName(static_cast<int32_t>(r.sapId), false).c_str(), message.c_str(),
                     formatter_.GetGpdSuffix(r, gpdId_).c_str());
    else
        AppendFormat(out, "%s->%s\t%s\t%s\n", formatter_.GetModuleName(static_cast<int32_t>(r.srcModId), false).c_str(),
                     formatter_.GetModuleName(static_cast<int32_t>(r.destModId), false).c_str(),
                     formatter_.GetSapName(static_cast<int32_t>(r.sapId), false).c_str(), message.c_str());
    AppendFormat(out, "\tLocal_Parameter --> Len = %d, Addr = 0x%08X\n", static_cast<int>(r.localLen), r.localAddr);
    // Without an engine there is no type, and the dump is still called, with null.
    const FieldFormat* type = engine_ ? engine_->primaryDb.Messages().GetLocalParamType(id) : nullptr;
    dump_.DumpLocalParameter(out, type, local, localLength, id);
    AppendFormat(out, "\tPeer_Message --> Len = %d, Addr = 0x%08X\n", static_cast<int>(r.peerLen), r.peerAddr);
    // When the buffers parse, their text takes the place of the dump chosen by peerDecodeMode;
    // otherwise the message goes through the switch like any other.
    if (gpdId_ >= 0 && id == gpdId_ && dump_.ParseGpdBuffers(&out, peer, peerLength)) {
        out += "\n";
        return;
    }
    dump_.dumpBdList = false;
    switch (peerDecodeMode) {
    case 1: {
        // The result has to live until the dump is done, as the descriptor and data are handed
        // over by reference to it. An empty result passes a null descriptor and keeps selector 0.
        CodecListResult result = CodecUnpackForList(false, engine_ ? &engine_->primaryDb : nullptr, id, local,
                                                    localLength, peer, peerLength, true);
        dump_.databaseSelector = result ? result.CodecLayout() : 0;
        int64_t size = kDumpWholeBuffer;
        // A result inside the record is walked within the record's bytes,
        // its pointer fields written as numbers.
        const bool inRecord = result && peer && result.Data() >= peer && result.Data() <= peer + peerLength;
        // The bytes left from the result's start to the end of the message: with a 100-byte
        // message and data starting at byte 12, 88 bytes may be walked. Data outside the message
        // keeps kDumpWholeBuffer, since peerLength says nothing about its extent.
        if (inRecord)
            size = peer + peerLength - result.Data();
        // Set only for a result that lies outside the record's own bytes.
        dump_.codecMemory = result && !inRecord;
        dump_.DumpDecodedMessage(out, result ? &result.Descriptor() : nullptr, result.Data(), size);
        // Both flags go back so that the next dump with this object does not treat its bytes as
        // codec output.
        dump_.databaseSelector = 0;
        dump_.codecMemory = false;
        break;
    }
    case 2:
        MessageStructureDump::WriteAsciiDump(out, peer, peerLength);
        break;
    // Any mode other than 1 and 2 ends up as a hex dump.
    default:
        MessageStructureDump::WriteHexDump(out, peer, peerLength);
        break;
    }
    out += "\n";
}

// Appends to out without clearing it. An unreadable record adds nothing, which WriteAllRecords
// relies on to skip it. Visible records close with an empty line that separates the blocks.
void PsRecordText::WriteRecordText(std::string& out, int64_t n) {
    dump_.dumpBdList = false;
    PS_Trc_Prim r;
    if (!Read(n, r))
        return;
    const std::string t = TimeText(r);
    // Hidden records keep their real frame numbers, stamp and time, but the names are those of id
    // 0 and the texts are empty. The return comes before any code that touches the real ids or
    // buffers; a hidden record of another kind writes nothing.
    if (Hidden(r)) {
        if (r.kind == kPsTrace) {
            AppendFormat(out, "%d %d : %d [Trace]\t%s\t", static_cast<int>(r.frameNumber),
                         static_cast<int>(r.frameNumber2), static_cast<int>(r.timeStamp), t.c_str());
            AppendFormat(out, "%s, %s\t\"%s\"\n", formatter_.GetModuleName(0, false).c_str(), "", "");
        } else if (r.kind == kPsPrimitive) {
            AppendFormat(out, "%d %d : %d [Primitive]\t%s\t", static_cast<int>(r.frameNumber),
                         static_cast<int>(r.frameNumber2), static_cast<int>(r.timeStamp), t.c_str());
            const std::string m0 = formatter_.GetModuleName(0, false);
            AppendFormat(out, "%s->%s\t%s\t%s\n", m0.c_str(), m0.c_str(), formatter_.GetSapName(0, false).c_str(),
                         formatter_.GetMessageName(0, false).c_str());
        }
        return;
    }
    const int32_t source = static_cast<int32_t>(r.srcModId);
    if (IsPsTraceKind(r.kind)) {
        out += FramePrefix(r, "Trace");
        AppendFormat(out, "%s, %s\t\"%s\"\n", formatter_.GetModuleName(source, false).c_str(),
                     formatter_.GetTraceClassName(source, r.traceClass).c_str(), r.text.c_str());
        out += "\n";
    } else if (IsPrimitiveKind(r.kind)) {
        WritePrimitive(out, r);
    } else if (r.kind == kPsErrorText) {
        out += FramePrefix(r, "Error");
        AppendFormat(out, "\"%s\"\n", r.text.c_str());
        out += "\n";
    } else if (r.kind == kPsRawData) {
        const uint8_t* data = r.localParam.get();
        const int64_t length = data ? r.localLen : 0;
        // Raw data uses the two buffers differently from a primitive: peerMsg holds the variable's
        // name and localParam its bytes.
        const std::string name = BufferText(r.peerMsg.get(), r.peerMsg ? r.peerLen : 0);
        out += FramePrefix(r, "Var/Mem");
        AppendFormat(out, "%s, %s\t\"%s\"\n", formatter_.GetModuleName(source, false).c_str(),
                     formatter_.GetTraceClassName(source, r.traceClass).c_str(), name.c_str());
        AppendFormat(out, "\tVariable --> Len = %d\n", static_cast<int>(r.localLen));
        // rfind with position 0 is a prefix test: "[QLN]x" passes, "x[QLN]" does not. Raw data has
        // no ASCII form here, so mode 2 gives hex as well.
        if (name.rfind("[QLN]", 0) == 0 && peerDecodeMode == 1)
            dump_.DumpCodecVariable(out, static_cast<uint32_t>(source), name, data, length);
        else
            MessageStructureDump::WriteHexDump(out, data, length);
        out += "\n";
    } else if (r.kind == kPsStoredKind10) {
        const uint8_t* b = r.localParam.get();
        const size_t length = b ? r.localLen : 0;
        // Positions past the end read as a blank, so a 4-byte buffer supplies its byte 3 and two
        // blanks for the tag.
        auto at = [&](size_t i) { return i < length ? static_cast<char>(b[i]) : ' '; };
        AppendFormat(out, "[GPS %c%c%c]\t%s\n", at(3), at(4), at(5), t.c_str());
        MessageStructureDump::WriteGpsText(out, "GPS", b, static_cast<int64_t>(length));
        out += "\n";
    } else if (r.kind == kPsLossIndicator) {
        // FramePrefix is not used because this line leaves the frame numbers out: stamp 70 starts
        // it with " : 70 [Drop Indicator]".
        if (options.psNoFn)
            AppendFormat(out, "%s : %d [Drop Indicator]\t%s\t", formatter_.GetFrameNumberText(r, options).c_str(),
                         static_cast<int>(r.timeStamp), t.c_str());
        else
            AppendFormat(out, " : %d [Drop Indicator]\t%s\t", static_cast<int>(r.timeStamp), t.c_str());
        AppendFormat(out, "\"%s\"\n", r.text.c_str());
        out += "\n";
    } else {
        // A readable record of another kind still leaves one empty line, unlike an unreadable one.
        out += "\n";
    }
}

// Builds one tab-separated line: record number, kind, the shared part p with frames, stamp and
// time, then the columns of the kind. An unreadable record gives an empty string.
std::string PsRecordText::GetMessageInfoLine(int64_t n) {
    PS_Trc_Prim r;
    if (!Read(n, r))
        return {};
    const std::string t = TimeText(r);
    std::string p;
    if (options.psNoFn)
        AppendFormat(p, "%s\t%d\t%s\t", formatter_.GetFrameNumberText(r, options).c_str(),
                     static_cast<int>(r.timeStamp), t.c_str());
    else
        AppendFormat(p, "%d\t%d\t%d\t%s\t", static_cast<int>(r.frameNumber), static_cast<int>(r.frameNumber2),
                     static_cast<int>(r.timeStamp), t.c_str());
    const int number = static_cast<int>(n);
    std::string line;
    const int32_t source = static_cast<int32_t>(r.srcModId);
    if (Hidden(r)) {
        const std::string m0 = formatter_.GetModuleName(0, false);
        if (r.kind == kPsTrace) {
            AppendFormat(line, "%d\tTrace\t", number);
            line += p;
            AppendFormat(line, "%s\t%s\t\t%s\n", m0.c_str(), "", "");
        } else if (r.kind == kPsPrimitive) {
            AppendFormat(line, "%d\tPrimitive\t", number);
            line += p;
            AppendFormat(line, "%s\t%s\t%s\t%s\n", m0.c_str(), m0.c_str(), formatter_.GetSapName(0, false).c_str(),
                         formatter_.GetMessageName(0, false).c_str());
        } else {
            line = p;
        }
        return line;
    }
    if (IsPsTraceKind(r.kind)) {
        AppendFormat(line, "%d\tTrace\t", number);
        line += p;
        AppendFormat(line, "%s\t\t%s\t%s\n", formatter_.GetModuleName(source, false).c_str(),
                     formatter_.GetTraceClassName(source, r.traceClass).c_str(), r.text.c_str());
    } else if (IsPrimitiveKind(r.kind)) {
        AppendFormat(line, "%d\tPrimitive\t", number);
        line += p;
        AppendFormat(line, "%s\t%s\t%s\t%s%s\n", formatter_.GetModuleName(source, false).c_str(),
                     formatter_.GetModuleName(static_cast<int32_t>(r.destModId), false).c_str(),
                     formatter_.GetSapName(static_cast<int32_t>(r.sapId), false).c_str(),
                     formatter_.GetMessageName(static_cast<int32_t>(r.msgId), false).c_str(),
                     formatter_.GetGpdSuffix(r, gpdId_).c_str());
    } else if (r.kind == kPsErrorText) {
        AppendFormat(line, "%d\tError\t", number);
        line += p;
        // Three tabs put the text in the fourth column after the time, where a trace has its text
        // and a primitive its message name.
        AppendFormat(line, "\t\t\t%s\n", r.text.c_str());
    } else if (r.kind == kPsRawData) {
        AppendFormat(line, "%d\tVar/Mem\t", number);
        line += p;
        AppendFormat(line, "%s\t%s\t", formatter_.GetModuleName(source, false).c_str(),
                     formatter_.GetTraceClassName(source, r.traceClass).c_str());
        line += BufferText(r.peerMsg.get(), r.peerMsg ? r.peerLen : 0);
        line += "\n";
    } else if (r.kind == kPsLossIndicator) {
        AppendFormat(line, "%d\tDrop Indicator\t", number);
        line += p;
        AppendFormat(line, "\t\t\t%s\n", r.text.c_str());
    } else {
        // Kinds without a layout return the shared part alone, with no record number or kind and
        // no line end, so a caller cannot count on a newline. Hidden records that are neither
        // trace nor primitive do the same.
        line = p;
    }
    return line;
}

// Writes the blocks in record order through one reused buffer. False means either a short write or
// a progress callback that asked to stop; what was written by then stays in the file, which the
// caller still has to close.
bool PsRecordText::WriteAllRecords(FILE* file, const std::function<bool(int64_t done)>& progress) {
    const int64_t count = source_.RecordCount();
    std::string text;
    for (int64_t n = 0; n < count; ++n) {
        text.clear();
        WriteRecordText(text, n);
        if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size())
            return false;
        // Receives the number of records done, so 1 after the first and count after the last, with
        // unreadable records counted too.
        if (progress && !progress(n + 1))
            return false;
    }
    return true;
}

// One line per record in the order given. Unreadable records and kinds without content are left
// out, so the lines need not match the list one to one.
std::string PsRecordText::CopyContentText(const std::vector<int64_t>& records) {
    std::string text;
    for (int64_t n : records) {
        PS_Trc_Prim r;
        if (!Read(n, r))
            continue;
        std::string line;
        if (Hidden(r)) {
            if (r.kind == kPsTrace)
                line = "";
            else if (r.kind == kPsPrimitive)
                line = formatter_.GetMessageName(0, false);
            else
                continue;
        } else if (IsPsTraceKind(r.kind) || r.kind == kPsErrorText || r.kind == kPsLossIndicator) {
            line = r.text;
        } else if (IsPrimitiveKind(r.kind)) {
            line = formatter_.GetMessageName(static_cast<int32_t>(r.msgId), false);
        } else if (r.kind == kPsRawData) {
            line = BufferText(r.peerMsg.get(), r.peerMsg ? r.peerLen : 0);
        } else {
            continue;
        }
        text += line;
        text += "\r\n";
    }
    return text;
}

// All or nothing, unlike CopyContentText: the first unreadable record returns false, and text
// keeps its old value because the result is gathered in out and moved over only at the end. Hidden
// primitives and kinds without raw bytes add nothing and do not fail the copy.
bool PsRecordText::CopyRawDataText(const std::vector<int64_t>& records, std::string& text,
                                   const std::function<std::string(const PS_Trc_Prim&)>& gpdDataText) {
    std::string out;
    for (int64_t n : records) {
        PS_Trc_Prim r;
        if (!Read(n, r))
            return false;
        if (r.kind == kPsPrimitive && !Hidden(r)) {
            const uint8_t* peer = r.peerMsg.get();
            const int64_t length = peer ? r.peerLen : 0;
            if (gpdId_ >= 0 && static_cast<int32_t>(r.msgId) == gpdId_) {
                // Without a callback the record contributes just the line end.
                out += gpdDataText ? gpdDataText(r) : std::string();
                out += "\r\n";
            } else if (peerDecodeMode != 2) {
                MessageStructureDump::AppendHexDump(peer, length, out);
            } else {
                MessageStructureDump::WriteAsciiDump(out, peer, length, true);
            }
        } else if (r.kind == kPsRawData) {
            MessageStructureDump::AppendHexDump(r.localParam.get(), r.localParam ? r.localLen : 0, out);
        }
    }
    text = std::move(out);
    return true;
}
