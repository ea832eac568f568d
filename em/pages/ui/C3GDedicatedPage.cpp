/*
 * Shows the state of a UMTS dedicated channel: labels, a coloured lamp and a set of lists. The
 * constructor builds either the FDD or the TD-SCDMA layout and files labels and lists in maps
 * under their control ids. Refresh has the model read the decoder, then looks up each target by id
 * and skips lists that the layout does not have. The handover list is filled separately, because
 * its number of rows changes.
 */
#include "C3GDedicatedPage.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QTableWidget>

#include "ControlSupport.h"
#include "DialogUnits.h"
#include "EMInfoDecoder.h"
#include "EmForm.h"
#include "EmReportList.h"
#include "IratPageWidgets.h"

namespace {
EmPageOptions UmtsDedicatedOptions() {
    EmPageOptions o;
    o.templateWidth = 497;
    o.templateHeight = 468;
    o.needsReady = true;
    o.answersScrollMessages = false;
    return o;
}

// The texts of the template: id, text, place in dialog units.
struct UmtsStatic {
    int id;
    const char* text;
    QRect units;
};
// Built once, at the first call. 1608 and 1808 lie almost on top of each other, which works
// because each layout hides one of them.
const std::vector<UmtsStatic>& UmtsStatics() {
    static const std::vector<UmtsStatic> statics = {
        {1556, "RRC state : ", {112, 14, 90, 8}},
        {1608, "Carrier freq :", {206, 13, 71, 8}},
        {1808, "Working freq:", {206, 14, 78, 8}},
        {1621, "Tx power :", {289, 14, 64, 8}},
        {1613, "SRNC ID:", {358, 14, 64, 8}},
        {1818, "CS over HSPA: ", {359, 26, 74, 8}},
        {1846, "64 QAM: N/A", {7, 27, 100, 8}},
        {1847, "16 QAM: N/A", {111, 27, 90, 8}},
        {1848, "DTX: N/A", {206, 27, 80, 8}},
        {1849, "DRX: N/A", {290, 27, 66, 8}},
        {1841, "HS-DSCH serving cell :", {7, 42, 146, 8}},
        {1842, "E-DCH serving cell :", {161, 42, 141, 8}},
        {1845, "2nd HS-DSCH serving cell: N/A", {309, 43, 180, 8}},
        {1843, "DL MAC HSPA type:", {8, 57, 146, 8}},
        {1844, "UL MAC HSPA type:", {179, 57, 138, 8}},
        {1893, "Intra-frequency monitored set", {253, 73, 237, 8}},
        {1813, "UAS RRCE handover sequence", {207, 342, 102, 8}},
        {1815, "Original cell", {189, 350, 60, 8}},
        {1816, "Target cell", {373, 350, 60, 8}},
        {1894, "HS-DSCH BLER (primary cell)", {49, 393, 120, 8}},
        {1895, "HS-DSCH BLER (secondary cell)", {236, 393, 120, 8}},
        {1896, "EDCH ACK RATE", {412, 393, 70, 8}},
    };
    return statics;
}
} // namespace

// The lamp and the face band 10 pixels above and below it, drawn
// through an off-screen image. A child of the content, it follows the
// page's scroll position.
class C3GDedicatedPage::Lamp : public QWidget {
public:
    explicit Lamp(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("lamp")); }
    // The same colour returns early, so a refresh without a change causes no repaint.
    void SetColour(const QColor& colour) {
        if (colour == colour_)
            return;
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The image is sized in device pixels and then told the ratio, so drawing below stays in
        // logical units. At ratio 2 a lamp 14 wide gets an image 28 wide and stays sharp.
        QImage image(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(devicePixelRatioF());
        // The dialog face around the lamp (the page's own background).
        image.fill(palette().color(QPalette::Window));
        {
            // The inner block ends this painter before the image is drawn to the widget, so the
            // drawing is complete when the image is read.
            QPainter off(&image);
            off.setPen(QPen(colour_, 1));
            off.setBrush(colour_);
            // The 20 takes off the band of 10 above and below. The rectangle is one smaller
            // because a 1 pixel outline reaches one further to the right and bottom, and would be
            // cut off there.
            off.drawEllipse(QRect(0, 10, width(), height() - 20).adjusted(0, 0, -1, -1));
        }
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), image);
    }

private:
    QColor colour_ = Qt::white;
};

