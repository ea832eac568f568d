#pragma once
// Messages the Tcl thread posts to the console view (numbers of the console's
// own receiver). wParam of kStdout and kPrompt is the generation of the
// thread that posted them (TclThread::Generation), so that the console can
// tell the prompt of a thread it has already replaced.
#include <cstdint>
#include <string>

namespace TclConsoleMessage {
// Text waits in the output queue.
inline constexpr uint32_t kStdout = 3226;    // UM_TCL_STDOUT
// The command line has ended: show the prompt.
inline constexpr uint32_t kPrompt = 3227;    // UM_TCL_PROMPT
// A sourced script failed; payload SourceErrorPayload.
inline constexpr uint32_t kShowErrorFile = 3228; // UM_TCL_SHOW_ERROR_FILE
// A message box for the user; payload std::string (the text). The Tcl
// thread never shows one itself.
inline constexpr uint32_t kShowMessage = 3229;
} // namespace TclConsoleMessage

struct SourceErrorPayload {
    std::string file;
    int line = 0;
};
