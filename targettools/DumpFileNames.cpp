/*
 * Derives log names and dialog texts from dump paths by plain string cutting, with '/' as the
 * folder separator; apart from the existence of a log, which the batch checks, nothing here
 * touches the disk.
 */
#include "DumpFileNames.h"

#include "DialogRules.h"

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
    return CutExtension(path);
}

// A folder's "_" is not the file name's: the cut stays within the name.
std::string CutAtLastUnderscore(const std::string& name) {
    const size_t cut = name.find_last_of('_');
    const size_t slash = name.find_last_of('/');
    // For "/my_logs/run" the "_" at 3 lies before the slash at 8, so the whole text is returned.
    return cut == std::string::npos || (slash != std::string::npos && cut < slash) ? name : name.substr(0, cut);
}

std::string BatchLogName(const std::string& current, const std::string& base, bool lastFile) {
    // With base "/d/a", the current log "/d/a_1.lmg" cuts to "/d/a" and is kept; the last file
    // gets "/d/a.lmg".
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
    // The cut also drops the extension: "/d/a_1.lmg" becomes "/d/a" and then "/d/a.lmg".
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
