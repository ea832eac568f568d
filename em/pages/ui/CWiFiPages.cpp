/*
 * Builds the tab pages that show WiFi data as charts, read-outs and tables, and handles the mouse
 * and key input on them. A chart page owns a model: Refresh updates the model, rewrites the texts
 * from it and schedules a repaint of the chart areas. A press in an area starts a hold in the
 * model and a drag moves its cursor until the button is let go. The BSS and statistics pages have
 * no model; they format the database into strings under its lock and fill their widgets after the
 * lock is dropped, so slow widget work doesn't block whoever else needs it.
 */
#include "CWiFiPages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>
#include <map>

#include "CGraph.h"
#include "QtChartCanvas.h"
#include "WiFiEngineerDB.h"

namespace {
QString WiFiQ(const std::string& text) {
    return QString::fromStdString(text);
}

QColor WiFiQColor(ChartColor c) {
    return QColor(ChartRed(c), ChartGreen(c), ChartBlue(c));
}

// A 9 x 9 swatch of a palette colour (no colour picking).
QLabel* WiFiSwatch(QWidget* parent, int position) {
    auto* swatch = new QLabel(parent);
    swatch->setFixedSize(9, 9);
    // A label doesn't paint its Window colour by itself; without the auto fill the palette set
    // below would stay invisible.
    swatch->setAutoFillBackground(true);
    QPalette pal = swatch->palette();
    pal.setColor(QPalette::Window, WiFiQColor(WiFiPaletteColor(position)));
    swatch->setPalette(pal);
    return swatch;
}

// A read-only edit of a value.
QLineEdit* WiFiReadOutEdit(QWidget* parent, const QString& text, int width) {
    auto* edit = new QLineEdit(text, parent);
    edit->setReadOnly(true);
    edit->setFixedWidth(width);
    return edit;
}
} // namespace

// ------------------------------------------------------------ chart area

WiFiChartArea::WiFiChartArea(WiFiChartModel* model, std::vector<int> charts, QWidget* parent)
    : QWidget(parent), model_(model), charts_(std::move(charts)) {
    // The size is taken from the member because the parameter has been moved from by now. Each
    // band asks for 60 pixels of height, so an area with four charts is at least 240 high.
    setMinimumSize(200, 60 * static_cast<int>(charts_.size()));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Painting and hit testing both take their rectangles from here, so a press lands on the band the
// user sees. The bands are worked out from the current widget size on each call. An index outside
// the chart list throws from at().
QRect WiFiChartArea::ChartRect(int i) const {
    // The area stands where the box's charts go: the band rule over it with
    // the margins the box would add taken off already.
    const auto bands = WiFiChartBands({-5, -10, width() + 5, height() + 5}, -5, static_cast<int>(charts_.size()));
    // The band's right and bottom are exclusive, while a QRect made from two points includes both.
    // A band from 0 to 200 becomes the points 0 to 199, which is a width of 200.
    const ::ChartRect& r = bands.at(static_cast<size_t>(i));
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

void WiFiChartArea::paintEvent(QPaintEvent*) {
    // The charts are drawn into an image first and copied to the widget in one go, so no
    // half-drawn state shows.
    QImage image(size(), QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Window));
    {
        // The inner scope ends this painter before the image is drawn on the widget; an image
        // should not be read while a painter is still active on it.
        QPainter p(&image);
        QtChartCanvas canvas(p);
        for (size_t i = 0; i < charts_.size(); ++i) {
            const QRect r = ChartRect(static_cast<int>(i));
            // Adds back the one pixel that ChartRect took off, as the chart expects exclusive
            // right and bottom edges: 199 becomes 200 again.
            model_->Chart(charts_[i]).DrawGraph(canvas, {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        }
    }
    QPainter(this).drawImage(0, 0, image);
}

// Offers the press to the chart whose band holds the point. If the model declines it, no drag
// starts and later moves are ignored.
void WiFiChartArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    for (size_t i = 0; i < charts_.size(); ++i) {
        const QRect r = ChartRect(static_cast<int>(i));
        if (r.contains(at) && model_->Press(charts_[i], at.x())) {
            // The band is remembered as it was at the press, so the drag stays tied to this chart
            // even when the pointer crosses into another one.
            pressed_ = r;
            dragging_ = true;
            // The model is refreshed before the repaint is scheduled and before the callback, so
            // that picture and texts both follow the new cursor.
            model_->Refresh();
            update();
            if (moved_)
                moved_();
            return;
        }
    }
}

void WiFiChartArea::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Leaving the pressed band only pauses the drag: the cursor stays where it was and follows
    // again once the pointer comes back with the button still down.
    if (!dragging_ || !pressed_.contains(at))
        return;
    model_->Move(at.x());
    update();
    if (moved_)
        moved_();
}

void WiFiChartArea::mouseReleaseEvent(QMouseEvent* event) {
    // Another button let go during a left drag must not end the hold.
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    model_->Release();
}

void WiFiChartArea::hideEvent(QHideEvent* event) {
    // A hidden area gets no release: nothing stays held.
    if (dragging_) {
        dragging_ = false;
        model_->Release();
    }
    // The base handlers run whether or not a drag was cut short, here and in changeEvent.
    QWidget::hideEvent(event);
}

void WiFiChartArea::changeEvent(QEvent* event) {
    // Another window took the mouse (the capture is lost).
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && dragging_) {
        dragging_ = false;
        model_->Release();
    }
    QWidget::changeEvent(event);
}

