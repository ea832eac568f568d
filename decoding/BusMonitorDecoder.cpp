/*
 * Splits bus-monitor decoding into a live half and a reading half that meet in the 11 raw bytes of
 * an ASMTrace. The live half stamps a single reused work record with the reception time and passes
 * it to the record receiver. The reading half picks type, id, field and text by the first byte. A
 * frame error is packed into the same byte layout, so its text can be rebuilt later from the raw
 * bytes alone.
 */
#include "BusMonitorDecoder.h"

#include <cstdio>
#include <cstring>

#include "ByteStream.h"
#include "RecordTime.h"
#include "TraceDecoder.h"

std::string BusMonitorDecoder::AsmErrorText(int code) {
    if (code == 0)
        return "Get ASM frame failed (get bytes)";
    // The range leaves a type byte of 0 to 255 after the subtraction: code 455 prints "unknown
    // type: 199".
    if (code >= 256 && code <= 511) {
        char text[64];
        std::snprintf(text, sizeof text, "Get ASM frame failed (unknown type: %d)", code - 256);
        return text;
    }
    return std::string();
}

bool BusMonitorDecoder::DecodeBusMonitorRecord(const uint8_t* b, ASMTrace& record) {
    char text[64];
    switch (b[0]) {
    case 0xC2:
        record.type = 0;
        record.id = uint32_t{b[1]} | (uint32_t{b[2]} << 8);
        record.field = 0;
        std::snprintf(text, sizeof text, "*0x%08X = 0x%X", LoadLe32(b + 3), LoadLe32(b + 7));
        record.text = text;
        return true;
    case 0xC3:
        record.type = 1;
        // With b[1] = 0x12 and b[2] = 0x5A the id is 0x120 + 0xA = 0x12A and the field is 5.
        record.id = (uint32_t{b[1]} << 4) + (b[2] & 0x0Fu);
        record.field = b[2] >> 4;
        std::snprintf(text, sizeof text, "*0x%08X = 0x%X", LoadLe32(b + 3), LoadLe32(b + 7));
        record.text = text;
        return true;
    case 0xC5:
        record.type = 2;
        record.id = 0;
        record.field = 0;
        std::snprintf(text, sizeof text, "BM trace lost. Drop %d bytes", static_cast<int32_t>(LoadLe32(b + 3)));
        record.text = text;
        return true;
    case 0xC6:
        record.type = 3;
        record.id = LoadLe32(b + 3);
        record.field = 0;
        record.text.clear();
        return true;
    case 0xFF:
        record.type = 4;
        record.id = 0;
        record.field = 0;
        record.text = AsmErrorText(static_cast<int32_t>(LoadLe32(b + 3)));
        return true;
    default:
        // No case has written to the record by here, so the caller's values survive an unknown
        // first byte.
        return false;
    }
}

void BusMonitorDecoder::OnFrame(const uint8_t* bytes, int length) {
    if (!records_)
        return;
    work_.time = TraceDecoder::GetRecordTime();
    if (length < 0 || length > ASMTrace::kRawSize)
        return;
    // The work record is reused: without the clearing, a 7-byte record would keep bytes 7-10 of an
    // earlier 11-byte one.
    std::memset(work_.raw, 0, sizeof work_.raw);
    std::memcpy(work_.raw, bytes, static_cast<size_t>(length));
    records_->OnAsmRecord(work_);
}

void BusMonitorDecoder::OnAsmError(int code) {
    if (info_) {
        InfoText info;
        info.text = AsmErrorText(code);
        info.time = work_.time;
        info_->OnInfoText(info);
    }
    work_.time = TraceDecoder::GetRecordTime();
    // Shifting the unsigned value keeps negative codes well defined; code 455 (0x1C7) is stored as
    // C7 01 00 00 in bytes 3-6, where the 0xFF case reads it back.
    const auto c = static_cast<uint32_t>(code);
    const uint8_t raw[ASMTrace::kRawSize] = {0xFF,
                                             0,
                                             0,
                                             static_cast<uint8_t>(c),
                                             static_cast<uint8_t>(c >> 8),
                                             static_cast<uint8_t>(c >> 16),
                                             static_cast<uint8_t>(c >> 24),
                                             0,
                                             0,
                                             0,
                                             0};
    std::memcpy(work_.raw, raw, sizeof raw);
    if (records_)
        records_->OnAsmRecord(work_);
}

// The void pointer must have been made from a BusMonitorDecoder pointer, because it is cast
// straight back without a check.
void BusMonitorDecoderOnFrame(const uint8_t* record, int length, void* decoder) {
    if (record && length > 0 && decoder)
        static_cast<BusMonitorDecoder*>(decoder)->OnFrame(record, length);
}

void BusMonitorDecoderOnError(int code, void* decoder) {
    if (decoder)
        static_cast<BusMonitorDecoder*>(decoder)->OnAsmError(code);
}
