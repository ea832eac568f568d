#pragma once
// The check-field error file of a top-level script: set_msc_error_output
// opens it (once per top-level run), msc_error_output writes one entry per
// failed check, and the end of the outermost source reports how many there
// were and closes it, so that the next top-level script can name a new one.
//
//   MscErrorOutput out;
//   out.SetPath("/tmp/checks.txt");     // "#" and the local date as first line
//   out.Write("Bad field", 3, "Attach"); // "Bad field, 3th Component in Attach\r\n"
//   std::string summary = out.Finish();  // "\r\nThere are 1 check field errors! ..."
//
// One per interpreter; used on the Tcl thread only.
#include <cstdio>
#include <string>

#include <tcl.h>

class MscErrorOutput {
public:
    MscErrorOutput() = default;
    ~MscErrorOutput();
    MscErrorOutput(const MscErrorOutput&) = delete;
    MscErrorOutput& operator=(const MscErrorOutput&) = delete;

    // Ignored while a path is set. Otherwise the path is kept and the file
    // created (or emptied) with its date line; a file that cannot be opened
    // leaves no path. The entry count starts at 0 either way.
    void SetPath(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }
    int Count() const { return count_; }
    // One entry; false (nothing written) without an open file.
    bool Write(const std::string& errorText, int sequence, const std::string& mscName);
    // The end of a top-level script: the summary when the file holds entries
    // (else empty); the file is closed and the path forgotten.
    std::string Finish();

    static std::string EntryText(const std::string& errorText, int sequence, const std::string& mscName);

private:
    void Close();

    std::string path_;
    std::FILE* file_ = nullptr;
    int count_ = 0;
};

// The script commands over the interpreter's MscErrorOutput.
namespace MscErrorCommands {
int SetMscErrorOutput(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int MscErrorOutputCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
} // namespace MscErrorCommands
