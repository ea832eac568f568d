/*
 * Implements two pages about flow control pools. CPsPage lets the user move pools between two
 * boxes and lists the status of the selected ones; the choice lives in the global
 * FlcPoolSelection, and the boxes mirror its two maps. CPsHistoryPage draws a pool chart and a
 * throughput chart, whose panes report mouse events together with the chart they belong to. Those
 * events change axes_ or the throughput cursor, and ApplyAxes carries the axis limits over to the
 * charts.
 */
#include "CPsPage.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include "CGraph.h"
#include "DialogUnits.h"
#include "EMInfoDecoder.h"
#include "EmChartPane.h"
#include "LumbrixDocTables.h"
#include "LumbrixTran.h"

namespace {
// The rows come in the order of selectedItems, which need not be the order of the list, so Move
// sorts them before it removes any.
std::vector<int> PsChosenRows(const QListWidget* box) {
    std::vector<int> rows;
    for (const QListWidgetItem* item : box->selectedItems())
        rows.push_back(box->row(item));
    return rows;
}

// Rebuilds the box in the map's order, which also drops the user's highlighting. The pool id is
// kept in UserRole, because that is how Move and Refresh get from a row back to its pool.
void PsFillBox(QListWidget* box, const FlcPoolMap& map) {
    box->clear();
    for (const auto& [id, name] : map) {
        auto* item = new QListWidgetItem(QString::fromStdString(name), box);
        item->setData(Qt::UserRole, id);
    }
}
} // namespace

// ------------------------------------------------------------ CPsPage

CPsPage::CPsPage(int pageKind, QWidget* parent) : EmPage(pageKind, EmPageOptionsOfSize(440, 250), parent) {
    setObjectName(QStringLiteral("CPsPage"));
    QWidget* content = Content();
    auto* box = new QGroupBox(QStringLiteral("Pool information"), content);
    box->setGeometry(MapDialogRect(QRect(6, 4, 428, 240)));
    auto* unselectedTitle = new QLabel(QStringLiteral("Unselected pool"), box);
    unselectedTitle->setGeometry(MapDialogRect(QRect(8, 12, 120, 10)));
    unselectedBox_ = new QListWidget(box);
    unselectedBox_->setObjectName(QStringLiteral("list1142"));
    unselectedBox_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    unselectedBox_->setGeometry(MapDialogRect(QRect(8, 22, 120, 90)));
    auto* selectedTitle = new QLabel(QStringLiteral("Selected pool"), box);
    selectedTitle->setGeometry(MapDialogRect(QRect(170, 12, 120, 10)));
    selectedBox_ = new QListWidget(box);
    selectedBox_->setObjectName(QStringLiteral("list1143"));
    selectedBox_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    selectedBox_->setGeometry(MapDialogRect(QRect(170, 22, 120, 90)));
    auto* select = new QPushButton(QStringLiteral(">>"), box);
    select->setObjectName(QStringLiteral("button1144"));
    select->setGeometry(MapDialogRect(QRect(134, 45, 30, 14)));
    auto* unselect = new QPushButton(QStringLiteral("<<"), box);
    unselect->setObjectName(QStringLiteral("button1145"));
    unselect->setGeometry(MapDialogRect(QRect(134, 65, 30, 14)));
    poolList_ = new QTreeWidget(box);
    poolList_->setObjectName(QStringLiteral("list1582"));
    poolList_->setRootIsDecorated(false);
    poolList_->setHeaderLabels({QStringLiteral("Pool ID"), QStringLiteral("Status")});
    poolList_->setColumnWidth(0, 250);
    poolList_->setColumnWidth(1, 200);
    poolList_->setGeometry(MapDialogRect(QRect(8, 118, 412, 116)));
    connect(select, &QPushButton::clicked, this, [this] { OnSelect(); });
    connect(unselect, &QPushButton::clicked, this, [this] { OnUnselect(); });
    // The clicked item is not passed on: a double click does the same as the button and moves
    // whatever is highlighted in the box.
    connect(unselectedBox_, &QListWidget::itemDoubleClicked, this, [this] { OnSelect(); });
    connect(selectedBox_, &QListWidget::itemDoubleClicked, this, [this] { OnUnselect(); });
    // Shows the global selection as it already stands, before an engine has been set.
    FillBoxes();
    FinishSetUp();
}

