/*
 * Runs one conversion from the argument list to the exit code. The arguments become an options
 * structure, an output that is the input log is refused, and only then is the log opened and its
 * database loaded into the engine. The codec binding and the PS writer are reached through hooks
 * that the caller passes in. The requested outputs share the one opened log and engine, and a
 * writer that reports failure lowers the exit code without keeping the later ones from running.
 */
#include "Lmg2TxtProgram.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "LmgFile.h"
#include "LumbrixTran.h"
#include "SameFile.h"
#include "TraceDecoder.h"

namespace {

// One entry per printed line. Adjacent literals without a comma between them join, so the first
// three make a single usage line, and the empty entry prints as a blank one.
const char* const kUsageLines[] = {
    "Usage: Lmg2Txt InputFile(*.lmg) [-slave] [-l L1_OutputFile(*.txt)] [-p PS_OutputFile(*.txt)] [-s "
    "SYS_OutputFile(*.txt)] [-b Basic_OutputFile(*.txt)] [-qln RUZIRU_FilePath(*.dll) / -qln] [-std] "
    "[-nobuf]",
    "",
    "InputFile(*.lmg)\t Input lmg file.",
    "-slave\t\t\t Print [SIM2] for SIM2 module.",
    "-l L1_OutputFile(*.txt)\t\t Specify output txt for L1 trace.",
    "-p PS_OutputFile(*.txt)\t\t Specify output txt for PS message.",
    "-s SYS_OutputFile(*.txt)\t Specify output txt for Sys trace",
    "-qln\t\t\t\t Use RUZIRU embedded in input LmgFile.",
    "-qln RUZIRU_FilePath(*.dll)\t Specify the RUZIRU dll.",
    "\t\t\t\t -qln loads and runs code: without a path, the library stored in the log (checked against the",
    "\t\t\t\t log's database first). Use it only on logs from a source you trust.",
    "-std\t Print the result in stdout.",
    "-nobuf\t No output for local parameter and peer buffer for PS message.",
};

constexpr const char* kBchsModuleName = "MOD_BCHS";

// Ends the codec binding of a run on every path: frees the library and
// removes the temporary copy.
class CodecBindingScope {
public:
    explicit CodecBindingScope(const Lmg2TxtHooks& hooks) : hooks_(hooks) {}
    ~CodecBindingScope() {
        if (bound_ && hooks_.releaseCodecLibrary)
            hooks_.releaseCodecLibrary();
        if (!temporaryCopy_.empty())
            std::remove(temporaryCopy_.c_str());
    }
    // A copy would release the library and remove the temporary file a second time.
    CodecBindingScope(const CodecBindingScope&) = delete;
    CodecBindingScope& operator=(const CodecBindingScope&) = delete;

    void Bind(const std::string& libraryPath, int64_t codecCopyPosition, const std::string& logPath,
              LumbrixTran& engine) {
        if (!hooks_.bindCodecLibrary)
            return;
        // Set before the hook runs: if the hook throws halfway, the destructor still calls the
        // release hook.
        bound_ = true;
        temporaryCopy_ = hooks_.bindCodecLibrary(libraryPath, codecCopyPosition, logPath, engine);
    }

private:
    // Held by reference, so the hooks must outlive the scope. In a run they belong to the caller
    // of RunLmg2Txt.
    const Lmg2TxtHooks& hooks_;
    bool bound_ = false;
    std::string temporaryCopy_;
};

int Convert(const Lmg2TxtOptions& o, const Lmg2TxtHooks& hooks) {
    TextOutputOptions out;
    out.toStdout = o.toStdout;
    out.slave = o.slave;
    out.noPeerBuffers = o.noBuf;
    // Declared first: the codec library outlives the reader and the engine.
    CodecBindingScope codec(hooks);
    auto engine = std::make_unique<LumbrixTran>();
    std::printf("Reading Lumbrix log file ... \n");
    std::fflush(stdout);
    bool outputsWhole = true;
    try {
        // The information texts are kept in memory only when the Basic output was asked for.
        LmgFile lmg(o.input, *engine, o.basic);
        if (!lmg.Notice().empty())
            std::printf("%s\n", lmg.Notice().c_str());
        if (!lmg.DamageNote().empty())
            std::fprintf(stderr, "%s\n", lmg.DamageNote().c_str());
        if (!lmg.RecoveryNote().empty())
            std::fprintf(stderr, "%s\n", lmg.RecoveryNote().c_str());
        // Binding has to wait until the log is open, because the position of the stored library
        // copy and the engine's database both come from reading it.
        if (o.codec)
            codec.Bind(o.codecPath, lmg.CodecCopyPosition(), o.input, *engine);
        // In each output step the writer stands left of &&, so it runs even when an earlier output
        // failed. With the operands swapped, a failed L1 file would suppress the outputs after it.
        if (o.l1) {
            if (o.slave)
                CollectSim2Modules(*engine);
            if (!o.l1Name.empty() || o.toStdout)
                outputsWhole = WriteL1Output(o.l1Name, lmg, *engine, out) && outputsWhole;
        }
        if (o.ps) {
            const int32_t bchs = FindBchsModuleId(*engine);
            if ((!o.psName.empty() || o.toStdout) && hooks.writePsOutput)
                outputsWhole = hooks.writePsOutput(o.psName, lmg, *engine, bchs, out) && outputsWhole;
        }
        if (o.sys && (!o.sysName.empty() || o.toStdout))
            outputsWhole = WriteSysOutput(o.sysName, lmg, *engine, out) && outputsWhole;
        if (o.basic && (!o.basicName.empty() || o.toStdout))
            outputsWhole = WriteBasicOutput(o.basicName, lmg, out) && outputsWhole;
    } catch (const LmgFile::LmgFileEx& e) {
        // Standard output is flushed first so that the progress lines written so far come before
        // the error text.
        std::fflush(stdout);
        std::fprintf(stderr, "\t%s\n", e.Text().c_str());
        if (!e.Reason().empty())
            std::fprintf(stderr, "\t%s\n", e.Reason().c_str());
        return kExitLogUnreadable;
    } catch (...) {
        std::fflush(stdout);
        std::fprintf(stderr, "\tFailed to create file.\n");
        return kExitLogUnreadable;
    }
    std::fflush(stdout);
    return outputsWhole ? kExitConverted : kExitOutputFailed;
}

} // namespace