// ------------------------------------------------------------ chart pages

WiFiChartPage::WiFiChartPage(std::unique_ptr<WiFiChartModel> model, const std::vector<WiFiChartBox>& boxes,
                             QWidget* parent)
    : WiFiPage(parent), model_(std::move(model)) {
    // One slot per model text, filled below for the texts that get a widget. The others stay null,
    // which ShowTexts and TextOf accept.
    textWidgets_.assign(static_cast<size_t>(model_->TextCount()), nullptr);
    auto* page = new QVBoxLayout(this);
    for (const WiFiChartBox& entry : boxes) {
        auto* box = new QGroupBox(WiFiQ(entry.title), this);
        auto* row = new QHBoxLayout(box);
        // A box with neither a position text nor read-outs gets no left column, so its chart area
        // takes the whole width.
        if (entry.posText >= 0 || !entry.readOuts.empty()) {
            auto* column = new QVBoxLayout;
            if (entry.posText >= 0) {
                auto* pos = new QLabel(WiFiQ(model_->Text(entry.posText)), box);
                // Storing the widget under the model's text index is what lets ShowTexts update it
                // later. Two read-outs with the same index would leave the first one frozen at its
                // initial text.
                textWidgets_[static_cast<size_t>(entry.posText)] = pos;
                column->addWidget(pos);
            }
            for (const WiFiReadOut& r : entry.readOuts) {
                auto* caption = new QLabel(WiFiQ(r.caption), box);
                column->addWidget(caption);
                auto* line = new QHBoxLayout;
                if (r.swatch >= 0)
                    line->addWidget(WiFiSwatch(box, r.swatch));
                auto* edit = WiFiReadOutEdit(box, WiFiQ(model_->Text(r.text)), 80);
                textWidgets_[static_cast<size_t>(r.text)] = edit;
                line->addWidget(edit);
                column->addLayout(line);
            }
            column->addStretch();
            row->addLayout(column);
        }
        // The area gets a plain pointer to the model; the page keeps ownership and must not
        // replace the model while the area exists.
        auto* area = new WiFiChartArea(model_.get(), entry.charts, box);
        // A cursor move rewrites the texts only; the area schedules its own repaint, so the page's
        // full Refresh isn't needed on every mouse move.
        area->SetCursorMoved([this] { ShowTexts(); });
        areas_.push_back(area);
        row->addWidget(area, 1);
        // The stretch values divide the page height in proportion, so only their ratio within one
        // page matters.
        page->addWidget(box, entry.stretch);
    }
}

// The dialog released the holds when it closed (WiFiDialog::Detach): the
// database may be gone by now.
WiFiChartPage::~WiFiChartPage() = default;

// The order matters: texts and charts both come from the model, so it has to be brought up to date
// first. The update calls merely queue paint events, which draw from the model later.
void WiFiChartPage::Refresh() {
    model_->Refresh();
    ShowTexts();
    for (WiFiChartArea* area : areas_)
        area->update();
}

void WiFiChartPage::ReleaseHolds() {
    model_->Release();
}

