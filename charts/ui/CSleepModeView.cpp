#include "CSleepModeView.h"

#include <QAbstractTableModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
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
        const int n = static_cast<int>(std::clamp<int64_t>(count, 0, INT32_MAX));
        if (n == count_)
            return;
        if (n > count_) {
            beginInsertRows({}, static_cast<int>(count_), n - 1);
            count_ = n;
            endInsertRows();
        } else {
            beginResetModel();
            count_ = n;
            endResetModel();
        }
    }
    int rowCount(const QModelIndex& parent) const override {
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
            return QString::fromStdString(cell_(index.row(), index.column()));
        case Qt::BackgroundRole:
            return index.row() % 2 == 0 ? QColor(238, 238, 238) : QColor(221, 221, 238);
        case Qt::ForegroundRole:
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

CSleepMode_ListCtrl::CSleepMode_ListCtrl(int kind, Cell cell, QWidget* parent)
    : QTableView(parent), kind_(kind), model_(new SleepModeListModel(kind, std::move(cell), this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const auto& columns = SleepModeLists::Columns(kind);
    for (size_t i = 0; i < columns.size(); ++i)
        setColumnWidth(static_cast<int>(i), columns[i].width);
}

CSleepMode_ListCtrl::~CSleepMode_ListCtrl() = default;

int64_t CSleepMode_ListCtrl::ItemCount() const {
    return model_->Count();
}

void CSleepMode_ListCtrl::SetItemCount(int64_t count, bool scroll) {
    model_->SetCount(count);
    if (scroll && model_->Count() > 0)
        scrollTo(model_->index(static_cast<int>(model_->Count() - 1), 0));
}

CSleepModeView::CSleepModeView(Statistics statistics, ACriticalSection* lock, QWidget* parent)
    : QWidget(parent), statistics_(std::move(statistics)), lock_(lock ? lock : &ownLock_) {
    auto* layout = new QVBoxLayout(this);
    const char* titles[3] = {"Calibration result", "Sleep mode lock", "Wakeup counter"};
    const int stretch[3] = {1, 2, 1};
    for (int kind = 0; kind < 3; ++kind) {
        auto* box = new QGroupBox(QString::fromLatin1(titles[kind]), this);
        auto* inner = new QVBoxLayout(box);
        lists_[kind] = new CSleepMode_ListCtrl(
            kind, [this, kind](int64_t row, int column) { return CellText(kind, row, column); }, box);
        lists_[kind]->setObjectName(QString::number(kListIds[kind]));
        lists_[kind]->viewport()->installEventFilter(this);
        inner->addWidget(lists_[kind]);
        layout->addWidget(box, stretch[kind]);
    }
}

CSleepModeView::~CSleepModeView() = default;

std::string CSleepModeView::CellText(int kind, int64_t row, int column) {
    if (!statistics_)
        return {};
    ALockGuard guard(lock_);
    const SimReportRecord* sim = statistics_(static_cast<unsigned>(simIndex_));
    return sim ? SleepModeLists::CellText(*sim, kind, row, column) : std::string();
}

std::unique_ptr<QMenu> CSleepModeView::MenuAt(const QPoint& point) {
    chosen_ = -1;
    for (int kind = 0; kind < 3; ++kind) {
        const QWidget* list = lists_[kind];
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
    if (!runConvertDialog)
        return;
    const CallerAddressResult result = runConvertDialog(request);
    if (!result.dbgInfoPath.empty() && resolveCallers)
        resolveCallers(result.dbgInfoPath);
    for (CSleepMode_ListCtrl* list : lists_)
        list->viewport()->update();
}

bool CSleepModeView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        auto* viewport = qobject_cast<QWidget*>(watched);
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (viewport) {
            if (std::unique_ptr<QMenu> menu = MenuAt(viewport->mapTo(this, at)))
                menu->exec(viewport->mapToGlobal(at));
        }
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