bool ParseLmg2TxtCommandLine(int argc, const char* const* argv, Lmg2TxtOptions& o, std::string& unknown) {
    unknown.clear();
    // The log and at least two more arguments.
    if (argc < 4)
        return false;
    o = Lmg2TxtOptions();
    o.input = argv[1];
    // An option that takes a file takes the next argument, whatever it is.
    auto fileArgument = [&](int& i, bool& flag, std::string& name) {
        // The flag is set even when no argument follows. A trailing "-l" therefore gives l1 true
        // with an empty name, and the L1 text is then written only together with "-std". In "-l
        // -std" the word "-std" is taken as the file name and not as an option.
        flag = true;
        name = i + 1 < argc ? argv[++i] : "";
    };
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-std") {
            o.toStdout = true;
        } else if (arg == "-slave") {
            o.slave = true;
        } else if (arg == "-nobuf") {
            o.noBuf = true;
        } else if (arg == "-qln") {
            o.codec = true;
            // The path is optional, so an argument starting with '-' is left for the next turn of
            // the loop. "-qln my.dll" sets the path, while "-qln -l out.txt" leaves it empty and
            // goes on to parse "-l". A library whose name starts with '-' has to be given with a
            // directory, as in "./-x.dll".
            if (i + 1 < argc && argv[i + 1][0] != '-')
                o.codecPath = argv[++i];
        } else if (arg == "-l") {
            fileArgument(i, o.l1, o.l1Name);
        } else if (arg == "-p") {
            fileArgument(i, o.ps, o.psName);
        } else if (arg == "-s") {
            fileArgument(i, o.sys, o.sysName);
        } else if (arg == "-b") {
            fileArgument(i, o.basic, o.basicName);
        } else {
            unknown = arg;
            return false;
        }
    }
    return true;
}

void PrintLmg2TxtUsage(FILE* out) {
    for (const char* line : kUsageLines)
        std::fprintf(out, "%s\n", line);
}

int32_t FindBchsModuleId(const LumbrixTran& engine) {
    const EnumContent* modules = engine.primaryDb.GetModuleTypeEnum();
    bool found = false;
    int32_t id = TraceDecoder::kNoBchsModule;
    if (modules) {
        for (const Enumerator& e : modules->enumerators) {
            // The found flag lets the first match replace the default, which is itself a small
            // number: with ids 12 and 7, 12 is taken first although it is not below -99, then 7
            // replaces it.
            if (e.name == kBchsModuleName && (!found || e.value < id)) {
                id = e.value;
                found = true;
            }
        }
    }
    return id;
}

// The release hook stays empty, which the binding scope checks for before calling it. The binding
// hook returns an empty path, so no file is removed at the end. The PS hook returns false, so a
// run that calls it ends with kExitOutputFailed while the other outputs are still written.
Lmg2TxtHooks DefaultLmg2TxtHooks() {
    Lmg2TxtHooks hooks;
    hooks.bindCodecLibrary = [](const std::string&, int64_t, const std::string&, LumbrixTran&) {
        std::fprintf(stderr, "The message codec library cannot be bound by this build of Lmg2Txt.\n");
        return std::string();
    };
    hooks.writePsOutput = [](const std::string&, LmgFile&, LumbrixTran&, int32_t, const TextOutputOptions&) {
        std::fprintf(stderr, "The PS output is not available in this build of Lmg2Txt.\n");
        return false;
    };
    return hooks;
}

int RunLmg2Txt(int argc, const char* const* argv, const Lmg2TxtHooks& hooks) {
    Lmg2TxtOptions options;
    std::string unknown;
    // The unknown argument is empty when there were too few arguments, and then the usage text is
    // printed alone.
    if (!ParseLmg2TxtCommandLine(argc, argv, options, unknown)) {
        if (!unknown.empty())
            std::printf("Unknown parameter: %s\n", unknown.c_str());
        PrintLmg2TxtUsage(stdout);
        std::fflush(stdout);
        return kExitUsage;
    }
    // An output that is the log itself (by any name, through a link) would
    // be truncated while the reader maps it: refused before anything opens.
    for (const std::string* output :
         {&options.l1Name, &options.psName, &options.sysName, &options.basicName}) {
        if (IsSameFile(options.input, *output)) {
            std::fprintf(stderr, "The output file \"%s\" is the input log file: nothing was converted.\n",
                         output->c_str());
            return kExitUsage;
        }
    }
    return Convert(options, hooks);
}
