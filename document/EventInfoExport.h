#pragma once
// The event-info export written beside a log after every save: the trace
// records of the target module "MOD_EVENT_INFO" as text lines in
// "<log without its extension>_event_info.txt", written only when the module
// has at least one record of class TRACE_WARNING, TRACE_INFO or TRACE_FUNC.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LogFormatVersion.h"

class LumbrixTran;
class PSModuleTable;
class PS_Trc_Prim;

inline constexpr char kEventInfoModule[] = "MOD_EVENT_INFO";
inline constexpr char kEventInfoSuffix[] = "_event_info.txt";

struct EventInfoSources {
    const LumbrixTran* engine = nullptr;
    const PSModuleTable* modules = nullptr;
    // The trace class names by index (the classes of every module).
    const std::vector<std::string>* classNames = nullptr;
    // Reads PS record n; false when it cannot be read.
    std::function<bool(int64_t n, PS_Trc_Prim& out)> read;
    LogVersion version;
};

// The output path of a log: the log path without its last four characters
// followed by "_event_info.txt".
std::string EventInfoPath(const std::string& logPath);

// Writes the export of the log at logPath. Returns true when a file was
// written; false when there was nothing to write or the file could not be
// created (then error holds "Can't create file : %s. Error code: %d").
bool WriteEventInfoFile(const std::string& logPath, const EventInfoSources& sources, std::string& error);
