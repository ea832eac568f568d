#pragma once
// The tst commands the socket channels send to the target. The document's
// implementation goes through its engine (LumbrixTran); tests record the
// payloads. Each returns false when the command was not sent and sets a
// non-zero result when the target refused it. Packets are at most 512 bytes.
#include <cstdint>

class ChannelCommandSender {
public:
    static constexpr int kMaxPacket = 512;
    virtual ~ChannelCommandSender() = default;
    virtual bool SendKdwpControl(int control, int* result) = 0;
    virtual bool SendKdwpPacket(const uint8_t* data, int length, int* result) = 0;
    virtual bool SendCtiPacket(const uint8_t* data, int length, int* result) = 0;
    virtual bool SendVirtualChannelPacket(const uint8_t* data, int length, int channel, int* result) = 0;
};
