#pragma once
// What the document's record handlers need outside the document. The
// handlers run on the thread that stores a record (a frame-splitter thread,
// the replay thread, a dump-reading worker): every call here may come from
// such a thread, so an implementation never touches a widget, a timer or the
// script editor directly. Anything for the user-interface thread goes there
// as a posted message whose payload the message owns.
//
// The settings the handlers read are a snapshot (RecordHandlerSettings) that
// the user-interface thread publishes with CLumbrixDoc::PublishHandlerSettings.
#include <cstdint>
#include <string>
#include <vector>

#include "MainFrameMessages.h"
#include "MessageSink.h"

class PS_Trc_Prim;

// The main frame's messages the handlers post (MainFrameMessages.h).
namespace HandlerMessage {
inline constexpr uint32_t kTargetFileStart = UM_TARGET_FILE_START;        // payload TargetFileBatch
inline constexpr uint32_t kTargetFileStop = UM_TARGET_FILE_STOP;          // stop reading target files
inline constexpr uint32_t kStartMemoryDump = UM_START_MEMORY_DUMP;        // dump to the automatic dump path
inline constexpr uint32_t kTargetFileDone = UM_TARGET_FILE_DONE;          // wParam first record, lParam value
inline constexpr uint32_t kConvertCallerAddress = UM_CONVERT_CALLER_ADDRESS; // wParam record or -1; payload std::string
inline constexpr uint32_t kModemWarning = UM_MODEM_WARNING;               // wParam record index
// Requests on behalf of the handlers, carried out by the main frame on its
// own thread.
inline constexpr uint32_t kStopRestartTimer = UM_KILL_RESTART_TIMER;       // timer 115
inline constexpr uint32_t kScriptAssert = UM_TCL_SET_ASSERT_FLAG;         // payload std::string
inline constexpr uint32_t kScriptStartMemoryDump = UM_TCL_START_MEMORY_DUMP;
inline constexpr uint32_t kVtEmConfigRecord = UM_VT_EM_CONFIG_RECORD;     // payload PS_Trc_Prim
inline constexpr uint32_t kScriptSetDumping = UM_TCL_SET_DUMPING;         // wParam 1 or 0
} // namespace HandlerMessage

// A target file to read, as queued by a kind-11 announcement. The path names
// a file on the target's own drive; it never names a host file.
struct TargetFileItem {
    std::string path;
    int32_t recordIndex = 0;
    uint32_t value = 0;
    bool operator==(const TargetFileItem&) const = default;
};
// The payload of kTargetFileStart: the items to append to the main frame's
// file queue (changed on the user-interface thread only).
using TargetFileBatch = std::vector<TargetFileItem>;

// The main-frame settings and application flags the handlers read, published
// by the user-interface thread.
struct RecordHandlerSettings {
    bool disableAutoConvert = false; // "Disable auto convert when logging"
    bool autoDumpOnCrash = false;    // auto-dump-on-crash setting
    bool offlineParse = false;       // a dump or PTD file is parsed offline
    bool scriptorDocument = false; // Scriptor's Tcl editor has a document
};

class RecordHandlerHost {
public:
    virtual ~RecordHandlerHost() = default;
    // A message to the main frame; false when it went nowhere (the payload
    // is then freed).
    virtual bool Post(uint32_t id, uintptr_t wParam, intptr_t lParam, OwnedPayload payload) = 0;
    // The caller-address conversion of the main frame (thread-safe): true
    // with the converted text; false, with result holding a reason or empty.
    virtual bool ConvertSysCallerAddress(const std::string& text, std::string& result) {
        (void)text;
        result.clear();
        return false;
    }
    // The debug-information database of the build a "Product:" line names.
    virtual bool GetDbgInfoDBPath(const std::string& text, std::string& path) {
        (void)text;
        (void)path;
        return false;
    }
    // The debug-information lookup of a caller's code address (sleep-mode
    // view); false when it fails.
    virtual bool LookupCallerAddress(const std::string& database, const std::string& address,
                                     std::string& function, std::string& fileAndLine) {
        (void)database;
        (void)address;
        (void)function;
        (void)fileAndLine;
        return false;
    }
};

// The host of a program whose main window registered itself with
// SetMainWindowReceiver: posts go there, everything else does nothing.
class MainWindowHandlerHost : public RecordHandlerHost {
public:
    bool Post(uint32_t id, uintptr_t wParam, intptr_t lParam, OwnedPayload payload) override;
};
