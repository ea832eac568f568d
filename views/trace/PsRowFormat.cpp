/*
 * Turns PS log records into what a row shows: the text of each cell, the row colour and image, and
 * the packed row type. The kind table picks the type text, image, colour rule and frame form, and
 * Cell branches on the kind for the rest. Names come from the record source through NameOf, which
 * asks it directly until RememberNames supplies a store; a failed module, SAP or message lookup in
 * a cell sets the flag that TakeWarning reads and resets. Settings and target features reach the
 * cells only through PsFormatOptions, so build those first with MakePsFormatOptions.
 */
#include "PsRowFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CommonHelpers.h"
#include "DecodedRecords.h"
#include "GdiReportStatus.h"
#include "IniFile.h"
#include "PsGpdBuffers.h"
#include "PsRecordSource.h"
#include "RegData.h"
#include "TargetCapability.h"
#include "Utf16Text.h"

const char* const kPsColumnNames[kPsColumnCount] = {"Type",        "Index", "Frame #", "Time",   "Local Time",
                                                    "Source",      "Destination", "SAP", "Message"};
// The index into this table is the same PsColumn value as in the ordinary views for 0 to 5. Entry
// 6 is titled "Message" here but is still kPsColDest in the code, which is why Cell tests
// tracePeer together with kPsColDest.
const char* const kPsTracePeerColumnNames[kPsTracePeerColumnCount] = {"Type",       "Index",  "Frame #",
                                                                      "Time",       "Local Time",
                                                                      "Source",     "Message"};
const std::array<int32_t, kPsColumnCount> kPsDefaultWidths = {115, 50, 150, 80, 100, 100, 100, 100, 1000};
const std::array<int32_t, kPsTracePeerColumnCount> kPsTracePeerDefaultWidths = {115, 50,  150, 80,
                                                                                100, 100, 1000};

int PsColumnCountOf(bool tracePeer) {
    return tracePeer ? kPsTracePeerColumnCount : kPsColumnCount;
}

// The range check depends on the view kind: column 7 is "SAP" in an ordinary view but "" in the
// TracePeer view. The result points at static storage and is not null.
const char* PsColumnNameOf(bool tracePeer, int column) {
    if (column < 0 || column >= PsColumnCountOf(tracePeer))
        return "";
    return tracePeer ? kPsTracePeerColumnNames[column] : kPsColumnNames[column];
}

// Returns the list inside settings itself, so a width the caller changes is changed in the
// settings. Only a list that is too short is replaced, and then as a whole: 8 stored ordinary
// widths become the 9 defaults, while a longer list is left as it is.
std::vector<int32_t>& PsColumnWidths(RegData& settings, bool tracePeer) {
    std::vector<int32_t>& widths = tracePeer ? settings.psKeyColumns : settings.psColumns;
    if (tracePeer && widths.size() < kPsTracePeerDefaultWidths.size())
        widths.assign(kPsTracePeerDefaultWidths.begin(), kPsTracePeerDefaultWidths.end());
    else if (!tracePeer && widths.size() < kPsDefaultWidths.size())
        widths.assign(kPsDefaultWidths.begin(), kPsDefaultWidths.end());
    return widths;
}

// ------------------------------------------------------------------ kinds

