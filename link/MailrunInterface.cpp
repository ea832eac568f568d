/*
 * Exchanges text commands with the relay service over a local socket and turns each reply into an
 * answer or a recorded failure reason. The operations check their texts with Words, build a
 * command and pass it through Run to SendCommand, which sends it, waits for the reply and strips
 * it. The pipe descriptor is borrowed: the caller opens it, hands it over with SetPipe before the
 * first command and closes it. A reply that misses its time sets outOfStep_, which blocks further
 * commands until SetPipe is called again.
 */
#include "MailrunInterface.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "DebugOutput.h"
#include "ProgramFolder.h"
#include "Time.h"

namespace {
constexpr int kEmptyReadRetries = 5;
constexpr uint32_t kEmptyReadSleepMs = 10;

std::string Format(const char* format, const std::string& a, const std::string& b = {}) {
    // The first call only measures. A format with a single %s ignores b, so the same helper serves
    // one or two texts.
    const int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, format, a.c_str(), b.c_str());
    return out;
}
} // namespace

bool ParseMailrunDecimal(const std::string& text, uint64_t& value) {
    // The largest 64-bit value, 18446744073709551615, has 20 digits; leading zeros count towards
    // the limit too.
    if (text.empty() || text.size() > 20)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so v cannot wrap: with v at 1844674407370955161 a final 5 is
        // accepted and a final 6 is refused.
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    // Written only on success; after a failure the caller's value is unchanged.
    value = v;
    return true;
}

std::string MailrunPipePath(const std::string& pipeName) {
    // A slash, "." or ".." would make the path point to something other than an entry of the
    // runtime folder.
    if (!IsMailrunCommandWord(pipeName) || pipeName.find('/') != std::string::npos || pipeName == "." ||
        pipeName == "..")
        return {};
    const std::string path = GetRuntimeFolder() + "/" + pipeName;
    // One byte stays free for the terminating zero, so a path as long as sun_path itself is
    // already too long.
    if (path.size() >= sizeof(sockaddr_un{}.sun_path))
        return {};
    return path;
}

