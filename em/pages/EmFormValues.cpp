/*
 * Stores a page's texts by control id and its grid cells in one row-major vector. Reads of unknown
 * ids or of cells outside the grid return a shared empty string and create nothing, whereas
 * writing to an unknown id creates its box.
 */
#include "EmFormValues.h"

namespace {
// Static, because Cell and Text return a reference that must outlive the call.
const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}
} // namespace

const std::string& EmGridValues::Cell(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        return EmptyText();
    // With 5 columns, row 2, column 1 is element 11.
    return cells_[static_cast<size_t>(row * columns_ + column)];
}

void EmGridValues::SetCell(int row, int column, std::string text) {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        return;
    cells_[static_cast<size_t>(row * columns_ + column)] = std::move(text);
}

void EmGridValues::ClearRows(int row, int firstColumn) {
    for (int r = row < 0 ? 0 : row; r < rows_; ++r)
        for (int c = firstColumn < 0 ? 0 : firstColumn; c < columns_; ++c)
            cells_[static_cast<size_t>(r * columns_ + c)].clear();
}

const std::string& EmFormValues::Text(int id) const {
    const auto found = boxes_.find(id);
    return found == boxes_.end() ? EmptyText() : found->second.text;
}

bool EmFormValues::Enabled(int id) const {
    const auto found = boxes_.find(id);
    return found == boxes_.end() || found->second.enabled;
}

void EmFormValues::SetOrDisable(int id, bool valid, std::string text) {
    EmBoxValue& box = boxes_[id];
    box.enabled = valid;
    box.text = valid ? std::move(text) : std::string();
}