const PsKindInfo& PsKindOf(int32_t kind) {
    using C = PsKindInfo::ColorRule;
    using F = PsKindInfo::FrameForm;
    // The entries are function-local statics, so the reference handed out stays valid for later
    // use. The fixed colour counts only under the Fixed rule; the 0 in the other entries is a
    // filler that RowColor overwrites.
    static const PsKindInfo kTrace{"Trace", kPsImageTrace, C::TraceClass, 0, F::A};
    static const PsKindInfo kBrief{"Brief Trace", kPsImageTrace, C::TraceClass, 0, F::A};
    static const PsKindInfo kError{"Error", kPsImageError, C::Fixed, 0x0000FF, F::A};
    static const PsKindInfo kVariable{"Var/Mem", kPsImageVariable, C::Sap, 0, F::B};
    static const PsKindInfo kGps{"GPS", kPsImageGps, C::Sap, 0, F::None};
    static const PsKindInfo kSnapshot{"Snapshot", kPsImageSnapshot, C::Fixed, kPsWhite, F::B};
    static const PsKindInfo kSleep{"Sleep Mode", kPsImageTrace, C::Fixed, kPsWhite, F::B};
    static const PsKindInfo kFileBlock{"File Block", kPsImageFileBlock, C::Fixed, kPsWhite, F::B};
    static const PsKindInfo kStatistics{"Statistics", kPsImagePrimitive, C::Fixed, kPsWhite, F::B};
    static const PsKindInfo kRaru{"RARU Report", kPsImagePrimitive, C::Fixed, kPsWhite, F::B};
    static const PsKindInfo kDrop{"Drop Indicator", kPsImageTrace, C::Fixed, 0x840084, F::Drop};
    static const PsKindInfo kEm{"EM", kPsImagePrimitive, C::Sap, 0, F::A};
    static const PsKindInfo kPrimitive{"Primitive", kPsImagePrimitive, C::Sap, 0, F::A};
    switch (kind) {
    case kPsTrace:
    case kPsInternalTrace:
        return kTrace;
    case kPsBriefTrace:
        return kBrief;
    case kPsErrorText:
        return kError;
    case kPsRawData:
        return kVariable;
    case kPsStoredKind10:
        return kGps;
    case kPsScreenImage:
        return kSnapshot;
    case kPsSleepMode:
        return kSleep;
    case kPsFileTransfer:
        return kFileBlock;
    case kPsStackStatistics:
        return kStatistics;
    case kPsSoftTracer:
        return kRaru;
    case kPsLossIndicator:
        return kDrop;
    case kPsEmPrimitive:
        return kEm;
    // A kind without a case of its own is treated as a primitive. The default branches of Cell and
    // NameCell do the same, so a new kind needs a case in all three places.
    default:
        return kPrimitive;
    }
}

namespace {

// "%d" of a 32-bit word.
void AppendInt(std::string& out, uint32_t value) {
    // The cast makes the all-ones words of an error record appear as "-1" rather than 4294967295.
    out += std::to_string(static_cast<int32_t>(value));
}

// Assembles the value little-endian whatever the host's byte order, and takes missing bytes as 0:
// the bytes 10 27 (hex) give 0x2710, which is 10000.
uint32_t LowWord32(const uint8_t* p, size_t length) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && i < length; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

// The local time as FileTimeToText writes it, whatever the log's version.
std::string FormatLocalTime(FileTime time) {
    SystemTime st;
    if (!FileTimeToSystemTime(time, &st))
        return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02hu:%02hu:%02hu:%03hu %04hu/%02hu/%02hu", st.hour, st.minute, st.second,
                  st.milliseconds, st.year, st.month, st.day);
    return buf;
}

} // namespace

std::string PsTypeText(const PS_Trc_Prim& record) {
    if (record.kind != kPsStoredKind10)
        return PsKindOf(record.kind).typeText;
    // The name stops at the first zero byte, at the buffer's end or after three characters. A
    // missing or short buffer leaves just "GPS ".
    std::string text = "GPS ";
    const uint8_t* bytes = record.localParam.get();
    const size_t length = bytes ? record.localLen : 0;
    for (size_t i = 3; i < 6 && i < length && bytes[i] != 0; ++i)
        text += static_cast<char>(bytes[i]);
    return text;
}

