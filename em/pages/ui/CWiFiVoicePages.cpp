/*
 * Shows the voice events and packets of one session, with the cell texts left in the WiFi
 * database. Refresh hands the sheet's session to the model, counts the rows under the database
 * lock and announces the new count once the lock is released. The view then asks data() for the
 * cells it paints, and data() takes the lock itself. The combo's two callbacks keep comboOpen_ up
 * to date, which stops Refresh from refilling a list the user has open. A choice goes out through
 * setSession_ and comes back through the session_ pointer.
 */
#include "CWiFiVoicePages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "WiFiEngineerDB.h"

// ------------------------------------------------------------ list model

WiFiVoiceListModel::WiFiVoiceListModel(WiFiEngineerDB* db, WiFiVoiceKind kind, QObject* parent)
    : QAbstractTableModel(parent), db_(db), kind_(kind) {}

// Asks the database directly, so the result can differ from rowCount(), which keeps the count last
// given to SetRowCount.
int WiFiVoiceListModel::DatabaseRowCount() const {
    if (!db_)
        return 0;
    ALockGuard guard(db_->lock);
    return WiFiVoiceRowCount(*db_, kind_, session_);
}

void WiFiVoiceListModel::SetRowCount(int rows) {
    if (rows == rows_)
        return;
    if (rows > rows_) {
        // Going from 120 to 125 rows announces rows 120 to 124; the selection and scroll position
        // survive, which a reset would not allow.
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
        return;
    }
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

int WiFiVoiceListModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : rows_;
}

int WiFiVoiceListModel::columnCount(const QModelIndex& parent) const {
    // The width argument is 0 because the number of columns is all that is used here.
    return parent.isValid() ? 0 : static_cast<int>(WiFiVoiceColumns(kind_, 0).size());
}

QVariant WiFiVoiceListModel::data(const QModelIndex& index, int role) const {
    if (!db_ || !index.isValid())
        return {};
    if (role == Qt::DisplayRole) {
        ALockGuard guard(db_->lock);
        return QString::fromStdString(WiFiVoiceCellText(*db_, kind_, session_, index.row(), index.column()));
    }
    if (role == Qt::BackgroundRole) {
        std::string name;
        {
            // The name is copied under the lock; the colour is then worked out from the copy with
            // the lock released.
            ALockGuard guard(db_->lock);
            name = WiFiVoiceEventName(*db_, kind_, session_, index.row());
        }
        if (const auto colour = WiFiVoiceRowColor(name))
            return QColor(ChartRed(*colour), ChartGreen(*colour), ChartBlue(*colour));
        // An empty value leaves the row with the view's ordinary background.
        return {};
    }
    if (role == Qt::ForegroundRole)
        return QColor(Qt::black);
    return {};
}

QVariant WiFiVoiceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers and other roles, such as alignment, fall back to Qt's defaults.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const auto columns = WiFiVoiceColumns(kind_, 0);
    if (section < 0 || section >= static_cast<int>(columns.size()))
        return {};
    return QString::fromStdString(columns[static_cast<size_t>(section)].title);
}

// ------------------------------------------------------------ list

CWiFi_VoiceDriver_ListCtrl::CWiFi_VoiceDriver_ListCtrl(WiFiEngineerDB* db, WiFiVoiceKind kind, QWidget* parent)
    : QTableView(parent), kind_(kind), model_(new WiFiVoiceListModel(db, kind, this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height follows the font: a font 13 pixels high gives rows of 17.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
}

void CWiFi_VoiceDriver_ListCtrl::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // The widths are worked out anew from the viewport at each resize, so a column width dragged
    // by the user lasts until the next one.
    const auto columns = WiFiVoiceColumns(kind_, viewport()->width());
    for (size_t c = 0; c < columns.size(); ++c)
        setColumnWidth(static_cast<int>(c), std::max(columns[c].width, 20));
}

// ------------------------------------------------------------ combo

void WiFiSessionCombo::showPopup() {
    // Called before the list opens, so the page already holds back its refills when the entries
    // appear. An unset callback is skipped.
    if (droppedDown)
        droppedDown();
    QComboBox::showPopup();
}

