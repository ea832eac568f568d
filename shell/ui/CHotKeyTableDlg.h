#pragma once
// The "Keyboard Map" dialog (Help command 40216): every keyboard shortcut of
// the program in one read-only table of fixed text, four columns ("View",
// "Command", "Keys", "Description") and 41 rows. Clicking selects a whole
// row, one at a time; the selection stays visible when the table loses the
// focus. Nothing is stored.
#include "CommonDialog.h"

#include <array>
#include <vector>

class QTableWidget;

class CHotKeyTableDlg : public CommonDialog {
public:
    static constexpr int kListId = 1140;

    explicit CHotKeyTableDlg(QWidget* parent = nullptr);
    ~CHotKeyTableDlg() override;

    QTableWidget* List() const { return list_; }

    // The table's rows in order: view, command, keys, description.
    using Row = std::array<const char*, 4>;
    static const std::vector<Row>& Rows();

private:
    QTableWidget* list_ = nullptr;
};
