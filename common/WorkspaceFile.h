#pragma once
// The workspace file (".csw"): one settings object in binary form. The
// writer always writes version 136; the reader takes every version from 100
// to 136 and the files without version, and converts the older layouts.
//
// Layout (little-endian, no padding): the 17 bytes "LUMBRIX WORKSPACE", the
// int32 version, then the members in their fixed order, each from the
// version that introduced it. Strings are WriteCStringToStream (0 to 1023
// bytes); lists, vectors and maps carry an int32 count of at most 1024.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "SettingsTypes.h"

class RegData;

constexpr int32_t kWorkspaceVersion = 136;
// The lowest stored version; a smaller first number is the logging mode of
// a file without version.
constexpr int32_t kWorkspaceFirstVersion = 100;
extern const char kWorkspaceMagic[]; // "LUMBRIX WORKSPACE", 17 bytes used

enum class WorkspaceStatus {
    Ok,
    CannotOpen,    // the file could not be opened or read
    NotAWorkspace, // the magic is missing
    VersionTooNew, // a version above 136
    Damaged,       // short, a string or count out of range
    CannotSave,    // a value no reader takes back, or the file could not be written
};
// The text the user is told. The version and save texts are the program's
// fixed messages.
const char* WorkspaceStatusText(WorkspaceStatus status);

// The size of the main window's client area; zero or negative when unknown.
struct ClientSize {
    int32_t width = 0;
    int32_t height = 0;
};

// --------------------------------------------------------- window placements
// ViewPlacement: the 44 placement bytes (length, flags, show command, the
// minimised and maximised positions, the normal rectangle), then splitA,
// splitB, showState and, from version 119, splitC and splitD; reading an
// older version leaves the record's splitC and splitD as they were.
void WriteViewPlacement(ByteWriter& out, const ViewPlacement& placement);
ByteReader& ReadViewPlacement(ByteReader& in, ViewPlacement& placement, int32_t version);
// WindowMap: int32 count, then count x {int32 view id, ViewPlacement}; the
// name is not part of it. The reader empties the map first (the name stays),
// starts each entry from (1, 200, 0, 0, 0), keeps the first entry of a view
// id and reads a stored count of 0 or less as an empty map. False when the map holds more
// than 1024 entries (nothing written).
bool WriteViewPlacementMap(ByteWriter& out, const WindowMap& map);
ByteReader& ReadViewPlacementMap(ByteReader& in, WindowMap& map, int32_t version);

// Multiplies the normal rectangle's left and right and splitC by xRatio,
// its top and bottom, splitB and splitD by yRatio, truncating toward zero.
void ScaleWorksheetPlacements(std::vector<WindowMap>& worksheets, double xRatio, double yRatio);
// Fits the placements of all four worksheet lists, saved for the stored
// client size (settings.clientWidth/Height), to the current one: scaled when
// the sizes differ and both ratios current/stored are below 1; nothing when
// either ratio is 1 or more or a size is not positive.
void FitPlacementsToClient(RegData& settings, ClientSize current);

// ------------------------------------------------------------ stream forms
// Appends the version-136 file. False, with nothing appended, when settings
// hold a value that could not be read back: a string above 1023 bytes, more
// than 1024 entries in a list or map, an L1 parameter name above 254 bytes,
// a named filter's index outside 0 to 19.
bool WriteWorkspace(ByteWriter& out, const RegData& settings);

// Reads a workspace into settings, which holds the defaults of a fresh
// object. running is the program's current settings: when the file says not
// to carry the non-UI part (saveAllSettings 0), the logging mode, ports,
// database paths, saved filter set and connection mode are taken from it;
// below version 134 autoReadStatistics is taken from it too. client is the
// current main-window client size the placements are fitted to. On anything
// but Ok the reader is failed and settings hold a partial read.
WorkspaceStatus ReadWorkspace(ByteReader& in, RegData& settings, const RegData& running,
                              ClientSize client = {});

// --------------------------------------------------------------------- files
// Reads a workspace into a fresh object and, only when it reads whole,
// assigns it to settings (whose never-stored members stay); settings are
// also the running values ReadWorkspace falls back on. The file form then
// records the path as the workspace file. Anything but Ok leaves settings
// unchanged.
WorkspaceStatus LoadWorkspaceBytes(const void* data, size_t size, RegData& settings, ClientSize client = {});
WorkspaceStatus LoadWorkspaceFile(const std::string& path, RegData& settings, ClientSize client = {});
// Writes settings to path through a temporary file renamed over it, so that
// a failed or interrupted save leaves the previous file as it was. False
// when the settings cannot be stored (see WriteWorkspace) or the file cannot
// be written; the caller then shows "Failed to save workspace.".
bool SaveWorkspaceFile(const std::string& path, const RegData& settings);
