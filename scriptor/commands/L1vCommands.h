#pragma once
// The layer-1 validation commands: l1v loads pattern files of test cases
// into the target's pattern buffer, runs the script's l1v_testcase procedure
// per pattern and writes a CSV report of the results; ul1v places several
// pattern files one after another (64-byte aligned) and hands their sizes
// and addresses to the script's ul1v_testcase; convert_mmi_scr_id names an
// MMI screen id and passes the text to the network simulator. Tcl thread
// only.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <tcl.h>

namespace L1vCommands {

// The report's name for a start time: the C library's local-time text
// without its line feed, ':' turned into '_', and ".csv".
std::string ReportFileName(std::time_t start);
// The pattern file of a case and pattern: "<folder>/<case %04d>/<pattern %05d>.bin".
std::string PatternPath(const std::string& folder, int caseId, int patternId);
// The pattern files of a case folder that l1v runs without a range, in the
// order the folder lists them: (name, pattern id).
std::vector<std::pair<std::string, int>> CasePatternFiles(const std::string& caseFolder, bool& listingFailed);
// The script text ul1v evaluates.
std::string Ul1vScript(int caseId, const std::vector<int>& parameters, const std::vector<int>& sizes,
                       const std::vector<int>& addresses);
// The start address of the next ul1v pattern behind runningEnd.
inline uint32_t AlignPattern(uint32_t runningEnd) {
    return (runningEnd + 63u) & ~63u;
}

// One l1v test case (see l1v); false stops l1v.
bool RunL1vTestCase(FILE* report, Tcl_Interp* interp, const std::string& patternPath, int caseId, int patternId);
// Places one ul1v pattern file; the bytes written (0 on failure).
int WriteUl1vPattern(Tcl_Interp* interp, const std::string& patternPath, uint32_t& runningEnd,
                     uint32_t& startAddress);

int L1v(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int Ul1v(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int ConvertMmiScrId(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);

} // namespace L1vCommands
