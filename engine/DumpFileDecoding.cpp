#include "DumpFileDecoding.h"

#include <cstdio>

#include "IniFile.h"
#include "L2CoproQueue.h"
#include "LumbrixTran.h"
#include "ProgramFolder.h"
#include "SameFile.h"
#include "TargetTypeDB.h"
#include "TraceParsing.h"
#include "commModule.h"

const char* const kL2CoproQueueListA = kL2CoproDefaultQueueNames;
const char* const kL2CoproQueueListB =
    "TRACE_L2Copro_DPA_RLC_IM,TRACE_L2Copro_DPA_RLC_RO,TRACE_L2Copro_DPA_RLC_CTRL,TRACE_L2Copro_DPA_RLC_SDU,"
    "TRACE_L2Copro_UPA_MAC,TRACE_L2Copro_DPA_RLC_DROP,TRACE_L2Copro_DPA_MAC_HS,TRACE_L2Copro_DPA_MAC_HS_DROP,"
    "TRACE_L2Copro_DPA_MAC_D,TRACE_L2Copro_DPA_MAC_D_DROP,TRACE_L2Copro_DPA_TS,TRACE_L2Copro_UPA_RLC_AMD,"
    "TRACE_L2Copro_UPA_RLC_UMD,TRACE_L2Copro_UPA_MAC_SAD,TRACE_L2Copro_UPA_TS";
const char* const kL2CoproQueueListC =
    "TRACE_L2Copro_DPA_MAC_HS,TRACE_L2Copro_DPA_RLC_IM,TRACE_L2Copro_DPA_RLC_RO,TRACE_L2Copro_DPA_RLC_CTRL,"
    "TRACE_L2Copro_DPA_RLC_SDU,TRACE_L2Copro_UPA_MAC_E,TRACE_L2Copro_UPA_RLC,TRACE_L2Copro_DPA_MAC_HS_DROP,"
    "TRACE_L2Copro_DPA_MAC_D,TRACE_L2Copro_DPA_MAC_D_DROP,TRACE_L2Copro_UPA_MAC_DESC";

std::string MemoryReportPath(const std::string& dumpPath) {
    const size_t keep = dumpPath.size() >= 4 ? dumpPath.size() - 4 : 0;
    return dumpPath.substr(0, keep) + "_MemDump.bin";
}

const char* SelectL2CoproQueueList(const TargetTypeDB& db, const std::string& versionB,
                                   const std::string& versionC) {
    const EnumContent* versions = db.FindEnum(kL2CoproVersionEnum);
    if (!versions || versions->enumerators.empty())
        return kL2CoproQueueListA;
    const std::string& first = versions->enumerators.front().name;
    if (first == versionB)
        return kL2CoproQueueListB;
    if (first == versionC)
        return kL2CoproQueueListC;
    return kL2CoproQueueListA;
}

const char* SelectL2CoproQueueList(const TargetTypeDB& db) {
    const std::string ini = ProgramFilePath("config.ini");
    return SelectL2CoproQueueList(
        db, GetPrivateProfileString(kDumpDecodingSection, kL2CoproVersionBKey, kDefaultL2CoproVersionB, ini),
        GetPrivateProfileString(kDumpDecodingSection, kL2CoproVersionCKey, kDefaultL2CoproVersionC, ini));
}

void LumbrixTran::WriteMemoryReportToFile(int32_t /*token*/, int32_t length, const uint8_t* bytes) {
    if (memoryOutPath.empty())
        return;
    if (!memoryOutFile) {
        // A failed open is tried again with the next report.
        memoryOutFile = std::fopen(memoryOutPath.c_str(), "wb");
        if (!memoryOutFile)
            return;
    }
    if (bytes && length > 0)
        std::fwrite(bytes, 1, static_cast<size_t>(length), memoryOutFile);
}

int LumbrixTran::DecodeDumpFile(const DumpFileDecodingRequest& request) {
    flowControlScheme = request.escapeMode;
    // Both receivers are checked before anything is bound: a run that does
    // not start leaves no receiver of the caller behind in the decoders.
    // A live link owns the primary channel and the decoders.
    if (!request.l1 || !request.ps || IsLinkActive())
        return 1;

    l1Decoder.Reset();
    l1Decoder.SetReceivers(L1DecoderReceivers{request.l1, request.text, nullptr, nullptr, nullptr});
    decoder.SetReceivers(PsDecoderReceivers{request.sys, request.ps, request.ps2, request.text, nullptr});
    // The file-transfer, sleep-mode, loop-back and quick-capture replies
    // answer commands only a live link sends: they stay unbound.
    InstallResponseHandlers(ResponseHandlerSet::DumpFileDecoding);
    decoder.SetDumpFileDecoding(true);
    // A re-dump notice of an earlier run or connection is not this file's.
    TraceTextParser::ClearRedumpFlags();
    // The re-dump notice and lost-message trace ids and the module id of
    // "MOD_BCHS", as a connection finds them.
    BindDecoderTraceIds();
    decoder.SetVirtualChannels(request.virtualChannels);
    l1Decoder.SetVirtualChannels(request.virtualChannels);
    memoryOutPath = MemoryReportPath(request.path);
    // A report file that is the dump itself (a link planted under its name)
    // would truncate the dump being replayed: the reports stay unwritten.
    if (IsSameFile(memoryOutPath, request.path))
        memoryOutPath.clear();
    infoLogCallback = request.text;

    // The replay blocks until the file is consumed or the channel is stopped.
    const QueuedReplayOptions queued{request.primaryIsMdarm, request.secondaryEnabled, request.l2CoproEnabled,
                                     SelectL2CoproQueueList(primaryDb)};
    FrameCallbacks callbacks{
        &L1TraceDecoderOnFrame, &L1TraceDecoderOnError, &l1Decoder, &OnPSFrame, &OnPSErrorText, &decoder};
    if (request.conversionType == kDumpConvertPsOnly)
        callbacks.l1Frame = nullptr, callbacks.l1Error = nullptr;
    else if (request.conversionType == kDumpConvertL1Only)
        callbacks.psFrame = nullptr, callbacks.psError = nullptr;
    commModule& channel = Channel(0);
    channel.Splitter().SetPsRunEndCallback(&OnPSRunEnd);
    const int replay =
        channel.StartReplay(callbacks, request.path, request.escapeMode, request.segment, queued);
    channel.Stop();

    // Tear-down: the response callbacks stay installed.
    l1Decoder.SetReceivers(L1DecoderReceivers{});
    l1Decoder.SetVirtualChannels({});
    decoder.ClearReceivers();
    decoder.SetVirtualChannels({});
    decoder.SetDumpFileDecoding(false);
    infoLogCallback = nullptr;
    rawDumpOn = 0;
    l1DeliveryOff = 0;
    psDumpPath.clear();
    l1DumpPath.clear();
    asmDumpPath.clear();
    memoryWaitBusy = 0;
    if (memoryOutFile) {
        std::fclose(memoryOutFile);
        memoryOutFile = nullptr;
    }
    memoryOutPath.clear();
    return replay == commModule::kRunning ? 2 : 1;
}
