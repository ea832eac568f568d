#pragma once
// The program's own lines in the information log of the current document:
// "[LumInfo] " and the text, stamped with the local time now, in both
// information stores of the document's record hub (the first is saved with
// the log, the second feeds the information view).
#include <string>
#include <vector>

class CLumbrixDoc;

// Nothing without a document.
void LogLumInfo(CLumbrixDoc* doc, const std::string& text);
// Each line in order (SystemInfoLines, DriverVersionLines).
void LogLumInfo(CLumbrixDoc* doc, const std::vector<std::string>& lines);
