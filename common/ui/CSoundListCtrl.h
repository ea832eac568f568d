#pragma once
// The rule lists of the sound-effects dialog: "Name" and "Sound File"
// columns and a check box per rule. A click on the check box of a row toggles
// the rule, but only while some row is selected.
#include <QTableWidget>

#include <string>
#include <vector>

class CSoundListCtrl : public QTableWidget {
public:
    // Clicks this close to the control's left edge fall on the check box.
    static constexpr int kCheckColumnWidth = 18;

    explicit CSoundListCtrl(QWidget* parent = nullptr);

    // Appends a rule; returns 1.
    int AddRule(const std::string& name, const std::string& soundFile, bool on);
    bool IsRuleOn(int row) const;
    void AllOn();
    void AllOff();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void SetRuleOn(int row, bool on);

    std::vector<bool> on_;
};
