#pragma once
// The pages of the WiFi engineering dialog's sheet and the chart pages of the
// voice-driver sheet. Each page refreshes from the WiFi database when the
// sheet's clock (every 500 ms) ticks while it is the visible tab; the chart
// pages draw the charts of their model (WiFiChartModels.h) in the bands of
// their group boxes and pass the mouse to the model.
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WiFiChartModels.h"

class QLabel;
class QTableWidget;
class WiFiEngineerDB;

// What every page of the two sheets has.
class WiFiPage : public QWidget {
public:
    explicit WiFiPage(QWidget* parent = nullptr) : QWidget(parent) {}
    // The sheet's clock: the page reads the database again.
    void OnTimer() {
        ++refreshes_;
        Refresh();
    }
    virtual void Refresh() = 0;
    // Every hold flag the page's presses set is cleared (button released,
    // capture lost, dialog closed).
    virtual void ReleaseHolds() {}
    int RefreshCount() const { return refreshes_; }

private:
    int refreshes_ = 0;
};

// The area of a group box in which charts of a model paint themselves, one
// band each; a press on a cursor chart moves the cursor and holds the
// chart's history until the button is released.
class WiFiChartArea : public QWidget {
public:
    WiFiChartArea(WiFiChartModel* model, std::vector<int> charts, QWidget* parent = nullptr);
    // Called after every cursor move (the page shows its texts again).
    void SetCursorMoved(std::function<void()> moved) { moved_ = std::move(moved); }
    // The rectangle of the area's chart i (widget coordinates).
    QRect ChartRect(int i) const;
    const std::vector<int>& Charts() const { return charts_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    WiFiChartModel* model_;

private:
    std::vector<int> charts_;
    std::function<void()> moved_;
    QRect pressed_;
    bool dragging_ = false;
};

// A read-out: a caption over a read-only edit (and a colour swatch).
struct WiFiReadOut {
    std::string caption;
    int text = -1;       // model text index
    int swatch = -1;     // palette position, -1 none
};
// A group box of a chart page: its read-outs at the left, its charts in
// bands at the right.
struct WiFiChartBox {
    std::string title;
    std::vector<int> charts;
    int posText = -1;
    std::vector<WiFiReadOut> readOuts;
    int stretch = 1;
};

// A page of chart boxes over one model.
class WiFiChartPage : public WiFiPage {
public:
    WiFiChartPage(std::unique_ptr<WiFiChartModel> model, const std::vector<WiFiChartBox>& boxes,
                  QWidget* parent = nullptr);
    ~WiFiChartPage() override;
    void Refresh() override;
    void ReleaseHolds() override;
    WiFiChartModel& Model() const { return *model_; }
    // The edit (or position label) showing model text i.
    QWidget* TextWidget(int i) const;
    QString TextOf(int i) const;
    std::vector<WiFiChartArea*> Areas() const { return areas_; }

protected:
    void ShowTexts();
    std::unique_ptr<WiFiChartModel> model_;
    std::vector<WiFiChartArea*> areas_;
    std::vector<QWidget*> textWidgets_;
};

class CWiFi_StatePage : public WiFiChartPage {
public:
    explicit CWiFi_StatePage(WiFiEngineerDB* db, QWidget* parent = nullptr);
};
class CWiFi_RatePage : public WiFiChartPage {
public:
    explicit CWiFi_RatePage(WiFiEngineerDB* db, QWidget* parent = nullptr);
};
class CWiFi_RSSIPage : public WiFiChartPage {
public:
    explicit CWiFi_RSSIPage(WiFiEngineerDB* db, QWidget* parent = nullptr);
};
class CWiFi_TxExQueuePage : public WiFiChartPage {
public:
    explicit CWiFi_TxExQueuePage(WiFiEngineerDB* db, QWidget* parent = nullptr);
};
class CWiFi_VoiceDriver_Jitter2Page : public WiFiChartPage {
public:
    CWiFi_VoiceDriver_Jitter2Page(WiFiEngineerDB* db, const int32_t* session, QWidget* parent = nullptr);
};
class CWiFi_VoiceDriver_Jitter1Page : public WiFiChartPage {
public:
    CWiFi_VoiceDriver_Jitter1Page(WiFiEngineerDB* db, const int32_t* session, QWidget* parent = nullptr);
};

// The chart window of one transmit queue: a press or drag in it holds the
// queue histories and tells the page the new cursor (cursorMoved), which
// moves the cursor of all four queue charts.
class CWiFi_TxQueueStatic : public WiFiChartArea {
    Q_OBJECT
public:
    CWiFi_TxQueueStatic(WiFiTxQueueModel* model, int queue, QWidget* parent = nullptr);
    int Queue() const { return queue_; }

signals:
    void cursorMoved(int cursor);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int queue_;
    bool dragging_ = false;
};

// "TX QueueSize": four boxes, one chart window each, in a scrolled area.
class CWiFi_TxQueuePage : public WiFiChartPage {
public:
    explicit CWiFi_TxQueuePage(WiFiEngineerDB* db, QWidget* parent = nullptr);
    // The shared cursor of the four chart windows.
    void OnQueueCursor(int cursor);
    CWiFi_TxQueueStatic* QueueChart(int queue) const { return statics_.at(static_cast<size_t>(queue)); }

private:
    std::vector<CWiFi_TxQueueStatic*> statics_;
};

// The edit of the sample interval: Enter stores a whole number through the
// page's sink; any other text gets one message and stores nothing. The
// refresh never reads it.
class WiFiIntervalEdit : public QLineEdit {
public:
    explicit WiFiIntervalEdit(QWidget* parent = nullptr);
    // Shows the database's sample interval.
    void ShowInterval(const WiFiEngineerDB* db);
    std::function<void(int)> store;
    std::function<void(const std::string&)> message;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// "BSS Info": a column per BSS entry and the sample interval.
class CWiFi_BSSInfoPage : public WiFiPage {
public:
    explicit CWiFi_BSSInfoPage(WiFiEngineerDB* db, QWidget* parent = nullptr);
    void Refresh() override;
    // Shows the database's sample interval.
    void RefreshTimerInterval();
    QTableWidget* Grid() const { return grid_; }
    WiFiIntervalEdit* IntervalEdit() const { return interval_; }

private:
    WiFiEngineerDB* db_;
    QTableWidget* grid_;
    WiFiIntervalEdit* interval_;
};

// The two statistics pages: read-outs in group boxes (and the Rx page's three
// small grids).
class WiFiStatPage : public WiFiPage {
public:
    using Fields = std::function<std::vector<WiFiStatField>(const WiFiEngineerDB&)>;
    WiFiStatPage(WiFiEngineerDB* db, Fields fields, bool grids, QWidget* parent = nullptr);
    void Refresh() override;
    // The edit of a field by its label (null when none).
    QLineEdit* Field(const std::string& label) const;
    QTableWidget* Grid(int i) const { return grids_.at(static_cast<size_t>(i)); }

private:
    WiFiEngineerDB* db_;
    Fields fields_;
    std::vector<std::pair<std::string, QLineEdit*>> edits_;
    std::vector<QTableWidget*> grids_;
};
class CWiFi_StatisticSUPCPage : public WiFiStatPage {
public:
    explicit CWiFi_StatisticSUPCPage(WiFiEngineerDB* db, QWidget* parent = nullptr);
};
class CWiFi_StatisticRxPage : public WiFiStatPage {
public:
    explicit CWiFi_StatisticRxPage(WiFiEngineerDB* db, QWidget* parent = nullptr);
};
