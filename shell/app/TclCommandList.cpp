/*
 * Builds Tcl command lines by handing C string pointers to Tcl's own list merger and copying the
 * result into a std::string.
 */
#include "TclCommandList.h"

#include <tcl.h>

#include <mutex>

std::string TclMergeList(const std::vector<std::string>& words) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { Tcl_FindExecutable(nullptr); });
    std::vector<const char*> argv;
    argv.reserve(words.size());
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    char* merged = Tcl_Merge(static_cast<int>(argv.size()), argv.data());
    std::string list = merged ? merged : "";
    // Tcl_Merge allocates the string with Tcl's allocator, so Tcl_Free must release it, after the
    // copy.
    Tcl_Free(merged);
    return list;
}

std::string FileTransferCommand(bool toTarget, const std::string& pcPath, const std::string& targetPath) {
    return toTarget ? TclMergeList({"downloadfile", pcPath, targetPath})
                    : TclMergeList({"uploadfile", targetPath, pcPath});
}
