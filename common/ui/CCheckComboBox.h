#pragma once
// A drop-down list whose rows can each be checked (the layer-1 validation
// dialog's parameters that take a set of values). A click on a row of the open
// list toggles its check and leaves the list open; Space toggles the current
// row. When the list closes (Escape, Return, a click outside), the first
// checked row becomes the current one; with none checked, row 0 is checked
// and made current.
#include <QComboBox>

#include <functional>

class CCheckComboBox : public QComboBox {
public:
    explicit CCheckComboBox(QWidget* parent = nullptr);

    // 1 when the row is checked; 0 for a row without a check state.
    int GetCheck(int row) const;
    // Sets the row's check; 1, or -1 for a row outside the list.
    int SetCheck(int row, int checked);
    // A value the owner attaches to the row; 0 for a row without one.
    int GetItemValue(int row) const;
    int SetItemValue(int row, int value);
    // Called for every check the user toggles, with the row (the selection
    // change the owner hears of).
    void SetSelChangeCallback(std::function<void(int row)> callback) { selChange_ = std::move(callback); }

    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Toggle(int row);
    void CloseUp();

    std::function<void(int row)> selChange_;
};
