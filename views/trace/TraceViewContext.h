#pragma once
// What the layer-1 and system trace views need of the application, the main
// frame and their document besides the records: every part optional (an
// empty function, a null pointer: the command is greyed or does nothing).
// TraceViewServices is what the program gives (application and main frame);
// TraceDocumentAccess what the factories fill from the document.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "L1Navigator.h"
#include "Time.h"
#include "TraceSyncToken.h"
#include "TraceViewTypes.h"

class CommentTable;
class L1_Trace;
class TargetTypeDB;
class TraceFilterServices;

// The caller-address conversion dialog: the build time as texts, the
// address, the remembered option and a text; it answers the option and the
// debug-information database chosen (empty: none).
struct CallerAddressRequest {
    std::string year, month, day, hour, minute;
    std::string callerAddress;
    int32_t option = 0;
    std::string text;
};
struct CallerAddressResult {
    int32_t option = 0;
    std::string dbgInfoPath;
};

struct TraceViewServices {
    // The application's synchronisation switch.
    TraceSyncSender* sync = nullptr;
    // The trace filters (find by filter).
    TraceFilterServices* filters = nullptr;
    // The result view of a find all: opened or retitled, brought up to date.
    std::function<void(TraceViewKind kind, int32_t key, const std::string& title)> showResultView;
    std::function<void(TraceViewKind kind, int32_t key)> refreshResultView;
    // The main frame's record of the current position, and its navigation
    // history (before and after a go-to).
    std::function<void(const TracePosition& position)> reportPosition;
    std::function<void()> recordNavigation;
    // The time panel follows the main layer-1 view (its top row); the
    // event view takes a selected layer-1 row.
    std::function<void(int64_t topRow)> timePanel;
    std::function<void(int64_t row)> eventView;
    // The comment dialog: the record's text shown, the comment edited; true on OK.
    std::function<bool(const std::string& recordText, std::string& text)> editComment;
    // The comment frame's list changed.
    std::function<void()> commentsChanged;
    // The description of a layer-1 trace line (its trace definition); empty: none.
    std::function<std::string(const L1_Trace& record)> describeL1;
    // Post-process library i of the layer-1 view's menu (command 61452 + i).
    std::function<void(int commandId)> runL1PostProcess;
    // The folder of the program (the post-process libraries lie below it).
    std::string programFolder;
    // The caller-address dialog and the main frame's conversion of a record
    // (the record number and the debug-information path).
    std::function<CallerAddressResult(const CallerAddressRequest& request)> runCallerAddressDialog;
    std::function<void(int64_t record, const std::string& dbgInfoPath)> convertCallerAddress;
    int32_t* callerAddressOption = nullptr;
    // Application settings the views update.
    std::vector<int32_t>* l1ColumnWidths = nullptr;
    std::vector<int32_t>* sysColumnWidths = nullptr;
    std::string* lastCriterion = nullptr;
    std::string* lastCriterionGroup = nullptr;
    std::vector<std::string>* findHistory = nullptr;
    int32_t* l1CaseSensitive = nullptr;
    int32_t* sysCaseSensitive = nullptr;
    int32_t* findOptionBits = nullptr;
    int32_t* chosenSim = nullptr;
};

struct TraceDocumentAccess {
    int32_t documentId = 0;
    // LumbrixDocHost's logging states (2 a log open, 3 connected, 4 validation).
    std::function<int()> loggingState;
    std::function<bool()> readOnly;
    // The log carries local times.
    std::function<bool()> hasLocalTime;
    // Save to log of a range is possible (the log's version allows it).
    std::function<bool()> canSaveRange;
    // The system trace view's "Adjust Local Time..." rule (newer container).
    std::function<bool()> canAdjustLocalTime;
    // The auto-scroll flag of a view key.
    std::function<int32_t(int32_t key)> autoScroll;
    std::function<void(int32_t key)> toggleScroll;
    // Save as log: kind 0 layer-1, 1 system trace.
    std::function<bool(int kind, int64_t first, int64_t last, FileTime start, FileTime end)> saveRangeAsLog;
    std::function<bool(int kind, const std::vector<int32_t>& records)> saveSelectedAsLog;
    // Shifts every local time of the log.
    std::function<void(int64_t offset)> adjustLocalTime;
    std::function<void()> setModified;
    CommentTable* comments = nullptr;
    // The SIMs the find dialogs offer.
    int simCount = 1;
    const TargetTypeDB* database = nullptr;
    // The layer-1 boot segments.
    std::function<L1BootSegments()> bootSegments;
};

struct TraceViewContext {
    TraceViewServices services;
    TraceDocumentAccess document;
};

// The post-process libraries of the layer-1 view: at most 10 files named
// "PostPrs*.so" in External/PostProcess/L1PostProcess below the program
// folder, then below the executable's folder (PostProcessRunner::FindLibraries).
std::vector<std::string> FindL1PostProcessLibraries(const std::string& programFolder);
constexpr int kL1PostProcessFirstCommand = 61452;
constexpr int kL1PostProcessMaxLibraries = 10;
