#pragma once
// The entry point of Lmg2Txt: command line, run order, console messages and
// exit codes. The program converts one log into up to four text files (L1,
// PS, SYS, Basic), always in that order whatever the order of the options.
//
//   Lmg2Txt InputFile [-slave] [-l L1] [-p PS] [-s SYS] [-b Basic]
//           [-qln [library]] [-std] [-nobuf]
//
// Exit codes: 1 the conversion ran and every output was written whole,
// kExitLogUnreadable when the log could not be read, -1 (255 to the shell)
// for a usage error, for an output file that is the input log (by another
// name or through a link, refused before anything is written) and for an
// output file that could not be created or written (read-only folder, full
// disk: its partial file removed; the other outputs are still written).
//
// Two parts come from elsewhere through Lmg2TxtHooks: binding the message
// codec library ("-qln") and the PS output ("-p").
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "TextWriters.h"

class LmgFile;
class LumbrixTran;

inline constexpr int kExitConverted = 1;
// A log that cannot be read: a non-zero code, so that a shell never takes it
// for success.
inline constexpr int kExitLogUnreadable = 2;
inline constexpr int kExitUsage = -1;
// An output file that could not be created or written: the code of the other
// errors, so that no script takes a missing or cut output for success.
inline constexpr int kExitOutputFailed = -1;

struct Lmg2TxtOptions {
    std::string input;
    bool toStdout = false; // -std
    bool slave = false;    // -slave
    bool noBuf = false;    // -nobuf
    bool codec = false;    // -qln
    std::string codecPath; // -qln's library; empty: the copy stored in the log
    bool l1 = false, ps = false, sys = false, basic = false;
    std::string l1Name, psName, sysName, basicName;
};

// Parses argv[1..argc-1]. False for a usage error: `unknown` then holds the
// argument that ended the parsing, or is empty when there were too few.
bool ParseLmg2TxtCommandLine(int argc, const char* const* argv, Lmg2TxtOptions& options,
                             std::string& unknown);
// The usage text, each line followed by a line end.
void PrintLmg2TxtUsage(FILE* out);

struct Lmg2TxtHooks {
    // Binds the message codec library before the outputs: the library's
    // path (empty: the copy stored in the log at codecCopyPosition), the log
    // path and the engine. Answers the path of a temporary copy it made of
    // the library ("" when none); the run deletes that file at its end.
    std::function<std::string(const std::string& libraryPath, int64_t codecCopyPosition,
                              const std::string& logPath, LumbrixTran& engine)>
        bindCodecLibrary;
    // Frees the bound library (after the reader is closed).
    std::function<void()> releaseCodecLibrary;
    // Writes the PS output; bchsModuleId is the module id named "MOD_BCHS"
    // (-99 when the database has none).
    std::function<bool(const std::string& outputName, LmgFile& lmg, LumbrixTran& engine, int32_t bchsModuleId,
                       const TextOutputOptions& options)>
        writePsOutput;
};

// The hooks of this build: neither the codec binding nor the PS output is
// available; each says so on standard error when asked for.
Lmg2TxtHooks DefaultLmg2TxtHooks();

// The module id of "MOD_BCHS" in the engine's module-name table (the
// smallest id of that name), or -99.
int32_t FindBchsModuleId(const LumbrixTran& engine);

// The whole program; the exit code.
int RunLmg2Txt(int argc, const char* const* argv, const Lmg2TxtHooks& hooks);
