/*
 * Paints a grid of frames against pattern events and turns mouse positions and view rows back into
 * records. BuildRows has to run first, because the labels it makes tie an event to its grid row. A
 * frame's records are found by taking the column's first record, converting it to a view row and
 * walking on until the frame number changes. Draw and HitRecord both walk this way, so a block's
 * index on screen is the index a click looks up. Their reads share one scratch record, overwritten
 * each time.
 */
#include "EvvChart.h"

#include <algorithm>

namespace {

// Shades 0..5 of the eight colour indices.
constexpr ChartColor kEvvShades[8][6] = {
    {ChartRgb(0, 0, 255), ChartRgb(51, 102, 255), ChartRgb(102, 153, 255), ChartRgb(153, 204, 255),
     ChartRgb(204, 204, 255), ChartRgb(204, 255, 255)},
    {ChartRgb(51, 102, 0), ChartRgb(0, 153, 0), ChartRgb(51, 204, 51), ChartRgb(102, 255, 51),
     ChartRgb(102, 255, 102), ChartRgb(153, 255, 153)},
    {ChartRgb(255, 0, 0), ChartRgb(255, 51, 0), ChartRgb(255, 102, 0), ChartRgb(255, 102, 102),
     ChartRgb(255, 153, 102), ChartRgb(255, 204, 153)},
    {ChartRgb(238, 45, 0), ChartRgb(252, 88, 66), ChartRgb(247, 131, 115), ChartRgb(244, 163, 152),
     ChartRgb(244, 203, 198), ChartRgb(248, 230, 228)},
    {ChartRgb(8, 56, 128), ChartRgb(2, 82, 202), ChartRgb(17, 129, 255), ChartRgb(91, 173, 249),
     ChartRgb(152, 200, 244), ChartRgb(209, 228, 245)},
    {ChartRgb(75, 6, 152), ChartRgb(117, 1, 215), ChartRgb(171, 77, 215), ChartRgb(195, 152, 244),
     ChartRgb(213, 186, 244), ChartRgb(231, 218, 246)},
    {ChartRgb(178, 4, 94), ChartRgb(225, 1, 91), ChartRgb(255, 40, 141), ChartRgb(255, 104, 162),
     ChartRgb(255, 152, 195), ChartRgb(255, 218, 231)},
    {ChartRgb(9, 115, 66), ChartRgb(7, 141, 80), ChartRgb(4, 178, 98), ChartRgb(1, 215, 117),
     ChartRgb(17, 255, 146), ChartRgb(128, 255, 192)},
};

// The null pen leaves the rectangle without an outline. Pen and brush stay changed afterwards, so
// a caller that draws lines next has to set its own pen again.
void EvvFill(ChartCanvas& dc, ChartColor colour, int left, int top, int right, int bottom) {
    dc.SetPen(ChartPenStyle::Null, 0, colour);
    dc.SetBrush(colour);
    dc.Rectangle(left, top, right, bottom);
}

} // namespace

// The chart keeps a reference to the source, which therefore has to outlive it.
EvvChart::EvvChart(EvvRecordSource& source, TraceParser::FileSearch search)
    : source_(source), parser_(std::move(search)) {}