// A null engine is accepted; SyncPools then leaves the boxes as they are.
void CPsPage::SetEngine(LumbrixTran* engine) {
    engine_ = engine;
    SyncPools();
}

void CPsPage::SyncPools() {
    if (!engine_)
        return;
    // Another database was loaded: every pool is unselected again.
    const TargetTypeDB& db = engine_->primaryDb;
    FlcPoolSelection& selection = FlcPoolSelection::Global();
    FlcPoolMap names;
    LoadPoolNames(db, names);
    // Refills the boxes when Sync reports a change or when the totals differ, for example 5 rows
    // in the boxes against 6 pools in the maps. In other cases the boxes are left alone, so a
    // periodic refresh does not clear the rows the user has highlighted.
    if (selection.Sync(db.ContentGeneration(), names) ||
        unselectedBox_->count() + selectedBox_->count() !=
            static_cast<int>(selection.Unselected().size() + selection.Selected().size()))
        FillBoxes();
}

void CPsPage::FillBoxes() {
    FlcPoolSelection& selection = FlcPoolSelection::Global();
    PsFillBox(unselectedBox_, selection.Unselected());
    PsFillBox(selectedBox_, selection.Selected());
}

// Moves the highlighted pools from one map to the other and then brings both boxes into line. The
// source box just loses its moved rows, while the destination is rebuilt so that the new pools
// appear at their place in the map's order.
void CPsPage::Move(QListWidget* source, FlcPoolMap& from, QListWidget* destination, FlcPoolMap& to) {
    const std::vector<int> chosen = PsChosenRows(source);
    if (chosen.empty())
        return;
    // Ids of all rows, taken before anything is removed, so that the row numbers in chosen still
    // index this list correctly.
    std::vector<int32_t> rowIds;
    for (int i = 0; i < source->count(); ++i)
        rowIds.push_back(source->item(i)->data(Qt::UserRole).toInt());
    FlcMoveRows(rowIds, chosen, from, to);
    std::vector<int> rows = chosen;
    // Sorting through reverse iterators gives descending order. With rows 1 and 3 chosen, row 3
    // goes first; removing row 1 first would shift the old row 3 to 2, and the wrong item would be
    // taken next.
    std::sort(rows.rbegin(), rows.rend());
    // takeItem gives up the box's ownership of the item, so it has to be deleted here.
    for (int row : rows)
        delete source->takeItem(row);
    PsFillBox(destination, to);
}

void CPsPage::OnSelect() {
    FlcPoolSelection& s = FlcPoolSelection::Global();
    Move(unselectedBox_, s.Unselected(), selectedBox_, s.Selected());
}

void CPsPage::OnUnselect() {
    FlcPoolSelection& s = FlcPoolSelection::Global();
    Move(selectedBox_, s.Selected(), unselectedBox_, s.Unselected());
}

void CPsPage::Refresh() {
    // Comes first because the rows below are read from the selected box, which must match the
    // loaded database. It runs even when there is no decoder.
    SyncPools();
    const EMInfoDecoder* decoder = CurrentDecoder();
    if (!decoder)
        return;
    poolList_->clear();
    for (int i = 0; i < selectedBox_->count(); ++i) {
        const QListWidgetItem* item = selectedBox_->item(i);
        const int id = item->data(Qt::UserRole).toInt();
        // An entry with id -1 stays in the box but gets no status row.
        if (id == -1)
            continue;
        auto* row = new QTreeWidgetItem(poolList_);
        row->setText(0, item->text());
        row->setText(1, QString::fromStdString(decoder->GetFlcPoolStatusText(id)));
    }
}

// ------------------------------------------------------------ CPsHistoryPage

