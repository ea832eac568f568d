/*
 * Turns the channel menu commands into prompts and then open or close calls on the document's
 * channels. Each handler returns at once on a null document, then uses the channel's state to
 * choose between the port prompt and the close question. The port is edited in a local copy, so a
 * Cancel leaves the stored port and the channel as they were. Dialogs, messages and the target's
 * control call go through host_.
 */
#include "ChannelSwitches.h"

#include "CtiChannel.h"
#include "DocChannels.h"
#include "KdwpChannel.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "MainFrameMessages.h"
#include "VirtualChannels.h"

int ChannelSwitches::ChannelOfCommand(int id) {
    switch (id) {
    case kCmdGpsChannel:
        return DocChannels::kGps;
    case kCmdGdbChannel:
        return DocChannels::kGdb;
    case kCmdAstChannel:
        return DocChannels::kAst;
    default:
        return -1;
    }
}

std::string ChannelSwitches::CloseQuestion(int index) {
    const std::string name = VirtualChannelName(index);
    return name + ": Are you sure to close current " + name + "?";
}

void ChannelSwitches::SendKdwpControl(CLumbrixDoc& doc) {
    int status = 0;
    // Two failures count: the call itself returning false, and a call that went through but left a
    // nonzero status.
    if (!host_.SendKdwpControl(doc, 1, &status) || status != 0)
        host_.ShowMessage(kKdwpControlFailedText);
}

void ChannelSwitches::OnKdwpChannelOn(CLumbrixDoc* doc) {
    if (!doc)
        return;
    if (doc->Channels().Kdwp().GetState() == KdwpChannel::kNoConnection) {
        uint32_t port = static_cast<uint32_t>(doc->KdwpPort());
        if (!host_.AskPort(port))
            return;
        // The port is stored before the open call, which takes no port of its own.
        doc->SetKdwpPort(static_cast<int>(port));
        doc->OpenKdwpChannel();
    }
    // Reached for an already open channel as well, but not after a cancelled port prompt.
    SendKdwpControl(*doc);
}

void ChannelSwitches::OnKdwpChannelOff(CLumbrixDoc* doc) {
    if (!doc)
        return;
    // With no connection the question is skipped, yet the close call and the control below still
    // run.
    if (doc->Channels().Kdwp().GetState() != KdwpChannel::kNoConnection &&
        !host_.AskOkCancel(kKdwpCloseQuestion, "KDWP Channel"))
        return;
    doc->CloseKdwpChannel();
    SendKdwpControl(*doc);
}

void ChannelSwitches::OnCtiChannel(CLumbrixDoc* doc) {
    if (!doc)
        return;
    if (doc->Channels().Cti().GetState() == CtiChannel::kNoConnection) {
        uint32_t port = static_cast<uint32_t>(doc->CtiPort());
        if (!host_.AskPort(port))
            return;
        doc->SetCtiPort(static_cast<int>(port));
        doc->OpenCtiChannel();
    } else if (host_.AskOkCancel(kCtiCloseQuestion, "CTI Channel")) {
        doc->CloseCtiChannel();
    }
}

void ChannelSwitches::OnVirtualChannel(CLumbrixDoc* doc, int index) {
    if (!doc)
        return;
    DocChannels& channels = doc->Channels();
    VirtualChannel_Socket* channel = channels.Channel(index);
    // Checked before index is narrowed to uint8_t for the open and close calls.
    if (!channel) {
        host_.PostChannelStatus(DocChannels::kIndexOutOfRange, 0);
        return;
    }
    if (channel->GetState() == VirtualChannel_Socket::kClosed) {
        uint32_t port = static_cast<uint32_t>(channel->Port());
        if (!host_.AskPort(port))
            return;
        channel->SetPort(static_cast<int>(port));
        channels.OpenVirtualChannel(static_cast<uint8_t>(index));
    } else if (host_.AskOkCancel(CloseQuestion(index), VirtualChannelName(index))) {
        channels.CloseVirtualChannel(static_cast<uint8_t>(index));
    }
}
