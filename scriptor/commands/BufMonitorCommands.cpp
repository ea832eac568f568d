// The control-buffer monitor commands (BufMonitorCommands.h).
#include "BufMonitorCommands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "CommandHelpers.h"
#include "CtrlBufMonitor.h"
#include "LumbrixTran.h"
#include "ScriptorState.h"
#include "TclThread.h"
#include "Utf16Text.h"

namespace BufMonitorCommands {

namespace {

// The script that uploads the target's file: a proper Tcl list, so that
// whatever the target names (braces, brackets, semicolons) stays one word.
std::string UploadScript(const std::string& targetPath, const std::string& localPath) {
    const char* words[] = {"uploadfile", targetPath.c_str(), localPath.c_str()};
    char* merged = Tcl_Merge(3, words);
    std::string script(merged);
    // Tcl allocated the merged text, so Tcl must free it, and only after the string has taken its
    // copy.
    Tcl_Free(merged);
    return script;
}

// Shared body of both query commands; which selects the pool and command only names it in
// messages. The steps depend on each other: the engine names a file on the target, uploadfile
// copies it to a temporary file beside savePath, the target's file is deleted, and the copy is
// converted to text.
int QueryBufInfo(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], const std::string& command, int which) {
    TclThread* thread = EnterConnectedCommand(interp);
    if (!thread)
        return TCL_ERROR;
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "<SaveFilePath>");
        return TCL_ERROR;
    }
    const std::string savePath = Tcl_GetString(objv[1]);
    const std::string tempPath = savePath + ".tmp.bin";
    // Results of an earlier run go first, so a step that fails before the conversion cannot leave
    // an old information file that looks new.
    std::remove(savePath.c_str());
    std::remove(tempPath.c_str());
    LumbrixTran* engine = HandOverEngine();

    // The start time is taken again before each step, so a failure report spans only the step that
    // failed.
    std::string from = LocalClockText();
    std::string targetPath;
    // A null engine (no hand-over yet) takes the same failure path as a refused query, and the
    // short circuit keeps it from being dereferenced.
    if (!engine ||
        !engine->QueryBufMonitorData(engine->NextCommandToken(), which, targetPath, nullptr, &thread->StopEvent())) {
        AppendResult(interp, "Send " + command +
                                 " command fail! Please check the connection or the supported option!\r\n" +
                                 TimeSpanText(from, LocalClockText()));
        return TCL_ERROR;
    }
    from = LocalClockText();
    if (Tcl_EvalEx(interp, UploadScript(targetPath, tempPath).c_str(), -1, 0) != TCL_OK) {
        AppendResult(interp, command + " command error! Failed to upload file " + targetPath + " to " + tempPath +
                                 "! Please check the connection or the supported option!\r\n" +
                                 TimeSpanText(from, LocalClockText()));
        std::remove(tempPath.c_str());
        return TCL_ERROR;
    }
    // Drops what uploadfile left in the interpreter, so that a successful query ends with an empty
    // result.
    Tcl_ResetResult(interp);
    from = LocalClockText();
    // The byte count sent includes the closing zero unit: "/a b" gives 10 bytes, 8 for the text
    // and 2 for the end.
    const std::vector<uint8_t> path16 = Utf8ToUtf16Le(targetPath);
    int32_t saved = 0, lastToken = 0;
    if (!engine->FileSave(engine->NextCommandToken(), -1, 0, static_cast<int32_t>(path16.size()), 0, path16.data(),
                          &saved, &lastToken, nullptr, &thread->StopEvent())) {
        AppendResult(interp, command + " command error! Failed to delete file " + targetPath +
                                 " in Halvex! Please check the connection or the supported option!\r\n" +
                                 TimeSpanText(from, LocalClockText()));
        return TCL_ERROR;
    }
    std::string report;
    if (!CtrlBufMonitor::ConvertBufMonitorFile(command, tempPath, savePath, report)) {
        AppendResult(interp, report);
        return TCL_ERROR;
    }
    std::remove(tempPath.c_str());
    return TCL_OK;
}

} // namespace

int QCtrlBufInfo(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return QueryBufInfo(interp, objc, objv, "qctrlbufinfo", 0);
}

int QFlcCtrlBufInfo(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return QueryBufInfo(interp, objc, objv, "qflcctrlbufinfo", 1);
}

// Works on local files only, so it asks that the thread is not stopped but not that the target is
// connected.
int CmpCtrlBufInfoFile(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::CurrentUnlessStopped())
        return TCL_ERROR;
    if (objc < 4) {
        Tcl_WrongNumArgs(interp, 1, objv,
                         "<CompareFilePath1> <CompareFilePath2> <SaveFilePath> [<ValidAllocFileName> ...]");
        return TCL_ERROR;
    }
    // Words from the fourth argument on are source file names; with none given, every buffer
    // counts.
    std::vector<std::string> valid;
    for (int i = 4; i < objc; ++i)
        valid.emplace_back(Tcl_GetString(objv[i]));
    std::string report;
    const int r = CtrlBufMonitor::CompareCtrlBufInfoFiles(Tcl_GetString(objv[1]), Tcl_GetString(objv[2]),
                                                          Tcl_GetString(objv[3]), valid, report);
    // The report is the result either way: the outcome ("Same" or a number) on success, the error
    // text on failure.
    AppendResult(interp, report);
    return r == 0 ? TCL_OK : TCL_ERROR;
}

int IsCcbuResultSame(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::CurrentUnlessStopped())
        return TCL_ERROR;
    if (objc < 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "<CompareResult> <CompareResultFilePath>");
        return TCL_ERROR;
    }
    // "Same" needs no look at the file, and a difference such as "2" or "-1" is already a no. "0"
    // means equal totals but different buffers, so only then does the comparison file decide.
    const std::string outcome = Tcl_GetString(objv[1]);
    if (outcome == "Same") {
        AppendResult(interp, "1");
        return TCL_OK;
    }
    if (outcome != "0") {
        AppendResult(interp, "0");
        return TCL_OK;
    }
    std::string report;
    const bool ok = CtrlBufMonitor::CheckCcbuResultFile(Tcl_GetString(objv[2]), report);
    AppendResult(interp, report);
    return ok ? TCL_OK : TCL_ERROR;
}

} // namespace BufMonitorCommands
