#pragma once
// Three of Lmg2Txt's outputs: the layer-1 trace, the system trace and the
// Basic output (the log's information records). Each writer walks the
// records of its kind through the log reader in record order and writes one
// line per record into its file, or to standard output with "-std". A record
// that cannot be read is left out. Progress goes to standard error while it
// is a terminal. Record times are written by FileTimeToText (CommonHelpers.h).
#include <cstdint>
#include <cstdio>
#include <string>

#include "NumberText.h"

class LmgFile;
class LumbrixTran;
class L1_Trace;
class SYS_Trace;

// Writes a line composed in a string at once (the writers build their lines
// with the number texts of NumberText.h instead of the printf family).
inline void WriteText(FILE* out, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
}

// The options of a conversion run that shape the outputs.
struct TextOutputOptions {
    bool toStdout = false;      // "-std": every output goes to standard output
    bool slave = false;         // "-slave": "[SIM2]" before SIM2 modules' lines
    bool noPeerBuffers = false; // "-nobuf": the PS output leaves out the buffers
    bool progress = true;       // progress on standard error when it is a terminal
};

// One output of a kind ("L1", "PS", "SYS", "BASIC"): standard output with
// "-std", else its own file, created at construction ("Save %s message to
// file ... " on standard output; "Can't create %s outputfile." on standard
// error when it cannot be). Finish closes it; an output not written whole
// says "Can't write %s outputfile." and its partial file is removed (only
// the regular file this output created).
class TextOutput {
public:
    TextOutput(const char* kind, const std::string& name, const TextOutputOptions& options);
    ~TextOutput();
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    // Null when the file could not be created.
    FILE* File() const { return out_; }
    // False (after the messages) when the output is not whole.
    bool Finish();

private:
    void RemovePartial();

    const char* kind_;
    std::string name_;
    FILE* out_ = nullptr;
    bool own_ = false;
    bool regular_ = false;
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
};

// Each answers false when its output file cannot be created (after a message
// on standard error) or cannot be written whole (its partial file removed).
bool WriteL1Output(const std::string& outputName, LmgFile& lmg, LumbrixTran& engine,
                   const TextOutputOptions& options);
bool WriteSysOutput(const std::string& outputName, LmgFile& lmg, LumbrixTran& engine,
                    const TextOutputOptions& options);
bool WriteBasicOutput(const std::string& outputName, LmgFile& lmg, const TextOutputOptions& options);

// "%d:%d" of frame number and time stamp, followed by " cfn: %d sfn: %u"
// when the record carries an SFN (sfnLow not -1): the start of the
// system-trace and PS lines.
void AppendFrameAndStamp(std::string& line, int32_t frameNumber, int32_t timeStamp, int sfnLow, unsigned sfn);
// One line each.
void WriteL1Line(FILE* out, const L1_Trace& record, const TextOutputOptions& options);
void WriteSysLine(FILE* out, const SYS_Trace& record);

// The SIM2 modules of "-slave": the ids of the engine's layer-1 modules whose
// names contain "_2". Process-wide, as the line writer consults it.
void CollectSim2Modules(const LumbrixTran& engine);
void ClearSim2Modules();
bool IsSim2Module(uint32_t moduleId);

// Progress of one output on standard error, shown only while standard error
// is a terminal: the output's name and a percentage, rewritten in place.
class ConsoleProgress {
public:
    ConsoleProgress(const char* what, int64_t total, bool enabled);
    ~ConsoleProgress();
    ConsoleProgress(const ConsoleProgress&) = delete;
    ConsoleProgress& operator=(const ConsoleProgress&) = delete;
    void Step(int64_t done) {
        if (shown_ && done >= next_)
            Show(done);
    }

private:
    void Show(int64_t done);
    const char* what_;
    int64_t total_;
    int64_t next_ = 0;
    int lastPercent_ = -1;
    bool shown_;
};