int OpenMailrunPipe(const std::string& pipeName, MailrunPipeKind kind) {
    const std::string path = MailrunPipePath(pipeName);
    if (path.empty())
        return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // copy writes no terminator; the zero-initialised addr supplies it.
    path.copy(addr.sun_path, path.size());
    const int type = kind == MailrunPipeKind::Command ? SOCK_SEQPACKET : SOCK_STREAM;
    const int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    ucred cred{};
    socklen_t length = sizeof cred;
    // The peer's user id is known only after connecting, so a service of another user is dropped
    // here, before a byte is sent.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || cred.uid != getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void CloseMailrunPipe(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool IsMailrunCommandWord(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text) {
        // Without the cast, bytes from 0x80 up could be negative and fail the test below; as it
        // is, UTF-8 text passes.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

std::string CleanMailrunAnswer(const std::string& answer) {
    // Line feeds inside the answer survive as blanks: "\n12\n13\n" becomes "12 13".
    std::string s = answer;
    for (char& c : s)
        if (c == '\n')
            c = ' ';
    const char* blanks = " \t\r\n\v\f";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const size_t last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

bool MailrunInterface::Refuse(const std::string& reason) {
    // The result is always false, so callers can record the reason and fail in one return
    // statement.
    reason_ = reason;
    OutputDebugString("[MailrunInterface] " + reason + "\n");
    return false;
}

bool MailrunInterface::Words(std::initializer_list<std::string_view> texts) {
    for (std::string_view t : texts)
        if (!IsMailrunCommandWord(t))
            return Refuse("Refused to send a command with the text \"" + std::string(t) +
                          "\": empty, or with blanks or control characters.");
    return true;
}

bool MailrunInterface::SendCommand(const std::string& command, std::string& reply) {
    // Stored before the checks, so Command() also shows a command that was refused.
    command_ = command;
    if (pipe_ < 0)
        return Refuse("No command pipe.");
    if (outOfStep_)
        return Refuse(Format("Refused to send \"%s\": an earlier reply did not come in time.", command));
    // The command pipe keeps message borders, so a command goes out in one send and a short count
    // is a failure. MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
    const ssize_t sent = ::send(pipe_, command.data(), command.size(), MSG_NOSIGNAL);
    if (sent != static_cast<ssize_t>(command.size()))
        return Refuse(Format("Fail to write command \"%s\" to pipe!", command));
    // The extra byte holds the terminator written at buffer[n] when a full-sized reply arrives.
    char buffer[kMailrunReplySize + 1];
    const std::string readFailure = Format("Fail to read response of \"%s\" from pipe!", command);
    pollfd p{pipe_, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&p, 1, replyTimeoutMs_);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        outOfStep_ = true;
        return Refuse(readFailure);
    }
    ssize_t n = ::recv(pipe_, buffer, kMailrunReplySize, 0);
    if (n < 0)
        return Refuse(readFailure);
    // An empty read is tried again five times, 10 ms apart, so this adds about 50 ms at most. The
    // repeated reads do not block, and "nothing there yet" counts as another empty read.
    for (int retry = 0; n == 0; ++retry) {
        if (retry == kEmptyReadRetries) {
            outOfStep_ = true;
            return Refuse(Format(
                "The number of retry times exceeds 5! Fail to read response of \"%s\" from pipe!", command));
        }
        SleepMs(kEmptyReadSleepMs);
        n = ::recv(pipe_, buffer, kMailrunReplySize, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            n = 0;
        else if (n < 0)
            return Refuse(readFailure);
    }
    buffer[n] = '\0';
    reply.assign(buffer, static_cast<size_t>(n));
    if (reply.size() < 2 || reply.compare(reply.size() - 2, 2, "OK") != 0)
        return Refuse(Format("Response of \"%s\" from pipe is not OK!\nResponse: %s", command, reply));
    // "OK" goes first, then the leading messages: "+x$12OK" becomes "+x$12" and then "12". A reply
    // without "OK" has already returned above with its text whole, which ConnectDcc relies on.
    reply.resize(reply.size() - 2);
    while (!reply.empty() && reply[0] == '+') {
        const size_t end = reply.find('$');
        if (end == std::string::npos)
            return Refuse("Receive a wrong unsolicited msg!");
        reply.erase(0, end + 1);
    }
    reason_.clear();
    return true;
}

bool MailrunInterface::Run(const std::string& command, std::string& answer) {
    std::string reply;
    if (!SendCommand(command, reply)) {
        // On failure the caller gets the reply uncleaned, or an empty string when none arrived.
        answer = reply;
        return false;
    }
    answer = CleanMailrunAnswer(reply);
    return true;
}

bool MailrunInterface::Enum(const std::string& kind, const std::string& argument, std::string& answer) {
    return Words({kind, argument}) && Run("Enum " + kind + " " + argument, answer);
}

bool MailrunInterface::EnumDccChannel(const std::string& description, std::string& channelId) {
    // The description is checked alone first, because "description=" with nothing after it would
    // pass the check in Enum. SetQuery and SetUnsolicitedMsgLevel check their bare text for the
    // same reason.
    return Words({description}) && Enum("DCChannel", "description=" + description, channelId);
}

bool MailrunInterface::EnumTraceChannel(const std::string& description, std::string& channelId) {
    return Words({description}) && Enum("TraceChannel", "description=" + description, channelId);
}

bool MailrunInterface::Set(const std::string& target, const std::string& setting, std::string& answer) {
    return Words({target, setting}) && Run("Set " + target + " " + setting, answer);
}

bool MailrunInterface::Close(const std::string& name, bool bypass, std::string& answer) {
    return Words({name}) && Run("Close " + name + (bypass ? " bypass=ownershipchecking" : ""), answer);
}

bool MailrunInterface::SetQuery(const std::string& query, std::string& answer) {
    return Words({query}) && Run("Set Mailrun Query=" + query, answer);
}

bool MailrunInterface::QuerySession(std::string& state) {
    return SetQuery("session", state);
}

bool MailrunInterface::SetUnsolicitedMsgLevel(const std::string& level) {
    std::string answer;
    return Words({level}) && Run("Set Mailrun UnsolicitedMsgLevel=" + level, answer);
}

bool MailrunInterface::Disconnect(const std::string& channelId) {
    std::string answer;
    return Words({channelId}) && Run("disconnect " + channelId, answer);
}

bool MailrunInterface::OpenDccPipe(const std::string& description, const std::string& pipeName,
                                   const std::string& channelId, int blockSize, int queueLength) {
    // Kept before anything is checked or sent, so DccSettings() shows the last attempt, even a
    // failed one. The description is only stored; the command carries the channel id.
    dcc_ = {description, channelId, pipeName, blockSize, queueLength};
    std::string answer;
    return Words({pipeName, channelId}) &&
           Run("CreatePipe " + pipeName + " Channel=" + channelId +
                   " BlockSize=" + std::to_string(blockSize) + " QueueLen=" + std::to_string(queueLength),
               answer);
}

bool MailrunInterface::OpenLosslessSharedMemory(const std::string& descriptions, const std::string& name,
                                                const std::string& channelIds, int blockSize,
                                                int queueLength) {
    memory_ = {descriptions, channelIds, name, blockSize, queueLength};
    std::string answer;
    // channelIds may be a comma-separated list, since commas are allowed in a command word. Both
    // commands must succeed for the result to be true.
    return Words({name, channelIds}) &&
           Run("CreateLosslessSharedMemory " + name + " Channel=" + channelIds +
                   " BlockSize=" + std::to_string(blockSize) + " QueueLen=" + std::to_string(queueLength),
               answer) &&
           Run("tcc_tracereader_internal sib1 mode=1 attribute=0", answer);
}

bool MailrunInterface::ConnectDcc(const std::string& channelId) {
    if (!Words({channelId}))
        return false;
    // The answer is an address, and reading it gives the block's own address. With a block at
    // 1000, the magic is read from 1012 and the connect parameter from 1016.
    std::string address;
    if (!Run("get " + channelId + " DccConfigAddr", address) || !Words({address}))
        return false;
    std::string answer;
    uint64_t block = 0;
    if (!Run("ReadTargetMemory sib1 address=" + address + " accesstype=2161836034", answer))
        return false;
    // The upper bound keeps block + 12 and block + 16 from wrapping round.
    if (!ParseMailrunDecimal(answer, block) || block > UINT64_MAX - 16)
        return Refuse("The DCC configuration address \"" + answer + "\" is no decimal number.");
    uint64_t magic = 0;
    if (!Run("ReadTargetMemory sib1 address=" + std::to_string(block + 12), answer))
        return false;
    if (!ParseMailrunDecimal(answer, magic) || magic != kDccConfigMagic)
        return Refuse("No DCC configuration block at " + std::to_string(block) + ".");
    std::string parameter;
    if (!Run("ReadTargetMemory sib1 address=" + std::to_string(block + 16), parameter) || !Words({parameter}))
        return false;
    std::string reply;
    // Run hands back the raw reply on failure, so the error text can be searched below. In the
    // already-connected case the result is true while LastReason() still holds the failed connect.
    if (Run("connect " + channelId + " param=" + parameter, reply))
        return true;
    // A channel connected before is as good as a new connection.
    return reply.find("SSIBERR_ALREADY_CONNECTED") != std::string::npos;
}
