/*
 * Connects the list text search to a Qt item view by giving it a target that reads and sets the
 * view's selection. The public function first brings the call to the list's thread, then Search
 * creates the target and starts the search of ListTextSearch.h on it. The target finds rows
 * through the caller's hook, or by its own prefix match when there is none.
 */
#include "FindListCtrlItem.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <memory>

#include "CommonDialog.h"
#include "CommonUiHelpers.h"

namespace {

// A Qt list as the search's target. The answer of a find that ends later
// holds it, and it holds the list only weakly: a list closed meanwhile
// takes no selection.
class QtListFindTarget : public ListFindTarget, public std::enable_shared_from_this<QtListFindTarget> {
public:
    QtListFindTarget(QAbstractItemView* list, ListFindHooks hooks) : list_(list), hooks_(std::move(hooks)) {}

    int64_t FirstSelectedRow() const override {
        // The helper's position is one more than the row: 1 becomes row 0, and 0 becomes -1, the
        // value also given for a list that is gone.
        return list_ ? ListCtrlGetFirstSelectedItemPosition(list_) - 1 : -1;
    }
    void KeepOnlySelected(int64_t row) override {
        QItemSelectionModel* selection = list_ ? list_->selectionModel() : nullptr;
        if (!selection || row < 0 || row >= list_->model()->rowCount())
            return;
        const QModelIndex index = list_->model()->index(static_cast<int>(row), 0);
        if (selection->selectedRows().size() == 1 && selection->isRowSelected(index.row(), QModelIndex()))
            return; // already alone
        // Moves the current index and replaces the selection in one step; Rows extends it to all
        // columns.
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    void SelectAndCenter(int64_t row) override {
        // A row the list no longer has (it shrank meanwhile) leaves the
        // selection as it is.
        if (list_ && list_->model() && row >= 0 && row < list_->model()->rowCount())
            ListCtrlSelectAndCenter(list_, static_cast<int>(row));
    }
    void ShowMessage(const std::string& text) override {
        if (hooks_.show)
            hooks_.show(text);
        else
            ShowDialogMessage(text);
    }
    void FindItem(const ListFindStart& start, const std::string& text, ListFindAnswer answer) override {
        if (hooks_.find) {
            // The answer keeps this target until it is given (or dropped).
            hooks_.find(start, text, [self = shared_from_this(), answer = std::move(answer)](int64_t row) {
                answer(row);
            });
            return;
        }
        answer(PrefixMatch(start, QString::fromStdString(text)));
    }

private:
    // Searches from the start row down to the last. With "Alpha", "Beta", "Alps" and the text
    // "al", a search from row 1 gives row 2. An empty text matches the first row searched.
    int64_t PrefixMatch(const ListFindStart& start, const QString& text) const {
        QAbstractItemModel* model = list_ ? list_->model() : nullptr;
        if (!model)
            return kListFindNotFound;
        const int rows = model->rowCount();
        for (int64_t row = FirstRowToSearch(start); row < rows; ++row) {
            if (model->index(static_cast<int>(row), 0).data(Qt::DisplayRole).toString().startsWith(
                    text, Qt::CaseInsensitive))
                return row;
        }
        return kListFindNotFound;
    }

    QPointer<QAbstractItemView> list_;
    ListFindHooks hooks_;
};

void Search(QAbstractItemView* list, const std::string& text, int includeCurrent, int32_t* done,
            ListFindHooks hooks) {
    // Must be owned by a shared_ptr, because FindItem calls shared_from_this. This pointer ends
    // with the function, so a later answer relies on its own copy.
    auto target = std::make_shared<QtListFindTarget>(list, std::move(hooks));
    FindListCtrlItem(*target, text, includeCurrent, done);
}

} // namespace

int FindListCtrlItem(QAbstractItemView* list, const std::string& text, int includeCurrent, int32_t* done,
                     ListFindHooks hooks) {
    // A null list goes straight to Search, where the target acts as a list without rows.
    if (list && QThread::currentThread() != list->thread()) {
        QPointer<QAbstractItemView> guarded(list);
        // text and hooks are taken into the lambda, as the caller's string may be gone when it
        // runs; done stays a plain pointer to the caller's variable.
        QMetaObject::invokeMethod(
            list,
            [guarded, text, includeCurrent, done, hooks = std::move(hooks)]() mutable {
                Search(guarded.data(), text, includeCurrent, done, std::move(hooks));
            },
            Qt::QueuedConnection);
        // Returned before the search has run, so it says nothing about the outcome; done does.
        return 0;
    }
    Search(list, text, includeCurrent, done, std::move(hooks));
    return 0;
}
