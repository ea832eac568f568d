/*
 * Fills, copies and stores the settings object. The constructor sets the defaults that the class
 * declaration leaves open; LoadProgramOptions then overlays what the profile holds, and
 * SaveProgramOptions writes the same keys back. Loaded numbers pass a range check and strings
 * given to the setters a length check, and a rejected value leaves the member as it was.
 * Assignment carries over the workspace part only, so the target keeps its own profile options.
 * The worksheet methods keep four parallel lists in step, and the colour and map helpers at the
 * end read unknown keys as 0 and never add one.
 */
#include "RegData.h"

#include <charconv>
#include <cstddef>

#include "ProgramFolder.h"

// The position in this table is the key in colorTable: the constructor stores entry 4, 0xFF8000,
// under key 4. Reordering the entries would therefore give the types other default colours.
const ColorRef kDefaultTypeColors[18] = {
    0x0000FF, 0x001E5D, 0xBA0000, 0x005D3F, 0xFF8000, 0x9B0069, 0x0055F0, 0xFF8000, 0x00547C,
    0xFFB624, 0x404080, 0x404080, 0x404080, 0xFF0000, 0xFF00FF, 0x408080, 0x000000, 0x808080,
};

const char kProgramOptionsSection[] = "Settings";

namespace {
// The automatic names of the auto-save ("<base>_<n>.lmg") go into the
// user's program folder unless the user picks another place.
std::string DefaultAutoSaveBase() {
    return GetProgramFolder() + "/LumAutoSave";
}

// Loading and saving share these keys. If one is renamed, a value stored under the old name is no
// longer found, and the member keeps the value it had before loading.
constexpr char kGpsPortKey[] = "GPS Port";
constexpr char kGpsBaudRateKey[] = "GPS Baud Rate";
constexpr char kSaveRuzIruKey[] = "Save RUZIRU to log file";
constexpr char kRuzIruSourceKey[] = "RUZIRU Source";
constexpr char kRuzIruPathKey[] = "RUZIRU Path";
constexpr char kTreeMaxNodesKey[] = "Message Tree Nodes";
constexpr char kTreeMaxArrayKey[] = "Message Tree Array Elements";

// Adjacent literals join into one string, so the comma that ends a line is what separates its last
// name from the first name of the next line.
constexpr char kDefaultL2CoproTraceList[] =
    "TRACE_L2Copro_DPA_MAC_HS,TRACE_L2Copro_DPA_RLC_IM,TRACE_L2Copro_DPA_RLC_RO,TRACE_L2Copro_DPA_RLC_CTRL,"
    "TRACE_L2Copro_DPA_RLC_SDU,TRACE_L2Copro_UPA_MAC_E,TRACE_L2Copro_UPA_RLC,TRACE_L2Copro_DPA_MAC_HS_DROP,"
    "TRACE_L2Copro_DPA_MAC_D,TRACE_L2Copro_DPA_MAC_D_DROP,TRACE_L2Copro_UPA_MAC_DESC";

// A whole decimal number within [lo, hi]; false for anything else.
bool ParseIntInRange(const std::string& text, int32_t lo, int32_t hi, int32_t& out) {
    int32_t v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (text.empty() || ec != std::errc() || ptr != last || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// A profile value, or false when the key is missing.
bool FindProfileValue(const char* key, std::string& out) {
    static const std::string kMissing("\x01missing\x01");
    out = GetProfileString(kProgramOptionsSection, key, kMissing);
    return out != kMissing;
}

// The result of the parse is ignored on purpose: on failure the member still has its earlier
// value, which is the fallback wanted. With the range 0 to 1500000, "9600" is stored, while
// "2000000" or "fast" changes nothing.
void LoadProfileInt(const char* key, int32_t lo, int32_t hi, int32_t& member) {
    std::string text;
    if (FindProfileValue(key, text))
        ParseIntInRange(text, lo, hi, member);
}

} // namespace

// The limit counts bytes, not characters: 1023 bytes are accepted, 1024 are refused.
bool SetSettingsString(std::string& member, std::string_view value) {
    if (!IsStorableSettingsString(value))
        return false;
    member.assign(value);
    return true;
}

// Parentheses matter for the flag vectors: (8, true) makes eight set flags, while braces would be
// taken as a list of two elements.
RegData::RegData()
    : mailrunArmTrace("TRACE_LMU_MDARM"), mailrunFcoreTrace("TRACE_LMU_FCORE4"),
      l2CoproTraceList(kDefaultL2CoproTraceList), fontName("Arial"), psFindFlags(8, true),
      mscFindFlags(8, true), l1FindFlags(2, true), l2CoproFindFlags(8, true), autoSaveBase(DefaultAutoSaveBase()) {
    for (int key = 0; key < 18; ++key)
        colorTable.emplace(key, kDefaultTypeColors[key]);
    // These arrays have no initializer in the class, so without the fills their bytes would be
    // indeterminate when copied or compared.
    gsmInstanceShown.fill(1);
    umtsInstanceShown.fill(1);
}

RegData::~RegData() = default;

// The members are listed by hand, and the compiler does not notice one that is left out, so a new
// workspace member needs a line here. The defaulted copy constructor differs: RegData b(a) takes
// over gpsComPort, b = a does not. Since the defaulted comparison looks at every member, b == a
// can be false right after an assignment.
RegData& RegData::operator=(const RegData& o) {
    // namedFilters is cleared before it is refilled from o, so without this test a self-assignment
    // would lose all filters.
    if (this == &o)
        return *this;
    loggingMode = o.loggingMode;
    viewMaps = o.viewMaps;
    listViewMaps = o.listViewMaps;
    emViewMaps = o.emViewMaps;
    auxViewMaps = o.auxViewMaps;
    comPort = o.comPort;
    baudRate = o.baudRate;
    flowControl = o.flowControl;
    l1ComPort = o.l1ComPort;
    l1BaudRate = o.l1BaudRate;
    l1FlowControl = o.l1FlowControl;
    mailrunMaster = o.mailrunMaster;
    mailrunArm = o.mailrunArm;
    mailrunFcore = o.mailrunFcore;
    mailrunL2Copro = o.mailrunL2Copro;
    mailrunArmTrace = o.mailrunArmTrace;
    mailrunFcoreTrace = o.mailrunFcoreTrace;
    l2CoproTraceList = o.l2CoproTraceList;
    fontSize = o.fontSize;
    fontName = o.fontName;
    windowArrangement = o.windowArrangement;
    listOption2 = o.listOption2;
    listOption3 = o.listOption3;
    databasePath = o.databasePath;
    databasePath2 = o.databasePath2;
    databaseFolder = o.databaseFolder;
    colorTable = o.colorTable;
    errFindStrings = o.errFindStrings;
    sysFindStrings = o.sysFindStrings;
    l1FindStrings = o.l1FindStrings;
    psFindStrings = o.psFindStrings;
    mscFindStrings = o.mscFindStrings;
    auxFindStrings = o.auxFindStrings;
    psFindFlags = o.psFindFlags;
    mscFindFlags = o.mscFindFlags;
    l1FindFlags = o.l1FindFlags;
    l1FindValue = o.l1FindValue;
    l2CoproFindFlags = o.l2CoproFindFlags;
    traceClassColors.colors = o.traceClassColors.colors; // the name text stays
    sapColors.colors = o.sapColors.colors;               // only the map is stored
    l1Params = o.l1Params;
    multiFilterMode = o.multiFilterMode;
    namedFilters.clear();
    namedFilters.reserve(o.namedFilters.size());
    for (const FilterSetting& f : o.namedFilters)
        namedFilters.push_back(f);
    savedL1Filters = o.savedL1Filters;
    savedPsModuleFilters = o.savedPsModuleFilters;
    savedSapFilters = o.savedSapFilters;
    extraPsModuleFilters = o.extraPsModuleFilters;
    extraSapFilters = o.extraSapFilters;
    l1Columns = o.l1Columns;
    sysColumns = o.sysColumns;
    errColumns = o.errColumns;
    psColumns = o.psColumns;
    psKeyColumns = o.psKeyColumns;
    commentColumns = o.commentColumns;
    gdiColumns = o.gdiColumns;
    treeColumns = o.treeColumns;
    psViewSplit = o.psViewSplit;
    commentViewSplit = o.commentViewSplit;
    gdiViewSplit = o.gdiViewSplit;
    detailExpandLevel = o.detailExpandLevel;
    atCommandBarShown = o.atCommandBarShown;
    commandBarShown = o.commandBarShown;
    autoClearBarShown = o.autoClearBarShown;
    autoDumpBarShown = o.autoDumpBarShown;
    autoReadStatistics = o.autoReadStatistics;
    connMode = o.connMode;
    l1Criteria = o.l1Criteria;
    psCriteria = o.psCriteria;
    sysCriteria = o.sysCriteria;
    errCriteria = o.errCriteria;
    l1Criterion = o.l1Criterion;
    psCriterion = o.psCriterion;
    sysCriterion = o.sysCriterion;
    errCriterion = o.errCriterion;
    findL1Sets = o.findL1Sets;
    findPsSets = o.findPsSets;
    l1CriterionNames = o.l1CriterionNames;
    psCriterionNames = o.psCriterionNames;
    sysCriterionNames = o.sysCriterionNames;
    errCriterionNames = o.errCriterionNames;
    l1NamedCriteria = o.l1NamedCriteria;
    psNamedCriteria = o.psNamedCriteria;
    sysNamedCriteria = o.sysNamedCriteria;
    errNamedCriteria = o.errNamedCriteria;
    optionA1 = o.optionA1;
    optionA2 = o.optionA2;
    optionA3 = o.optionA3;
    stringsA = o.stringsA;
    optionB1 = o.optionB1;
    optionB2 = o.optionB2;
    optionB3 = o.optionB3;
    stringsB = o.stringsB;
    razeOption = o.razeOption;
    optionC2 = o.optionC2;
    optionC3 = o.optionC3;
    stringsC = o.stringsC;
    optionC4 = o.optionC4;
    emGraphs = o.emGraphs;
    qbrConnectNotify = o.qbrConnectNotify;
    relayConnectNotify = o.relayConnectNotify;
    remoteModemCommands = o.remoteModemCommands;
    autoSaveAbnormalEventInfo = o.autoSaveAbnormalEventInfo;
    timePanelShown = o.timePanelShown;
    gsmInstanceShown = o.gsmInstanceShown;
    umtsInstanceShown = o.umtsInstanceShown;
    saveAllSettings = o.saveAllSettings;
    clientWidth = o.clientWidth;
    clientHeight = o.clientHeight;
    dumpOption = o.dumpOption;
    psFindLostRecords = o.psFindLostRecords;
    psFindCaseOption = o.psFindCaseOption;
    l1FindLostRecords = o.l1FindLostRecords;
    l1FindCaseOption = o.l1FindCaseOption;
    sysFindCaseOption = o.sysFindCaseOption;
    errFindCaseOption = o.errFindCaseOption;
    usbReconnectSamePort = o.usbReconnectSamePort;
    addThroughputInfo = o.addThroughputInfo;
    busMonitorParseOption = o.busMonitorParseOption;
    enableAllEmInfo = o.enableAllEmInfo;
    autoSaveEnabled = o.autoSaveEnabled;
    autoSaveBase = o.autoSaveBase;
    autoSaveMinutes = o.autoSaveMinutes;
    return *this;
}

// Modes 3, 5, 10 and 14 have no enumerator, but the enum's fixed int32_t base lets it hold them,
// so a switch over the mode needs a default branch. Mode 6, for example, gives 0 and leaves the
// old mode in place.
int RegData::SetLoggingMode(int mode) {
    if ((mode >= 0 && mode <= 5) || mode == 10 || mode == 14) {
        loggingMode = static_cast<ModeCommandCode>(mode);
        return 1;
    }
    return 0;
}

// Only the length is checked; empty texts and duplicates are appended as they come.
bool RegData::AddFindString(std::vector<std::string>& list, std::string_view text) {
    if (!IsStorableSettingsString(text))
        return false;
    list.emplace_back(text);
    return true;
}

// Can be called on an object in use: keys that are missing or unusable leave the current values,
// not the defaults. The lower bound of 1 keeps a stored 0 from becoming a tree cap, and -1 is
// accepted as a port because it is the member's initial value.
void RegData::LoadProgramOptions() {
    LoadProfileInt(kGpsPortKey, -1, INT32_MAX, gpsComPort);
    LoadProfileInt(kGpsBaudRateKey, 0, 1500000, gpsBaudRate);
    LoadProfileInt(kSaveRuzIruKey, 0, 1, saveRuzIruToLog);
    LoadProfileInt(kRuzIruSourceKey, 0, 3, ruzIruSource);
    LoadProfileInt(kTreeMaxNodesKey, 1, INT32_MAX, messageTreeMaxNodes);
    LoadProfileInt(kTreeMaxArrayKey, 1, INT32_MAX, messageTreeMaxArrayElements);
    std::string path;
    if (FindProfileValue(kRuzIruPathKey, path))
        SetRuzIruPath(path);
}

bool RegData::SaveProgramOptions() const {
    // The path is written last so that a refused one leaves the numbers stored.
    bool ok = WriteProfileInt(kProgramOptionsSection, kGpsPortKey, gpsComPort);
    // The write stands to the left of && so that it runs even after an earlier one failed; with ok
    // first, one failure would skip the remaining keys.
    ok = WriteProfileInt(kProgramOptionsSection, kGpsBaudRateKey, gpsBaudRate) && ok;
    ok = WriteProfileInt(kProgramOptionsSection, kSaveRuzIruKey, saveRuzIruToLog) && ok;
    ok = WriteProfileInt(kProgramOptionsSection, kRuzIruSourceKey, ruzIruSource) && ok;
    ok = WriteProfileInt(kProgramOptionsSection, kTreeMaxNodesKey, messageTreeMaxNodes) && ok;
    ok = WriteProfileInt(kProgramOptionsSection, kTreeMaxArrayKey, messageTreeMaxArrayElements) && ok;
    // ruzIruPath is public and can be set without its setter, hence the second length check.
    if (!IsStorableSettingsString(ruzIruPath))
        return false;
    return WriteProfileString(kProgramOptionsSection, kRuzIruPathKey, ruzIruPath) && ok;
}

// Only the viewMaps entry carries the name; the entries of the other three lists are
// default-constructed and belong to it by index alone.
void RegData::AddWorksheet(const std::string& name) {
    WindowMap first;
    first.name = name;
    viewMaps.push_back(std::move(first));
    listViewMaps.emplace_back();
    emViewMaps.emplace_back();
    auxViewMaps.emplace_back();
}

bool RegData::RemoveWorksheet(size_t index) {
    // All four lists are tested before the first erase, so a refused index leaves none of them
    // shortened and the indexes still match.
    if (index >= viewMaps.size() || index >= listViewMaps.size() || index >= emViewMaps.size() ||
        index >= auxViewMaps.size())
        return false;
    // Later worksheets move down by one: after removing index 1 of 3, the former index 2 is found
    // at 1, so indexes held elsewhere must be adjusted.
    viewMaps.erase(viewMaps.begin() + static_cast<std::ptrdiff_t>(index));
    listViewMaps.erase(listViewMaps.begin() + static_cast<std::ptrdiff_t>(index));
    emViewMaps.erase(emViewMaps.begin() + static_cast<std::ptrdiff_t>(index));
    auxViewMaps.erase(auxViewMaps.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

// A result of 0 can mean an unknown module, a class index out of range or a stored colour of 0;
// the caller cannot tell these apart.
int32_t TraceClassColorMap::GetTraceClassColor(int32_t moduleId, int classIndex) const {
    auto it = colors.find(moduleId);
    if (it == colors.end() || classIndex < 0 || static_cast<size_t>(classIndex) >= it->second.size())
        return 0;
    return it->second[static_cast<size_t>(classIndex)];
}

// Neither adds a module nor lengthens its colour list; a call for an absent slot is dropped
// without notice.
void TraceClassColorMap::SetTraceClassColor(int32_t moduleId, int classIndex, int32_t color) {
    auto it = colors.find(moduleId);
    if (it == colors.end() || classIndex < 0 || static_cast<size_t>(classIndex) >= it->second.size())
        return;
    it->second[static_cast<size_t>(classIndex)] = color;
}

// Uses find because operator[] would insert the missing key, which a const map does not allow.
int32_t IntMapLookupOrZero(const std::map<int32_t, int32_t>& map, int32_t key) {
    auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}

// Returns 1 even when the new value equals the old one; 0 means only that the key is absent.
int IntMapSetExisting(std::map<int32_t, int32_t>& map, int32_t key, int32_t value) {
    auto it = map.find(key);
    if (it == map.end())
        return 0;
    it->second = value;
    return 1;
}
