#pragma once
// The RAZE job model of one opened software load-analysis log: the timeline
// of task and interrupt jobs, function calls (custom jobs), hardware jobs,
// source marks, data losses and extra-information samples on one QBit time
// axis, with its readers (McuJobListRead.cpp: file kinds and header;
// McuJobListRecords.cpp: the records; McuJobListPlugin.cpp: the parsing
// plug-ins).
//
// All times are unsigned 64-bit counts of QBits starting at 0 just before the
// first record of the opened file.
//
// Threads: one thread at a time (the user-interface thread).
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "McuName.h"
#include "RazeParsingPlugin.h"
#include "SharedLibrary.h"

class DataFormat;
class EnumContent;
class TargetCapability;

// One job, interval or point event (32 bytes: the name is a number of the
// name table, so a list of millions of jobs is one array and nothing more).
class McuJob final {
public:
    enum Flags : uint8_t { CallEntry = 1, CallExit = 2, CallComplete = 4 };

    McuJob() = default;
    McuJob(McuName jobName, uint64_t jobStart, uint64_t jobEnd) : name(jobName), start(jobStart), end(jobEnd) {}

    // Name, start and end; frameNo, counter and flags are not compared.
    bool operator==(const McuJob& other) const {
        return name == other.name && start == other.start && end == other.end;
    }

    McuName name;      // "IDLE" the idle task; "%Lost" a stretch of lost data
    uint32_t frameNo = 0;
    uint64_t start = 0;
    uint64_t end = 0;  // 0: not ended; a source mark has end = start
    uint32_t counter = 0;
    uint8_t flags = 0; // custom jobs only
};

// The effective end of job index of a time-ordered vector: its end when
// later than its start, else the next job's start, else endTime (the log's).
inline uint64_t McuEffectiveEnd(const std::vector<McuJob>& jobs, size_t index, uint64_t endTime) {
    const McuJob& job = jobs[index];
    if (job.end > job.start)
        return job.end;
    return index + 1 < jobs.size() ? jobs[index + 1].start : endTime;
}

// One extra-information sample.
struct ExtraInfo {
    uint64_t time = 0;
    std::vector<int> values;
    McuName jobName;
};

// One data-loss entry of a Tarsk file.
struct PdiInfo {
    std::string name; // the job running when the loss was reported
    int lostBytes = 0;
    int jobIndex = 0; // timeline jobs in the list when the loss was reported
};

// One information item of the header (kept ones only), with its plug-in.
struct ExtraParsingInfo {
    int type = 0;
    int size = 0;
    int count = 0;
    bool enabled = false;
    int offset = 0;
    SharedLibraryHandle module = nullptr;
    RazeInitConfigFn Init_Config = nullptr;
    RazeGetInfoNumFn Get_InfoNum = nullptr;
    RazeParsingInfoFn Parsing_Info = nullptr;
    RazeParsingInfoTarskFn Parsing_Info_TARSK = nullptr;
    RazeParsingHeaderTarskFn Parsing_Header_TARSK = nullptr;
};

// The parsed header, shared with the split-file dialog.
struct HeaderInfo {
    int useFrames = 1;
    bool oldClock = false;
    bool hasFrameNo = true;
    uint32_t clockWrap = 0;
    float clockRatio = 1.0f;
    uint32_t timeStampRatio = 1;
    int extraSize = 0;
    uint32_t jobSize = 0;
    uint32_t firstFrameNo = 0;
    uint32_t frameCounter = 0;
    int frameNoOffset = 8;
    bool irqReturnsToTask = false;
    uint16_t contextIdOffset = 0;
    uint16_t timeStampOffset = 0;
    uint16_t counterOffset = 0;
    uint32_t packetsPerJob = 1;
    bool tarsk = false;
    bool hasTimeStamp = false;
};

// The remembered settings of the statistic views (their fields are the
// views'; Clear gives the defaults written here).
struct UsageHistorySettings {
    uint64_t period = 0; // QBits; a 64-bit product of value and unit
    uint64_t rangeStart = 0;
    uint64_t rangeEnd = 0;
    int startMarker = -1;
    int endMarker = -1;
    int type = 0;
    std::vector<std::string> tasks;
    int value = 5000;
    int unit = 2;
    int option = 0;
};

struct UsageDistributionSettings {
    uint64_t period = 0;
    uint64_t rangeStart = 0;
    uint64_t rangeEnd = 0;
    int startMarker = -1;
    int endMarker = -1;
    int type = 0;
    std::vector<std::string> tasks;
    int value = 5000;
    int unit = 2;
    int extraInfoIndex = -1;
    int option = 0;
};

struct TstModellingSettings {
    int period = 0;
    uint64_t rangeStart = 0;
    uint64_t rangeEnd = 0;
    int startMarker = -1;
    int endMarker = -1;
    int type = 4;
    std::vector<std::string> tasks;
    int value = 5000;
    int unit = 2;
};

