#pragma once
// The side files of a capture, apart from the log itself:
//   - files the transport writes beside the capture file, named from
//     C = the capture's folder followed by "Lumbrix": "C_raze_<i>.bin",
//     "C_L2Copro.ptd", "C_Fcore.ptd", "C_QBR.cqbr";
//   - the bus-monitor file and the RAZE and RARU files of the ASM channel,
//     kept in the ASM temporary folder A ("ASM.tmp/" in the program folder)
//     while capturing: "A<S>_bm.tmp", "A<S>_raze_0.tmp", "A<S>_raze_<n>.bin"
//     (n = 1, 2, ... after each roll-over), the same with "_raru" (S the stem
//     of the capture file);
//   - the dump files of the AST, MiniLog and VM virtual channels, in the
//     folders "AST/", "MiniLog/" and "VM/" of the program folder;
//   - the assert warning text and the MA dump text beside a saved log.
// A save moves them beside the saved log, named from N = the log's path
// without its last four characters: "N_raze_<i>.bin", "N_L2Copro.ptd",
// "N_Fcore.ptd", "N_QBR.cqbr", "N_bm.bin", "N_raru_<i>.bin", and the dump
// folders "AST/", "MiniLog/", "VM/" in the log's folder. Files that hold no
// data (no more than their header) are deleted instead.
//
// Bus-monitor file: see ASMTraceDB.h ("ASMBM", version 1, record count and
// time-index position, the 11-byte frames, the time index when saved).
//
// Every move and deletion stays inside the folders the names are formed in:
// a link found at a side file's name is never followed (it is neither moved
// nor copied), a move replaces only the name in the log's folder (never a
// file a link there points to), and a name that would leave the log's
// folder (a log name shorter than its cut) is not used. What could not be
// moved is collected by the caller and shown in one message.
//
// Threads: the RAZE/RARU roll-over runs on the transport thread; callers
// hold AsmLock() around every operation on the ASM files. The bus-monitor
// file is swapped under the record lock the bus-monitor store uses. The
// channel dumps run on the virtual channels' threads and take a lock of
// their own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ACriticalSection.h"
#include "BlockCacheFile.h"
#include "Time.h"

class ASMTraceDB;

// ------------------------------------------------------------------ names
// The folder part of a path, up to and including its last '/' ("" without one).
std::string FolderOfPath(const std::string& path);
// C: the capture path's folder followed by "Lumbrix"; "" when the path has no folder.
std::string CaptureNameBase(const std::string& capturePath);
// N: the log path without its last four characters (its extension, or not);
// "" for a shorter path.
std::string SavedLogNameBase(const std::string& logPath);
// S: the capture file's name between its last '/' and its last '.'.
std::string CaptureStem(const std::string& capturePath);
// The folder a side-file kind keeps in the program folder ("AST", "MiniLog",
// "VM", "ASM.tmp"), with a trailing '/'; in the system's temporary folder
// when the program folder is unknown.
std::string ProgramSideFolder(const std::string& name);
// A: the ASM temporary folder.
std::string AsmTempFolder();

// ---------------------------------------------------- RAZE and RARU files
// The prefix headers their analysis libraries expect: "RAZEBINV", a 32-bit 3
// and 1,024 zero bytes; "RARU", a 32-bit 640 and 1,024 zero bytes. The engine
// writes the target's stream headers into the reserved bytes.
inline constexpr int kRazePrefixHeaderSize = 1036;
inline constexpr int kRaruPrefixHeaderSize = 1032;
bool WriteRazePrefixHeader(FILE* f);
bool WriteRaruPrefixHeader(FILE* f);

// ----------------------------------------------------------- file moves
// Moves a regular file to target, replacing what target names: a rename, or
// across file systems a copy into a new file in target's folder (synced)
// renamed over target, then the source deleted. A link or any other
// non-regular source is refused (ELOOP / EINVAL). 0 on success, else the
// errno of the step that failed (the source then stays).
int MoveFileReplacing(const std::string& source, const std::string& target);
// The same copy without deleting the source.
int CopyFileReplacing(const std::string& source, const std::string& target);

