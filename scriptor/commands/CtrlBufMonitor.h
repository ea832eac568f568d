#pragma once
// The control-buffer monitor files of the target and their text forms:
// the raw monitor file the target writes (header, level count, level table,
// 56-byte allocated-buffer records), the information text made from it, the
// comparison of two information texts and the check of a comparison's
// outcome. No Tcl: the commands (BufMonitorCommands) report the texts these
// functions give.
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace CtrlBufMonitor {

constexpr uint32_t kSpecialPattern = 0xE5CF2454u;
constexpr uint32_t kCtrlBufType = 0x4354524Cu; // bytes "LRTC"
constexpr uint32_t kFlc2BufType = 0x464C4332u; // bytes "2CLF"
constexpr uint32_t kVersion = 1;
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kReserved = 0xFFFFFFFFu;
constexpr size_t kRecordSize = 56;
constexpr size_t kFileNameSize = 32;
// The longest line the outcome check reads (a longer one is refused).
constexpr size_t kMaxResultLine = 1023;

// The seven lines of an allocated-buffer record's block in an information
// file (29 blanks of indentation each).
std::string RecordBlock(uint32_t startAddress, const std::string& fileName, uint32_t line, uint32_t allocId,
                        uint32_t size, uint32_t ticksAlloc, uint32_t reserved);

// Turns the monitor file into an information file. False with the report
// text (its first %s the command name) on a format or file error; the
// information file may then be incomplete.
bool ConvertBufMonitorFile(const std::string& command, const std::string& monitorPath, const std::string& infoPath,
                           std::string& report);

// True when the block counts: it has a file_name line and the set is empty
// or holds that name.
bool BlockCounts(const std::string& block, const std::set<std::string>& validNames);

// Reads the next allocated-buffer block of an information file into text
// (empty at the end of the file). True, with counter raised by one, when
// the block counts.
bool ReadNextBufBlock(FILE* file, std::string& text, const std::set<std::string>& validNames, int& counter);

// Compares two information files (path1 the earlier) into the comparison
// file. 0 with the outcome ("Same" or the difference) in report, or 1 with
// the error text in report.
int CompareCtrlBufInfoFiles(const std::string& path1, const std::string& path2, const std::string& savePath,
                            const std::vector<std::string>& validNames, std::string& report);

// Checks a comparison file: true with "1" or "0" in report, false with the
// error text (the file does not open, or a line is too long).
bool CheckCcbuResultFile(const std::string& path, std::string& report);

} // namespace CtrlBufMonitor