// Null for a text that has no widget on this page; an index outside the model's text count throws.
QWidget* WiFiChartPage::TextWidget(int i) const {
    return textWidgets_.at(static_cast<size_t>(i));
}

// Works for edits and labels alike and gives an empty string where the text has no widget.
QString WiFiChartPage::TextOf(int i) const {
    QWidget* w = TextWidget(i);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    return {};
}

void WiFiChartPage::ShowTexts() {
    // The cast of a null slot gives null, so texts without a widget fall through both branches.
    for (size_t i = 0; i < textWidgets_.size(); ++i) {
        const QString text = WiFiQ(model_->Text(static_cast<int>(i)));
        if (auto* edit = qobject_cast<QLineEdit*>(textWidgets_[i]))
            edit->setText(text);
        else if (auto* label = qobject_cast<QLabel*>(textWidgets_[i]))
            label->setText(text);
    }
}

// The second box leaves its position text at -1 and its read-outs empty, so the four power saving
// charts fill its width. The stretches 132 and 180 give the boxes roughly 42 and 58 percent of the
// stretchable height.
CWiFi_StatePage::CWiFi_StatePage(WiFiEngineerDB* db, QWidget* parent)
    : WiFiChartPage(std::make_unique<WiFiStateModel>(db),
                    {{"MAC state", {WiFiStateModel::kMac}, -1, {{"", WiFiStateModel::kElapsed, -1}}, 132},
                     {"Power saving state",
                      {WiFiStateModel::kPs0, WiFiStateModel::kPs1, WiFiStateModel::kPs2, WiFiStateModel::kPs3},
                      -1,
                      {},
                      180}},
                    parent) {}

// The text with the empty caption still gets a blank label above its edit, which keeps the
// caption-over-edit pattern of the column.
CWiFi_RatePage::CWiFi_RatePage(WiFiEngineerDB* db, QWidget* parent)
    : WiFiChartPage(std::make_unique<WiFiRateModel>(db),
                    {{"Radio state", {WiFiRateModel::kRadio, WiFiRateModel::kSwRadio}, -1, {}, 90},
                     {"TX data rate",
                      {WiFiRateModel::kRate},
                      -1,
                      {{"LastBSSFrameRXTime :", WiFiRateModel::kLastValue, -1}, {"", WiFiRateModel::kElapsed, -1}},
                      208}},
                    parent) {}

// The swatches 0 to 3 are palette positions that key the queue read-outs to colours; the signal
// read-outs pass -1 and get none.
CWiFi_RSSIPage::CWiFi_RSSIPage(WiFiEngineerDB* db, QWidget* parent)
    : WiFiChartPage(std::make_unique<WiFiRssiModel>(db),
                    // "&&" shows one ampersand in a group title.
                    {{"RSSI && SQ",
                      {WiFiRssiModel::kRssi, WiFiRssiModel::kSq},
                      WiFiRssiModel::kSignalPos,
                      {{"RSSI :", WiFiRssiModel::kRssiValue, -1}, {"SQ :", WiFiRssiModel::kSqValue, -1}},
                      173},
                     {"Message queue size",
                      {WiFiRssiModel::kQueue},
                      WiFiRssiModel::kQueuePos,
                      {{"tx_sys :", WiFiRssiModel::kTxSys, 0},
                       {"tx_flc :", WiFiRssiModel::kTxFlc, 1},
                       {"rx_sys :", WiFiRssiModel::kRxSys, 2},
                       {"rx_flc :", WiFiRssiModel::kRxFlc, 3}},
                      137}},
                    parent) {}

// The charts are given by plain index 0 to 3, so their order in the model decides the order of the
// bands from top to bottom.
CWiFi_TxExQueuePage::CWiFi_TxExQueuePage(WiFiEngineerDB* db, QWidget* parent)
    : WiFiChartPage(std::make_unique<WiFiTxExQueueModel>(db),
                    {{"",
                      {0, 1, 2, 3},
                      WiFiTxExQueueModel::kPos,
                      {{"validStaRecordList :", WiFiTxExQueueModel::kValue1, -1},
                       {"osSendQueue :", WiFiTxExQueueModel::kValue2, -1},
                       {"numReadyRecv :", WiFiTxExQueueModel::kValue3, -1},
                       {"numInactiveRecv :", WiFiTxExQueueModel::kValue4, -1}},
                      1}},
                    parent) {}

