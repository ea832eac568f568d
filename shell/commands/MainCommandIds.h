#pragma once
// Command ids of the main program's frame: every item of the frame menu (the
// smaller resource menu and the fuller command set), the main toolbar, the
// accelerator tables and the command-bar controls whose enabling the frame
// decides. Ranges are given by their first and last id.

// ------------------------------------------------------------------ &File
inline constexpr int kCmdOpen = 40008;            // "&Open...\tCtrl+O" (application)
inline constexpr int kCmdChooseOpenLog = 57601;   // the framework's open (Ctrl+O), mode event 0
inline constexpr int kCmdFileClose = 57602;       // "&Close"
inline constexpr int kCmdOpenWorkspace = 40082;   // "Open Workspace..."
inline constexpr int kCmdSaveWorkspace = 40081;   // "Save Workspace..."
inline constexpr int kCmdNewWorksheet = 40249;    // "New Worksheet"
inline constexpr int kCmdRenameWorksheet = 40250; // "Rename Worksheet..."
inline constexpr int kCmdDeleteWorksheet = 40251; // "Delete Worksheet"
inline constexpr int kCmdSaveLog = 57604;         // "&Save Log\tCtrl+S"
inline constexpr int kCmdSaveLogAs = 40058;       // "Save Log &As..."
inline constexpr int kCmdSaveLogAsQuick = 40175;  // "Save Log &As (Quick)"
inline constexpr int kCmdSaveLogAndFind = 40296;  // "Save Log && &Find..."
inline constexpr int kCmdSaveAllPsAsText = 40188; // "Save All PS as Text..."
inline constexpr int kCmdRecentLogFirst = 40085;  // "Recent &Logs" entries (4)
inline constexpr int kCmdRecentLogLast = 40088;
inline constexpr int kCmdRecentWorkspaceFirst = 61446; // "Recent Wo&rkspaces" entries (4)
inline constexpr int kCmdRecentWorkspaceLast = 61449;
inline constexpr int kCmdExit = 57665; // "&Exit"

// ------------------------------------------------------------------ &Edit
inline constexpr int kCmdCut = 57635;                  // "Cu&t\tCtrl+X"
inline constexpr int kCmdCopy = 57634;                 // "&Copy\tCtrl+C"
inline constexpr int kCmdPaste = 57637;                // "&Paste\tCtrl+V"
inline constexpr int kCmdSelectAll = 57642;            // Ctrl+A (accelerator only)
inline constexpr int kCmdUndo = 57643;                 // Ctrl+Z, Alt+Backspace (accelerator only)
inline constexpr int kCmdFind = 57636;                 // "&Find...\tCtrl+F"
inline constexpr int kCmdFindNext = 40022;             // F3 (accelerator only)
inline constexpr int kCmdFindPrevious = 40056;         // Shift+F3 (accelerator only)
inline constexpr int kCmdFindByFilter = 40170;         // "Find by Filter...\tCtrl+R"
inline constexpr int kCmdGoTo = 40102;                 // "&Go To...\tCtrl+G"
inline constexpr int kCmdBackward = 40264;             // "Backward\tAlt+Left"
inline constexpr int kCmdSetAnchor = 40273;            // "Set Anchor\tAlt+Down"
inline constexpr int kCmdForward = 40265;              // "Forward\tAlt+Right"
inline constexpr int kCmdZoomIn = 2020;                // "Zoom &In\tCtrl+'+'"
inline constexpr int kCmdZoomOut = 32771;              // "Zoom O&ut\tCtrl+'-'"
inline constexpr int kCmdRazeExpand = 40143;           // "RAZE - Expand..."
inline constexpr int kCmdRazeSetMarker = 40142;        // "RAZE - Set Marker"
inline constexpr int kCmdDisplayUnicodeString = 40242; // Ctrl+U of accelerator table 128

