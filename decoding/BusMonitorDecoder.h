#pragma once
// Bus-monitor (ASM channel) decoding. The frame splitter that carries the ASM
// outputs cuts the frames into fixed records of 7 or 11 bytes; OnFrame stamps
// each with the reception time and hands it on unchanged as an ASMTrace (11
// raw bytes, short records padded with zeros); OnAsmError turns an unreadable
// frame into an information text and an error record (first byte 0xFF). The
// bus-monitor store keeps the bytes and turns them into type, id and text on
// every read with DecodeBMFrame.
//
// Record bytes (multi-byte fields little-endian):
//   0xC2 bus write:            1-2 id, 3-6 address, 7-10 value
//   0xC3 bus write with field: 1 id bits 11-4, 2 low half id bits 3-0 and
//                              high half field, 3-6 address, 7-10 value
//   0xC5 trace lost:           3-6 signed count of dropped bytes
//   0xC6 marker:               3-6 value
//   0xFF frame error:          3-6 error code
//
// Threads: OnFrame and OnAsmError run on the splitter thread that carries
// the ASM outputs (the work record is used only there); DecodeBMFrame uses no
// shared state.
#include <cstdint>
#include <string>

#include "DecodedRecordReceivers.h"
#include "DecodedRecords.h"
#include "RecordRedecoder.h"

class BusMonitorDecoder : public BusMonitorRedecoder {
public:
    // Text of an unreadable-frame code: 0 (bytes missing), 0x100 + the type
    // byte (unknown record type); empty for any other code.
    static std::string AsmErrorText(int code);
    // Fills type, id, field and text from the 11 bytes; false (record
    // unchanged) for an unknown first byte.
    static bool DecodeBusMonitorRecord(const uint8_t* bytes, ASMTrace& record);

    // Any may be null. The second information receiver is carried for the
    // engine and not used here.
    void SetReceivers(AsmRecordReceiver* records, InfoTextReceiver* info, InfoTextReceiver* info2 = nullptr) {
        records_ = records;
        info_ = info;
        info2_ = info2;
    }
    AsmRecordReceiver* RecordReceiver() const { return records_; }
    InfoTextReceiver* InfoReceiver() const { return info_; }
    InfoTextReceiver* SecondInfoReceiver() const { return info2_; }

    // One record of at most 11 bytes (longer ones are ignored).
    void OnFrame(const uint8_t* bytes, int length);
    // A frame that could not be read.
    void OnAsmError(int code);

    const ASMTrace& WorkRecord() const { return work_; }

    bool DecodeBMFrame(const uint8_t* bytes, ASMTrace& record) const override {
        return DecodeBusMonitorRecord(bytes, record);
    }

private:
    AsmRecordReceiver* records_ = nullptr;
    InfoTextReceiver* info_ = nullptr;
    InfoTextReceiver* info2_ = nullptr;
    ASMTrace work_;
};

// Plain entry functions for the frame splitter (AsmRecordCallback,
// AsmErrorCallback): nothing when a pointer is null or the length zero.
void BusMonitorDecoderOnFrame(const uint8_t* record, int length, void* decoder);
void BusMonitorDecoderOnError(int code, void* decoder);
