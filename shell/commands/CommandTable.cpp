/*
 * Holds the main frame's fixed command tables (menu bar, accelerators, toolbar) and turns them
 * into command ids, labels and key texts. One tagged source tree describes both menu sets. Select
 * filters it into MenuEntry trees, which MainMenuBar builds once and shares. MenuCommandIds and
 * FindMenuCommand walk such trees, and CommandLabel combines that lookup with a small name table
 * for commands outside the menus. The public tables are function-local statics, so they are built
 * on first use and the returned references stay valid until the statics are destroyed at program
 * exit. Whether a command is enabled or checked is not decided here.
 */
#include "CommandTable.h"

#include "MainCommandIds.h"

#include <initializer_list>

namespace {

// Menu membership of a source entry.
constexpr uint8_t kInFrame = 1; // the frame resource menu
constexpr uint8_t kInFull = 2;  // the fuller set
// The sets are bits, so this is 1 | 2 = 3, and Select keeps the entry whichever set it is asked
// for (3 & 1 and 3 & 2 are both non-zero). A further set would need its own bit, 4, and not the
// next number.
constexpr uint8_t kInBoth = kInFrame | kInFull;

// One node of the tagged menu tree, private to this file: a MenuEntry plus the sets it belongs to.
// The helpers below fill it by position, so a change in the order of the fields must be made in
// each of their brace lists too. The text is a bare pointer that the node does not own; string
// literals are passed here, and they outlive the tree.
struct SourceEntry {
    MenuEntryKind kind;
    int id;
    const char* text;
    bool rightAligned;
    int listSize;
    uint8_t sets;
    // Filled for popups only; the other helpers leave it empty, and Select then recurses into
    // nothing.
    std::vector<SourceEntry> children;
};

// The default puts a command in both sets, so a set is named only where an item is missing from
// one of them.
SourceEntry Item(int id, const char* text, uint8_t sets = kInBoth) {
    return {MenuEntryKind::Command, id, text, false, 0, sets, {}};
}
// An item of the fuller set only.
SourceEntry More(int id, const char* text) {
    // Select drops such an item when it builds the frame menu, so there its neighbours close up
    // around it.
    return Item(id, text, kInFull);
}
// Carries both set bits, so it survives in either menu even when the items around it do not. Id 0
// is never compared, because the lookup checks the kind first.
SourceEntry Sep() {
    return {MenuEntryKind::Separator, 0, "", false, 0, kInBoth, {}};
}
// Builds a submenu, which has no command id of its own. The sets argument governs the whole
// subtree: a popup tagged kInFull disappears from the frame menu together with its children, even
// though those children carry the default kInBoth. That is why the items under "&Tcl" need no tag
// of their own.
SourceEntry Popup(const char* text, std::initializer_list<SourceEntry> children, uint8_t sets = kInBoth,
                  bool rightAligned = false) {
    // The elements of an initializer_list are const, so they are copied into the vector, and
    // nested popups are copied again at each level. The cost arises only while the tree is being
    // built.
    return {MenuEntryKind::Popup, 0, text, rightAligned, 0, sets, children};
}
// Since sets comes before rightAligned in Popup, a right-aligned popup has to spell out kInBoth;
// this wrapper does that. "&Help" passes both arguments itself.
SourceEntry RightPopup(const char* text, std::initializer_list<SourceEntry> children) {
    return Popup(text, children, kInBoth, true);
}
// One node stands for a run of consecutive command ids, from firstId to firstId + size - 1. With a
// first id of 100 and a size of 4 it would cover 100 to 103. The callers compute size as last -
// first + 1 because both bounds are inclusive, so the ids in between must stay free of other
// commands.
SourceEntry Recent(const char* text, int firstId, int size) {
    return {MenuEntryKind::RecentList, firstId, text, false, size, kInBoth, {}};
}

// The menu bar, both sets in one tree. Items of the fuller set sit in the
// places where that set has them: next to the related items of the frame
// menu; its "&Tcl" and "&Validation" menus come between "C&onfig" and
// "&Advanced".
std::vector<SourceEntry> SourceMenuBar() {
    // The order here is the order in both menus. Nothing merges separators, so a group between two
    // Sep() calls needs at least one item tagged for the frame set; a group made only of More()
    // items would leave two separators side by side there. "E&xternal" appears twice with
    // different ids, one per set, so either menu shows it once.
    return {
        Popup("&File",
              {
                  Item(kCmdOpen, "&Open...\tCtrl+O"),
                  Item(kCmdFileClose, "&Close"),
                  Sep(),
                  Item(kCmdOpenWorkspace, "Open Workspace..."),
                  Item(kCmdSaveWorkspace, "Save Workspace..."),
                  Sep(),
                  Item(kCmdNewWorksheet, "New Worksheet"),
                  Item(kCmdRenameWorksheet, "Rename Worksheet..."),
                  Item(kCmdDeleteWorksheet, "Delete Worksheet"),
                  Sep(),
                  Item(kCmdSaveLog, "&Save Log\tCtrl+S"),
                  Item(kCmdSaveLogAs, "Save Log &As..."),
                  Item(kCmdSaveLogAsQuick, "Save Log &As (Quick)"),
                  Item(kCmdSaveLogAndFind, "Save Log && &Find..."),
                  Item(kCmdSaveAllPsAsText, "Save All PS as Text..."),
                  Sep(),
                  Recent("Recent &Logs", kCmdRecentLogFirst, kCmdRecentLogLast - kCmdRecentLogFirst + 1),
                  Recent("Recent Wo&rkspaces", kCmdRecentWorkspaceFirst,
                         kCmdRecentWorkspaceLast - kCmdRecentWorkspaceFirst + 1),
                  Sep(),
                  Item(kCmdExit, "&Exit"),
              }),
        Popup("&Edit",
              {
                  Item(kCmdCut, "Cu&t\tCtrl+X"),
                  Item(kCmdCopy, "&Copy\tCtrl+C"),
                  Item(kCmdPaste, "&Paste\tCtrl+V"),
                  Sep(),
                  Item(kCmdFind, "&Find...\tCtrl+F"),
                  Item(kCmdFindByFilter, "Find by Filter...\tCtrl+R"),
                  Item(kCmdGoTo, "&Go To...\tCtrl+G"),
                  Sep(),
                  Item(kCmdBackward, "Backward\tAlt+Left"),
                  Item(kCmdSetAnchor, "Set Anchor\tAlt+Down"),
                  Item(kCmdForward, "Forward\tAlt+Right"),
                  Sep(),
                  Item(kCmdZoomIn, "Zoom &In\tCtrl+'+'"),
                  Item(kCmdZoomOut, "Zoom O&ut\tCtrl+'-'"),
                  Item(kCmdRazeExpand, "RAZE - Expand..."),
                  Item(kCmdRazeSetMarker, "RAZE - Set Marker"),
              }),
        Popup("V&iew",
              {
                  More(kCmdL1TraceView, "L1 Trace"),
                  Item(kCmdSysTraceView, "SYS Trace"),
                  Item(kCmdPsIntegratedView, "PS Integrated"),
                  Item(kCmdInfoView, "Lumbrix Information"),
                  Item(kCmdPsTracePeerView, "PS TracePeer"),
                  Item(kCmdGdiSnapshotView, "GDI Snapshot"),
                  More(kCmdTclEditor, "Tcl Editor"),
                  More(kCmdBusMonitorTrace, "Bus Monitor Trace"),
                  Sep(),
                  Item(kCmdToolbar, "Toolbar"),
                  Item(kCmdCommandBar, "Command"),
                  Item(kCmdAtCommandBar, "AT Command"),
                  Item(kCmdAutoClearBar, "Auto Clear"),
                  Item(kCmdAutoDumpBar, "Auto Dump"),
                  Item(kCmdReplayDialog, "Replay"),
              }),
        Popup("&Controls",
              {
                  Popup("&Mode",
                        {
                            Item(kCmdModeReplay, "&Replay"),
                            Item(kCmdModeLogging, "&Logging"),
                            Item(kCmdModeHalvexUt, "Halvex &UT Logging"),
                            More(kCmdModeUnitTestOnTarget, "Unit Test on &Target"),
                            More(kCmdModeL1Validation, "L1 &Validation"),
                            More(kCmdModeSplitSystem, "&Split System"),
                            More(kCmdModeDnt, "&DNT"),
                        }),
                  Sep(),
                  Item(kCmdConnect, "&Connect\tF5"),
                  Item(kCmdConnectOfflineParse, "&Connect (Off-line Parse)"),
                  Item(kCmdDisconnect, "&Disconnect\tF5"),
                  Sep(),
                  Item(kCmdOpenDumpFile, "&Open Dump File..."),
                  Item(kCmdOpenDumpFileBatch, "&Open Dump File (Batch)..."),
                  More(kCmdOpenPtdFile, "Open PTD File..."),
                  More(kCmdConversionType, "Conversion Type..."),
                  Item(kCmdVisibleMessagesFilter, "Visible Messages Filter..."),
                  Sep(),
                  Item(kCmdSetFilter, "&Set Filter...\tCtrl+Alt+F"),
                  Item(kCmdSetDefaultFilter, "Set Default Filter...\tCtrl+Alt+D"),
                  Item(kCmdMultiFilterMode, "Multi Filter Mode"),
                  More(kCmdPlaySoundEffects, "&Play Sound Effects..."),
                  Sep(),
                  Item(kCmdFileTransfer, "&File Transfer..."),
                  Item(kCmdScreenCapture, "Screen Capture"),
                  Item(kCmdGdiSnapshotCapture, "GDI Snapshot Capture"),
              }),
        Popup(
            "C&onfig",
            {
                Item(kCmdSetDatabasePath, "Set Database &Path...\tCtrl+Alt+P"),
                Item(kCmdConfigurePort, "&Configure Port...\tCtrl+Alt+C"),
                Item(kCmdSetDefaultLogPath, "Set Default Log &Path for Save / Quick Save..."),
                Sep(),
                Item(kCmdAppearance, "&Appearance...\tCtrl+Alt+A"),
                RightPopup("Options",
                           {
                               More(kCmdOptSyncViews, "[Option] Sync Lumbrix Views"),
                               More(kCmdOptMeridian, "[Option] Meridian"),
                               Item(kCmdOptCompareStructure, "[Option] Compare Structure"),
                               Item(kCmdOptAutoSave, "[Option] Auto Save..."),
                               More(kCmdOptAutoReadStatistics, "[Option] Auto Read Statistics"),
                               Item(kCmdOptAutoGdiSnapshot, "[Option] Auto GDI Snapshot..."),
                               Item(kCmdOptAutoRetry, "[Option] Auto Retry When Data Transfer Failed"),
                               More(kCmdOptParseL1Offline, "[Option] Parse L1 in Offline Logging Mode"),
                               More(kCmdOptMasterQbr, "[Option] Master Mode - QBR (v3.0830.00 later)"),
                               Item(kCmdOptMasterRelayon, "[Option] Master Mode - Relayon"),
                               Item(kCmdOptSlaveKiva, "[Option] Slave Mode - Kiva mode logging"),
                               More(kCmdOptAutoSaveAbnormal, "[Option] Auto Save Abnormal Event Info"),
                               Item(kCmdOptGpsBaudRate, "[Option] Change GPS Port Baud Rate..."),
                               Item(kCmdOptOnDemandDecoding, "[Option] On Demand Decoding"),
                               Item(kCmdOptShowFrameInfo, "[Option] Show Frame Info in PS View"),
                               More(kCmdOptShowL1TimeInfo, "[Option] Show L1 Time Info..."),
                               Item(kCmdOptRuziru, "[Option] RUZIRU Options..."),
                               Item(kCmdPsModuleStyle, "[Option] PS Module Style..."),
                               Item(kCmdOptUsbAutoReconnect,
                                    "[Option] USB Auto Re-connect to The Same COM Port Number"),
                               Item(kCmdOptAddThroughputInfo, "[Option] Add throughput Lumbrix information "),
                           }),
            }),
        Popup("&Tcl",
              {
                  Item(kCmdTclRunScript, "Run the Script"),
                  Item(kCmdTclReset, "Reset TCL Interpreter..."),
                  Item(kCmdTclViewMsgDatabase, "View Msg Database..."),
                  Item(kCmdTclPsGlobals, "Read/Write PS Global Variables..."),
                  Item(kCmdTclInjectMessage, "Inject a Message..."),
              },
              kInFull),
        More(kCmdValidationMenu, "&Validation"),
        Popup("&Advanced",
              {
                  Item(kCmdShowMscView, "&Show MSC View"),
                  More(kCmdShowEvvWindow, "Show &Evv Window"),
                  Item(kCmdShowCommentTable, "Show Comment Table"),
                  Sep(),
                  Popup("Engineering Mode",
                        {
                            Popup("E&ngineering Mode Views",
                                  {
                                      Item(kCmdEmServingCell, "Serving Cell"),
                                      Item(kCmdEmNeighborCell, "Neighbor Cell + Serving Cell"),
                                      Item(kCmdEmTop10PowerLevel, "Top 10 Power Level"),
                                      Item(kCmdEmPowerLevelHistory, "Power Level History"),
                                      Item(kCmdEmCcMmRrInfo, "CC/MM/RR Information"),
                                      Item(kCmdEmGprsTbfOld, "GPRS TBF Status (Old)"),
                                      Item(kCmdEmGprsTbfNew, "GPRS TBF Status (New)"),
                                      Item(kCmdEmGprsRealTimeGraph, "GPRS Real Time Graph"),
                                      Item(kCmdEmGprsNasLayer, "GPRS NAS Layer"),
                                      Item(kCmdEmFlcPoolStatus, "FLC Pool Status"),
                                      Item(kCmdEm3gIratStatus, "3G/IRAT Status"),
                                      Item(kCmdEm3gMeasurement, "3G Measurement Parameters"),
                                      Item(kCmdEmUmacUrlcStatus, "UMAC/URLC Status"),
                                      Item(kCmdEmVideoTelephony, "Video Telephony"),
                                      Item(kCmdEmVideoTelephonyConfig, "Video Telephony (Config)"),
                                      Item(kCmdEmGraph, "Graph"),
                                  }),
                            Item(kCmdEmConfiguration, "Engineering Mode Configuration"),
                            Item(kCmdEmReenter, "Re-enter Engineering Mode"),
                            Item(kCmdEmEnableAllInfo, "Enable All EM Info"),
                        }),
                  Popup("WiFi E&ngineering Mode",
                        {
                            Item(kCmdWiFiEmViews, "WiFi E&ngineering Mode Views"),
                            Item(kCmdWiFiVoiceDriver, "WiFi &Voice Driver"),
                        },
                        kInFull),
                  Item(kCmdSimEditor, "Si&m Editor..."),
                  Item(kCmdSimUsimEditor, "Sim/USIM Editor..."),
                  Sep(),
                  More(kCmdReadTargetVariable, "Read Target &Variable..."),
                  Item(kCmdMemoryDump, "Memory Dump..."),
                  Item(kCmdConvertCallerAddress, "Convert the Caller Address..."),
                  Popup("Mini Log", {Item(kCmdDumpNvramToPc, "Dump NVRAM Data to PC")}, kInFull),
                  Popup("Exception / Statistics",
                        {
                            Item(kCmdRetrieveException, "&Retrieve Exception..."),
                            Item(kCmdRetrieveStatistics, "Re&trieve Statistics..."),
                            Item(kCmdShowException, "Show &Exception"),
                            Item(kCmdShowStatistics, "Show St&atistics"),
                        }),
                  Sep(),
                  Item(kCmdTxPower, "Tx Power"),
                  Item(kCmdSleepMode, "Sleep Mode"),
                  Item(kCmdStaticRegisterRw, "Static Register R/W"),
                  Popup("WatchDog Debug Mode",
                        {
                            Item(kCmdWatchdogEnable, "Enable"),
                            Item(kCmdWatchdogDisable, "Disable"),
                        }),
                  Item(kCmdSmartPhoneLogging, "Config Smart Phone Logging ..."),
                  Sep(),
                  Popup("Load Analysis",
                        {
                            Item(kCmdConfigLoadAnalysis, "Config Load Analysis..."),
                            Item(kCmdDisplayLoadAnalysis, "Display Load Analysis..."),
                            Item(kCmdDisplayLoadAnalysisOtherHeader,
                                 "Display Load Analysis With Another Header File..."),
                            More(kCmdLoadAnalysisExtraInfo, "Load Analysis Extra Information..."),
                            Item(kCmdLoadAnalysisStatistics, "Load Analysis Statistics..."),
                            Item(kCmdUsageHistory, "Usage History..."),
                            Item(kCmdUsageDistribution, "Usage Distribution..."),
                        }),
                  Popup("Software Tracer",
                        {
                            Item(kCmdConfigSoftwareTracer, "Config Software Tracer..."),
                            Item(kCmdDisplaySoftwareTracer, "Display Software Tracer..."),
                            Item(kCmdRaruPieChart, "RARU Pie Chart"),
                            Item(kCmdRaruPercentageChart, "RARU Percentage Chart"),
                        }),
                  Popup("Concurrent Options",
                        {
                            Item(kCmdAverageEmiUsage, "Average EMI Usage Ratio..."),
                            Item(kCmdTaskFunctionEmiUsage, "Task/Function EMI Usage Ratio..."),
                            Item(kCmdIpcUsageRatio, "IPC Usage Ratio..."),
                        },
                        kInFull),
                  Popup("Bus Monitor",
                        {
                            Item(kCmdConfigBusMonitor, "Config Bus Monitor..."),
                            Item(kCmdDisplayBusMonitor, "Display Bus Monitor..."),
                        },
                        kInFull),
                  More(kCmdL2CoproView, "L2 Coprocessor View..."),
                  More(kCmdL2CoproFilter, "L2 Coprocessor Filter..."),
                  Sep(),
                  Item(kCmdLabLogging, "Lab Logging"),
              }),
        Item(kCmdExternalMenu, "E&xternal", kInFrame),
        More(kCmdExternalMenuFull, "E&xternal"),
        Popup("Tools",
              {
                  Item(kCmdLmg2TxtBatch, "Lmg2Txt (Batch)..."),
                  Popup("Channels",
                        {
                            Item(kCmdGpsChannel, "GPS Channel (Switch On/Off)..."),
                            Item(kCmdGdbChannel, "GDB Channel (Switch On/Off)..."),
                            More(kCmdKdwpChannelOn, "KDWP Channel (Switch O&n)..."),
                            More(kCmdKdwpChannelOff, "KDWP Channel (Switch O&ff)"),
                            More(kCmdAstChannel, "AST Channel (Switch On/Off)..."),
                        }),
                  RightPopup("Register Handler",
                             {
                                 Item(kCmdRegisterHandler, "Register Lumbrix Handler..."),
                                 Item(kCmdMultipleHalvexQuadle, "Multiple Halvex and Quadle..."),
                             }),
              }),
        Popup("&Window",
              {
                  Item(kCmdWindowCascade, "&Cascade"),
                  Item(kCmdWindowTileHorz, "Tile &Horizontally"),
                  Item(kCmdWindowTileVert, "Tile &Vertically"),
              }),
        Popup("&Help",
              {
                  Item(kCmdAbout, "&About ..."),
                  Item(kCmdKeyboardMap, "Keyboard Map\tCtrl+Alt+K"),
                  More(kCmdUplift, "Uplift"),
                  More(kCmdDisableUplift, "Disable Uplift"),
              },
              kInBoth, true),
    };
}

// Copies the tree, keeping the entries whose tag shares a bit with set, and drops the tags on the
// way. The order of siblings is kept. A popup that passes the test stays even if all its children
// are filtered out, so an empty submenu is possible if the source tree allows it.
std::vector<MenuEntry> Select(const std::vector<SourceEntry>& source, uint8_t set) {
    std::vector<MenuEntry> out;
    for (const SourceEntry& s : source) {
        // The test comes before the recursion, so the children of a rejected popup are never
        // looked at. For example, the "Bus Monitor" popup has sets 2, and 2 & kInFrame is 0, so
        // its two items vanish with it.
        if (!(s.sets & set)) {
            continue;
        }
        MenuEntry e;
        e.kind = s.kind;
        e.id = s.id;
        e.text = s.text;
        e.rightAligned = s.rightAligned;
        e.listSize = s.listSize;
        // The same set is passed down, so a kept popup can still lose single children: "&Mode"
        // keeps three of its seven items in the frame menu.
        e.children = Select(s.children, set);
        // e is rebuilt on each pass and not used after this, so moving it spares a copy of the
        // whole subtree.
        out.push_back(std::move(e));
    }
    return out;
}

// Appends to out without clearing it, which lets the recursion gather the whole tree in one
// vector. Ids come out in menu order, depth first, and duplicates are kept. The switch has no
// default, so a new entry kind adds no ids until it gets a case here.
void CollectIds(const std::vector<MenuEntry>& entries, std::vector<int>& out) {
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
        case MenuEntryKind::Command:
            out.push_back(e.id);
            break;
        case MenuEntryKind::RecentList:
            // A recent list is one entry but many commands, so each id in its range is listed. A
            // list with size 0 adds nothing.
            for (int i = 0; i < e.listSize; ++i) {
                out.push_back(e.id + i);
            }
            break;
        case MenuEntryKind::Popup:
            // The popup itself contributes no id, only what lies below it.
            CollectIds(e.children, out);
            break;
        case MenuEntryKind::Separator:
            break;
        }
    }
}

