#pragma once
// The software-trace (RARU) job model: the samples of a trace file turned
// into jobs (runs of consecutive samples of one task in one function, with
// idle and lost stretches between them), the function symbols they are
// matched against, and the header writers of the two file versions.
//
// Version 639 (downloaded from the target): "RARU", 639, the capture
// settings, the start times and 12-byte samples with an 18-bit tick and a
// 14-bit idle counter in their first word. Version 640 (written while
// logging): "RARU", 640, the target's 1,024-byte header block, then packets
// of 12-byte records (type 199) and lost-data notes (type 197).
//
// The unit of the list is one sampling period; the frame numbers of units
// come from FrameOfUnit/UnitOfFrame (RaruFrameNumbers.h).
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using RaruFunctionMap = std::map<uint32_t, std::string>;

struct RARUJob {
    int32_t time = 0;
    int32_t start = 0;
    int32_t executionUnit = 0;
    int32_t idleUnit = 0;
    std::string taskName;
    uint32_t address = 0;
    // Position in the list's functionByAddress; the map's end when unknown.
    // A job copied into another list keeps no valid position: compare jobs by
    // HasFunction/FunctionName through the list that made them.
    RaruFunctionMap::const_iterator function{};
    bool hasFunction = false;
};

// The order of taskFunctions: task names by bytes, then function names by
// bytes. (Task names that differ only in case are not grouped and ordered
// by function: with a third name between them in byte order that is no
// consistent order, and a set kept in it loses pairs.)
struct RaruTaskFunctionLess {
    bool operator()(const std::pair<std::string, std::string>& a,
                    const std::pair<std::string, std::string>& b) const;
};

// The texts the reader shows in message boxes.
inline constexpr const char* kRaruBinOpenFailed = "Failed to open bin file.\n";
inline constexpr const char* kRaruHeaderFailed = "Failed to Read Bin File Header.";
inline constexpr const char* kRaruNewerVersionFormat =
    "Failed to parse file whose version is newer than RARU %d\nPlease use the latest version of Lumbrix.";
inline constexpr const char* kRaruIncorrectTarsk = "Incorrect Tarsk RARU file.";
inline constexpr const char* kRaruSymOpenFailed = "Failed to open sym file.\n";
// An ELF image whose function symbols cannot be read (missing, empty, cut or
// damaged) or that names no function: its path follows. Without it every job
// would be "Unknown" with no word why.
inline constexpr const char* kRaruElfDamaged = "The ELF file is damaged or unreadable; no function names: ";
// A 32-bit image built for another machine than the target's ARM core (the
// machine number, then the path): its names are read, but they may not
// belong to the trace's addresses.
inline constexpr const char* kRaruElfOtherMachineFormat =
    "The ELF file is not an ARM image (machine %u); its function names may not fit the trace: ";
// Debug-channel texts.
inline constexpr const char* kRaruOutOfMemory = "out of memory";
inline constexpr const char* kRaruDuplicateAddress = "[RARU] duplicate function address\n";
inline constexpr const char* kRaruSymvaultLoadFailedFormat = "\n Failed to load Symvault.dll: error: %d";

// The task names the reader gives its own jobs.
inline constexpr const char* kRaruIdleTask = "IDLE";
inline constexpr const char* kRaruLostTask = "%Lost";
inline constexpr const char* kRaruUnknownFunction = "Unknown";

// Frame numbers wrap by this many frames.
inline constexpr int32_t kRaruFrameWrap = 2715647;
// Largest payload of a sample packet of a version-640 file.
inline constexpr uint32_t kRaruMaxPacketPayload = 24480;
inline constexpr int kRaruPacketLost = 197;
inline constexpr int kRaruPacketSamples = 199;

class RARUJobList : public std::vector<RARUJob> {
public:
    using TaskFunction = std::pair<std::string, std::string>;
    // Shows a fixed text to the user (a modal box with OK); the default
    // sends the text to the debugger output.
    using MessageBoxFn = void (*)(const std::string& text);