C3GDedicatedPage::C3GDedicatedPage(int pageKind, QWidget* parent, const bool* tdd)
    : EmPage(pageKind, UmtsDedicatedOptions(), parent), model_(IratTargetIsTdd(tdd)) {
    setObjectName(QStringLiteral("C3GDedicatedPage"));
    QWidget* content = Content();
    const bool td = model_.Tdd();
    // This label is not filed in texts_, so Refresh does not change it. It is kept only to place
    // the lamp beside it.
    QLabel* status = MakeEmStatic(content, "Service status :", {7, 14, 52, 8}, 1648);
    for (const UmtsStatic& s : UmtsStatics())
        texts_[s.id] = MakeEmStatic(content, s.text, s.units, s.id);
    autoSwitch_ = MakeIratAutoSwitch(this, {433, 11, 55, 10});
    MakeEmStatic(content, "Active set (FDD only)", {7, 73, 237, 8});
    MakeEmStatic(content, "Intra-frequency detected set (FDD only)", {7, 164, 237, 8});
    MakeEmStatic(content, "GSM cell", {253, 165, 237, 8});
    MakeEmStatic(content, "GAP information", {7, 254, 237, 8});
    MakeEmStatic(content, "PS related info", {253, 254, 237, 8});

    // The lamp: right of the label, one pixel taller at each end.
    const QRect label = status->geometry();
    // QRect::right() would be one less than x + width. A label at 12 with width 90 gives 102, so
    // the lamp starts at 107.
    const int right = label.x() + label.width();
    lampRect_ = QRect(right + 5, label.y() - 1, 14, label.height() + 2);
    lamp_ = new Lamp(content);
    // The 10 pixels added at both ends are the band that paintEvent leaves free; the two places
    // must change together.
    lamp_->setGeometry(lampRect_.adjusted(0, -10, 0, 10));

    // In the TD-SCDMA layout the active and detected set lists are made with no titles and no
    // rows, so they stay as empty boxes beside their FDD-only captions.
    const std::vector<const char*> none;
    const auto& cellTitles = UmtsDedicatedModel::CellTitles(td);
    const int cellRows = UmtsDedicatedModel::kUmtsCellRows;
    lists_[1649] = MakeEmReportList(1649, td ? none : cellTitles, td ? 0 : cellRows, {7, 83, 237, 72}, content);
    lists_[1650] = MakeEmReportList(1650, cellTitles, cellRows, {253, 83, 237, 72}, content);
    lists_[1421] = MakeEmReportList(1421, td ? none : cellTitles, td ? 0 : cellRows, {7, 174, 237, 72}, content);
    // The two FDD-only lists may have no columns, and dividing by their count would then be a
    // division by zero.
    for (int id : {1649, 1650, 1421})
        if (lists_[id]->columnCount() > 0)
            SetEmListColumnWidths(lists_[id], (lists_[id]->width() - 21) / lists_[id]->columnCount());
    lists_[1651] = MakeEmReportList(1651, {"FreqBand", "ARFCN", "BSIC", "RSSI", "Verified"},
                                    UmtsDedicatedModel::kGsmRows, {253, 175, 237, 72}, content);
    SetEmListColumnWidths(lists_[1651], (lists_[1651]->width() - 21) / 5);
    lists_[1652] = MakeEmReportList(1652, {"tgpsi", "measure purpose", "gap status"}, UmtsDedicatedModel::kGapRows,
                                    {7, 264, 237, 72}, content);
    // Fixed widths in pixels, 330 together, independent of the width of the list.
    lists_[1652]->setColumnWidth(0, 50);
    lists_[1652]->setColumnWidth(1, 180);
    lists_[1652]->setColumnWidth(2, 100);
    lists_[1619] = MakeEmReportList(1619, {"RAB Id", "RB Id", "DL rate", "UL rate"}, UmtsDedicatedModel::kBearerRows,
                                    {253, 264, 237, 72}, content);
    SetEmListColumnWidths(lists_[1619], (lists_[1619]->width() - 21) / 4);

    if (td) {
        // Hidden labels stay in texts_, so Refresh can go on writing to them by id.
        for (int id : {1608, 1621})
            texts_[id]->hide();
        for (int id : {1894, 1895, 1896})
            texts_[id]->hide();
        texts_[1893]->setText(QStringLiteral("TD-SCDMA Cell"));
        QTableWidget* handovers = MakeEmReportList(
            1814,
            {"Seq NO.", "Handover Type", "Primary Frequency", "Working Frequency", "PhysCellID", "Primary Frequency",
             "Working Frequency", "PhysCellID"},
            0, {7, 361, 483, 99}, content);
        // The first column gives 30 pixels to the second, so the total stays 8 * w. A list 821
        // wide gives w = 100, hence 70, 130 and six times 100. The equal widths must be set first,
        // as they cover these two columns too.
        const int w = (handovers->width() - 21) / 8;
        SetEmListColumnWidths(handovers, w);
        handovers->setColumnWidth(0, w - 30);
        handovers->setColumnWidth(1, w + 30);
        lists_[1814] = handovers;
    } else {
        for (int id : {1808, 1815, 1816})
            texts_[id]->hide();
        texts_[1813]->setText(QStringLiteral("Network config"));
        QTableWidget* fdpch =
            MakeEmReportList(1817, {"Parameter", "RL0", "RL1", "RL2", "RL3", "RL4", "RL5"}, 1, {7, 352, 483, 38}, content);
        // 125 is the 120 of the first column plus 5 to spare. At 725 pixels the six others get 600
        // / 6 = 100. The first column is set afterwards, or the equal width would replace it.
        SetEmListColumnWidths(fdpch, (fdpch->width() - 125) / 6);
        fdpch->setColumnWidth(0, 120);
        lists_[1817] = fdpch;
        const std::vector<const char*> bler = {"BLER(new and retx)", "BLER(new data only)", "BLER(after re-tx):"};
        lists_[1653] = MakeEmReportList(1653, bler, 1, {7, 404, 186, 38}, content);
        lists_[1654] = MakeEmReportList(1654, bler, 1, {200, 404, 185, 38}, content);
        // One width serves both lists, whose places differ by a single dialog unit.
        const int blerWidth = (lists_[1653]->width() - 5) / 3;
        SetEmListColumnWidths(lists_[1653], blerWidth);
        SetEmListColumnWidths(lists_[1654], blerWidth);
        lists_[1655] = MakeEmReportList(1655, {"EDCH ACK RATE"}, 1, {391, 404, 99, 38}, content);
        lists_[1655]->setColumnWidth(0, lists_[1655]->width() - 5);
    }
    // List gives null in the TD-SCDMA layout, where 1817 is not made. In FDD the grid shows the
    // model's initial content before the first refresh.
    if (QTableWidget* fdpch = List(1817))
        ApplyEmGrid(fdpch, model_.Fdpch());
    FinishSetUp();
}