// Names of the commands that no menu item carries.
struct CommandName {
    // Pairs an id with a label that is already plain: CommandLabel returns it as it stands, so an
    // '&' or a tab written here would show up in the result.
    int id;
    const char* name;
};
// CommandLabel reads this table only after both menus have failed to give a command item, so an
// entry for a command that is also in a menu has no effect. A command taken out of both menus
// needs a line here, or its label becomes empty. Some of these are still reachable by other means,
// such as Clear All on the toolbar and Find Next on F3.
constexpr CommandName kUnlistedNames[] = {
    {kCmdChooseOpenLog, "Open"},
    {kCmdSelectAll, "Select All"},
    {kCmdUndo, "Undo"},
    {kCmdFindNext, "Find Next"},
    {kCmdFindPrevious, "Find Previous"},
    {kCmdDisplayUnicodeString, "Display Unicode String"},
    {kCmdClearAll, "Clear All"},
    {kCmdEngineeringMode, "Engineering Mode"},
    {kCmdSuspendLogging, "Suspend Logging"},
    {kCmdResumeLogging, "Resume Logging"},
    {kCmdStopValidation, "Stop Validation"},
    {kCmdForceAssert, "Trigger Target to assert!"},
    {kCmdCtiChannel, "CTI Channel"},
    {kCmdEmFlsPsStatistics, "FLS - PS Statistics II"},
};

} // namespace

