// The engine's operations on its reception channels: ownership, relay
// settings, ASM outputs, frame threads, stalled links and throughput.
#include "LumbrixTran.h"
#include "Time.h"
#include "commModule.h"

// Each module is given the address of its slot's started flag, and the slot in turn gets a plain
// pointer to the module. Ownership stays in owned, so a slot's module pointer is valid only as
// long as this object lives.
LumbrixTran::ReceptionChannels::ReceptionChannels(std::array<EngineChannel, 4>& slots) {
    for (size_t i = 0; i < owned.size(); ++i) {
        owned[i] = std::make_unique<commModule>();
        owned[i]->BindStartedFlag(&slots[i].started);
        slots[i].module = owned[i].get();
    }
}

// Channels 3, 2, 1, 0 stop (and their threads end) before anything they
// deliver to goes.
LumbrixTran::ReceptionChannels::~ReceptionChannels() {
    // The test compares i before decrementing it, so with four modules the body sees 3, 2, 1 and
    // 0, and the unsigned index is never used after wrapping.
    for (size_t i = owned.size(); i-- > 0;)
        owned[i].reset();
}

// An index outside the channels throws std::out_of_range from at(). That includes a negative one,
// which turns into a huge size_t.
commModule& LumbrixTran::Channel(int index) {
    return *receptionChannels.owned.at(static_cast<size_t>(index));
}

bool LumbrixTran::SendPreparedFrame(const uint8_t* frame, int length) {
    if (!frame || length < 1 || length > kTstFrameSize)
        return false;
    // The lock covers both the escaping and the sending because escapedFrame is one buffer for
    // every call. Were it released in between, a second caller could overwrite the frame before it
    // went out.
    ALockGuard guard(sendLock);
    const int escaped = EscapeTstFrame(frame, length, flowControlScheme, escapedFrame.data());
    return Channel(0).Send(escapedFrame.data(), escaped);
}

void LumbrixTran::SetRelayDccConfig(const std::string& description1, const std::string& description2,
                                    const std::string& pipeName1, const std::string& pipeName2, int blockSize,
                                    int queueLength) {
    Channel(0).SetDccSettings(description1, description2, pipeName1, pipeName2, blockSize, queueLength);
}

void LumbrixTran::SetRelayTraceConfig(int enable1, int enable2, int enable3, const std::string& description1,
                                      const std::string& description2, const std::string& descriptionList3,
                                      const std::string& sharedMemoryName, int blockSize, int queueLength) {
    Channel(0).SetTraceSettings(enable1, enable2, enable3, description1, description2, descriptionList3,
                                sharedMemoryName, blockSize, queueLength);
}

void LumbrixTran::SetAsmOutputs(bool busMonitorDetection, AsmRecordReceiver* recordReceiver,
                                InfoTextReceiver* infoReceiver, InfoTextReceiver* secondInfoReceiver,
                                FILE* razeFile, FILE* raruFile, RawFileFullFn fileFullCallback, bool asmOn,
                                void* fileFullContext) {
    // The receivers go into asmContext before a channel is handed that context with the decoder
    // callbacks, so a frame arriving right away finds them set.
    asmContext.SetReceivers(recordReceiver, infoReceiver, secondInfoReceiver);
    asmEnabled = asmOn ? 1 : 0;
    razeOutFile = razeFile;
    raruOutFile = raruFile;
    // With asmOn the outputs belong to channel 3, otherwise to channel 0, whose stream then has to
    // yield the ASM frames. The asmEnabled flag set above also makes StartFrameThreads and
    // StopFrameThreads include channel 3.
    Channel(asmOn ? 3 : 0)
        .SetAsmOutputs(busMonitorDetection, &BusMonitorDecoderOnFrame, &BusMonitorDecoderOnError, &asmContext,
                       razeFile, raruFile, fileFullCallback, fileFullContext);
}

void LumbrixTran::SetBusMonitorWorkaround(bool on) {
    Channel(0).SetAsmDetection(on);
}

// Asks both channels that SetAsmOutputs can choose, so the answer does not depend on which one was
// configured.
int LumbrixTran::IsBusMonitorSeen() const {
    const auto& owned = receptionChannels.owned;
    return owned[0]->IsBusMonitorSeen() || owned[3]->IsBusMonitorSeen() ? 1 : 0;
}

