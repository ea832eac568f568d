// The document's socket channels: KDWP, CTI and the virtual channels, wired
// to the engine's callbacks, the document's dump writers and the main
// window's messages 1924 to 1926.
#include <cstdio>

#include "CaptureSideFiles.h"
#include "ChannelCommandSender.h"
#include "ChannelNotifier.h"
#include "DocChannels.h"
#include "EngineConfig.h"
#include "IniFile.h"
#include "LumbrixDoc.h"
#include "MainFrameMessages.h"

namespace {

// The tst commands of the channels through the document's engine.
class EngineChannelSender : public ChannelCommandSender {
public:
    // The engine is held by reference and not owned, so it has to outlive this sender.
    explicit EngineChannelSender(LumbrixTran& engine) : engine_(engine) {}
    // The control number is cut to one byte: 1 passes unchanged, while 257 would also reach the
    // engine as 1.
    bool SendKdwpControl(int control, int* result) override {
        return engine_.SendKdwpControl(static_cast<uint8_t>(control), result);
    }
    bool SendKdwpPacket(const uint8_t* data, int length, int* result) override {
        return engine_.SendKdwpPacket(data, length, result);
    }
    bool SendCtiPacket(const uint8_t* data, int length, int* result) override {
        return engine_.SendCtiPacket(data, length, result);
    }
    // The channel number is cut to one byte as well, so callers have to keep it within 0 to 255.
    bool SendVirtualChannelPacket(const uint8_t* data, int length, int channel, int* result) override {
        return engine_.SendVirtualChannelPacket(data, length, static_cast<uint8_t>(channel), result);
    }

private:
    LumbrixTran& engine_;
};

} // namespace

// Keeps the channels together with the sender and notifier they are built on. Members are
// constructed in declaration order and destroyed in reverse, so both helpers exist before the
// channels receive them and are still there while the channels are destroyed. Moving `channels`
// above them would break that.
class DocChannelSet {
public:
    DocChannelSet(LumbrixTran& engine, std::function<bool()> liveConnected)
        : sender(engine), channels(sender, notifier, std::move(liveConnected)) {}
    EngineChannelSender sender;
    MainWindowChannelNotifier notifier;
    DocChannels channels;
};

// The delete needs the complete type, which is defined in this source file; that is why the
// deleter's body stands here.
void CLumbrixDoc::ChannelsDeleter::operator()(DocChannelSet* set) const {
    delete set;
}

// Builds the set and wires it in both directions, then hands it to the caller, who owns it. The
// code works on the local set and not through Channels(), because channels_ cannot hold the new
// set before it is returned. The lambdas keep the bare document pointer, so they must not run
// after the document is gone.
DocChannelSet* CLumbrixDoc::NewChannels(CLumbrixDoc* doc) {
    // The state is asked for at each call, so the channels see the connection as it is then and
    // not as it was when the set was made.
    auto* set = new DocChannelSet(doc->engine_, [doc] {
        return doc->host_.LoggingState() == LumbrixDocHost::kStateConnected;
    });
    // This refers into the heap object, so the address stays valid after the return and until the
    // set is deleted. The relay and the engine callbacks below depend on that.
    DocChannels& c = set->channels;
    const std::string& ini = EngineConfig::Global().IniPath();
    // Without a configured address the loopback address is used, which other machines cannot
    // reach.
    c.SetBindAddress(GetPrivateProfileString(kChannelSection, kBindAddressKey, "127.0.0.1", ini));
    c.Kdwp().SetFlushWaitMs(
        GetPrivateProfileInt(kChannelSection, kFlushWaitKey, KdwpChannel::kDefaultFlushWaitMs, ini));
    // The sinks are given by position. Four of them share the same parameters, so swapping two
    // would still compile and send data to the wrong writer.
    c.SetSinks({
        [doc](int length, const uint8_t* data) {
            // The reader is looked up for each packet: it may come or go after the wiring, and
            // packets that arrive without one are dropped.
            if (doc->l2CoproReader_)
                doc->l2CoproReader_->ReceiveCommand(length, data);
        },
        [doc](int length, const uint8_t* data) { doc->WriteAstDump(length, data); },
        [doc](int length, const uint8_t* data) { doc->WriteMiniLogDump(length, data); },
        [doc](int length, const uint8_t* data) { doc->WriteVmDump(length, data); },
        [doc](int index) { doc->FlushChannelDump(index); },
    });
    // AST chunks reach the AST channel's client while one is connected.
    doc->sideFiles_->SetAstRelay([&c](const uint8_t* bytes, size_t length) {
        // The relay delivers bytes first with a size_t length, while the channels take an int
        // length first; hence the swap and the cast.
        c.RelayTargetToSocket(static_cast<int>(length), bytes, DocChannels::kAst);
    });
    // The engine gets a plain pointer to the channels as callback context, so the set has to exist
    // for as long as these callbacks can fire.
    doc->engine_.SetKdwpPacketCallback(&DocChannels::KdwpDataCallback, &c);
    doc->engine_.SetCtiPacketCallback(&DocChannels::CtiDataCallback, &c);
    return set;
}

// Dereferences channels_ without a test, so the set must be in place before any of the forwarding
// methods below is called.
DocChannels& CLumbrixDoc::Channels() {
    return channels_->channels;
}

