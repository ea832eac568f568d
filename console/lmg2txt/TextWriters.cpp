/*
 * Writes the L1, SYS and BASIC text outputs and supplies the output file and progress display that
 * the PS output uses too. WriteRecordOutput fetches L1 or SYS records one by one and has a line
 * writer format them; BASIC loops over its own list. TextOutput closes the file it opened, but a
 * caller has to call Finish to learn whether the text was written, as the destructor drops that
 * result. The SIM2 module list is process-wide and has to be collected before L1 lines can be
 * marked.
 */
#include "TextWriters.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "CommonHelpers.h"
#include "DecodedRecords.h"
#include "LmgFile.h"
#include "LumbrixTran.h"
#include "TargetCapability.h"

namespace {

std::vector<uint32_t>& Sim2Modules() {
    static std::vector<uint32_t> modules;
    return modules;
}

constexpr size_t kOutputBufferSize = 1 << 20;

// The common frame of the layer-1 and system-trace outputs.
template <class Record, class Fetch, class Line>
bool WriteRecordOutput(const char* kind, const std::string& name, int64_t count,
                       const TextOutputOptions& options, Fetch fetch, Line line) {
    // A record that fetch refuses is skipped silently but still counts towards the progress.
    TextOutput output(kind, name, options);
    if (!output.File())
        return false;
    ConsoleProgress progress(kind, count, options.progress);
    Record record;
    for (int64_t n = 0; n < count; ++n) {
        if (fetch(n, record))
            line(output.File(), record);
        progress.Step(n + 1);
    }
    return output.Finish();
}

} // namespace

