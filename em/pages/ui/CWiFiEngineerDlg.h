#pragma once
// The modeless "WiFi Engineer Mode" dialog (218) with its sheet of eight
// pages, and the "WiFi Voice Driver" dialog (227) with its sheet of five.
// Each sheet's clock (timer 139, 500 ms) refreshes its visible page only.
// Closing a dialog clears every hold flag its pages set and tells the main
// window (the close callback posts UM_CLOSE_WIFI_EM_DLG or
// UM_CLOSE_WIFI_VOICE_DLG).
//
//   auto* dlg = new CWiFiEngineerDlg(mainWindow);
//   dlg->SetSource(&doc.WiFiDecoder());
//   dlg->SetLinks({store, message, onClose});
//   dlg->OnInitDialog();  dlg->show();
#include <QDialog>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <string>

class WiFiEngineerDB;
class WiFiPage;

// What the dialogs use of the program: the interval's store (the
// application's SetWiFiEmValue), the message box, and the close message.
struct WiFiDialogLinks {
    std::function<void(int)> storeInterval;
    std::function<void(const std::string&)> message;
    std::function<void()> onClose;
};

// The sheets' common part: the clock and the pages.
class WiFiSheet : public QTabWidget {
public:
    static constexpr int kRefreshTimer = 139;
    static constexpr int kRefreshMs = 500;
    explicit WiFiSheet(QWidget* parent = nullptr);
    // Timer 139: the visible page reads the database again.
    void OnTimer();
    WiFiPage* Page(int i) const;
    // Every page lets go of its hold flags.
    void ReleaseHolds();
    // No more refreshes (the clock and the tab changes).
    void Stop();
    // The page with the interval edit shows the sample interval again.
    virtual void RefreshTimerInterval() {}
    QTimer& Clock() { return clock_; }

protected:
    void AddPage(WiFiPage* page, const char* title);

private:
    QTimer clock_;
};

class CWiFiEngineerSheet : public WiFiSheet {
public:
    CWiFiEngineerSheet(WiFiEngineerDB* db, const WiFiDialogLinks& links, QWidget* parent = nullptr);
    // The BSS Info page shows the sample interval again.
    void RefreshTimerInterval() override;
};

class CWiFiVoiceDriverSheet : public WiFiSheet {
public:
    CWiFiVoiceDriverSheet(WiFiEngineerDB* db, const WiFiDialogLinks& links, QWidget* parent = nullptr);
    // The session the voice pages show; tabs 1 to 4 are retitled.
    void SetSession(int32_t session);
    // One value for the sheet and its pages; 0 when a sheet is made.
    static int32_t s_nCurrentSession;
    void RefreshTimerInterval() override;
};

// The two dialogs' common part: the sheet, the links, the close.
class WiFiDialog : public QDialog {
public:
    // Before OnInitDialog.
    void SetSource(WiFiEngineerDB* db) { db_ = db; }
    void SetLinks(WiFiDialogLinks links) { links_ = std::move(links); }
    // Builds the sheet with all its pages.
    void OnInitDialog();
    // The interval edit shows the database's sample interval again.
    void RefreshTimerInterval();
    WiFiSheet* BaseSheet() const { return sheet_; }
    // Every way of closing ends here: the clock stopped, holds cleared, the
    // main window told.
    void done(int result) override;
    // The dialog lets go of the database before it goes (its document
    // closes): no refresh reads it again, no hold flag stays set. The window
    // itself may go later; its destruction touches no database.
    void Detach();

protected:
    WiFiDialog(QWidget* parent, const char* name, const char* title);
    virtual WiFiSheet* MakeSheet(WiFiEngineerDB* db, const WiFiDialogLinks& links) = 0;

private:
    WiFiEngineerDB* db_ = nullptr;
    WiFiDialogLinks links_;
    WiFiSheet* sheet_ = nullptr;
};

class CWiFiEngineerDlg : public WiFiDialog {
public:
    explicit CWiFiEngineerDlg(QWidget* parent = nullptr) : WiFiDialog(parent, "CWiFiEngineerDlg", "WiFi Engineer Mode") {}
    CWiFiEngineerSheet* Sheet() const { return static_cast<CWiFiEngineerSheet*>(BaseSheet()); }

protected:
    WiFiSheet* MakeSheet(WiFiEngineerDB* db, const WiFiDialogLinks& links) override {
        return new CWiFiEngineerSheet(db, links, this);
    }
};

class CWiFiVoiceDriverDlg : public WiFiDialog {
public:
    explicit CWiFiVoiceDriverDlg(QWidget* parent = nullptr) : WiFiDialog(parent, "CWiFiVoiceDriverDlg", "WiFi Voice Driver") {}
    CWiFiVoiceDriverSheet* Sheet() const { return static_cast<CWiFiVoiceDriverSheet*>(BaseSheet()); }

protected:
    WiFiSheet* MakeSheet(WiFiEngineerDB* db, const WiFiDialogLinks& links) override {
        return new CWiFiVoiceDriverSheet(db, links, this);
    }
};
