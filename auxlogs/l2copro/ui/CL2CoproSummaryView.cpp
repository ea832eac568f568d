/*
 * Shows records as table rows without holding them all: the model knows just a row count, and each
 * cell is worked out when Qt asks for it. A row is mapped to a record number through the view id's
 * list, then the record comes from the row cache or the reader. Showing a row hands its record to
 * the frame and sends a sync token, while an incoming token is turned into a row and selected. One
 * flag covers both directions, so a token being applied or sent does not start another. The
 * raw-data commands work on the selected rows' payloads.
 */
#include "CL2CoproSummaryView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>

#include <cerrno>
#include <cstdio>

#include "CGotoDlg.h"
#include "CommonHelpers.h"
#include "CommonUiHelpers.h"
#include "ControlChooser.h"
#include "L2CoproLogReader.h"
#include "L2CoproRowColors.h"
#include "L2CoproViewHost.h"
#include "ViewIndexMaps.h"

namespace {
constexpr int kL2CoproColumns = 6;
const char* const kL2CoproTitles[kL2CoproColumns] = {"Index", "TypeID", "Time", "Local Time", "Pkt Length",
                                                     "Description"};
const int kL2CoproWidths[kL2CoproColumns] = {80, 80, 100, 150, 100, 500};
constexpr uint32_t kL2CoproErrorColor = 255; // red, as 0x00BBGGRR
constexpr uint32_t kL2CoproWhite = 0xFFFFFF;

// The lowest byte is red and the third is blue, so 0x800000 becomes QColor(0, 0, 128).
QColor L2CoproColorOfRef(uint32_t ref) {
    return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                  static_cast<int>((ref >> 16) & 0xFF));
}
} // namespace

// Holds a row count and no records; text and colours are fetched through the view on every
// request. It keeps references to the view and the host, so both must outlive it.
class L2CoproListModel : public QAbstractTableModel {
public:
    L2CoproListModel(CL2CoproSummaryView& view, L2CoproViewHost& host) : view_(view), host_(host) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // A valid parent means Qt asks for children of a cell. A flat table has none, hence 0.
        return parent.isValid() ? 0 : static_cast<int>(rows_);
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : kL2CoproColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return view_.CellText(index.row(), index.column());
        if (role == Qt::BackgroundRole || role == Qt::ForegroundRole) {
            // The colour depends on the row's record alone, so all six columns look the same. For
            // a row without a readable record the text is black and the background is left to the
            // view.
            L2CoproRecord record;
            if (!view_.RecordOfRow(index.row(), record))
                return role == Qt::ForegroundRole ? QVariant(QColor(Qt::black)) : QVariant();
            const uint32_t ref = BackgroundOf(record.frameType);
            return L2CoproColorOfRef(role == Qt::BackgroundRole ? ref : L2CoproTextColorOn(ref));
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kL2CoproColumns)
            return QString(kL2CoproTitles[section]);
        return {};
    }
    // The row's background: red for the error types, the program's colour
    // of the type, else white.
    uint32_t BackgroundOf(uint8_t frameType) const {
        uint32_t ref = kL2CoproWhite;
        if (frameType >= 0xE0 && frameType <= 0xEF)
            return kL2CoproErrorColor;
        // Type 0 is never looked up. After a failed lookup the colour is set to white again, since
        // the host received it by reference and may have changed it.
        if (frameType != 0 && !host_.TypeColor(frameType, ref))
            ref = kL2CoproWhite;
        return ref;
    }
    void SetRows(int64_t rows) {
        // The reset makes the view drop its selection and current row. Qt counts rows in int, so
        // the count is held between 0 and INT32_MAX.
        beginResetModel();
        rows_ = std::min<int64_t>(std::max<int64_t>(rows, 0), INT32_MAX);
        endResetModel();
    }
    int64_t Rows() const { return rows_; }

private:
    CL2CoproSummaryView& view_;
    L2CoproViewHost& host_;
    int64_t rows_ = 0;
};

