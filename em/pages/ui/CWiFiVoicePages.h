#pragma once
// The list pages of the voice-driver sheet: the session events, and the
// uplink and downlink packets of the current session. The lists are virtual:
// the model reads each visible cell from the WiFi database under its lock.
#include <QAbstractTableModel>
#include <QComboBox>
#include <QTableView>
#include <functional>

#include "CWiFiPages.h"
#include "WiFiPageRules.h"

class WiFiEngineerDB;

// The rows of one list, read from the database when drawn.
class WiFiVoiceListModel : public QAbstractTableModel {
public:
    WiFiVoiceListModel(WiFiEngineerDB* db, WiFiVoiceKind kind, QObject* parent = nullptr);
    void SetSession(int32_t session) { session_ = session; }
    int32_t Session() const { return session_; }
    // The row count becomes the database's count: more rows are appended
    // without touching the visible ones; fewer repaint the whole list.
    void SetRowCount(int rows);
    // The database's count now (under its lock).
    int DatabaseRowCount() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    WiFiEngineerDB* db_;
    WiFiVoiceKind kind_;
    int32_t session_ = 0;
    int rows_ = 0;
};

// The report list of a page.
class CWiFi_VoiceDriver_ListCtrl : public QTableView {
public:
    CWiFi_VoiceDriver_ListCtrl(WiFiEngineerDB* db, WiFiVoiceKind kind, QWidget* parent = nullptr);
    WiFiVoiceListModel& Model() const { return *model_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    WiFiVoiceKind kind_;
    WiFiVoiceListModel* model_;
};

// The session combo: tells its page while its list is open.
class WiFiSessionCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> droppedDown;
    std::function<void()> closedUp;
    void showPopup() override;
    void hidePopup() override;
};

// A list page: the session combo (refilled at each refresh unless open) and
// the list. Choosing an entry makes it the sheet's session (SetSession).
class WiFiVoiceListPage : public WiFiPage {
public:
    WiFiVoiceListPage(WiFiEngineerDB* db, WiFiVoiceKind kind, const int32_t* session,
                      std::function<void(int32_t)> setSession, QWidget* parent = nullptr);
    void Refresh() override;
    WiFiSessionCombo* SessionCombo() const { return combo_; }
    CWiFi_VoiceDriver_ListCtrl* List() const { return list_; }
    bool ComboOpen() const { return comboOpen_; }
    void OnSessionDropDown() { comboOpen_ = true; }
    void OnSessionCloseUp() { comboOpen_ = false; }
    // An entry chosen in the combo: its text as a decimal number becomes the
    // sheet's session.
    void OnSessionChosen(int index);

protected:
    WiFiEngineerDB* db_;
    WiFiVoiceKind kind_;
    const int32_t* session_;
    std::function<void(int32_t)> setSession_;
    WiFiSessionCombo* combo_;
    CWiFi_VoiceDriver_ListCtrl* list_;
    QHBoxLayout* top_;
    bool comboOpen_ = false;
};

class CWiFi_VoiceDriver_EventPage : public WiFiVoiceListPage {
public:
    CWiFi_VoiceDriver_EventPage(WiFiEngineerDB* db, const int32_t* session, std::function<void(int32_t)> setSession,
                                QWidget* parent = nullptr);
    void RefreshTimerInterval();
    WiFiIntervalEdit* IntervalEdit() const { return interval_; }

private:
    WiFiIntervalEdit* interval_;
};
class CWiFi_VoiceDriver_ULPage : public WiFiVoiceListPage {
public:
    CWiFi_VoiceDriver_ULPage(WiFiEngineerDB* db, const int32_t* session, std::function<void(int32_t)> setSession,
                             QWidget* parent = nullptr)
        : WiFiVoiceListPage(db, WiFiVoiceKind::Uplink, session, std::move(setSession), parent) {}
};
class CWiFi_VoiceDriver_DLPage : public WiFiVoiceListPage {
public:
    CWiFi_VoiceDriver_DLPage(WiFiEngineerDB* db, const int32_t* session, std::function<void(int32_t)> setSession,
                             QWidget* parent = nullptr)
        : WiFiVoiceListPage(db, WiFiVoiceKind::Downlink, session, std::move(setSession), parent) {}
};