EvvChart::Build EvvChart::BuildRows() {
    // A failed load returns before labels, hit counts or scroll position are touched.
    if (!parser_.LoadPatternFile())
        return Build::NoPatternFile;
    const auto& events = parser_.Events();
    // Labels of events the file no longer names go; the others keep their rows.
    for (auto it = labels_.begin(); it != labels_.end();)
        it = events.count(it->first) ? std::next(it) : labels_.erase(it);
    columnCount_ = source_.ColumnCount();
    rowCount_ = static_cast<int32_t>(events.size());
    hits_.clear();
    ChartRect rect{0, kTopMargin, kLeftMargin, kTopMargin + kRowHeight};
    int32_t row = 0;
    for (const auto& [id, event] : events) {
        // emplace does nothing when the event already has a label, so on a reload the running rect
        // and row reach only newly named events.
        labels_.emplace(id, CTraceRect(rect, row, event.name));
        hits_[id] = 0;
        rect.top += kRowHeight;
        rect.bottom += kRowHeight;
        ++row;
    }
    // The inner max keeps an empty chart at 0 instead of -1. With 10 rows, a first row of 12
    // becomes 9. The labels are laid out after this because their positions depend on the first
    // row.
    firstRow_ = std::min(firstRow_, std::max(rowCount_ - 1, 0));
    firstColumn_ = std::min(firstColumn_, std::max(columnCount_ - 1, 0));
    LayoutRowLabels();
    return parser_.TableFull() ? Build::TableFull : Build::Ok;
}

void EvvChart::SetArea(int right, int bottom) {
    area_.right = right;
    area_.bottom = bottom;
}

// Only whole columns count: an area 1000 wide leaves 850 pixels beside the labels, which gives 42
// columns at zoom 1 and 8 at zoom 5. An area narrower than the label margin gives 0.
int32_t EvvChart::VisibleColumns() const {
    return std::max((area_.right - kLeftMargin - area_.left) / (kColumnWidth * zoom_), 0);
}

int32_t EvvChart::VisibleRows() const {
    return (area_.bottom - kTopMargin - area_.top) / kRowHeight;
}

// A limit is the first position that still fills the page: 50 rows with 36 visible give 14. An old
// position of 14 or more puts the first row at 14, a smaller one leaves it alone. When everything
// fits, the limit is 0.
EvvChart::Ranges EvvChart::UpdateScrollRanges(int32_t oldRowPos, int32_t oldColumnPos) {
    Ranges r;
    r.rowMax = std::max(rowCount_ - VisibleRows(), 0);
    if (oldRowPos >= r.rowMax)
        firstRow_ = r.rowMax;
    LayoutRowLabels();
    r.columnMax = std::max(columnCount_ - VisibleColumns(), 0);
    if (oldColumnPos >= r.columnMax)
        firstColumn_ = r.columnMax;
    return r;
}

void EvvChart::SetFirstRow(int32_t row) {
    firstRow_ = row;
    LayoutRowLabels();
}

bool EvvChart::ZoomIn() {
    if (zoom_ >= kMaxZoom)
        return false;
    ++zoom_;
    UpdateScrollRanges(firstRow_, firstColumn_);
    const int32_t visible = VisibleColumns();
    // Fewer columns fit now, so the selected block may have left the page on the right. The first
    // column advances until the block's column is the last whole one: with 21 visible, first
    // column 70 and selected column 100, it stops at 80.
    if (selectedRow_ >= 0 && currentColumn_ >= firstColumn_ + visible) {
        while (firstColumn_ <= columnCount_ - visible && currentColumn_ >= firstColumn_ + visible)
            ++firstColumn_;
    }
    return true;
}

bool EvvChart::ZoomOut() {
    if (zoom_ <= 1)
        return false;
    --zoom_;
    // Passing the chart's own positions lets the range update pull them back. With 100 columns,
    // going from 21 to 42 visible lowers the limit from 79 to 58, and a first column of 79 becomes
    // 58.
    UpdateScrollRanges(firstRow_, firstColumn_);
    firstColumn_ = std::max(std::min(firstColumn_, columnCount_ - VisibleColumns()), 0);
    return true;
}

ChartColor EvvChart::ShadeColour(int32_t colourIndex, int32_t hit) {
    // The check guards the 8 by 6 table. A seventh hit (index 6) comes out white, and in Draw only
    // its black outline sets it off from the background.
    if (hit < 0 || hit > 5 || colourIndex < 0 || colourIndex > 7)
        return kWhite;
    return kEvvShades[colourIndex][hit];
}

