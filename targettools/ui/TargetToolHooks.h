#pragma once
// What the target-tool dialogs need of the program around them: the
// "[LumInfo]" log, the main frame's messages, Scriptor's dump state and the
// questions they ask. The shell's adapter fills them in; tests answer the
// questions themselves. The questions are asked on the UI thread; every other
// hook may be called from a dump worker too, so it must not touch a widget.
#include <functional>
#include <string>

struct TargetToolHooks {
    std::function<void(const std::string&)> logLumInfo;
    // Posts a numbered message (UM_CLOSE_MEMDUMP_DLG, UM_INJECT_ASSERT_CALLBACK,
    // UM_CLOSE_READVAR_DLG) to the main frame.
    std::function<void(unsigned)> postToMainFrame;
    // The document's dump state for Scriptor.
    std::function<void(bool)> setTclDumping;
    std::function<void()> setTclDumpError;
    std::function<void(bool)> finishTclMemoryDump;
    std::function<void(bool)> setDumpInProgress;
    // Connected to a target (application mode 3).
    std::function<bool()> connected;
    // Questions: Yes/No/Cancel for "&Assert" (true: Yes) and Retry/Cancel
    // after a failed read (true: Retry). Empty: a Qt message box.
    std::function<bool(const std::string&)> askYesNo;
    std::function<bool(const std::string&)> askRetry;
};
