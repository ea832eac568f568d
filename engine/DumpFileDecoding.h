#pragma once
// Decoding a whole dump file in one run through the engine
// (LumbrixTran::DecodeDumpFile): the engine binds its decoders and the
// response callbacks of a recorded stream as for a connection, replays the
// file through the primary reception channel (commModule::StartReplay) until
// its end and then unbinds the decoders again. Another thread ends a run
// early with the primary channel's Stop (LumbrixTran::Channel(0)). A raw dump (versions 2, 3, 13, 21) replays
// segment by segment with each segment's flow-control mode; a queued dump (".ptd", the relay link's record
// stream) replays its primary queue and writes the other queues to side files beside it. Memory reports met
// on the way are written to "<dump path without its extension>_MemDump.bin".
#include <cstdint>
#include <string>
#include <vector>

#include "VirtualChannelEndpoint.h"

class L1RecordReceiver;
class PsRecordReceiver;
class SysRecordReceiver;
class InfoTextReceiver;
class TargetTypeDB;

// The layer-2 coprocessor queue lists a queued dump replay is given.
extern const char* const kL2CoproQueueListA; // the default
extern const char* const kL2CoproQueueListB;
extern const char* const kL2CoproQueueListC;

// The enumeration whose first enumerator names the build's coprocessor version.
constexpr const char* kL2CoproVersionEnum = "DntUl2CoproVersion";
// config.ini keys of the two version names that select lists B and C.
constexpr const char* kDumpDecodingSection = "DUMP_DECODING";
constexpr const char* kL2CoproVersionBKey = "L2COPRO_VERSION_B";
constexpr const char* kL2CoproVersionCKey = "L2COPRO_VERSION_C";
constexpr const char* kDefaultL2CoproVersionB = "UL2_COPRO_VERSION_2";
constexpr const char* kDefaultL2CoproVersionC = "UL2_COPRO_VERSION_3";

// The memory-report file of a dump: its path without the last four
// characters (the extension), then "_MemDump.bin".
std::string MemoryReportPath(const std::string& dumpPath);

// List A, or B / C when the first enumerator of the database's
// "DntUl2CoproVersion" is named versionB / versionC.
const char* SelectL2CoproQueueList(const TargetTypeDB& db, const std::string& versionB,
                                   const std::string& versionC);
// The same with the version names of config.ini in the program folder.
const char* SelectL2CoproQueueList(const TargetTypeDB& db);

// The conversion types of a dump run.
constexpr int kDumpConvertAll = 0;
constexpr int kDumpConvertPsOnly = 1;
constexpr int kDumpConvertL1Only = 2;

// What the caller of LumbrixTran::DecodeDumpFile hands in. Receivers are the
// caller's and must stay valid during the call; they are called on the
// channel's splitter thread with the decoders' reused work records (copy
// what you keep).
struct DumpFileDecodingRequest {
    std::string path;
    L1RecordReceiver* l1 = nullptr; // required
    PsRecordReceiver* ps = nullptr; // required: PS records of processor 0, losses, errors
    // Primitives of processor 1 and the records of memory and variable reads.
    PsRecordReceiver* ps2 = nullptr;
    // System traces (delivered apart from the PS records); may be null.
    SysRecordReceiver* sys = nullptr;
    // The decoders' error texts and the engine's messages; may be null.
    InfoTextReceiver* text = nullptr;
    // The document's virtual channels, kept by the layer-1 decoder for the run.
    std::vector<VirtualChannelEndpoint> virtualChannels;
    uint8_t escapeMode = 0; // 0, 1 or 2
    // Integrated dumps: the one segment to replay counted from 1, 0 for all.
    int segment = 0;
    // Queued dumps: the primary queue is "TRACE_LMU_MDARM", the secondary
    // queue and the layer-2 coprocessor queues are enabled.
    bool primaryIsMdarm = true;
    bool secondaryEnabled = false;
    bool l2CoproEnabled = false;
    // Which records the run decodes (the application's conversion type):
    // every record, only the PS stream's (layer-1 frames are passed over) or
    // only layer 1's (PS frames are passed over).
    int conversionType = kDumpConvertAll;
};
