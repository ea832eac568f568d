/*
 * Ties the channels to the target connection and hands data on in both directions. Target data
 * enter through the static callbacks, which recover the object from their context;
 * OnVirtualChannelData then picks a client socket, a sink or the polling answer by channel index.
 * Client bytes of the socket channels take the opposite way through RelaySocketToTarget. SetSinks
 * has to come before data that matter, since data for an unset sink are dropped.
 */
#include "DocChannels.h"

#include <algorithm>

#include "ByteStream.h"
#include "ChannelCommandSender.h"
#include "ChannelNotifier.h"
#include "MainFrameMessages.h"

DocChannels::DocChannels(ChannelCommandSender& sender, ChannelNotifier& notifier,
                         std::function<bool()> liveConnected)
    : sender_(sender), notifier_(notifier), kdwp_(this, sender, notifier),
      cti_(this, sender, notifier, std::move(liveConnected)) {
    // Every index gets an object, with or without a port, so that a channel's index is also its
    // place in channels_. A capacity of 0 marks those without a socket, which OpenVirtualChannel
    // and CloseVirtualChannel refuse.
    for (int i = 0; i < kChannelCount; ++i) {
        int capacity = 0;
        int port = 0;
        if (i == kGps || i == kGdb || i == kAst) {
            capacity = kSocketBufferSize;
            port = i == kGps ? kGpsPort : i == kGdb ? kGdbPort : kAstPort;
        }
        auto channel = std::make_unique<VirtualChannel_Socket>(this, &DocChannels::VirtualChannelDataCallback, this,
                                                               static_cast<uint8_t>(i), capacity, port);
        if (capacity > 0) {
            const auto index = static_cast<uint8_t>(i);
            // The index is captured by value because the handler runs long after the loop variable
            // is gone.
            channel->SetClientReceive([this, index](const uint8_t* bytes, size_t length) {
                RelaySocketToTarget(index, VirtualChannelName(index), bytes, length);
            });
        }
        channels_.push_back(std::move(channel));
    }
}

// Members are destroyed in reverse order of declaration, sinks_ first and kdwp_ last, so
// everything is closed here while all of them still exist.
DocChannels::~DocChannels() {
    kdwp_.StopWaits();
    // The sockets stop before the channels they call into go.
    for (auto& channel : channels_)
        channel->Close();
    cti_.Close();
    kdwp_.Close();
}

// The CTI channel only stores the address and uses it at its next Open; a listener already running
// there is not moved.
void DocChannels::SetBindAddress(const std::string& address) {
    kdwp_.SetBindAddress(address);
    cti_.SetBindAddress(address);
    for (auto& channel : channels_)
        channel->SetBindAddress(address);
}

// The range check for the whole class: callers pass unchecked indexes and test for null.
VirtualChannel_Socket* DocChannels::Channel(int index) {
    return index >= 0 && index < kChannelCount ? channels_[static_cast<size_t>(index)].get() : nullptr;
}

// All entries are alike, told apart only by the channel number passed to the callback. They hold a
// bare pointer to this object, which must outlive the table.
std::vector<VirtualChannelEndpoint> DocChannels::EndpointTable() {
    return std::vector<VirtualChannelEndpoint>(kChannelCount,
                                               VirtualChannelEndpoint{&DocChannels::VirtualChannelDataCallback, this});
}

void DocChannels::OnVirtualChannelData(uint8_t channel, int length, const uint8_t* data) {
    if (length < 1 || !data)
        return;
    // A sink that was not set is skipped, as calling an empty std::function would throw.
    auto to = [&](const std::function<void(int, const uint8_t*)>& sink) {
        if (sink)
            sink(length, data);
    };
    switch (channel) {
    case kGps:
    case kGdb:
        RelayTargetToSocket(length, data, channel);
        break;
    case kL2Copro:
        to(sinks_.l2Copro);
        break;
    case kPolling:
        OnPollingPacket(length, data);
        break;
    // AST has a TCP port, but its target data go to the sink here and not through
    // RelayTargetToSocket.
    case kAst:
        to(sinks_.ast);
        break;
    case kMiniLog:
        to(sinks_.miniLog);
        break;
    case kVm:
        to(sinks_.vm);
        break;
    default:
        notifier_.Post(UM_CHANNEL_STATUS, kIndexOutOfRange, channel);
        break;
    }
}

bool DocChannels::OpenVirtualChannel(uint8_t index) {
    VirtualChannel_Socket* channel = Channel(index);
    if (!channel || channel->Capacity() == 0)
        return false;
    return channel->Listen();
}

bool DocChannels::CloseVirtualChannel(uint8_t index) {
    VirtualChannel_Socket* channel = Channel(index);
    if (!channel || channel->Capacity() == 0)
        return false;
    return channel->Close();
}

// Acts only on a connected channel, so one that is still listening keeps its listener.
void DocChannels::OnVirtualChannelClose(uint8_t index) {
    VirtualChannel_Socket* channel = Channel(index);
    if (!channel) {
        notifier_.Post(UM_CHANNEL_STATUS, kIndexOutOfRange, index);
        return;
    }
    if (channel->GetState() == VirtualChannel_Socket::kConnected)
        channel->Close();
}