struct AverageEmiRatioSettings {
    uint64_t rangeStart = 0;
    uint64_t rangeEnd = 0;
    int startMarker = -1;
    int endMarker = -1;
    int index = 0;
    std::vector<std::string> names;
};

struct TaskEmiRatioSettings {
    uint64_t rangeStart = 0;
    uint64_t rangeEnd = 0;
    int startMarker = -1;
    int endMarker = -1;
    int index = 0;
    std::vector<std::string> names;
    int granularity = 0;  // 0 task
    int functionTime = 0; // 0 own task only
};

// The split-file dialog (shown by the user interface): chooses the byte range
// of a file to read. On entry start..end is the whole data, mode and unitSize
// the remembered choice; false is Cancel. Choosing one unit also sets info's
// firstFrameNo and frameCounter to the unit's.
class SplitRangeChooser {
public:
    virtual ~SplitRangeChooser() = default;
    virtual bool ChooseRange(const std::string& path, FILE* file, int64_t units, HeaderInfo& info,
                             int64_t checkpoint, int& mode, std::string& unitSize, int64_t& start,
                             int64_t& end) = 0;
};

using FindDataFormatFn = const DataFormat* (*)(const std::string& name);
using FindEnumContentFn = const EnumContent* (*)(const std::string& name);

// A name of up to n bytes ending at the first zero byte (task, function and
// plug-in names, init-data names).
std::string RazeName(const uint8_t* bytes, size_t n);

// The library's private copy of the target's feature flags (all zero at
// load; the shared data fills it) and the frame-interrupt number.
TargetCapability& LoadscopeCapability();
int& LoadscopeFrameIrqCode();

// Finds the index Search finds for a time (SearchOtherJob for another job
// vector), starting from its last answer: a walk whose times move a little
// at a time takes a few steps instead of a binary search over the whole
// vector. The jobs must be in start order, as the reader keeps them.
class McuJobCursor {
public:
    explicit McuJobCursor(const std::vector<McuJob>& jobs) : jobs_(&jobs) {}
    int Find(uint64_t t);

private:
    const std::vector<McuJob>* jobs_;
    size_t bound_ = 0; // the first job starting at or after the last time asked
};

class McuJobList : public std::vector<McuJob> {
public:
    static constexpr int kTarskPrefixHeaderSize = 1036;
    // The largest record (fixed part and extra information, or Tarsk job
    // payload) a header may declare.
    static constexpr uint32_t kMaxRecordSize = 65536;

    McuJobList();
    McuJobList(const McuJobList&) = default;
    McuJobList& operator=(const McuJobList&) = default;
    virtual ~McuJobList();

    void Clear();
    bool registerDBCallback(FindDataFormatFn findDataFormat, FindEnumContentFn findEnumContent);

    // ------------------------------------------------------------ inserts
    // Each insert also takes a job to move from (the reader's own jobs).
    void Insert(const McuJob& job) { Insert(McuJob(job)); }
    void Insert(McuJob&& job);
    void Insert(McuName name, uint64_t start, uint64_t end);
    void InsertCustomJob(const McuJob& job, uint64_t now) { InsertCustomJob(McuJob(job), now); }
    void InsertCustomJob(McuJob&& job, uint64_t now);
    void InsertCustomJobCS(const McuJob& job) { InsertCustomJobCS(McuJob(job)); }
    void InsertCustomJobCS(McuJob&& job);
    void InsertTmpCustomJobCS(const McuJob& job) { InsertTmpCustomJobCS(McuJob(job)); }
    void InsertTmpCustomJobCS(McuJob&& job);
    void InsertHWJob(const McuJob& job) { InsertHWJob(McuJob(job)); }
    void InsertHWJob(McuJob&& job);
    void InsertSourceMark(const McuJob& job);
    void InsertExtraInfo(const std::vector<int>& values, uint64_t time, McuName name);
    // Values decoded from a raw record (standard layout: its extra-information
    // bytes; Tarsk: the job payload) by the header's information items.
    // nextRecord may be null (the last sample).
    void InsertExtraInfo(char* record, char* nextRecord, uint64_t now, uint64_t time, McuName name);

    // ------------------------------------------------------------ queries
    bool Search(uint64_t t, int& index) const;
    bool SearchOtherJob(uint64_t t, int& index, const std::vector<McuJob>* v) const;
    bool SearchExtraInfo(uint64_t t, int& index) const;
    bool GetJob(int index, McuJob& out) const;
    int GetSize() const { return static_cast<int>(size()); }
    void DurationTotal(std::map<std::string, uint64_t>& out, uint64_t from, uint64_t to) const;
    // The value DurationTotal gives the name over [from, to] (with a null
    // name, the sum of all its values), without building the map; a cursor
    // over this list finds the jobs instead of Search.
    uint64_t DurationOf(uint64_t from, uint64_t to, const std::string* name,
                        McuJobCursor* cursor = nullptr) const;
    void DurationTotalCustomJob(std::map<std::string, uint64_t>& out, uint64_t from, uint64_t to) const;
    void DurationTotalCustomJobCS(std::map<uint64_t, McuJob>& out, std::string taskName, std::string functionName,
                                  uint64_t from, uint64_t to, bool callComplete) const;
    void GetTaskName(std::map<int, std::string>& out) const;
    void GetIRQName(std::map<int, std::string>& out, std::string& frameIrqName) const;
    int GetPDIInfoIndex(int jobIndex) const;
    bool GetVersion(int, int) const { return true; }
    int FileExist(const std::string& path) const;

