/*
 * Carries out one remote record at a time. OnCopyData stamps the log, looks for a document, asks
 * RemoteCommandAccepted and hands the payload to the handler for its dwData. Text commands are
 * first cut at their zero byte, while frames and sync records go on as raw bytes. The handlers act
 * through the host, except that sub-commands 0 and 1 of a connection record post their connect,
 * filter and disconnect messages to the frame's receiver, so the answer tells nothing of their
 * outcome.
 */
#include "RemoteControl.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "MainCommandIds.h"
#include "MainFrameMessageHost.h"
#include "MainFrameMessages.h"
#include "MessageSink.h"
#include "ShellServices.h"

namespace {
// compare cuts the count to the text's length, so a text shorter than the prefix is unequal.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}
bool EndsWithText(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}
bool IsConnectedState(LiveState state) {
    return state == LiveState::Connected || state == LiveState::Validating;
}
} // namespace

std::string RemoteCommandText(const uint8_t* data, size_t size) {
    if (!data)
        return {};
    // The search is bounded by size, so a payload without a zero byte is taken whole.
    const void* zero = std::memchr(data, 0, size);
    const size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : size;
    return std::string(reinterpret_cast<const char*>(data), n);
}

std::string RemoteSaveName(const std::string& name, bool offlineParse, LiveMode mode) {
    // An empty name must stay empty: SaveLog takes it as the request for an auto-save.
    if (name.empty())
        return name;
    const char* extension = ".lmg";
    if (offlineParse)
        extension = mode == LiveMode::Dnt ? ".ptd" : ".dmp";
    // Only a '.' of the file's own name starts an extension.
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    // With ".lmg", "/a.b/run" becomes "/a.b/run.lmg" and "run.1.txt" becomes "run.1.lmg".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return name.substr(0, dot) + extension;
    return name + extension;
}

int RemoteModemNumber(const std::string& text) {
    static constexpr char kPrefix[] = "modem_";
    // In a shorter text the digits pointer would lie past the end. Whether the text really begins
    // with the prefix is for the caller to check.
    if (text.size() < sizeof kPrefix - 1)
        return 1;
    const char* digits = text.c_str() + (sizeof kPrefix - 1);
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(digits, &end, 10);
    // strtol leaves end at the start when it converts nothing: "modem_x" gives 1, but "modem_0"
    // gives 0 and "modem_12a" gives 12.
    if (end == digits)
        return 1;
    // Where long is wider than int, a plain cast could turn a huge number into a small or negative
    // index.
    if (n > INT_MAX)
        return INT_MAX;
    if (n < INT_MIN)
        return INT_MIN;
    return static_cast<int>(n);
}

// The default branch also takes numbers that name no command; OnCopyData then answers them with
// the default result.
bool RemoteCommandAccepted(uint32_t dwData, LiveMode mode, LiveState state) {
    const int m = static_cast<int>(mode);
    switch (dwData) {
    case kRemoteSyncRecord:
        return true;
    case kRemoteTclCommand:
        return m >= 1 && m <= 7;
    default:
        return (mode == LiveMode::Logging || mode == LiveMode::L1Validation || mode == LiveMode::Dnt) &&
               state != LiveState::LogOpen;
    }
}

// Null marks an unknown number, and Connection relies on this to drop such a record before it logs
// or does anything.
const char* RemoteControl::ConnectionLine(uint32_t subCommand) {
    switch (subCommand) {
    case kRemoteConnectAndSetFilter:
        return "Command[5-0]: Connect and Set Filter\n";
    case kRemoteDisconnect:
        return "Command[5-1]: Disconnect\n";
    case kRemoteConnectUsb:
        return "Command[5-2]: Connect USB\n";
    case kRemoteDisconnectUsb:
        return "Command[5-3]: Disconnect USB\n";
    case kRemoteConnectDnt:
        return "Command[5-4]: Connect DNT\n";
    case kRemoteDisconnectDnt:
        return "Command[5-5]: Disconnect DNT\n";
    default:
        return nullptr;
    }
}

// Sub-commands 0 and 1 have no text here because Connection returns for them before it looks at
// the state.
const char* RemoteControl::ConnectionStateText(uint32_t subCommand) {
    switch (subCommand) {
    case kRemoteConnectUsb:
        return "Failed to connect USB, the mode/state is invalid.";
    case kRemoteDisconnectUsb:
        return "Failed to disconnect USB, the mode/state is invalid.";
    case kRemoteConnectDnt:
        return "Failed to Connect DNT, the mode/state is invalid.";
    case kRemoteDisconnectDnt:
        return "Failed to disconnect DNT, the mode/state is invalid.";
    default:
        return nullptr;
    }
}

uint32_t RemoteControl::OnCopyData(uint32_t dwData, const uint8_t* data, size_t size) {
    // Stamped before any work, so a line written after a slow step still bears the arrival time.
    // The file is opened even for a record that is refused below.
    log_.Stamp();
    log_.EnsureOpen();
    if (!host_.HasDocument()) {
        host_.ShowMessage(kNoDocumentText);
        return 0;
    }
    if (!RemoteCommandAccepted(dwData, host_.Mode(), host_.State()))
        return 0;
    // A record without bytes ends here, so a sender that wants an auto-save must send at least a
    // zero byte, which gives an empty name.
    if (size == 0 || !data)
        return kRemoteDefaultResult;
    switch (dwData) {
    case kRemoteSaveLog:
        return SaveLog(RemoteCommandText(data, size));
    case kRemoteTclCommand:
        return RunTcl(RemoteCommandText(data, size));
    case kRemoteSendFrame:
        return SendFrame(data, size);
    case kRemoteConnection:
        return Connection(data, size);
    case kRemoteModemText:
        return ModemText(RemoteCommandText(data, size));
    case kRemoteSyncRecord:
        host_.SyncRecord(data, size);
        return kRemoteDefaultResult;
    default:
        return kRemoteDefaultResult;
    }
}

