#pragma once
// What the main frame's message handlers and its remote control reach: the
// application's state, options and commands, the current document with its
// engine and views, and the frame's own parts (bars, panes). The main frame
// implements it over its owner; tests fake it. Every call comes on the
// user-interface thread, except those of TargetFileSource (the transfer
// worker's thread). Message boxes are the host's: a test or an unattended
// run answers them without waiting for anybody.
//
// Every operation has a neutral default (nothing done, false, empty), which is
// what a handler sees while the part behind it does not exist.
#include <cstddef>
#include <cstdint>
#include <string>

#include "LoggingState.h"

class PS_Trc_Prim;
struct ShellServices;
struct WindowMessage;

// A list view that Scriptor's requests search and read: the system-trace
// view, the integrated PS view and the information view.
class ScriptSearchView {
public:
    virtual ~ScriptSearchView() = default;
    virtual void SetSearchText(const std::string& text) = 0;
    virtual void SetSearchForward(bool forward) = 0;
    virtual int64_t ItemCount() const = 0;
    // Searches from row start in the direction set; the found row or -1. The
    // view may ask the user whether to go on past an end.
    virtual int64_t SearchFrom(int64_t start) = 0;
    // A row's text in the form the view saves it ("" when there is none).
    virtual std::string RowText(int64_t row) = 0;
    // Writes every row to the file (text mode "w"); false after telling the
    // user "Can't create file : %s. Error code: %d".
    virtual bool WriteRows(const std::string& path) = 0;
};

enum class ScriptView { SystemTrace, PsIntegrated, Information };

class MainFrameMessageHost {
public:
    virtual ~MainFrameMessageHost() = default;

    // ------------------------------------------------ application
    virtual bool HasDocument() const { return false; }
    virtual LiveMode Mode() const { return LiveMode::None; }
    virtual LiveState State() const { return LiveState::Idle; }
    // A modal message box (MB_OK).
    virtual void ShowMessage(const std::string& text) { (void)text; }
    // The frame sends itself a command (WM_COMMAND); true when it was handled.
    virtual bool SendCommand(int id) {
        (void)id;
        return false;
    }
    // The frame posts itself WM_CLOSE.
    virtual void PostClose() {}
    // The neighbours (Scriptor, target tools, engineering pages).
    virtual const ShellServices& Services() const;
    // A checked menu option ("[Option] ...") by its command id.
    virtual bool IsOptionOn(int commandId) const {
        (void)commandId;
        return false;
    }
    virtual void SetOption(int commandId, bool on) {
        (void)commandId;
        (void)on;
    }
    // The current connection is an off-line parse of a recording.
    virtual bool IsOfflineParse() const { return false; }
    // The final name of the raw dump at disconnect (m_strPendingSaveAs).
    virtual void SetPendingSaveAs(const std::string& path) { (void)path; }
    // The link variant (1 hardware, 2 software) and the connection kind of
    // the settings.
    virtual void SetLinkVariant(int variant) { (void)variant; }
    virtual void SetConnectionKind(int kind) { (void)kind; }
    // "[Option] USB Auto Re-connect to The Same COM Port Number".
    virtual void SetReconnectSamePort(bool on) { (void)on; }
    // The memory dump was started by a script.
    virtual void SetScriptDump(bool on) { (void)on; }
    virtual void ClearAndRestart() {}
    virtual void StopReplay() {}
    // "[LumInfo] " line with the local time in the information store.
    virtual void LogLumInfo(const std::string& text) { (void)text; }

    // ------------------------------------------------ document
    // CLumbrixDoc::AutoSave, SaveLogCopy (a complete copy), SaveLogTo.
    virtual bool AutoSaveLog() { return false; }
    virtual bool SaveLogCopy(const std::string& path) {
        (void)path;
        return false;
    }
    virtual bool SaveLogAs(const std::string& path) {
        (void)path;
        return false;
    }
    // The log's current path.
    virtual std::string LogPath() const { return {}; }
    // The PS log as text (CLumbrixDoc::SaveAllPsAsText).
    virtual bool SaveAllPsAsText(const std::string& path) {
        (void)path;
        return false;
    }
    // The information store holds records; the text of record index.
    virtual bool HasInfoRecords() const { return false; }
    virtual bool InfoRecordText(int64_t index, std::string* text) const {
        (void)index;
        (void)text;
        return false;
    }
    virtual void RefreshInformationView() {}
    // The modem warnings appended so far.
    virtual std::string ModemWarningText() const { return {}; }
    // A memory dump of the document runs.
    virtual bool IsDumpBusy() const { return false; }
    // The document's modeless warning dialogs destroyed; false when none was open.
    virtual bool CloseDbWarningDialog() { return false; }
    virtual bool CloseAssertWarningDialog() { return false; }
    // The bus-monitor post-process plug-in of that index in Pathwatch's list,
    // over the range the user picks; an index beyond the list does nothing.
    virtual void RunPostProcess(int index) { (void)index; }
    // A "SYNC" record for the views (CSyncSwitch::OnHubData).
    virtual void SyncRecord(const uint8_t* data, size_t size) {
        (void)data;
        (void)size;
    }
    // The layer-1, PS primitive, PS trace and SAP filters to the target,
    // each sent whatever the others gave; false when any send failed.
    virtual bool SendFilters() { return true; }
    virtual ScriptSearchView* SearchView(ScriptView view) {
        (void)view;
        return nullptr;
    }

