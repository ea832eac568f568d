/*
 * Connects an MscLayout, which does the geometry, scrolling and hit tests, to Qt events, and runs
 * the find on a worker thread. Input goes to the layout first; if it changed something, SyncBars
 * copies its position to the bars and update() asks for a repaint through Render. A find goes from
 * OnFind or a repeat command to StartFind, then to the worker, whose reports are queued back to
 * OnFindReport on the view's thread. searchIdle_ is false from StartFind until a report or a
 * refused start ends the search, which keeps searches from overlapping.
 */
#include "CMscView.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>

#include "CMscFindDlg.h"
#include "CommonHelpers.h"
#include "ChartViewBars.h"
#include "QtChartCanvas.h"
#include "RegData.h"
#include "ThreadHandOver.h"

namespace {
// Arial 9 pt: 12 pixels on a 96 dpi screen.
ChartFont ViewFont() {
    ChartFont font;
    font.face = "Arial";
    font.height = 12;
    font.bold = false;
    return font;
}
QFont QtViewFont() {
    QFont font(QStringLiteral("Arial"));
    // Taken from ViewFont so that text is measured at the size it is drawn; change the size there,
    // or labels and their measured widths drift apart.
    font.setPixelSize(ViewFont().height);
    font.setBold(false);
    return font;
}
} // namespace

CMscView::CMscView(MscRowSource& rows, RegData* settings, QWidget* parent)
    : QWidget(parent), rows_(rows), settings_(settings), layout_(rows) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 150);
    const QFontMetrics metrics(QtViewFont());
    // The metrics are captured by value because the local ends with the constructor. The length is
    // passed along since a string_view need not end in a null character.
    layout_.SetMeasure([metrics](std::string_view text) {
        return ChartSize{metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<int>(text.size()))),
                         metrics.height()};
    });
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    hbar_->setObjectName(QString::number(kHScrollId));
    vbar_ = new QScrollBar(Qt::Vertical, this);
    vbar_->setObjectName(QString::number(kVScrollId));
    for (QScrollBar* bar : {hbar_, vbar_}) {
        bar->setSingleStep(1);
        bar->setPageStep(5);
    }
    connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!syncingBars_)
            OnVScroll(MscScrollCode::ThumbPosition, v);
    });
    connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!syncingBars_)
            OnHScroll(MscScrollCode::ThumbPosition, v);
    });
    dnd_.SetFormatName("CF_MODULE_BLK");
    dnd_.RegisterFormat();
    dnd_.RegisterTarget(this);
    // Lets find next and find previous work on the last stored text before the dialog has been
    // opened.
    if (settings_ && !settings_->mscFindStrings.empty())
        search_.text = settings_->mscFindStrings.front();
    worker_ = std::make_unique<MscFindWorker>(rows_, [this](const MscFindReport& report) {
        // From the worker's thread: the answer is handled on this one (the
        // queued call hands the report over).
        QMetaObject::invokeMethod(this, HandedOver([this, report] { OnFindReport(report); }), Qt::QueuedConnection);
    });
    // Comes after SetMeasure, so that the text measure is in place when the boxes are built.
    layout_.BuildModules();
    resize(640, 480);
}

CMscView::~CMscView() {
    // A search still running ends before the view it reports to.
    worker_->Stop();
    HideTip();
}

void CMscView::Reload() {
    // The index refers to the module list from before the reload and could name another box
    // afterwards.
    dragSource_ = -1;
    layout_.Reload();
    SyncBars();
    update();
}

bool CMscView::GoToRecord(int32_t record) {
    if (!layout_.GoToRecord(record))
        return false;
    SyncBars();
    update();
    return true;
}

// ---------------------------------------------------------------- commands

bool CMscView::Handles(int id) const {
    switch (id) {
    case kCmdCopy:
    // The find commands stay enabled during a search; StartFind ignores the request then.
    case kCmdFind:
    case kCmdFindNext:
    case kCmdFindPrevious:
        return true;
    case kCmdZoomIn:
        return layout_.CanZoomIn();
    case kCmdZoomOut:
        return layout_.CanZoomOut();
    default:
        return false;
    }
}