TextOutput::TextOutput(const char* kind, const std::string& name, const TextOutputOptions& options)
    : kind_(kind), name_(name) {
    if (options.toStdout) {
        out_ = stdout;
        return;
    }
    out_ = std::fopen(name.c_str(), "w");
    if (!out_) {
        std::fprintf(stderr, "Can't create %s outputfile.\n", kind);
        return;
    }
    own_ = true;
    struct stat st;
    // Device and inode come from the open descriptor, not the name, so RemovePartial can later
    // tell this very file from one put in its place.
    if (::fstat(fileno(out_), &st) == 0 && S_ISREG(st.st_mode)) {
        regular_ = true;
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    // setvbuf has to come before the first write to the stream.
    std::setvbuf(out_, nullptr, _IOFBF, kOutputBufferSize);
    std::printf("Save %s message to file ... \n", kind);
}

TextOutput::~TextOutput() {
    // Finish clears own_, so an explicit call isn't repeated here; standard output is left alone.
    if (own_)
        Finish();
}

bool TextOutput::Finish() {
    bool ok;
    if (own_) {
        // The error flag is read before fclose ends the stream. Below, fclose stands first in the
        // condition so that it runs even after an earlier error; it also flushes, so a full disk
        // may show up only there.
        ok = !std::ferror(out_);
        ok = std::fclose(out_) == 0 && ok;
        own_ = false;
    } else if (out_) {
        ok = std::fflush(out_) == 0 && !std::ferror(out_);
    } else {
        return false;
    }
    out_ = nullptr;
    if (!ok) {
        std::fprintf(stderr, "Can't write %s outputfile.\n", kind_);
        RemovePartial();
    }
    return ok;
}

void TextOutput::RemovePartial() {
    // Only the regular file this output created (never a device such as
    // /dev/full, nor a file that replaced it since).
    struct stat st;
    // lstat doesn't follow links, so a symbolic link at this name fails the test for a regular
    // file and nothing is deleted.
    if (!regular_ || ::lstat(name_.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != device_ ||
        st.st_ino != inode_)
        return;
    if (::unlink(name_.c_str()) == 0)
        std::fprintf(stderr, "The incomplete %s outputfile was removed.\n", kind_);
}

void CollectSim2Modules(const LumbrixTran& engine) {
    std::vector<uint32_t>& modules = Sim2Modules();
    modules.clear();
    for (const L1ModuleEntry& entry : engine.filterSet.l1Modules) {
        // The mark may stand anywhere in the name: "X_2" and "X_2B" both count.
        if (entry.name.find("_2") != std::string::npos)
            modules.push_back(entry.id);
    }
}

void ClearSim2Modules() {
    Sim2Modules().clear();
}

bool IsSim2Module(uint32_t moduleId) {
    const std::vector<uint32_t>& modules = Sim2Modules();
    return std::find(modules.begin(), modules.end(), moduleId) != modules.end();
}

void WriteL1Line(FILE* out, const L1_Trace& r, const TextOutputOptions& options) {
    const int32_t type = r.recordType;
    thread_local std::string t;
    thread_local std::string line;
    line.clear();
    // text, then "\t%u(%s)", "\t%u", "\t(%s)" or nothing by the record's group.
    auto stamped = [&](const uint32_t* stamp) {
        AppendCText(line, r.text);
        if (stamp) {
            line.push_back('\t');
            AppendUnsignedText(line, *stamp);
            if (!t.empty()) {
                line.push_back('(');
                line += t;
                line.push_back(')');
            }
        } else if (!t.empty()) {
            line += "\t(";
            line += t;
            line.push_back(')');
        }
        line.push_back('\n');
    };
    // stamped reads t, so the time text has to be made first. Text "abc" with stamp 100 and time
    // "12:00" gives "abc", a tab and "100(12:00)"; an empty time leaves off the brackets.
    if (L1_Trace::IsGroup1(type)) {
        FileTimeToText(r.time, t, false);
        stamped(&r.targetTime);
    } else if (L1_Trace::IsGroup2(type)) {
        FileTimeToText(r.time, t, false);
        const uint32_t ul1 = static_cast<uint32_t>(r.ul1TimeStamp);
        // Without the capability the stamp is left out and the time stands alone in brackets.
        stamped(TargetCapability::Global().IsSupported(TargetCapability::kUl1Timestamp) ? &ul1 : nullptr);
    } else {
        // Records of neither group show no stamp; the SIM2 mark needs both the slave option and a
        // module in the collected list.
        line += options.slave && IsSim2Module(r.moduleId) ? "\t\t[SIM2]" : "\t\t";
        AppendCText(line, r.text);
        line.push_back('\n');
    }
    WriteText(out, line);
}

void AppendFrameAndStamp(std::string& line, int32_t frameNumber, int32_t timeStamp, int sfnLow, unsigned sfn) {
    AppendSignedText(line, frameNumber);
    line.push_back(':');
    AppendSignedText(line, timeStamp);
    // -1 in sfnLow leaves out both numbers: frame 12, stamp 3400, sfnLow 7 and sfn 519 give
    // "12:3400 cfn: 7 sfn: 519", with -1 just "12:3400".
    if (sfnLow != -1) {
        line += " cfn: ";
        AppendSignedText(line, sfnLow);
        line += " sfn: ";
        AppendUnsignedText(line, sfn);
    }
}

void WriteSysLine(FILE* out, const SYS_Trace& r) {
    thread_local std::string t;
    thread_local std::string line;
    FileTimeToText(r.time, t, true);
    line.clear();
    AppendFrameAndStamp(line, static_cast<int32_t>(r.frameNumber), static_cast<int32_t>(r.timeStamp), r.sfnLow,
                        static_cast<unsigned>(r.sfn));
    line += " [SYSTrace]\t";
    line += t;
    line += "\t\"";
    AppendCText(line, r.text);
    line += "\"\n";
    WriteText(out, line);
}

bool WriteL1Output(const std::string& outputName, LmgFile& lmg, LumbrixTran& engine,
                   const TextOutputOptions& options) {
    return WriteRecordOutput<L1_Trace>(
        "L1", outputName, lmg.L1Count(), options,
        [&](int64_t n, L1_Trace& r) { return lmg.GetL1Record(n, r, engine); },
        [&](FILE* out, const L1_Trace& r) { WriteL1Line(out, r, options); });
}

bool WriteSysOutput(const std::string& outputName, LmgFile& lmg, LumbrixTran& engine,
                    const TextOutputOptions& options) {
    return WriteRecordOutput<SYS_Trace>(
        "SYS", outputName, lmg.SysCount(), options,
        [&](int64_t n, SYS_Trace& r) { return lmg.GetSysRecord(n, r, engine); },
        [](FILE* out, const SYS_Trace& r) { WriteSysLine(out, r); });
}

bool WriteBasicOutput(const std::string& outputName, LmgFile& lmg, const TextOutputOptions& options) {
    TextOutput output("BASIC", outputName, options);
    if (!output.File())
        return false;
    std::string t;
    std::string line;
    for (const InfoText& info : lmg.InformationRecords()) {
        FileTimeToText(info.time, t, true);
        line = t;
        line.push_back(' ');
        AppendCText(line, info.text);
        line.push_back('\n');
        WriteText(output.File(), line);
    }
    return output.Finish();
}

// Requiring a positive total also keeps Show from dividing by zero, and the terminal test keeps
// carriage returns out of a redirected stderr.
ConsoleProgress::ConsoleProgress(const char* what, int64_t total, bool enabled)
    : what_(what), total_(total), shown_(enabled && total > 0 && isatty(fileno(stderr))) {}

ConsoleProgress::~ConsoleProgress() {
    // Silent unless a percentage was shown; the trailing blanks wipe what is left of it.
    if (shown_ && lastPercent_ >= 0)
        std::fprintf(stderr, "\r%s: done.     \n", what_);
}

// Prints when the whole percentage changes. With 250 records, 5 done is 2%, and next_ becomes 3 *
// 250 / 100 + 1 = 8, the first count that reaches 3%.
void ConsoleProgress::Show(int64_t done) {
    const int percent = static_cast<int>(done * 100 / total_);
    if (percent != lastPercent_) {
        lastPercent_ = percent;
        std::fprintf(stderr, "\r%s: %3d%%", what_, percent);
        std::fflush(stderr);
    }
    // The next check at the next whole percent.
    next_ = (static_cast<int64_t>(percent) + 1) * total_ / 100 + 1;
}
