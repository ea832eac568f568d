#pragma once
// The user's settings of the main program: worksheets and window placements,
// list-view columns and find state, filters, colours, font, ports, database
// paths, codec-library and auto-save options. The application holds exactly
// one; windows read and write its members directly. A workspace file is its
// serialised form.
//
// Strings that are stored (workspace, profile) hold at most 1023 bytes: the
// stored forms cannot read anything longer back, so the setters below refuse
// such a value instead of letting it break the next load.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "SettingsTypes.h"

// The mode last chosen through the shell's mode commands (0 open a log,
// 1 logging, 2 unit test, 4 L1 validation; 3, 5, 10 and 14 further modes).
// Distinct from the shell's live mode.
enum class ModeCommandCode : int32_t {
    OpenLog = 0,
    Logging = 1,
    UnitTest = 2,
    L1Validation = 4,
};

// Longest string the stored settings forms can read back.
constexpr size_t kMaxSettingsStringLength = 1023;
inline bool IsStorableSettingsString(std::string_view value) {
    return value.size() <= kMaxSettingsStringLength;
}
// Stores value in member when it is storable; false (member unchanged) otherwise.
bool SetSettingsString(std::string& member, std::string_view value);

class RegData {
public:
    RegData();
    // A full copy, never-stored members included.
    RegData(const RegData& other) = default;
    virtual ~RegData();

    // Copies every member that the workspace file stores; the never-stored
    // members (the name of traceClassColors, unsavedPsModuleFilters,
    // unsavedSapFilters, workspaceFile, gpsComPort, gpsBaudRate, the find-set
    // marks, the codec-library options and the message-tree
    // caps) keep this object's values.
    RegData& operator=(const RegData& other);

    void SetWorkspaceFile(const std::string& path) { workspaceFile = path; }
    // 1 and stored for 0 to 5, 10 and 14; 0 and unchanged otherwise.
    int SetLoggingMode(int mode);
    ModeCommandCode GetLoggingMode() const { return loggingMode; }

    // Setters of the stored strings; false (unchanged) for a value longer
    // than kMaxSettingsStringLength.
    bool SetDatabasePath(std::string_view path) { return SetSettingsString(databasePath, path); }
    bool SetDatabasePath2(std::string_view path) { return SetSettingsString(databasePath2, path); }
    bool SetDatabaseFolder(std::string_view folder) { return SetSettingsString(databaseFolder, folder); }
    bool SetFontName(std::string_view name) { return SetSettingsString(fontName, name); }
    bool SetAutoSaveBase(std::string_view base) { return SetSettingsString(autoSaveBase, base); }
    bool SetRuzIruPath(std::string_view path) { return SetSettingsString(ruzIruPath, path); }
    bool SetMailrunArmTrace(std::string_view name) { return SetSettingsString(mailrunArmTrace, name); }
    bool SetMailrunFcoreTrace(std::string_view name) { return SetSettingsString(mailrunFcoreTrace, name); }
    bool SetL2CoproTraceList(std::string_view list) { return SetSettingsString(l2CoproTraceList, list); }
    // Appends a find string to one of the find lists; false when too long.
    static bool AddFindString(std::vector<std::string>& list, std::string_view text);

    // The program options that no workspace carries (GPS port and baud rate,
    // codec-library options, compare-mark mode, decoded-message tree caps)
    // in the registry profile, section "Settings".
    // Load keeps a member whose key is missing or whose value is not usable.
    void LoadProgramOptions();
    bool SaveProgramOptions() const;

    // Appends a worksheet (an empty WindowMap to each of the four lists) or
    // removes worksheet i from all four; the lists keep equal lengths.
    void AddWorksheet(const std::string& name);
    bool RemoveWorksheet(size_t index);

    // Member-wise equality of every member (never-stored ones included).
    bool operator==(const RegData&) const = default;

