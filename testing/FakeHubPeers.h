#pragma once
// Stand-ins for what the decoding hub and its stores talk to, for tests and
// benchmarks of the hub and of what sits on it (the log document, the
// replay): the layer-1 and bus-monitor decoders as the stores use them to
// decode stored frames again, the engineering-mode and WiFi decoders, and a
// window that receives the hub's records. Header-only: users link
// lumbrix_decoding themselves.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ByteStream.h"
#include "DecodedRecords.h"
#include "HubServices.h"
#include "MessageSink.h"
#include "RecordRedecoder.h"
#include "TargetCapability.h"

// The layer-1 decoder in replay. A stored message made by EncodeL1Message
// carries a count and that many L1_Trace stored forms: the records (lines)
// the message yields. As the real decoder in replay, the records come out
// with the frame values its work area was left with (staleFrame,
// staleTargetTime) wherever the message itself does not carry them: ordinary
// records and L1 time records (types 3, 6..20) without the L1 time-stamp
// feature take the stale target time, and ordinary records and type 3 the
// stale frame too. UL1 time records keep theirs.
class FakeL1Redecoder : public L1FrameRedecoder {
public:
    struct Area {
        std::vector<L1_Trace> pending;
        int decodes = 0;
    };

    static std::vector<uint8_t> EncodeL1Message(const std::vector<L1_Trace>& lines) {
        std::vector<uint8_t> bytes;
        ByteWriter w(&bytes);
        w.U8(static_cast<uint8_t>(lines.size()));
        for (const L1_Trace& r : lines)
            r.Write(w);
        return bytes;
    }

    int RedecodeL1Message(const uint8_t* message, int length, DecodeWorkArea area) override {
        Area& a = At(area);
        ++a.decodes;
        if (throwOnDecode)
            throw std::runtime_error("decoder failure");
        ByteReader r(message, static_cast<size_t>(length));
        const uint8_t count = r.U8();
        const bool stamped = TargetCapability::Global().IsSupported(TargetCapability::kL1Timestamp);
        for (uint8_t i = 0; i < count && !r.Failed(); ++i) {
            L1_Trace rec;
            if (!rec.Read(r, kCurrentStoredFormVersion))
                break;
            const int32_t t = rec.recordType;
            if (!L1_Trace::IsTimed(t) || t == 3) {
                if (!(t == 3 && stamped))
                    rec.frame = staleFrame;
            }
            if (!L1_Trace::IsGroup2(t) && !(L1_Trace::IsGroup1(t) && stamped))
                rec.targetTime = staleTargetTime;
            rec.time = 0;
            a.pending.push_back(std::move(rec));
        }
        return length;
    }
    size_t L1PendingCount(DecodeWorkArea area) const override { return areas_[Index(area)].pending.size(); }
    L1_Trace& L1PendingAt(DecodeWorkArea area, size_t i) override { return At(area).pending.at(i); }
    void ClearL1Pending(DecodeWorkArea area) override { At(area).pending.clear(); }

    Area& At(DecodeWorkArea area) { return areas_[Index(area)]; }
    bool throwOnDecode = false;
    uint32_t staleFrame = 0xDEAD;
    uint32_t staleTargetTime = 0xBEEF;

private:
    static size_t Index(DecodeWorkArea area) { return static_cast<size_t>(area); }
    Area areas_[3];
};

// The bus-monitor decoding, for the record types the tests use: 0xC2 bus
// write (type 0, id bytes 1-2, "*0x%08X = 0x%X" with address and value) and
// 0xC5 trace lost (type 2, "BM trace lost. Drop %d bytes"); any other first
// byte is unknown.
class FakeBusMonitorDecoder : public BusMonitorRedecoder {
public:
    bool DecodeBMFrame(const uint8_t* b, ASMTrace& record) const override {
        ++decodes;
        char text[64];
        if (b[0] == 0xC2) {
            record.type = 0;
            record.id = LoadLe16(b + 1);
            record.field = 0;
            std::snprintf(text, sizeof text, "*0x%08X = 0x%X", LoadLe32(b + 3), LoadLe32(b + 7));
        } else if (b[0] == 0xC5) {
            record.type = 2;
            record.id = 0;
            record.field = 0;
            std::snprintf(text, sizeof text, "BM trace lost. Drop %d bytes",
                          static_cast<int32_t>(LoadLe32(b + 3)));
        } else {
            return false;
        }
        record.text = text;
        return true;
    }
    mutable int decodes = 0;
};

// An engineering-mode decoder that notes what it was shown.
class FakeEmDecoder : public EmPrimitiveDecoder {
public:
    void Dispatch(const PS_Trc_Prim& record) override {
        seen.push_back(record.frameNumber);
        addresses.push_back(&record);
    }
    std::vector<uint32_t> seen; // frameNumber of each record, in order
    std::vector<const PS_Trc_Prim*> addresses;
};

// A WiFi decoder whose notes outlive it (the hub owns and destroys it).
class FakeWiFiDecoder : public WiFiRecordDecoder {
public:
    struct Log {
        std::vector<uint32_t> seen; // frameNumber of each record handled
        int resets = 0;
        bool destroyed = false;
    };
    explicit FakeWiFiDecoder(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    ~FakeWiFiDecoder() override { log_->destroyed = true; }
    void HandleRecord(const PS_Trc_Prim& record) override { log_->seen.push_back(record.frameNumber); }
    void Reset() override { ++log_->resets; }

private:
    std::shared_ptr<Log> log_;
};

// A window that receives the hub's records on the queue it belongs to. With
// keep false it leaves each record in its message (the sink frees it).
class FakeHubWindow : public MessageReceiver {
public:
    struct Received {
        uint32_t id = 0;
        uintptr_t wParam = 0;
        intptr_t lParam = 0;
        std::unique_ptr<PS_Trc_Prim> record;
    };
    explicit FakeHubWindow(MessageQueue* queue = nullptr) : MessageReceiver(queue) {}
    ~FakeHubWindow() override { DetachReceiver(); }

    void OnMessage(WindowMessage& m) override {
        Received r;
        r.id = m.id;
        r.wParam = m.wParam;
        r.lParam = m.lParam;
        if (keep)
            r.record = TakeHubRecord(m);
        received.push_back(std::move(r));
    }
    bool keep = true;
    std::vector<Received> received;
};