// Compares the text between the first '[' and the next ']': "[NW->MS] text" is cut to "NW->MS". A
// missing bracket leaves that side uncut, so a bare "NW->MS" matches too. The opening part is
// removed before the search for ']', so a ']' ahead of the '[' has no effect.
ColorRef TracePeerTagColor(std::string_view text) {
    const size_t open = text.find('[');
    if (open != std::string_view::npos)
        text.remove_prefix(open + 1);
    const size_t close = text.find(']');
    if (close != std::string_view::npos)
        text = text.substr(0, close);
    if (EqualsNoCase(text, "NW->MS"))
        return 0xFF0000;
    if (EqualsNoCase(text, "MS->NW"))
        return 0x0000FF;
    return 0;
}

bool IsHiddenModuleRecord(const PS_Trc_Prim& record, int32_t hiddenModuleId) {
    return static_cast<int32_t>(record.srcModId) == hiddenModuleId ||
           static_cast<int32_t>(record.destModId) == hiddenModuleId;
}

bool ApplyHiddenModuleRule(PS_Trc_Prim& record, int32_t hiddenModuleId) {
    // The test has to come before the ids are zeroed, since it reads them. The kind and the times
    // are kept, so the row still shows its type, index and time.
    if (!IsHiddenModuleRecord(record, hiddenModuleId))
        return false;
    record.srcModId = 0;
    record.destModId = 0;
    record.msgId = 0;
    record.sapId = 0;
    record.traceClass = 255;
    record.text.clear();
    return true;
}

void MakePsErrorRecord(PS_Trc_Prim& record, std::string text) {
    // Clear runs first so that nothing of a partly read record remains. The text is a by-value
    // parameter, so a caller may even pass this record's own text: the copy is taken before Clear.
    record.Clear();
    record.kind = kPsErrorText;
    record.frameNumber = 0xFFFFFFFFu;
    record.frameNumber2 = 0xFFFFFFFFu;
    record.timeStamp = 0xFFFFFFFFu;
    record.text = std::move(text);
}

// Bits 0 to 23 hold the colour, 24 to 27 the image and 28 the primitive flag; the three readers
// below rely on this layout. White with image 1 and the flag set gives 0x11FFFFFF. The masks keep
// an oversized colour or image out of its neighbour's bits, and an image must stay below 16 to
// survive the round trip.
int32_t PackPsRowType(ColorRef color, int image, bool primitive) {
    return static_cast<int32_t>((color & 0xFFFFFFu) | (static_cast<uint32_t>(image & 15) << 24) |
                                (primitive ? 1u << 28 : 0u));
}
ColorRef PsRowTypeColor(int32_t type) {
    return static_cast<uint32_t>(type) & 0xFFFFFFu;
}
int PsRowTypeImage(int32_t type) {
    return static_cast<int>((static_cast<uint32_t>(type) >> 24) & 15);
}
bool PsRowTypeIsPrimitive(int32_t type) {
    return (static_cast<uint32_t>(type) >> 28) & 1;
}

// The SIM switches are copied, but the two colour maps are only pointed to: settings must outlive
// the options, and later colour changes show through. The target feature and the log version are
// read at this moment, so options made before another log is opened keep the old version.
PsFormatOptions MakePsFormatOptions(const RegData& settings, bool tracePeer, int32_t gpdMessageId) {
    PsFormatOptions o;
    o.tracePeer = tracePeer;
    o.psNoFn = TargetCapability::Global().IsSupported(TargetCapability::kPsNoFn);
    o.derivedFrameNumbers = settings.timePanelShown != 0;
    o.group1Sims = settings.gsmInstanceShown;
    o.group2Sims = settings.umtsInstanceShown;
    o.version = LogFormatVersion();
    o.classColors = &settings.traceClassColors;
    o.sapColors = &settings.sapColors;
    o.gpdMessageId = gpdMessageId;
    return o;
}

