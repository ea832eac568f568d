#pragma once
// The socket channels of the log document: KDWP, CTI and the seven virtual
// channels (0 GPS, 3 GDB and 4 AST with a TCP port each), the dispatch of
// the target's virtual-channel data and the answers to the target's
// liveness polls (channel 2). It owns the listening and client sockets and
// is their owner for accepts (SocketOwner).
//
// The engine reaches it through three plain callbacks whose context is this
// object: the KDWP and CTI packet callbacks, and the data function of every
// entry of the virtual-channel table handed to a connection (each bound to
// its channel index by the decoders).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CtiChannel.h"
#include "KdwpChannel.h"
#include "VirtualChannelEndpoint.h"
#include "VirtualChannels.h"

class DocChannels : public SocketOwner {
public:
    static constexpr int kChannelCount = 7;
    enum ChannelIndex : uint8_t {
        kGps = 0,
        kL2Copro = 1,
        kPolling = 2,
        kGdb = 3,
        kAst = 4,
        kMiniLog = 5,
        kVm = 6,
    };
    static constexpr int kSocketBufferSize = 4096;
    static constexpr int kGpsPort = 7005;
    static constexpr int kGdbPort = 7006;
    static constexpr int kAstPort = 7007;
    // Events of message 1926 that the channel sockets do not post themselves.
    static constexpr uintptr_t kIndexOutOfRange = 1;

    // Polling packets (16 bytes, little-endian): {size, version, command, value}.
    static constexpr uint32_t kPollingPacketSize = 16;
    static constexpr uint32_t kPollCommand = 1;
    static constexpr const char* kPollingSizeText = "Lumbrix Polling Channel: incorrect size.";
    static constexpr const char* kPollingVersionText = "Lumbrix Polling Channel: Get a packet with newer version.";
    static constexpr const char* kPollingCommandText = "Lumbrix Polling Channel: Get an unknown command.";

    // Where the data of the channels without a socket go (the document's
    // dump writers and the L2 coprocessor log); a dump of a socket channel's
    // kind is written out when its client connects (flushDump(index)).
    struct Sinks {
        std::function<void(int length, const uint8_t* data)> l2Copro;
        std::function<void(int length, const uint8_t* data)> ast;
        std::function<void(int length, const uint8_t* data)> miniLog;
        std::function<void(int length, const uint8_t* data)> vm;
        std::function<void(int index)> flushDump;
    };

    DocChannels(ChannelCommandSender& sender, ChannelNotifier& notifier, std::function<bool()> liveConnected);
    ~DocChannels();
    DocChannels(const DocChannels&) = delete;
    DocChannels& operator=(const DocChannels&) = delete;

    void SetSinks(Sinks sinks) { sinks_ = std::move(sinks); }
    // The address every listener binds (127.0.0.1 unless a setting names another).
    void SetBindAddress(const std::string& address);
    KdwpChannel& Kdwp() { return kdwp_; }
    CtiChannel& Cti() { return cti_; }
    // Channel index (null beyond the channels).
    VirtualChannel_Socket* Channel(int index);

    // ------------------------------------------------- virtual channels
    // The table a connection hands to the decoders: one entry per channel.
    std::vector<VirtualChannelEndpoint> EndpointTable();
    // Target data of a channel (the frame-splitter thread).
    void OnVirtualChannelData(uint8_t channel, int length, const uint8_t* data);
    // Listens on / closes a socket channel (0, 3, 4); false for the others.
    bool OpenVirtualChannel(uint8_t index);
    bool CloseVirtualChannel(uint8_t index);
    void OnVirtualChannelClose(uint8_t index);
    // The client's bytes of a socket channel go to the target in chunks of
    // at most 512 bytes on the channel.
    void RelaySocketToTarget(uint8_t index, const std::string& name, const uint8_t* bytes, size_t length);
    // Target bytes to the channel's client.
    void RelayTargetToSocket(int length, const uint8_t* data, uint8_t index);
    void OnPollingPacket(int length, const uint8_t* packet);
    bool SendL2CoproPacket(int length, const void* data);
    bool SendPollingPacket(int length, const void* data);

    // SocketOwner (socket thread).
    void OnKdwpAccept() override { kdwp_.OnAccept(); }
    void OnCtiAccept() override { cti_.OnAccept(); }
    void OnVirtualChannelAccept(int index) override;

    // The engine's callbacks; context: the DocChannels.
    static void KdwpDataCallback(int32_t length, const uint8_t* data, void* context);
    static void CtiDataCallback(int32_t length, const uint8_t* data, void* context);
    static void VirtualChannelDataCallback(int channel, int length, const uint8_t* data, void* context);

private:
    ChannelCommandSender& sender_;
    ChannelNotifier& notifier_;
    KdwpChannel kdwp_;
    CtiChannel cti_;
    std::vector<std::unique_ptr<VirtualChannel_Socket>> channels_;
    Sinks sinks_;
};
