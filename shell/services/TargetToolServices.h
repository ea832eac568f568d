#pragma once
// What the shell and the exception viewer use of the target tools and the
// replay: the document's replay thread, the modeless tool dialogs (replay,
// read variable, memory dump, register R/W, layer-1 validation), the modal
// ones (SIM editors, smart-phone logging, file transfer, dump-file reading,
// caller-address conversion), the system statistics view, the NVRAM access
// and the NVRAM record pane.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CallerAddressTypes.h"
#include "ExceptionRecordTools.h"
#include "ShellServiceTypes.h"

struct FilterSetting;
struct L1ValidationDef;

// The statistics and exception windows' own message: a PS record to show,
// posted with the record as payload (the window owns it).
enum NvramRecordViewMessage : uint32_t { UM_NVRAM_SHOW_RECORD = 1132 };

struct StatisticViewHandle; // a CStatisticView
struct NvramViewHandle;     // a CNvramView (the record pane)
struct NvramAccessHandle;   // an NvramAccess

// The modeless tool dialogs: CReplayDlg (187), CDlgReadVar (199),
// CDlgDLDebugInfo (206, memory dump), CRegisterRWDlg (354), CValidationDlg
// (143).
enum class ToolDialog { Replay, ReadVariable, MemoryDump, RegisterRW, Validation };

// CDlgFileTransfer (dialog 301): both paths and the direction.
struct FileTransferChoice {
    std::string pcPath;
    std::string targetPath;
    bool toTarget = true; // "From PC to target"; else "From target to PC"
};

class TargetToolServices : public ExceptionRecordTools {
public:
    // The NVRAM access and record pane of the exception viewer.
    using ExceptionRecordTools::ClearRecords;
    using ExceptionRecordTools::DestroyView;
    virtual ~TargetToolServices() = default;

    // Whether the implementation builds the command (a main-window command
    // id of the target tools); the ones it does not build stay disabled.
    virtual bool OffersCommand(int /*id*/) const { return true; }

    // ------------------------------------------------ replay thread
    // The document's ReplayThread (made on first use, ended with the
    // document): Init on the log opened for replay from its first index map
    // with the document's engine and receivers and the GPS output (gpsPort
    // -1: none); false, after the message, when it cannot be played.
    virtual bool InitReplay(CLumbrixDoc& /*doc*/, const std::string& /*path*/, int64_t /*firstIndexMap*/,
                            int /*gpsPort*/) {
        return false;
    }
    // The replay's next engineering-mode record posts UM_REPLAY_RECORD again.
    virtual void ClearReplayEmNotice(CLumbrixDoc& /*doc*/) {}
    // The document goes: its replay thread is stopped and destroyed.
    virtual void ForgetDocument(CLumbrixDoc& /*doc*/) {}
    // Start (false: it did not start), resume after a suspend, suspend, stop.
    virtual bool StartReplay(CLumbrixDoc& /*doc*/) { return false; }
    virtual void ResumeReplay(CLumbrixDoc& /*doc*/) {}
    virtual void SuspendReplay(CLumbrixDoc& /*doc*/) {}
    virtual void StopReplay(CLumbrixDoc& /*doc*/) {}

    // ------------------------------------------------ modeless dialogs
    // Opens the dialog on the document (the replay dialog on its replay
    // state, the others on its engine), or brings an open one to the front;
    // false when it could not be made. The dialog posts its close message to
    // mainFrame, which then calls CloseDialog. The validation dialog is
    // opened by OpenValidationDialog.
    virtual bool OpenDialog(ToolDialog /*dialog*/, CLumbrixDoc& /*doc*/, const ReceiverRef& /*mainFrame*/) { return false; }
    virtual bool IsDialogOpen(ToolDialog /*dialog*/) const { return false; }
    // Destroys the dialog (nothing when it is not open).
    virtual void CloseDialog(ToolDialog /*dialog*/) {}

    // The replay dialog: its window enabled or disabled, the new replay
    // position shown (UM_REPLAY_STEP), its stop control pressed (1152).
    virtual void EnableReplayDialog(bool /*enable*/) {}
    virtual void ShowReplayPosition() {}
    virtual void PressReplayStop() {}

