#pragma once
// "Static Register R/W" (dialog 354): a modeless dialog holding a sheet of
// two pages over the document's engine: "Scenario" (353), which reads named
// sets of registers and compares them with their golden values, and
// "Register R/W" (355), which reads one address until the target answers,
// writes one, and runs read/write scripts. Successful accesses go to the
// history list, which can be saved as text. Closing only hides the dialog;
// deleting it stops and joins both pages' workers.
//
// The workers post their rows to the UI thread; a row of a run that was
// cancelled meanwhile is dropped.
#include <QDialog>
#include <QTabWidget>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "RegisterAccess.h"
#include "RegisterScenario.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The history list (1917): "Address", "R/W", "Value"; its context menu
// (375) has "Save to Text ..." (40479).
class CRWHistoryListCtrl : public QTreeWidget {
public:
    enum { IDR_MENU = 375, ID_SAVE_TO_TEXT = 40479 };
    explicit CRWHistoryListCtrl(QWidget* parent = nullptr);
    void AddRow(const RegisterHistoryRow& row);
    std::vector<RegisterHistoryRow> Rows() const;
    // Asks for the file and writes the rows ("Can't create file : ..." on failure).
    void OnSaveToText();
    // Writes the rows to path; false after the message when it cannot be created.
    bool SaveToText(const std::string& path);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class CRegisterRWSheet;

// Template 355, "Register R/W".
class CRegisterPage : public QWidget {
public:
    enum {
        IDD = 355,
        IDC_ADDRESS = 1162,
        IDC_FORMAT = 1918,
        IDC_VALUE = 1400,
        IDC_RETRY = 1775,
        IDC_READ = 1916,
        IDC_WRITE = 1780,
        IDC_LOAD = 1929,
        IDC_CANCEL = 1197,
        IDC_HISTORY = 1917,
        IDC_STATUS = 1166,
    };
    CRegisterPage(CRegisterRWSheet& sheet, QWidget* parent = nullptr);
    ~CRegisterPage() override;

    void OnRead();
    void OnWrite();
    // Asks for the script file, then runs it.
    void OnLoadScript();
    // Runs the script file at path (the file dialog's answer).
    void RunScriptFile(const std::string& path);
    void OnCancelRun();
    void OnFormatChange();
    // The one-second timer: the worker's end is noticed here.
    void OnTimer();
    void OnClose();
    // Stops and joins the worker (the dialog goes).
    void StopWorker() { worker_.Stop(); }

    CRWHistoryListCtrl* History() const { return history_; }
    QString Status() const;
    bool WorkerRunning() const { return worker_.Running(); }
    bool WorkerEnded() const { return worker_.Ended(); }
    const std::vector<RegisterStep>& Script() const { return script_; }

private:
    void SetRunning(bool running, const char* status);
    RegisterRowSink RowSink();

    CRegisterRWSheet& sheet_;
    RegisterWorker worker_;
    std::vector<RegisterStep> script_;
    QLineEdit* address_;
    QComboBox* format_;
    QLineEdit* value_;
    QLineEdit* retry_;
    QPushButton* read_;
    QPushButton* write_;
    QPushButton* load_;
    QPushButton* cancel_;
    CRWHistoryListCtrl* history_;
    QLabel* status_;
    QTimer* timer_;
};

// Template 353, "Scenario".
class CScenarioPage : public QWidget {
public:
    enum {
        IDD = 353,
        IDC_CHIP = 1906,
        IDC_SCENARIO = 1907,
        IDC_RETRY = 1908,
        IDC_TEMP_SLOT = 1915,
        IDC_READ = 1909,
        IDC_CANCEL = 1197,
        IDC_SAVE = 1910,
        IDC_LOAD = 1911,
        IDC_COMPARE = 1912,
        IDC_LIST = 1913,
        IDC_STATUS = 1166,
    };
    CScenarioPage(CRegisterRWSheet& sheet, std::string root, QWidget* parent = nullptr);
    ~CScenarioPage() override;

    void OnChipChange();
    void OnScenarioChange();
    void OnRead();
    void OnCancelRun();
    void OnSave();
    void OnLoad();
    void OnCompare();
    void OnTimer();
    void OnClose();
    void StopWorker() { worker_.Stop(); }

    QTreeWidget* List() const { return list_; }
    QComboBox* ChipCombo() const { return chip_; }
    QComboBox* ScenarioCombo() const { return scenario_; }
    QComboBox* SlotCombo() const { return slot_; }
    const std::vector<int>& MismatchRows() const { return mismatch_; }
    QString Status() const;
    bool WorkerEnded() const { return worker_.Ended(); }

private:
    Scenario* Chosen();
    void FillList();
    void OnCustomDrawList();
    void SetRunning(bool running, const char* status);

    CRegisterRWSheet& sheet_;
    std::string root_;
    ScenarioChipMap chips_;
    RegisterWorker worker_;
    std::vector<int> mismatch_;
    QComboBox* chip_;
    QComboBox* scenario_;
    QLineEdit* retry_;
    QComboBox* slot_;
    QPushButton* read_;
    QPushButton* cancel_;
    QPushButton* save_;
    QPushButton* load_;
    QPushButton* compare_;
    QTreeWidget* list_;
    QLabel* status_;
    QTimer* timer_;
};

// The sheet: the scenario page first, the register page second, and the
// busy flag both test.
class CRegisterRWSheet : public QTabWidget {
public:
    CRegisterRWSheet(std::unique_ptr<RegisterEngine> engine, const std::string& scenarioRoot,
                     QWidget* parent = nullptr, int64_t watchdogMs = RegisterRWSheet::kWatchdogMs);
    ~CRegisterRWSheet() override;
    RegisterRWSheet& Core() { return core_; }
    CScenarioPage* ScenarioPage() const { return scenarioPage_; }
    CRegisterPage* RegisterPage() const { return registerPage_; }

private:
    std::unique_ptr<RegisterEngine> engine_;
    RegisterRWSheet core_;
    CScenarioPage* scenarioPage_;
    CRegisterPage* registerPage_;
};

class CRegisterRWDlg : public QDialog {
public:
    enum { IDD = 354 };
    static constexpr const char* kTitle = "Static Register R/W";
    CRegisterRWDlg(std::unique_ptr<RegisterEngine> engine, const std::string& scenarioRoot,
                   QWidget* parent = nullptr, int64_t watchdogMs = RegisterRWSheet::kWatchdogMs);
    ~CRegisterRWDlg() override;
    CRegisterRWSheet* Sheet() const { return sheet_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    CRegisterRWSheet* sheet_;
};