    // ------------------------------------------------------------ files
    bool ReadFile(std::string path, std::string& error);
    bool ReadFileWithAnotherHeader(const std::string& headerPath, const std::string& dataPath, std::string& error);
    bool ReadFileWithHeader(const std::string& path, FILE* file, int version, std::string& error);
    bool ReadHeader(FILE* file, HeaderInfo& info, int version, std::string& error);
    bool GetSplitFileInfo(const std::string& path, FILE* file, HeaderInfo& info, int64_t& start, int64_t& end,
                          int64_t checkpoint, std::string& error);
    bool ReadRawData(FILE* file, HeaderInfo& info, int64_t end, std::string& error);
    bool ParsingHeaderFail(FILE* file, std::string& error);
    static void WriteTarskPrefixHeader(FILE* file);
    static int GetTarskPrefixHeaderSize() { return kTarskPrefixHeaderSize; }

    // ------------------------------------------------------------ plug-ins
    // "External/<name>.so" in the configuration folder, else beside the
    // executable; "" for a name that is not 1-8 characters of [A-Za-z0-9_].
    std::string GetParsingDllPath(const std::string& name) const;
    bool InitParsingDllFunc(ExtraParsingInfo& item, const std::string& name);

    // ------------------------------------------------------------ seams
    // The split-file dialog; none reads the whole file.
    void SetSplitRangeChooser(SplitRangeChooser* chooser) { splitChooser_ = chooser; }
    // Receives the plug-in binding's message-box texts; none sends them to
    // the debugger output.
    void SetMessageCallback(std::function<void(const std::string&)> callback) { message_ = std::move(callback); }

    // ------------------------------------------------------------ data
    std::string fileName;
    uint64_t beginTime = 0;
    uint64_t endTime = 0;
    uint64_t idleTime = 0;
    std::map<std::string, int> jobCount;
    std::map<std::string, uint64_t> customJobTime;
    std::vector<McuJob> customJobs;
    std::map<std::string, std::vector<McuJob>> customJobsCS;
    std::map<std::string, std::vector<McuJob>> openCustomJobsCS;
    std::vector<bool> customJobShown;
    std::vector<McuJob> sourceMarks;
    std::map<std::string, int> sourceMarkCount;
    std::vector<bool> sourceMarkShown;
    std::map<std::string, std::vector<McuJob>> hwJobs;
    int extraInfoCount = 0;
    std::vector<int> extraInfoMax;
    std::vector<int> extraInfoMin;
    std::vector<std::string> extraInfoNames;
    std::vector<ExtraParsingInfo> infoItems;
    std::vector<ExtraInfo> extraInfos;
    uint64_t durationStart = 0;
    uint64_t durationEnd = 0;
    int includeIdle = 1;
    int statisticsKind = 0;
    int ratioMode = 2;
    int deductOverhead = 0;
    uint32_t taskOverhead = 0;
    uint32_t functionOverhead = 0;
    UsageHistorySettings usageHistory;
    UsageDistributionSettings usageDistribution;
    TstModellingSettings tstModelling;
    AverageEmiRatioSettings averageEmiRatio;
    TaskEmiRatioSettings taskEmiRatio;
    bool tarskMode = false;
    std::vector<PdiInfo> pdiInfos;
    FindDataFormatFn findDataFormat = nullptr;
    FindEnumContentFn findEnumContent = nullptr;
    bool dbRegistered = false;
    bool oldClock = true;
    std::string splitUnitSize;
    int splitMode = 0;

private:
    friend class RazeRecordReader;

    void ShowMessage(const std::string& text);
    // Releases every item's plug-in and forgets its entry points.
    void ReleaseParsingModules();
    // Reads the clock enumerators (header step 3 and the legacy layout).
    bool ReadClockValues(HeaderInfo& info, std::string& error);
    bool ReadLegacyFile(FILE* file, const std::string& path, std::string& error);
    // fn(name, time) for every timeline job with time in [from, to] (clipped,
    // idle left out unless included, the task overhead deducted when asked).
    template <class Fn> void ForEachDuration(uint64_t from, uint64_t to, McuJobCursor* cursor, Fn&& fn) const;

    SplitRangeChooser* splitChooser_ = nullptr;
    std::function<void(const std::string&)> message_;
};
