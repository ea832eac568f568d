/*
 * Runs one post-process plug-in over a range of layer-1 or bus-monitor records and hands the notes
 * it returns to the host. RunCommand turns a menu command into a library path, asks for the range,
 * then goes through Load, RunL1 or RunBm, and Exit in that order. The layer-1 path first lets the
 * plug-in register the messages it wants and filters the records by that list; the bus-monitor
 * path offers each record it can read. The plug-in's callbacks carry no context, so two file-level
 * pointers name the current runner and host and must be set while a callback can arrive.
 */
#include "PostProcessRunner.h"

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "DecodedRecords.h"
#include "ProgramFolder.h"

namespace {

// The runner whose plug-in is being called (the callbacks carry no context).
PostProcessRunner* g_active = nullptr;
PostProcessHost* g_activeHost = nullptr;

// Sets both pointers for one scope and clears them on the way out, also when an exception leaves
// it. The destructor stores null, not the earlier values, so these scopes must not be nested: the
// inner one would cut off the callbacks for the rest of the outer one.
class ActiveRunner {
public:
    ActiveRunner(PostProcessRunner* runner, PostProcessHost* host) {
        g_active = runner;
        g_activeHost = host;
    }
    ~ActiveRunner() {
        g_active = nullptr;
        g_activeHost = nullptr;
    }
};

// Gives null both for a null handle and for a name the library does not export, so a caller has to
// test the result before calling through it. Fn must match the export's real signature, since the
// cast checks nothing.
template <class Fn> Fn Export(void* dll, const char* name) {
    return reinterpret_cast<Fn>(dll ? ::dlsym(dll, name) : nullptr);
}

// The whole log: 0 to the largest int.
constexpr int kWholeLast = INT_MAX;

// Writes at most 511 characters and the NUL; the bytes after the NUL stay as they were, which is
// why the builders zero the whole record first.
void CopyText(char* out, const std::string& text) {
    const size_t n = std::min<size_t>(text.size(), POST_PROCESS_TEXT_SIZE - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

} // namespace

// A buffer the plug-in filled without a NUL gives strnlen 512, which is cut to 511; "ok" followed
// by a NUL gives 2.
std::string PostProcessRunner::PluginText(const char* buffer) {
    const size_t n = ::strnlen(buffer, POST_PROCESS_TEXT_SIZE);
    return std::string(buffer, std::min<size_t>(n, POST_PROCESS_TEXT_SIZE - 1));
}

std::vector<std::string> PostProcessRunner::FindLibraries(Kind kind, const std::vector<std::string>& folders) {
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    // Spans all the folders, so when two of them hold the same file name, the one from the earlier
    // folder is kept.
    std::set<std::string> names;
    for (const std::string& base : folders) {
        if (base.empty())
            continue;
        const fs::path folder = fs::path(base) / "External" / "PostProcess" /
                                (kind == kL1 ? "L1PostProcess" : "BMPostProcess");
        std::vector<fs::path> here;
        std::error_code error;
        // With the error_code forms a folder that does not exist ends the loop at once instead of
        // throwing, and the next base folder is tried.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            // Ten characters is the length of "PostPrs.so", the shortest name taken; the length
            // test also keeps the prefix and the suffix from overlapping.
            if (name.rfind("PostPrs", 0) != 0 || name.size() < 10 || name.compare(name.size() - 3, 3, ".so") != 0)
                continue;
            std::error_code typeError;
            if (it->is_regular_file(typeError))
                here.push_back(it->path());
        }
        // Directory order is unspecified, and a library's position in the list decides its command
        // number, so the names are sorted.
        std::sort(here.begin(), here.end());
        for (const fs::path& p : here) {
            if (found.size() >= static_cast<size_t>(kMaxLibraries))
                return found;
            if (names.insert(p.filename().string()).second)
                found.push_back(p.string());
        }
    }
    return found;
}

std::vector<std::string> PostProcessRunner::ProgramLibraries(Kind kind) {
    std::vector<std::string> folders{GetProgramFolder()};
    const std::string executable = GetExecutableFolder();
    if (executable != folders.front())
        folders.push_back(executable);
    return FindLibraries(kind, folders);
}

void PostProcessRunner::RunCommand(Kind kind, unsigned id, const std::vector<std::string>& libraries) {
    const unsigned firstId = kind == kL1 ? kL1FirstCommand : kBmFirstCommand;
    // The first test keeps the unsigned subtraction from wrapping. For a layer-1 run 61454 - 61452
    // = 2 picks the third library; with at most 10 libraries the layer-1 commands end at 61461,
    // just below the first bus-monitor one.
    if (id < firstId || id - firstId >= libraries.size())
        return;
    const std::string& path = libraries[id - firstId];
    int first = 0;
    int last = kWholeLast;
    // Without a chosen range both ends are set again, so values the dialog may have left in them
    // do not count. The run methods cut the upper end to the real record count.
    if (!host_.AskRange(&first, &last)) {
        first = 0;
        last = kWholeLast;
    }
    // Every run starts with no registrations: an earlier plug-in's messages
    // are not this one's.
    registered_.clear();
    void* dll = nullptr;
    if (!Load(path, &dll))
        return;
    // RunL1 and RunBm report their own failures and return normally, so Exit still follows them;
    // an exception skips it and goes to the message below.
    try {
        if (kind == kL1)
            RunL1(dll, first, last);
        else
            RunBm(dll, first, last);
        Exit(dll);
    } catch (...) {
        host_.ShowMessage(kPluginErrorText);
    }
    host_.RefreshViews();
}

// RTLD_NOW resolves the symbols here, so a library with an unresolved one fails at this point and
// not in the middle of a run. RTLD_LOCAL keeps its names out of the lookup for libraries loaded
// later, which matters because all plug-ins export the same names.
bool PostProcessRunner::Load(const std::string& path, void** dll) {
    *dll = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!*dll) {
        char text[PATH_MAX + 64];
        std::snprintf(text, sizeof text, kLoadFailedFormat, path.c_str());
        host_.ShowMessage(text);
        return false;
    }
    auto init = Export<PostProcessInitFn>(*dll, "PostProcessInit");
    if (!init) {
        host_.ShowMessage(kInitMissingText);
        return false;
    }
    const std::string software = host_.SoftwareVersion();
    const std::string hardware = host_.HardwareVersion().substr(0, 6);
    // Zeroed, so a plug-in that writes no version gives an empty text in the log line.
    char version[POST_PROCESS_TEXT_SIZE] = {};
    {
        ActiveRunner active(this, &host_);
        init(software.c_str(), hardware.c_str(), version);
    }
    host_.LogInfo("Called post process dll: " + path + ". version: " + PluginText(version));
    return true;
}

