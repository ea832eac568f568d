#pragma once
// A report list whose rows carry a colour swatch before their text (the
// legend of the PS history page). A right click on selected rows lets the
// user recolour them.
#include <QTableWidget>

#include <string>

#include "SettingsTypes.h" // ColorRef

class CColorListCtrl : public QTableWidget {
public:
    explicit CColorListCtrl(QWidget* parent = nullptr);

    // Appends a row; value belongs to the owner. Returns the row.
    int AddRow(const std::string& text, int value, ColorRef color);
    ColorRef GetRowColor(int row) const; // 0 for a row outside the list
    void SetRowColor(int row, ColorRef color);
    int GetRowValue(int row) const; // 0 for a row outside the list

    bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    // Whether a right click opens the colour chooser (on at construction).
    void EnableColorPick(bool enable) { colorPick_ = enable; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool modified_ = false;
    bool colorPick_ = true;
};
