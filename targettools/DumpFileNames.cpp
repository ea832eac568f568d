#include "DumpFileNames.h"

std::string DumpFileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParsingStatusText(const std::string& path, bool single) {
    std::string text = single ? "Please wait!\nParsing " : "Parsing ";
    text += DumpFileNameOf(path);
    text += "...";
    return text;
}

std::string DumpBaseName(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string CutAtLastUnderscore(const std::string& name) {
    const size_t cut = name.find_last_of('_');
    return cut == std::string::npos ? name : name.substr(0, cut);
}

std::string BatchLogName(const std::string& current, const std::string& base, bool lastFile) {
    if (!lastFile && !current.empty() && CutAtLastUnderscore(current) == base)
        return current;
    std::string own = base;
    own += ".lmg";
    return own;
}

std::string MergedLogName(const std::string& firstPath) {
    std::string name = DumpBaseName(firstPath);
    name += "_merg.lmg";
    return name;
}

std::string PreviousLogName(const std::string& kept) {
    std::string name = CutAtLastUnderscore(kept);
    name += ".lmg";
    return name;
}

std::string NoDatabaseText(const std::vector<std::string>& paths) {
    std::string text = "Below dmp files don't have DB.\r\nPlease enter logging mode first.\r\n";
    for (const std::string& p : paths) {
        text += p;
        text += "\r\n";
    }
    return text;
}