// The casts bring the record's unsigned numbers to the signed ones of L1MessageKey, under which
// they were registered. A message registered twice is simply found at its first place.
bool PostProcessRunner::IsRegistered(uint32_t module, uint32_t message) const {
    auto it = registered_.find(static_cast<int>(module));
    if (it == registered_.end())
        return false;
    return std::find(it->second.begin(), it->second.end(), static_cast<int>(message)) != it->second.end();
}

void PostProcessRunner::RunL1(void* dll, int first, int last) {
    const int64_t count = host_.L1RecordCount();
    // An empty log gives last = -1, which the next test turns away before any export is looked up.
    if (last > count - 1)
        last = static_cast<int>(count - 1);
    if (last < first || first >= count || first < 0)
        return;
    // Covers the whole run, because the plug-in may keep the callbacks and use them from a later
    // export. It ends before Exit sets up its own scope.
    ActiveRunner active(this, &host_);
    auto callBack = Export<PostProcessL1CallBackFn>(dll, "PostProcessL1CallBack");
    if (!callBack) {
        host_.ShowMessage(kInitMissingText);
        return;
    }
    // Must come before PostProcessRegisterL1Msg, which needs these callbacks to look up indexes
    // and fill registered_.
    callBack(&FindL1ModuleCallback, &FindL1MessageCallback, &RegisterL1MessageCallback);
    auto registerMessages = Export<PostProcessRegisterL1MsgFn>(dll, "PostProcessRegisterL1Msg");
    if (!registerMessages) {
        host_.ShowMessage(kRegisterMissingText);
        return;
    }
    if (!registerMessages()) {
        host_.ShowMessage(kRegisterFalseText);
        return;
    }
    auto perform = Export<PostProcessPerformL1MsgFn>(dll, "PostProcessPerformL1Msg");
    if (!perform) {
        host_.ShowMessage(kPerformL1MissingText);
        return;
    }
    if (!host_.OpenProgress()) {
        host_.ShowMessage(kProgressFailedText);
        return;
    }
    // About one progress update per hundredth of the range, and at least one record per step. For
    // records 0 to 999 the step is 999 / 100 = 9, so record 999 would give 111; the min holds the
    // position at 100.
    const int64_t step = std::max<int64_t>(1, (static_cast<int64_t>(last) - first) / 100);
    host_.ShowProgress(kProgressText, 100, 0);
    const PostProcessRecordContext context = host_.RecordContext();
    L1_Trace record;
    auto* built = new PostProcessL1Record;
    char note[POST_PROCESS_TEXT_SIZE];
    // The 64-bit counter can pass an upper end of INT_MAX without overflowing.
    for (int64_t i = first; i <= last; ++i) {
        if ((i - first) % step == 0)
            host_.ShowProgress(kProgressText, 100, std::min<int64_t>(100, (i - first) / step));
        if (!host_.GetL1Record(i, record) || L1_Trace::IsTimed(record.recordType))
            continue;
        if (!IsRegistered(record.moduleId, record.messageId))
            continue;
        BuildL1Record(static_cast<int>(i), record, context, built);
        // Cleared for each record, so that text from the previous one cannot show up in a note the
        // plug-in leaves unwritten.
        std::memset(note, 0, sizeof note);
        if (perform(built, note))
            host_.AddL1Note(i, PluginText(note));
    }
    delete built;
    host_.CloseProgress();
}