void DocChannels::OnVirtualChannelAccept(int index) {
    VirtualChannel_Socket* channel = Channel(index);
    if (!channel) {
        notifier_.Post(UM_CHANNEL_STATUS, kIndexOutOfRange, index);
        return;
    }
    // One client per channel: AcceptClient takes one only while listening.
    if (!channel->AcceptClient())
        return;
    // From now on the data go to the client: a dump of its kind is finished.
    if (sinks_.flushDump)
        sinks_.flushDump(index);
}

// Raw bytes without a length prefix, unlike CTI messages: 1,200 bytes go as chunks of 512, 512 and
// 176. The first chunk that fails closes the channel and drops the rest.
void DocChannels::RelaySocketToTarget(uint8_t index, const std::string& name, const uint8_t* bytes, size_t length) {
    VirtualChannel_Socket* channel = Channel(index);
    if (!channel) {
        notifier_.Post(UM_CHANNEL_STATUS, kIndexOutOfRange, index);
        return;
    }
    if (channel->GetState() != VirtualChannel_Socket::kConnected)
        return;
    for (size_t at = 0; at < length;) {
        const int chunk = static_cast<int>(std::min<size_t>(ChannelCommandSender::kMaxPacket, length - at));
        int result = 0;
        if (!sender_.SendVirtualChannelPacket(bytes + at, chunk, index, &result) || result != 0) {
            notifier_.ShowText(UM_CHANNEL_STATUS,
                               name + ": Can't send data to target.Please reconfigure the environment.");
            channel->Close();
            return;
        }
        at += static_cast<size_t>(chunk);
    }
}

void DocChannels::RelayTargetToSocket(int length, const uint8_t* data, uint8_t index) {
    VirtualChannel_Socket* channel = Channel(index);
    if (!channel) {
        notifier_.Post(UM_CHANNEL_STATUS, kIndexOutOfRange, index);
        return;
    }
    // Without a client the data are dropped here, not kept for the next one.
    if (channel->GetState() != VirtualChannel_Socket::kConnected)
        return;
    // Forward posts the oversized event when the buffer cannot take them,
    // else appends and sends what is pending.
    channel->Forward(data, length);
}

// Answers a valid poll and reports any other packet with a text and no answer. The checks run in
// order, so a packet with several faults is reported for the first one only.
void DocChannels::OnPollingPacket(int length, const uint8_t* packet) {
    // Four bytes are needed before the size field can be read at all.
    if (length < 4 || !packet) {
        notifier_.ShowText(UM_CHANNEL_STATUS, kPollingSizeText);
        return;
    }
    const uint32_t size = LoadLe32(packet);
    // The size field has to be exactly 16 and that many bytes must have arrived, which keeps the
    // reads at offsets 4 and 8 inside the packet. Bytes beyond the 16 are ignored.
    if (size != kPollingPacketSize || static_cast<uint32_t>(length) < size) {
        notifier_.ShowText(UM_CHANNEL_STATUS, kPollingSizeText);
        return;
    }
    const uint32_t version = LoadLe32(packet + 4);
    const uint32_t command = LoadLe32(packet + 8);
    // Versions 0 and 1 pass, and the answer repeats the one received.
    if (version >= 2) {
        notifier_.ShowText(UM_CHANNEL_STATUS, kPollingVersionText);
        return;
    }
    if (command != kPollCommand) {
        notifier_.ShowText(UM_CHANNEL_STATUS, kPollingCommandText);
        return;
    }
    // A version 1 poll is answered with the little-endian words 16, 1, 1 and 0xFFFFFFFF; the value
    // word of the request is not read.
    uint8_t answer[kPollingPacketSize];
    StoreLe32(answer, kPollingPacketSize);
    StoreLe32(answer + 4, version);
    StoreLe32(answer + 8, kPollCommand);
    StoreLe32(answer + 12, 0xFFFFFFFFu);
    SendPollingPacket(sizeof answer, answer);
}

// True only when the packet was sent and the reported result is 0; a false return does not tell
// which of the two failed.
bool DocChannels::SendL2CoproPacket(int length, const void* data) {
    int result = 0;
    return sender_.SendVirtualChannelPacket(static_cast<const uint8_t*>(data), length, kL2Copro, &result) &&
           result == 0;
}

bool DocChannels::SendPollingPacket(int length, const void* data) {
    int result = 0;
    return sender_.SendVirtualChannelPacket(static_cast<const uint8_t*>(data), length, kPolling, &result) &&
           result == 0;
}

// A static function, as the engine takes plain function pointers; a call with a null context is
// ignored.
void DocChannels::KdwpDataCallback(int32_t length, const uint8_t* data, void* context) {
    if (context)
        static_cast<DocChannels*>(context)->kdwp_.OnTargetData(length, data);
}

void DocChannels::CtiDataCallback(int32_t length, const uint8_t* data, void* context) {
    if (context)
        static_cast<DocChannels*>(context)->cti_.OnTargetData(length, data);
}

void DocChannels::VirtualChannelDataCallback(int channel, int length, const uint8_t* data, void* context) {
    // Checked before the cast to 8 bits, where 256 would become 0 and reach the GPS channel.
    // Numbers from 7 to 255 pass and are reported as out of range by OnVirtualChannelData.
    if (context && channel >= 0 && channel <= 255)
        static_cast<DocChannels*>(context)->OnVirtualChannelData(static_cast<uint8_t>(channel), length, data);
}
