// Connect and disconnect: the engine records the connection's settings,
// binds the document's receivers and its own response callbacks into the
// decoders and starts one to four reception channels by connection type.
//
//   type      channels
//   0, 9, 10  0 serial (L1 and PS); with the link name "LUMBRIX_ADB_TRC":
//             0 through the ADB relay's "_DSP" channel (PS only)
//   1, 12     0 by name (L1 and PS)
//   2         0 serial, 2 by name (L1 and the slave target's PS)
//   3, 4, 5   none: the dedicated USB logging device is refused
//   6, 7      none (decoder binding only)
//   8         0 PS and 1 L1 (serial ports, or the ADB relay by name),
//             3 ASM when ASM is on
//   11        0 through the relay service
#include <memory>

#include "LumbrixTran.h"
#include "TraceParsing.h"
#include "commModule.h"

namespace {

constexpr const char* kAdbTrace = "LUMBRIX_ADB_TRC";
constexpr int kSlaveIpcWriteTimeoutMs = 6000;

// The dedicated USB logging device of connection types 3 to 5. One object
// for the process, made at connect and deleted at disconnect; this system
// has no driver for it, so it is never usable.
struct UsbLoggingDevice {
    static constexpr uint16_t kVendorId = 0x0547;
    static constexpr uint16_t kProductId = 0x1002;
};
std::unique_ptr<UsbLoggingDevice>& TheUsbLoggingDevice() {
    static std::unique_ptr<UsbLoggingDevice> device;
    return device;
}

int Deref(const int* p) {
    return p ? *p : 0;
}

// Result of a two-channel start: 2 when both ran, 0 when the first found no
// synchronisation, 1 otherwise.
int CombineStarts(int first, int second) {
    if (first == commModule::kRunning && second == commModule::kRunning)
        return commModule::kRunning;
    return first == commModule::kNoSync ? commModule::kNoSync : commModule::kFailed;
}

} // namespace

void LumbrixTran::BindDecoderTraceIds() {
    const TraceMessageDefMap& traces = decoder.TraceMessages();
    decoder.SetSpecialTraceIds(TraceDecoder::LastTraceIdNamed(traces, "TR_REDUMP_WARN"),
                               TraceDecoder::LastTraceIdNamed(traces, "TR_REDUMP_END_WARN"),
                               TraceDecoder::LastTraceIdNamed(traces, "TST_MSG2"));
    int32_t bchs = TraceDecoder::kNoBchsModule;
    if (!filterSet.FindModuleId("MOD_BCHS", bchs))
        bchs = TraceDecoder::kNoBchsModule;
    decoder.SetBchsModuleId(bchs);
}

