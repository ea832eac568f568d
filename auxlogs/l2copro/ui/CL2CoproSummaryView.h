#pragma once
// The record list of a layer-2 coprocessor frame: a virtual list over the
// rows of its view id (row n shows record n in the file view, the n-th
// record found in a result view). Before it paints, the visible rows are
// hinted to its row cache; rows past the cache are read when drawn. Rows of
// error records (types 0xE0-0xEF) are red, time stamps white, other types
// take the program's colour of their type.
#include <QTableView>

#include <cstdint>
#include <functional>
#include <string>

#include "L2CoproSearch.h"
#include "SyncToken_Struct.h"

class L2CoproLogReader;
class L2CoproListModel;
class L2CoproViewHost;
class QMenu;
class ViewIndexMap;

class CL2CoproSummaryView : public QTableView {
public:
    static constexpr int kMenuId = 311;
    static constexpr int kCmdSaveText = 40374;
    static constexpr int kCmdSaveBinary = 40375;
    static constexpr int kCmdCopyText = 40372;
    static constexpr int kCmdGoTo = 40102;
    static constexpr const char* kNothingSelectedText = "No items were selected.";
    static constexpr const char* kCreateFailedFormat = "Can't create file : %s. Error code: %d";

    CL2CoproSummaryView(L2CoproLogReader* reader, ViewIndexMap& lists, L2CoproViewHost& host,
                        QWidget* parent = nullptr);
    ~CL2CoproSummaryView() override;

    void SetViewId(int32_t viewId) { viewId_ = viewId; }
    int32_t ViewId() const { return viewId_; }
    int64_t RowCount() const;
    void SetRowCount(int64_t rows);
    void ClearCache();
    int64_t RowToRecord(int64_t row) const;
    // The record of a row: cached, else read; false when none.
    bool RecordOfRow(int64_t row, L2CoproRecord& out) const;
    QString CellText(int64_t row, int column) const;
    const L2CoproRowCache& Cache() const { return cache_; }
    // The rows visible now hinted to the cache (before a paint).
    void HintRows(int64_t from, int64_t to);

    int64_t SelectedRow() const;
    void SelectAndCenter(int64_t row);
    // The selected rows' payloads, in list order.
    std::vector<std::vector<uint8_t>> SelectedPayloads() const;
    void SaveRawData(bool binary);
    void CopyRawText();
    void GoTo();
    // The context menu (311) for the selection now.
    QMenu* MakeContextMenu();

    // Synchronisation: applied (ignored while this list sends one) and sent.
    void SyncBySyncToken(const SyncToken_Struct& token);
    bool Syncing() const { return syncing_; }

    // A row was selected: the frame shows its record.
    std::function<void(int64_t record)> onShowRecord;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnCurrentChanged(const QModelIndex& current);
    void OnSelectionChanged();
    // Shows the row's record in the frame and sends its token.
    void ShowRow(int row);
    void SendSync(int64_t record);

    L2CoproLogReader* reader_;
    ViewIndexMap& lists_;
    L2CoproViewHost& host_;
    L2CoproListModel* model_;
    L2CoproRowCache cache_;
    int32_t viewId_ = -1;
    bool syncing_ = false;
    // The current row changed while nothing was selected: shown once selected.
    bool showPending_ = false;
};