// Mode 0 builds the log file's path from the record: the drive letter is the SAP id taken as a
// character, the file name the first four buffer bytes as a number. SAP id 67 and the bytes 10 27
// 00 00 (hex) give "C:\GDILog\10000.log". With fewer than four bytes there is no number and the
// text is empty.
std::string PsSnapshotResult(const PS_Trc_Prim& r) {
    switch (static_cast<int32_t>(r.msgId)) {
    case 0: {
        const uint16_t length = r.GdiBufferLength();
        if (length < 4)
            return {};
        char buf[128];
        std::snprintf(buf, sizeof buf, "Normal Mode, success! File: %c:\\GDILog\\%u.log",
                      static_cast<char>(r.sapId), LowWord32(r.GdiBuffer(), length));
        return buf;
    }
    default:
        return GdiStatusText(static_cast<int32_t>(r.msgId));
    }
}

// The limit is in UTF-16 units and the length in bytes, hence the doubling: the default 259 units
// allow at most 518 bytes. An unpaired surrogate becomes '?'.
std::string PsUtf16Name(const uint8_t* bytes, size_t length, size_t maxUnits) {
    Utf16Limits limits;
    limits.loneSurrogate = '?';
    return Utf16LeToUtf8(bytes, std::min(length, maxUnits * 2), limits);
}

// ------------------------------------------------------------------ names

std::string PsRowFormatter::GetModuleName(int32_t id, bool warn) {
    // This and the other Get lookups go straight to the source, even after RememberNames; only the
    // Into versions used by the cells profit from remembered names.
    std::string name;
    if (!source_.ModuleName(id, name) && warn)
        warned_ = true;
    return name;
}

std::string PsRowFormatter::GetSapName(int32_t id, bool warn) {
    std::string name;
    if (!source_.SapName(id, name) && warn)
        warned_ = true;
    return name;
}

std::string PsRowFormatter::GetTraceClassName(int32_t moduleId, int classIndex) const {
    std::string module;
    const std::vector<std::string>& names = source_.TraceClassNames();
    // The module must be known even though its name does not enter the result. The negative test
    // comes before the cast, which would otherwise turn -1 into a huge index. A failure here
    // raises no warning, unlike the other lookups.
    if (!source_.ModuleName(moduleId, module) || classIndex < 0 ||
        static_cast<size_t>(classIndex) >= names.size())
        return {};
    return names[static_cast<size_t>(classIndex)];
}

std::string PsRowFormatter::GetMessageName(int32_t id, bool warn) {
    std::string name;
    if (source_.MessageName(id, name))
        return name;
    if (warn)
        warned_ = true;
    return "MsgID = " + std::to_string(id);
}

// Only the address is kept, so names must outlive this formatter's use of it. NewUse comes first,
// so that names held from an earlier run, perhaps of another database, are not served again.
void PsRowFormatter::RememberNames(PsRememberedNames& names) {
    names.names.NewUse();
    remembered_ = &names;
}

// On failure out is not reliable: it may be untouched or hold whatever the source left there. The
// callers therefore clear or overwrite it.
bool PsRowFormatter::NameOf(int kind, int32_t id, std::string& out) const {
    auto ask = [this, kind, id](std::string& name) {
        switch (kind) {
        case PsRememberedNames::kModules:
            return source_.ModuleName(id, name);
        case PsRememberedNames::kSaps:
            return source_.SapName(id, name);
        default:
            return source_.MessageName(id, name);
        }
    };
    if (!remembered_)
        return ask(out);
    const std::string* name = remembered_->names.Find(static_cast<size_t>(kind), static_cast<uint32_t>(id), ask);
    // Copied rather than handed out, because MessageCellInto may append the GPD suffix to out and
    // must not alter the remembered name.
    if (name)
        out = *name;
    return name != nullptr;
}

void PsRowFormatter::ModuleNameInto(int32_t id, std::string& out) {
    if (!NameOf(PsRememberedNames::kModules, id, out)) {
        out.clear();
        warned_ = true;
    }
}

void PsRowFormatter::SapNameInto(int32_t id, std::string& out) {
    if (!NameOf(PsRememberedNames::kSaps, id, out)) {
        out.clear();
        warned_ = true;
    }
}