void PostProcessRunner::RunBm(void* dll, int first, int last) {
    const int64_t count = host_.BmRecordCount();
    if (last > count - 1)
        last = static_cast<int>(count - 1);
    if (last < first || first >= count || first < 0)
        return;
    auto perform = Export<PostProcessPerformBMMsgFn>(dll, "PostProcessPerformBMMsg");
    if (!perform) {
        host_.ShowMessage(kPerformBmMissingText);
        return;
    }
    if (!host_.OpenProgress()) {
        host_.ShowMessage(kProgressFailedText);
        return;
    }
    // The bus-monitor path has no registration step, but the pointers are set all the same while
    // plug-in code runs.
    ActiveRunner active(this, &host_);
    const int64_t step = std::max<int64_t>(1, (static_cast<int64_t>(last) - first) / 100);
    host_.ShowProgress(kProgressText, 100, 0);
    ASMTrace record;
    PostProcessBMRecord built;
    char note[POST_PROCESS_TEXT_SIZE];
    for (int64_t i = first; i <= last; ++i) {
        if ((i - first) % step == 0)
            host_.ShowProgress(kProgressText, 100, std::min<int64_t>(100, (i - first) / step));
        if (!host_.GetBmRecord(i, record))
            continue;
        BuildBmRecord(static_cast<int>(i), record, &built);
        std::memset(note, 0, sizeof note);
        if (perform(&built, note))
            host_.AppendBmNote(i, PluginText(note));
    }
    host_.CloseProgress();
}

void PostProcessRunner::Exit(void* dll) {
    auto exitFn = Export<PostProcessExitFn>(dll, "PostProcessExit");
    if (!exitFn) {
        host_.ShowMessage(kExitMissingText);
        return;
    }
    {
        // The inner scope ends before dlclose, so the pointers are already null when the library's
        // own unload code runs.
        ActiveRunner active(this, &host_);
        exitFn();
    }
    ::dlclose(dll);
}

int PostProcessRunner::FindL1ModuleCallback(const char* name) {
    return g_activeHost && name ? g_activeHost->FindL1Module(name) : -1;
}

int PostProcessRunner::FindL1MessageCallback(unsigned module, const char* name) {
    return g_activeHost && name ? g_activeHost->FindL1Message(module, name) : -1;
}