    // ------------------------------------------------ engine
    // LumbrixTran::SendPreparedFrame.
    virtual bool SendPreparedFrame(const uint8_t* frame, int length) {
        (void)frame;
        (void)length;
        return false;
    }
    virtual bool SendUsbLoggingConnect(int* status) {
        (void)status;
        return false;
    }
    virtual bool SendUsbLoggingDisconnect(int* status) {
        (void)status;
        return false;
    }
    virtual bool SendDntLoggingConnect(int* status) {
        (void)status;
        return false;
    }
    virtual bool SendDntLoggingDisconnect(int* status) {
        (void)status;
        return false;
    }
    virtual int SetTargetIndex(int index) {
        (void)index;
        return 0;
    }
    // The target's sleep mode on or off (reports a failure itself).
    virtual void SetSleepMode(bool enabled) { (void)enabled; }

    // ------------------------------------------------ frame
    // The auto-dump bar: its check box and folder field.
    virtual void SetAutoDumpChecked(bool checked) { (void)checked; }
    virtual void SetAutoDumpFolder(const std::string& folder) { (void)folder; }
    virtual std::string AutoDumpFolder() const { return {}; }
    // Status pane 7 ("Parsed : %d MB"; -1 empties it), pane 3 (GPS).
    virtual void ShowParseProgress(int megabytes) { (void)megabytes; }
    virtual void ShowGpsStatus(bool ok) { (void)ok; }
    // Messages 1924 (KDWP), 1925 (CTI) and 1926 (virtual channels) of the
    // current document's socket channels; text: the payload (wParam 0 or
    // a system error), null when none.
    virtual void ChannelMessage(uint32_t id, uintptr_t wParam, intptr_t lParam, const std::string* text) {
        (void)id;
        (void)wParam;
        (void)lParam;
        (void)text;
    }
    // The target-file reading flag and pane 6.
    virtual bool IsTargetFileReading() const { return false; }
    virtual void SetTargetFileReading(bool reading) { (void)reading; }
    virtual void ShowTargetFileProgress() {}
    // UM_EM_SET_PAGE: the "3G/IRAT Status" window's sheet shows page (when
    // it is another one).
    virtual void ActivateEngineeringPage(int page) { (void)page; }
    // One of the document's engineering-mode frames (1 to 16) closed.
    virtual void CloseEngineeringFrame(int n) { (void)n; }

    // ------------------------------------------------ engineering-mode decoders
    // A measurement report of decoder simIndex arrived: its repeat timer
    // (313 + simIndex) stops and, when start, runs its 6 s anew.
    virtual void RestartEmHistoryTimer(int simIndex, bool start) {
        (void)simIndex;
        (void)start;
    }
    // The WiFi decoder handled a line of a sample group: timer (140, 141 or
    // 142) stops and runs again with interval ms.
    virtual void RestartWiFiTimer(int timer, int interval) {
        (void)timer;
        (void)interval;
    }

    // ------------------------------------------------ record handlers
    // Timer 115 (the periodic restart of logging) killed: the target failed.
    virtual void KillRestartTimer() {}
    // The video-telephony configuration response for the open "Video
    // Telephony (Config)" engineering page; nothing when none is open.
    virtual void ShowVtConfigRecord(const PS_Trc_Prim& record) { (void)record; }

    // ------------------------------------------------ the rest
    // Messages whose handlers belong to other parts of the frame (status
    // channels, statistics, snapshots, validation, filters...); false when
    // the message was not handled (result 0).
    virtual bool OtherMessage(WindowMessage& message) {
        (void)message;
        return false;
    }
};
