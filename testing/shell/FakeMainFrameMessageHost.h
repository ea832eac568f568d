/*
 * Lets main-frame message handling run without a window. Handlers read the frame's state from
 * public fields, and the actions they ask for become entries in log; a few setters also write the
 * matching field, so later queries see the change. Calls to other services go through Services()
 * to the neighbours bundle, which has its own log. Script searches go to views the test adds with
 * AddView, and those write to the host's log.
 */
#pragma once
// The main frame's message host, faked: state the test sets, every call
// recorded in log ("SaveLogCopy /logs/run.lmg"), message boxes answered at
// once; the neighbours are a FakeShellServices bundle; the list views that
// scripts search are FakeScriptSearchView rows.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "FakeCallLog.h"
#include "FakeShellServices.h"
#include "MainCommandIds.h"
#include "MainFrameMessageHost.h"

// A list of text rows searched for a substring, wrapping never.
class FakeScriptSearchView : public ScriptSearchView {
public:
    // Borrowed from the creator, so search calls appear in order among the host's own. The log
    // must outlive the view; in the host it is declared before views and so destroyed after them.
    FakeCallLog& log;
    std::vector<std::string> rows;
    bool writable = true;

    explicit FakeScriptSearchView(FakeCallLog& callLog) : log(callLog) {}

    void SetSearchText(const std::string& text) override {
        log.Record("SetSearchText", text);
        text_ = text;
    }
    void SetSearchForward(bool forward) override {
        log.Record("SetSearchForward", forward);
        forward_ = forward;
    }
    int64_t ItemCount() const override { return static_cast<int64_t>(rows.size()); }
    // Forward: rows start.. ; backward: rows start-1 down to 0 (start may be
    // the count). -1 when none holds the text.
    int64_t SearchFrom(int64_t start) override {
        // The start row is included going forward and excluded going backward. With rows "ab",
        // "cd", "ab" and the text "ab", forward from 1 gives 2, backward from 2 gives 0 and
        // backward from 3 gives 2. To go on from a hit, a forward caller passes the hit plus one,
        // a backward caller the hit itself.
        log.Record("SearchFrom", start);
        const int64_t count = ItemCount();
        if (forward_) {
            // A negative start begins at row 0, and a start at or past the count finds nothing. An
            // empty search text is found in any row, so the first row looked at is the hit.
            for (int64_t row = start < 0 ? 0 : start; row < count; ++row)
                if (rows[size_t(row)].find(text_) != std::string::npos)
                    return row;
        } else {
            // A start past the end is cut to the count: 10 with three rows begins at row 2. A
            // start of 0 or less leaves no row to test and gives -1.
            for (int64_t row = (start > count ? count : start) - 1; row >= 0; --row)
                if (rows[size_t(row)].find(text_) != std::string::npos)
                    return row;
        }
        return -1;
    }
    // A row outside the list gives an empty string, which a caller cannot tell from an empty row;
    // ItemCount settles it.
    std::string RowText(int64_t row) override {
        return row >= 0 && row < ItemCount() ? rows[size_t(row)] : std::string();
    }
    // Writes nothing to disk; the answer is just writable.
    bool WriteRows(const std::string& path) override {
        log.Record("WriteRows", path);
        return writable;
    }

private:
    std::string text_;
    bool forward_ = true;
};

class FakeMainFrameMessageHost : public MainFrameMessageHost {
public:
    // Entries from the neighbours go to neighbours.log instead. This class does not join the two,
    // so the order between a host call and a neighbour call shows in neither log unless a test
    // forwards one to the other.
    FakeCallLog log;
    FakeShellServices neighbours;
    bool hasDocument = true;
    LiveMode mode = LiveMode::Logging;
    LiveState state = LiveState::Connected;
    std::vector<std::string> messages; // boxes shown
    std::map<int, bool> options;
    bool offlineParse = false;
    // SendCommand(kCmdTclEditor) opens Scriptor's console.
    bool tclEditorOpensConsole = true;
    // Answer of SendPreparedFrame and of the four logging connect and disconnect calls. Those four
    // also hand out engineStatus, whatever engineOk says.
    bool engineOk = true;
    int engineStatus = 0;
    bool infoRecords = false; // also true while infoTexts holds any
    std::vector<std::string> infoTexts;
    std::string modemWarning;
    bool dumpBusy = false;
    bool dbWarningOpen = false;
    bool assertWarningOpen = false;
    bool psTextSaved = true;
    std::string logPath = "/logs/current.lmg";
    std::string autoDumpFolder = "/dumps/auto/";
    bool autoDumpChecked = false;
    bool targetFileReading = false;
    std::map<ScriptView, std::unique_ptr<FakeScriptSearchView>> views;

