#pragma once
// "L2 Coprocessor Filter": the plug-in's filter groups as a tree of check
// boxes (a group's box sets all its items; its label does not) and its
// length filters as up to ten value fields, sent back to the plug-in on OK.
// The plug-in is asked for its lists once per opened file.
#include <string>

#include "CommonDialog.h"

class L2CoproLogReader;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

class CL2CoproFilterDlg : public CommonDialog {
public:
    enum {
        IDD = 308,
        IDC_ALL_ON = 1768,
        IDC_ALL_OFF = 1769,
        IDC_TREE = 1770,
        IDC_LENGTH_GROUP = 1802,
        IDC_FIRST_LABEL = 1782,
        IDC_FIRST_FIELD = 1792,
    };
    static constexpr int kMaxLengthFilters = 10;
    static constexpr const char* kRangeFormat =
        "The value of %s should be from %d to %d, so reset to the original setting: %d.";

    explicit CL2CoproFilterDlg(L2CoproLogReader* reader, QWidget* parent = nullptr);

    void accept() override;
    QTreeWidget* Tree() const { return tree_; }
    QLineEdit* Field(int i) const { return fields_[i]; }
    QLabel* Label(int i) const { return labels_[i]; }
    // The tree's click on an item: on its check box (toggled already by
    // the tree) the group's items follow the group.
    void OnGroupChecked(QTreeWidgetItem* item);

protected:
    void OnInitDialog() override;

private:
    void SetAll(bool on);

    L2CoproLogReader* reader_;
    QTreeWidget* tree_;
    QGroupBox* lengthGroup_;
    QLabel* labels_[kMaxLengthFilters];
    QLineEdit* fields_[kMaxLengthFilters];
    bool filling_ = false;
};
