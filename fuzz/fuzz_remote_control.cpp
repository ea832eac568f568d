// The main frame's remote control on hostile copy-data records. The input is
// one byte of working mode, one of connection state, one of option switches,
// then records as a peer writes them ({u32 dwData, u32 cbData, payload}); a
// record longer than the bytes left ends the input, as the socket listener
// refuses it. Each record goes through the receiver's WM_COPYDATA handler and
// the messages it posts are delivered; the host accepts everything and checks
// what reaches it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "CopyDataRequest.h"
#include "MainFrameMessageHost.h"
#include "MainFrameMessages.h"
#include "MainFrameReceiver.h"
#include "PeerTransport.h"

namespace {

class FuzzHost : public MainFrameMessageHost {
public:
    bool HasDocument() const override { return true; }
    LiveMode Mode() const override { return mode; }
    LiveState State() const override { return state; }
    bool IsOptionOn(int) const override { return optionsOn; }
    bool IsOfflineParse() const override { return offline; }
    bool HasInfoRecords() const override { return true; }
    bool SendCommand(int) override { return true; }
    bool SaveLogCopy(const std::string& path) override { return Check(path); }
    bool SendPreparedFrame(const uint8_t* frame, int length) override {
        // Every byte handed on must be readable.
        volatile uint8_t sum = 0;
        for (int i = 0; i < length; ++i)
            sum = static_cast<uint8_t>(sum + frame[i]);
        return true;
    }
    void SyncRecord(const uint8_t* data, size_t size) override { (void)SendPreparedFrame(data, int(size)); }
    void LogLumInfo(const std::string& text) override { Check(text); }

    LiveMode mode = LiveMode::Logging;
    LiveState state = LiveState::Connected;
    bool optionsOn = true;
    bool offline = false;

private:
    static bool Check(const std::string& text) {
        // A command text never holds the zero that ended it.
        if (text.find('\0') != std::string::npos)
            abort();
        return true;
    }
};

std::string LogFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/fuzz-remote-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "");
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    FuzzHost host;
    host.mode = static_cast<LiveMode>(data[0] % 9);
    host.state = static_cast<LiveState>(data[1] % 10);
    host.optionsOn = (data[2] & 1) != 0;
    host.offline = (data[2] & 2) != 0;
    MessageQueue queue;
    MainFrameReceiver receiver(host, &queue, std::make_unique<RemoteControlLog>([] { return LogFolder(); }));
    size_t at = 3;
    while (size - at >= kPeerRecordHeaderBytes) {
        uint8_t header[kPeerRecordHeaderBytes];
        std::memcpy(header, data + at, sizeof header);
        at += sizeof header;
        uint32_t dwData = 0, cbData = 0;
        ParsePeerRecordHeader(header, &dwData, &cbData);
        if (cbData > size - at)
            break;
        auto* request = new CopyDataRequest;
        request->dwData = dwData;
        request->data.assign(data + at, data + at + cbData);
        at += cbData;
        WindowMessage message;
        message.id = WM_COPYDATA;
        message.payload = OwnedPayload::Own(request);
        receiver.Handle(message);
        queue.Pump();
    }
    return 0;
}