class CaptureSideFiles {
public:
    // At a save, a side file at most this large holds no data and is deleted.
    static constexpr int64_t kRazeCaptureEmptySize = 512; // "_raze_<i>.bin" of the transport
    static constexpr int64_t kCoprocessorEmptySize = 0;   // "_L2Copro.ptd", "_Fcore.ptd"
    static constexpr int64_t kQbrEmptySize = 8;           // "_QBR.cqbr"
    // Channel dumps.
    static constexpr size_t kDumpBufferSize = 65535;
    static constexpr uint32_t kDumpStartWord = 0x24540001;
    static constexpr uint32_t kDumpStopWord = 0x24540002;
    static constexpr uint32_t kAstDumpVersion = 2;
    enum AsmKind : int { kAsmRaze = 0, kAsmRaru = 1 };
    // The virtual channels whose bytes are dumped.
    enum DumpKind : int { kAstDump = 4, kMiniLogDump = 5, kVmDump = 6 };

    using MessageFn = std::function<void(const std::string& text)>;
    using ClockFn = std::function<SystemTime()>;
    using RelayFn = std::function<void(const uint8_t* bytes, size_t length)>;

    CaptureSideFiles();
    // Takes the ASM files away from their user (SetReleaseOutputs), then
    // closes every file; writes out and closes the channel dumps.
    ~CaptureSideFiles();
    CaptureSideFiles(const CaptureSideFiles&) = delete;
    CaptureSideFiles& operator=(const CaptureSideFiles&) = delete;

    // Where the messages of this class go (a message box of the document).
    void SetMessageSink(MessageFn sink) { message_ = std::move(sink); }
    // The local clock that names the channel dumps (tests inject one).
    void SetClock(ClockFn clock) { clock_ = std::move(clock); }
    // Called before the ASM files are closed at destruction, so that
    // whoever writes them lets go of them first.
    void SetReleaseOutputs(std::function<void(CaptureSideFiles&)> release) {
        releaseOutputs_ = std::move(release);
    }

    // ------------------------------------------ files beside the capture
    // Moves "C_raze_<i>.bin" (i = 0, 1, ... while one exists; above 512
    // bytes), "C_L2Copro.ptd", "C_Fcore.ptd" (not empty) and "C_QBR.cqbr"
    // (above 8 bytes) to the same suffixes after N; smaller ones are deleted.
    // C from oldPath, N from newPath. What stayed is added to notMoved.
    void MoveCaptureFiles(const std::string& oldPath, const std::string& newPath,
                          std::vector<std::string>& notMoved);
    // Deletes those files of the capture (links are removed, not followed).
    void DeleteCaptureFiles(const std::string& capturePath);

