/*
 * Keeps the chart's geometry and answers painting and mouse questions from it. Module positions
 * live twice, in the boxes and in the id-to-x map that arrows use, so code that moves a box
 * updates both. Counts from BuildModules and the client size from Resize feed the scroll ranges,
 * which in turn can move the first row and first module. Rows are not cached: painting, hit tests
 * and selection read them from the source when needed.
 */
#include "MscLayout.h"

#include <algorithm>
#include <cstdio>

#include "CommonHelpers.h"

namespace {
// Strict comparisons: rectangles that only touch do not meet, and one without width or height
// meets nothing.
bool Intersects(const ChartRect& a, const ChartRect& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}
} // namespace

MscLayout::MscLayout(MscRowSource& rows) : rows_(rows) {}

ChartSize MscLayout::Extent(std::string_view text) const {
    if (measure_)
        return measure_(text);
    return {static_cast<int>(text.size()) * 6, 12};
}

int MscLayout::Half() const {
    // The fraction is cut off, and columns are spaced by twice this value: at zoom 1.3, 97.5
    // becomes 97 and the columns stand 194 apart. Code that converts between x and column must use
    // the same 2 * half.
    return static_cast<int>(kColumnWidth * zoom_ * 0.5);
}

int MscLayout::ModuleX(int32_t id) const {
    const auto it = moduleX_.find(id);
    return it == moduleX_.end() ? kOffLeft : it->second;
}

