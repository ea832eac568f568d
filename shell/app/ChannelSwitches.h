#pragma once
// The main frame's switches of the document's side channels (menu Tools >
// Channels): KDWP on and off, CTI, and the GPS, GDB and AST virtual
// channels. A closed channel asks for its port and opens (listens); an open
// one asks before it closes. The KDWP switches then tell the target (KDWP
// control 1). Every switch needs a current document.
#include <cstdint>
#include <string>

class CLumbrixDoc;

class ChannelSwitchHost {
public:
    virtual ~ChannelSwitchHost() = default;
    // The port dialog (CDialogKdwpPort) on port; false on Cancel.
    virtual bool AskPort(uint32_t& port) = 0;
    // An OK/Cancel question; true on OK.
    virtual bool AskOkCancel(const std::string& text, const std::string& caption) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // LumbrixTran::SendKdwpControl of the document's engine.
    virtual bool SendKdwpControl(CLumbrixDoc& doc, int control, int* status) = 0;
    // Posts UM_CHANNEL_STATUS to the main window.
    virtual void PostChannelStatus(uintptr_t kind, intptr_t index) = 0;
};

class ChannelSwitches {
public:
    static constexpr const char* kKdwpCloseQuestion = "KDWP Channel: Are you sure to close current KDWP Channel?";
    static constexpr const char* kCtiCloseQuestion = "CTI Channel: Are you sure to close current CTI Channel?";
    static constexpr const char* kKdwpControlFailedText =
        "KDWP Channel Error: Fail to send command to Target! \nPlease see [View] -> [Lumbrix information]";

    explicit ChannelSwitches(ChannelSwitchHost& host) : host_(host) {}

    // 40147: a closed KDWP channel asks for its port and opens; in every
    // case the target then gets KDWP control 1.
    void OnKdwpChannelOn(CLumbrixDoc* doc);
    // 40149: asks unless the channel is closed, closes it, then control 1.
    void OnKdwpChannelOff(CLumbrixDoc* doc);
    // 40173.
    void OnCtiChannel(CLumbrixDoc* doc);
    // 40272, 40414, 40430: virtual channel 0, 3 or 4. A document without
    // that channel gets UM_CHANNEL_STATUS (1, 0) and nothing else.
    void OnVirtualChannel(CLumbrixDoc* doc, int index);

    // The virtual channel of a switch command (-1: not a switch).
    static int ChannelOfCommand(int id);
    // "GPS Channel", "GDB Channel", "AST Channel" (the questions' prefix).
    static std::string CloseQuestion(int index);

private:
    void SendKdwpControl(CLumbrixDoc& doc);

    ChannelSwitchHost& host_;
};
