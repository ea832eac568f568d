#pragma once
// The lower pane of the system statistics window: NVRAM records decoded
// against the target database as a tree with value columns (the tree-list
// control of the trace views). The statistics view adds records and error
// lines and empties it; the pane keeps the column widths (a copy of the
// application's tree-list widths) and offers "&Expand", "Save to &Text ..."
// and "Customize ..." from its menu.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CTreeListCtrl;
class FieldFormat;
class LumbrixTran;
class QMenu;

class CNvramView : public QWidget {
public:
    enum : int {
        IDC_TREE = 40027,
        IDC_HEADER = 40028,
        IDC_SCROLL = 40029,
        ID_SCROLL_MENU = 40018,
        ID_SAVE_TEXT = 40020,
        ID_CUSTOMIZE = 40063,
        ID_EXPAND = 40066,
        ID_SAVE_LMG = 40215,
        IDR_MENU = 181,
    };
    static constexpr int kCustomizeValue = 17;
    static const std::vector<std::string>& ColumnNames();

    // engine: decodes the records (null: none yet); widths: the
    // application's saved widths, copied (null: the control's defaults).
    CNvramView(const LumbrixTran* engine, const std::vector<int32_t>* widths, QWidget* parent = nullptr);
    ~CNvramView() override;

    // A record of the structure type (its bytes); nothing without data.
    void ShowRecord(const FieldFormat& type, const uint8_t* data, uint32_t length, const std::string& typeName);
    void ShowText(const std::string& text);
    void ClearRecords();
    bool HasRecords() const;
    // The whole tree as text into path; false (after the message) when the
    // file cannot be made.
    bool SaveToFile(const std::string& path);

    // The commands of menu 181.
    void OnExpand();
    void OnSaveToText();
    void OnCustomize();
    // Menu 181's first submenu (built on demand; owned by the view).
    QMenu* ScrollMenu();

    CTreeListCtrl* Tree() const { return tree_; }
    const std::vector<int32_t>& ColumnWidths() const { return widths_; }
    // The header divider was dragged: the stored width follows.
    void OnHeaderResized(int column, int width);
    // Message boxes (default: the common message box).
    std::function<void(const std::string&)> showMessage;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Message(const std::string& text);
    void ApplyWidths();

    CTreeListCtrl* tree_;
    QMenu* menu_ = nullptr;
    std::vector<int32_t> widths_;
    bool applying_ = false;
};
