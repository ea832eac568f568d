#pragma once
// Free helpers of the main program: files and folders, unique file names,
// time text, small number and string conversions, COM-port tests and the
// message boxes these helpers show. None keeps state except the message-box
// hook and the text-fitting buffer.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "TextCase.h" // ToUpperAscii
#include "Time.h"

class TargetTypeDB;
struct L1ParameterChoice;

// ----------------------------------------------------------- message boxes
// A modal box with one OK button and an error icon, on the calling thread.
// The user interface installs one; until then (and after an empty function)
// the caption and text go to the debugger output.
using CommonMessageBox = std::function<void(std::string_view text, std::string_view caption)>;
void SetCommonMessageBox(CommonMessageBox box);
void ShowCommonMessageBox(std::string_view text, std::string_view caption);
// "[ERROR] Code %X, %s" with the calling thread's last system error.
void ShowLastSystemError();

// ------------------------------------------------------- files and folders
// 1 when the path exists (file or folder), else 0.
int FileExists(const std::string& path);
// 1 for "." and "..", else 0.
int IsDotOrDotDot(std::string_view name);
// Copies every file of source into the existing target folder (overwriting)
// and every subfolder, created below the target, by recursion. Symbolic links
// to folders are not followed; special files (pipes, sockets, devices) are
// not copied and count as failures. 1 when every step succeeded.
int CopyFolderTree(const std::string& source, const std::string& target);
// Deletes everything below the folder (links are removed, not followed),
// then the folder; returns whether the folder itself was removed.
int DeleteFolderTree(const std::string& folder);
// Low 32 bits of the file's size; -1 when it is missing.
int32_t GetFileSizeByName(const std::string& path);
// The folder of the running program (no trailing '/'); 1, or 0 when unknown.
int GetModuleFolder(std::string& folder);
// The program folder with a trailing '/'; empty when it cannot be had.
std::string GetLumbrixFolder();
// folder/base_n.ext for the first n from 0 to 9999 that does not exist; after
// that the box "Failed to get temp file name." ("ERROR") and "".
std::string GetUniqueTempFileName(const std::string& folder, const std::string& base, const std::string& ext);
// A new private folder (mode 0700) $TMPDIR (else /tmp)/prefix-XXXXXX with a
// unique name; "" when it could not be made. The caller removes it.
std::string MakePrivateTempFolder(const std::string& prefix);
// Test hook: the existence check of GetUniqueTempFileName (FileExists again
// after an empty function), so a test can take every number without making
// ten thousand files.
void SetUniqueTempNameProbe(std::function<bool(const std::string& path)> probe);
// Creates a new empty file "LumXXXX.TMP" (XXXX the hex number 0000 to 270F)
// in the program folder, else the system's temporary folder, and stores its
// path; 1 on success. Without a folder: "Failed to get Lumbrix path.", 0;
// with every number taken: "Failed to get temp file name.", 0.
int GetTempFileNameInTempPath(std::string& path);

// ------------------------------------------------------ time and numbers
// "%02hu:%02hu:%02hu:%03hu %04hu/%02hu/%02hu" (time, then date) or, without
// the date, "%02hu:%02hu:%02hu:%03hu"; empty when the open log's format is
// older than 3.3.
void FileTimeToText(FileTime time, std::string& text, bool withDate = true);
// Forward: index + 1, from maximum back to 0; backward: index - 1, from 0 to maximum.
void CycleIndex(bool forward, int maximum, int& index);
// Bit 0, 1 or 2 of flags for index 0, 1 or 2; 0 for any other index.
int TestFlagByIndex(int index, uint8_t flags);
bool IsCheckedState(int state);
// An allowed value range of an L1 validation parameter.
struct ValueRange {
    int32_t minimum = 0;
    int32_t maximum = 0;
};
// 1 when the list is empty or some range holds the value, else 0.
int IsInAnyRange(int64_t value, const std::vector<ValueRange>& ranges);
// The same on the choices of an L1 parameter (min and max read as signed).
int IsInAnyRange(int64_t value, const std::vector<L1ParameterChoice>& choices);
// ParseLeadingInt, the atoi of a value's first word, is with the filter text
// sections that read SAP levels with it (FilterTextSection.h).
// The name of the id in the database's message-id enumeration, else "MsgID = %d".
std::string GetMessageIdText(const TargetTypeDB* db, int32_t messageId);
// The process-wide list of L1-parameter item texts, filled when a database
// is taken; GetL1ParamItemText copies entry index, false when out of range.
std::vector<std::string>& L1ParamItemTexts();
bool GetL1ParamItemText(int index, std::string& text);

// Maps from int32 to string: insert keeps an existing key; lookup copies the
// value and returns 1, or returns 0 for an absent key.
using IntStringMap = std::map<int32_t, std::string>;
void IntStringMapInsert(IntStringMap& map, int32_t key, const std::string& value);
void IntStringMapErase(IntStringMap& map, int32_t key);
int IntStringMapLookup(const IntStringMap& map, int32_t key, std::string& value);

// ----------------------------------------------------------------- strings
// 1 when suffix ends text.
int StringEndsWith(const std::string& text, const std::string& suffix);
// A..Z to a..z in place; other bytes unchanged (ToUpperAscii is its twin).
void ToLowerAscii(std::string& text);
// Every letter a..z becomes its alphabet index in decimal ("k" -> "10").
void ConvertLettersToIndices(std::string& text);
// Width of a text in the device's units, as the caller's font draws it.
using TextWidthFunction = std::function<int(std::string_view text)>;
// text itself when its width plus margin fits width; otherwise the longest
// prefix (whole UTF-8 characters, at most 4092 bytes) whose width plus the
// width of "..." plus margin fits, followed by "...", in a buffer of the
// calling thread that the next call overwrites.
const char* FitTextWithEllipsis(const TextWidthFunction& measure, const char* text, int width, int margin);

// --------------------------------------------------------------- COM ports
// True when the port is a USB modem: a CDC-ACM device (driver cdc_acm).
bool IsUsbModemComPort(int port, const std::string& sysRoot = "/sys");
// True when the port belongs to a diagnostic-port driver ("VOREDARA" or
// "RUVADAZ", compared without case).
bool IsUsbDiagComPort(int port, const std::string& sysRoot = "/sys", const std::string& devRoot = "/dev");