// The pointer to the session, not its number, goes on to the model, so the pointed-to value has to
// stay alive for as long as the model may read it.
CWiFi_VoiceDriver_Jitter2Page::CWiFi_VoiceDriver_Jitter2Page(WiFiEngineerDB* db, const int32_t* session,
                                                             QWidget* parent)
    : WiFiChartPage(std::make_unique<WiFiJitterTimeModel>(db, session),
                    {{"Current Jitter time",
                      {WiFiJitterTimeModel::kCurrent},
                      WiFiJitterTimeModel::kCurrentPos,
                      {{"Max:", WiFiJitterTimeModel::kCurrentMax, -1},
                       {"Value on cursor:", WiFiJitterTimeModel::kCurrentAtCursor, -1},
                       {"Latest value:", WiFiJitterTimeModel::kCurrentLatest, -1}},
                      1},
                     {"Estimated Jitter time",
                      {WiFiJitterTimeModel::kEstimated},
                      WiFiJitterTimeModel::kEstimatedPos,
                      {{"Max:", WiFiJitterTimeModel::kEstimatedMax, -1},
                       {"Value on cursor:", WiFiJitterTimeModel::kEstimatedAtCursor, -1},
                       {"Latest value:", WiFiJitterTimeModel::kEstimatedLatest, -1}},
                      1}},
                    parent) {}

// The last two boxes have no texts, so their charts start further left than the two above, which
// share the width with a text column. With stretches of 100, 100, 55 and 55 they also get about
// half the height.
CWiFi_VoiceDriver_Jitter1Page::CWiFi_VoiceDriver_Jitter1Page(WiFiEngineerDB* db, const int32_t* session,
                                                             QWidget* parent)
    : WiFiChartPage(std::make_unique<WiFiJitterDepthModel>(db, session),
                    {{"Current Jitter depth",
                      {WiFiJitterDepthModel::kDepth},
                      WiFiJitterDepthModel::kDepthPos,
                      {{"Max:", WiFiJitterDepthModel::kDepthMax, -1},
                       {"Value on cursor:", WiFiJitterDepthModel::kDepthAtCursor, -1},
                       {"Latest value:", WiFiJitterDepthModel::kDepthLatest, -1}},
                      100},
                     {"Buffer overrun",
                      {WiFiJitterDepthModel::kOverrun},
                      WiFiJitterDepthModel::kOverrunPos,
                      {{"Value on cursor:", WiFiJitterDepthModel::kOverrunAtCursor, -1},
                       {"Latest value:", WiFiJitterDepthModel::kOverrunLatest, -1}},
                      100},
                     {"Marker bit", {WiFiJitterDepthModel::kMarker}, -1, {}, 55},
                     {"Prebuffering", {WiFiJitterDepthModel::kPrebuffer}, -1, {}, 55}},
                    parent) {}

// ------------------------------------------------------------ transmit queues

CWiFi_TxQueueStatic::CWiFi_TxQueueStatic(WiFiTxQueueModel* model, int queue, QWidget* parent)
    : WiFiChartArea(model, {queue}, parent), queue_(queue) {
    setMinimumHeight(200);
}

// Replaces the base handler: the whole widget takes the press, not just a band, and the result
// goes out as a signal instead of through the moved callback. The page then updates the other
// queues as well.
void CWiFi_TxQueueStatic::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    const int cursor = model_->Chart(queue_).PointToDataIndex(event->position().toPoint().x());
    if (!model_->PressIndex(queue_, cursor))
        return;
    dragging_ = true;
    // Sends the cursor the model now holds rather than the index computed from the pointer, so the
    // page starts from the model's own value.
    emit cursorMoved(model_->Cursor(0));
}

void CWiFi_TxQueueStatic::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !rect().contains(event->position().toPoint()))
        return;
    // The pointer may be inside the widget but beside the plotted data, so the index is held
    // within the window: -3 would become 0, and kWindow + 5 would become kWindow - 1. The model
    // isn't changed here; the page does that when it gets the signal.
    emit cursorMoved(std::clamp(model_->Chart(queue_).PointToDataIndex(event->position().toPoint().x()), 0,
                                WiFiEngineerDB::kWindow - 1));
}

