/*
 * Builds a form from tables of groups and fields, then writes values into it by control id. The
 * EmForm constructor creates the widgets and records them in maps, by title for groups and by id
 * for edit boxes; Edit, Group, AddToGroup and Apply work through those maps. The free functions do
 * the same job for labels and grids held by the caller. Texts are compared with what is shown
 * before they are set, so a refresh with equal values leaves the widgets alone.
 */
#include "EmForm.h"

#include <algorithm>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableWidget>
#include <QVBoxLayout>

// The content widget must not have a layout yet, as Qt refuses a second one. Titles and ids serve
// as map keys and so must be unique over the whole form: with a repeated id, the later box is the
// one Edit and Apply reach.
EmForm::EmForm(QWidget* content, const std::vector<EmGroupLayout>& groups, EditMaker editMaker) {
    auto* columns = new QHBoxLayout(content);
    columns->setContentsMargins(4, 4, 4, 4);
    columns->setSpacing(4);
    std::vector<QVBoxLayout*> columnLayouts;
    for (const EmGroupLayout& group : groups) {
        // Creates columns up to the one asked for: a first group in column 2 makes columns 0, 1
        // and 2, and an empty column still takes its equal share of the width.
        while (static_cast<int>(columnLayouts.size()) <= group.column) {
            auto* column = new QVBoxLayout;
            column->setSpacing(2);
            columns->addLayout(column, 1);
            columnLayouts.push_back(column);
        }
        auto* box = new QGroupBox(QString::fromUtf8(group.title), content);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(4, 2, 4, 2);
        boxLayout->setSpacing(1);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(3);
        grid->setVerticalSpacing(1);
        boxLayout->addLayout(grid);
        int row = 0;
        int slot = 0; // the field's place in its row
        for (const EmFieldLayout& field : group.fields) {
            const bool wide = field.widest != nullptr;
            // A wide field starts on a fresh row and the next field goes below it. With fields A,
            // wide W and B, A lands in row 0, W in row 1 and B in row 2, even if two fields fit in
            // a row.
            if (wide && slot > 0) {
                ++row;
                slot = 0;
            }
            // A field takes two grid columns, label then boxes: slot 1 has its label in column 2
            // and its boxes in column 3.
            const int column = slot * 2;
            grid->addWidget(new QLabel(QString::fromUtf8(field.label), box), row, column);
            auto* edits = new QHBoxLayout;
            edits->setSpacing(1);
            for (int id : field.ids) {
                QLineEdit* edit = editMaker ? editMaker(box) : new QLineEdit(box);
                edit->setObjectName(QStringLiteral("edit%1").arg(id));
                if (wide)
                    edit->setMinimumWidth(LineEditWidthFor(*edit, QString::fromUtf8(field.widest)));
                edits->addWidget(edit);
                edits_[id] = edit;
            }
            if (wide) {
                // The boxes span the rest of the row: with two fields per row that is 2 * 2 - 1 =
                // 3 columns, from column 1 to 3.
                grid->addLayout(edits, row, column + 1, 1, group.fieldsPerRow * 2 - 1);
                ++row;
                continue;
            }
            grid->addLayout(edits, row, column + 1);
            if (++slot == group.fieldsPerRow) {
                ++row;
                slot = 0;
            }
        }
        // The odd columns hold the boxes and take the spare width; the label columns keep to their
        // text.
        for (int c = 1; c < group.fieldsPerRow * 2; c += 2)
            grid->setColumnStretch(c, 1);
        const QString title = QString::fromUtf8(group.title);
        groups_[title] = box;
        groupLayouts_[title] = boxLayout;
        columnLayouts[static_cast<size_t>(group.column)]->addWidget(box);
    }
    // The stretch at the bottom keeps the groups together at the top of their column.
    for (QVBoxLayout* column : columnLayouts)
        column->addStretch(1);
}

