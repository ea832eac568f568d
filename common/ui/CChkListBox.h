#pragma once
// A list box whose rows carry a check box and, optionally, a colour swatch
// (the find and option dialogs, the history page). A click in the check
// column toggles the row; with colour picking on, a click on a swatch lets
// the user choose the row's colour.
#include <QListWidget>

#include <functional>
#include <optional>
#include <string>

#include "SettingsTypes.h" // ColorRef

// The state of one row: a value of the owner's, the check and the swatch
// colour (0xFFFFFF: no swatch).
struct ChkListRecord {
    int value = 0;
    int checked = 0;
    ColorRef color = 0xFFFFFF;
    bool operator==(const ChkListRecord&) const = default;
};

class CChkListBox : public QListWidget {
public:
    explicit CChkListBox(QWidget* parent = nullptr);

    // Appends a row with its record (a row without one shows no box or swatch
    // and ignores clicks). Returns the row.
    int AddItem(const std::string& text, std::optional<ChkListRecord> record = ChkListRecord{});
    std::optional<ChkListRecord> GetRecord(int row) const;
    void SetRecord(int row, const ChkListRecord& record);
    // The checked field; 0 for a row without record.
    int GetCheck(int row) const;
    // Drops every row's record.
    void DeleteAllItemData();

    // Whether a click on a swatch opens the colour chooser (off at construction).
    void SetColorPick(bool on) { colorPick_ = on; }
    bool ColorPick() const { return colorPick_; }
    // Whether rows show check boxes (on at construction).
    void SetCheckBoxes(bool on);
    bool CheckBoxes() const { return checkBoxes_; }
    // Called when the user toggles a row, with the row and its new check (0 or 1).
    void SetToggleCallback(std::function<void(int row, int checked)> callback) {
        toggled_ = std::move(callback);
    }

    // The rows' fixed height, the check column (x from 3 to the row height + 1)
    // and the swatch of a row, in viewport coordinates.
    int RowHeight() const;
    QRect SwatchRect(int row) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int RowAt(int y) const;

    bool colorPick_ = false;
    bool checkBoxes_ = true;
    std::function<void(int, int)> toggled_;
};
