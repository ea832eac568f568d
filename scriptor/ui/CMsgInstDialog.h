#pragma once
// "Message Instance DataBase": the message instances in a list (name,
// structure, default instance, size), the selected one field by field in the
// instance tree list, and INJECT, DEL MSG, DEL ALL and SAVE ALL with the
// Hex/Dec/Char display switch.
#include <QDialog>

#include "InstanceDialogContext.h"

namespace scriptor {
class CTreeListCtrl;
}
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

class CMsgInstDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Message Instance DataBase";
    static constexpr const char* kInvalidText = "Can't display the Msg Instance. Msg Instance is invalid.";
    static constexpr const char* kOpenFailText = "Could not open the file.";

    explicit CMsgInstDialog(InstanceDialogContext context, QWidget* parent = nullptr);
    ~CMsgInstDialog() override;

    QTreeWidget* List() const { return list_; }
    scriptor::CTreeListCtrl* Tree() const { return tree_; }
    QRadioButton* HexButton() const { return hex_; }
    QRadioButton* DecButton() const { return dec_; }
    QRadioButton* CharButton() const { return char_; }

    void OnInject();
    void OnDelMsg();
    void OnDelAll();
    void OnSaveAll();
    // The display format of the radio buttons (when the list has rows).
    void OnFormat(int format);
    // Shows the instance of the selected row.
    void ShowSelected();

private:
    void FillList();
    QString SelectedName() const;
    void Select(int row);

    InstanceDialogContext context_;
    QTreeWidget* list_;
    scriptor::CTreeListCtrl* tree_;
    QRadioButton* hex_;
    QRadioButton* dec_;
    QRadioButton* char_;
};
