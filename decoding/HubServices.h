#pragma once
// What the decoding hub (LoggingDB) needs of the layers above it: the
// engineering-mode and WiFi decoders that see PS records before they are
// stored, and the windows that wait for SIM, exception and statistics records.
//
// Windows. The SIM dialogs (CSimDlg, CSIMAdvanceDlg), the error view
// (CErrorView) and the statistics view (CStatisticView) are MessageReceivers.
// While one waits for its records it registers itself with the hub
// (SetSimWindow, SetExceptionWindow, SetStatisticWindow) and clears the
// registration when it closes. The hub posts each record to it as the
// payload of the receiver's message below; wParam and lParam are 0. The
// window owns the record from then on: TakeHubRecord takes it out of the
// message (a record the handler leaves in the message is freed with it, and
// so is one whose window is gone before delivery). Records posted to one
// window arrive in the order they were decoded.
#include <cstdint>
#include <memory>

#include "DecodedRecords.h"
#include "MessageSink.h"

// Message numbers are scoped by the receiving class.
enum SimWindowMessage : uint32_t {
    UM_SIM_CNF = 1129, // a SIM-data PS record (kind 3)
};
enum ErrorViewMessage : uint32_t {
    UM_EXCEPTION_RECORD = 1130, // an exception PS record (kind 4)
};
enum StatisticViewMessage : uint32_t {
    UM_STATISTIC_RECORD = 1131, // a statistics PS record (kind 5 or 14)
};

// The PS record a hub message carries, now owned by the caller; null when
// the message carries none.
inline std::unique_ptr<PS_Trc_Prim> TakeHubRecord(WindowMessage& message) {
    return std::unique_ptr<PS_Trc_Prim>(message.payload.Release<PS_Trc_Prim>());
}

// An engineering-mode decoder (EMInfoDecoder): decodes one engineering-mode
// primitive (PS record kind 2) into its values, under its own lock. The
// record is only read and stays the caller's. Called on the frame-splitter
// threads. The hub does not own its decoders.
class EmPrimitiveDecoder {
public:
    virtual void Dispatch(const PS_Trc_Prim& record) = 0;

protected:
    ~EmPrimitiveDecoder() = default;
};

// The WiFi and voice-over-RTP decoder (WiFiEngineerDB), owned by the hub.
class WiFiRecordDecoder {
public:
    virtual ~WiFiRecordDecoder() = default;
    // Examines a PS record of any kind other than 2, 3, 4, 5 and 14; the
    // record is only read. Called on the frame-splitter threads.
    virtual void HandleRecord(const PS_Trc_Prim& record) = 0;
    // Clears the decoder's values, ring indexes and histories and sets its
    // start times to the local time.
    virtual void Reset() = 0;
};