CL2CoproSummaryView::CL2CoproSummaryView(L2CoproLogReader* reader, ViewIndexMap& lists, L2CoproViewHost& host,
                                         QWidget* parent)
    : QTableView(parent), reader_(reader), lists_(lists), host_(host) {
    model_ = new L2CoproListModel(*this, host_);
    model_->setParent(this);
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setShowGrid(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    for (int c = 0; c < kL2CoproColumns; ++c)
        setColumnWidth(c, kL2CoproWidths[c]);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // These handlers belong to the selection model that setModel created above. A later setModel
    // would bring a new one without them, so the connections must follow it.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { OnCurrentChanged(current); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnSelectionChanged(); });
    resize(100, 200);
}

CL2CoproSummaryView::~CL2CoproSummaryView() = default;

int64_t CL2CoproSummaryView::RowCount() const {
    return model_->Rows();
}

void CL2CoproSummaryView::SetRowCount(int64_t rows) {
    model_->SetRows(rows);
    // The model reset drops the selection model's connection target rows only.
}

// Cached records are found by row number, and SetRowCount leaves them in place. When rows come to
// stand for other records, this has to be called too, or the old records would still be drawn.
void CL2CoproSummaryView::ClearCache() {
    cache_.Clear();
}

int64_t CL2CoproSummaryView::RowToRecord(int64_t row) const {
    return lists_.RowToRecord(viewId_, row);
}

bool CL2CoproSummaryView::RecordOfRow(int64_t row, L2CoproRecord& out) const {
    if (const L2CoproRecord* cached = cache_.Find(row)) {
        out = *cached;
        return true;
    }
    const int64_t record = RowToRecord(row);
    // A negative record number means that the row has no record. A record read here is not put
    // into the cache; HintRows is what fills it.
    return record >= 0 && reader_ && reader_->ReadRecord(static_cast<int>(record), out);
}

QString CL2CoproSummaryView::CellText(int64_t row, int column) const {
    // The Index column shows the record number, which differs from the row in a result view.
    const int64_t number = RowToRecord(row);
    L2CoproRecord record;
    if (number < 0 || !RecordOfRow(row, record))
        return {};
    char text[64];
    switch (column) {
    case 0:
        std::snprintf(text, sizeof text, "%d", static_cast<int>(number));
        return text;
    case 1:
        // The width of 2 pads with a space, not a zero: type 2 reads "0x 2" and type 0xE3 reads
        // "0xE3".
        std::snprintf(text, sizeof text, "0x%2X", record.frameType);
        return text;
    case 2:
        std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(record.targetTime));
        return text;
    case 3: {
        std::string time;
        FileTimeToText(record.localTime, time, true);
        return QString::fromStdString(time);
    }
    case 4:
        std::snprintf(text, sizeof text, "%d", record.length);
        return text;
    case 5:
        return QString::fromStdString(record.description);
    default:
        return {};
    }
}

void CL2CoproSummaryView::HintRows(int64_t from, int64_t to) {
    if (!reader_)
        return;
    cache_.Hint(from, to, [this](int64_t row) { return RowToRecord(row); }, *reader_);
}

void CL2CoproSummaryView::paintEvent(QPaintEvent* event) {
    const int rows = static_cast<int>(RowCount());
    if (rows > 0) {
        int first = rowAt(0);
        int last = rowAt(viewport()->height() - 1);
        if (first < 0)
            first = 0;
        // rowAt gives -1 where there is no row, as below the end of a short list: with 10 rows in
        // a taller viewport, last becomes 9.
        if (last < 0)
            last = rows - 1;
        // The hint has to come before the base class paints, because painting asks for the text
        // and colours of each visible cell, and every request looks up the row's record.
        HintRows(first, last);
    }
    QTableView::paintEvent(event);
}

int64_t CL2CoproSummaryView::SelectedRow() const {
    // The position counts from 1, so a position of 0 yields row -1.
    return ListCtrlGetFirstSelectedItemPosition(this) - 1;
}

