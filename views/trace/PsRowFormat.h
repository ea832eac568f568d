#pragma once
// The rows of the PS log views: the kind table (type text, image, row
// colour), the text of every cell of every record kind, the name lookups the
// cells use (a failed one raises the database warning), the frame numbers
// derived from the layer-1 time maps, the GPD suffix of the message column,
// the hidden-module rule and the error row of a record that cannot be read.
//
// Every read of a record's buffers is bounded by the buffer's length.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "LogFormatVersion.h"
#include "RememberedNames.h"
#include "SettingsTypes.h"

class PS_Trc_Prim;
class PsRecordSource;
class RegData;

// Columns of the ordinary PS views; the TracePeer view (key -50) has the
// first seven, its column 6 titled "Message".
enum PsColumn : int {
    kPsColType = 0,
    kPsColIndex = 1,
    kPsColFrame = 2,
    kPsColTime = 3,
    kPsColLocalTime = 4,
    kPsColSource = 5,
    kPsColDest = 6,
    kPsColSap = 7,
    kPsColMessage = 8,
};
constexpr int kPsColumnCount = 9;
constexpr int kPsTracePeerColumnCount = 7;
extern const char* const kPsColumnNames[kPsColumnCount];
extern const char* const kPsTracePeerColumnNames[kPsTracePeerColumnCount];
extern const std::array<int32_t, kPsColumnCount> kPsDefaultWidths;
extern const std::array<int32_t, kPsTracePeerColumnCount> kPsTracePeerDefaultWidths;
// The column names and count of a view kind.
int PsColumnCountOf(bool tracePeer);
const char* PsColumnNameOf(bool tracePeer, int column);
// The application's width list of the view kind, reset to the defaults when
// it holds fewer entries than the kind has columns.
std::vector<int32_t>& PsColumnWidths(RegData& settings, bool tracePeer);

// The images of the views' image list.
enum PsImage : int {
    kPsImageTrace = 0,
    kPsImagePrimitive = 1,
    kPsImageVariable = 2,
    kPsImageGps = 3,
    kPsImageError = 4,
    kPsImageComment = 5,
    kPsImageSnapshot = 6,
    kPsImageFileBlock = 7,
    kPsImageUnmarked = 8,
    kPsImageMarked = 9,
    kPsImageCount = 10,
};

constexpr ColorRef kPsWhite = 0xFFFFFF;

// One line of the kind table.
struct PsKindInfo {
    enum class ColorRule { TraceClass, Sap, Fixed };
    // The frame column: A "frame / sfn / frame2", B "frame / sfn", None
    // (GPS: always empty), Drop (empty unless frame numbers are derived).
    enum class FrameForm { A, B, None, Drop };
    const char* typeText;
    int image;
    ColorRule color;
    ColorRef fixedColor;
    FrameForm frame;
};
const PsKindInfo& PsKindOf(int32_t kind);
// The type text of column 0 ("GPS " and bytes 3, 4, 5 of buffer 1 for GPS
// records, as far as the buffer holds them).
std::string PsTypeText(const PS_Trc_Prim& record);

// The colour of a trace's bracketed tag in the TracePeer view: "NW->MS"
// 0xFF0000, "MS->NW" 0x0000FF (without regard to case), anything else 0.
ColorRef TracePeerTagColor(std::string_view text);

// A record from or to the hidden module: source, destination, message and
// SAP ids become 0, the class 255 and the text empty. True when applied.
bool ApplyHiddenModuleRule(PS_Trc_Prim& record, int32_t hiddenModuleId);
bool IsHiddenModuleRecord(const PS_Trc_Prim& record, int32_t hiddenModuleId);
// The row of a record that could not be read: kind 7, frame words and time
// stamp -1, the reason as its text.
constexpr const char* kPsUnknownReadError = "Unkown exception to read PS trace/primitive message !";
void MakePsErrorRecord(PS_Trc_Prim& record, std::string text);

// The row type of the trace list base (TraceRow::type) of a PS row: the row
// colour (24 bits), the image (4 bits) and whether the type text is
// "Primitive" (the rows that carry a compare mark).
int32_t PackPsRowType(ColorRef color, int image, bool primitive);
ColorRef PsRowTypeColor(int32_t type);
int PsRowTypeImage(int32_t type);
bool PsRowTypeIsPrimitive(int32_t type);

// What the cells depend on besides the record.
struct PsFormatOptions {
    bool tracePeer = false;
    bool psNoFn = false;              // target feature kPsNoFn
    bool derivedFrameNumbers = false; // the application's setting
    std::array<uint8_t, 16> group1Sims{};
    std::array<uint8_t, 16> group2Sims{};
    LogVersion version;
    const TraceClassColorMap* classColors = nullptr;
    const SapColorMap* sapColors = nullptr;
    int32_t gpdMessageId = -1;
};
// The options from the settings, the target's features and the open log's
// format version.
PsFormatOptions MakePsFormatOptions(const RegData& settings, bool tracePeer, int32_t gpdMessageId);

