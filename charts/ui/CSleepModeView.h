#pragma once
// The sleep-mode window: three virtual lists of one SIM's statistics in the
// group boxes "Calibration result" (1549), "Sleep mode lock" (1550) and
// "Wakeup counter" (1421). The document raises their row counts as entries
// arrive (SetItemCount); each row is read when it is drawn, rows shaded
// (238, 238, 238) and (221, 221, 238) in turn. A right click on a list offers
// "&Scroll" (its own auto-scroll) and, on the lock list, "Convert Caller
// Address ..."; a right click elsewhere shows nothing.
//
//   CSleepModeView view([&doc](unsigned sim) { ...&doc.SimReports()[sim] or null... }, &doc.RecordLock());
//   view.runConvertDialog = [](const CallerAddressRequest& r) { ...the dialog... };
//   view.List(1)->SetItemCount(n, true);
#include <QTableView>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "ACriticalSection.h"
#include "CallerAddressTypes.h"

class QGridLayout;
class QGroupBox;
class QMenu;
class SleepModeListModel;
struct SimReportRecord;

class CSleepMode_ListCtrl : public QTableView {
public:
    using Cell = std::function<std::string(int64_t row, int column)>;
    CSleepMode_ListCtrl(int kind, Cell cell, QWidget* parent = nullptr);
    ~CSleepMode_ListCtrl() override;

    int Kind() const { return kind_; }
    bool autoScroll = true;
    int simIndex = 0;

    int64_t ItemCount() const;
    // The row count (rows read when drawn); scroll: the last row into view.
    void SetItemCount(int64_t count, bool scroll);
    // The height of a few rows, the header and a horizontal scroll bar.
    static constexpr int kMinimumRows = 4;
    int RowsHeight() const;
    // The width that shows every column whole.
    int NaturalWidth() const;

private:
    int kind_;
    SleepModeListModel* model_ = nullptr;
};

class CSleepModeView : public QWidget {
public:
    static constexpr int kCmdScroll = 40282;
    static constexpr int kCmdConvertCallerAddress = 40478;
    static constexpr int kListIds[3] = {1549, 1550, 1421};

    using Statistics = std::function<const SimReportRecord*(unsigned sim)>;
    CSleepModeView(Statistics statistics, ACriticalSection* lock, QWidget* parent = nullptr);
    ~CSleepModeView() override;

    // 0 calibration, 1 lock, 2 wake-up.
    CSleepMode_ListCtrl* List(int kind) const { return lists_[kind]; }
    unsigned ShownSim() const { return static_cast<unsigned>(simIndex_); }

    // The debug-information database path of the log's build ("" none).
    std::function<std::string()> dbgInfoPath;
    // The caller-address conversion dialog; its answer.
    std::function<CallerAddressResult(const CallerAddressRequest& request)> runConvertDialog;
    // The database chosen in the dialog: the document resolves the callers.
    std::function<void(const std::string& dbgInfoPath)> resolveCallers;

    // The menu of a right click at a point of this view (null outside the
    // lists: nothing shows); the list it addresses becomes the chosen one.
    std::unique_ptr<QMenu> MenuAt(const QPoint& point);
    int ChosenList() const { return chosen_; }
    void OnScroll();
    void OnConvertCallerAddress();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::string CellText(int kind, int64_t row, int column);
    // The three group boxes' places for the view's width.
    void Arrange(const QSize& size);

    Statistics statistics_;
    ACriticalSection ownLock_; // without a writer's lock
    ACriticalSection* lock_;
    CSleepMode_ListCtrl* lists_[3] = {nullptr, nullptr, nullptr};
    QGroupBox* boxes_[3] = {nullptr, nullptr, nullptr};
    QGridLayout* layout_ = nullptr;
    int columns_ = 0; // boxes side by side
    int chosen_ = -1;
    int simIndex_ = 0;
};
