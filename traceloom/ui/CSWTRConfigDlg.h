#pragma once
// "Config Software Tracer": configures, starts and stops the target's
// software tracer and downloads its trace buffer into a trace file. The
// download runs on the library's RaruCapture thread, which goes on when the
// dialog closes and is found again when it reopens; the dialog receives the
// download's progress, questions and end on the user-interface thread.
//
// One object serves for the program's life (the main program keeps it);
// OnAdvanceConfigRARU runs it modally each time.
#include <QString>

#include <functional>
#include <string>

#include "CommonDialog.h"
#include "MessageSink.h"
#include "RaruCapture.h"

class QProgressBar;
class QTimer;

class CSWTRConfigDlg : public CommonDialog, public MessageReceiver {
public:
    explicit CSWTRConfigDlg(QWidget* parent = nullptr, RaruCapture* capture = nullptr);
    ~CSWTRConfigDlg() override;

    // Keeps the callbacks (the first three in the dialog, the others, the
    // capability and the hint library-wide) and runs the dialog modally;
    // returns at once without a capability.
    void OnAdvanceConfigRARU(RaruStartFn start, RaruQueryHeaderFn queryHeader, RaruStopFn stop,
                             RaruReadMemoryFn readMemory, RaruAbortFn abort, const TargetCapability* capability,
                             bool hint);
    // The same without running the dialog; false without a capability.
    bool Prepare(const RaruConfigCallbacks& callbacks);

    bool Start(bool waitForAnswer);
    void Stop(bool download);
    void UpdateControl_Downloading();
    void UpdateControl_Idle();
    void OnButtonStart();
    void OnButtonStop();
    void OnButtonCancel();
    void OnTimer();
    void OnRadio1();
    void OnRadio2();

    // Where the dialog asks (a test or an unattended run answers): the file
    // to download into (empty: declined), and the retry question.
    std::function<std::string()> chooseFile;
    std::function<bool(const std::string& question)> askYesNo;

    RaruCapture& Capture() const { return *capture_; }

    QString taskNames[kRaruTaskCount];
    int taskSelection = 0;
    int timeScale = 1;
    RaruStartFn startCallback = nullptr;
    RaruQueryHeaderFn queryHeaderCallback = nullptr;
    RaruStopFn stopCallback = nullptr;

    static constexpr int kIdTimeScale = 1343;
    static constexpr int kIdUnit = 1964;
    static constexpr int kIdAllTasks = 1017;
    static constexpr int kIdUserTasks = 1018;
    static constexpr int kIdTaskEdits[kRaruTaskCount] = {1344, 1347, 1348, 1349, 1350, 1351};
    static constexpr int kIdStart = 1173;
    static constexpr int kIdStop = 1152;
    static constexpr int kIdCancel = 1197;
    static constexpr int kIdStatus = 1166;

protected:
    void OnInitDialog() override;
    void hideEvent(QHideEvent* event) override;
    void OnMessage(WindowMessage& message) override;

private:
    // The controls into the members; false when the time scale is out of range.
    bool UpdateData();
    RaruConfigActions Actions();
    RaruConfigActions::Settings SettingsOf() const;
    std::string AskSavePath();
    void SetStatus(const char* text);

    RaruCapture* capture_;
    QTimer* timer_;
    QProgressBar* progress_;
};

// The callbacks, capability and hint of the last OnAdvanceConfigRARU (the
// library's capture state).
RaruConfigCallbacks& SwtrCaptureCallbacks();
