#pragma once
// A list window of the document as the document's window operations drive
// it: the trace views (system trace, information, layer-1), the PS log views
// and the layer-2 coprocessor views. The views register themselves in the
// document's tables as this type (it is a DocumentView and a PsModuleView),
// and the document finds their frames through Widget().
//
// Every operation but Widget, RowCount and SetRowCount has a default that
// does nothing, so a view implements only what its kind uses.
#include <cstdint>
#include <string>
#include <vector>

#include "PsModuleTable.h"

class QFont;
class QWidget;

// The document templates of the list windows.
enum class DocViewTemplate { SysTrace, Information, L1Trace, PsLog, L2Copro };

class DocViewWindow : public PsModuleView {
public:
    // The view's own widget (inside a frame of the main window's MDI area).
    virtual QWidget* Widget() = 0;

    // The key the view shows and its title (the PS table renames module views).
    virtual void SetViewKey(int32_t key) { viewKey_ = key; }
    int32_t ViewKey() const { return viewKey_; }
    virtual void SetViewTitle(const std::string& title) { (void)title; }
    void SetModuleName(int32_t key, const std::string& name) override {
        SetViewKey(key);
        SetViewTitle(name);
    }

    // The list font; the fixed-pitch font of a detail pane.
    virtual void SetListFont(const QFont& font) { (void)font; }
    virtual void SetDetailFont(const QFont& font) { (void)font; }

    // Rows of an owner-data list: the count shown, without repainting more
    // than the new rows.
    virtual int64_t RowCount() const = 0;
    virtual void SetRowCount(int64_t rows) = 0;
    virtual void ScrollToEnd() {}
    virtual void Repaint() {}
    // Forgets the rows it keeps decoded (the records changed underneath).
    virtual void ClearCache() {}
    // Empties the detail pane of a PS view.
    virtual void ClearDetail() {}

    // Rows of a list whose items the document inserts (the information view).
    virtual void AppendRow(const std::vector<std::string>& columns) { (void)columns; }
    virtual void DeleteAllRows() {}
    virtual void SetCellText(int64_t row, int column, const std::string& text) {
        (void)row;
        (void)column;
        (void)text;
    }
    virtual std::string CellText(int64_t row, int column) const {
        (void)row;
        (void)column;
        return {};
    }

    // Columns of the list and the header of the detail pane.
    virtual void SetColumnWidth(int column, int width) {
        (void)column;
        (void)width;
    }
    virtual int ColumnWidth(int column) const {
        (void)column;
        return 0;
    }
    virtual void SetDetailHeaderWidths(const std::vector<int32_t>& widths) { (void)widths; }

    // The detail pane lets go of the message codec library before it is
    // unloaded and binds the new one afterwards.
    virtual void ReleaseDetailDecoders() {}
    virtual void RebindDetailDecoders() {}

private:
    int32_t viewKey_ = 0;
};
