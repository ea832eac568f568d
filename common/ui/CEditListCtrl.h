#pragma once
// A report list that hands Enter and Delete to its parent as well (the parent
// opens or removes the selected rows).
#include <QTableWidget>

class CEditListCtrl : public QTableWidget {
public:
    explicit CEditListCtrl(QWidget* parent = nullptr) : QTableWidget(parent) {}
    CEditListCtrl(int rows, int columns, QWidget* parent = nullptr) : QTableWidget(rows, columns, parent) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
