#pragma once
// When the main frame's commands are enabled and checked: one rule per
// command id (ranges included), as a pure function of what the frame, the
// application and the current document tell about themselves. The menu, the
// toolbar and the command bars ask it when a menu opens and at idle time.
//
// How the rules read the document:
// - A command without an update rule is always enabled (hasUpdateRule false).
// - A rule that names a document ("doc" below) disables the command without
//   one. So does a rule whose inputs live in the document: the trace-view
//   toggles, the engineering-mode pages, SIM entries, Tx power and sleep-mode
//   views, the KDWP and CTI channels, the sound-effects switch. Their handlers
//   fetch the current document first and disable the item when there is none.
// - Every other rule reads only the logging state and mode, the target's
//   capabilities, the application's options and the frame's own bars, panels
//   and dialogs, and applies as written with or without a document (the mode
//   and open commands must work at start-up, before any document exists).
#include <functional>
#include <set>
#include <string>
#include <vector>

class TargetCapability;
class TargetTypeDB;

// The application's on/off options that set check marks.
struct CommandOptions {
    bool syncViews = false;             // [Option] Sync Lumbrix Views
    bool hubRegistration = false;       // [Option] Meridian
    bool autoReadStatistics = false;    // [Option] Auto Read Statistics
    bool compareStructure = false;      // [Option] Compare Structure
    bool autoSave = false;              // [Option] Auto Save...
    bool autoGdiSnapshot = false;       // [Option] Auto GDI Snapshot...
    bool autoRetryTransfer = false;     // [Option] Auto Retry When Data Transfer Failed
    bool parseL1Offline = false;        // [Option] Parse L1 in Offline Logging Mode
    bool labLogging = false;            // Lab Logging
    bool autoSaveAbnormalEvent = false; // [Option] Auto Save Abnormal Event Info
    bool onDemandDecoding = false;      // [Option] On Demand Decoding
    bool showFrameInfo = false;         // [Option] Show Frame Info in PS View
    bool disableUpdater = false;        // Disable Uplift
    bool usbAutoReconnect = false;      // [Option] USB Auto Re-connect ...
    bool addThroughputInfo = false;     // [Option] Add throughput Lumbrix information
    bool filterL1OnOpen = false;        // [Option] Filter L1 trace when opening files
    bool qbrMaster = false;             // [Option] Master Mode - QBR
    bool relayMaster = false;           // [Option] Master Mode - Relayon
    bool kivaSlave = false;             // [Option] Slave Mode - Kiva mode logging
    bool ctiOption = false;             // the CTI option switch
    bool allEmInfo = false;             // Enable All EM Info
};

// A virtual channel, the CTI channel: this state means closed.
inline constexpr int kChannelClosed = 2;

// The neighbours of the shell whose commands need them (ShellServices).
enum class CommandService {
    None,
    Filters,       // the filter sheet and the filter list
    DefaultFilter, // the default-filter dialog
    FindByFilter,  // the find-by-filter dialog
    TargetTools,
    EmPages,
    Charts,   // the event, sleep-mode and Tx power views
    MscChart, // the message sequence chart
    AuxLogs,
    ScriptConsole,
    LoadAnalysis,
    SoftwareTrace,
    BusMonitor,
};

// The neighbour without which command id does nothing; None for the
// commands of the shell itself.
CommandService ServiceOfCommand(int id);

struct CommandContext {
    // Logging state 0..8 and mode 0..7 of the application's LoggingState.
    int state = 0;
    int mode = 0;
    bool hasDocument = false;  // a current document exists
    bool hasPsRecords = false; // the current document holds PS records
    bool suspended = false;    // logging is suspended
    bool offlineParse = false; // the application's offline-parse flag
    // The current document holds records a save can write and no save of
    // it runs; records came since its last save.
    bool docHasRecordsToSave = false;
    bool docModified = false;
    // The document's own rule for Save Log As (Quick): a mode chosen,
    // connected, disconnected or replaying, or paused with records unsaved
    // (never on a log opened from disk, which has no automatic name).
    bool docQuickSaveAllowed = false;