    // ----------------------------------------------------------- ASM files
    ACriticalSection& AsmLock() { return asmLock_; }
    // The store that records bus-monitor frames into the bus-monitor file,
    // and the lock it works under.
    void SetBusMonitorStore(ASMTraceDB* store, ACriticalSection* recordLock);
    // Creates A, then "A<S>_bm.tmp" with its 21-byte header (the previous
    // temporary one deleted; a saved or opened one only closed) given to the
    // store, which is emptied; then RAZE file 0 and RARU file 0 with their
    // prefix headers (the unsaved files of the last capture deleted). Stops
    // at the first file it cannot create ("Failed to create BM tmp file",
    // "Failed to create ASM RAZE tmp file", "Failed to create ASM RARU tmp
    // file"). True when the bus-monitor file was created.
    bool CreateAsmTempFiles(const std::string& capturePath);
    // The current RAZE (0) or RARU (1) file; null when none.
    FILE* AsmFile(int kind) const;
    // Roll-over: the current file of the kind is set aside (still open) and
    // "<base>_<n>.bin" with the next number opened with the prefix header.
    // Null (and a message) when it cannot be created; null without a
    // message when no file of the kind is current.
    FILE* OpenNextAsmFile(int kind);
    // Flushes and closes the file OpenNextAsmFile set aside.
    void CloseRetiredAsmFile(int kind);
    // A save: the bus-monitor file (when writable, present and the link is
    // active) gets its time index and header and is moved to "N_bm.bin" and
    // reopened there; then the RAZE and RARU files are closed, a last file
    // holding no more than its prefix header is deleted and the others are
    // moved to "N_raze_<i>.bin" / "N_raru_<i>.bin". A bus-monitor file that
    // cannot be moved ("Failed to save bus monitor file") is reopened where
    // it was, so nothing recorded is lost. False when the moved file cannot
    // be opened again ("Failed to open BM file"): the RAZE and RARU files then
    // stay where they are.
    bool SaveAsmFiles(const std::string& logPath, bool linkActive, std::vector<std::string>& notMoved);
    // A copy of the capture's log was written at logPath while the capture
    // goes on: "N_bm.bin" becomes a saved bus-monitor file of the records
    // stored so far (the capture's own file stays where it is and keeps
    // being written). Nothing without records; "Failed to save bus monitor
    // file" and false when the copy cannot be written.
    bool CopyBusMonitorFile(const std::string& logPath);
    // The one message that lists the files a save or a recovery could not
    // move (each "path (reason)").
    static std::string NotMovedText(const std::vector<std::string>& notMoved);
    // The ASM files a capture at capturePath left in the ASM temporary
    // folder when its program ended without closing it: "<S>_bm.tmp" and
    // the RAZE and RARU files of its stem, in that order.
    static std::vector<std::string> LeftAsmFiles(const std::string& capturePath);
    // Those files saved beside the log the capture was recovered as: the
    // bus-monitor file gets the count of the whole records it holds and an
    // empty time index (a capture's times are in its store, which ended
    // with it) and becomes "N_bm.bin"; RAZE and RARU files holding more than
    // their prefix header become "N_raze_<i>.bin" / "N_raru_<i>.bin" in
    // order. Files without data are deleted; what could not be moved is
    // added to notMoved.
    static void RecoverAsmFiles(const std::string& capturePath, const std::string& logPath,
                                std::vector<std::string>& notMoved);
    // Opens a saved bus-monitor file read-only as the store's file. The
    // messages "Failed to open BM file", "The format of the BM file is not
    // correct", "The version of BM file doesn't match. Please use the latest
    // Lumbrix.", "Failed to read header of BM file." leave the store empty.
    bool OpenBusMonitorFile(const std::string& path);
    const std::string& BusMonitorPath() const { return bmPath_; }
    bool IsBusMonitorOpen() const { return bmFile_ != nullptr; }
    // The names of the RAZE or RARU files of the capture, in creation order.
    const std::vector<std::string>& AsmFileNames(int kind) const { return asm_[Slot(kind)].names; }
    // The flags the ASM files were last handed over with.
    void SetAsmFlags(bool busMonitorSwitch, bool secondModem) {
        asmSwitch_ = busMonitorSwitch;
        asmSecondModem_ = secondModem;
    }
    bool AsmSwitch() const { return asmSwitch_; }
    bool AsmSecondModem() const { return asmSecondModem_; }
    // Whether the current files were handed to a writer (set by the owner).
    void SetOutputsHanded(bool handed) { outputsHanded_ = handed; }
    bool OutputsHanded() const { return outputsHanded_; }

    // -------------------------------------------------- channel dumps
    // One chunk of a dumped channel. MiniLog and VM: a 4-byte chunk holding
    // the start or stop word closes the open dump; start then opens a new one
    // and the word is not stored. AST: the relay (if any) sees the chunk
    // first; a new AST dump begins with a 32-bit 2. A dump opens as
    // "<F><yyyy>-<mm>-<dd>-<hh>-<mm>-<ss>.dmp" (".vm" for VM) at the clock's
    // time (or *time), with "_<n>" before the extension when that name is
    // taken. Chunks gather in a 65,535-byte buffer.
    void WriteChannelDump(int kind, const uint8_t* bytes, size_t length, const SystemTime* time = nullptr);
    // Writes out and closes the open dump of a kind / of every kind.
    void FlushChannelDump(int kind);
    void FlushChannelDumps();
    // The path of the open dump of a kind ("" when none) and its buffered bytes.
    std::string DumpPath(int kind) const;
    size_t DumpBuffered(int kind) const;
    // Gets the AST chunks before they are dumped (the channel's socket client).
    void SetAstRelay(RelayFn relay);
    // The folder name of a dump kind ("AST", "MiniLog", "VM"; "" for another).
    static const char* DumpFolderName(int kind);

