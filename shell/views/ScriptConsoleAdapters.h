#pragma once
// The program's script console behind ScriptConsoleServices: Scriptor's Tcl
// document and its Tcl window (the editor pane over the console) as a frame
// of the main window's MDI area. Closing the frame hides it; the document
// and its Tcl thread stay until OnCloseDocument or the program's end. A frame
// deleted by somebody else ends the document too: the next OpenDocument
// makes a new one.
//
//   ScriptConsoleAdapter console([&] { return frame->MdiArea(); });
//   services.scriptConsole = &console;
//
// User-interface thread.
#include <QMdiSubWindow>
#include <QPointer>

#include <functional>
#include <memory>

#include "ScriptConsoleServices.h"

class CTclDocument;
class CTclMDISpChild;
class QMdiArea;

class ScriptConsoleAdapter : public ScriptConsoleServices {
public:
    // area: the main window's MDI area (null: none yet). mainWindow: the
    // receiver of the console's requests to the main frame.
    explicit ScriptConsoleAdapter(std::function<QMdiArea*()> area, ReceiverRef mainWindow = {});
    ~ScriptConsoleAdapter() override;

    // Asks for the script Run the Script sources (empty: none); the
    // open-file dialog unless replaced (tests).
    std::function<std::string()> chooseScript;

    CTclDocument* Document() const { return document_.get(); }
    CTclMDISpChild* Window() const;
    QMdiSubWindow* Frame() const { return frame_; }

    bool OpenDocument() override;
    bool HasDocument() const override;
    void OnCloseDocument() override;
    void Set_DataType_Static(const BasicTypeTables& master, const BasicTypeTables& slave,
                             const std::vector<std::string>& traceClassNames) override;
    void SetDBPointer(int mode, LumbrixTran* engine, LoggingDB* records, void* codecModule,
                      const std::string& codecPath) override;
    void ConnectState(bool connected) override;
    void ResetAssertFlag() override;
    void SetAssertFlag(const std::string& assertText) override;
    void SetAssertFileName(const std::string& fileName) override;
    void StartMemoryDump() override;
    void SetDumping(bool dumping) override;
    void ResetRUZIRU(void* codecModule, const std::string& codecError) override;
    void RunTclCommand(const std::string& commandLine, int external, int echo) override;
    void RunScript() override;
    void ResetInterpreter() override;
    bool IsIdle() const override;
    void ShowMessageDatabase() override;
    void ShowGlobalVariables() override;
    void OpenScript(const std::string& path) override;
    std::string GetLogFileName() const override;
    int SaveTclTxt(const std::string& path) override;
    int CleanScreen() override;
    bool IsFrameVisible() const override;
    bool IsFrameActive() const override;
    void ShowFrame(bool show) override;
    bool GetFramePlacement(WindowPlacement& placement) const override;
    void SetFramePlacement(const WindowPlacement& placement) override;
    int32_t SplitterRowHeight() const override;
    void SetSplitterRowHeight(int32_t height) override;

private:
    std::function<QMdiArea*()> area_;
    ReceiverRef mainWindow_;
    std::unique_ptr<CTclDocument> document_;
    QPointer<QMdiSubWindow> frame_;
    std::string codecPath_;
};
