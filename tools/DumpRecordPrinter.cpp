/*
 * Writes a record as its numeric fields and then hands its text to Text, which ends the line and
 * counts it. A new record form must finish through Text too, or Lines() falls behind the output.
 */
#include "DumpRecordPrinter.h"

#include <cinttypes>

#include "DecodedRecords.h"
#include "DumpFileDecoding.h"
#include "LumbrixTran.h"

namespace {
void Hex(FILE* out, const uint8_t* bytes, size_t n) {
    // The dash keeps the field from being empty when there are no bytes.
    if (!bytes || n == 0) {
        std::fputc('-', out);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        std::fprintf(out, "%02X", bytes[i]);
}
} // namespace

void DumpRecordPrinter::Text(const std::string& text) {
    std::fputs(" | ", out_);
    for (char c : text) {
        // Escaped so that a record stays on one line.
        if (c == '\n')
            std::fputs("\\n", out_);
        else if (c == '\r')
            std::fputs("\\r", out_);
        else
            std::fputc(c, out_);
    }
    std::fputc('\n', out_);
    ++lines_;
}

void DumpRecordPrinter::OnL1Record(const L1_Trace& r) {
    std::fprintf(out_, "L1 t=%" PRIu64 " fn=%u tt=%u type=%d grp=%u msg=%u", r.time, r.frame, r.targetTime,
                 r.recordType, r.moduleId, r.messageId);
    Text(r.text);
}

void DumpRecordPrinter::OnSysRecord(const SYS_Trace& r) {
    std::fprintf(out_, "SYS t=%" PRIu64 " fn=%u ts=%u type=%u", r.time, r.frameNumber, r.timeStamp,
                 r.frameType);
    Text(r.text);
}

void DumpRecordPrinter::PrintPs(const char* tag, const PS_Trc_Prim& r) {
    std::fprintf(out_,
                 "%s t=%" PRIu64 " kind=%d type=%u fn=%u ts=%u src=%u dst=%u sap=%u msg=%u trace=%u class=%u",
                 tag, r.time, r.kind, r.frameType, r.frameNumber, r.timeStamp, r.srcModId, r.destModId,
                 r.sapId, r.msgId, r.traceId, r.traceClass);
    std::fputs(" local=", out_);
    Hex(out_, r.localParam.get(), r.localLen);
    std::fputs(" peer=", out_);
    Hex(out_, r.peerMsg.get(), r.peerLen);
    Text(r.text);
}

void DumpRecordPrinter::OnInfoText(const InfoText& r) {
    std::fprintf(out_, "INFO t=%" PRIu64, r.time);
    Text(r.text);
}

// OnPsRecord does not say which stream called it, so the second one gets second_, which prints
// under its own tag. The request then holds pointers into this printer, which must stay alive and
// in place until decoding ends.
void DumpRecordPrinter::Bind(DumpFileDecodingRequest& request) {
    request.l1 = this;
    request.ps = this;
    request.ps2 = &second_;
    request.sys = this;
    request.text = this;
}