void CWiFi_TxQueueStatic::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    model_->Release();
}

// Passes no boxes to the base class, which then makes just the empty page layout and the null text
// slots. The body fills both itself, because its boxes sit inside a scroll area.
CWiFi_TxQueuePage::CWiFi_TxQueuePage(WiFiEngineerDB* db, QWidget* parent)
    : WiFiChartPage(std::make_unique<WiFiTxQueueModel>(db), {}, parent) {
    auto* scroll = new QScrollArea(this);
    // Lets the content grow to the width of the view; without this it would keep its own size and
    // the charts wouldn't stretch.
    scroll->setWidgetResizable(true);
    layout()->addWidget(scroll);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // The cast holds because the initializer above created this very model type.
    auto* model = static_cast<WiFiTxQueueModel*>(model_.get());
    for (int q = 0; q < WiFiEngineerDB::kQueues; ++q) {
        auto* box = new QGroupBox(QStringLiteral("TxQueueID = %1").arg(q), content);
        auto* row = new QHBoxLayout(box);
        auto* texts = new QGridLayout;
        auto* pos = new QLabel(WiFiQ(model_->Text(WiFiTxQueueModel::PosText(q))), box);
        textWidgets_[static_cast<size_t>(WiFiTxQueueModel::PosText(q))] = pos;
        texts->addWidget(pos, 0, 0, 1, 2);
        for (int k = 0; k < WiFiEngineerDB::kQueueSeries; ++k) {
            // Each series takes two grid rows below the position label in row 0: its name, then
            // its swatch and edit. Series 0 uses rows 1 and 2, series 1 uses rows 3 and 4.
            texts->addWidget(new QLabel(QString::fromLatin1(WiFiTxQueueModel::RowNames()[static_cast<size_t>(k)]), box),
                             1 + 2 * k, 0, 1, 2);
            texts->addWidget(WiFiSwatch(box, k), 2 + 2 * k, 0);
            auto* edit = WiFiReadOutEdit(box, QStringLiteral("0"), 70);
            textWidgets_[static_cast<size_t>(WiFiTxQueueModel::ValueText(q, k))] = edit;
            texts->addWidget(edit, 2 + 2 * k, 1);
        }
        row->addLayout(texts);
        auto* chart = new CWiFi_TxQueueStatic(model, q, box);
        connect(chart, &CWiFi_TxQueueStatic::cursorMoved, this, [this](int cursor) { OnQueueCursor(cursor); });
        statics_.push_back(chart);
        // The chart has to be in the base class's list too, since the inherited Refresh repaints
        // just the areas found there.
        areas_.push_back(chart);
        row->addWidget(chart, 1);
        column->addWidget(box);
    }
    // Done last, when the content has its layout and children. The scroll area takes ownership of
    // the content, which was made without a parent.
    scroll->setWidget(content);
}

// The queue charts share cursor 0, so setting it once moves the cursor in all of them. The full
// Refresh is needed because a single chart's signal must change the texts and pictures of the
// other queues too.
void CWiFi_TxQueuePage::OnQueueCursor(int cursor) {
    model_->SetCursor(0, cursor);
    Refresh();
}

// ------------------------------------------------------------ interval edit

WiFiIntervalEdit::WiFiIntervalEdit(QWidget* parent) : QLineEdit(parent) {
    setFixedWidth(70);
}

// Replaces whatever is in the edit, including a number typed but not yet entered. A null database
// leaves the text as it was.
void WiFiIntervalEdit::ShowInterval(const WiFiEngineerDB* db) {
    if (!db)
        return;
    int32_t interval = 0;
    {
        // The lock covers just the copy of the number; the widget is changed after it is dropped.
        ALockGuard guard(db->lock);
        interval = db->sampleInterval;
    }
    setText(QString::number(interval));
}

void WiFiIntervalEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Text that parses but finds no store set is dropped without a message; the message is for
        // text that doesn't parse.
        if (const auto value = WiFiParseInterval(text().toStdString())) {
            if (store)
                store(*value);
        } else if (message) {
            message(kWiFiIntervalMessage);
        }
        // Enter is used up here and not handed to QLineEdit, so returnPressed isn't emitted and
        // the key doesn't go on to the dialog, where it could press a default button.
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ------------------------------------------------------------ BSS page

