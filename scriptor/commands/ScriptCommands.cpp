/*
 * Implements script commands that run files, wait, list directories and handle child processes on
 * the interpreter's TclThread. The handlers get that thread first and return TCL_ERROR without
 * one, except the codec call in Ctest, which needs no thread. The source nesting state and the set
 * of started children live in the thread, so they last from one command to the next. After and
 * Vwait pass work on to the commands mafter and mwait, and After also runs queued console lines
 * while it waits.
 */
#include "ScriptCommands.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "CommandHelpers.h"
#include "ForkpChildren.h"
#include "MessageCodecApi.h"
#include "ScriptorState.h"
#include "TclThread.h"

namespace {
// The longest single wait of After in ms, and so about the longest time between two of its checks
// while no line arrives.
constexpr int kAfterStepMs = 10;

// objv[0] renamed and the arguments as list words.
int EvalWords(Tcl_Interp* interp, const char* command, int objc, Tcl_Obj* const objv[]) {
    // A list keeps the word limits: an argument with blanks or a dollar sign arrives as one word
    // and is not substituted again. The reference taken here keeps the list alive during the
    // evaluation.
    Tcl_Obj* words = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(words);
    Tcl_ListObjAppendElement(interp, words, Tcl_NewStringObj(command, -1));
    for (int i = 1; i < objc; ++i)
        Tcl_ListObjAppendElement(interp, words, objv[i]);
    const int code = Tcl_EvalObjEx(interp, words, 0);
    Tcl_DecrRefCount(words);
    return code;
}

using qln_unpack_fn = int (*)(qln_struct_id, void*, uint32_t, const void*, uint32_t);
} // namespace

namespace ScriptCommands {

int Ctest(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]) {
    const CodecEntryPoints codec = ScriptorState::Instance().Codec();
    // A codec without this entry point is no error; the command then does nothing. The decoded
    // buffer and the return value are dropped in either case.
    if (auto unpack = reinterpret_cast<qln_unpack_fn>(codec.qln_unpack)) {
        static const uint8_t bytes[] = {0xbf, 0x09, 0x15, 0xfe, 0xbd};
        std::vector<uint8_t> buffer(4096, 0);
        // The old interface counts the input in bits: the five bytes.
        unpack(0x1042, buffer.data(), static_cast<uint32_t>(buffer.size()), bytes, 8 * sizeof bytes);
    }
    return TCL_OK;
}

int LumbrixDummy(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]) {
    return TclThread::CurrentUnlessStopped() ? TCL_OK : TCL_ERROR;
}

int ShowPrompt(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]) {
    TclThread* thread = TclThread::CurrentUnlessStopped();
    if (!thread)
        return TCL_ERROR;
    thread->PostPrompt();
    return TCL_OK;
}

int GetTclFileName(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = TclThread::EnterCommand(interp, objc, objv, 1, nullptr);
    if (!thread)
        return TCL_ERROR;
    Tcl_SetObjResult(interp, Tcl_NewStringObj(thread->Source().currentScript.c_str(), -1));
    return TCL_OK;
}

int Source(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = TclThread::EnterCommand(interp, objc, objv, 2, "<fileName>");
    if (!thread)
        return TCL_ERROR;
    SourceState& source = thread->Source();
    const std::string file = Tcl_GetString(objv[1]);
    ++source.depth;
    // Stored before the evaluation, so that GetTclFileName can answer while the file runs.
    source.currentScript = file;
    const int code = Tcl_EvalFile(interp, file.c_str());
    if (code != TCL_OK && !source.reported) {
        const int line = Tcl_GetErrorLine(interp);
        AppendResult(interp, "\r\nSource File Error!  FileName: " + file + ", line: " + std::to_string(line) + ".\r\n");
        source.reported = true;
        thread->ReportSourceError(file, line);
    }
    if (--source.depth <= 0) {
        source.depth = 0;
        source.reported = false;
        // The top-level script is over: how many checks failed, and where.
        AppendResult(interp, thread->MscOutput().Finish());
    }
    return code;
}