void PsRowFormatter::TraceClassNameInto(int32_t moduleId, int classIndex, std::string& out) const {
    // out holds the module's name while it is looked up.
    const std::vector<std::string>& names = source_.TraceClassNames();
    // The module lookup comes first and fills out, so an index out of range must still reach the
    // clear below, or the cell would show the module's name as the trace class.
    if (!NameOf(PsRememberedNames::kModules, moduleId, out) || classIndex < 0 ||
        static_cast<size_t>(classIndex) >= names.size()) {
        out.clear();
        return;
    }
    out = names[static_cast<size_t>(classIndex)];
}

// An unknown message shows as, for instance, "MsgID = 12" and raises the warning. The suffix test
// needs gpdMessageId to be non-negative, since -1 means that the message is not known and could
// equal an id of all ones.
void PsRowFormatter::MessageCellInto(const PS_Trc_Prim& r, const PsFormatOptions& o, std::string& out) {
    const int32_t id = static_cast<int32_t>(r.msgId);
    if (!NameOf(PsRememberedNames::kMessages, id, out)) {
        warned_ = true;
        out = "MsgID = ";
        out += std::to_string(id);
    }
    if (o.gpdMessageId >= 0 && id == o.gpdMessageId)
        out += GetGpdSuffix(r, o.gpdMessageId);
}

// Joins the numbers with " / ", so SIMs 0 and 2 of group 1 with frames 100 and 205 give "100 /
// 205". The text does not say which SIM a number belongs to; a switched-off SIM leaves no gap.
std::string PsRowFormatter::GetFrameNumberText(const PS_Trc_Prim& r, const PsFormatOptions& o) const {
    std::string text;
    if (!o.derivedFrameNumbers)
        return text;
    for (int group = 1; group <= 2; ++group) {
        const std::array<uint8_t, 16>& sims = group == 1 ? o.group1Sims : o.group2Sims;
        // The smaller of the map count and the 16 switches bounds the loop, so more maps than
        // switches cannot index past the array.
        const int maps = std::min<int>(source_.TimeMapCount(group), static_cast<int>(sims.size()));
        for (int sim = 0; sim < maps; ++sim) {
            if (!sims[static_cast<size_t>(sim)])
                continue;
            const uint32_t frame = source_.MapFrame(group, sim, r.timeStamp, r.time);
            if (!text.empty())
                text += " / ";
            text += std::to_string(frame);
        }
    }
    return text;
}

std::string PsRowFormatter::GetGpdSuffix(const PS_Trc_Prim& r, int32_t gpdMessageId) const {
    std::string suffix;
    if (gpdMessageId < 0 || static_cast<int32_t>(r.msgId) != gpdMessageId)
        return suffix;
    int32_t offset = 0, size = 0;
    const uint8_t* local = r.localParam.get();
    const size_t localLength = local ? r.localLen : 0;
    // The layout comes from the database and the length from the record, so they need not agree.
    // The offset is proven non-negative and inside the buffer before the subtraction below, which
    // therefore leaves at least 1.
    if (source_.FieldLayout(kPsGpdStructName, "trace_id", offset, size) && offset >= 0 &&
        static_cast<size_t>(offset) < localLength && size > 0) {
        uint64_t value = 0;
        // Reads at most what the field, the 64-bit value and the buffer each allow: offset 4 and
        // size 4 in a 6-byte buffer read 2 bytes. They are combined little-endian, the bytes left
        // out counting as 0.
        const size_t bytes = std::min<size_t>({static_cast<size_t>(size), 8, localLength - offset});
        for (size_t i = 0; i < bytes; ++i)
            value |= static_cast<uint64_t>(local[offset + i]) << (8 * i);
        std::string name;
        if (source_.TraceIdName(static_cast<int64_t>(value), name))
            suffix = " (" + name + ")";
    }
    PsGpdBuffers gpd;
    uint8_t a = 0, b = 0;
    // Bytes 4 and 5 of an IPv4 header are its identification field in network order, so the first
    // byte is printed first: 1a and 2b give " (IPv4 IPID: 1a2b)". This part does not depend on the
    // trace id part, and either can appear alone.
    if (ParsePsGpdBuffers(r.peerMsg.get(), r.peerMsg ? r.peerLen : 0, gpd) && gpd.DataByte(4, a) &&
        gpd.DataByte(5, b)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, " (IPv4 IPID: %02x%02x)", a, b);
        suffix += buf;
    }
    return suffix;
}

