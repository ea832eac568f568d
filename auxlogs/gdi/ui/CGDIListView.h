#pragma once
// The left-hand pane of the GDI snapshot window: a virtual list over the
// snapshot rows (one per report: frame number, time stamp, status text),
// fetched when painted. Selecting a row shows the snapshot and sends the
// row's synchronisation; a synchronisation received selects the row of its
// record index or of its PC time without sending one back.
#include <QTableView>

#include <functional>
#include <vector>

#include "GdiSnapshotRows.h"

class GdiListModel;

class CGDIListView : public QTableView {
public:
    // widths: the program's column-width list of this view (filled with the
    // defaults when it holds fewer than three entries, kept as the user
    // drags the column edges).
    CGDIListView(GdiSnapshotRows& rows, std::vector<int>& widths, QWidget* parent = nullptr);
    ~CGDIListView() override;

    // The item count becomes rows (the rows kept are not fetched again
    // unless repainted).
    void SetItemCount(int64_t rows);
    int64_t ItemCount() const;
    // Selects and focuses the row, centred unless already visible; false
    // for a row outside the list.
    bool SelectAndCenter(int64_t row);
    // The first selected row, -1 when none.
    int64_t SelectedRow() const;

    // The synchronisation received: the row of a record index, else the row
    // of a PC time refined by a time stamp (-1: none).
    void SyncToRecord(int64_t record);
    void SyncToPcTime(FileTime pcTime, int64_t timeStamp);
    bool Synchronising() const { return syncing_; }

    // A selected row is to be shown (the layer view's ShowSnapshot).
    std::function<void(int64_t row)> onShow;
    // A row selected here (not by a synchronisation): its report to send.
    std::function<void(const GdiSnapshotRow& report)> onSendSync;
    // The pane's new width, kept for the next frame.
    std::function<void(int width)> onWidth;

    // The row's texts as drawn ("" for a row whose report cannot be fetched).
    QString Text(int64_t row, int column) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnCurrentChanged();
    void SelectBySync(int64_t row);

    GdiSnapshotRows& rows_;
    std::vector<int>& widths_;
    GdiListModel* model_;
    bool syncing_ = false;
};
