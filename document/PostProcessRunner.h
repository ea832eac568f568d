#pragma once
// Post-process plug-ins (PostProcessPlugin.h): finding them, loading them
// with dlopen, the six exports, the callbacks a layer-1 plug-in uses to
// register the messages it wants, and the two record layouts. A layer-1 run
// makes each returned note a note of the record (appended to an earlier
// one); a bus-monitor run appends its texts to the bus-monitor viewer's
// per-record notes. Everything runs on the UI thread; the document and the
// windows are reached through PostProcessHost.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "LogFormatVersion.h"
#include "PostProcessPlugin.h"

class L1_Trace;
class ASMTrace;

// What the record layouts need of the log and the target build.
struct PostProcessRecordContext {
    LogVersion version{4, 0};
    bool simTags = false;        // target feature 22: records start with "[SIM%d]"
    bool l1HeaderFeature = false; // target feature 38: every message has a 2-byte header
    int simCount = 1;
    std::vector<uint32_t> secondSimModules; // modules of the second SIM (without feature 22)
};

class PostProcessHost {
public:
    virtual ~PostProcessHost() = default;
    virtual void ShowMessage(const std::string& text) = 0;
    // An information line of the program's log.
    virtual void LogInfo(const std::string& text) = 0;
    // The "Log Post Process" dialog: true with first and last when its
    // "Range" option was chosen; false for the whole log.
    virtual bool AskRange(int* first, int* last) = 0;
    virtual bool OpenProgress() = 0;
    virtual void ShowProgress(const std::string& caption, int64_t top, int64_t position) = 0;
    virtual void CloseProgress() = 0;
    // The typedef texts of the main target database ("" when absent).
    virtual std::string SoftwareVersion() = 0;
    virtual std::string HardwareVersion() = 0;
    // Index of an L1 trace module by name / of a message within a module; -1 none.
    virtual int FindL1Module(const char* name) = 0;
    virtual int FindL1Message(unsigned module, const char* name) = 0;
    virtual PostProcessRecordContext RecordContext() = 0;
    virtual int64_t L1RecordCount() = 0;
    virtual bool GetL1Record(int64_t index, L1_Trace& out) = 0;
    virtual void AddL1Note(int64_t index, const std::string& text) = 0;
    virtual int64_t BmRecordCount() = 0;
    virtual bool GetBmRecord(int64_t index, ASMTrace& out) = 0;
    // Appends to the bus-monitor viewer's note of the record.
    virtual void AppendBmNote(int64_t index, const std::string& text) = 0;
    // The trace views' decoded rows are stale: emptied and repainted.
    virtual void RefreshViews() = 0;
};

class PostProcessRunner {
public:
    enum Kind { kL1 = 0, kBusMonitor = 1 };
    static constexpr int kMaxLibraries = 10;
    static constexpr unsigned kL1FirstCommand = 61452;
    static constexpr unsigned kBmFirstCommand = 61462;

    static constexpr const char* kLoadFailedFormat = "Failed to load dll: %s";
    static constexpr const char* kInitMissingText = "Error when calling PostProcessInit().";
    static constexpr const char* kRegisterMissingText = "Error when calling PostRegisterL1MsgFunc().";
    static constexpr const char* kRegisterFalseText = "PostRegisterL1MsgFunc() return false.";
    static constexpr const char* kPerformL1MissingText = "Error when calling PostProcessPerformL1Msg().";
    static constexpr const char* kPerformBmMissingText = "Error when calling PostProcessPerformBMMsg().";
    static constexpr const char* kExitMissingText = "Error when calling PostProcessExit().";
    static constexpr const char* kProgressFailedText = "Failed to create progress dialog.";
    static constexpr const char* kPluginErrorText = "Error in post process dll.";
    static constexpr const char* kProgressText = "Processing ...";

    explicit PostProcessRunner(PostProcessHost& host) : host_(host) {}
    PostProcessRunner(const PostProcessRunner&) = delete;
    PostProcessRunner& operator=(const PostProcessRunner&) = delete;

    // Up to 10 files "PostPrs*.so" of the kind's folder
    // (External/PostProcess/L1PostProcess or .../BMPostProcess) below each
    // folder in turn (the configuration folder, then the executable's), by
    // name within a folder; a file name found twice is listed once.
    static std::vector<std::string> FindLibraries(Kind kind, const std::vector<std::string>& folders);
    // The program's lists: the configuration folder and the executable's.
    static std::vector<std::string> ProgramLibraries(Kind kind);

    // The command of the layer-1 view's submenu (61452 + i) or of the
    // bus-monitor viewer (61462 + i) over the kind's list.
    void RunCommand(Kind kind, unsigned id, const std::vector<std::string>& libraries);
    // The steps of a run; dll is the dlopen handle.
    bool Load(const std::string& path, void** dll);
    void RunL1(void* dll, int first, int last);
    void RunBm(void* dll, int first, int last);
    void Exit(void* dll);

    // Module index -> message indexes the plug-ins of this run registered.
    const std::map<int, std::vector<int>>& RegisteredMessages() const { return registered_; }

    static void BuildL1Record(int index, const L1_Trace& record, const PostProcessRecordContext& context,
                              PostProcessL1Record* out);
    static void BuildBmRecord(int index, const ASMTrace& record, PostProcessBMRecord* out);
    // A text a plug-in wrote into a 512-byte buffer: up to the first NUL,
    // at most 511 characters.
    static std::string PluginText(const char* buffer);

private:
    static int FindL1ModuleCallback(const char* name);
    static int FindL1MessageCallback(unsigned module, const char* name);
    static void RegisterL1MessageCallback(L1MessageKey key);
    bool IsRegistered(uint32_t module, uint32_t message) const;

    PostProcessHost& host_;
    std::map<int, std::vector<int>> registered_;
};