CWiFi_BSSInfoPage::CWiFi_BSSInfoPage(WiFiEngineerDB* db, QWidget* parent)
    : WiFiPage(parent), db_(db), grid_(new QTableWidget(kWiFiBssRows, 2, this)), interval_(new WiFiIntervalEdit(this)) {
    auto* page = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("Interval of data timer (ms) :"), this));
    top->addWidget(interval_);
    page->addLayout(top);
    page->addWidget(grid_, 1);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(true);
    const auto& names = WiFiBssRowNames();
    for (int r = 0; r < kWiFiBssRows; ++r) {
        auto* item = new QTableWidgetItem(WiFiQ(names[static_cast<size_t>(r)]));
        item->setBackground(palette().color(QPalette::Button));
        grid_->setItem(r, 0, item);
    }
    grid_->setColumnWidth(0, kWiFiBssNameWidth);
    // The interval is shown at construction and on request, not in Refresh; otherwise the clock
    // would overwrite a number while the user is typing it.
    RefreshTimerInterval();
}

void CWiFi_BSSInfoPage::RefreshTimerInterval() {
    interval_->ShowInterval(db_);
}

// Rebuilds the value columns from the current BSS list, with column 0 kept for the row names set
// in the constructor.
void CWiFi_BSSInfoPage::Refresh() {
    if (!db_)
        return;
    std::vector<std::vector<std::string>> columns;
    {
        // The texts are made while the list is locked, so they come from one state of it and no
        // reference into the list is used afterwards.
        ALockGuard guard(db_->lock);
        for (size_t d = 0; d < db_->bssList.size(); ++d) {
            std::vector<std::string> cells;
            for (int r = 0; r < kWiFiBssRows; ++r)
                cells.push_back(WiFiBssCellText(db_->bssList[d], static_cast<int>(d), r));
            columns.push_back(std::move(cells));
        }
    }
    // At least one value column stays: an empty list gives k = 1 and two columns in all, the
    // second blank, while three entries give k = 3 and four columns.
    const int k = std::max<int>(static_cast<int>(columns.size()), 1);
    grid_->setColumnCount(k + 1);
    const int w = WiFiBssColumnWidth(grid_->viewport()->width(), static_cast<int>(columns.size()));
    grid_->setColumnWidth(0, kWiFiBssNameWidth);
    for (int c = 0; c < k; ++c) {
        grid_->setColumnWidth(c + 1, w);
        for (int r = 0; r < kWiFiBssRows; ++r) {
            // The empty string is used just when the list is empty, to wipe what an earlier
            // refresh left in the one remaining column.
            const std::string text = c < static_cast<int>(columns.size()) ? columns[static_cast<size_t>(c)][static_cast<size_t>(r)] : "";
            QTableWidgetItem* item = grid_->item(r, c + 1);
            // Columns added by a growing list have no items yet. Existing ones are reused, and
            // those of removed columns went with the column count.
            if (!item) {
                item = new QTableWidgetItem;
                grid_->setItem(r, c + 1, item);
            }
            item->setText(WiFiQ(text));
        }
    }
    // Has to come after the texts and widths are set, because wrapped text decides the row
    // heights.
    grid_->resizeRowsToContents();
}

// ------------------------------------------------------------ statistics