// ------------------------------------------------------------------ V&iew
inline constexpr int kCmdL1TraceView = 40039;       // "L1 Trace"
inline constexpr int kCmdSysTraceView = 40040;      // "SYS Trace"
inline constexpr int kCmdPsIntegratedView = 40041;  // "PS Integrated"
inline constexpr int kCmdInfoView = 40339;          // "Lumbrix Information"
inline constexpr int kCmdPsTracePeerView = 40165;   // "PS TracePeer"
inline constexpr int kCmdGdiSnapshotView = 40180;   // "GDI Snapshot"
inline constexpr int kCmdTclEditor = 40096;         // "Tcl Editor"
inline constexpr int kCmdBusMonitorTrace = 40449;   // "Bus Monitor Trace"
inline constexpr int kCmdToolbar = 59392;           // "Toolbar" (also the main toolbar's id)
inline constexpr int kCmdCommandBar = 40043;        // "Command"
inline constexpr int kCmdAtCommandBar = 40042;      // "AT Command"
inline constexpr int kCmdAutoClearBar = 40240;      // "Auto Clear"
inline constexpr int kCmdAutoDumpBar = 40241;       // "Auto Dump"
inline constexpr int kCmdReplayDialog = 40125;      // "Replay"
inline constexpr int kCmdPsFilterViewFirst = 51200; // multi-filter PS views (run-time menu)
inline constexpr int kCmdPsFilterViewLast = 51219;
inline constexpr int kCmdL1FilterViewFirst = 51300; // multi-filter layer-1 views (run-time menu)
inline constexpr int kCmdL1FilterViewLast = 51319;

// -------------------------------------------------------------- &Controls
inline constexpr int kCmdModeReplay = 40420;            // "&Replay"
inline constexpr int kCmdModeLogging = 40012;           // "&Logging"
inline constexpr int kCmdModeHalvexUt = 40013;          // "Halvex &UT Logging"
inline constexpr int kCmdModeUnitTestOnTarget = 40065;  // "Unit Test on &Target"
inline constexpr int kCmdModeL1Validation = 40014;      // "L1 &Validation"
inline constexpr int kCmdModeSplitSystem = 40097;       // "&Split System"
inline constexpr int kCmdModeDnt = 40421;               // "&DNT"
inline constexpr int kCmdConnect = 32775;               // "&Connect\tF5"
inline constexpr int kCmdConnectOfflineParse = 40171;   // "&Connect (Off-line Parse)"
inline constexpr int kCmdDisconnect = 32776;            // "&Disconnect\tF5"
inline constexpr int kCmdOpenDumpFile = 40172;          // "&Open Dump File..."
inline constexpr int kCmdOpenDumpFileBatch = 40174;     // "&Open Dump File (Batch)..."
inline constexpr int kCmdOpenPtdFile = 40328;           // "Open PTD File..."
inline constexpr int kCmdConversionType = 40292;        // "Conversion Type..."
inline constexpr int kCmdVisibleMessagesFilter = 40233; // "Visible Messages Filter..."
inline constexpr int kCmdSetFilter = 32777;             // "&Set Filter...\tCtrl+Alt+F"
inline constexpr int kCmdSetDefaultFilter = 40167;      // "Set Default Filter...\tCtrl+Alt+D"
inline constexpr int kCmdMultiFilterMode = 40161;       // "Multi Filter Mode"
inline constexpr int kCmdPlaySoundEffects = 40298;      // "&Play Sound Effects..."
inline constexpr int kCmdFileTransfer = 40334;          // "&File Transfer..."
inline constexpr int kCmdScreenCapture = 40443;         // "Screen Capture"
inline constexpr int kCmdGdiSnapshotCapture = 40181;    // "GDI Snapshot Capture"
inline constexpr int kCmdSuspendLogging = 40053;        // no menu item
inline constexpr int kCmdResumeLogging = 40054;         // no menu item
inline constexpr int kCmdClearAll = 40061;              // toolbar: clear all logging messages
inline constexpr int kCmdStopValidation = 32793;        // no menu item

