#pragma once
// The filter export file "lumbrix_filter.bin": a whole trace filter as the
// four images the target is sent (layer-1 class images, module bitmap,
// trace-class bitmap, SAP levels), so that a filter moves between programs
// and databases of the same layout.
//
// Layout, all integers 32-bit little-endian, no alignment:
//   magic 0x2454ABCD, version (written 1; 2 and above are refused),
//   then four sections, each a count followed by that many bytes:
//   layer-1 images (5 bytes per layer-1 module entry, in database order),
//   module bitmap ((E + 8) / 8 bytes), trace-class bitmap (2E + 2 bytes),
//   SAP levels (one byte per SAP id 0 to L, then zero bytes up to the size
//   of the database structure "tst_set_prim_sap_filter_struct" when that is
//   larger). E is the id of the module "END_OF_MOD_ID", L the id of the SAP
//   "LAST_SAP_CODE".
//
//   FilterExportImages images;
//   if (BuildFilterExportImages(engine.filterSet, SapFilterStructSize(db), images, error) &&
//       WriteFilterExportFile(path, images, error)) ...
//   if (ReadFilterExportFile(path, images, error) && ApplyFilterExportImages(images, set, error)) ...
//
// Every failure leaves its message (the program's fixed texts) in error and
// changes nothing: no file is replaced by a failed write, no filter is
// touched by a refused file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TraceFilterSet.h"

class TargetTypeDB;

inline constexpr uint32_t kFilterExportMagic = 0x2454ABCD;
inline constexpr uint32_t kFilterExportVersion = 1;
inline constexpr const char* kFilterExportFileName = "lumbrix_filter.bin";

// The messages.
inline constexpr const char* kFilterFileOpenFailed = "Failed to open file.";
inline constexpr const char* kFilterFileBadFormat = "Incorrect format of lumbrix_filter.bin.";
inline constexpr const char* kFilterFileNewerVersion = "Please use the latest Lumbrix to load this lumbrix_filter.bin.";
inline constexpr const char* kFilterFileExportFailed = "Failed to export filter setting.";
inline constexpr const char* kNoModuleEndText = "Can't find END_OF_MOD_ID in the database.\n";
inline constexpr const char* kNoLastSapText = "Can't find LAST_SAP_CODE in the database.\n";
inline constexpr const char* kCantBuildL1Text = "Can't construct L1 filter.\n";
inline constexpr const char* kCantBuildPsText = "Can't construct PS filter.\n";
inline constexpr const char* kL1CountMismatchText =
    "The number of L1 filter in lumbrix_filter.bin doesn't match with the DB.\n";
inline constexpr const char* kModuleCountMismatchText =
    "The number of PS module in lumbrix_filter.bin doesn't match with the DB.\n";
inline constexpr const char* kTraceCountMismatchText =
    "The number of PS trace in lumbrix_filter.bin doesn't match with the DB.\n";
inline constexpr const char* kSapCountMismatchText =
    "The number of PS SAP in lumbrix_filter.bin doesn't match with the DB.\n";

// The four sections, each as many bytes as its count says.
struct FilterExportImages {
    std::vector<uint8_t> l1;
    std::vector<uint8_t> modules;
    std::vector<uint8_t> traceClasses;
    std::vector<uint8_t> sapLevels;
    bool operator==(const FilterExportImages&) const = default;
};

// ------------------------------------------------------------------ bytes
// The file's bytes: magic, version 1 and the four counted sections.
std::vector<uint8_t> EncodeFilterExport(const FilterExportImages& images);
// Reads the file's bytes into images (replaced only on success). Refused:
// fewer than 8 bytes or another magic (kFilterFileBadFormat), a version of 2
// or more (kFilterFileNewerVersion), a count beyond the bytes left or the
// data ending inside a section (kFilterFileBadFormat). Bytes after the four
// sections are ignored.
bool DecodeFilterExport(const uint8_t* data, size_t size, FilterExportImages& images, std::string& error);

// ------------------------------------------------------------------ files
// Writes the file through a temporary file renamed over path: a failure
// (kFilterFileExportFailed) leaves an existing file as it was.
bool WriteFilterExportFile(const std::string& path, const FilterExportImages& images, std::string& error);
// Reads and decodes the file; kFilterFileOpenFailed when it cannot be read.
bool ReadFilterExportFile(const std::string& path, FilterExportImages& images, std::string& error);

// ------------------------------------------------------------------ filters
// The byte size of "tst_set_prim_sap_filter_struct" in the database, -1
// when it has no such structure.
int32_t SapFilterStructSize(const TargetTypeDB& database);

// The images of the filter, sized from its "END_OF_MOD_ID" and
// "LAST_SAP_CODE" ids. The SAP section is max(sapStructSize, L + 1) bytes
// (sapStructSize -1: L + 1), the levels followed by zero bytes, so that its
// count always covers the levels written. Refused with kNoModuleEndText,
// kNoLastSapText, kCantBuildL1Text or kCantBuildPsText.
bool BuildFilterExportImages(const TraceFilterSet& filter, int32_t sapStructSize, FilterExportImages& images,
                             std::string& error);
// The section sizes against the filter's database, in the order of the
// messages: the "END_OF_MOD_ID" id, the layer-1 count, the module and
// trace-class sizes, the "LAST_SAP_CODE" id and a SAP section of at least
// L + 1 bytes (a longer one, as older exports wrote, is accepted).
bool CheckFilterExportSizes(const TraceFilterSet& filter, const FilterExportImages& images, std::string& error);
// Checks the sizes, then applies the images with the inverse operations of
// the builders: every layer-1 entry i from the 5 bytes at 5i, the module
// on flags, all class flags and the SAP levels (flags 0xF8 plus the level).
// Nothing changes when the check fails.
bool ApplyFilterExportImages(const FilterExportImages& images, TraceFilterSet& filter, std::string& error);
