/*
 * Keeps an error file that a script names once, adds entries to and closes with a count. Two
 * script commands reach the thread's MscErrorOutput: the first sets the path, the second needs the
 * file open and appends to it. Path and file are set and cleared together, so an open file means a
 * path is held. Finish ends the cycle and lets SetPath accept a new name.
 */
#include "MscErrorOutput.h"

#include <cstdlib>
#include <ctime>

#include "TclThread.h"

MscErrorOutput::~MscErrorOutput() {
    Close();
}

void MscErrorOutput::Close() {
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

void MscErrorOutput::SetPath(const std::string& path) {
    // The first path holds until Finish clears it; opening the same file again with "w" would
    // empty it and lose its entries.
    if (!path_.empty())
        return;
    path_ = path;
    Close();
    file_ = std::fopen(path_.c_str(), "w");
    if (file_) {
        const std::time_t now = std::time(nullptr);
        char date[64] = "\n";
        ctime_r(&now, date); // ends with a line feed
        std::fputc('#', file_);
        std::fputs(date, file_);
        std::fflush(file_);
    } else {
        // Without this the check at the top would turn away a later attempt with another path.
        path_.clear();
    }
    count_ = 0;
}

std::string MscErrorOutput::EntryText(const std::string& errorText, int sequence, const std::string& mscName) {
    std::string entry = errorText;
    entry += ", ";
    entry += std::to_string(sequence);
    entry += "th Component in ";
    entry += mscName;
    entry += "\r\n";
    return entry;
}

bool MscErrorOutput::Write(const std::string& errorText, int sequence, const std::string& mscName) {
    if (!file_)
        return false;
    std::fputs(EntryText(errorText, sequence, mscName).c_str(), file_);
    // The entries can be read while the script goes on.
    std::fflush(file_);
    ++count_;
    return true;
}

std::string MscErrorOutput::Finish() {
    std::string summary;
    if (file_ && count_ > 0) {
        // The path as the user reads it: doubled backslashes of a Tcl
        // literal shown once.
        std::string shown;
        for (size_t i = 0; i < path_.size(); ++i) {
            shown += path_[i];
            // Skips the second backslash of a pair, so four in a row are shown as two and three
            // also as two; a single one stays.
            if (path_[i] == '\\' && i + 1 < path_.size() && path_[i + 1] == '\\')
                ++i;
        }
        summary = "\r\nThere are ";
        summary += std::to_string(count_);
        summary += " check field errors! Please check ";
        summary += shown;
        summary += "\r\n";
        count_ = 0;
    }
    Close();
    path_.clear();
    return summary;
}

namespace MscErrorCommands {

int SetMscErrorOutput(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = TclThread::EnterCommand(interp, objc, objv, 2, "<fileName>");
    if (!thread)
        return TCL_ERROR;
    thread->MscOutput().SetPath(Tcl_GetString(objv[1]));
    return TCL_OK;
}

int MscErrorOutputCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = TclThread::EnterCommand(interp, objc, objv, 4, "<Error_Str> <MSC_Name> <MSG_Sequence>");
    if (!thread)
        return TCL_ERROR;
    MscErrorOutput& out = thread->MscOutput();
    // This is also the case after a path that could not be opened, because set_msc_error_output
    // returns TCL_OK either way.
    if (!out.IsOpen()) {
        Tcl_AppendResult(interp, "No MSC error output file path!\r\n", static_cast<char*>(nullptr));
        return TCL_ERROR;
    }
    // The sequence as the C library reads a number: its leading digits.
    const int sequence = std::atoi(Tcl_GetString(objv[3]));
    out.Write(Tcl_GetString(objv[1]), sequence, Tcl_GetString(objv[2]));
    return TCL_OK;
}

} // namespace MscErrorCommands