int MscLayout::IndexOfModule(int32_t id) const {
    for (size_t i = 0; i < modules_.size(); ++i)
        if (modules_[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- modules

void MscLayout::BuildModules() {
    const std::vector<int32_t> ids = rows_.Modules();
    moduleCount_ = static_cast<int>(ids.size());
    rowCount_ = rows_.RowCount();
    const int half = Half();
    modules_.clear();
    moduleX_.clear();
    modules_.reserve(ids.size());
    int k = 0;
    for (const int32_t id : ids) {
        // At zoom 1 the half width is 75, so the centres fall at 235, 385, 535 and so on.
        const int x = kLeftMargin + half + 2 * half * k++;
        modules_.emplace_back(ChartPoint{x, kBoxCentreY}, id, rows_.ModuleName(id));
        moduleX_[id] = x;
    }
    // The first visible module is the first of the list until the layout.
    if (firstModule_ != 0)
        LayoutModules();
}

void MscLayout::Reload() {
    BuildModules();
    // A selection beyond the rows now present is dropped.
    if (selectedRow_ >= rowCount_)
        selectedRow_ = -1;
    // Needs the row and module counts just read by BuildModules.
    UpdateScrollRanges();
}

void MscLayout::LayoutModules() {
    // Limited at both ends before use as an index: a negative value cast to size_t would become
    // huge, and one past the list would overrun it.
    const size_t skipped = std::min(static_cast<size_t>(std::max(firstModule_, 0)), modules_.size());
    for (size_t i = 0; i < skipped; ++i) {
        modules_[i].SetCenter(kOffLeft, kBoxCentreY);
        moduleX_[modules_[i].id] = kOffLeft;
    }
    const int half = Half();
    int x = kLeftMargin;
    for (size_t i = skipped; i < modules_.size(); ++i) {
        modules_[i].SetCenter(x + half, kBoxCentreY);
        moduleX_[modules_[i].id] = x + half;
        x += 2 * half;
    }
}

void MscLayout::SetFirstModule(int n) {
    firstModule_ = n;
    LayoutModules();
}

// ---------------------------------------------------------------- size and scrolling

void MscLayout::Resize(int width, int height, int vbarWidth, int hbarHeight) {
    // A window without area keeps the last usable geometry.
    if (width <= 0 || height <= 0)
        return;
    clientWidth_ = width;
    clientHeight_ = height;
    vbarWidth_ = vbarWidth;
    UpdateScrollRanges();
    chart_.right = width - vbarWidth;
    chart_.bottom = height - hbarHeight;
    // Comes last because the slots are counted down to the new chart_.bottom.
    BuildRowSlots();
}

void MscLayout::BuildRowSlots() {
    rowSlots_.clear();
    // A chart bottom of 200 gives slots at 98, 134 and 170.
    for (int y = kRowHeight / 2 + kRowTop; y < chart_.bottom; y += kRowHeight)
        rowSlots_.push_back(y);
}

void MscLayout::UpdateScrollRanges() {
    // The highest first row that still fills the view: 100 rows in a height of 440 leave room for
    // (440 - 80) / 36 = 10, so the range ends at 90.
    const int vMax = std::max(rowCount_ - (clientHeight_ - kRowTop) / kRowHeight, 0);
    // Also taken when the position equals the end, which brings firstRow_ back in step with the
    // bar after SelectRow has set them apart.
    if (vPos_ >= vMax) {
        firstRow_ = vMax;
        vPos_ = vMax;
    }
    vMax_ = vMax;
    // Only whole columns count: a width of 1000 at zoom 1 has room for 840 / 150 = 5, so 8 modules
    // give a range of 3.
    const int hMax =
        std::max(moduleCount_ - static_cast<int>((clientWidth_ - kLeftMargin) / (kColumnWidth * zoom_)), 0);
    hMax_ = hMax;
    if (hPos_ >= hMax) {
        hPos_ = hMax;
        SetFirstModule(hMax);
    }
}

int MscLayout::ScrollPosition(MscScrollCode code, int p, int limit, int thumb) {
    int n = p;
    switch (code) {
    case MscScrollCode::LineUp:
        n = std::max(p - 1, 0);
        break;
    case MscScrollCode::LineDown:
        // Line and page steps stop at limit - 1, while a thumb can reach limit itself. With a
        // limit of 90, a page down from 86 gives 89.
        n = p + 1 >= limit - 1 ? limit - 1 : p + 1;
        break;
    case MscScrollCode::PageUp:
        n = std::max(p - 5, 0);
        break;
    case MscScrollCode::PageDown:
        n = p + 5 >= limit - 1 ? limit - 1 : p + 5;
        break;
    case MscScrollCode::Top:
        n = 0;
        break;
    case MscScrollCode::Bottom:
        n = limit - 1;
        break;
    case MscScrollCode::ThumbPosition:
    case MscScrollCode::ThumbTrack:
        n = thumb;
        break;
    case MscScrollCode::EndScroll:
        n = p;
        break;
    }
    // The bar keeps its position inside its range (an empty range: 0).
    return std::clamp(n, 0, std::max(limit, 0));
}

bool MscLayout::ScrollRows(MscScrollCode code, int thumb) {
    const int n = ScrollPosition(code, vPos_, vMax_, thumb);
    if (n == vPos_)
        return false;
    vPos_ = n;
    firstRow_ = n;
    return true;
}

bool MscLayout::ScrollModules(MscScrollCode code, int thumb) {
    const int n = ScrollPosition(code, hPos_, hMax_, thumb);
    if (n == hPos_)
        return false;
    hPos_ = n;
    SetFirstModule(n);
    return true;
}

// ---------------------------------------------------------------- hit tests

int MscLayout::RowFromPoint(int x, int y, int* slotY) const {
    (void)x;
    const int h = Extent("A").cy;
    for (size_t s = 0; s < rowSlots_.size(); ++s) {
        // The band reaches one text height above the line, where the label stands, and 5 pixels
        // below: 86 to 103 for slot 98 with a height of 12.
        if (y >= rowSlots_[s] - h && y <= rowSlots_[s] + 5) {
            if (slotY)
                *slotY = rowSlots_[s];
            // Not checked against the row count, as slots go on below the last row; callers must
            // do so or rely on a failed read.
            return firstRow_ + static_cast<int>(s);
        }
    }
    return -1;
}

int MscLayout::ArrowFromPoint(int x, int y, ChartRect* tip) {
    int slotY = 0;
    const int row = RowFromPoint(x, y, &slotY);
    MscRow r;
    if (row < 0 || !ReadRow(row, r))
        return -1;
    // The ends are clamped as in DrawArrow, so the part of the arrow that is visible is the part
    // that can be hit. The inner max keeps the bounds in order when the view is narrower than the
    // left margin.
    const int x1 = std::clamp(ModuleX(r.source), kLeftMargin, std::max(kLeftMargin, chart_.right));
    const int x2 = std::clamp(ModuleX(r.destination), kLeftMargin, std::max(kLeftMargin, chart_.right));
    const ChartSize size = Extent(rows_.MessageName(r.message));
    const ChartRect band{std::min(x1, x2), slotY - size.cy, std::max(x1, x2), slotY + size.cy};
    if (tip) {
        if (band.right - band.left < size.cx - 10)
            *tip = {band.left, slotY - size.cy, band.left + size.cx, slotY + size.cy};
        else
            *tip = {-1000, -1000, -1000, -1000};
    }
    return Intersects({x - 5, y - 5, x + 5, y + 5}, band) ? row : -1;
}

int MscLayout::ModuleFromPoint(int x, int y) const {
    const ChartRect square{x - 2, y - 2, x + 2, y + 2};
    for (size_t i = std::min(static_cast<size_t>(std::max(firstModule_, 0)), modules_.size()); i < modules_.size();
         ++i) {
        // Boxes stand in ascending x from the first visible one on, so the rest lie further right
        // still.
        if (modules_[i].rect.left > chart_.right)
            return -1;
        if (Intersects(square, modules_[i].rect))
            return static_cast<int>(i);
    }
    return -1;
}

int MscLayout::ModuleAtColumn(int x) const {
    if (modules_.empty())
        return -1;
    const int half = Half();
    // With the first module at 2 and zoom 1, x 480 gives 320 / 150 = 2, so index 4. Points left of
    // the columns give the first visible module and points past the last column the last one.
    const int n = half > 0 ? (x - kLeftMargin) / (2 * half) : 0;
    const int index = n + firstModule_;
    if (index < 0)
        return 0;
    if (index >= moduleCount_ || index >= static_cast<int>(modules_.size()))
        return static_cast<int>(modules_.size()) - 1;
    return n <= 0 ? std::min(firstModule_, static_cast<int>(modules_.size()) - 1) : index;
}

// ---------------------------------------------------------------- selection and zoom

bool MscLayout::SelectRow(int row) {
    MscRow r;
    // Reading the row comes before the first change, so a refused selection leaves the chart as it
    // was.
    if (row == selectedRow_ || !ReadRow(row, r))
        return false;
    selectedRow_ = row;
    // The row goes to the top unless that would leave empty slots at the end: with 100 rows and 26
    // slots, row 50 becomes the first row, but row 95 gives 74.
    firstRow_ = std::max(std::min(row, rowCount_ - static_cast<int>(rowSlots_.size())), 0);
    vPos_ = std::min(firstRow_, vMax_);
    const int a = IndexOfModule(r.source);
    const int b = IndexOfModule(r.destination);
    // The leftmost of the two modules, or the one that has a column. With neither, the row stays
    // selected and the columns stay put.
    int left = a < 0 ? b : (b < 0 ? a : std::min(a, b));
    if (left < 0)
        return true;
    const int half = Half();
    const int visible = half > 0 ? (clientWidth_ - kLeftMargin) / (2 * half) : 0;
    if (visible <= 0)
        firstModule_ = left;
    else
        firstModule_ = std::max(std::min(static_cast<int>(modules_.size()) - visible, left), 0);
    hPos_ = std::min(firstModule_, hMax_);
    LayoutModules();
    return true;
}

bool MscLayout::GoToRecord(int32_t record) {
    const int32_t row = rows_.FindRow(record);
    // Also false when that row is already selected, because SelectRow then changes nothing.
    return row >= 0 && SelectRow(row);
}

int MscLayout::ClickRow(int x, int y) {
    hoverY_ = -1;
    // A click beside the arrows clears the selection. Unlike SelectRow, this does not scroll.
    selectedRow_ = ArrowFromPoint(x, y);
    return selectedRow_;
}

void MscLayout::ZoomIn() {
    // The limits are not applied here or in ZoomOut: callers ask CanZoomIn or CanZoomOut first.
    // The zoom must stay above zero, since the horizontal range divides by it.
    zoom_ += kZoomInStep;
    LayoutModules();
    MscRow r;
    // The layout just done gives the x values at the new zoom. When both ends of the selected
    // arrow were pushed past the right edge, the chart moves on by one column.
    if (selectedRow_ >= 0 && ReadRow(selectedRow_, r) && ModuleX(r.source) > clientWidth_ &&
        ModuleX(r.destination) > clientWidth_) {
        firstModule_ += 1;
        LayoutModules();
    }
    UpdateScrollRanges();
    // Follows the range update, because hMax_ depends on the new zoom.
    hPos_ = std::min(firstModule_, hMax_);
}

void MscLayout::ZoomOut() {
    zoom_ -= kZoomOutStep;
    LayoutModules();
    UpdateScrollRanges();
}

// ---------------------------------------------------------------- drop

bool MscLayout::DropModule(const CModuleRect& droppedBox, int dragSource, int x) {
    // The copy is taken first: the first Assign below overwrites the source box, which droppedBox
    // may refer to.
    const CModuleRect dropped = droppedBox; // may be one of the boxes
    if (dragSource < 0 || dragSource >= static_cast<int>(modules_.size()))
        return false;
    const int target = ModuleAtColumn(x);
    if (target < 0)
        return false;
    CModuleRect& source = modules_[static_cast<size_t>(dragSource)];
    CModuleRect& into = modules_[static_cast<size_t>(target)];
    source.Assign(into);
    into.Assign(dropped);
    // The ids are read after both assignments, so the map records what the boxes now hold and
    // arrows follow their modules.
    SetModuleX(source.id, source.CenterX());
    SetModuleX(into.id, into.CenterX());
    return true;
}

// ---------------------------------------------------------------- hover

MscHover MscLayout::MouseMove(int x, int y) {
    MscHover h;
    if (hoverY_ >= 0) {
        // The old line's band is noted before its y is forgotten, or the line would stay on the
        // screen.
        h.invalidate.push_back({kLeftMargin, hoverY_ - 2, chart_.right, hoverY_ + 2});
        hoverY_ = -1;
    }
    int slotY = 0;
    if (x >= 0 && x <= kLeftMargin) {
        const int row = RowFromPoint(x, y, &slotY);
        // Slots below the last row get no hover line.
        if (row >= 0 && row < rowCount_) {
            hoverY_ = slotY;
            h.hoverLine = true;
            h.hoverY = slotY;
            h.invalidate.push_back({kLeftMargin, slotY - 2, chart_.right, slotY + 2});
            return h;
        }
    }
    ChartRect tip;
    const int row = ArrowFromPoint(x, y, &tip);
    MscRow r;
    // A label that fits shows no tip (its rectangle is off at -1000).
    if (row < 0 || tip.left == -1000 || !ReadRow(row, r))
        return h;
    if (tip.right >= chart_.right - vbarWidth_) {
        const int shift = tip.right - chart_.right;
        tip.left -= shift;
        tip.right -= shift;
    }
    const int height = tip.bottom - tip.top;
    // Puts the tip under the arrow: for slot 98 and a text height of 12, the top moves from 86 to
    // 86 + 24 + 5 = 115.
    tip.top += height + 5;
    h.tip = true;
    h.tipX = tip.left + 5;
    h.tipY = tip.top;
    h.tipText = rows_.MessageName(r.message);
    return h;
}

// ---------------------------------------------------------------- painting

void MscLayout::Draw(ChartCanvas& dc) {
    // Painted from back to front: background, frame column, boxes with lifelines, arrows, then the
    // hover line. A later step covers an earlier one.
    dc.SetPen(ChartPenStyle::Null, 0, kBackground);
    dc.SetBrush(kBackground);
    dc.Rectangle(chart_.left, chart_.top, chart_.right, chart_.bottom);
    if (rowCount_ > 0) {
        dc.SetPen(ChartPenStyle::Solid, 1, kColumnPen);
        dc.SetBrush(kColumnBrush);
        dc.SetTextColor(ChartRgb(0, 0, 0));
        dc.Text(10, kRowTop - Extent("A").cy - 5, kColumnTitle);
        dc.Rectangle(0, kRowTop, kLeftMargin, chart_.bottom);
    }
    for (size_t i = std::min(static_cast<size_t>(std::max(firstModule_, 0)), modules_.size()); i < modules_.size();
         ++i) {
        const CModuleRect& box = modules_[i];
        if (box.rect.left > chart_.right)
            break;
        box.Draw(&dc);
        dc.SetPen(ChartPenStyle::Solid, 1, kLifelinePen);
        const int x = box.CenterX();
        dc.Line(x, box.rect.bottom, x, chart_.bottom);
    }
    int y = kRowTop + kRowHeight / 2;
    MscRow r;
    for (int row = firstRow_; row < rowCount_; ++row) {
        if (!ReadRow(row, r))
            continue;
        DrawArrow(dc, y, r, row == selectedRow_);
        // Tested after drawing, so one arrow past the bottom is still drawn: with a bottom of 200,
        // the row at 206 has its label at 191, partly in view.
        if (y >= chart_.bottom)
            break;
        y += kRowHeight;
    }
    if (hoverY_ >= 0) {
        dc.SetPen(ChartPenStyle::Dot, 1, kHoverPen);
        dc.Line(kLeftMargin, hoverY_, chart_.right, hoverY_);
    }
}

void MscLayout::DrawArrow(ChartCanvas& dc, int y, const MscRow& row, bool selected) {
    int x1 = ModuleX(row.source);
    int x2 = ModuleX(row.destination);
    dc.SetPen(ChartPenStyle::Solid, 1, kArrowPen);
    // The head: four vertical strokes, each ending a pixel short of its end
    // point (a stroke of no length draws nothing).
    const auto stroke = [&dc](int x, int from, int to) {
        if (to > from)
            dc.Line(x, from, x, to - 1);
    };
    if (x2 > x1) {
        // For x2 385 and y 98 the strokes stand at 381 from 95 to 100, 382 from 96 to 99 and 383
        // from 97 to 98, narrowing to the right. The last k has no length.
        for (int k = 0; k <= 3; ++k)
            stroke(x2 - 4 + k, y - 3 + k, y + 3 - k);
    } else {
        for (int k = 4; k >= 1; --k)
            stroke(x2 + k, y - k + 1, y + k - 1);
    }
    const int right = std::max(kLeftMargin, chart_.right);
    // Only the line and label are clamped. The head was drawn at the real x2, so an arrow to a
    // module scrolled off to the left runs to the margin without a head there.
    x1 = std::clamp(x1, kLeftMargin, right);
    x2 = std::clamp(x2, kLeftMargin, right);
    if (x1 != x2)
        dc.Line(x1, y, x2 > x1 ? x2 - 1 : x2 + 1, y);

    const std::string name = rows_.MessageName(row.message);
    const ChartSize size = Extent(name);
    const ChartRect label{std::min(x1, x2) + 5, y - size.cy - 3, std::max(x1, x2) - 5, y - 3};
    if (selected) {
        // The highlight is as wide as the text but ends with the label's space, which stops 5
        // pixels short of the arrow's end.
        const int end = std::min(label.left + size.cx, label.right);
        if (end > kLeftMargin && label.left < chart_.right) {
            dc.SetPen(ChartPenStyle::Null, 0, kSelectedLabel);
            dc.SetBrush(kSelectedLabel);
            dc.Rectangle(label.left, label.top, end, label.bottom);
        }
    }
    const MscLayout* self = this;
    // Measured through Extent, so the text is shortened by the same font widths as the highlight.
    const char* shown = FitTextWithEllipsis([self](std::string_view t) { return self->Extent(t).cx; }, name.c_str(),
                                            label.right - label.left, 0);
    dc.SetTextColor(kMessageColor);
    dc.Text(label.left, label.top, shown);

    // Two ints of at most 11 characters, the separator of 3 and the terminator need 26 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%d : %d", static_cast<int>(row.frame), static_cast<int>(row.time));
    dc.SetTextColor(ChartRgb(0, 0, 0));
    dc.Text(10, y - size.cy / 2 - 1, text);
}
