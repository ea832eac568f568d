#pragma once
// The filter tree of the layer-1 and PS filter pages: groups, modules and
// trace classes with check boxes, a multiple selection of its own, a context
// menu of switching commands and, on the PS page, a colour swatch per trace
// class taken from the settings' trace-class colours.
//
// Every item carries a ColorTreeItem (on flag, module, trace class). The box
// shown is the item's Qt::CheckStateRole; an item without that role shows no
// box. The levels are counted so that 0 is a group, 1 a module and 2 a trace
// class in both trees: the PS tree (with a colour source) has no groups.
#include <QPersistentModelIndex>
#include <QTreeView>

#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "ColorTreeItem.h"

class QMenu;
class QStandardItem;
class QStandardItemModel;

class CColorTreeCtrl : public QTreeView {
public:
    // Commands of the context menu.
    enum Command {
        kOnlySelectedOn = 40067,
        kOnlySelectedOff = 40068,
        kSetColor = 40070,
        kAllClassesOn = 40077,
        kAllClassesOff = 40078,
        kAllClassesModuleOff = 40079,
    };
    enum class CheckImage { None = 0, Unchecked = 1, Checked = 2 };

    // colorSource: the settings' trace-class colours (not owned), or null for
    // the layer-1 tree (no swatches, no "Set Color ...").
    explicit CColorTreeCtrl(TraceClassColorMap* colorSource, QWidget* parent = nullptr);
    ~CColorTreeCtrl() override;

    QStandardItemModel* Model() const { return model_; }
    bool HasColorSource() const { return colorSource_ != nullptr; }
    // Called after every colour change, so that the PS log views repaint.
    void SetInvalidatePSModuleViews(std::function<void()> callback) {
        invalidateViews_ = std::move(callback);
    }

    // Appends an item under parent (null: a root item). Its box: none when the
    // parent is off, else checked or unchecked by data.on.
    QStandardItem* InsertCheckItem(const std::string& text, const ColorTreeItem& data, QStandardItem* parent);
    // The item's data; nothing for an item without data.
    std::optional<ColorTreeItem> GetItemData(const QStandardItem* item) const;
    bool IsItemOn(const QStandardItem* item) const;
    void SetItemOn(QStandardItem* item, bool on);
    void SetCheckImage(QStandardItem* item, bool checked);
    void HideCheckImage(QStandardItem* item);
    CheckImage GetCheckImage(const QStandardItem* item) const;
    // The item's data is dropped from every item (the page is done with it);
    // the first root item becomes the current one.
    void ReleaseItemData();

    bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    bool IsExpanded() const { return expanded_; }

    int GetItemDepth(const QStandardItem* item) const;
    // Depth, plus 1 with a colour source: 0 group, 1 module, 2 trace class.
    int GetItemLevel(const QStandardItem* item) const;

    // Every item of the first three levels checked and on.
    void AllOn();
    // Roots unchecked and off; their children and grandchildren off, no box.
    void AllOff();
    // Expands or collapses every item; the owner captions its button
    // "Collapse All" while IsExpanded, else "Expand All".
    void ToggleExpandAll();
    // "All &H On" (false) and "All &H+M On" (true) of the layer-1 page.
    void SelectByLevelTag(bool withMoreTags);
    // "E/W On(All)" and "E/W On(Mod On)" of the PS page.
    void ErrorWarningOnAll();
    void ErrorWarningOnActive();
    // "Reset Color": saves the colour source, then every trace class white;
    // "Restore Color": puts the saved colours back.
    void ResetColors();
    void RestoreColors();

    // The switching steps every command is made of.
    void SwitchOn(QStandardItem* item, bool setImage);
    void SwitchOff(QStandardItem* item, bool setImage);
    void HideChildChecks(QStandardItem* item);
    // The check-box click of the user on the item (as the mouse does it).
    void ClickCheckBox(QStandardItem* item);

    // Stores the colour of a trace class in the colour source ("TRACE_WARNING"
    // of "MOD_TST" always gets 0x840084).
    void SetItemColor(QStandardItem* item, ColorRef color);
    void SetChildrenColor(QStandardItem* item, ColorRef color);
    // The swatch an item shows: nothing without a colour source or for a root
    // item; white for an item without data.
    std::optional<ColorRef> SwatchColor(const QStandardItem* item) const;

    // The control's own selection, in list order (the first is the anchor).
    std::vector<QStandardItem*> SelectedItems() const;
    bool IsSelected(const QStandardItem* item) const;
    // Makes the item the only selected one and the current one.
    void SelectSingle(QStandardItem* item);
    void ClearItemSelection();

    // Applies a command of the context menu to the selection.
    void RunCommand(int command);
    // The context menu (shown by a right click on an item).
    QMenu* ContextMenu() const { return menu_; }
    // Where the item's check box lies, in viewport coordinates.
    QRect CheckBoxRect(const QStandardItem* item) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStandardItem* ItemAt(const QModelIndex& index) const;
    std::vector<QStandardItem*> Children(const QStandardItem* item) const;
    std::vector<QStandardItem*> Roots() const;
    QStandardItem* ModuleOf(QStandardItem* item) const;
    bool HitsCheckBox(const QModelIndex& index, const QPoint& pos) const;
    bool HitsBranch(const QModelIndex& index, const QPoint& pos) const;
    void ShiftSelect(const QModelIndex& clicked);
    void SyncSelection();
    void ColorsChanged();
    void AllClassesOn(QStandardItem* item);
    void AllClassesOff(QStandardItem* item);
    void AllClassesModuleOff(QStandardItem* item);
    void ModuleAndClassesOff(QStandardItem* module);

    QStandardItemModel* model_;
    TraceClassColorMap* colorSource_;
    TraceClassColorMap savedColors_;
    std::list<QPersistentModelIndex> selection_;
    bool expanded_ = false;
    bool modified_ = false;
    QMenu* menu_;
    QPersistentModelIndex pressedBox_;
    std::function<void()> invalidateViews_;
};