uint32_t RemoteControl::SaveLog(const std::string& text) {
    const std::string name = RemoteSaveName(text, host_.IsOfflineParse(), host_.Mode());
    log_.WriteStamped("Command[1]: Save log as " + name + "\n");
    // The sender learns whether the log was saved: 1 once it is written.
    const bool saved = name.empty() ? host_.AutoSaveLog() : host_.SaveLogCopy(name);
    return saved ? 1u : 0u;
}

uint32_t RemoteControl::RunTcl(const std::string& text) {
    ScriptConsoleServices& console = host_.Services().ScriptConsole();
    if (!console.HasDocument())
        host_.SendCommand(kCmdTclEditor);
    // The editor command may not have brought up a document, so the console is asked again before
    // the text is logged and run.
    if (!console.HasDocument())
        return 0;
    log_.Write("TCL Command: " + text + "\n");
    console.RunTclCommand(text, 1, 1);
    return kRemoteDefaultResult;
}

uint32_t RemoteControl::SendFrame(const uint8_t* data, size_t size) {
    const LiveState state = host_.State();
    log_.WriteStamped(
        "Command[4]: Set DSP/3G Filter, mode:" + std::to_string(static_cast<int>(host_.Mode())) +
        ", state:" + std::to_string(static_cast<int>(state)) + "\n");
    // The host takes the length as an int, so a larger payload is refused, not narrowed. The
    // answer is the same whether the frame was sent or refused.
    if (IsConnectedState(state) && size <= static_cast<size_t>(INT_MAX))
        host_.SendPreparedFrame(data, static_cast<int>(size));
    else
        host_.ShowMessage(kDspStateText);
    return kRemoteDefaultResult;
}

uint32_t RemoteControl::Connection(const uint8_t* data, size_t size) {
    // A short payload counts as an unknown sub-command.
    if (size < 4)
        return kRemoteDefaultResult;
    // Put together byte by byte, so neither alignment nor the machine's byte order matters: 02 00
    // 00 00 is 2. Bytes after the fourth are ignored.
    const uint32_t sub =
        uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    const char* line = ConnectionLine(sub);
    if (!line)
        return kRemoteDefaultResult;
    log_.WriteStamped(line);
    switch (sub) {
    case kRemoteConnectAndSetFilter:
        host_.SetOption(kCmdOptMasterQbr, false);
        // Posted, not run here; the connect goes into the queue ahead of the filter that needs the
        // connection.
        PostMessageTo(self_, UM_REMOTE_CONNECT);
        PostMessageTo(self_, UM_SEND_FILTER);
        return kRemoteDefaultResult;
    case kRemoteDisconnect:
        host_.SetOption(kCmdOptMasterQbr, false);
        PostMessageTo(self_, UM_REMOTE_DISCONNECT);
        return kRemoteDefaultResult;
    default:
        break;
    }
    if (!IsConnectedState(host_.State())) {
        host_.ShowMessage(ConnectionStateText(sub));
        return 0;
    }
    int status = 0;
    bool ok = false;
    switch (sub) {
    case kRemoteConnectUsb:
        ok = host_.SendUsbLoggingConnect(&status);
        break;
    case kRemoteDisconnectUsb:
        ok = host_.SendUsbLoggingDisconnect(&status);
        break;
    case kRemoteConnectDnt:
        ok = host_.SendDntLoggingConnect(&status);
        break;
    // Only sub-command 5 gets here: unknown numbers had no line, and 0 and 1 have returned.
    default:
        ok = host_.SendDntLoggingDisconnect(&status);
        break;
    }
    // A send that succeeds with a non-zero status shows the message too, yet still answers 1.
    if (!ok || status != 0)
        host_.ShowMessage(kSendFailedText);
    return ok ? 1 : 0;
}

uint32_t RemoteControl::ModemText(const std::string& text) {
    if (!host_.IsOptionOn(kCmdOptSlaveKiva))
        return kRemoteDefaultResult;
    if (text == "disconn") {
        host_.SendCommand(kCmdDisconnect);
    } else if (StartsWith(text, "conn_")) {
        // "conn_hw" selects variant 1; any other ending, as in "conn_sw", selects 2.
        host_.SetLinkVariant(EndsWithText(text, "hw") ? 1 : 2);
        host_.SendCommand(kCmdConnect);
    } else if (StartsWith(text, "modem_")) {
        const int n = RemoteModemNumber(text);
        // "modem_0" gives kind 5 with index 0; "modem_3" gives kind 6 with index 3 and is logged
        // as modem 4. The sum is made in 64 bits because the number may be INT_MAX.
        host_.SetConnectionKind(n != 0 ? 6 : 5);
        host_.SetTargetIndex(n);
        if (host_.HasInfoRecords())
            host_.LogLumInfo("Set command type for modem " + std::to_string(int64_t(n) + 1) + ".");
    }
    return kRemoteDefaultResult;
}