// Frame 1000 gives 1000, 31, 12, 12 and 3, the last from 1000 / 51 = 19 and 19 mod 8. Draw depends
// on this order: it clips the first text and puts the fifth under the bracket.
std::vector<std::string> EvvChart::HeaderTexts(uint32_t frame) {
    return {std::to_string(frame), std::to_string(frame % 51), std::to_string(frame % 26),
            std::to_string(frame % 52), std::to_string((frame / 51) % 8)};
}

bool EvvChart::ClassifyRecord(const EvvRecord& record, EvvHit& out) {
    if (record.type == 3)
        return false;
    int32_t id = 0;
    if (!parser_.Classify(record.text, &id))
        return false;
    const auto label = labels_.find(id);
    if (label == labels_.end())
        return false;
    out.event = id;
    out.row = label->second.id;
    // The count is read before it is raised, so a frame's first match gets hit 0, the leftmost
    // place and darkest shade. This holds only if the caller reset the counts at the start of the
    // frame.
    out.hit = hits_[id]++;
    return true;
}

// Walks the frame's view rows and lets n count down on matches of the event alone, so n = 2
// returns the third match. It classifies through the parser directly and leaves the counts in
// hits_ untouched. A row without a record, a failed read or another frame number ends the search.
int64_t EvvChart::HitRecord(int64_t column, int32_t event, int32_t n) {
    const int32_t first = source_.ColumnRecord(column);
    if (first < 0 || !source_.ReadRecord(first, scratch_))
        return -1;
    // Kept in a local because the reads in the loop overwrite scratch_.
    const uint32_t frame = scratch_.frame;
    const int64_t start = source_.RecordToRow(first);
    if (start < 0)
        return -1;
    for (int64_t row = start;; ++row) {
        const int64_t record = source_.RowToRecord(row);
        if (record < 0 || !source_.ReadRecord(record, scratch_) || scratch_.frame != frame)
            return -1;
        int32_t id = 0;
        if (scratch_.type != 3 && parser_.Classify(scratch_.text, &id) && id == event && n-- == 0)
            return row;
    }
}

CTraceRect* EvvChart::RowLabelFromPoint(int x, int y) {
    // The test for no rows also protects the clamp below, whose upper bound would otherwise be -1,
    // under its lower bound.
    if (x > kLeftMargin || rowCount_ == 0)
        return nullptr;
    // Points above or below the rows go to the first or last row. With first row 3, y = 130 gives
    // (130 - 80) / 25 + 3 = row 5.
    const int32_t row = std::clamp((y - kTopMargin) / kRowHeight + firstRow_, 0, rowCount_ - 1);
    for (auto& [id, label] : labels_) {
        if (label.id == row)
            return &label;
    }
    return nullptr;
}

// The map is ordered by event, not by row, and SwapRows can move rows about, so the label has to
// be searched for.
int32_t EvvChart::EventOfRow(int32_t row) const {
    for (const auto& [id, label] : labels_) {
        if (label.id == row)
            return id;
    }
    return -1;
}

// Has to run after each change of the first row, since drawing uses the stored rectangles. With
// first row 3, row 5 starts at 80 + 2 * 25 = 130; rows scrolled off the top get an empty
// rectangle.
void EvvChart::LayoutRowLabels() {
    for (auto& [id, label] : labels_) {
        if (label.id >= firstRow_) {
            const int top = kTopMargin + (label.id - firstRow_) * kRowHeight;
            label.SetRect({0, top, kLeftMargin, top + kRowHeight});
        } else {
            label.SetRect({0, 0, 0, 0});
        }
    }
}

void EvvChart::SwapRows(CTraceRect& source, CTraceRect& target) {
    // The copy is needed because source's position is overwritten before target takes it.
    const CTraceRect copy = source;
    source.CopyPosition(target);
    target.CopyPosition(copy);
}

