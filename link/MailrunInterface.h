#pragma once
// Client of the relay service's command protocol. The service owns the
// physical link to the target and lends its debug channels to tools; tools
// drive it with text commands over its command pipe.
//
// On this system the service's pipes are local sockets in the per-user
// runtime folder (GetRuntimeFolder()): the command pipe "KvnMailrunCmdPipe"
// is a SOCK_SEQPACKET socket (one command or reply per message, as the
// message pipe it stands for), each DCC pipe a SOCK_STREAM socket named after
// the pipe. Only a service of the same user is accepted (SO_PEERCRED).
//
// Reply grammar: one read of at most 1,024 bytes; it ends with "OK" when the
// command succeeded; before the answer it may carry unsolicited messages,
// each from a '+' to the first '$' after it. So a good reply is: messages,
// the answer (maybe empty), "OK".
//
// Texts that become words of a command (descriptions, names, channel ids and
// the service's own answers that later commands carry) must be non-empty and
// free of blanks and control characters: such a text would split or end the
// command at the service. An operation handed one fails before it sends.
#include <cstdint>
#include <string>
#include <string_view>

constexpr const char* kMailrunCommandPipe = "KvnMailrunCmdPipe";
// The magic at offset 12 of a DCC configuration block in target memory.
constexpr uint32_t kDccConfigMagic = 609524412; // 0x24549ABC
constexpr int kMailrunReplySize = 1024;
// How long a reply may take before the command fails (a service that never
// answers must not hang the caller).
constexpr int kMailrunReplyTimeoutMs = 5000;

enum class MailrunPipeKind { Command, Dcc };

// The socket path of a relay-service pipe ("" when the name is not a plain
// file name or the path does not fit a local socket address).
std::string MailrunPipePath(const std::string& pipeName);
// Connects to an existing pipe of the service; the descriptor, or -1.
int OpenMailrunPipe(const std::string& pipeName, MailrunPipeKind kind);
// Closes a pipe descriptor and sets it to -1 (nothing for -1).
void CloseMailrunPipe(int& fd);
// True when the text may be a word of a command.
bool IsMailrunCommandWord(std::string_view text);
// The answer with every line feed replaced by a blank and white space removed at both ends.
std::string CleanMailrunAnswer(const std::string& answer);
// A decimal number as the service writes it (channel ids, target memory):
// digits only, within 64 bits; false for anything else.
bool ParseMailrunDecimal(const std::string& text, uint64_t& value);

class MailrunInterface {
public:
    MailrunInterface() = default;
    MailrunInterface(const MailrunInterface&) = delete;
    MailrunInterface& operator=(const MailrunInterface&) = delete;

    // The pipe instance this interface uses (not owned; -1: none).
    void SetPipe(int fd) {
        pipe_ = fd;
        outOfStep_ = false;
    }
    void GetPipe(int& fd) const { fd = pipe_; }
    int Pipe() const { return pipe_; }

    // Writes the command, reads one reply, checks and strips it. True with
    // the answer in reply; false with the reason in LastReason() (and the
    // whole reply in `reply` when one arrived that does not end in "OK").
    // A reply that did not come in time may still come and would be taken
    // for the reply of the next command: from then on every command fails
    // at once, until SetPipe hands over a pipe again.
    bool SendCommand(const std::string& command, std::string& reply);
    // How long a reply may take (kMailrunReplyTimeoutMs); tests shorten it.
    void SetReplyTimeoutMs(int ms) { replyTimeoutMs_ = ms; }

    bool Enum(const std::string& kind, const std::string& argument, std::string& answer);
    bool EnumDccChannel(const std::string& description, std::string& channelId);
    bool EnumTraceChannel(const std::string& description, std::string& channelId);
    bool Set(const std::string& target, const std::string& setting, std::string& answer);
    bool Close(const std::string& name, bool bypass, std::string& answer);
    bool SetQuery(const std::string& query, std::string& answer);
    bool QuerySession(std::string& state);
    bool SetUnsolicitedMsgLevel(const std::string& level);
    bool Disconnect(const std::string& channelId);
    bool OpenDccPipe(const std::string& description, const std::string& pipeName,
                     const std::string& channelId, int blockSize, int queueLength);
    bool OpenLosslessSharedMemory(const std::string& descriptions, const std::string& name,
                                  const std::string& channelIds, int blockSize, int queueLength);
    // "get", three target-memory reads that check the channel's configuration
    // block, then "connect"; an already connected channel counts as connected.
    bool ConnectDcc(const std::string& channelId);

    // The last command built and the reason of the last failure.
    const std::string& Command() const { return command_; }
    const std::string& LastReason() const { return reason_; }

    // The settings handed to the last "CreatePipe" / "CreateLosslessSharedMemory".
    struct DccPipeSettings {
        std::string description, channel, pipeName;
        int blockSize = 0, queueLength = 0;
    };
    struct SharedMemorySettings {
        std::string descriptions, channels, name;
        int blockSize = 0, queueLength = 0;
    };
    const DccPipeSettings& DccSettings() const { return dcc_; }
    const SharedMemorySettings& MemorySettings() const { return memory_; }

private:
    // SendCommand with the answer cleaned.
    bool Run(const std::string& command, std::string& answer);
    // False (with the reason) when a text is no command word.
    bool Words(std::initializer_list<std::string_view> texts);
    bool Refuse(const std::string& reason);

    int pipe_ = -1;
    bool outOfStep_ = false;
    int replyTimeoutMs_ = kMailrunReplyTimeoutMs;
    DccPipeSettings dcc_;
    SharedMemorySettings memory_;
    std::string command_;
    std::string reason_;
};