    // The memory-dump dialog (CDlgDLDebugInfo): SetDumpPath shows the
    // folder; MemoryDumpStart starts a dump there (startedByScript: the
    // application's script-dump flag; interactive: the dump tells the user
    // and asks, and the dialog stays open after it); MemoryDumpOnCancel ends
    // a dump.
    virtual void MemoryDumpSetDumpPath(const std::string& /*folder*/) {}
    // A dump worker is running (the document's dump-in-progress flag): a
    // script's start-dump message is refused meanwhile.
    virtual bool MemoryDumpInProgress() const { return false; }
    virtual void MemoryDumpStart(bool /*startedByScript*/, bool /*interactive*/) {}
    virtual void MemoryDumpOnCancel() {}

    // CValidationDlg for one validation test case of the target database:
    // the entry, the structure of its local parameter, the document's engine
    // and validation data and the application's named filter of the entry
    // (null: none). An open validation dialog is destroyed first.
    virtual bool OpenValidationDialog(CLumbrixDoc& /*doc*/, const L1ValidationDef& /*entry*/,
                                      const DataFormat& /*localParameter*/, const FilterSetting* /*namedFilter*/,
                                      const ReceiverRef& /*mainFrame*/) {
        return false;
    }
    // CValidationDlg::SetParameter: the first field of exactly that name
    // takes the value (an edit its text, a choice the entry equal to it
    // ignoring case); OnStart runs the test case ("&Start").
    virtual void ValidationSetParameter(const std::string& /*name*/, const std::string& /*value*/) {}
    virtual void ValidationOnStart() {}

    // ------------------------------------------------ modal dialogs
    // CSimDlg (176) and CSIMAdvanceDlg on the document's engine and
    // databases; false when their preparation failed (nothing shown).
    virtual bool RunSimEditor(CLumbrixDoc& /*doc*/) { return false; }
    virtual bool RunSimAdvanceEditor(CLumbrixDoc& /*doc*/) { return false; }
    // CConfigSPDlg on the document's engine.
    virtual void RunSmartPhoneLoggingConfig(CLumbrixDoc& /*doc*/) {}
    // CDlgFileTransfer; false on Cancel.
    virtual bool RunFileTransfer(FileTransferChoice& /*choice*/) { return false; }
    // CReadDumpFileDlg (211) while the document reads the dump file; false
    // when the reading failed ("Failed to open dump file!").
    virtual bool RunReadDumpFile(CLumbrixDoc& /*doc*/, const std::string& /*path*/) { return false; }
    // CReadDumpFileBatchDlg with the conversion type; given files are
    // loaded into it and it starts by itself.
    virtual void RunReadDumpFileBatch(int /*conversionType*/, const std::vector<std::string>& /*autoStartFiles*/) {}
    // CDlgConvertCallerAddr: the chosen option and DbgInfo database path.
    virtual CallerAddressResult RunConvertCallerAddress(const CallerAddressRequest& request) {
        return {request.option, {}};
    }

    // The debug-information database at path (loaded when another one was
    // loaded before): the source files and functions whose ranges hold the
    // address ("0x..." or hexadecimal digits), "N/A" when none does. False,
    // with the reason in error, when the database cannot be read. Any thread.
    virtual bool LookupCallerAddress(const std::string& /*path*/, const std::string& /*address*/,
                                     std::string& /*file*/, std::string& /*function*/, std::string& error) {
        error = "The DbgInfo DB reader is not available.";
        return false;
    }

    // ------------------------------------------------ statistics view
    // A CStatisticView on the document; it posts UM_STATISTICS_AUTO_SAVE and
    // UM_STATISTICS_DONE to mainFrame.
    virtual StatisticViewHandle* CreateStatisticView(CLumbrixDoc& /*doc*/, const ReceiverRef& /*mainFrame*/) {
        return nullptr;
    }
    virtual void DestroyView(StatisticViewHandle* /*view*/) {}
    // The view's receiver: the shell posts it UM_NVRAM_SHOW_RECORD (1132)
    // with a PS record it then owns.
    virtual ReceiverRef Receiver(StatisticViewHandle* /*view*/) { return {}; }
    virtual void ClearRecords(StatisticViewHandle* /*view*/) {}
    // Send the statistics requests (false: not sent, or no record pane).
    virtual bool RequestDynamicRead(StatisticViewHandle* /*view*/) { return false; }
    virtual bool RequestNvramRead(StatisticViewHandle* /*view*/) { return false; }
    // The status line reads "Status: " and the text.
    virtual void SetStatus(StatisticViewHandle* /*view*/, const std::string& /*text*/) {}
    // Writes the statistics text ("Can't create file : %s. Error code: %d").
    virtual bool SaveRecordsToFile(StatisticViewHandle* /*view*/, const std::string& /*path*/) { return false; }
};