// ---------------------------------------------------------------- C&onfig
inline constexpr int kCmdSetDatabasePath = 32778;       // "Set Database &Path...\tCtrl+Alt+P"
inline constexpr int kCmdConfigurePort = 32779;         // "&Configure Port...\tCtrl+Alt+C"
inline constexpr int kCmdSetDefaultLogPath = 40178;     // "Set Default Log &Path for Save / Quick Save..."
inline constexpr int kCmdAppearance = 32780;            // "&Appearance...\tCtrl+Alt+A"
inline constexpr int kCmdOptSyncViews = 40189;          // "[Option] Sync Lumbrix Views"
inline constexpr int kCmdOptMeridian = 40190;           // "[Option] Meridian"
inline constexpr int kCmdOptCompareStructure = 40246;   // "[Option] Compare Structure"
inline constexpr int kCmdOptAutoSave = 40276;           // "[Option] Auto Save..."
inline constexpr int kCmdOptAutoReadStatistics = 40243; // "[Option] Auto Read Statistics"
inline constexpr int kCmdOptAutoGdiSnapshot = 40277;    // "[Option] Auto GDI Snapshot..."
inline constexpr int kCmdOptAutoRetry = 40289;          // "[Option] Auto Retry When Data Transfer Failed"
inline constexpr int kCmdOptParseL1Offline = 40291;     // "[Option] Parse L1 in Offline Logging Mode"
inline constexpr int kCmdOptMasterQbr = 40314;          // "[Option] Master Mode - QBR (v3.0830.00 later)"
inline constexpr int kCmdOptMasterRelayon = 40415;      // "[Option] Master Mode - Relayon"
inline constexpr int kCmdOptSlaveKiva = 40481;          // "[Option] Slave Mode - Kiva mode logging"
inline constexpr int kCmdOptAutoSaveAbnormal = 40317;   // "[Option] Auto Save Abnormal Event Info"
inline constexpr int kCmdOptGpsBaudRate = 40333;        // "[Option] Change GPS Port Baud Rate..."
inline constexpr int kCmdOptOnDemandDecoding = 40357;   // "[Option] On Demand Decoding"
inline constexpr int kCmdOptShowFrameInfo = 40403;      // "[Option] Show Frame Info in PS View"
inline constexpr int kCmdOptShowL1TimeInfo = 40438;     // "[Option] Show L1 Time Info..."
inline constexpr int kCmdOptRuziru = 40404;             // "[Option] RUZIRU Options..."
inline constexpr int kCmdPsModuleStyle = 32781;         // "[Option] PS Module Style...", Ctrl+Alt+O
inline constexpr int kCmdOptUsbAutoReconnect =
    40446; // "[Option] USB Auto Re-connect to The Same COM Port Number"
inline constexpr int kCmdOptAddThroughputInfo = 40456; // "[Option] Add throughput Lumbrix information "
inline constexpr int kCmdOptLogStatistics = 40416;     // "[Option] Log Statistics Options..." (other menu)
inline constexpr int kCmdOptFilterL1OnOpen =
    40477;                                  // "[Option] Filter L1 trace when opening files" (other menu)
inline constexpr int kCmdCtiOption = 40218; // CTI option (no menu item here)

// ------------------------------------------------------------------- &Tcl
inline constexpr int kCmdTclRunScript = 32782;       // "Run the Script"
inline constexpr int kCmdTclReset = 32785;           // "Reset TCL Interpreter..."
inline constexpr int kCmdTclViewMsgDatabase = 32786; // "View Msg Database..."
inline constexpr int kCmdTclPsGlobals = 32787;       // "Read/Write PS Global Variables..."
inline constexpr int kCmdTclInjectMessage = 32788;   // "Inject a Message..."

// ------------------------------------------------------------ &Validation
inline constexpr int kCmdValidationMenu = 40338;      // the "&Validation" item (replaced at run time)
inline constexpr int kCmdValidationItemFirst = 50001; // run-time validation entries
inline constexpr int kCmdValidationItemLast = 50999;

