#pragma once
// "Power Level History" (dialog 175, page kind 4): the received level of the
// serving cell and the ten strongest neighbours over the last 121
// measurement periods as one time chart, a "Visible cells" check list, and
// zoom and panning of the level axis (HistoryPageModel).
#include <memory>

#include "EmPage.h"
#include "HistoryPageModel.h"

class CChkListBox;
class EmChartPane;
class CGraph;
class QPushButton;
class QGroupBox;

class CHistoryPage : public EmPage {
public:
    static constexpr int kZoomInId = 1087;
    static constexpr int kZoomOutId = 1088;
    static constexpr int kCellListId = 1085;
    static constexpr int kCheckListMessage = 0x465;
    static constexpr const char* kNoteText = "The graph will update its value periodically.  If Lumbrix "
                                             "doesn't receive the EM message on time, the "
                                             "latest received value will be used.";
    static constexpr const char* kFailedText = "Failed to create histroy graph.";

    explicit CHistoryPage(int pageKind = 4, QWidget* parent = nullptr);
    ~CHistoryPage() override;

    void Refresh() override;
    void OnZoomIn();
    void OnZoomOut();
    // 0x465 from the check list: series row shown or hidden.
    void OnCheckList(int row, int checked);
    // The mouse on the chart: wheel forward pans up 5; a drag pans by pixels.
    void OnWheel(int delta);
    void OnDragStart(int y);
    void OnDragMove(int y);
    void OnDragEnd();

    CGraph* Chart() const { return chart_.get(); }
    const HistoryPageModel& Model() const { return model_; }
    CChkListBox* CellList() const { return cellList_; }
    QPushButton* ZoomInButton() const { return zoomIn_; }
    QPushButton* ZoomOutButton() const { return zoomOut_; }
    EmChartPane* ChartPane() const;

private:
    class Pane;
    void UpdateButtons();
    void ChartChanged();

    HistoryPageModel model_;
    std::unique_ptr<CGraph> chart_;
    Pane* pane_ = nullptr;
    CChkListBox* cellList_ = nullptr;
    QGroupBox* options_ = nullptr;
    QPushButton* zoomIn_ = nullptr;
    QPushButton* zoomOut_ = nullptr;
    int dragY_ = 0;
    bool dragging_ = false;
};