ColorRef PsRowFormatter::RowColor(const PS_Trc_Prim& r, const PsFormatOptions& o) const {
    // The tag colour is returned as it is: 0 for a trace without a known tag is not turned into
    // white, as it is for the map colours below.
    if (o.tracePeer && IsPsTraceKind(r.kind))
        return TracePeerTagColor(r.text);
    const PsKindInfo& info = PsKindOf(r.kind);
    ColorRef color = info.fixedColor;
    if (info.color == PsKindInfo::ColorRule::TraceClass)
        color = o.classColors ? static_cast<ColorRef>(o.classColors->GetTraceClassColor(
                                    static_cast<int32_t>(r.srcModId), r.traceClass))
                              : 0;
    else if (info.color == PsKindInfo::ColorRule::Sap)
        color = o.sapColors ? static_cast<ColorRef>(
                                  IntMapLookupOrZero(o.sapColors->colors, static_cast<int32_t>(r.sapId)))
                            : 0;
    else
        return color;
    // Reached only by the two map rules, where 0 stands for no colour set, or no map given. A
    // fixed colour has already been returned unchanged.
    return color == 0 ? kPsWhite : color;
}

// ------------------------------------------------------------------ cells

void PsRowFormatter::FrameCell(const PS_Trc_Prim& r, const PsFormatOptions& o, std::string& out) const {
    // Appends to out in the ordinary forms and leaves it alone in the empty ones, so it relies on
    // Cell having cleared it.
    const PsKindInfo::FrameForm form = PsKindOf(r.kind).frame;
    if (form == PsKindInfo::FrameForm::None)
        return;
    // Tested before the Drop form, because a drop indicator does show derived numbers. With the
    // target feature on but the setting off the cell is empty; the stored frame words are not used
    // instead.
    if (o.psNoFn) {
        out = GetFrameNumberText(r, o);
        return;
    }
    if (form == PsKindInfo::FrameForm::Drop)
        return;
    AppendInt(out, r.frameNumber);
    // An sfnLow of -1 marks a missing sfn. Form A writes "0" for it to keep three parts, as in
    // "100 / 0 / 7", while form B drops the part and shows just "100".
    if (form == PsKindInfo::FrameForm::A) {
        out += " / ";
        out += r.sfnLow == -1 ? std::string("0") : std::to_string(r.sfn);
        out += " / ";
        AppendInt(out, r.frameNumber2);
    } else if (r.sfnLow != -1) {
        out += " / ";
        out += std::to_string(r.sfn);
    }
}

// A search may skip cells by this answer, so it has to be true only where the cell holds nothing
// but the numeric characters. Empty cells, such as a GPS record's frame, meet that as well. A
// change to the frame or time formats must keep to kPsNumericCellChars.
bool PsCellIsNumeric(const PS_Trc_Prim& r, const PsFormatOptions& o, int column) {
    switch (column) {
    case kPsColIndex:
    case kPsColFrame:
    case kPsColTime:
        return true;
    case kPsColLocalTime:
        // As LocalTimeCell: the stored text in a 3.2 log, else a formatted time.
        return !(o.version.majorVersion == 3 && o.version.minorVersion == 2) || r.kind == kPsStoredKind10 ||
               r.kind == kPsLossIndicator;
    default:
        return false;
    }
}