bool CLumbrixDoc::OpenKdwpChannel() {
    return Channels().Kdwp().Open();
}
bool CLumbrixDoc::CloseKdwpChannel() {
    return Channels().Kdwp().Close();
}
bool CLumbrixDoc::FlushKdwpBuffer() {
    return Channels().Kdwp().Flush();
}
void CLumbrixDoc::OnKdwpData(int length, const uint8_t* data) {
    Channels().Kdwp().OnTargetData(length, data);
}
bool CLumbrixDoc::OpenCtiChannel() {
    return Channels().Cti().Open();
}
bool CLumbrixDoc::CloseCtiChannel() {
    return Channels().Cti().Close();
}
bool CLumbrixDoc::ParseCtiStream(int length, const uint8_t* data) {
    return Channels().Cti().ParseCtiStream(length, data);
}
bool CLumbrixDoc::SendCtiToClient() {
    return Channels().Cti().SendCtiToClient();
}
void CLumbrixDoc::OnCtiData(int length, const uint8_t* data) {
    Channels().Cti().OnTargetData(length, data);
}
void CLumbrixDoc::OnVirtualChannelData(uint8_t channel, int length, const uint8_t* data) {
    Channels().OnVirtualChannelData(channel, length, data);
}
void CLumbrixDoc::RelayTargetToSocket(int length, const uint8_t* data, uint8_t index) {
    Channels().RelayTargetToSocket(length, data, index);
}
void CLumbrixDoc::OnPollingPacket(int length, const uint8_t* packet) {
    Channels().OnPollingPacket(length, packet);
}
bool CLumbrixDoc::SendL2CoproPacket(int length, const void* data) {
    return Channels().SendL2CoproPacket(length, data);
}
bool CLumbrixDoc::SendPollingPacket(int length, const void* data) {
    return Channels().SendPollingPacket(length, data);
}
int CLumbrixDoc::KdwpPort() const {
    // Goes through channels_ directly because Channels() is not const.
    return channels_->channels.Kdwp().Port();
}
void CLumbrixDoc::SetKdwpPort(int port) {
    Channels().Kdwp().SetPort(port);
}
int CLumbrixDoc::CtiPort() const {
    return channels_->channels.Cti().Port();
}
void CLumbrixDoc::SetCtiPort(int port) {
    Channels().Cti().SetPort(port);
}
std::vector<VirtualChannelEndpoint> CLumbrixDoc::VirtualChannelTable() {
    return Channels().EndpointTable();
}
// Only the KDWP channel's waits are stopped; ResumeChannelWaits is the counterpart.
void CLumbrixDoc::StopChannelWaits() {
    Channels().Kdwp().StopWaits();
}
void CLumbrixDoc::ResumeChannelWaits() {
    Channels().Kdwp().ResumeWaits();
}

// Carries out or translates one channel message. Text for the status display comes back in
// `status` and text for a message box in `box`; open, close and flush requests set neither, and
// their results are dropped. Unknown messages and codes return an untouched result.
CLumbrixDoc::ChannelMessageResult CLumbrixDoc::OnChannelMessage(uint32_t message, uintptr_t wParam,
                                                                intptr_t lParam, const std::string* text) {
    ChannelMessageResult r;
    // Tested before the message is looked at, so this code means "show the text" for all three
    // channel messages. With a null text nothing is shown.
    if (wParam == ChannelNotifier::kChannelShowText) {
        if (text)
            r.box = *text;
        return r;
    }
    const bool live = host_.LoggingState() == LumbrixDocHost::kStateConnected;
    DocChannels& c = Channels();
    switch (message) {
    case UM_KDWP_STATUS:
        switch (wParam) {
        case KdwpChannel::kOpen:
            OpenKdwpChannel();
            break;
        case KdwpChannel::kClose:
            CloseKdwpChannel();
            break;
        case KdwpChannel::kFlush:
            FlushKdwpBuffer();
            break;
        case KdwpChannel::kStateChanged:
            r.status = KdwpChannel::StateText(static_cast<int>(lParam));
            break;
        case KdwpChannel::kOversized:
            r.box = KdwpChannel::kOversizedText;
            break;
        default:
            break;
        }
        break;
    case UM_CTI_STATUS:
        switch (wParam) {
        case CtiChannel::kStateChanged:
            // A new connection restarts the loss count: after three reported losses and a
            // reconnect, the next one is reported as 1 and not as 4.
            if (lParam == CtiChannel::kConnected)
                ctiLossCount_ = 0;
            r.status = CtiChannel::StateText(static_cast<int>(lParam), live);
            break;
        case CtiChannel::kOversized:
            r.box = "CTI: Accumulated data are oversized in one packet, please check target-side codes.";
            break;
        case CtiChannel::kIncompleteDropped:
            // Drops outside a connection are neither counted nor reported. The count is raised
            // before the text is made, so the first loss reads as 1.
            if (c.Cti().GetState() == CtiChannel::kConnected)
                r.status = CtiChannel::LossText(++ctiLossCount_, live);
            break;
        case CtiChannel::kDataLost:
            r.box = "CTI Channel: Some data can't be sent out through CTI socket and lost.";
            break;
        case CtiChannel::kNotConnected:
            r.box = "CTI Channel Error: Target sends data while CTI channel not connected.";
            break;
        default:
            break;
        }
        break;
    case UM_CHANNEL_STATUS: {
        // For this message lParam is the channel's index; an index without a channel leaves the
        // result empty.
        VirtualChannel_Socket* channel = c.Channel(static_cast<int>(lParam));
        if (!channel)
            break;
        // The state is read from the channel now, so the text shows its current state even if that
        // changed after the message was sent.
        const std::string shown =
            ChannelStatusText(wParam, lParam, channel->GetState(), text ? *text : std::string());
        if (wParam == kChannelState)
            r.status = shown;
        else
            r.box = shown;
        break;
    }
    default:
        break;
    }
    return r;
}