void CMscView::RunCommand(int id) {
    if (!Handles(id))
        return;
    switch (id) {
    case kCmdCopy:
        OnEditCopy();
        break;
    case kCmdFind:
        OnFind();
        break;
    case kCmdFindNext:
        StartFind(1);
        break;
    case kCmdFindPrevious:
        StartFind(0);
        break;
    case kCmdZoomIn:
        OnZoomIn();
        break;
    case kCmdZoomOut:
        OnZoomOut();
        break;
    default:
        break;
    }
}

void CMscView::OnZoomIn() {
    layout_.ZoomIn();
    SyncBars();
    update();
}

void CMscView::OnZoomOut() {
    layout_.ZoomOut();
    SyncBars();
    update();
}

void CMscView::OnEditCopy() {
    QApplication::clipboard()->setImage(Render());
}

// ---------------------------------------------------------------- find

void CMscView::OnFind() {
    CMscFindDlg dialog(this);
    dialog.SetSearch(search_.caseSensitive, searchDirection_, search_.text);
    if (settings_) {
        dialog.SetHistory(&settings_->mscFindStrings, 12);
        dialog.SetColumnFlags(&settings_->mscFindFlags, 14);
    }
    // On OK the dialog has already written history and flags into the settings, so the flags are
    // read back from there below.
    const bool ok = runFindDialog ? runFindDialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return;
    search_.caseSensitive = dialog.CaseSensitive();
    search_.secondFlag = false;
    search_.text = dialog.Text();
    for (size_t i = 0; i < 8; ++i) {
        if (settings_)
            search_.columns[i] = i < settings_->mscFindFlags.size() && settings_->mscFindFlags[i];
    }
    if (!settings_) {
        // Without settings the same bits that the dialog would store are set by hand; the other
        // columns keep their values.
        search_.columns[1] = true;
        search_.columns[2] = dialog.Frame();
        search_.columns[3] = dialog.Time();
        search_.columns[7] = dialog.Message();
    }
    StartFind(dialog.Direction());
}

void CMscView::StartFind(int direction) {
    if (!searchIdle_.load())
        return;
    searchIdle_ = false;
    searchDirection_ = direction ? 1 : 0;
    const MscFindWalk walk(layout_.RowCount(), layout_.SelectedRow(), searchDirection_ == 1);
    // A refused start sends no report to OnFindReport, so the flag is put back here; otherwise
    // later searches would all be ignored.
    if (!worker_->Begin(walk, search_))
        searchIdle_ = true;
}

// Handles one report on the view's thread. The flag goes back to true before a result is shown or
// passed on, so a callback may start the next search.
void CMscView::OnFindReport(const MscFindReport& report) {
    switch (report.kind) {
    case MscFindReport::Kind::Found:
        searchIdle_ = true;
        SyncPsView(report.record);
        return;
    case MscFindReport::Kind::AskWrap:
        // The search still counts as busy while the question is open, so no second one can start
        // under it; a yes keeps it busy and lets the worker go on past the end.
        if (Ask(report.down ? kMscWrapDownQuestion : kMscWrapUpQuestion)) {
            if (!worker_->ContinueAfterWrap())
                searchIdle_ = true;
            return;
        }
        searchIdle_ = true;
        ShowCommonMessageBox(kMscNotFound, "Lumbrix");
        return;
    case MscFindReport::Kind::NotFound:
        searchIdle_ = true;
        ShowCommonMessageBox(kMscNotFound, "Lumbrix");
        return;
    case MscFindReport::Kind::Aborted:
        searchIdle_ = true;
        return;
    }
}

