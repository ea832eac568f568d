// The relay-service client on hostile replies. The input is a list of
// replies (u16 length, at most 1,100 bytes, then the bytes); they wait on
// the service's end of a SOCK_SEQPACKET pair before the client runs its
// operations, each of which reads one reply per command it sends. The
// client must refuse what does not follow the reply grammar, never send a
// later command carrying a word the service gave it that is no command
// word, and never wait past its time-out.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "MailrunInterface.h"

namespace {

// Drains what the client sent and checks every command is whole words.
void DrainCommands(int fd) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(buffer[i]);
            if (c < 0x20 || c == 0x7F)
                __builtin_trap(); // a control character split a command at the service
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return 0;
    const int service = pair[0];
    size_t at = 0;
    int replies = 0;
    while (at + 2 <= size && replies < 64) {
        size_t length = static_cast<size_t>(data[at] | data[at + 1] << 8) % 1101;
        at += 2;
        if (length > size - at)
            length = size - at;
        // An empty message reads as a service that wrote nothing yet (the
        // client waits and retries): not a reply.
        if (length > 0 && ::send(service, data + at, length, MSG_DONTWAIT) < 0)
            break;
        at += length;
        ++replies;
    }
    const std::string whole(reinterpret_cast<const char*>(data), size);
    uint64_t value = 0;
    (void)ParseMailrunDecimal(whole, value);
    (void)CleanMailrunAnswer(whole);
    (void)IsMailrunCommandWord(whole);

    MailrunInterface client;
    client.SetPipe(pair[1]);
    client.SetReplyTimeoutMs(0);
    std::string answer, channel;
    client.QuerySession(answer);
    client.SetUnsolicitedMsgLevel("2");
    if (client.EnumDccChannel("ARM0_DCC", channel))
        client.ConnectDcc(channel);
    DrainCommands(service);
    if (client.EnumTraceChannel("ARM0_TRACE", channel))
        client.OpenLosslessSharedMemory("ARM0_TRACE", "LumbrixTrace", channel, 4096, 64);
    client.OpenDccPipe("ARM0_DCC", "LumbrixDcc", "7", 4096, 16);
    client.Set("target", "speed", answer);
    client.SetQuery("state", answer);
    client.Enum("channels", "all", answer);
    client.Disconnect("7");
    client.Close("LumbrixDcc", false, answer);
    DrainCommands(service);
    ::close(pair[0]);
    ::close(pair[1]);
    return 0;
}
