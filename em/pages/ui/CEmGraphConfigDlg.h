#pragma once
// "Add/Remove Series": the item to add to or remove from an engineering-mode
// graph, with the marker shape and line style of an added item.
//
//   CEmGraphConfigDlg dlg(tdd, parent);
//   if (dlg.exec() == QDialog::Accepted) model.AddSeries(dlg.ItemId(), ...);
#include <QDialog>

class QButtonGroup;
class QComboBox;

class CEmGraphConfigDlg : public QDialog {
public:
    // tdd: the database is for TDD (the ADM pool and L2 rate items are
    // offered, the EcN0 and Squal items of ids 19 to 22 are not).
    explicit CEmGraphConfigDlg(bool tdd, QWidget* parent = nullptr);

    enum Action { kAdd = 0, kRemove = 1 };
    int Action() const;
    int Shape() const;     // EmGraphMarkerShape
    int LineStyle() const; // EmGraphLineStyle
    // The id of the item chosen on OK.
    int ItemId() const { return itemId_; }

    QComboBox* Items() const { return items_; }
    QButtonGroup* ActionGroup() const { return action_; }
    QButtonGroup* ShapeGroup() const { return shape_; }
    QButtonGroup* LineStyleGroup() const { return lineStyle_; }

    void accept() override;

private:
    QComboBox* items_;
    QButtonGroup* action_;
    QButtonGroup* lineStyle_;
    QButtonGroup* shape_;
    int itemId_ = 0;
};
