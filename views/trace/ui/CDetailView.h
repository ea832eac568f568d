#pragma once
// The lower pane of a PS frame: the record selected in the PS list shown as
// a decoded tree (CTreeListCtrl), with the pane's peer-decoding mode (0 raw,
// 1 codec, 2 ASCII; the "Current" choices last until the next record) and
// the tree's commands in its context menu (menu 165).
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "FieldFormat.h"

class CTreeListCtrl;
class PsViewContext;
class QMenu;

enum DetailCommand : int {
    kDetailCmdExpand = 40066,
    kDetailCmdDecodeAlways = 40106,
    kDetailCmdDecodeCurrent = 40213,
    kDetailCmdDecodeXml = 40352,
    kDetailCmdAsciiAlways = 40256,
    kDetailCmdAsciiCurrent = 40257,
    kDetailCmdSaveText = 40020,
    kDetailCmdSaveDecimal = 40315,
    kDetailCmdCustomize = 40063,
    kDetailCmdCustomizeExpand = 40080,
    kDetailCmdUnicode = 40242,
    kDetailCmdSetAnchor = 40128,
    kDetailCmdClearAnchor = 40129,
    kDetailCmdContextMenu = 40018,
};

struct DetailMenuItem {
    int id; // 0: separator
    const char* text;
    bool enabled = true;
    bool checked = false;
    bool checkable = false; // an on/off item (its check mark shows either way)
};

class CDetailView : public QWidget {
public:
    static constexpr int kHeaderId = 40028;
    static constexpr int kTreeId = 40027;
    static constexpr int kScrollBarId = 40029;

    explicit CDetailView(PsViewContext& context, QWidget* parent = nullptr);
    ~CDetailView() override;

    CTreeListCtrl* Tree() const { return tree_; }
    int Mode() const { return mode_; }
    const PS_Trc_Prim* Record() const { return record_.get(); }

    // The record n of the document (every selection change of the PS list).
    void ShowRecord(int64_t n);
    void Clear();
    void ApplyFont(const QFont& font);
    // The tree follows the application's codec library.
    void RebindDecoders();
    void ReleaseDecoders();
    // The document's detail-tree widths (a width of 0 hides a column).
    void SetColumnWidths(const std::vector<int32_t>& widths);

    // Menu 165 with its states, and its commands.
    std::vector<DetailMenuItem> MenuItems() const;
    QMenu* BuildContextMenu();
    void OnCommand(int id);

    // The path of "Save to &Text ..." ("" cancels; default: the file dialog).
    std::function<std::string()> askSavePath;
    // Messages ("Can't create file : %s. Error code: %d").
    std::function<void(const std::string&)> showMessage;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Message(const std::string& text);
    // A header drag: stored in the settings, then applied everywhere.
    void OnColumnResized(int column, int width);
    void ApplyStoredWidths();
    void SaveToText();

    PsViewContext& context_;
    CTreeListCtrl* tree_ = nullptr;
    int mode_ = 0;
    std::unique_ptr<PS_Trc_Prim> record_;
    FieldFormat statisticsType_;
};