void WiFiSessionCombo::hidePopup() {
    QComboBox::hidePopup();
    if (closedUp)
        closedUp();
}

// ------------------------------------------------------------ pages

WiFiVoiceListPage::WiFiVoiceListPage(WiFiEngineerDB* db, WiFiVoiceKind kind, const int32_t* session,
                                     std::function<void(int32_t)> setSession, QWidget* parent)
    : WiFiPage(parent), db_(db), kind_(kind), session_(session), setSession_(std::move(setSession)),
      combo_(new WiFiSessionCombo(this)), list_(new CWiFi_VoiceDriver_ListCtrl(db, kind, this)),
      top_(new QHBoxLayout) {
    auto* page = new QVBoxLayout(this);
    // The leading stretch pushes the label and combo to the right; the event page later inserts
    // its own controls in front of it.
    top_->addStretch();
    top_->addWidget(new QLabel(QStringLiteral("Session ID :"), this));
    combo_->setMinimumWidth(80);
    top_->addWidget(combo_);
    page->addLayout(top_);
    page->addWidget(list_, 1);
    combo_->droppedDown = [this] { OnSessionDropDown(); };
    combo_->closedUp = [this] { OnSessionCloseUp(); };
    // The chosen row is applied after the list closed up (hidePopup comes
    // first), so the choice is taken where the combo reports it.
    connect(combo_, &QComboBox::activated, this, &WiFiVoiceListPage::OnSessionChosen);
}

void WiFiVoiceListPage::OnSessionChosen(int index) {
    if (index < 0)
        return;
    bool ok = false;
    // The whole text must be a number, otherwise ok is false and the session stays as it is. The
    // page keeps no copy of the number: Refresh reads it through session_.
    const int32_t session = combo_->itemText(index).toInt(&ok);
    if (ok && setSession_)
        setSession_(session);
}

void WiFiVoiceListPage::Refresh() {
    if (!db_)
        return;
    // Without a session pointer the page shows session 0.
    const int32_t current = session_ ? *session_ : 0;
    std::vector<std::string> entries;
    int rows = 0;
    {
        // One lock covers the combo entries and the row count, so both describe the same state of
        // the database.
        ALockGuard guard(db_->lock);
        if (!comboOpen_)
            entries = WiFiSessionEntries(*db_, kind_ != WiFiVoiceKind::Events);
        list_->Model().SetSession(current);
        rows = WiFiVoiceRowCount(*db_, kind_, current);
    }
    if (!comboOpen_) {
        // Clearing and refilling shifts the current index; the blocker keeps those changes from
        // looking like new choices to listeners.
        QSignalBlocker block(combo_);
        combo_->clear();
        for (const std::string& e : entries)
            combo_->addItem(QString::fromStdString(e));
        // The match is on the exact text, so session 7 needs an entry "7". Without one findText
        // gives -1 and the combo shows no selection.
        combo_->setCurrentIndex(combo_->findText(QString::number(current)));
    }
    // Must stay outside the lock: the model's signals can make the view call data() at once, which
    // takes the same lock.
    list_->Model().SetRowCount(rows);
    // An unchanged or larger count does not mark the existing rows as changed, so this repaint
    // makes the visible cells get read again, for instance after a switch of session.
    list_->viewport()->update();
}

CWiFi_VoiceDriver_EventPage::CWiFi_VoiceDriver_EventPage(WiFiEngineerDB* db, const int32_t* session,
                                                         std::function<void(int32_t)> setSession, QWidget* parent)
    : WiFiVoiceListPage(db, WiFiVoiceKind::Events, session, std::move(setSession), parent),
      interval_(new WiFiIntervalEdit(this)) {
    // Positions 0 and 1 lie before the stretch, so the row reads: interval label, interval box,
    // stretch, session label, combo.
    top_->insertWidget(0, new QLabel(QStringLiteral("Interval of data timer (ms) :"), this));
    top_->insertWidget(1, interval_);
    // Refresh does not touch the interval box; a later change of the interval needs another call
    // of this method.
    RefreshTimerInterval();
}

void CWiFi_VoiceDriver_EventPage::RefreshTimerInterval() {
    interval_->ShowInterval(db_);
}
