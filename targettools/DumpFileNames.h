#pragma once
// The naming, status and progress rules of the dump-file dialogs, apart from
// their windows.
#include <string>
#include <vector>

// The file name after the last '/' (the whole path when there is none).
std::string DumpFileNameOf(const std::string& path);
// "Please wait!\nParsing <name>..." (single) or "Parsing <name>..." (batch).
std::string ParsingStatusText(const std::string& path, bool single);
// The path up to its last "." (the whole path when there is none).
std::string DumpBaseName(const std::string& path);
// The text up to its last "_" (the whole text when there is none).
std::string CutAtLastUnderscore(const std::string& name);
// The log a file of a non-merged batch is saved under: the document's
// current log name when, cut at its last "_", it is the base name and the
// file is not the last one; else "<base>.lmg".
std::string BatchLogName(const std::string& current, const std::string& base, bool lastFile);
// The merged log of a batch: the first file's base name + "_merg.lmg".
std::string MergedLogName(const std::string& firstPath);
// The name the log kept from the previous file moves to: kept cut at its
// last "_" + ".lmg".
std::string PreviousLogName(const std::string& kept);
// The "Database Warning" text of the files without a database.
std::string NoDatabaseText(const std::vector<std::string>& paths);

// Progress of a batch of n files: 0 .. 2n; file i is at 2i when it starts,
// 2i + 1 when parsed and 2i + 2 when saved.
inline int BatchProgressRange(int files) {
    return 2 * files;
}
inline int BatchProgressStarted(int index) {
    return 2 * index;
}
inline int BatchProgressParsed(int index) {
    return 2 * index + 1;
}
inline int BatchProgressSaved(int index) {
    return 2 * index + 2;
}