    // ------------------------------------------ beside the saved log
    // Copies the program's dump folder kindName into the log's folder (same
    // name) and deletes it when everything was copied; the open dump of the
    // kind is closed first. What stayed is added to notMoved.
    void MoveDumpFolder(const std::string& logPath, const std::string& kindName,
                        std::vector<std::string>& notMoved);
    // Deletes the program's AST, MiniLog and VM folders (the open dumps are
    // closed first); a link in their place is removed, not followed.
    void DeleteDumpFolders();
    // The assert warning text of the capture (written by the assert handling).
    void SetAssertWarningText(const std::string& text);
    std::string AssertWarningText() const;
    // Writes the text to "N_assert_war.txt"; "Can't create file : %s. Error
    // code: %d" on failure.
    bool WriteAssertWarningFile(const std::string& logPath);
    // Copies "Lumbrix_SYS_MA.txt" of the program folder to "N_ma_dump.txt"
    // and deletes it. When the target exists, askName is asked for another
    // name (false: cancelled, nothing copied).
    using AskNameFn = std::function<bool(std::string& path)>;
    static constexpr const char* kMaDumpFileFilter = "Text file (*.txt)|*.txt|All files (*.*)|*.*||";
    bool MoveMaDumpText(const std::string& logPath, const AskNameFn& askName);

private:
    struct AsmSeries {
        FILE* file = nullptr;
        FILE* retired = nullptr;
        std::string base; // A + S + "_raze" / "_raru"
        std::vector<std::string> names;
        int counter = 0;
    };
    struct DumpFileSink {
        int kind = 0;
        FILE* file = nullptr;
        std::unique_ptr<uint8_t[]> buffer;
        size_t used = 0;
        std::string path;
        bool writeFailed = false;
    };

    static int Slot(int kind) { return kind == kAsmRaru ? 1 : 0; }
    void Show(const std::string& text) const;
    // Bus-monitor file: detach and close (deleting a temporary one when asked).
    void CloseBusMonitorFile(bool deleteTemporary);
    bool CreateAsmSeries(int kind, const std::string& base, bool open);
    FILE* OpenAsmFile(int kind, const std::string& name);
    void SaveAsmSeries(int kind, const std::string& logPath, std::vector<std::string>& notMoved);
    bool SaveBusMonitorFile(const std::string& logPath, bool linkActive);
    void CloseAsmFiles();
    // Dumps (dumpLock_ held).
    DumpFileSink* OpenDump(int kind, const SystemTime* time);
    void CloseDump(int kind);
    void WriteOut(DumpFileSink& sink, const uint8_t* bytes, size_t length);

    MessageFn message_;
    ClockFn clock_;
    std::function<void(CaptureSideFiles&)> releaseOutputs_;

    ACriticalSection asmLock_;
    ASMTraceDB* store_ = nullptr;
    ACriticalSection* recordLock_ = nullptr;
    FILE* bmFile_ = nullptr;
    BlockCacheFile bmCache_;
    std::string bmPath_;
    bool bmTemporary_ = false; // the capture's own file in A: deleted when replaced
    bool bmWritable_ = false;  // false for a file opened to be read
    AsmSeries asm_[2];
    bool asmCreated_ = false; // A holds files of this object
    bool asmSwitch_ = false;
    bool asmSecondModem_ = false;
    bool outputsHanded_ = false;

    mutable ACriticalSection dumpLock_;
    std::map<int, DumpFileSink> dumps_;
    std::map<int, int> dumpCounters_;    // running number of "_%d" names per kind
    std::map<int, bool> dumpOpenFailed_; // reported once until a dump opens again
    ACriticalSection relayLock_;
    RelayFn astRelay_;
    std::string assertWarningText_;
};