    FakeScriptSearchView& AddView(ScriptView view) {
        auto& slot = views[view];
        // Adding a view under a key already in use destroys the earlier one, so references from
        // the first AddView and pointers from SearchView become invalid. Adding other keys does
        // not disturb them, since each view has its own allocation.
        slot = std::make_unique<FakeScriptSearchView>(log);
        return *slot;
    }

    bool HasDocument() const override { return hasDocument; }
    LiveMode Mode() const override { return mode; }
    LiveState State() const override { return state; }
    void ShowMessage(const std::string& text) override {
        log.Record("ShowMessage", text);
        messages.push_back(text);
    }
    bool SendCommand(int id) override {
        log.Record("SendCommand", id);
        // Sets the console's flag directly instead of calling OpenDocument, so the neighbour logs
        // nothing and its frameVisible stays as it was: the console then has a document but is not
        // thereby shown.
        if (id == kCmdTclEditor && tclEditorOpensConsole)
            neighbours.scriptConsole.hasDocument = true;
        return true;
    }
    void PostClose() override { log.Record("PostClose"); }
    const ShellServices& Services() const override { return neighbours.services; }
    bool IsOptionOn(int commandId) const override {
        // An option that was never set counts as off, and asking does not add it to the map.
        auto it = options.find(commandId);
        return it != options.end() && it->second;
    }
    void SetOption(int commandId, bool on) override {
        log.Record("SetOption", commandId, on);
        options[commandId] = on;
    }
    bool IsOfflineParse() const override { return offlineParse; }
    void SetPendingSaveAs(const std::string& path) override { log.Record("SetPendingSaveAs", path); }
    void SetLinkVariant(int variant) override { log.Record("SetLinkVariant", variant); }
    void SetConnectionKind(int kind) override { log.Record("SetConnectionKind", kind); }
    void SetReconnectSamePort(bool on) override { log.Record("SetReconnectSamePort", on); }
    void SetScriptDump(bool on) override { log.Record("SetScriptDump", on); }
    void ClearAndRestart() override { log.Record("ClearAndRestart"); }
    void StopReplay() override { log.Record("StopReplay"); }
    void LogLumInfo(const std::string& text) override { log.Record("LogLumInfo", text); }

    bool AutoSaveLog() override {
        log.Record("AutoSaveLog");
        return true;
    }
    bool SaveLogCopy(const std::string& path) override {
        log.Record("SaveLogCopy", path);
        // Runs after the call is recorded and before it returns, so whatever the hook does happens
        // in the middle of the save, and host calls it makes follow SaveLogCopy in log. An empty
        // std::function throws when called, hence the test.
        if (whileSaving)
            whileSaving();
        return true;
    }
    // Runs inside SaveLogCopy (a save that takes its time).
    std::function<void()> whileSaving;
    // Does not change logPath: LogPath keeps giving the old path until the test sets another.
    bool SaveLogAs(const std::string& path) override {
        log.Record("SaveLogAs", path);
        return true;
    }
    std::string LogPath() const override { return logPath; }
    bool SaveAllPsAsText(const std::string& path) override {
        log.Record("SaveAllPsAsText", path);
        return psTextSaved;
    }
    bool HasInfoRecords() const override { return infoRecords || !infoTexts.empty(); }
    bool InfoRecordText(int64_t index, std::string* text) const override {
        // An index outside infoTexts leaves the caller's text untouched. With infoRecords true and
        // no texts, HasInfoRecords says yes while index 0 already fails here.
        if (index < 0 || index >= static_cast<int64_t>(infoTexts.size()))
            return false;
        *text = infoTexts[size_t(index)];
        return true;
    }
    void RefreshInformationView() override { log.Record("RefreshInformationView"); }
    std::string ModemWarningText() const override { return modemWarning; }
    bool IsDumpBusy() const override { return dumpBusy; }
    bool CloseDbWarningDialog() override {
        // Reports whether the dialog was open before the call, so a second call in a row returns
        // false. Nothing is logged; a test checks the flag.
        const bool was = dbWarningOpen;
        dbWarningOpen = false;
        return was;
    }
    bool CloseAssertWarningDialog() override {
        const bool was = assertWarningOpen;
        assertWarningOpen = false;
        return was;
    }
    void RunPostProcess(int index) override { log.Record("RunPostProcess", index); }
    void SyncRecord(const uint8_t* data, size_t size) override {
        // The size is passed along so that a zero byte in the record does not end the string
        // early.
        log.Record("SyncRecord", std::string(reinterpret_cast<const char*>(data), size));
    }
    bool SendFilters() override {
        log.Record("SendFilters");
        return sendFiltersResult;
    }
    bool sendFiltersResult = true;
    ScriptSearchView* SearchView(ScriptView view) override {
        auto it = views.find(view);
        // A view the test has not added gives null, which is how a test plays a missing list.
        return it == views.end() ? nullptr : it->second.get();
    }