bool EvvChart::Click(int x, int y) {
    const int w = kColumnWidth * zoom_;
    const int b = kBlockUnit * zoom_;
    const int dx = x - kLeftMargin;
    const int64_t column = firstColumn_ + dx / w;
    // Inverts the block layout of Draw. At zoom 2 a column is 40 wide and a block 6: dx = 95 falls
    // in the third visible column at offset 15, and (15 - 1) / 6 = 2 is its third block. Taking
    // off 1 gives a shared border pixel to the left block, so offset 12 yields 1.
    const int32_t n = std::max(dx % w - 1, 0) / b;
    const int32_t event = EventOfRow((y - kTopMargin) / kRowHeight + firstRow_);
    if (event < 0)
        return false;
    // Assigned before the test, so a click beside the blocks of a row drops the earlier selection.
    selectedRow_ = HitRecord(column, event, n);
    if (selectedRow_ < 0)
        return false;
    const int64_t record = source_.RowToRecord(selectedRow_);
    if (record < 0 || !source_.ReadRecord(record, scratch_) || source_.ColumnOf(static_cast<int32_t>(record)) < 0)
        return false;
    currentColumn_ = column;
    return true;
}

bool EvvChart::SelectL1Row(int64_t row) {
    // A row that Click has just selected and that is passed back here ends at once, without a
    // repaint.
    if (row == selectedRow_)
        return false;
    selectedRow_ = row;
    const int64_t record = source_.RowToRecord(row);
    if (record < 0)
        return false;
    const int64_t column = source_.ColumnOf(static_cast<int32_t>(record));
    if (column < 0)
        return false;
    currentColumn_ = column;
    if (!source_.ReadRecord(record, scratch_))
        return false;
    int32_t id = 0;
    if (scratch_.type == 3 || !parser_.Classify(scratch_.text, &id)) {
        // No block stands for this record, so the selection is cleared, and true is returned to
        // have the old highlight painted away.
        selectedRow_ = -1;
        return true;
    }
    const auto label = labels_.find(id);
    if (label == labels_.end())
        return true;
    // Brings the row to the top unless that would leave the last page short: row 20 of 50 with 36
    // visible gives first row 14.
    firstRow_ = std::max(std::min(label->second.id, rowCount_ - VisibleRows()), 0);
    firstColumn_ = static_cast<int32_t>(
        std::max<int64_t>(std::min<int64_t>(column, columnCount_ - VisibleColumns()), 0));
    LayoutRowLabels();
    return true;
}

void EvvChart::ResetHitCounts() {
    for (auto& [id, count] : hits_)
        count = 0;
}

