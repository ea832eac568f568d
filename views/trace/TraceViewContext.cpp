#include "TraceViewContext.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

std::vector<std::string> FindL1PostProcessLibraries(const std::string& programFolder) {
    std::vector<std::string> found;
    if (programFolder.empty())
        return found;
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(programFolder) / "External" / "PostProcess" / "L1PostProcess";
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("PostPrs", 0) != 0 || it->is_directory(error))
            continue;
        found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    if (found.size() > kL1PostProcessMaxLibraries)
        found.resize(kL1PostProcessMaxLibraries);
    return found;
}