    bool SendPreparedFrame(const uint8_t* frame, int length) override {
        std::string hex;
        for (int i = 0; i < length; ++i) {
            static const char digits[] = "0123456789abcdef";
            // High half first, two lowercase digits per byte and no separators: the bytes 0x0a and
            // 0xf3 are logged as "0af3". Each half is between 0 and 15, so it stays inside the
            // table. A length of 0 gives an empty string.
            hex += digits[frame[i] >> 4];
            hex += digits[frame[i] & 15];
        }
        log.Record("SendPreparedFrame", hex);
        return engineOk;
    }
    bool SendUsbLoggingConnect(int* status) override { return Engine("SendUsbLoggingConnect", status); }
    bool SendUsbLoggingDisconnect(int* status) override { return Engine("SendUsbLoggingDisconnect", status); }
    bool SendDntLoggingConnect(int* status) override { return Engine("SendDntLoggingConnect", status); }
    bool SendDntLoggingDisconnect(int* status) override { return Engine("SendDntLoggingDisconnect", status); }
    int SetTargetIndex(int index) override {
        log.Record("SetTargetIndex", index);
        return 1;
    }
    void SetSleepMode(bool enabled) override { log.Record("SetSleepMode", enabled); }

    void SetAutoDumpChecked(bool checked) override {
        log.Record("SetAutoDumpChecked", checked);
        autoDumpChecked = checked;
    }
    void SetAutoDumpFolder(const std::string& folder) override {
        log.Record("SetAutoDumpFolder", folder);
        autoDumpFolder = folder;
    }
    std::string AutoDumpFolder() const override { return autoDumpFolder; }
    void ShowParseProgress(int megabytes) override { log.Record("ShowParseProgress", megabytes); }
    void ShowGpsStatus(bool ok) override { log.Record("ShowGpsStatus", ok); }
    void ChannelMessage(uint32_t id, uintptr_t wParam, intptr_t lParam, const std::string* text) override {
        // A null text is logged as "-", which keeps it apart from an empty one.
        log.Record("ChannelMessage", id, wParam, lParam, text ? *text : std::string("-"));
    }
    bool IsTargetFileReading() const override { return targetFileReading; }
    void SetTargetFileReading(bool reading) override {
        log.Record("SetTargetFileReading", reading);
        targetFileReading = reading;
    }
    void ShowTargetFileProgress() override { log.Record("ShowTargetFileProgress"); }
    void ActivateEngineeringPage(int page) override { log.Record("ActivateEngineeringPage", page); }
    void CloseEngineeringFrame(int n) override { log.Record("CloseEngineeringFrame", n); }
    void KillRestartTimer() override { log.Record("KillRestartTimer"); }
    void RestartEmHistoryTimer(int simIndex, bool start) override {
        log.Record("RestartEmHistoryTimer", simIndex, start);
    }
    void RestartWiFiTimer(int timer, int interval) override { log.Record("RestartWiFiTimer", timer, interval); }
    // Just the message id is logged, not the rest of the record.
    void ShowVtConfigRecord(const PS_Trc_Prim& record) override { log.Record("ShowVtConfigRecord", record.msgId); }

private:
    // Shared body of the four connect and disconnect calls. The status is written on failure too,
    // so status must point to an int in either case.
    bool Engine(const char* name, int* status) {
        log.Record(name);
        *status = engineStatus;
        return engineOk;
    }
};