// Indexing the map creates the module's list on its first message. RunCommand empties the map
// before a run, so entries belong to the current plug-in.
void PostProcessRunner::RegisterL1MessageCallback(L1MessageKey key) {
    if (g_active)
        g_active->registered_[key.module].push_back(key.message);
}

void PostProcessRunner::BuildL1Record(int index, const L1_Trace& r, const PostProcessRecordContext& context,
                                      PostProcessL1Record* out) {
    // Also clears the reserved word, the padding and the tail of the text, so nothing of the
    // previous record reaches the plug-in.
    std::memset(out, 0, sizeof *out);
    const int32_t type = r.recordType;
    out->index = index;
    int32_t recordClass;
    if (type == 1)
        recordClass = 16;
    else if (type == 2)
        recordClass = 17;
    else if (type == 3)
        recordClass = 18;
    else if (type == 5)
        recordClass = 20;
    else if (type >= 6 && type <= 20)
        recordClass = 19;
    else if (type >= 22 && type <= 36)
        recordClass = 21;
    else if (context.simTags) {
        // The tag counts from 1 and the class from 0: with simCount 2, "[SIM2]" gives 1, while
        // "[SIM3]" or a text without the tag gives 0.
        int n = 0;
        recordClass = std::sscanf(r.text.c_str(), "[SIM%d]", &n) == 1 && n >= 1 && n <= context.simCount ? n - 1 : 0;
    } else {
        const auto& second = context.secondSimModules;
        recordClass = std::find(second.begin(), second.end(), r.moduleId) != second.end() ? 1 : 0;
    }
    out->recordClass = recordClass;
    // Before format 3.7 a type 5 record hands over its two words exchanged: frame takes targetTime
    // and timeWord1 takes frame.
    const bool swapped = type == 5 && !context.version.IsAtLeast(3, 7);
    out->frame = swapped ? r.targetTime : r.frame;
    out->timeWord1 = swapped ? r.frame : r.targetTime;
    const bool group2 = type == 5 || (type >= 22 && type <= 36);
    out->timeWord2 = group2 && context.version.IsAtLeast(3, 8) ? r.ul1TimeStamp : -1;
    const bool timed = L1_Trace::IsTimed(type);
    out->fileTime = timed && context.version.IsAtLeast(3, 3) ? static_cast<uint64_t>(r.time) : 0;
    out->module = static_cast<int32_t>(r.moduleId);
    out->message = static_cast<int32_t>(r.messageId);
    out->traceClass = static_cast<uint8_t>(r.messageClass);
    CopyText(out->text, r.text);
    uint32_t header = 0;
    if (!timed) {
        // Header bytes to leave out of the parameters: 2 for each untimed message with the
        // feature; without it 1 for modules below 7, 2 for 7 to 21 and 3 above 21. Timed records
        // keep 0.
        header = 2;
        if (!context.l1HeaderFeature && r.moduleId < 7)
            header = 1;
        else if (!context.l1HeaderFeature && r.moduleId > 21)
            header = 3;
    }
    // The strict test keeps the unsigned difference from wrapping: 5 raw bytes with a 2-byte
    // header give 3 parameters, 2 raw bytes give none. The pointer leads into the record's own
    // buffer, so the record must outlive its use.
    if (r.rawBytes && r.rawLength > header) {
        out->parameterCount = r.rawLength - header;
        out->parameters = r.rawBytes.get() + header;
    } else {
        out->parameterCount = 0;
        out->parameters = nullptr;
    }
}

void PostProcessRunner::BuildBmRecord(int index, const ASMTrace& r, PostProcessBMRecord* out) {
    std::memset(out, 0, sizeof *out);
    out->index = index;
    out->type = r.type <= 3 ? static_cast<int32_t>(r.type) : 4;
    out->word2 = r.id;
    out->word3 = r.field;
    out->time = static_cast<uint64_t>(r.time);
    CopyText(out->text, r.text);
    out->frameCount = ASMTrace::kRawSize - 1;
    // Points into the caller's record, not to a copy, so it holds good only while that record
    // exists and is not refilled.
    out->frame = r.raw + 1;
}