// -------------------------------------------------------------- &Advanced
inline constexpr int kCmdShowMscView = 32791;            // "&Show MSC View"
inline constexpr int kCmdShowEvvWindow = 32790;          // "Show &Evv Window"
inline constexpr int kCmdShowCommentTable = 40154;       // "Show Comment Table"
inline constexpr int kCmdEngineeringMode = 40092;        // toolbar button, always disabled
inline constexpr int kCmdEmServingCell = 40220;          // "Serving Cell"
inline constexpr int kCmdEmNeighborCell = 40219;         // "Neighbor Cell + Serving Cell"
inline constexpr int kCmdEmTop10PowerLevel = 40221;      // "Top 10 Power Level"
inline constexpr int kCmdEmPowerLevelHistory = 40222;    // "Power Level History"
inline constexpr int kCmdEmCcMmRrInfo = 40223;           // "CC/MM/RR Information"
inline constexpr int kCmdEmGprsTbfOld = 40229;           // "GPRS TBF Status (Old)"
inline constexpr int kCmdEmGprsTbfNew = 40230;           // "GPRS TBF Status (New)"
inline constexpr int kCmdEmGprsRealTimeGraph = 40224;    // "GPRS Real Time Graph"
inline constexpr int kCmdEmGprsNasLayer = 40225;         // "GPRS NAS Layer"
inline constexpr int kCmdEmFlcPoolStatus = 40226;        // "FLC Pool Status"
inline constexpr int kCmdEmFlsPsStatistics = 40227;      // no menu item
inline constexpr int kCmdEm3gIratStatus = 40228;         // "3G/IRAT Status"
inline constexpr int kCmdEm3gMeasurement = 40309;        // "3G Measurement Parameters"
inline constexpr int kCmdEmUmacUrlcStatus = 40380;       // "UMAC/URLC Status"
inline constexpr int kCmdEmVideoTelephony = 40274;       // "Video Telephony"
inline constexpr int kCmdEmVideoTelephonyConfig = 40275; // "Video Telephony (Config)"
inline constexpr int kCmdEmGraph = 40310;                // "Graph"
inline constexpr int kCmdEmConfiguration = 40385; // "Engineering Mode Configuration" (replaced at run time)
inline constexpr int kCmdEmSimFirst = 40387;      // its "SIM %d" entries
inline constexpr int kCmdEmSimLast = 40402;
inline constexpr int kCmdEmReenter = 40422;            // "Re-enter Engineering Mode"
inline constexpr int kCmdEmEnableAllInfo = 40480;      // "Enable All EM Info"
inline constexpr int kCmdWiFiEmViews = 40191;          // "WiFi E&ngineering Mode Views"
inline constexpr int kCmdWiFiVoiceDriver = 40192;      // "WiFi &Voice Driver"
inline constexpr int kCmdSimEditor = 40094;            // "Si&m Editor..."
inline constexpr int kCmdSimUsimEditor = 40201;        // "Sim/USIM Editor..."
inline constexpr int kCmdReadTargetVariable = 40127;   // "Read Target &Variable..."
inline constexpr int kCmdMemoryDump = 40423;           // "Memory Dump..."
inline constexpr int kCmdConvertCallerAddress = 40348; // "Convert the Caller Address..."
inline constexpr int kCmdDumpNvramToPc = 40437;        // "Dump NVRAM Data to PC"
inline constexpr int kCmdRetrieveException = 40098;    // "&Retrieve Exception..."
inline constexpr int kCmdRetrieveStatistics = 40100;   // "Re&trieve Statistics..."
inline constexpr int kCmdShowException = 40105;        // "Show &Exception"
inline constexpr int kCmdShowStatistics = 40104;       // "Show St&atistics"
inline constexpr int kCmdTxPower = 40279;              // "Tx Power" (replaced at run time)
inline constexpr int kCmdTxPowerSimFirst = 52060;      // its "SIM %d" entries
inline constexpr int kCmdTxPowerSimLast = 52075;
inline constexpr int kCmdSleepMode = 40280;           // "Sleep Mode"
inline constexpr int kCmdStaticRegisterRw = 40419;    // "Static Register R/W"
inline constexpr int kCmdWatchdogEnable = 40350;      // "Enable"
inline constexpr int kCmdWatchdogDisable = 40351;     // "Disable"
inline constexpr int kCmdSmartPhoneLogging = 40450;   // "Config Smart Phone Logging ..."
inline constexpr int kCmdConfigLoadAnalysis = 40199;  // "Config Load Analysis..."
inline constexpr int kCmdDisplayLoadAnalysis = 40130; // "Display Load Analysis..."
inline constexpr int kCmdDisplayLoadAnalysisOtherHeader =
    40384;                                              // "Display Load Analysis With Another Header File..."
inline constexpr int kCmdLoadAnalysisExtraInfo = 40197; // "Load Analysis Extra Information..."
inline constexpr int kCmdLoadAnalysisStatistics = 40141; // "Load Analysis Statistics..."
inline constexpr int kCmdUsageHistory = 40184;           // "Usage History..."
inline constexpr int kCmdUsageDistribution = 40194;      // "Usage Distribution..."
inline constexpr int kCmdConfigSoftwareTracer = 40204;   // "Config Software Tracer..."
inline constexpr int kCmdDisplaySoftwareTracer = 40205;  // "Display Software Tracer..."
inline constexpr int kCmdRaruPieChart = 40211;           // "RARU Pie Chart"
inline constexpr int kCmdRaruPercentageChart = 40210;    // "RARU Percentage Chart"
inline constexpr int kCmdAverageEmiUsage = 40424;        // "Average EMI Usage Ratio..."
inline constexpr int kCmdTaskFunctionEmiUsage = 40425;   // "Task/Function EMI Usage Ratio..."
inline constexpr int kCmdIpcUsageRatio = 40452;          // "IPC Usage Ratio..."
inline constexpr int kCmdConfigBusMonitor = 40447;       // "Config Bus Monitor..."
inline constexpr int kCmdDisplayBusMonitor = 40448;      // "Display Bus Monitor..."
inline constexpr int kCmdL2CoproView = 40359;            // "L2 Coprocessor View..."
inline constexpr int kCmdL2CoproFilter = 40361;          // "L2 Coprocessor Filter..."
inline constexpr int kCmdLabLogging = 40301;             // "Lab Logging"
inline constexpr int kCmdForceAssert = 40232;            // no menu item

