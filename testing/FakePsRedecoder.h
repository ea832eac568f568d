#pragma once
// A stand-in for the PS decoder as the record stores use it (PsFrameRedecoder),
// for tests and benchmarks of the stores and of what sits on them (the hub,
// the log document). Header-only: users link lumbrix_decoding themselves.
//
// Its frames are made by EncodePsFrame / EncodeSysFrame: a system-trace frame
// carries one SYS_Trace stored form; a PS frame carries a count and that many
// PS_Trc_Prim stored forms. Decoding a PS frame of one record fills the work
// record; of several, queues them (as the real decoder does for a trace that
// yields several records). Brief-trace frames (0x94..0x97) keep the
// timeStamp, frame numbers and SFN that the store preset in the work record,
// whatever their payload says, as the real decoder does.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "ByteStream.h"
#include "DecodedRecords.h"
#include "RecordRedecoder.h"

class FakePsRedecoder : public PsFrameRedecoder {
public:
    struct Area {
        PS_Trc_Prim ps;
        SYS_Trace sys;
        std::vector<PS_Trc_Prim> pending;
        int decodes = 0;
    };

    static constexpr uint8_t kSysFrameType = 101;
    static constexpr uint8_t kPsFrameType = 97;

    static std::vector<uint8_t> EncodeSysFrame(const SYS_Trace& record) {
        std::vector<uint8_t> bytes;
        ByteWriter w(&bytes);
        record.Write(w);
        return bytes;
    }
    static std::vector<uint8_t> EncodePsFrame(const std::vector<PS_Trc_Prim>& records) {
        std::vector<uint8_t> bytes;
        ByteWriter w(&bytes);
        w.U8(static_cast<uint8_t>(records.size()));
        for (const PS_Trc_Prim& r : records)
            r.Write(w);
        return bytes;
    }

    PS_Trc_Prim& PsWorkRecord(DecodeWorkArea area) override { return At(area).ps; }
    SYS_Trace& SysWorkRecord(DecodeWorkArea area) override { return At(area).sys; }
    size_t PendingCount(DecodeWorkArea area) const override { return areas_[Index(area)].pending.size(); }
    PS_Trc_Prim& PendingAt(DecodeWorkArea area, size_t i) override { return At(area).pending.at(i); }
    void ClearPending(DecodeWorkArea area) override { At(area).pending.clear(); }

    void RedecodePSFrame(uint8_t frameType, const uint8_t* data, int length, DecodeWorkArea area) override {
        Area& a = At(area);
        ++a.decodes;
        if (throwOnDecode)
            throw std::runtime_error("decoder failure");
        ByteReader r(data, static_cast<size_t>(length));
        if (IsSystemTraceFrameType(frameType)) {
            a.sys.Read(r, kCurrentStoredFormVersion);
            a.sys.SetRawFrame(frameType, data, static_cast<uint32_t>(length));
            return;
        }
        // As the real decoder: these fields survive the reset for a new frame.
        const PS_Trc_Prim preset = a.ps;
        const uint8_t count = r.U8();
        std::vector<PS_Trc_Prim> records(count);
        for (PS_Trc_Prim& rec : records) {
            rec.Read(r, kCurrentStoredFormVersion);
            if (frameType >= 0x94 && frameType <= 0x97) {
                rec.timeStamp = preset.timeStamp;
                rec.frameNumber = preset.frameNumber;
                rec.frameNumber2 = preset.frameNumber2;
                rec.sfnLow = preset.sfnLow;
                rec.sfn = preset.sfn;
            }
        }
        if (records.empty())
            records.emplace_back();
        records.front().frameType = frameType;
        records.front().SetRawFrame(data, static_cast<uint32_t>(length));
        if (records.size() == 1) {
            a.ps = std::move(records.front());
        } else {
            a.pending = std::move(records);
        }
    }

    Area& At(DecodeWorkArea area) { return areas_[Index(area)]; }
    bool throwOnDecode = false;

private:
    static size_t Index(DecodeWorkArea area) { return static_cast<size_t>(area); }
    Area areas_[3];
};