void LumbrixTran::SetKdwpPacketCallback(ResponseHandlers::PacketFn callback, void* document) {
    decoder.Handlers().kdwpHandler = {callback, document};
}

void LumbrixTran::SetCtiPacketCallback(ResponseHandlers::PacketFn callback, void* document) {
    decoder.Handlers().ctiHandler = {callback, document};
}

// False is returned only when channel 0 has no module. Switching off while a module or SAP decode
// filter is set changes nothing and still returns true, so true does not prove that the setting
// was applied.
bool LumbrixTran::SetVisibleFilter(bool on) {
    ModuleThread* module = Channel(0).GetModule();
    if (!module)
        return false;
    // While decode filters are set, the splitter must see the stream.
    if (!on && (!decoder.DecodeModuleFilter().empty() || !decoder.DecodeSapFilter().empty()))
        return true;
    module->SetForwardWhileDumping(on);
    return true;
}

// With no module there is nothing to disconnect, which counts as success.
bool LumbrixTran::DisconnectPrimaryDevice() {
    ModuleThread* module = Channel(0).GetModule();
    return module ? module->Disconnect() : true;
}

namespace {
// The channels besides 0 that a connection type uses.
bool UsesChannel1(int type) {
    // True for types 3, 4, 5 and 8. Type 2 uses channel 2 instead, and the remaining types run on
    // channel 0 alone, apart from the ASM channel.
    return (type >= 3 && type <= 5) || type == 8;
}
} // namespace

// Every channel the connection uses is started even if an earlier one failed. The result is 1 only
// when all of them started.
int LumbrixTran::StartFrameThreads() {
    const bool first = Channel(0).StartFrameThread();
    bool others = true;
    if (UsesChannel1(connectionType))
        others = Channel(1).StartFrameThread();
    else if (connectionType == 2)
        others = Channel(2).StartFrameThread();
    // The call stands left of && on purpose: with others first, a failure there would
    // short-circuit and channel 3 would not be started. StopFrameThreads keeps the same order.
    if (asmEnabled)
        others = Channel(3).StartFrameThread() && others;
    return first && others ? 1 : 0;
}

int LumbrixTran::StopFrameThreads() {
    const bool first = Channel(0).StopFrameThread();
    bool others = true;
    if (UsesChannel1(connectionType))
        others = Channel(1).StopFrameThread();
    else if (connectionType == 2)
        others = Channel(2).StopFrameThread();
    if (asmEnabled)
        others = Channel(3).StopFrameThread() && others;
    return first && others ? 1 : 0;
}

void LumbrixTran::ResumeStalledTransports() {
    Channel(0).ResumeIfStalled();
    Channel(1).ResumeIfStalled();
}

int LumbrixTran::GetThroughput(bool& psSeen, bool& l1Seen) {
    return GetThroughput(psSeen, l1Seen, GetTickCount());
}

int LumbrixTran::GetThroughput(bool& psSeen, bool& l1Seen, uint32_t nowTicks) {
    const uint32_t bytes = Channel(0).ReceivedBytes() + Channel(1).ReceivedBytes();
    // Without transports (after a disconnect) the counters are gone, not
    // wrapped: the connection's figures stay as the last poll left them.
    const bool counting = Channel(0).HasModule() || Channel(1).HasModule();
    // The result stays 0 on the first poll, which only sets the baseline, and when no tick has
    // passed, which would otherwise divide by zero.
    int result = 0;
    if (counting && throughputLastBytes != 0 && nowTicks != throughputLastTicks) {
        // Unsigned differences: a counter that wrapped still gives the bytes since.
        const uint32_t byteDelta = bytes - throughputLastBytes;
        const uint32_t tickDelta = nowTicks - throughputLastTicks;
        // Bytes per millisecond, rounded down: 50000 more bytes after 500 ticks give 100.
        result = static_cast<int>(byteDelta / tickDelta);
        throughputTotal += byteDelta;
    }
    if (counting) {
        throughputLastBytes = bytes;
        throughputLastTicks = nowTicks;
        // Zero means not yet set, so the time of the first counted poll is kept through the later
        // ones.
        if (throughputFirstTicks == 0)
            throughputFirstTicks = nowTicks;
    }
    psSeen = Channel(0).Splitter().TakePsFrameSeen();
    if (!psSeen)
        psSeen = Channel(1).Splitter().TakePsFrameSeen();
    l1Seen = l1Decoder.TakeL1Activity();
    return result;
}
