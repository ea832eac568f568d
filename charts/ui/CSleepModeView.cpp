/*
 * Shows three lists whose cell text is fetched at paint time, so the models here hold row counts
 * and no texts. A repaint goes from the table to its model, through the callback given to the
 * list, into the view's cell lookup, which reads the record under the lock. Counts come the other
 * way: whoever owns the data raises them, and the model tells the table. A right press on a list
 * is caught before the table sees it, and the list it hit is remembered in chosen_, which the
 * menu's handlers read later. Each resize decides how many boxes stand side by side.
 */
#include "CSleepModeView.h"

#include <QAbstractTableModel>
#include <QGridLayout>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

#include "ACriticalSection.h"
#include "SleepModeLists.h"

// The rows of one list, read when drawn.
class SleepModeListModel : public QAbstractTableModel {
public:
    SleepModeListModel(int kind, CSleepMode_ListCtrl::Cell cell, QObject* parent)
        : QAbstractTableModel(parent), kind_(kind), cell_(std::move(cell)) {}

    int64_t Count() const { return count_; }
    void SetCount(int64_t count) {
        // Qt counts rows in an int, so the count is held between 0 and INT32_MAX: -5 becomes 0.
        // The later casts of count_ to int therefore lose nothing.
        const int n = static_cast<int>(std::clamp<int64_t>(count, 0, INT32_MAX));
        // An equal count sends no signal, so new contents under an old count need a repaint from
        // elsewhere, as OnConvertCallerAddress does.
        if (n == count_)
            return;
        if (n > count_) {
            // Growth is announced as an insertion, which keeps the selection and the scroll
            // position. Going from 5 to 8 rows announces rows 5 to 7. The announcement must come
            // before count_ changes.
            beginInsertRows({}, static_cast<int>(count_), n - 1);
            count_ = n;
            endInsertRows();
        } else {
            // A smaller count is treated as new contents: the reset drops the selection and the
            // current row.
            beginResetModel();
            count_ = n;
            endResetModel();
        }
    }
    int rowCount(const QModelIndex& parent) const override {
        // The table is flat: a valid parent is a cell, and cells have no children.
        return parent.isValid() ? 0 : static_cast<int>(count_);
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(SleepModeLists::Columns(kind_).size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        const auto& columns = SleepModeLists::Columns(kind_);
        return section >= 0 && section < static_cast<int>(columns.size())
                   ? QVariant(QString::fromLatin1(columns[static_cast<size_t>(section)].title))
                   : QVariant();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            // Runs for each visible cell on each paint and caches nothing, so the callback has to
            // be quick.
            return QString::fromStdString(cell_(index.row(), index.column()));
        case Qt::BackgroundRole:
            return index.row() % 2 == 0 ? QColor(238, 238, 238) : QColor(221, 221, 238);
        case Qt::ForegroundRole:
            // Fixed, because the row shades are fixed too: a light text colour from a dark desktop
            // palette would be hard to read on them.
            return QColor(Qt::black);
        case Qt::TextAlignmentRole:
            return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    }

private:
    int kind_;
    CSleepMode_ListCtrl::Cell cell_;
    int64_t count_ = 0;
};

// The model is a child of the list, which deletes it. The cell callback moves into the model, and
// the list keeps no copy.
CSleepMode_ListCtrl::CSleepMode_ListCtrl(int kind, Cell cell, QWidget* parent)
    : QTableView(parent), kind_(kind), model_(new SleepModeListModel(kind, std::move(cell), this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    // One height for all rows, which RowsHeight multiplies to find the space a few rows take.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Each column as wide as its title needs at least.
    const auto& columns = SleepModeLists::Columns(kind);
    const QFontMetrics titles(horizontalHeader()->font());
    // A title 70 pixels wide over a listed width of 60 gives 70 + 12 = 82. A listed width of 100
    // stays 100.
    for (size_t i = 0; i < columns.size(); ++i)
        setColumnWidth(static_cast<int>(i),
                       std::max(columns[i].width, titles.horizontalAdvance(QString::fromLatin1(columns[i].title)) + 12));
}

int CSleepMode_ListCtrl::RowsHeight() const {
    // With a header of 24, rows of 20, a scroll bar of 16 and a frame of 1, this gives 24 + 80 +
    // 16 + 2 = 122.
    return horizontalHeader()->sizeHint().height() + kMinimumRows * verticalHeader()->defaultSectionSize() +
           style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * frameWidth();
}

int CSleepMode_ListCtrl::NaturalWidth() const {
    int width = 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Reads the present column widths, so a column the user has dragged wider counts in the next
    // Arrange.
    for (int column = 0; column < model_->columnCount({}); ++column)
        width += columnWidth(column);
    return width;
}

CSleepMode_ListCtrl::~CSleepMode_ListCtrl() = default;

int64_t CSleepMode_ListCtrl::ItemCount() const {
    return model_->Count();
}

// The list's own autoScroll is not looked at here: the caller passes it, or another choice, as
// scroll. With no rows there is no last index to scroll to, hence the test.
void CSleepMode_ListCtrl::SetItemCount(int64_t count, bool scroll) {
    model_->SetCount(count);
    if (scroll && model_->Count() > 0)
        scrollTo(model_->index(static_cast<int>(model_->Count() - 1), 0));
}

// With no lock given the view uses its own, so CellText can lock without a test. A lock that is
// passed in is not owned and must outlive the view.
CSleepModeView::CSleepModeView(Statistics statistics, ACriticalSection* lock, QWidget* parent)
    : QWidget(parent), statistics_(std::move(statistics)), lock_(lock ? lock : &ownLock_) {
    layout_ = new QGridLayout(this);
    layout_->setContentsMargins(4, 4, 4, 4);
    layout_->setSpacing(4);
    const char* titles[3] = {"Calibration result", "Sleep mode lock", "Wakeup counter"};
    for (int kind = 0; kind < 3; ++kind) {
        auto* box = new QGroupBox(QString::fromLatin1(titles[kind]), this);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(4, 4, 4, 4);
        lists_[kind] = new CSleepMode_ListCtrl(
            kind, [this, kind](int64_t row, int column) { return CellText(kind, row, column); }, box);
        lists_[kind]->setObjectName(QString::number(kListIds[kind]));
        // In a scroll area the mouse events go to the viewport, not to the list, so the filter has
        // to sit there.
        lists_[kind]->viewport()->installEventFilter(this);
        inner->addWidget(lists_[kind]);
        boxes_[kind] = box;
    }
    // columns_ is still 0, which no arrangement uses, so this first call places the boxes in any
    // case.
    Arrange(size());
}

// One above the other when the height holds three lists of a few rows; the
// two narrow lists side by side above the lock list when it holds two and
// the width both; else the three side by side (each scrolls sideways).
void CSleepModeView::Arrange(const QSize& size) {
    const int margins = 16; // a box's and the view's margins per list
    const int calibration = lists_[0]->NaturalWidth() + margins;
    const int wakeUp = lists_[2]->NaturalWidth() + margins;
    // A box's title and frame, its list of a few rows, the spacing.
    const int band = boxes_[0]->fontMetrics().height() + 20 + lists_[0]->RowsHeight() + layout_->spacing();
    const int room = size.height() - 8;
    // With a band of 190, a room of 570 or more gives one column. From 380 to 569 it gives two if
    // the width suffices, and otherwise three.
    const int columns = room >= 3 * band ? 1 : room >= 2 * band && size.width() >= calibration + wakeUp ? 2 : 3;
    if (columns == columns_)
        return;
    columns_ = columns;
    for (QGroupBox* box : boxes_)
        layout_->removeWidget(box);
    for (int i = 0; i < 3; ++i) {
        // A grid keeps its stretches after the boxes leave, so old ones would hand space to empty
        // rows and columns.
        layout_->setRowStretch(i, 0);
        layout_->setColumnStretch(i, 0);
    }
    if (columns == 3) {
        // Room by the lists' widths.
        for (int kind = 0; kind < 3; ++kind) {
            layout_->addWidget(boxes_[kind], 0, kind);
            layout_->setColumnStretch(kind, lists_[kind]->NaturalWidth());
        }
        layout_->setRowStretch(0, 1);
    } else if (columns == 2) {
        layout_->addWidget(boxes_[0], 0, 0);
        layout_->addWidget(boxes_[2], 0, 1);
        layout_->addWidget(boxes_[1], 1, 0, 1, 2);
        layout_->setColumnStretch(0, calibration);
        layout_->setColumnStretch(1, wakeUp);
        layout_->setRowStretch(0, 1);
        layout_->setRowStretch(1, 1);
    } else {
        for (int kind = 0; kind < 3; ++kind) {
            layout_->addWidget(boxes_[kind], kind, 0);
            // The lock list gets twice the height of each of the others.
            layout_->setRowStretch(kind, kind == 1 ? 2 : 1);
        }
        layout_->setColumnStretch(0, 1);
    }
    // The boxes take their new places now (a resize reaches the view
    // inside its frame's own layout pass).
    layout_->activate();
}

void CSleepModeView::resizeEvent(QResizeEvent* event) {
    Arrange(event->size());
    QWidget::resizeEvent(event);
}

CSleepModeView::~CSleepModeView() = default;

std::string CSleepModeView::CellText(int kind, int64_t row, int column) {
    if (!statistics_)
        return {};
    // Held over both the lookup and the formatting, since the pointer leads into a record that its
    // writer may change. The text is returned by value and stays valid after the unlock. No record
    // gives an empty cell.
    ALockGuard guard(lock_);
    const SimReportRecord* sim = statistics_(static_cast<unsigned>(simIndex_));
    return sim ? SleepModeLists::CellText(*sim, kind, row, column) : std::string();
}

std::unique_ptr<QMenu> CSleepModeView::MenuAt(const QPoint& point) {
    // Cleared first, so a point outside the lists leaves no earlier choice behind for the
    // handlers.
    chosen_ = -1;
    for (int kind = 0; kind < 3; ++kind) {
        const QWidget* list = lists_[kind];
        // The lists sit inside group boxes, so their own positions are relative to those and must
        // be mapped to the view before the test.
        const QRect area(list->mapTo(this, QPoint(0, 0)), list->size());
        if (area.contains(point))
            chosen_ = kind;
    }
    if (chosen_ < 0)
        return nullptr;
    auto menu = std::make_unique<QMenu>(QStringLiteral("View_Sleep Mode"), this);
    QAction* scroll = menu->addAction(QStringLiteral("&Scroll"));
    scroll->setData(kCmdScroll);
    scroll->setCheckable(true);
    scroll->setChecked(lists_[chosen_]->autoScroll);
    connect(scroll, &QAction::triggered, this, [this] { OnScroll(); });
    if (chosen_ == 1) {
        QAction* convert = menu->addAction(QStringLiteral("Convert Caller Address ..."));
        convert->setData(kCmdConvertCallerAddress);
        connect(convert, &QAction::triggered, this, [this] { OnConvertCallerAddress(); });
    }
    return menu;
}

void CSleepModeView::OnScroll() {
    // OnScroll is public and may run with no list chosen. It flips the flag and does not move the
    // list.
    if (chosen_ >= 0 && chosen_ < 3)
        lists_[chosen_]->autoScroll = !lists_[chosen_]->autoScroll;
}

void CSleepModeView::OnConvertCallerAddress() {
    const std::string path = dbgInfoPath ? dbgInfoPath() : std::string();
    const SleepModeLists::BuildTime t = SleepModeLists::BuildTimeOfPath(path);
    CallerAddressRequest request;
    request.year = t.year;
    request.month = t.month;
    request.day = t.day;
    request.hour = t.hour;
    request.minute = t.minute;
    request.text = t.resultText;
    request.locked = true;
    // Without a dialog nothing can have changed, so the lists are not repainted.
    if (!runConvertDialog)
        return;
    const CallerAddressResult result = runConvertDialog(request);
    // An empty path in the answer skips the resolving, but the lists are still repainted.
    if (!result.dbgInfoPath.empty() && resolveCallers)
        resolveCallers(result.dbgInfoPath);
    for (CSleepMode_ListCtrl* list : lists_)
        list->viewport()->update();
}

bool CSleepModeView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // The position is relative to the viewport: it is mapped to the view to find the list and
        // to the screen to place the menu. exec returns once the menu has closed, so the menu
        // outlives the handlers it triggers.
        auto* viewport = qobject_cast<QWidget*>(watched);
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (viewport) {
            if (std::unique_ptr<QMenu> menu = MenuAt(viewport->mapTo(this, at)))
                menu->exec(viewport->mapToGlobal(at));
        }
        // The press is consumed even when no menu came up, so a right click does not change the
        // table's selection.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CSleepModeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // Outside the lists: no menu, and the click goes no further.
        chosen_ = -1;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