int After(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = TclThread::CurrentUnlessStopped();
    if (!thread)
        return TCL_ERROR;
    int ms = 0;
    // Only a single nonzero integer is handled here; other forms go to mafter with their arguments
    // unchanged. The null interpreter keeps a failed number conversion from leaving an error
    // message in the result.
    if (objc != 2 || Tcl_GetIntFromObj(nullptr, objv[1], &ms) != TCL_OK || ms == 0)
        return EvalWords(interp, "mafter", objc, objv);
    BlockingQueue<std::string>& queue = thread->CommandQueue();
    // The wait is measured on the monotonic clock: the lines run meanwhile
    // take their share of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Rounded up, so that a rest of 0.3 ms still counts as 1 ms and the loop does not end
        // early. With 25 ms and no lines, the steps are about 10, 10 and 5 ms. A negative argument
        // gives a deadline in the past and ends the loop at once.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || thread->StopRequested())
            break;
        if (thread->Options().onAfterStep)
            thread->Options().onAfterStep();
        const int64_t step = std::min<int64_t>(kAfterStepMs, left.count());
        // A time-out and a stop request both go back to the top of the loop, where the deadline
        // and the stop are checked.
        if (queue.Wait(step, &thread->StopEvent()) != BlockingQueue<std::string>::kItem)
            continue;
        std::string line;
        if (!thread->PopCommand(line))
            continue;
        // The line has already left the queue, so a refused one is dropped and the wait goes on.
        if (line.rfind("source ", 0) == 0) {
            thread->PrintToConsole("Source a file in command \"after\" is not allowed!");
            continue;
        }
        // The deadline is not checked while a line runs, so a long one can stretch the wait beyond
        // the time asked for.
        thread->RunQueuedLine(line, "Error in after handler!!\r\n");
    }
    Tcl_EvalEx(interp, "lumbrix_dummy", -1, 0);
    // Clears what the lines and lumbrix_dummy left in the result, so that a finished wait returns
    // an empty one.
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int Vwait(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = TclThread::CurrentUnlessStopped();
    if (!thread)
        return TCL_ERROR;
    if (!ScriptorState::Instance().connected.load()) {
        AppendResult(interp, std::string(TclThread::kConnectFirst) + "\r\n");
        return TCL_ERROR;
    }
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "name");
        return TCL_ERROR;
    }
    // The checks that can fail come before this call, so that BeginVwait is always followed by
    // EndVwait, whatever code mwait returns.
    thread->BeginVwait(Tcl_GetString(objv[1]));
    const int code = EvalWords(interp, "mwait", objc, objv);
    thread->EndVwait();
    return code;
}

int Dir(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::CurrentUnlessStopped())
        return TCL_ERROR;
    if (objc > 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "[<directory>]");
        return TCL_ERROR;
    }
    const std::string folder = objc == 2 ? Tcl_GetString(objv[1]) : ".";
    // The pointer closes the directory on the way out; for a failed opendir it holds null and does
    // not call closedir.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) {
        AppendResult(interp, "Can't open the directory. Usage: dir [<directory>].\r\n");
        return TCL_ERROR;
    }
    std::string listing;
    // Names come in the order readdir gives them, unsorted and with "." and ".." among them.
    while (const dirent* entry = readdir(dir.get()))
        listing += std::string(entry->d_name) + "\r\n";
    AppendResult(interp, listing);
    return TCL_OK;
}

int Forkp(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = TclThread::CurrentUnlessStopped();
    if (!thread)
        return TCL_ERROR;
    if (objc == 2) {
        const std::string line = Tcl_GetString(objv[1]);
        int count = 0;
        const char** words = nullptr;
        pid_t pid = -1;
        // The line is split by Tcl list rules: {/bin/echo {a b}} gives two words, the second with
        // its blank. A malformed or empty list leaves pid at -1 and so ends in the same error as a
        // failed start.
        if (Tcl_SplitList(nullptr, line.c_str(), &count, &words) == TCL_OK && count > 0) {
            pid = SpawnChild(std::vector<std::string>(words, words + count));
        }
        // The vector has copied the words by now, so the array can be freed; it stays null when
        // the split failed.
        if (words)
            Tcl_Free(reinterpret_cast<char*>(words));
        if (pid <= 0) {
            AppendResult(interp, "Failed to create process: " + line + "\r\n");
            return TCL_ERROR;
        }
        // The pid is entered both in the shared ForkpChildren and in this thread's own set; the
        // set decides later which handles the script may use. Both entries must be removed
        // together.
        ForkpChildren::Instance().Adopt(pid);
        thread->Children().insert(pid);
        Tcl_SetObjResult(interp, Tcl_NewLongObj(pid));
        return TCL_OK;
    }
    if (objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "<string> / -c <handle> / -k <handle>");
        return TCL_ERROR;
    }
    long handle = 0;
    if (Tcl_GetLongFromObj(nullptr, objv[2], &handle) != TCL_OK) {
        AppendResult(interp, "\r\nUsage:forkp <string> / -c <handle> / -k <handle>");
        return TCL_ERROR;
    }
    const std::string option = Tcl_GetString(objv[1]);
    auto& children = thread->Children();
    // Only processes this interpreter started are asked or ended.
    const bool ours = children.count(handle) != 0;
    if (option == "-c" || option == "-C") {
        const bool running = ours && ForkpChildren::Instance().IsRunning(static_cast<pid_t>(handle));
        // A child found to have ended is forgotten here, so asking again with the same handle
        // answers 0 through the set alone.
        if (ours && !running) {
            ForkpChildren::Instance().Release(static_cast<pid_t>(handle));
            children.erase(handle);
        }
        Tcl_SetObjResult(interp, Tcl_NewStringObj(running ? "1" : "0", -1));
        return TCL_OK;
    }
    if (option == "-k" || option == "-K") {
        const bool killed = ours && ForkpChildren::Instance().Kill(static_cast<pid_t>(handle));
        // The handle is given up whether or not Kill succeeded; a later -c or -k with it answers
        // 0.
        if (ours) {
            ForkpChildren::Instance().Release(static_cast<pid_t>(handle));
            children.erase(handle);
        }
        Tcl_SetObjResult(interp, Tcl_NewStringObj(killed ? "1" : "0", -1));
        return TCL_OK;
    }
    AppendResult(interp, "Usage: forkp <command string> / forkp -c <handle> / forkp -k <handle>\r\n");
    return TCL_ERROR;
}

} // namespace ScriptCommands
