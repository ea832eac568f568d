#pragma once
// The stand-in list view of a document template while its real view has not
// been plugged in: it keeps the rows, columns, title and fonts the document
// gives it and shows them in a plain list, so that every window operation of
// the document works on it.
#include <QTreeWidget>

#include <memory>

#include "DocViewWindow.h"

class PlaceholderTraceView : public QTreeWidget, public DocViewWindow {
public:
    explicit PlaceholderTraceView(DocViewTemplate kind, QWidget* parent = nullptr);

    DocViewTemplate Kind() const { return kind_; }
    const std::string& Title() const { return title_; }
    // How often the document asked for each of these.
    int repaints = 0;
    int cacheClears = 0;
    int detailClears = 0;
    int scrollsToEnd = 0;
    int decoderReleases = 0;
    int decoderRebinds = 0;
    std::vector<int32_t> detailHeaderWidths;

    QWidget* Widget() override { return this; }
    void SetViewTitle(const std::string& title) override;
    void SetListFont(const QFont& font) override;
    void SetDetailFont(const QFont& font) override;
    int64_t RowCount() const override;
    void SetRowCount(int64_t rows) override;
    void ScrollToEnd() override { ++scrollsToEnd; }
    void Repaint() override;
    void ClearCache() override { ++cacheClears; }
    void ClearDetail() override { ++detailClears; }
    void AppendRow(const std::vector<std::string>& columns) override;
    void DeleteAllRows() override;
    void SetCellText(int64_t row, int column, const std::string& text) override;
    std::string CellText(int64_t row, int column) const override;
    void SetColumnWidth(int column, int width) override;
    int ColumnWidth(int column) const override;
    void SetDetailHeaderWidths(const std::vector<int32_t>& widths) override { detailHeaderWidths = widths; }
    void ReleaseDetailDecoders() override { ++decoderReleases; }
    void RebindDetailDecoders() override { ++decoderRebinds; }
    // The detail pane's font (PS views).
    const QFont* DetailFont() const { return detailFont_.get(); }

private:
    void ShowCount();
    DocViewTemplate kind_;
    std::string title_;
    int64_t rows_ = 0;
    bool textRows_ = false;
    std::unique_ptr<QFont> detailFont_;
};

// The content of a frame of the template: the view, and for a PS log view a
// splitter with the view above an empty detail pane.
struct DocViewContent {
    QWidget* widget = nullptr;
    DocViewWindow* view = nullptr;
};
DocViewContent MakePlaceholderViewContent(DocViewTemplate kind);
