/*
 * Writes the traces of one module to a text file beside the log, provided they include a warning,
 * info or function trace. The module's id is found by name, then its rows are gone through twice:
 * first to decide whether a file is wanted, then to write it. Nothing is created on disk before
 * that decision.
 */
#include "EventInfoExport.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "CommonHelpers.h"
#include "DecodedRecords.h"
#include "LumbrixTran.h"
#include "PsModuleTable.h"
#include "StdioFile.h"
#include "TraceFilterSet.h"

namespace {

bool IsEventTraceKind(int32_t kind) {
    return kind == kPsTrace || kind == kPsInternalTrace || kind == kPsBriefTrace;
}


} // namespace

std::string EventInfoPath(const std::string& logPath) {
    // The last four characters are dropped whatever they are, as fits a dot and three letters. A
    // path of 12 characters keeps 8, one shorter than 4 keeps none.
    return logPath.substr(0, logPath.size() >= 4 ? logPath.size() - 4 : 0) + kEventInfoSuffix;
}

bool WriteEventInfoFile(const std::string& logPath, const EventInfoSources& sources, std::string& error) {
    // Only a failed creation of the file fills in the text, so false with an empty error means
    // there was nothing to export.
    error.clear();
    if (!sources.engine || !sources.modules || !sources.read)
        return false;
    const LumbrixTran& engine = *sources.engine;
    int32_t module = -1;
    bool found = false;
    for (const auto& [id, name] : engine.moduleNames) {
        if (name == kEventInfoModule) {
            module = id;
            found = true;
            break;
        }
    }
    if (!found)
        return false;
    // The classes that make the export worth writing (a later equal name
    // replaces an earlier index).
    int warning = -1, info = -1, func = -1;
    // If the filter set does not hold the module or no class names are given, all three indexes
    // stay at -1.
    if (engine.filterSet.psModules.count(module) && sources.classNames) {
        const std::vector<std::string>& names = *sources.classNames;
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == "TRACE_WARNING")
                warning = static_cast<int>(i);
            else if (names[i] == "TRACE_INFO")
                info = static_cast<int>(i);
            else if (names[i] == "TRACE_FUNC")
                func = static_cast<int>(i);
        }
    }
    const PSModuleTable& modules = *sources.modules;
    if (!modules.Contains(module))
        return false;
    const int32_t rows = modules.GetMessageCount(module);
    PS_Trc_Prim r;
    // Both passes load into the same record r, so its content holds only until the next call. A
    // row without a record index, or one that cannot be read, gives false and is skipped.
    auto readRow = [&](int32_t row) {
        const int32_t n = modules.GetMessageIndex(module, row);
        return n != -1 && sources.read(n, r);
    };
    bool wanted = false;
    // Stops at the first matching row, leaving r on that record; the writing pass therefore starts
    // again from row 0.
    for (int32_t row = 0; row < rows && !wanted; ++row) {
        if (!readRow(row) || !IsEventTraceKind(r.kind))
            continue;
        const int cls = r.traceClass;
        wanted = cls == warning || cls == info || cls == func;
    }
    if (!wanted)
        return false;
    const std::string path = EventInfoPath(logPath);
    StdioFile out(std::fopen(path.c_str(), "w"));
    if (!out) {
        error = "Can't create file : " + path + ". Error code: " + std::to_string(errno);
        return false;
    }
    const bool v32 = sources.version.majorVersion == 3 && sources.version.minorVersion == 2;
    std::string line, time;
    // Here the class no longer matters: one warning is enough for the module's other traces of
    // these kinds to be written too.
    for (int32_t row = 0; row < rows; ++row) {
        if (!readRow(row) || !IsEventTraceKind(r.kind))
            continue;
        // For version 3.2 the time column comes from the record's own text instead of being
        // formatted from its time.
        if (v32) {
            time = r.legacyText;
        } else {
            time.clear();
            FileTimeToText(r.time, time, true);
        }
        // Five 32-bit numbers take at most 54 characters and the fixed text 16, so the longest
        // form needs 71 bytes with its end.
        char numbers[96];
        // An sfnLow of -1 leaves out the cfn and sfn part: frame numbers 5 and 6 with time stamp 7
        // give "5 6 : 7".
        if (r.sfnLow == -1)
            std::snprintf(numbers, sizeof numbers, "%d %d : %d", static_cast<int>(r.frameNumber),
                          static_cast<int>(r.frameNumber2), static_cast<int>(r.timeStamp));
        else
            std::snprintf(numbers, sizeof numbers, "%d %d : %d cfn: %d sfn: %u", static_cast<int>(r.frameNumber),
                          static_cast<int>(r.frameNumber2), static_cast<int>(r.timeStamp), r.sfnLow,
                          static_cast<unsigned>(r.sfn));
        // Stays empty when the source module is unknown or the class is out of range; the line is
        // still written, with nothing after the comma.
        std::string className;
        const auto named = engine.moduleNames.find(static_cast<int32_t>(r.srcModId));
        if (named != engine.moduleNames.end() && sources.classNames && r.traceClass < sources.classNames->size())
            className = (*sources.classNames)[r.traceClass];
        line.assign(numbers);
        line += " [Trace]\t" + time + "\t" + kEventInfoModule + ", " + className + "\t\"" + r.text + "\"\n";
        std::fputs(line.c_str(), out.get());
    }
    return true;
}