void PsRowFormatter::LocalTimeCell(const PS_Trc_Prim& r, const PsFormatOptions& o, std::string& out) const {
    // GPS records and drop indicators do not take the log's stored text, even in a 3.2 log.
    // PsCellIsNumeric repeats this condition, and the two must change together.
    const bool alwaysFormatted = r.kind == kPsStoredKind10 || r.kind == kPsLossIndicator;
    const bool v32 = o.version.majorVersion == 3 && o.version.minorVersion == 2;
    if (v32 && !alwaysFormatted) {
        out = r.legacyText;
        return;
    }
    FileTimeToText(r.time, out, true);
    // A 3.2 log keeps no formatted time the general rule would show: the
    // rows that never take the stored text are formatted all the same.
    if (out.empty() && v32)
        out = FormatLocalTime(r.time);
}

void PsRowFormatter::Cell(const PS_Trc_Prim& r, int64_t recordNumber, const PsFormatOptions& o, int column,
                          std::string& out) {
    // Needed because out is reused from row to row and many branches below write nothing: without
    // it a cell would keep the previous record's text.
    out.clear();
    const int32_t kind = r.kind;
    switch (column) {
    case kPsColType:
        if (kind != kPsStoredKind10)
            out = PsKindOf(kind).typeText;
        else
            out = PsTypeText(r);
        return;
    case kPsColIndex:
        out = std::to_string(recordNumber);
        return;
    case kPsColFrame:
        FrameCell(r, o, out);
        return;
    case kPsColTime:
        // The time column of a GPS record stays empty; its local time is still shown.
        if (kind != kPsStoredKind10)
            AppendInt(out, r.timeStamp);
        return;
    case kPsColLocalTime:
        LocalTimeCell(r, o, out);
        return;
    default:
        break;
    }
    int nameKind = 0;
    int32_t nameId = 0;
    // Module and SAP names are settled here for every kind that has them, so the switch below
    // handles only the remaining cells. A search that caches names by NameCell's kind and id
    // depends on both using the same rule.
    if (NameCell(r, column, nameKind, nameId)) {
        if (nameKind == PsRememberedNames::kSaps)
            SapNameInto(nameId, out);
        else
            ModuleNameInto(nameId, out);
        return;
    }
    char buf[512];
    const int32_t src = static_cast<int32_t>(r.srcModId);
    switch (kind) {
    case kPsTrace:
    case kPsInternalTrace:
    case kPsBriefTrace:
        // In the TracePeer view column 6 is the message column, so the trace text goes there. In
        // an ordinary view the destination of a trace stays empty.
        if (column == kPsColDest && o.tracePeer)
            out = r.text;
        else if (column == kPsColSap)
            TraceClassNameInto(src, r.traceClass, out);
        else if (column == kPsColMessage)
            out = r.text;
        return;
    case kPsErrorText:
        if (column == kPsColSource || column == kPsColDest)
            out = "Lumbrix";
        else if (column == kPsColMessage)
            out = r.text;
        return;
    case kPsRawData:
        // The message is the peer buffer read as text up to its first zero byte or its stored
        // length, whichever comes first, so it need not be terminated.
        if (column == kPsColSap)
            TraceClassNameInto(src, r.traceClass, out);
        else if (column == kPsColMessage && r.peerMsg)
            out.assign(reinterpret_cast<const char*>(r.peerMsg.get()),
                       strnlen(reinterpret_cast<const char*>(r.peerMsg.get()), r.peerLen));
        return;
    case kPsStoredKind10:
        if (column == kPsColSource)
            out = "GPSData";
        return;
    case kPsScreenImage:
        if (column == kPsColSource) {
            std::snprintf(buf, sizeof buf, "Layer Count: %u", r.destModId);
            out = buf;
        } else if (column == kPsColDest) {
            std::snprintf(buf, sizeof buf, "Clip Index: %u", r.srcModId);
            out = buf;
        } else if (column == kPsColSap) {
            std::snprintf(buf, sizeof buf, "Clip Length: %d", static_cast<int>(r.GdiBufferLength()));
            out = buf;
        } else if (column == kPsColMessage) {
            out = PsSnapshotResult(r);
        }
        return;
    case kPsSleepMode:
        if (column == kPsColSource)
            out = r.msgId != 0 ? "Enable Sleep Mode!" : "Disable Sleep Mode!";
        return;
    case kPsFileTransfer: {
        // An all-ones message id marks a deletion; any other value is the start address of the
        // block read. A deletion therefore shows no read length.
        const bool deletion = r.msgId == 0xFFFFFFFFu;
        if (column == kPsColSource && !deletion) {
            std::snprintf(buf, sizeof buf, "Read Length: %hu",
                          static_cast<unsigned short>(r.FileTransferDataLength()));
            out = buf;
        } else if (column == kPsColMessage) {
            const std::string name = PsUtf16Name(r.FileTransferPath(), r.FileTransferPathLength());
            if (deletion) {
                out = "Delete File: " + name;
            } else {
                // Only the fixed part passes through buf. The name is appended as a string, since
                // 259 units can take up to 777 bytes in UTF-8, more than buf holds.
                std::snprintf(buf, sizeof buf, "Start Address: 0x%08X, File: ", r.msgId);
                out = buf + name;
            }
        }
        return;
    }
    case kPsStackStatistics:
        if (column == kPsColMessage)
            out = "Get System Statistics!";
        return;
    case kPsSoftTracer:
        if (column == kPsColMessage)
            out = "Get Software Tracer Report!";
        return;
    case kPsLossIndicator:
        if (column == kPsColMessage)
            out = r.text;
        return;
    default: // EM and primitives (their names: NameCell)
        if (column == kPsColMessage)
            MessageCellInto(r, o, out);
        return;
    }
}

