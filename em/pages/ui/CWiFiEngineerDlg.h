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
    void RefreshTimerInterval();
};

class CWiFiVoiceDriverSheet : public WiFiSheet {
public:
    CWiFiVoiceDriverSheet(WiFiEngineerDB* db, const WiFiDialogLinks& links, QWidget* parent = nullptr);
    // The session the voice pages show; tabs 1 to 4 are retitled.
    void SetSession(int32_t session);
    // One value for the sheet and its pages; 0 when a sheet is made.
    static int32_t s_nCurrentSession;
    void RefreshTimerInterval();
};

class CWiFiEngineerDlg : public QDialog {
public:
    explicit CWiFiEngineerDlg(QWidget* parent = nullptr);
    ~CWiFiEngineerDlg() override;
    // Before OnInitDialog.
    void SetSource(WiFiEngineerDB* db) { db_ = db; }
    void SetLinks(WiFiDialogLinks links) { links_ = std::move(links); }
    void OnInitDialog();
    void RefreshTimerInterval();
    CWiFiEngineerSheet* Sheet() const { return sheet_; }
    void done(int result) override;

private:
    WiFiEngineerDB* db_ = nullptr;
    WiFiDialogLinks links_;
    CWiFiEngineerSheet* sheet_ = nullptr;
};

class CWiFiVoiceDriverDlg : public QDialog {
public:
    explicit CWiFiVoiceDriverDlg(QWidget* parent = nullptr);
    ~CWiFiVoiceDriverDlg() override;
    void SetSource(WiFiEngineerDB* db) { db_ = db; }
    void SetLinks(WiFiDialogLinks links) { links_ = std::move(links); }
    void OnInitDialog();
    void RefreshTimerInterval();
    CWiFiVoiceDriverSheet* Sheet() const { return sheet_; }
    void done(int result) override;

private:
    WiFiEngineerDB* db_ = nullptr;
    WiFiDialogLinks links_;
    CWiFiVoiceDriverSheet* sheet_ = nullptr;
};
