#pragma once
// scriptor::CTreeListCtrl, the instance tree list: a two-column tree ("Element", "Value") that shows
// one message instance field by field (rows by InstanceRowBuilder). It keeps
// its own copy of the instance, taken under the store's mutex, and paints
// and reformats only from that copy. A union row's value cell opens a combo
// box of the union's members; choosing one shows that member instead.
// Message rows are drawn red; value texts take the program's colour of
// their type kind.
#include <QPointer>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "InstanceTreeRows.h"

class LumbrixTran;
class MsgInstanceList;
class QComboBox;
class TargetTypeDB;

// In Scriptor's namespace: the trace views have a tree list of the same name.
namespace scriptor {

class CTreeListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CTreeListCtrl(QWidget* parent = nullptr);
    ~CTreeListCtrl() override;

    void SetDatabases(LumbrixTran* engine, const TargetTypeDB* db);

    // Shows the named instance of list under type (a copy taken under the
    // list's mutex); false, with the tree unchanged, when there is none.
    bool ShowInstance(MsgInstanceList& list, const std::string& name, const FieldFormat* type, int passOn);
    // Shows an instance copy (null: no pointer rows) with its image.
    void ShowInstance(std::shared_ptr<const InstanceSnapshot> instance, const std::string& name,
                      const FieldFormat* type, std::vector<uint8_t> image, int passOn);
    void ResetContent();
    // 0 hexadecimal, 1 decimal, 2 character.
    void SetDisplayFormat(int format);

    // The in-place combo of a union row (null when hidden).
    QComboBox* Combo() const { return combo_; }
    // Opens the combo on a union row; false for any other row.
    bool ShowCombo(QTreeWidgetItem* item);
    void HideCombo();
    // Shows the union member the combo's entry names.
    void ChooseComboEntry(int index);

    const TreeListItem* RowOf(const QTreeWidgetItem* item) const;
    const TreeListItem& Root() const { return root_; }
    // "Element | Value" per row, children indented by two blanks (tests).
    std::string Dump() const;

    // The colour (0x00BBGGRR) of a value text by type kind; black when no
    // source is installed. The program installs its type-colour map.
    static void SetTypeColourSource(std::function<uint32_t(int kind)> source);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Rebuild();
    void AddItems(QTreeWidgetItem* parent, TreeListItem& row);
    void Refresh(QTreeWidgetItem* item);
    void Paint(QTreeWidgetItem* item, const TreeListItem& row);

    LumbrixTran* engine_ = nullptr;
    const TargetTypeDB* db_ = nullptr;
    std::shared_ptr<const InstanceSnapshot> instance_;
    std::vector<uint8_t> image_;
    TreeListItem root_;
    int passOn_ = 1;
    QPointer<QComboBox> combo_;
    QTreeWidgetItem* comboItem_ = nullptr;
};

} // namespace scriptor