// The painting order matters. Blocks are drawn without clipping to the grid, and the corner,
// labels and header go on afterwards to cover what reaches into the margins.
void EvvChart::Draw(ChartCanvas& dc) {
    const int w = kColumnWidth * zoom_;
    const int bw = kBlockUnit * zoom_;
    EvvFill(dc, kWhite, area_.left, area_.top, area_.right, area_.bottom);
    dc.SetFont(ChartFont{"Arial", 12, false, 0});
    dc.SetTextColor(ChartRgb(0, 0, 0));

    // 1. The grid.
    dc.SetPen(ChartPenStyle::Solid, 1, kGrid);
    int x = kLeftMargin;
    for (int64_t c = firstColumn_; c < columnCount_ && x <= area_.right; ++c) {
        x += w;
        dc.Line(x, 0, x, area_.bottom);
    }
    int y = kTopMargin;
    for (int32_t r = firstRow_; r < rowCount_ && y <= area_.bottom; ++r) {
        y += kRowHeight;
        dc.Line(0, y, area_.right, y);
    }

    // 2. The blocks of each visible frame.
    dc.SetPen(ChartPenStyle::Solid, 1, ChartRgb(0, 0, 0));
    x = kLeftMargin;
    for (int64_t c = firstColumn_; c < columnCount_ && x <= area_.right; ++c) {
        // Hits are counted per frame; without the reset, shades and offsets would carry on from
        // the previous column.
        ResetHitCounts();
        const int32_t first = source_.ColumnRecord(c);
        if (first == -1)
            break;
        if (!source_.ReadRecord(first, scratch_))
            continue;
        const uint32_t frame = scratch_.frame;
        const int64_t start = source_.RecordToRow(first);
        if (start < 0)
            continue;
        for (int64_t row = start;; ++row) {
            const int64_t record = source_.RowToRecord(row);
            if (record < 0 || !source_.ReadRecord(record, scratch_) || scratch_.frame != frame)
                break;
            EvvHit hit;
            if (!ClassifyRecord(scratch_, hit))
                continue;
            const int top = (hit.row - firstRow_) * kRowHeight + kTopMargin;
            // A row just above the first one has top 55 and passes this test; the header fill
            // later covers it.
            if (top < 0 || top >= area_.bottom)
                continue;
            // At zoom 1, six blocks fit in a column of 20. A seventh runs from 18 to 22 and
            // reaches into the next column, whose own blocks are painted over it. The extra 1 on
            // the right makes neighbours overlap.
            const int left = x + hit.hit * bw;
            dc.SetBrush(row == selectedRow_ ? kSelected : BlockColour(hit.event, hit.hit));
            dc.Rectangle(left, top + 6, left + bw + 1, top + kRowHeight);
        }
        x += w;
    }

    // 3. The corner.
    EvvFill(dc, kCornerFill, area_.left, area_.top, kLeftMargin, kTopMargin);
    dc.Text(10, 2 * kHeaderLine + 4, "Layer 1 Time");
    const char* names[] = {"Frame", "Mod51", "Mod26", "Mod52", "TC"};
    for (int i = 0; i < 5; ++i)
        dc.Text(100, 2 + i * kHeaderLine, names[i]);

    // 4. The row labels.
    EvvFill(dc, kHeaderFill, area_.left, kTopMargin, kLeftMargin, area_.bottom);
    for (const auto& [id, label] : labels_) {
        if (label.id >= firstRow_ && label.rect.top < area_.bottom)
            label.Draw(&dc);
    }

    // 5. The frame header.
    EvvFill(dc, kHeaderFill, kLeftMargin, area_.top, area_.right, kTopMargin);
    // EvvFill left a null pen, which would make the bracket lines below invisible.
    dc.SetPen(ChartPenStyle::Solid, 1, ChartRgb(0, 0, 0));
    const int l = kHeaderLine;
    const int charWidth = dc.TextExtent("A").cx;
    x = kLeftMargin;
    for (int64_t c = firstColumn_; c < columnCount_ && x <= area_.right; ++c) {
        const int32_t first = source_.ColumnRecord(c);
        if (first == -1 || !source_.ReadRecord(first, scratch_))
            continue;
        const std::vector<std::string> texts = HeaderTexts(scratch_.frame);
        // Each character is taken to be as wide as an A. At 7 pixels, two digits in a column of 20
        // start at (20 - 14) / 2 + 1 = 4; a text wider than the column starts at its left edge.
        // The lambdas capture x by reference and so follow the loop.
        auto offsetOf = [&](const std::string& text) {
            return std::max((w - static_cast<int>(text.size()) * charWidth) / 2 + 1, 0);
        };
        auto centred = [&](const std::string& text, int lineY) { dc.Text(x + offsetOf(text), lineY, text); };
        // The frame number, the one text that can be wider than its column,
        // stays within one column's width of where it starts.
        const int numberX = x + offsetOf(texts[0]);
        dc.ClippedText(numberX, 0, numberX, 0, numberX + w, l, texts[0]);
        for (int i = 1; i < 4; ++i)
            centred(texts[static_cast<size_t>(i)], i * l);
        dc.Line(x, 4 * l - 3, x, 4 * l);
        dc.Line(x, 4 * l, x + w, 4 * l);
        dc.Line(x + w, 4 * l - 3, x + w, 4 * l);
        centred(texts[4], 4 * l);
        x += w;
    }
}