int LumbrixTran::Connect(const int* type, const int* psPort, const int* l1Port, const int* psBaudRate,
                         const int* l1BaudRate, L1RecordReceiver* l1Receiver, SysRecordReceiver* sysReceiver,
                         PsRecordReceiver* psReceiver, PsRecordReceiver* psReceiver2,
                         InfoTextReceiver* infoReceiver, InfoTextReceiver* infoReceiver2,
                         const std::map<uint32_t, uint16_t>& decodeModuleFilter,
                         const std::set<uint32_t>& decodeSapFilter,
                         std::vector<VirtualChannelEndpoint> virtualChannels, int useExistingHandle,
                         uint8_t escapeScheme0, uint8_t escapeScheme1, const std::string& linkName) {
    const int kind = type ? *type : -1;
    connectionType = kind;
    flowControlScheme = escapeScheme0;
    throughputTotal = 0;
    throughputLastBytes = 0;
    throughputLastTicks = 0;
    throughputFirstTicks = 0;
    const bool bindingOnly = kind == kConnectDecoderOnly6 || kind == kConnectDecoderOnly7;
    if (!bindingOnly && !l1Receiver)
        return commModule::kFailed;

    // Layer 1.
    l1Decoder.Reset();
    l1Decoder.SetReceivers(L1DecoderReceivers{l1Receiver, infoReceiver, nullptr, nullptr, infoReceiver2});
    l1Decoder.ClearL1Activity();

    // Protocol stack.
    if (bindingOnly || (sysReceiver && psReceiver)) {
        decoder.SetReceivers(
            PsDecoderReceivers{sysReceiver, psReceiver, psReceiver2, infoReceiver, infoReceiver2});
        // The KDWP and CTI entries stay as the document set them.
        InstallResponseHandlers(ResponseHandlerSet::Live);
        decoder.SetDumpFileDecoding(false);
        TraceTextParser::ClearRedumpFlags();
        BindDecoderTraceIds();
        decoder.SetDecodeFilters(decodeModuleFilter, decodeSapFilter);
    }

    // With raw dump recording the bytes still reach the decoders when decode filters select some.
    const bool forward = rawDumpOn && (!decodeModuleFilter.empty() || !decodeSapFilter.empty());
    decoder.SetVirtualChannels(virtualChannels);
    l1Decoder.SetVirtualChannels(virtualChannels);
    infoLogCallback = infoReceiver;

    const FrameCallbacks l1Only{&L1TraceDecoderOnFrame, &L1TraceDecoderOnError, &l1Decoder};
    const FrameCallbacks psOnly{nullptr, nullptr, nullptr, &OnPSFrame, &OnPSErrorText, &decoder};
    const FrameCallbacks both{l1Only.l1Frame, l1Only.l1Error, l1Only.l1Context,
                              psOnly.psFrame, psOnly.psError, psOnly.psContext};
    const FrameCallbacks slave{l1Only.l1Frame,      l1Only.l1Error, l1Only.l1Context,
                               &OnSecondaryPSFrame, &OnPSErrorText, &decoder};
    const FrameCallbacks none{};
    const DumpOptions psDump{forward, rawDumpOn != 0, psDumpPath};
    const DumpOptions l1Dump{false, rawDumpOn != 0, l1DumpPath};
    const DumpOptions asmDump{false, rawDumpOn != 0, asmDumpPath};
    const bool existing = useExistingHandle != 0;
    const bool l1Off = l1DeliveryOff != 0;
    // The end of a splitter run clears the decoder's working PS record.
    Channel(0).Splitter().SetPsRunEndCallback(&OnPSRunEnd);
    Channel(1).Splitter().SetPsRunEndCallback(&OnPSRunEnd);
    Channel(2).Splitter().SetPsRunEndCallback(&OnSecondaryPSRunEnd);

    auto serial0 = [&](const FrameCallbacks& callbacks) {
        return Channel(0).StartSerial(callbacks, Deref(psPort), Deref(psBaudRate), existing,
                                      flowControlScheme, psDump, l1Off, 0);
    };
    auto byName = [&](int channel, int connection, const FrameCallbacks& callbacks, const DumpOptions& dump,
                      uint8_t escape, const std::string& name) {
        return Channel(channel).StartByName(connection, callbacks, dump, existing, escape, l1Off,
                                            commandTimeout, name);
    };

    switch (kind) {
    case kConnectSerial:
    case kConnectSerial9:
    case kConnectSerial10:
        // The single-channel relay case is served by the ADB relay's "_DSP"
        // channel (the relay's transport), whatever the serial variant.
        if (linkName == kAdbTrace)
            return byName(0, kConnectSplit, psOnly, psDump, flowControlScheme,
                          std::string(kAdbTrace) + "_DSP");
        return serial0(both);
    case kConnectSimulator:
    case kConnectKiva:
        return byName(0, kind, both, psDump, flowControlScheme, linkName);
    case kConnectSerialWithSlave: {
        const int first = serial0(both);
        const int second = Channel(2).StartByName(kConnectSerialWithSlave, slave, psDump, existing, 0, l1Off,
                                                  kSlaveIpcWriteTimeoutMs, std::string());
        memoryWaitBusy = 0;
        return CombineStarts(first, second);
    }
    case kConnectUsbDevice3:
    case kConnectUsbDevice4:
    case kConnectUsbDevice5: {
        // No driver of this system serves the device: it is never usable.
        auto& device = TheUsbLoggingDevice();
        if (!device)
            device = std::make_unique<UsbLoggingDevice>();
        return commModule::kFailed;
    }
    case kConnectSplit: {
        int first;
        int second;
        const size_t at = linkName.find(kAdbTrace);
        std::string suffix;
        if (at == std::string::npos) {
            first = serial0(psOnly);
            second = Channel(1).StartSerial(l1Only, Deref(l1Port), Deref(l1BaudRate), existing, escapeScheme1,
                                            l1Dump, l1Off, 0);
        } else {
            suffix = linkName.substr(at + std::char_traits<char>::length(kAdbTrace));
            const std::string base = kAdbTrace;
            if (suffix == "_M2_Ext") {
                first = byName(0, kConnectSplit, both, psDump, flowControlScheme, base + "_PS_M2");
                second = byName(1, kConnectSplit, none, l1Dump, escapeScheme1, base + "_L1_M2");
            } else {
                first = byName(0, kConnectSplit, psOnly, psDump, flowControlScheme, base + "_PS" + suffix);
                second = byName(1, kConnectSplit, l1Only, l1Dump, escapeScheme1, base + "_L1" + suffix);
            }
            if (asmEnabled && byName(3, kConnectSplit, none, asmDump, escapeScheme1,
                                     base + "_ASM" + suffix) != commModule::kRunning)
                second = commModule::kFailed;
        }
        memoryWaitBusy = 0;
        const int result = CombineStarts(first, second);
        if (first != commModule::kRunning || second != commModule::kRunning) {
            Channel(0).Stop();
            Channel(1).Stop();
            if (asmEnabled)
                Channel(3).Stop();
        }
        return result;
    }
    case kConnectMailrun:
        return Channel(0).StartMailrun(both, psDump, l1Off, relayBasePath);
    default:
        return commModule::kFailed;
    }
}

bool LumbrixTran::Disconnect() {
    Channel(0).Stop();
    Channel(0).SetChecksumMode(1);
    Channel(0).SetPayloadEscapeMode(1);
    // Every other channel stops too: one left running (ASM switched off
    // meanwhile, a connection type changed) would keep feeding unbound decoders.
    for (int i = 1; i < 4; ++i)
        Channel(i).Stop();

    l1Decoder.SetReceivers(L1DecoderReceivers{});
    decoder.ClearReceivers();
    RemoveResponseHandlers();
    infoLogCallback = nullptr;

    if (connectionType == kConnectSplit && !psDumpPath.empty() && !l1DumpPath.empty()) {
        std::vector<std::string> files{psDumpPath, l1DumpPath};
        if (asmEnabled && !asmDumpPath.empty())
            files.push_back(asmDumpPath);
        commModule::IntegrateDmpFile(files);
    }

    asmEnabled = 0;
    decoder.SetRawDumpMode(false);
    l1DeliveryOff = 0;
    rawDumpOn = 0;
    psDumpPath.clear();
    l1DumpPath.clear();
    asmDumpPath.clear();
    memoryWaitBusy = 0;
    transferWaitBusy = 0;
    TheUsbLoggingDevice().reset();
    return true;
}
