#pragma once
// The small rules of the settings and value dialogs, kept apart from their
// windows: range lists, packed values, checks and the fixed result texts.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// ------------------------------------------------------------- "Select Range"
// Blocks of 50 messages: "1 - 50", "51 - 100", ... and a last, shorter one
// ("101 - 120") when the count is not a multiple of 50.
std::vector<std::string> CompareRangeItems(int messageCount);

// ---------------------------------------------------------- partial logging
// The byte the SAP list stores: 0 for "All" (choice 0); otherwise
// (local ? 0x80 : 0) | (peer ? 0x40 : 0) | ((choice - 1) << 3).
int PartialLoggingValue(int sizeChoice, int local, int peer);

// ------------------------------------------------ numbers typed into edits
// A value parsed as C's "%x" reads it; 0 when it does not parse.
uint32_t ParseHexWord(const std::string& text);
// A value parsed as C's "%d" reads it; nothing when it does not parse.
std::optional<int> ParseDecimalInt(const std::string& text);
// A whole unsigned or signed number (blanks around it allowed) in the range;
// the framework's prompt otherwise: "Please enter an unsigned integer." /
// "Please enter an integer." for text that is no number, "Please enter an
// integer between <low> and <high>." for one outside the range.
std::optional<uint32_t> ParseUnsignedInRange(const std::string& text, uint32_t low, uint32_t high,
                                             std::string* prompt);
std::optional<int> ParseIntInRange(const std::string& text, int low, int high, std::string* prompt);

// -------------------------------------------------- bus monitor, smart phone
// The message after a bus-monitor start (start true) or stop command.
std::string BusMonitorResultText(bool start, bool ok, int status);
// "buffer size or time can't be 0." / "buffer size should be 1~100."; empty
// when the values may be sent.
std::string SpConfigCheck(int threshold, int interval);
// The message after the smart-phone logging command.
std::string SpConfigResultText(bool ok, int status);

// ----------------------------------------------------------------- paths
// The chosen path without its extension: cut at the last '.' of its file name
// (a '.' in a folder name is kept).
std::string CutExtension(const std::string& path);
// The folder a file chooser opens in for an edit's text: the text up to and
// including its last '/', the whole text when it has no '/' after its first
// character, nothing for an empty text.
std::string InitialFolderOf(const std::string& text);
// "Export Filter": "Invalid filter name." for ini (kind 0) without a name,
// else "Invalid output path." without a path; empty when the dialog may close.
std::string ExportFilterCheck(int kind, const std::string& name, const std::string& path);
// The suggested file of an ini export: the name followed by ".ini" (empty for
// no name). Names are cut to kMaxExportFilterName bytes first.
inline constexpr size_t kMaxExportFilterName = 255;
std::string ExportFilterIniName(const std::string& name);

// -------------------------------------------------------- codec library
// Whether the codec library must be loaded again after its options changed:
// a new source, or the same source with another path text.
bool CodecLibraryReloadNeeded(int oldSource, const std::string& oldPath, int newSource,
                              const std::string& newPath);