    // Target capabilities (TargetCapability flags).
    bool capMiniLogSupport = false;  // "LUMBRIX_MINI_LOG_SUPPORT"
    bool capTarskBusMonitor = false; // "LUMBRIX_TARSK_BUS_MONITOR"
    bool capPsNoFn = false;          // "LUMBRIX_PS_NO_FN"
    // The database has the layer-2 coprocessor (DatabaseHasL2Coprocessor).
    bool databaseHasL2Copro = false;

    // Views, bars, panels and dialogs.
    bool multiFilterMode = false;     // multi-filter mode is on
    std::set<int> shownViewKeys;      // view keys of the document's trace views shown (SW_SHOW)
    bool gdiFrameVisible = false;     // the GDI snapshot frame exists and is visible
    bool busMonitorViewShown = false; // the bus-monitor trace is shown
    bool tclConsoleVisible = false;   // Scriptor's console frame is visible
    bool tclFrameActive = false;      // ... and is the active frame
    bool tclDocument = false;         // Scriptor's Tcl document exists
    bool tclIdle = false;             // its console shows the prompt (no line runs)
    bool replayDialogOpen = false;    // the replay dialog exists
    bool toolbarVisible = true;       // the main toolbar
    bool commandBarVisible = false;   // "Command"
    bool atCommandBarVisible = false; // "AT Command"
    bool autoClearBarVisible = false; // "Auto Clear"
    bool autoDumpBarVisible = false;  // "Auto Dump"
    bool worksheetPanelVisible = false;
    int worksheetCount = 0; // tabs of the worksheet panel

    // Channels of the document.
    bool kdwpChannelOpen = false;
    int ctiChannelState = kChannelClosed;
    std::vector<int> channelStates; // virtual channels by index (GPS 0, GDB 3, AST 4)

    // Engineering mode.
    bool emEntered = false;        // the frame's engineering-mode-entered flag
    std::set<int> visibleEmFrames; // command ids of the EM pages whose frame is visible
    bool gprsTbfOldFormat = false; // the TBF format byte is set
    int simCount = 0;              // SIMs the document knows
    int currentSim = 0;            // the document's current SIM, 0-based
    bool txPowerFrameVisible = false;
    int txPowerSet = -1; // the record set the Tx power view shows
    bool sleepModeFrameVisible = false;

    // Navigation history.
    int currentViewKind = 0; // kind of the current view (4 has no history)
    bool historyStarted = false;
    int historyCursor = 0;
    int historyCount = 0;               // number of entries
    bool historyFirstIsCurrent = false; // entry 0 equals the current position

    // Application lists and document switches.
    std::vector<std::string> externalCommandNames; // by index, as read ("(o)" kept)
    int recentLogCount = 0;
    int recentWorkspaceCount = 0;
    bool soundEffectsOn = false; // the document's sound-effects switch

    CommandOptions options;

    // The neighbours the program has no implementation of: their commands
    // are disabled whatever their rules say.
    std::set<CommandService> absentServices;
    // A neighbour that is installed but builds only some of its commands:
    // false for a command of its that it does not offer (disabled). Empty:
    // every command of an installed neighbour is offered.
    std::function<bool(int id)> offered;
};

struct CommandState {
    bool enabled = true;
    bool checkable = false; // the rule sets a check mark
    bool checked = false;
    bool hasUpdateRule = false; // false: no rule, always enabled
    const char* text = nullptr; // replacement item text, or null to keep it
};

// The state of command id in that context.
CommandState EvaluateCommand(int id, const CommandContext& context);

// True for the ids that the frame knows but gives no update rule on purpose
// (always enabled): plain frame commands, the application's commands without
// one, and the commands routed to the active view, whose own handlers decide.
bool IsKnownWithoutUpdateRule(int id);

// The capability flags of the context from the target's capability set.
void SetCapabilities(CommandContext& context, const TargetCapability& capability);

// True when the database holds the enumeration "DntUl2CoproVersion" and it has
// no enumerator named "DNT_UL2_COPRO_DISABLED".
bool DatabaseHasL2Coprocessor(const TargetTypeDB& db);