// -------------------------------------------------------------- E&xternal
inline constexpr int kCmdExternalMenu = 40405;     // the "E&xternal" item of the frame resource
inline constexpr int kCmdExternalMenuFull = 40344; // the same item in the fuller set
inline constexpr int kCmdExternalFirst = 51400;    // run-time external commands
inline constexpr int kCmdExternalLast = 51499;

// ------------------------------------------------------------------ Tools
inline constexpr int kCmdLmg2TxtBatch = 40247;         // "Lmg2Txt (Batch)..."
inline constexpr int kCmdGpsChannel = 40272;           // "GPS Channel (Switch On/Off)..."
inline constexpr int kCmdGdbChannel = 40414;           // "GDB Channel (Switch On/Off)..."
inline constexpr int kCmdKdwpChannelOn = 40147;        // "KDWP Channel (Switch O&n)..."
inline constexpr int kCmdKdwpChannelOff = 40149;       // "KDWP Channel (Switch O&ff)"
inline constexpr int kCmdAstChannel = 40430;           // "AST Channel (Switch On/Off)..."
inline constexpr int kCmdCtiChannel = 40173;           // CTI channel switch (no menu item here)
inline constexpr int kCmdRegisterHandler = 40290;      // "Register Lumbrix Handler..."
inline constexpr int kCmdMultipleHalvexQuadle = 40408; // "Multiple Halvex and Quadle..."

// ---------------------------------------------------------- &Window, &Help
inline constexpr int kCmdWindowCascade = 57650;  // "&Cascade"
inline constexpr int kCmdWindowTileHorz = 57651; // "Tile &Horizontally"
inline constexpr int kCmdWindowTileVert = 57652; // "Tile &Vertically"
inline constexpr int kCmdAbout = 57664;          // "&About ..."
inline constexpr int kCmdKeyboardMap = 40216;    // "Keyboard Map\tCtrl+Alt+K"
inline constexpr int kCmdUplift = 40413;         // "Uplift"
inline constexpr int kCmdDisableUplift = 40417;  // "Disable Uplift"

// ------------------------------------------------ navigation drop-down lists
inline constexpr int kCmdHistoryBackFirst = 52000; // entries behind the cursor
inline constexpr int kCmdHistoryBackLast = 52029;
inline constexpr int kCmdHistoryForwardFirst = 52030; // entries ahead of the cursor
inline constexpr int kCmdHistoryForwardLast = 52059;

// ------------------------------------------------- command-bar controls
inline constexpr int kCmdAtCommandBox = 143;       // focus on the AT command box
inline constexpr int kCmdModuleListFocus = 2001;   // focus on the module list
inline constexpr int kCmdStringBoxFocus = 2002;    // focus on the string box
inline constexpr int kCmdEditMemberFocus = 2004;   // focus on an edit member no bar creates
inline constexpr int kCmdAtSend = 2005;            // "Send" of the AT bar
inline constexpr int kCmdCommandSend = 2006;       // "Send" of the command bar
inline constexpr int kCmdIndexBoxFocus = 40029;    // focus on the index box
inline constexpr int kCmdAtLoad = 40231;           // "Load" of the AT bar
inline constexpr int kCmdCommandLoad = 40260;      // "Load" of the command bar
inline constexpr int kCmdAutoClearPeriod = 40108;  // period list selection change
inline constexpr int kCmdCommandNameList = 40259;  // name list selection change
inline constexpr int kCmdClearWhenConnect = 40115; // "Clear when Connect"
inline constexpr int kCmdAutoDumpCheck = 40234;    // "Auto Dump when Crash"
inline constexpr int kCmdAutoDumpBrowse = 40236;   // "..." of the auto-dump bar
inline constexpr int kCmdAutoSaveCheck = 40457;    // "Auto Save"
inline constexpr int kCmdAutoSaveFolder = 40458;   // auto-save folder edit
inline constexpr int kCmdAutoSaveBrowse = 40459;   // "..." of the auto-save bar
inline constexpr int kCmdAutoSaveMinutes = 40460;  // auto-save minutes edit
inline constexpr int kCmdUnicodePanelClose = 1409; // close button of the Unicode panel
inline constexpr int kCmdTimePanelClose = 1942;    // close button of the time panel
