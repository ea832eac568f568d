#pragma once
// What a page shows, as texts by control id: the edit boxes (text and
// enabled state) and the grids (cell texts by row and column). The view
// models fill it on each refresh; the page's widgets only place its texts.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct EmBoxValue {
    std::string text;
    bool enabled = true;
    bool operator==(const EmBoxValue&) const = default;
};

// One column of a report-style list: its header and width in pixels; a
// width of -n means (list width - 21) / n.
struct EmListColumn {
    const char* title;
    int width;
};

class EmGridValues {
public:
    EmGridValues(int rows = 0, int columns = 0)
        : rows_(rows), columns_(columns), cells_(static_cast<size_t>(rows * columns)) {}
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    // A cell outside the grid reads empty and is not written.
    const std::string& Cell(int row, int column) const;
    void SetCell(int row, int column, std::string text);
    // Row numbers from row (inclusive) to the end become empty, from column
    // firstColumn on.
    void ClearRows(int row, int firstColumn);

private:
    int rows_, columns_;
    std::vector<std::string> cells_;
};

class EmFormValues {
public:
    // Empty and enabled for a box never written.
    const std::string& Text(int id) const;
    bool Enabled(int id) const;
    bool Has(int id) const { return boxes_.count(id) > 0; }
    void Set(int id, std::string text) { boxes_[id].text = std::move(text); }
    void SetEnabled(int id, bool enabled) { boxes_[id].enabled = enabled; }
    // Enabled with the text, or disabled and empty.
    void SetOrDisable(int id, bool valid, std::string text);
    const std::map<int, EmBoxValue>& Boxes() const { return boxes_; }

private:
    std::map<int, EmBoxValue> boxes_;
};
