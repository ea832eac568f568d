#pragma once
// The Tx power window: TxPowerPlot (charts/) over one SIM's record set of
// the document, with a horizontal (milliseconds) and a vertical (pixels)
// scroll bar, the cursor and tooltip of a left click, the context menu of a
// chart ("Scroll", "All Slot", "Slot 0".."Slot 3"; no slots for TAC) and
// zoom (2020 in, 32771 out).
//
//   CTxPowerView view;
//   view.SetSource([&doc](int set) { ...doc.SimReports()[set] or null... }, &doc.RecordLock());
//   view.SelectRecordSet(0);          // and again on every refresh tick
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "ACriticalSection.h"
#include "TxPowerPlot.h"

class QMenu;
class QScrollBar;
struct SimReportRecord;

class CTxPowerView : public QWidget {
public:
    static constexpr int kCmdZoomIn = 2020;
    static constexpr int kCmdZoomOut = 32771;
    static constexpr int kCmdScroll = 40283;
    static constexpr int kCmdAllSlot = 40284;
    static constexpr int kCmdSlot0 = 40285;

    explicit CTxPowerView(QWidget* parent = nullptr);
    ~CTxPowerView() override;

    TxPowerPlot& Plot() { return plot_; }

    // The document's record sets (null for a set it does not have) and the
    // lock their writer holds (null: none).
    using RecordSets = std::function<const SimReportRecord*(int set)>;
    void SetSource(RecordSets sets, ACriticalSection* lock);
    // Shows record set i: start and end again, the newest data with
    // auto-scroll on.
    void SelectRecordSet(int set);
    int RecordSetIndex() const { return setIndex_; }
    // The points the shown record set holds now (Tx power, received level,
    // timing advance), read under the source's lock while records arrive.
    struct PointCounts {
        size_t txPower = 0;
        size_t agc = 0;
        size_t tac = 0;
    };
    PointCounts CountPoints();

    bool Handles(int id) const;
    void RunCommand(int id);
    // The context menu of a chart (the one addressed by later slot commands).
    std::unique_ptr<QMenu> BuildContextMenu(int chart);
    // The tooltip of the last click ("" none).
    const std::string& TipText() const { return tip_; }
    QImage Render();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Relayout(bool toEnd);
    void SyncBars();
    void HideTip();

    TxPowerPlot plot_;
    RecordSets sets_;
    ACriticalSection ownLock_; // without a writer's lock
    ACriticalSection* lock_ = &ownLock_;
    int setIndex_ = -1;
    int menuChart_ = -1;
    QScrollBar* hbar_ = nullptr;
    QScrollBar* vbar_ = nullptr;
    bool syncingBars_ = false;
    std::string tip_;
};