// The name of the GPD message and the structure that carries its trace id.
constexpr const char* kPsGpdMessageName = "MSG_ID_TST_R8_DL_PKT_SINGLE_GPD_IND";
constexpr const char* kPsGpdStructName = "tst_r8_dl_pkt_single_gpd_ind_struct";

// The names a formatter remembers (PsRowFormatter::RememberNames), kept
// from one formatter to the next so that their storage is reused.
struct PsRememberedNames {
    enum Kind { kModules, kSaps, kMessages, kKinds };
    RememberedNames<kKinds> names;
};

class PsRowFormatter {
public:
    explicit PsRowFormatter(PsRecordSource& source) : source_(source) {}

    // Name lookups: empty (or "MsgID = %d") when unknown; with warn a failed
    // lookup is noted for the database warning (TakeWarning).
    std::string GetModuleName(int32_t id, bool warn);
    std::string GetSapName(int32_t id, bool warn);
    std::string GetTraceClassName(int32_t moduleId, int classIndex) const;
    std::string GetMessageName(int32_t id, bool warn);
    // The frame numbers the layer-1 time maps give the record's time stamp
    // (every SIM whose setting is on, group 1 first); empty while the
    // setting is off.
    std::string GetFrameNumberText(const PS_Trc_Prim& record, const PsFormatOptions& options) const;
    // " (trace id name)" and " (IPv4 IPID: xxxx)" of the GPD message; empty
    // for every other message.
    std::string GetGpdSuffix(const PS_Trc_Prim& record, int32_t gpdMessageId) const;
    // The row colour by the kind table (TracePeer: the tag colour of traces).
    ColorRef RowColor(const PS_Trc_Prim& record, const PsFormatOptions& options) const;
    // Every cell of the view kind into cells (resized; strings reused).
    void FormatCells(const PS_Trc_Prim& record, int64_t recordNumber, const PsFormatOptions& options,
                     std::vector<std::string>& cells);
    // The text of one cell into out (its storage reused).
    void FormatCell(const PS_Trc_Prim& record, int64_t recordNumber, const PsFormatOptions& options, int column,
                    std::string& out) {
        Cell(record, recordNumber, options, column, out);
    }
    // A cell that shows a module or a SAP name looked up by its id alone
    // (the source of traces and raw data, the source, destination and SAP
    // of primitives and EM records): the name's kind (PsRememberedNames::
    // kModules or kSaps) and id; false for every other cell. Cell shows
    // such a cell through this, so a search may keep what it found in one
    // for the records of a run with the same name.
    static bool NameCell(const PS_Trc_Prim& record, int column, int& kind, int32_t& id);
    // The text of one cell.
    std::string CellText(const PS_Trc_Prim& record, int64_t recordNumber, const PsFormatOptions& options,
                         int column);
    // From now on each module, SAP and message name the cells look up is
    // asked of the source once and remembered in names (what it held before
    // is forgotten): for a formatter that lives through one run of a search,
    // while the database stays as it is.
    void RememberNames(PsRememberedNames& names);
    // True once when a lookup with warn failed since the last call.
    bool TakeWarning() {
        const bool w = warned_;
        warned_ = false;
        return w;
    }

private:
    void Cell(const PS_Trc_Prim& r, int64_t recordNumber, const PsFormatOptions& o, int column,
              std::string& out);
    void FrameCell(const PS_Trc_Prim& r, const PsFormatOptions& o, std::string& out) const;
    void LocalTimeCell(const PS_Trc_Prim& r, const PsFormatOptions& o, std::string& out) const;
    // The name lookups above (warn set) into a cell's storage.
    void ModuleNameInto(int32_t id, std::string& out);
    void SapNameInto(int32_t id, std::string& out);
    void TraceClassNameInto(int32_t moduleId, int classIndex, std::string& out) const;
    void MessageCellInto(const PS_Trc_Prim& r, const PsFormatOptions& o, std::string& out);

    // The source's ModuleName, SapName or MessageName, remembered after
    // RememberNames.
    bool NameOf(int kind, int32_t id, std::string& out) const;

    PsRecordSource& source_;
    bool warned_ = false;
    PsRememberedNames* remembered_ = nullptr;
};

// The characters a numeric cell is made of, and whether a cell of the
// record is numeric: index, target time and frame always, the local time
// unless it shows the log's stored text (a 3.2 log). A search text with any
// other character is not in such a cell. The answer hangs on the record's
// kind alone (a search works it out once a kind).
constexpr const char* kPsNumericCellChars = "0123456789-/: ";
bool PsCellIsNumeric(const PS_Trc_Prim& record, const PsFormatOptions& options, int column);

// The snapshot result text of a mode word (column 8 of snapshot rows).
std::string PsSnapshotResult(const PS_Trc_Prim& record);
// Buffer 1 read as UTF-16 (little-endian), cut at its end, a zero or
// maxUnits units, as UTF-8.
std::string PsUtf16Name(const uint8_t* bytes, size_t length, size_t maxUnits = 259);
