#pragma once
// Tcl commands built from user text: every word is quoted by Tcl's own list
// rules (Tcl_Merge), so a path holding blanks, braces, brackets, dollars,
// backslashes or newlines reaches the command as exactly one word and
// nothing in it is substituted or run.
#include <string>
#include <vector>

// The words as one well-formed Tcl list (a command line of those words).
std::string TclMergeList(const std::vector<std::string>& words);

// The console command of a file transfer: "downloadfile <PC path> <target
// path>" towards the target, "uploadfile <target path> <PC path>" from it.
std::string FileTransferCommand(bool toTarget, const std::string& pcPath, const std::string& targetPath);