    // ------------------------------------------------------------ members
    ModeCommandCode loggingMode = ModeCommandCode::Logging;
    std::vector<WindowMap> viewMaps;
    std::vector<WindowMap> listViewMaps;
    std::vector<WindowMap> emViewMaps;
    std::vector<WindowMap> auxViewMaps;
    int32_t comPort = 0;
    int32_t baudRate = 115200;
    int32_t flowControl = 1;
    int32_t l1ComPort = 1;
    int32_t l1BaudRate = 115200;
    int32_t l1FlowControl = 2;
    int32_t mailrunMaster = 0;
    int32_t mailrunArm = 1;
    int32_t mailrunFcore = 0;
    int32_t mailrunL2Copro = 0;
    std::string mailrunArmTrace;
    std::string mailrunFcoreTrace;
    std::string l2CoproTraceList;
    int32_t fontSize = 90;
    std::string fontName;
    int32_t windowArrangement = 2;
    int32_t listOption2 = 0;
    int32_t listOption3 = 10;
    std::string databasePath;
    std::string databasePath2;
    std::string databaseFolder;
    std::map<int32_t, ColorRef> colorTable;
    std::vector<std::string> errFindStrings;
    std::vector<std::string> sysFindStrings;
    std::vector<std::string> l1FindStrings;
    std::vector<std::string> psFindStrings;
    std::vector<std::string> mscFindStrings;
    std::vector<std::string> auxFindStrings;
    std::vector<bool> psFindFlags;
    std::vector<bool> mscFindFlags;
    std::vector<bool> l1FindFlags;
    int32_t l1FindValue = 0;
    std::vector<bool> l2CoproFindFlags;
    TraceClassColorMap traceClassColors;
    SapColorMap sapColors;
    L1ParamTable l1Params;
    int32_t multiFilterMode = 0;
    std::vector<FilterSetting> namedFilters;
    std::vector<L1ModuleEntry> savedL1Filters;
    PsModuleMap savedPsModuleFilters;
    PsSapMap savedSapFilters;
    PsModuleMap unsavedPsModuleFilters;
    PsSapMap unsavedSapFilters;
    PsModuleMap extraPsModuleFilters;
    PsSapMap extraSapFilters;
    std::vector<int32_t> l1Columns;
    std::vector<int32_t> sysColumns;
    std::vector<int32_t> errColumns;
    std::vector<int32_t> psColumns;
    std::vector<int32_t> psKeyColumns;
    std::vector<int32_t> commentColumns;
    std::vector<int32_t> gdiColumns;
    std::vector<int32_t> treeColumns;
    int32_t psViewSplit = 200;
    int32_t commentViewSplit = 200;
    int32_t gdiViewSplit = 300;
    int32_t detailExpandLevel = 4;
    int32_t atCommandBarShown = 1;
    int32_t commandBarShown = 1;
    int32_t autoClearBarShown = 1;
    int32_t autoDumpBarShown = 1;
    int32_t autoReadStatistics = 0;
    std::string workspaceFile;
    int32_t gpsComPort = -1;
    int32_t gpsBaudRate = 4800;
    int32_t connMode = -1;
    std::vector<std::string> l1Criteria;
    std::vector<std::string> psCriteria;
    std::vector<std::string> sysCriteria;
    std::vector<std::string> errCriteria;
    std::string l1Criterion;
    std::string psCriterion;
    std::string sysCriterion;
    std::string errCriterion;
    std::map<std::string, std::vector<L1ModuleEntry>> findL1Sets;
    std::map<std::string, PsFindSet> findPsSets;
    std::map<std::string, int32_t> l1FindSetMarks;
    std::map<std::string, int32_t> psFindSetMarks;
    std::vector<std::string> l1CriterionNames;
    std::vector<std::string> psCriterionNames;
    std::vector<std::string> sysCriterionNames;
    std::vector<std::string> errCriterionNames;
    std::map<std::string, NamedStringList> l1NamedCriteria;
    std::map<std::string, NamedStringList> psNamedCriteria;
    std::map<std::string, NamedStringList> sysNamedCriteria;
    std::map<std::string, NamedStringList> errNamedCriteria;
    int32_t optionA1 = 0;
    int32_t optionA2 = 5000;
    int32_t optionA3 = 2;
    std::vector<std::string> stringsA;
    int32_t optionB1 = 0;
    int32_t optionB2 = 5000;
    int32_t optionB3 = 2;
    std::vector<std::string> stringsB;
    int32_t razeOption = 7;
    int32_t optionC2 = 5000;
    int32_t optionC3 = 2;
    std::vector<std::string> stringsC;
    int32_t optionC4 = 0;
    std::map<int32_t, EmGraphConfig> emGraphs;
    int32_t qbrConnectNotify = 0;
    int32_t relayConnectNotify = 1;
    int32_t remoteModemCommands = 1;
    int32_t autoSaveAbnormalEventInfo = 1;
    int32_t saveRuzIruToLog = 1;
    int32_t ruzIruSource = 0;
    std::string ruzIruPath;
    // Program options of the profile that no workspace carries: the node
    // and array-element caps of one record's decoded-message tree and
    // structure dumps.
    int32_t messageTreeMaxNodes = 20000;
    int32_t messageTreeMaxArrayElements = 2048;
    uint8_t timePanelShown = 1;
    std::array<uint8_t, 16> gsmInstanceShown;
    std::array<uint8_t, 16> umtsInstanceShown;
    uint8_t saveAllSettings = 0;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    int32_t dumpOption = 0;
    int32_t psFindLostRecords = 0;
    int32_t psFindCaseOption = 0;
    int32_t l1FindLostRecords = 0;
    int32_t l1FindCaseOption = 0;
    int32_t sysFindCaseOption = 0;
    int32_t errFindCaseOption = 0;
    int32_t usbReconnectSamePort = 0;
    int32_t addThroughputInfo = 0;
    uint8_t busMonitorParseOption = 0;
    uint8_t enableAllEmInfo = 0;
    int32_t autoSaveEnabled = 0;
    std::string autoSaveBase;
    int32_t autoSaveMinutes = 15;
};

// The 18 type colours of a fresh settings object, keys 0 to 17.
extern const ColorRef kDefaultTypeColors[18];
// The profile section and keys of the program options.
extern const char kProgramOptionsSection[];