    RARUJobList();
    RARUJobList(const RARUJobList& other);
    RARUJobList& operator=(const RARUJobList& other);
    virtual ~RARUJobList();

    void Clear();
    // The symbols (an ELF image when the path ends in "elf", else a ".sym"
    // file), then the bin file.
    void ReadFile(const std::string& symbolFile, const std::string& binFile);
    bool ReadHeader(FILE* f);
    void ReadBinFile(const std::string& binFile);
    // ReadBinFile's work on a file already open (left open).
    void ReadBinStream(FILE* f);
    void InsertJob(RARUJob& job);
    bool Search(int unit, int& index) const;
    bool WriteHeader(FILE* f) const;
    static void WriteTarskPrefixHeader(FILE* f);
    static int GetTarskPrefixHeaderSize() { return 1032; }
    static void ParseBinFile(const char* data, int length, int& consumed, int& elapsed, bool& first, int& last,
                             int& previous, int& firstTick);

    // Function symbols (RaruSymbols.cpp).
    void ReadSymFile(const std::string& path);
    // ReadSymFile's work on a file already open (left open).
    void ReadSymStream(FILE* f);
    void ReadElfFile(const std::string& path);
    // The function containing address: the symbol with the greatest start not
    // above it, while the address lies inside its ELF size (or, without a
    // size, within 2 MiB of its start); functionByAddress.end() otherwise.
    RaruFunctionMap::const_iterator FindFunction(uint32_t address) const;

    // The function name of a job: "" for a version-639 idle job, the symbol's
    // name, else "Unknown".
    std::string FunctionNameOf(const RARUJob& job) const;
    bool HasFunction(const RARUJob& job) const { return job.hasFunction; }

    // Version-639 unit length: 32 ticks per step when the target's feature
    // flag 39 (new time scale) is set, else 2.
    void SetNewTimeScale(bool on) { newTimeScale_ = on; }
    bool NewTimeScale() const { return newTimeScale_; }
    // Record-clock counts of one unit (0 with a sampling period of 0).
    double UnitLength() const;

    // Where the reader's texts go (null: the debugger output).
    static void SetMessageBox(MessageBoxFn fn);

    bool isTarskFormat = false;
    int recordSize = 12;
    int timeOffset = 0;
    int nameOffset = 0;
    int addressOffset = 0;
    uint32_t traceTimeScale = 0;
    bool allTask = true;
    std::vector<std::string> taskFilter;
    uint8_t traceRegister = 0;
    uint8_t traceCallStack = 0;
    uint32_t traceStackSize = 0;
    uint8_t traceData = 0;
    std::vector<uint32_t> dataAddress;
    int32_t headerStartTime1 = 0;
    int32_t headerStartTime2 = 0;
    int32_t headerTimeScaleForOneSec = 0;
    int32_t samplingPeriod = 0;
    int32_t startTime1 = 0;
    int32_t startTime2 = 0;
    int32_t timeScaleForOneSec = 0;
    RaruFunctionMap functionByAddress;
    std::map<std::string, uint32_t> functionSize;
    std::set<std::string> taskNames;
    std::set<TaskFunction, RaruTaskFunctionLess> taskFunctions;
    int totalUnits = 0;
    int pieStartUnit = 0;
    int pieEndUnit = 0;
    int pieByFunction = 0;
    int pieIncludeIdle = 1;
    int areaStartUnit = 0;
    int areaEndUnit = 0;
    int areaPeriod = 100;
    int areaByFunction = 0;
    int areaStartMarker = -1;
    int areaEndMarker = -1;

private:
    // Reads the samples after a successful header; f stays open.
    void ReadSamples(FILE* f, long dataBytes);
    void AddJobNames(const RARUJob& job);
    // InsertJob without the name sets.
    void AppendJob(RARUJob& job);
    // Re-points the jobs' function positions into this list's map.
    void RebindFunctions(const RARUJobList& from);

    bool newTimeScale_ = false;
};

void RaruShowMessage(const std::string& text);
