/*
 * Imitates Scriptor's console with a few flags and fields in place of a window. OpenDocument and
 * OnCloseDocument switch the document and the frame together, and several answers depend on that
 * document: saving or clearing the text, the frame's visibility and its placement. The remaining
 * calls, such as RunTclCommand or the assert and dump notices, are logged and have no effect here,
 * so no script is run.
 */
#pragma once
// Scriptor, faked: calls recorded in log; the document, the frame's
// visibility, placement and splitter row are kept as the calls leave them.
#include "FakeCallLog.h"
#include "ScriptConsoleServices.h"
#include "SettingsTypes.h"

class FakeScriptConsoleServices : public ScriptConsoleServices {
public:
    FakeCallLog log;

    bool documentOpens = true;
    // FakeMainFrameMessageHost also sets this directly when the Tcl editor command is sent,
    // without a call to OpenDocument.
    bool hasDocument = false;
    bool consoleViewExists = true;
    int saveTclTxtResult = 1;
    int cleanScreenResult = 1;
    std::string logFileName;
    bool frameVisible = false;
    WindowPlacement framePlacement;
    int32_t splitterRowHeight = 200;

    bool OpenDocument() override {
        log.Record("OpenDocument");
        // A failed open changes neither flag, so a document that was already open remains.
        if (documentOpens) {
            hasDocument = true;
            frameVisible = true;
        }
        return documentOpens;
    }
    bool HasDocument() const override { return hasDocument; }
    void OnCloseDocument() override {
        log.Record("OnCloseDocument");
        hasDocument = false;
        frameVisible = false;
    }
    void Set_DataType_Static(const BasicTypeTables& master, const BasicTypeTables& slave,
                             const std::vector<std::string>& traceClassNames) override {
        // The trace class names are logged as a count, not one by one.
        log.Record("Set_DataType_Static", master, slave, traceClassNames.size());
    }
    void SetDBPointer(int mode, LumbrixTran* engine, LoggingDB* records, void* codecModule,
                      const std::string& codecPath) override {
        log.Record("SetDBPointer", mode, engine, records, codecModule, codecPath);
    }
    void ConnectState(bool connected) override { log.Record("ConnectState", connected); }
    void ResetAssertFlag() override { log.Record("ResetAssertFlag"); }
    void SetAssertFlag(const std::string& text) override { log.Record("SetAssertFlag", text); }
    void SetAssertFileName(const std::string& file) override { log.Record("SetAssertFileName", file); }
    void StartMemoryDump() override { log.Record("StartMemoryDump"); }
    void SetDumping(bool dumping) override { log.Record("SetDumping", dumping); }
    void ResetRUZIRU(void* codecModule, const std::string& codecError) override {
        log.Record("ResetRUZIRU", codecModule, codecError);
    }
    void RunTclCommand(const std::string& commandLine, int external, int echo) override {
        log.Record("RunTclCommand", commandLine, external, echo);
    }
    std::string GetLogFileName() const override { return logFileName; }
    int SaveTclTxt(const std::string& path) override {
        log.Record("SaveTclTxt", path);
        // Without a document or a console view the result is 0, even with saveTclTxtResult at 1.
        // No file is written.
        return hasDocument && consoleViewExists ? saveTclTxtResult : 0;
    }
    int CleanScreen() override {
        log.Record("CleanScreen");
        // Bound by the same two conditions as SaveTclTxt.
        return hasDocument && consoleViewExists ? cleanScreenResult : 0;
    }
    // Needs both flags, because ShowFrame(true) sets frameVisible even when no document is open.
    // The frame then counts as hidden until hasDocument becomes true.
    bool IsFrameVisible() const override { return hasDocument && frameVisible; }
    void ShowFrame(bool show) override {
        log.Record("ShowFrame", show);
        frameVisible = show;
    }
    bool GetFramePlacement(WindowPlacement& placement) const override {
        // Without a document the caller's placement stays untouched.
        if (!hasDocument)
            return false;
        placement = framePlacement;
        return true;
    }
    void SetFramePlacement(const WindowPlacement& placement) override {
        log.Record("SetFramePlacement", placement.showCmd, placement.left, placement.top, placement.right,
                   placement.bottom);
        // Stored even with no document open, though GetFramePlacement gives it back only once
        // there is one.
        framePlacement = placement;
    }
    int32_t SplitterRowHeight() const override { return splitterRowHeight; }
    void SetSplitterRowHeight(int32_t height) override {
        log.Record("SetSplitterRowHeight", height);
        // Kept exactly as given, with no limits applied, so a test sees the caller's own number,
        // zero or negative included.
        splitterRowHeight = height;
    }
};