bool CMscView::Ask(const std::string& question) {
    if (askYesNo)
        return askYesNo(question);
    return QMessageBox::question(this, "Lumbrix", QString::fromStdString(question),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CMscView::SyncPsView(int32_t record) {
    if (syncPsView)
        syncPsView(record);
}

// ---------------------------------------------------------------- painting and size

QImage CMscView::Render() {
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QtChartCanvas canvas(painter);
    // The same font the layout measured with in the constructor.
    canvas.SetFont(ViewFont());
    layout_.Draw(canvas);
    return image;
}

void CMscView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

void CMscView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int bar = PlaceViewScrollBars(*this, *hbar_, *vbar_);
    if (bar == 0)
        return;
    layout_.Resize(width(), height(), bar, bar);
    SyncBars();
}

void CMscView::SyncBars() {
    // Setting a range or value emits valueChanged, which would come back as a thumb scroll. If the
    // maximum falls from 20 to 8 with the bar at 15, setRange alone moves it to 8 and signals.
    syncingBars_ = true;
    vbar_->setRange(0, layout_.VScrollMax());
    vbar_->setValue(layout_.VScrollPos());
    hbar_->setRange(0, layout_.HScrollMax());
    hbar_->setValue(layout_.HScrollPos());
    syncingBars_ = false;
}

void CMscView::OnVScroll(MscScrollCode code, int thumb) {
    // Bar, wheel and keys all end up here. The tip is hidden because the rows have moved away from
    // under the mouse.
    if (layout_.ScrollRows(code, thumb)) {
        SyncBars();
        update();
        HideTip();
    }
}

void CMscView::OnHScroll(MscScrollCode code, int thumb) {
    if (layout_.ScrollModules(code, thumb)) {
        SyncBars();
        update();
        HideTip();
    }
}

// ---------------------------------------------------------------- mouse and keys

void CMscView::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const int x = static_cast<int>(event->position().x());
    const int y = static_cast<int>(event->position().y());
    const int box = layout_.ModuleFromPoint(x, y);
    if (box >= 0) {
        dragSource_ = box;
        Qt::DropAction effect = Qt::IgnoreAction;
        // A copy, since a drop on this view changes the layout before DoDragDrop returns;
        // dropEvent reads dragSource_ during that call.
        const CModuleRect dragged = layout_.Modules()[static_cast<size_t>(box)];
        dnd_.DoDragDrop(this, &dragged, &effect);
        // A later drop from elsewhere swaps nothing of this chart.
        dragSource_ = -1;
        return;
    }
    // A negative row means that no arrow was hit; the repaint happens either way. RowRecord turns
    // the chart row into the record number that the other view needs.
    const int row = layout_.ClickRow(x, y);
    update();
    if (row >= 0)
        SyncPsView(rows_.RowRecord(row));
}

void CMscView::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    const MscHover h =
        layout_.MouseMove(static_cast<int>(event->position().x()), static_cast<int>(event->position().y()));
    // A QRect built from two points includes both corners, so left 10 and right 20 repaint 11
    // pixel columns, covering the right and bottom edges too.
    for (const ChartRect& r : h.invalidate)
        update(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
    if (h.tip)
        ShowTip(h.tipX, h.tipY, h.tipText);
    else
        HideTip();
}

void CMscView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    HideTip();
}

void CMscView::ShowTip(int x, int y, const std::string& text) {
    QToolTip::showText(mapToGlobal(QPoint(x, y)), QString::fromStdString(text), this);
    tipShown_ = true;
}

void CMscView::HideTip() {
    // Qt has one tooltip for the whole application, so it is hidden only if this view showed it.
    if (tipShown_)
        QToolTip::hideText();
    tipShown_ = false;
}

void CMscView::wheelEvent(QWheelEvent* event) {
    OnVScroll(event->angleDelta().y() < 0 ? MscScrollCode::PageDown : MscScrollCode::PageUp);
    event->accept();
}

void CMscView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageUp:
        OnVScroll(MscScrollCode::PageUp);
        break;
    case Qt::Key_PageDown:
        OnVScroll(MscScrollCode::PageDown);
        break;
    case Qt::Key_Up:
        OnVScroll(MscScrollCode::LineUp);
        break;
    case Qt::Key_Down:
        OnVScroll(MscScrollCode::LineDown);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// ---------------------------------------------------------------- drop

void CMscView::dragEnterEvent(QDragEnterEvent* event) {
    // Runs first because it looks at the data's type; the move handler then accepts or ignores the
    // event.
    dnd_.OnDragEnter(event->mimeData());
    dragMoveEvent(event);
}

void CMscView::dragMoveEvent(QDragMoveEvent* event) {
    dnd_.AcceptDragMove(event);
}

void CMscView::dropEvent(QDropEvent* event) {
    CModuleRect dropped;
    if (!dnd_.ReadDrop(&dropped, event->mimeData())) {
        ShowCommonMessageBox(kDropFailed, "Lumbrix");
        event->ignore();
        return;
    }
    // Only x is passed, as modules are columns. A dragSource_ of -1 marks a block that was not
    // dragged from this view.
    layout_.DropModule(dropped, dragSource_, static_cast<int>(event->position().x()));
    event->setDropAction(dnd_.OnDragOver(event->modifiers()));
    event->accept();
    update();
}
