#include "TraceViewContext.h"

#include "PostProcessRunner.h"
#include "ProgramFolder.h"

std::vector<std::string> FindL1PostProcessLibraries(const std::string& programFolder) {
    if (programFolder.empty())
        return {};
    // The same list, in the same order, as the document's runner takes.
    std::vector<std::string> folders{programFolder};
    const std::string executable = GetExecutableFolder();
    if (executable != programFolder)
        folders.push_back(executable);
    return PostProcessRunner::FindLibraries(PostProcessRunner::kL1, folders);
}