void CL2CoproSummaryView::SelectAndCenter(int64_t row) {
    if (row < 0 || row >= RowCount())
        return;
    ListCtrlSelectAndCenter(this, static_cast<int>(row));
}

void CL2CoproSummaryView::OnCurrentChanged(const QModelIndex& current) {
    if (!current.isValid())
        return;
    if (selectionModel()->selectedRows().isEmpty()) {
        // A click makes its row current before it selects it: the
        // selection that follows shows the row.
        showPending_ = true;
        return;
    }
    ShowRow(current.row());
}

void CL2CoproSummaryView::OnSelectionChanged() {
    const QModelIndex current = currentIndex();
    // Acts only for a row whose showing was put off in OnCurrentChanged. Other selection changes,
    // such as adding rows to the selection, show nothing and send nothing.
    if (showPending_ && current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex()))
        ShowRow(current.row());
}

void CL2CoproSummaryView::ShowRow(int row) {
    // Cleared before the callbacks run, so a selection change they cause does not show the row a
    // second time.
    showPending_ = false;
    const int64_t record = RowToRecord(row);
    if (record < 0)
        return;
    if (onShowRecord)
        onShowRecord(record);
    // When the row was selected by an incoming token, the frame has still been given the record
    // above, but SendSync returns at once because syncing_ is set.
    SendSync(record);
}

void CL2CoproSummaryView::SendSync(int64_t record) {
    if (syncing_ || !reader_)
        return;
    L2CoproRecord data;
    if (!reader_->ReadRecord(static_cast<int>(record), data))
        return;
    // Set before the host is called, since the host may offer the token back to this list before
    // its call returns. SyncBySyncToken then ignores it, and the row the user chose stays.
    syncing_ = true;
    SyncToken_Struct token;
    token.Insert(SyncToken_Struct::kL2CoproRecord, static_cast<uint32_t>(record));
    token.Insert(SyncToken_Struct::kTargetTime, data.targetTime);
    token.Insert(SyncToken_Struct::kLocalTime, data.localTime);
    host_.SendSync(token);
    syncing_ = false;
}

void CL2CoproSummaryView::SyncBySyncToken(const SyncToken_Struct& token) {
    if (syncing_)
        return;
    syncing_ = true;
    L2CoproSyncRequest request;
    uint32_t low = 0;
    uint32_t high = 0;
    if (token.GetItem(SyncToken_Struct::kL2CoproRecord, low, high)) {
        request.hasRecord = true;
        request.record = low;
    }
    if (token.GetItem(SyncToken_Struct::kLocalTime, low, high)) {
        request.hasLocalTime = true;
        // The local time needs both halves: high 1 and low 2 make 0x100000002. Record number and
        // target time use the low half alone.
        request.localTime = (static_cast<uint64_t>(high) << 32) | low;
    }
    if (token.GetItem(SyncToken_Struct::kTargetTime, low, high)) {
        request.hasTargetTime = true;
        request.targetTime = low;
    }
    // The row search gets its data through these callbacks, which capture this and are used only
    // during the call below. A false result tells it that the row's record could not be had.
    L2CoproRowTimes rows;
    rows.rowToRecord = [this](int64_t row) { return RowToRecord(row); };
    rows.localTimeOf = [this](int64_t row, uint64_t& time) {
        L2CoproRecord record;
        if (!RecordOfRow(row, record))
            return false;
        time = record.localTime;
        return true;
    };
    rows.targetTimeOf = [this](int64_t row, uint32_t& time) {
        L2CoproRecord record;
        if (!RecordOfRow(row, record))
            return false;
        time = record.targetTime;
        return true;
    };
    const int64_t row = L2CoproSyncRow(request, RowCount(), rows);
    if (row >= 0)
        SelectAndCenter(row);
    // Released only after the selection, so that the row shown by it sends no token in reply.
    syncing_ = false;
}