// Uses find, since operator[] would add an empty entry for an unknown id. Callers must expect
// null.
QLabel* C3GDedicatedPage::Text(int id) const {
    const auto found = texts_.find(id);
    return found == texts_.end() ? nullptr : found->second;
}

// Null tells that this layout has no such list; the constructor, Refresh and ApplyHandovers rely
// on that.
QTableWidget* C3GDedicatedPage::List(int id) const {
    const auto found = lists_.find(id);
    return found == lists_.end() ? nullptr : found->second;
}

// Without a decoder the page keeps what it shows. The model is refreshed first, because the steps
// below only read its results.
void C3GDedicatedPage::Refresh() {
    const EMInfoDecoder* decoder = CurrentDecoder();
    if (!decoder)
        return;
    model_.Refresh(*decoder);
    ApplyEmLabels(texts_, model_.Texts());
    autoSwitch_->setChecked(model_.AutoSwitch());
    lamp_->SetColour(ToQColor(model_.LampColour()));
    // Pairs list ids with model grids by reference, for this call only. 1817 and 1653 to 1655
    // exist in the FDD layout alone, so the loop tests each lookup. A new list needs an entry here
    // as well as in the constructor.
    const struct {
        int id;
        const EmGridValues& values;
    } grids[] = {{1649, model_.ActiveSet()}, {1650, model_.MonitoredSet()}, {1421, model_.DetectedSet()},
                 {1651, model_.GsmCells()},  {1652, model_.Gaps()},         {1619, model_.Bearers()},
                 {1817, model_.Fdpch()},     {1653, model_.PrimaryBler()},  {1654, model_.SecondaryBler()},
                 {1655, model_.AckRate()}};
    for (const auto& g : grids)
        if (QTableWidget* list = List(g.id))
            ApplyEmGrid(list, g.values);
    ApplyHandovers();
}

// Only the TD-SCDMA layout has list 1814; in FDD this returns at once.
void C3GDedicatedPage::ApplyHandovers() {
    QTableWidget* list = List(1814);
    if (!list)
        return;
    const auto& rows = model_.Handovers();
    // The row count is set before the cells are looked up, so new rows can be filled and surplus
    // ones disappear. With no handovers the list becomes empty.
    SetEmListRowCount(list, static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            // item returns null for a cell without an item, and such a cell is skipped. Unchanged
            // text is not written again, which saves needless change signals and repaints.
            QTableWidgetItem* item = list->item(static_cast<int>(r), static_cast<int>(c));
            const QString text = QString::fromStdString(rows[r][c]);
            if (item && item->text() != text)
                item->setText(text);
        }
    }
}
