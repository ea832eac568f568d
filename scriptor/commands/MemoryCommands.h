#pragma once
// The script commands that read and write target memory and the protocol
// stack's global variables, use the target's user database (UBDB) and move
// files to and from the target: readmem, writemem, readgv, writegv,
// readrealvar, dbreset, dbdelete, dbread, dbreadtobuf, dbwrite, dbsnapshot,
// dbexist, downloadfile, uploadfile. Tcl thread only.
//
// Every memory or variable read runs under its own watchdog (WatchdogCall):
// the watchdog ends the engine's wait when the target does not answer in
// time, or at once when the Tcl thread is asked to stop, and the command
// joins it before it returns.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <tcl.h>

class FieldFormat;
class LumbrixTran;
class TclThread;

namespace MemoryCommands {

// config.ini [LUMBRIX_TCL] ENABLE_SLEEP_MODE_AFTER_UPLOADFILE (default 1).
constexpr const char* kTclSection = "LUMBRIX_TCL";
constexpr const char* kSleepAfterUploadKey = "ENABLE_SLEEP_MODE_AFTER_UPLOADFILE";
// The largest chunk of a download, and the buffer that holds the target
// path in front of it.
constexpr int kDownloadChunk = 32768;
constexpr int kDownloadBuffer = 33252;
constexpr size_t kSnapshotNameLimit = 511;
constexpr int kSnapshotIdLimit = 7500;

// The watchdog's time-out of a guarded read in ms; negative (the default):
// config.ini [LUMBRIX_TIME_OUT] WATCHDOG_LIMIT, else 10 s.
void SetReadWatchdogMs(int64_t ms);
int64_t ReadWatchdogMs();

// Hex byte text: carriage returns, line feeds and blanks removed, then only
// '0'-'9' and 'a'-'f'; two digits a byte, an odd last digit dropped. False
// for any other character. digits: the character count after the removal.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>& bytes, size_t* digits = nullptr);

// The memory as readmem reports it in units of 1, 2 or 4 bytes (each unit
// most significant byte first, then a blank).
std::string FormatMemoryUnits(const uint8_t* bytes, size_t count, int unit);

// The guarded read: call under a watchdog whose expiry (or the thread's
// stop) aborts the engine's wait; on expiry the two time-out lines go to
// the console. The watchdog is joined before this returns.
bool GuardedRead(TclThread& thread, LumbrixTran& engine, const std::function<bool()>& call);

// The value text of a read variable by its type record (the value output
// of readgv and readrealvar), appended to out.
void AppendVariableValue(const LumbrixTran& engine, const FieldFormat& type, const uint8_t* bytes, size_t size,
                         std::string& out);

// The data of the last successful dbreadtobuf.
std::vector<uint8_t> DbReadBuffer();

int ReadMem(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int WriteMem(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int ReadGv(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int WriteGv(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int ReadRealVar(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int DbReset(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int DbDelete(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int DbRead(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int DbReadToBuf(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int DbWrite(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int DbSnapshot(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int DbExist(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int DownloadFile(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int UploadFile(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);

} // namespace MemoryCommands
