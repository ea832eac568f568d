#include "FindListCtrlItem.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QPointer>
#include <QThread>

#include "CommonDialog.h"
#include "CommonUiHelpers.h"

namespace {

void Search(QAbstractItemView* list, const QString& text, int includeCurrent) {
    QAbstractItemModel* model = list ? list->model() : nullptr;
    QItemSelectionModel* selection = list ? list->selectionModel() : nullptr;
    if (!model || !selection) {
        ShowDialogMessage("Search string not found.");
        return;
    }
    const int rows = model->rowCount();
    QModelIndexList selected = selection->selectedRows();
    std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    int current = 0;
    int start = 0;
    if (selected.isEmpty()) {
        if (rows > 0) {
            const QModelIndex first = model->index(0, 0);
            selection->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        start = includeCurrent ? 0 : 1;
    } else {
        current = selected.front().row();
        if (selected.size() > 1) {
            selection->select(selected.front(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        start = includeCurrent ? current : current + 1;
    }
    int found = -1;
    for (int row = start; row < rows && found < 0; ++row) {
        if (model->index(row, 0).data(Qt::DisplayRole).toString().startsWith(text, Qt::CaseInsensitive))
            found = row;
    }
    if (found < 0) {
        ShowDialogMessage("Search string not found.");
        return;
    }
    ListCtrlSelectAndCenter(list, found);
}

} // namespace

int FindListCtrlItem(QAbstractItemView* list, const std::string& text, int includeCurrent, int32_t* done) {
    const QString wanted = QString::fromStdString(text);
    if (list && QThread::currentThread() != list->thread()) {
        QPointer<QAbstractItemView> guarded(list);
        QMetaObject::invokeMethod(
            list,
            [guarded, wanted, includeCurrent, done] {
                Search(guarded.data(), wanted, includeCurrent);
                if (done)
                    *done = 1;
            },
            Qt::QueuedConnection);
        return 0;
    }
    Search(list, wanted, includeCurrent);
    if (done)
        *done = 1;
    return 0;
}