QGroupBox* EmForm::Group(const QString& title) const {
    const auto found = groups_.find(title);
    return found == groups_.end() ? nullptr : found->second;
}

// With an unknown title nothing happens: the widget keeps its parent and remains the caller's to
// place or delete.
void EmForm::AddToGroup(const QString& title, QWidget* widget, int stretch) {
    const auto found = groupLayouts_.find(title);
    if (found == groupLayouts_.end())
        return;
    widget->setParent(groups_[title]);
    found->second->addWidget(widget, stretch);
}

QLineEdit* EmForm::Edit(int id) const {
    const auto found = edits_.find(id);
    return found == edits_.end() ? nullptr : found->second;
}

void SetTextIfChanged(QLineEdit* edit, const std::string& text) {
    const QString value = QString::fromStdString(text);
    // setText moves the cursor to the end and drops the selection even for an equal text, so the
    // comparison keeps both intact.
    if (edit->text() != value)
        edit->setText(value);
}

void ApplyEmLabels(const std::map<int, QLabel*>& labels, const EmFormValues& values) {
    for (const auto& [id, box] : values.Boxes()) {
        const auto found = labels.find(id);
        // A null label is passed over like a missing id.
        if (found == labels.end() || !found->second)
            continue;
        const QString text = QString::fromStdString(box.text);
        if (found->second->text() != text)
            found->second->setText(text);
    }
}

// Boxes that values does not name keep their text and state, and ids without a box are ignored.
void EmForm::Apply(const EmFormValues& values) const {
    for (const auto& [id, box] : values.Boxes()) {
        QLineEdit* edit = Edit(id);
        if (!edit)
            continue;
        SetTextIfChanged(edit, box.text);
        if (edit->isEnabled() != box.enabled)
            edit->setEnabled(box.enabled);
    }
}

int LineEditWidthFor(const QLineEdit& edit, const QString& text) {
    // As QLineEdit's own size hint: the text, its two-pixel margins on either
    // side, the text margins and the frame the style puts around them.
    const QMargins margins = edit.textMargins() + edit.contentsMargins();
    // A text 50 pixels wide in a box without extra margins gives a contents width of 50 + 4 + 1 =
    // 55; the style adds the frame to that below.
    const QSize contents(edit.fontMetrics().horizontalAdvance(text) + 4 + 1 + margins.left() + margins.right(),
                         edit.fontMetrics().height());
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    return edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, &edit).width();
}

QTableWidget* MakeEmGrid(int id, int rows, int columns, int fixedRows, int fixedColumns, QWidget* parent) {
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setObjectName(QStringLiteral("grid%1").arg(id));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Qt's larger default minimum could stop the sections from shrinking to fit, and with the
    // scroll bars off the excess would be out of reach.
    grid->horizontalHeader()->setMinimumSectionSize(4);
    grid->verticalHeader()->setMinimumSectionSize(4);
    // The row titles are shown whole; the value columns share the rest.
    for (int c = 0; c < std::min(fixedColumns, columns); ++c)
        grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QBrush header = grid->palette().brush(QPalette::Button);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Every cell gets an item here because ApplyEmGrid writes only into existing items.
            // The grid takes ownership of them.
            auto* item = new QTableWidgetItem;
            // Either condition makes a header cell: a 3 x 3 grid with one fixed row and one fixed
            // column has five.
            if (r < fixedRows || c < fixedColumns) {
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(header);
            }
            grid->setItem(r, c, item);
        }
    }
    return grid;
}

void ApplyEmGrid(QTableWidget* grid, const EmGridValues& values) {
    // The smaller size wins: with 10 grid rows and 8 rows of values, the last two rows keep their
    // old text.
    const int rows = std::min(grid->rowCount(), values.Rows());
    const int columns = std::min(grid->columnCount(), values.Columns());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            QTableWidgetItem* item = grid->item(r, c);
            const QString text = QString::fromStdString(values.Cell(r, c));
            if (item && item->text() != text)
                item->setText(text);
        }
    }
}