std::vector<std::vector<uint8_t>> CL2CoproSummaryView::SelectedPayloads() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // selectedRows gives no promise of list order, so the rows are sorted to write payloads from
    // top to bottom.
    std::sort(rows.begin(), rows.end());
    std::vector<std::vector<uint8_t>> payloads;
    for (int row : rows) {
        const int64_t record = RowToRecord(row);
        std::vector<uint8_t> bytes;
        int size = 0;
        if (record < 0 || !reader_ || !reader_->GetRecordData(static_cast<int>(record), bytes, size, false))
            continue;
        // The payload is cut to the reported size, kept between 0 and the buffer's length: for a
        // 100-byte buffer, 6 gives 6, -1 gives 0 and 200 gives 100.
        bytes.resize(static_cast<size_t>(std::max(0, std::min<int>(size, static_cast<int>(bytes.size())))));
        payloads.push_back(std::move(bytes));
    }
    return payloads;
}

void CL2CoproSummaryView::SaveRawData(bool binary) {
    if (selectionModel()->selectedRows().isEmpty())
        return;
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(binary ? QStringList{"Binary file (*.bin)", "All files (*.*)"}
                                 : QStringList{"Text file (*.txt)", "All files (*.*)"});
    dialog.setDefaultSuffix(binary ? "bin" : "txt");
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const std::string path = dialog.selectedFiles().front().toStdString();
    // Opened in binary mode for text as well, so the bytes are written as they are and line ends
    // come out the same on every platform.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        char text[1200];
        std::snprintf(text, sizeof text, kCreateFailedFormat, path.c_str(), errno);
        host_.ShowMessage(text);
        return;
    }
    // The payloads are gathered after the dialog has closed. Rows whose data cannot be read are
    // left out without a message.
    for (const std::vector<uint8_t>& payload : SelectedPayloads()) {
        if (binary) {
            std::fwrite(payload.data(), 1, payload.size(), file);
            continue;
        }
        // Text files end their lines with CR LF.
        std::string text;
        for (char c : L2CoproRawText(payload.data(), payload.size())) {
            if (c == '\n')
                text += '\r';
            text += c;
        }
        std::fwrite(text.data(), 1, text.size(), file);
    }
    std::fclose(file);
}

void CL2CoproSummaryView::CopyRawText() {
    // The menu entry is greyed without a selection, but this can also be called directly, so the
    // case is answered here with a message.
    if (selectionModel()->selectedRows().isEmpty()) {
        host_.ShowMessage(kNothingSelectedText);
        return;
    }
    std::string text;
    for (const std::vector<uint8_t>& payload : SelectedPayloads())
        text += L2CoproRawText(payload.data(), payload.size());
    QApplication::clipboard()->setText(QString::fromStdString(text));
}

void CL2CoproSummaryView::GoTo() {
    CGotoDlg dialog(this);
    dialog.SetRange(reader_ ? reader_->GetRecordCount() : 0, true);
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
        return;
    // The selection is dropped before SelectAndCenter checks the range, so a value without a row
    // leaves nothing selected.
    clearSelection();
    SelectAndCenter(dialog.Value());
}

QMenu* CL2CoproSummaryView::MakeContextMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::number(kMenuId));
    // Taken once, when the menu is built. A menu kept while the selection changes would not follow
    // it.
    const bool selected = !selectionModel()->selectedRows().isEmpty();
    QMenu* save = menu->addMenu("Save Message Raw Data");
    QAction* text = save->addAction("Save to Text...", this, [this] { SaveRawData(false); });
    text->setObjectName(QString::number(kCmdSaveText));
    QAction* binary = save->addAction("Save to Binary...", this, [this] { SaveRawData(true); });
    binary->setObjectName(QString::number(kCmdSaveBinary));
    QMenu* copy = menu->addMenu("Copy Message Raw Data");
    QAction* copyText = copy->addAction("Copy to Text...", this, [this] { CopyRawText(); });
    copyText->setObjectName(QString::number(kCmdCopyText));
    for (QAction* action : {text, binary, copyText})
        action->setEnabled(selected);
    return menu;
}

void CL2CoproSummaryView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = MakeContextMenu();
    // popup returns while the menu is still open, so the menu must delete itself on closing.
    // Otherwise each right click would leave one more child on the list.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
