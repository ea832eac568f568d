#pragma once
// A list box of names the user renames with F2: Enter and Delete go to the
// parent as well, F2 calls the rename callback, and every row's tool tip says
// "Press F2 to rename it.". It keeps the width of its widest row as the
// horizontal extent.
#include <QListWidget>

#include <functional>
#include <string>

class CEditListBox : public QListWidget {
public:
    static constexpr const char* kToolTip = "Press F2 to rename it.";

    explicit CEditListBox(QWidget* parent = nullptr);

    // Appends the text; the extent grows to the text's width when that is
    // larger. Returns the row.
    int AddString(const std::string& text);
    // Removes the row and measures the extent again; the remaining row count,
    // or -1 for a row outside the list.
    int DeleteString(int row);
    int HorizontalExtent() const { return extent_; }
    // F2 on the list.
    void SetRenameCallback(std::function<void()> callback) { rename_ = std::move(callback); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    int TextExtent(const QString& text) const;

    int extent_ = 0;
    std::function<void()> rename_;
};
