#pragma once
// Notifications the core posts to the main window, and the texts the main
// window shows for them. The shell registers its main window as the receiver
// at start-up; until then (and in console programs) the notifications go
// nowhere.
#include <cstdint>
#include <string>

#include "MessageSink.h"

// Message numbers understood by the main window: its whole vocabulary (the
// numbers mean this only to the main window). Texts are NUL-terminated
// (const char*) unless std::string is named; pointers point into the sender's
// memory and are valid during a sent message only, except where a posted
// message carries its data as the payload. The script requests' structures
// are in MainFrameMessageIds.h beside it.
enum MainFrameMessage : uint32_t {
    // Remote control: the payload is a PeerRecord (PeerTransport.h); the
    // result is the command's.
    WM_COPYDATA = 0x004A,

    // Requests of Scriptor's Tcl commands (sent; result 1 done, 0 not done).
    UM_SAVE_LOG_TCL_NAME = 101,            // "logtofile"
    UM_REMOTE_CONNECT = 102,               // "conn"; remote connection command 0 (posted)
    UM_REMOTE_DISCONNECT = 103,            // "disconn"; remote connection command 1 (posted)
    UM_START_MEMORY_DUMP = 1143,           // posted; payload std::string dump folder, or none
    UM_TCL_CLEAR = 1151,                   // "clear"
    UM_TCL_SAVETCLTXT = 1152,              // lParam file path
    UM_TCL_CLS = 1153,                     // "cls"
    UM_TCL_STOPDUMP = 1155,                // "stopdump"
    UM_TCL_OFFLINECONN = 1156,             // lParam std::string file path
    UM_TCL_GDI_SNAPSHOT = 1160,            // lParam std::string folder
    UM_TCL_SETAUTODUMP = 1161,             // wParam 1 on / 0 off, lParam folder
    UM_TCL_SETDEFAULTFILTER = 1165,        // lParam filter name
    UM_TCL_L1VALIDATION = 1166,            // wParam test-case path, lParam parameters
    UM_TCL_SETVISIBLEFILTER = 1167,        // lParam filter name
    UM_TCL_SEARCH_SYSTRACE_STRING = 1169,  // wParam search text, lParam SearchRequest
    UM_TCL_SETMEMDUMPTYPE = 1170,          // wParam type text
    UM_TCL_SEARCH_LUMINFO_STRING = 1174,   // wParam search text, lParam SearchRequest
    UM_TCL_GET_LUMINFO_STRING = 1175,      // wParam record index, lParam 1,024-byte buffer
    UM_TCL_SCREEN_CAPTURE = 1177,          // lParam std::string folder
    UM_TCL_SEARCH_PSLOG_STRING = 1178,     // wParam search text, lParam SearchRequest
    UM_TCL_ADD_LUMINFO_STRING = 1179,      // wParam text
    UM_TCL_SET_RECONNECT_SAME_PORT = 1182, // wParam 1 true, 0 false
    UM_TCL_GET_PSLOG_STRING = 1183,        // wParam row, lParam 1,024-byte buffer
    UM_TCL_QWARNING = 1184,                // wParam 1,024-byte buffer
    UM_TCL_SAVEPSLOGTXT = 1185,            // lParam file path
    UM_TCL_SAVELUMINFOTXT = 1186,          // lParam file path