WiFiStatPage::WiFiStatPage(WiFiEngineerDB* db, Fields fields, bool grids, QWidget* parent)
    : WiFiPage(parent), db_(db), fields_(std::move(fields)) {
    auto* page = new QGridLayout(this);
    std::map<std::string, QGridLayout*> boxes;
    std::vector<std::string> order;
    // The labels, groups and grid shapes are read from a database made on the spot, so the layout
    // needs neither the real one nor its lock, and a null db is accepted. Values appear with the
    // first Refresh.
    WiFiEngineerDB empty;
    for (const WiFiStatField& f : fields_(empty)) {
        if (!boxes.count(f.group)) {
            auto* box = new QGroupBox(WiFiQ(f.group), this);
            boxes[f.group] = new QGridLayout(box);
            const int n = static_cast<int>(order.size());
            // Groups fill the page three to a row in order of first appearance: the fifth has n =
            // 4 and goes to row 1, column 1.
            page->addWidget(box, n / 3, n % 3);
            order.push_back(f.group);
        }
        QGridLayout* grid = boxes[f.group];
        // Each field adds two items, a label and an edit, so half the item count is the next free
        // row: with two fields present the count is 4 and the third goes to row 2.
        const int at = grid->count() / 2;
        grid->addWidget(new QLabel(WiFiQ(f.label)), at, 0);
        auto* edit = WiFiReadOutEdit(nullptr, QStringLiteral("0"), 90);
        grid->addWidget(edit, at, 1);
        // The position in this list is what Refresh relies on, so the field function must return
        // the same fields in the same order for every database.
        edits_.emplace_back(f.label, edit);
    }
    if (!grids)
        return;
    auto* box = new QGroupBox(QStringLiteral("wndrv_test_rx_status_struct"), this);
    auto* row = new QHBoxLayout(box);
    for (const WiFiStatGrid& g : WiFiRxGrids(empty)) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(WiFiQ(g.label), box));
        // Column headers, where a grid has them, are ordinary cells in row 0 and push the data
        // down by one. Refresh uses the same shift.
        const int fixedRow = g.columnHeaders.empty() ? 0 : 1;
        auto* table = new QTableWidget(static_cast<int>(g.rowNames.size()) + fixedRow,
                                       static_cast<int>(g.cells.front().size()) + 1, box);
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        for (size_t c = 0; c < g.columnHeaders.size(); ++c)
            table->setItem(0, static_cast<int>(c) + 1, new QTableWidgetItem(WiFiQ(g.columnHeaders[c])));
        for (size_t r = 0; r < g.rowNames.size(); ++r)
            table->setItem(static_cast<int>(r) + fixedRow, 0, new QTableWidgetItem(WiFiQ(g.rowNames[r])));
        column->addWidget(table);
        row->addLayout(column);
        grids_.push_back(table);
    }
    // Placed in the row after the last group and stretched over all three columns.
    page->addWidget(box, page->rowCount(), 0, 1, 3);
}

// Compares labels exactly and returns the first match, so where two groups use the same label the
// later field can't be reached this way.
QLineEdit* WiFiStatPage::Field(const std::string& label) const {
    for (const auto& [name, edit] : edits_)
        if (name == label)
            return edit;
    return nullptr;
}

void WiFiStatPage::Refresh() {
    if (!db_)
        return;
    std::vector<WiFiStatField> fields;
    std::vector<WiFiStatGrid> grids;
    {
        // Fields and grids are read under one lock, so the numbers on the page belong to the same
        // moment. Pages built without grids skip that work.
        ALockGuard guard(db_->lock);
        fields = fields_(*db_);
        if (!grids_.empty())
            grids = WiFiRxGrids(*db_);
    }
    // Values are matched to edits by position, not by label; the shorter of the two lists ends the
    // loop.
    for (size_t i = 0; i < fields.size() && i < edits_.size(); ++i)
        edits_[i].second->setText(WiFiQ(fields[i].text));
    for (size_t g = 0; g < grids.size() && g < grids_.size(); ++g) {
        const int fixedRow = grids[g].columnHeaders.empty() ? 0 : 1;
        for (size_t r = 0; r < grids[g].cells.size(); ++r)
            for (size_t c = 0; c < grids[g].cells[r].size(); ++c) {
                const int row = static_cast<int>(r) + fixedRow, col = static_cast<int>(c) + 1;
                QTableWidgetItem* item = grids_[g]->item(row, col);
                // The constructor makes items for headers and names only, so a data cell gets its
                // item the first time it is filled.
                if (!item) {
                    item = new QTableWidgetItem;
                    grids_[g]->setItem(row, col, item);
                }
                item->setText(WiFiQ(grids[g].cells[r][c]));
            }
    }
}

// Built without tables, so Grid throws for whatever index it is given on this page.
CWiFi_StatisticSUPCPage::CWiFi_StatisticSUPCPage(WiFiEngineerDB* db, QWidget* parent)
    : WiFiStatPage(db, WiFiSupcFields, false, parent) {}

CWiFi_StatisticRxPage::CWiFi_StatisticRxPage(WiFiEngineerDB* db, QWidget* parent)
    : WiFiStatPage(db, WiFiRxFields, true, parent) {}