// A chart's area: passes the mouse on with the chart it belongs to.
class CPsHistoryPage::Pane : public EmChartPane {
public:
    Pane(CPsHistoryPage& page, PsHistoryAxes::Chart chart, QWidget* parent)
        : EmChartPane(parent), page_(page), chart_(chart) {
        // Makes move events arrive with no button held, which the change of the pointer's shape
        // needs. OnMouseMove is therefore also called outside a drag; the press sets the active
        // chart in axes_ and the release clears it.
        setMouseTracking(true);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        const QPoint p = e->position().toPoint();
        if (e->button() == Qt::LeftButton) {
            page_.OnButtonDown(chart_, p.x(), p.y());
            return;
        }
        if (e->button() != Qt::RightButton)
            return;
        page_.BeginZoomMenu(chart_);
        // The menu has this pane as parent, but the unique_ptr deletes it when the handler ends;
        // otherwise each right click would leave one more menu behind until the pane is destroyed.
        std::unique_ptr<QMenu> menu(page_.MakeZoomMenu(chart_, this));
        QAction* chosen = menu->exec(mapToGlobal(p));
        // exec returns null when the menu is dismissed, and that becomes command 0. The action
        // belongs to the menu, so its data is read while the menu still exists.
        page_.OnMenuClosed(chosen ? chosen->data().toInt() : 0);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const QPoint p = e->position().toPoint();
        // Uses the same reach of one pixel as OnButtonDown, so the pointer shows when a press
        // would grab the cursor line. With cursorX_ at 200 that is x from 199 to 201.
        setCursor(chart_ == PsHistoryAxes::kThroughput && std::abs(p.x() - page_.cursorX_) <= 1
                      ? Qt::SizeHorCursor
                      : Qt::ArrowCursor);
        page_.OnMouseMove(p.x(), p.y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const QPoint p = e->position().toPoint();
        page_.OnButtonUp(p.x(), p.y());
    }

private:
    CPsHistoryPage& page_;
    PsHistoryAxes::Chart chart_;
};

CPsHistoryPage::CPsHistoryPage(int pageKind, QWidget* parent)
    : EmPage(pageKind, EmPageOptionsOfSize(460, 300), parent) {
    setObjectName(QStringLiteral("CPsHistoryPage"));
    QWidget* content = Content();
    poolChart_ = std::make_unique<CGraph>(21);
    poolChart_->SetGraphSubType(2);
    poolChart_->SetTitle("FLC Pool Statistics");
    poolChart_->SetXLabelAngle(0);
    poolChart_->SetXAxisLabel("Time (sec)");
    poolChart_->SetYAxisLabel("Percentage (%)");
    poolChart_->SetGridLines(1);
    throughputChart_ = std::make_unique<CGraph>(21);
    throughputChart_->SetGraphSubType(1);
    throughputChart_->SetTitle("Throughput History");
    throughputChart_->SetXLabelAngle(0);
    throughputChart_->SetXAxisLabel("Time (sec)");
    throughputChart_->SetYAxisLabel("Throughput (bytes/sec)");
    throughputChart_->SetGridLines(1);
    auto series = std::make_unique<CGraphSeries>();
    // Both ends count: 301 points give x from 0 to 300.
    for (int i = 0; i < 301; ++i) {
        series->AddData(i, -1);
        series->SetDataExtra(i, -1, 0, 0, 0);
    }
    throughputChart_->AddSeries(std::move(series));
    throughputChart_->SetDataColor(0, 0x0000FF);
    // The panes are not made yet at this point, which is why ApplyAxes checks their pointers
    // before it updates them.
    ApplyAxes();

    const QRect c(QPoint(0, 0), content->size());
    poolBox_ = new QListWidget(content);
    poolBox_->setObjectName(QStringLiteral("list1140"));
    poolBox_->setGeometry(MapDialogRect(QRect(380, 10, 74, 120)));
    auto* header = new QLabel(QStringLiteral("Pool"), content);
    header->setAlignment(Qt::AlignCenter);
    header->setGeometry(poolBox_->x(), poolBox_->y() - 14, poolBox_->width() - 4, 14);
    const int middle = (c.top() + c.bottom()) / 2;
    poolPane_ = new Pane(*this, PsHistoryAxes::kPool, content);
    // Ends one pixel left of the pool list, so the list must have its geometry before this line.
    poolPane_->setGeometry(QRect(QPoint(c.left(), c.top()), QPoint(poolBox_->x() - 1, middle)));
    poolPane_->SetChart(poolChart_.get());
    throughputPane_ = new Pane(*this, PsHistoryAxes::kThroughput, content);
    // The right edge lies at 680 or further: a content edge at 600 gives 680, and one at 800 gives
    // 800.
    throughputPane_->setGeometry(
        QRect(QPoint(c.left(), middle), QPoint(std::max(c.right(), 680), c.bottom())));
    throughputPane_->SetChart(throughputChart_.get());
    FinishSetUp();
}

// The panes are child widgets and are destroyed by the QWidget base, after the chart members are
// gone. Clearing their charts first keeps them from holding pointers to deleted objects.
CPsHistoryPage::~CPsHistoryPage() {
    poolPane_->SetChart(nullptr);
    throughputPane_->SetChart(nullptr);
}

// Sets the limits of both charts, whichever one changed, with a tick interval that depends on the
// zoom of each axis. Callers change axes_ first and then call this.
void CPsHistoryPage::ApplyAxes() {
    const PsHistoryAxes::Axis& p = axes_.Pool();
    poolChart_->SetYTickLimits(p.bottom, p.top, PsHistoryAxes::Interval(PsHistoryAxes::kPool, p.zoom));
    const PsHistoryAxes::Axis& t = axes_.Throughput();
    throughputChart_->SetYTickLimits(t.bottom, t.top,
                                     PsHistoryAxes::Interval(PsHistoryAxes::kThroughput, t.zoom));
    if (poolPane_)
        poolPane_->update();
    if (throughputPane_)
        throughputPane_->update();
}

// Starts either kind of drag. A press close to the cursor line also sets draggingCursor_, which
// OnMouseMove tests first, so the cursor moves and the axis stays where it is.
void CPsHistoryPage::OnButtonDown(PsHistoryAxes::Chart chart, int x, int y) {
    lastY_ = y;
    axes_.SetActive(chart);
    if (chart == PsHistoryAxes::kThroughput && std::abs(x - cursorX_) <= 1)
        draggingCursor_ = true;
}

void CPsHistoryPage::OnMouseMove(int x, int y) {
    if (draggingCursor_) {
        int at = x;
        throughputChart_->SetCursorPosition(at);
        cursorX_ = at;
        throughputPane_->update();
        return;
    }
    // The step runs from the last position, so lastY_ has to follow each move: from 50 to 57 and
    // then to 60 gives 7 and 3.
    axes_.Drag(y - lastY_);
    lastY_ = y;
    ApplyAxes();
}

void CPsHistoryPage::OnButtonUp(int x, int y) {
    axes_.SetActive(PsHistoryAxes::kNone);
    // A cursor drag takes its final position from the release, so this must run before
    // draggingCursor_ is cleared. A release without a cursor drag moves nothing further.
    if (draggingCursor_)
        OnMouseMove(x, y);
    draggingCursor_ = false;
}

// Each action carries its command in its data, which the pane reads back after the menu closes.
// Whether an action is enabled is settled here, so a menu holds good just for the zoom at the time
// it was made.
QMenu* CPsHistoryPage::MakeZoomMenu(PsHistoryAxes::Chart chart, QWidget* parent) {
    auto* menu = new QMenu(parent);
    QAction* in = menu->addAction(QStringLiteral("Zoom &In"));
    in->setData(kZoomInCommand);
    in->setEnabled(axes_.ZoomInEnabled(chart));
    QAction* out = menu->addAction(QStringLiteral("Zoom &Out"));
    out->setData(kZoomOutCommand);
    out->setEnabled(axes_.ZoomOutEnabled(chart));
    return menu;
}

void CPsHistoryPage::OnMenuClosed(int command) {
    if (command == kZoomInCommand)
        axes_.ZoomIn();
    else if (command == kZoomOutCommand)
        axes_.ZoomOut();
    // ZoomIn and ZoomOut are not told which chart is meant, so the active chart is cleared only
    // after they have run. A dismissed menu, with command 0, changes no zoom but still clears it.
    axes_.SetActive(PsHistoryAxes::kNone);
    ApplyAxes();
}
