#pragma once
// The main frame's remote control: copy-data records (WM_COPYDATA) from test
// benches and other programs of the same user, and from the engine itself.
// A record is {dwData, payload}; what it may do depends on the working mode
// and the connection state, and each accepted command is written to the
// remote-control log ("Lumbrix_CopyData.txt").
//
//   dwData 1   save the log as the text's name (empty: auto-save)
//   dwData 2   run the text as a Tcl command in Scriptor's console
//   dwData 4   send the payload to the target as one prepared frame
//   dwData 5   connection sub-command (u32 little-endian, 0 to 5)
//   dwData 6   "disconn", "conn_..." or "modem_<n>" (Kiva slave logging only)
//   dwData 103 a "SYNC" record for the views
//
// The text of a command is its payload up to the first zero byte, at most
// the payload's length; no terminating zero is needed. User-interface thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "LoggingState.h"
#include "RemoteControlLog.h"

class MainFrameMessageHost;
class ReceiverLink;

enum RemoteCommand : uint32_t {
    kRemoteSaveLog = 1,
    kRemoteTclCommand = 2,
    kRemoteNoAction = 3,
    kRemoteSendFrame = 4,
    kRemoteConnection = 5,
    kRemoteModemText = 6,
    kRemoteSyncRecord = 103,
};

// Sub-commands of dwData 5.
enum RemoteConnectionCommand : uint32_t {
    kRemoteConnectAndSetFilter = 0,
    kRemoteDisconnect = 1,
    kRemoteConnectUsb = 2,
    kRemoteDisconnectUsb = 3,
    kRemoteConnectDnt = 4,
    kRemoteDisconnectDnt = 5,
};

// The answer of a command that leaves it to the window's default handling.
inline constexpr uint32_t kRemoteDefaultResult = 0;

// The command text of a payload.
std::string RemoteCommandText(const uint8_t* data, size_t size);
// The name dwData 1 saves under: a name with a '.' loses what follows its
// last '.' and gets the extension of the connection (".dmp" for an off-line
// parse, ".ptd" for one in DNT mode, ".lmg" otherwise); a name without one
// gets that extension appended.
std::string RemoteSaveName(const std::string& name, bool offlineParse, LiveMode mode);
// The modem number of a "modem_<n>" text: 1 without digits, else the
// decimal number after "modem_" (as strtol reads it, saturated to int).
int RemoteModemNumber(const std::string& text);
// Whether dwData passes the gate of the mode and state.
bool RemoteCommandAccepted(uint32_t dwData, LiveMode mode, LiveState state);

class RemoteControl {
public:
    static constexpr const char* kNoDocumentText = "Lumbrix Document doesn't exist.";
    static constexpr const char* kDspStateText = "Failed to execute DSP command, the mode/state is invalid.";
    static constexpr const char* kSendFailedText =
        "Faield to send command. Please see [View] -> [Lumbrix Information]";
    // The line of each sub-command of dwData 5, and its message when the
    // state does not allow it (sub-commands 2 to 5).
    static const char* ConnectionLine(uint32_t subCommand);
    static const char* ConnectionStateText(uint32_t subCommand);

    // self: the main frame's receiver, to which the connection commands post
    // their messages.
    RemoteControl(MainFrameMessageHost& host, RemoteControlLog& log, std::shared_ptr<ReceiverLink> self)
        : host_(host), log_(log), self_(std::move(self)) {}

    // One record (WM_COPYDATA); returns the command's result.
    uint32_t OnCopyData(uint32_t dwData, const uint8_t* data, size_t size);

private:
    uint32_t SaveLog(const std::string& text);
    uint32_t RunTcl(const std::string& text);
    uint32_t SendFrame(const uint8_t* data, size_t size);
    uint32_t Connection(const uint8_t* data, size_t size);
    uint32_t ModemText(const std::string& text);

    MainFrameMessageHost& host_;
    RemoteControlLog& log_;
    std::shared_ptr<ReceiverLink> self_;
};