    // Notifications from inside the program (posted unless stated).
    UM_SYNC_RECORD = 1027,            // sent; wParam record length, lParam "SYNC" record
    UM_CLOSE_EM_FRAME = 1127,         // lParam frame index 0..16, or 65793 for all
    UM_REPLAY_DLG_CLOSE = 1129,       // the replay dialog closed
    UM_REPLAY_END = 1130,             // the replay thread ended
    UM_REPLAY_STEP = 1132,            // the replay moved on
    UM_REPLAY_RECORD = 1133,          // nothing; result 1
    UM_TARGET_FILE_NEXT = 1135,       // starts the transfer worker
    UM_TARGET_FILE_START = 1136,      // target files are pending; payload TargetFileBatch or none
    UM_TARGET_FILE_STOP = 1137,       // target-file reading ends
    UM_TARGET_FILE_REPORT = 1138,     // wParam report kind, lParam value
    UM_CLOSE_WIFI_EM_DLG = 1140,      // the WiFi engineering dialog closed
    UM_CLOSE_WIFI_VOICE_DLG = 1141,   // the WiFi voice-driver dialog closed
    UM_EM_STOPPED = 1145,             // sent by the document when it applies a worksheet
    UM_SEND_FILTER = 1146,            // remote connection command 0
    UM_SAVE_TRACE_FAILED = 1147,      // lParam 1 L1, 2 PS, 3 SYS record store failed to store a record
    UM_CLOSE_AUX_FRAME_A = 1148,      // the database-warning dialog was cancelled
    UM_SAVE_LOG_TO_PATH = 1149,       // a complete copy of the log under its path
    UM_PARSE_PROGRESS = 1154,         // lParam: megabytes of the dump parsed so far; -1 clears the pane
    UM_EM_SET_PAGE = 1159,            // lParam engineering page index
    UM_TARGET_FILE_DONE = 1162,       // wParam first PS record of the snapshot, lParam folder token
    UM_AUTOSAVE_NOTICE_CLOSED = 1163, // the auto-save notice was closed with OK
    UM_EXIT_AFTER_BATCH = 1164,       // the batch dump-file reader is done
    UM_CONVERT_CALLER_ADDRESS = 1168, // wParam system-trace record or -1; payload std::string text
    UM_STATISTICS_AUTO_SAVE = 1171,   // a statistics response of a pending request came
    UM_STATISTICS_DONE = 1172,        // "Cancel Auto Read"
    UM_INJECT_ASSERT_CALLBACK = 1176, // a memory dump ended
    UM_CLOSE_AUX_FRAME_B = 1180,      // the assert-warning dialog was cancelled
    UM_MODEM_WARNING = 1181,          // wParam system-trace record index
    // Requests of the document's record handlers (they run on the storing
    // threads and never touch a timer or Scriptor themselves).
    UM_KILL_RESTART_TIMER = 1190,    // kill timer 115 (a fatal error or assert was seen)
    UM_TCL_SET_ASSERT_FLAG = 1191,   // payload std::string: the assert text for Scriptor
    UM_TCL_START_MEMORY_DUMP = 1192, // Scriptor starts its memory dump
    UM_VT_EM_CONFIG_RECORD = 1193,   // payload PS_Trc_Prim: the video-telephony configuration response
    UM_TCL_SET_DUMPING = 1194,       // wParam 1 or 0: Scriptor's dumping flag
    // Requests of the engineering-mode decoders (posted from the thread
    // that dispatches the reports).
    UM_EM_RESTART_MEASUREMENT_TIMER = 1250, // wParam SIM index: stop timer 313 + wParam; lParam 1: start it again
    UM_EM_MISSING_ENUM = 1251,              // payload std::string: an enumeration the database lacks
    UM_WIFI_RESTART_TIMER = 1252,           // wParam timer 140, 141 or 142: stop it, start it with lParam ms
    UM_CLOSE_MEMDUMP_DLG = 1527,      // the memory-dump dialog closed
    UM_CLOSE_READVAR_DLG = 1528,      // the read-variable dialog closed
    UM_GPS_STATUS = 1824,             // wParam 1: GPS OK, otherwise invalid
    UM_KDWP_STATUS = 1924,            // wParam kind, lParam value
    UM_CTI_STATUS = 1925,             // wParam kind, lParam value
    UM_CHANNEL_STATUS = 1926,         // wParam: event, lParam: virtual-channel index
    UM_WORKER_TEXT = 1927,            // payload std::string: a message-box text of a worker thread
    UM_OPEN_POSTPROCESS_DLG = 2025,   // sent; wParam command id (61462 + plug-in index)
};

// Events of UM_CHANNEL_STATUS (wParam).
enum ChannelStatusEvent : uintptr_t {
    kChannelOversized = 2,
    kChannelState = 3, // the state itself is the channel's: 0 listening, 1 connected, 2 no connection
    kChannelDataLost = 4,
    kChannelSystemError = 5,
    kChannelDataWhileDisconnected = 6,
};

void SetMainWindowReceiver(ReceiverRef receiver);
ReceiverRef MainWindowReceiver();
// Posts to the main window; false when none is registered.
bool PostToMainWindow(uint32_t id, uintptr_t wParam, intptr_t lParam);

// Display name of a virtual channel.
std::string VirtualChannelName(intptr_t index);
// Status-bar or message-box text for UM_CHANNEL_STATUS; "" when nothing is shown.
// channelState is used for kChannelState, systemError for kChannelSystemError.
std::string ChannelStatusText(uintptr_t event, intptr_t channel, int channelState,
                              const std::string& systemError);
// Texts of the other notifications.
std::string SaveTraceFailedText(intptr_t which);
std::string ParseProgressText(intptr_t megabytes); // "" clears the pane
std::string GpsStatusText(uintptr_t ok);