// Both menus are built on the first call, whichever set is asked for, and are const afterwards.
// Pointers that FindMenuCommand returns into them can therefore be kept while the program runs.
// Any value other than FrameResource gives the full menu.
const std::vector<MenuEntry>& MainMenuBar(MenuSet set) {
    static const std::vector<MenuEntry> frame = Select(SourceMenuBar(), kInFrame);
    static const std::vector<MenuEntry> full = Select(SourceMenuBar(), kInFull);
    return set == MenuSet::FrameResource ? frame : full;
}

// The result belongs to the caller and is computed anew on each call; an empty menu gives an empty
// vector.
std::vector<int> MenuCommandIds(const std::vector<MenuEntry>& entries) {
    std::vector<int> out;
    CollectIds(entries, out);
    return out;
}

// Depth-first search that returns the first match in menu order, or null if the id is not there.
// The pointer leads into entries, so it is valid only as long as that vector lives unchanged; do
// not pass a temporary and keep the result.
const MenuEntry* FindMenuCommand(const std::vector<MenuEntry>& entries, int id) {
    for (const MenuEntry& e : entries) {
        if (e.kind == MenuEntryKind::Command && e.id == id) {
            return &e;
        }
        // The upper bound is exclusive, matching the ids that CollectIds lists. Every id in the
        // range returns the same list entry, so a caller who needs the position in the list must
        // take id - e.id, and one who expects a command must check the kind, as CommandLabel does.
        if (e.kind == MenuEntryKind::RecentList && id >= e.id && id < e.id + e.listSize) {
            return &e;
        }
        if (e.kind == MenuEntryKind::Popup) {
            // A popup without a match must not end the search, so the result is returned only when
            // it is non-null and the loop otherwise goes on to the next sibling.
            if (const MenuEntry* found = FindMenuCommand(e.children, id)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Gives the key bindings for a table id. The shortcuts written after the tab in the menu texts are
// only captions: this table is not derived from them, so a changed key has to be edited in both
// places. A command may have several keys, for example Copy on Ctrl+C and Ctrl+Insert, so a search
// by command can find more than one row.
const std::vector<Accelerator>& AcceleratorTable(int tableId) {
    // Table 132 in the resource's order.
    static const std::vector<Accelerator> frame = {
        {AccelKey::A, kAccelCtrl, kCmdSelectAll},
        {AccelKey::A, kAccelCtrl | kAccelAlt, kCmdAppearance},
        {AccelKey::C, kAccelCtrl, kCmdCopy},
        {AccelKey::C, kAccelCtrl | kAccelAlt, kCmdConfigurePort},
        {AccelKey::D, kAccelCtrl | kAccelAlt, kCmdSetDefaultFilter},
        {AccelKey::F, kAccelCtrl, kCmdFind},
        {AccelKey::F, kAccelCtrl | kAccelAlt, kCmdSetFilter},
        {AccelKey::G, kAccelCtrl, kCmdGoTo},
        {AccelKey::K, kAccelCtrl | kAccelAlt, kCmdKeyboardMap},
        {AccelKey::O, kAccelCtrl, kCmdChooseOpenLog},
        {AccelKey::O, kAccelCtrl | kAccelAlt, kCmdPsModuleStyle},
        {AccelKey::P, kAccelCtrl | kAccelAlt, kCmdSetDatabasePath},
        {AccelKey::R, kAccelCtrl, kCmdFindByFilter},
        {AccelKey::S, kAccelCtrl, kCmdSaveLog},
        {AccelKey::V, kAccelCtrl, kCmdPaste},
        {AccelKey::NumpadPlus, kAccelCtrl, kCmdZoomIn},
        {AccelKey::Backspace, kAccelAlt, kCmdUndo},
        {AccelKey::Delete, kAccelShift, kCmdCut},
        {AccelKey::Down, kAccelAlt, kCmdSetAnchor},
        {AccelKey::F3, kAccelNone, kCmdFindNext},
        {AccelKey::F3, kAccelShift, kCmdFindPrevious},
        {AccelKey::Insert, kAccelCtrl, kCmdCopy},
        {AccelKey::Insert, kAccelShift, kCmdPaste},
        {AccelKey::Left, kAccelAlt, kCmdBackward},
        {AccelKey::Right, kAccelAlt, kCmdForward},
        {AccelKey::NumpadMinus, kAccelCtrl, kCmdZoomOut},
        {AccelKey::X, kAccelCtrl, kCmdCut},
        {AccelKey::Z, kAccelCtrl, kCmdUndo},
    };
    // Copies the frame table and adds Ctrl+U, so a binding added to frame reaches the command bars
    // as well. It must be declared after frame, because the lambda reads that table while this one
    // is being initialised; being static, frame needs no capture.
    static const std::vector<Accelerator> commandBars = [] {
        std::vector<Accelerator> table = frame;
        table.push_back({AccelKey::U, kAccelCtrl, kCmdDisplayUnicodeString});
        return table;
    }();
    // A lasting empty table, so that an unknown id still yields a valid reference and the caller
    // can loop over it without a special case.
    static const std::vector<Accelerator> none;
    if (tableId == kFrameAcceleratorTable) {
        return frame;
    }
    if (tableId == kCommandBarAcceleratorTable) {
        return commandBars;
    }
    return none;
}

// Writes an accelerator as readable text. The modifiers come in the fixed order Ctrl, Alt, Shift,
// however the flags were combined. For example, F3 with kAccelShift gives "Shift+F3", and
// NumpadPlus with kAccelCtrl gives "Ctrl+Num +".
std::string AcceleratorText(const Accelerator& accel) {
    std::string text;
    if (accel.modifiers & kAccelCtrl) {
        text += "Ctrl+";
    }
    if (accel.modifiers & kAccelAlt) {
        text += "Alt+";
    }
    if (accel.modifiers & kAccelShift) {
        text += "Shift+";
    }
    const auto code = static_cast<uint16_t>(accel.key);
    // Codes below 0x100 are taken as the character to print, so a key that needs a name must have
    // a code of 0x100 or more to reach the switch.
    if (code < 0x100) {
        text += static_cast<char>(code);
        return text;
    }
    switch (accel.key) {
    case AccelKey::NumpadPlus:
        return text + "Num +";
    case AccelKey::NumpadMinus:
        return text + "Num -";
    case AccelKey::Backspace:
        return text + "Backspace";
    case AccelKey::Delete:
        return text + "Del";
    case AccelKey::Insert:
        return text + "Ins";
    case AccelKey::Left:
        return text + "Left";
    case AccelKey::Right:
        return text + "Right";
    case AccelKey::Down:
        return text + "Down";
    case AccelKey::F3:
        return text + "F3";
    // A named key without a case above ends up here and shows as "?" after its modifiers, so a new
    // key needs its own case.
    default:
        return text + "?";
    }
}

// Button commands from first to last. The 0 entries sit between groups of buttons, so a caller has
// to treat them apart from command ids. Clear All and Engineering Mode are in neither menu, so
// CommandLabel finds their names in kUnlistedNames.
const std::vector<int>& MainToolbarButtons() {
    static const std::vector<int> buttons = {
        kCmdOpen,
        kCmdModeReplay,
        kCmdSaveLog,
        kCmdSaveLogAs,
        kCmdSaveLogAsQuick,
        kCmdCut,
        kCmdCopy,
        kCmdPaste,
        kCmdClearAll,
        kCmdGdiSnapshotCapture,
        0,
        kCmdModeLogging,
        kCmdModeHalvexUt,
        kCmdSetFilter,
        kCmdSetDefaultFilter,
        kCmdConfigurePort,
        kCmdConnect,
        kCmdDisconnect,
        0,
        kCmdEngineeringMode,
        kCmdEmReenter,
        kCmdSimEditor,
        kCmdMemoryDump,
        0,
        kCmdZoomIn,
        kCmdZoomOut,
        kCmdRazeExpand,
        kCmdRazeSetMarker,
        kCmdLoadAnalysisStatistics,
        kCmdUsageHistory,
        kCmdUsageDistribution,
        0,
        kCmdBackward,
        kCmdSetAnchor,
        kCmdForward,
    };
    return buttons;
}

// Turns a menu text into a plain label by dropping the mnemonic marks and everything from the
// first tab on. "&Open...\tCtrl+O" becomes "Open...", and "Save Log && &Find..." becomes "Save Log
// & Find...". A text without marks or a tab comes back unchanged, and an empty one stays empty.
std::string StripMenuText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size() && text[i] != '\t'; ++i) {
        if (text[i] == '&') {
            // A doubled '&' stands for one literal '&'. The extra step over the second one is
            // needed, because the next pass would otherwise read it as a mnemonic mark or pair it
            // with a further '&'. A single '&' at the very end is dropped, and the length test
            // keeps the look-ahead inside the text.
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// Finds a display name for a command id: the full menu first, then the frame menu, then
// kUnlistedNames. An id found in none of them gives an empty string, which callers must expect.
std::string CommandLabel(int id) {
    const MenuEntry* entry = FindMenuCommand(MainMenuBar(MenuSet::Full), id);
    if (!entry) {
        // Both menus come from one source tree, so this second search matters only for an entry
        // tagged for the frame set alone, which is the frame menu's own "E&xternal" item.
        entry = FindMenuCommand(MainMenuBar(MenuSet::FrameResource), id);
    }
    // An id from a recent list finds the list entry, whose text titles the whole list and not a
    // single log or workspace. It is skipped here, so such an id goes on to the name table and,
    // having no row there, gets an empty label.
    if (entry && entry->kind == MenuEntryKind::Command) {
        return StripMenuText(entry->text);
    }
    for (const CommandName& n : kUnlistedNames) {
        if (n.id == id) {
            return n.name;
        }
    }
    return {};
}