// Decides from the kind and column alone, without a lookup, so it can be static. When it returns
// false, kind and id are left as they were. Raw data and traces qualify only in the source column;
// their SAP column shows a trace class, which depends on two values and not on a single id.
bool PsRowFormatter::NameCell(const PS_Trc_Prim& r, int column, int& kind, int32_t& id) {
    if (column != kPsColSource && column != kPsColDest && column != kPsColSap)
        return false;
    switch (r.kind) {
    case kPsTrace:
    case kPsInternalTrace:
    case kPsBriefTrace:
    case kPsRawData:
        if (column != kPsColSource)
            return false;
        kind = PsRememberedNames::kModules;
        id = static_cast<int32_t>(r.srcModId);
        return true;
    case kPsErrorText:
    case kPsStoredKind10:
    case kPsScreenImage:
    case kPsSleepMode:
    case kPsFileTransfer:
    case kPsStackStatistics:
    case kPsSoftTracer:
    case kPsLossIndicator:
        return false;
    default: // EM and primitives
        kind = column == kPsColSap ? PsRememberedNames::kSaps : PsRememberedNames::kModules;
        id = static_cast<int32_t>(column == kPsColSource ? r.srcModId
                                  : column == kPsColDest ? r.destModId
                                                         : r.sapId);
        return true;
    }
}

// Call with the same vector for each row: resize keeps the existing strings, and Cell writes into
// their storage.
void PsRowFormatter::FormatCells(const PS_Trc_Prim& r, int64_t recordNumber, const PsFormatOptions& o,
                                 std::vector<std::string>& cells) {
    const int count = PsColumnCountOf(o.tracePeer);
    cells.resize(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c)
        Cell(r, recordNumber, o, c, cells[static_cast<size_t>(c)]);
}

// Checks the column against the view kind, so column 8 gives "" in the TracePeer view. FormatCell
// has no such check and would return the ordinary view's text for that column.
std::string PsRowFormatter::CellText(const PS_Trc_Prim& r, int64_t recordNumber, const PsFormatOptions& o,
                                     int column) {
    std::string out;
    if (column >= 0 && column < PsColumnCountOf(o.tracePeer))
        Cell(r, recordNumber, o, column, out);
    return out;
}
