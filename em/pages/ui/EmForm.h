#pragma once
// The controls of a page from a table: group boxes in columns, each with
// labelled edit boxes by control id, and the grids (a QTableWidget: no
// editing, rows and columns stretched to fill it). Values go to the boxes
// and cells only where they changed.
#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "EmFormValues.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QVBoxLayout;
class QWidget;

struct EmFieldLayout {
    const char* label;
    std::vector<int> ids;
    // The longest text the field shows, when it is longer than a box of the
    // group holds: the field then takes a row of its own and its box is made
    // wide enough for the text.
    const char* widest = nullptr;
};

struct EmGroupLayout {
    const char* title;
    int column; // 0, 1, ...
    std::vector<EmFieldLayout> fields;
    int fieldsPerRow = 2;
};

class EmForm {
public:
    using EditMaker = std::function<QLineEdit*(QWidget* parent)>;
    // Builds the groups into content (a layout is set on it); editMaker makes
    // each edit box (a plain QLineEdit when null).
    EmForm(QWidget* content, const std::vector<EmGroupLayout>& groups, EditMaker editMaker = nullptr);

    QGroupBox* Group(const QString& title) const;
    // Places a widget under the fields of the group.
    void AddToGroup(const QString& title, QWidget* widget, int stretch = 0);
    QLineEdit* Edit(int id) const;
    const std::map<int, QLineEdit*>& Edits() const { return edits_; }
    // Texts and enabled states of the boxes values names.
    void Apply(const EmFormValues& values) const;

private:
    std::map<QString, QGroupBox*> groups_;
    std::map<QString, QVBoxLayout*> groupLayouts_;
    std::map<int, QLineEdit*> edits_;
};

// The width a line edit needs to show text whole (frame and margins included).
int LineEditWidthFor(const QLineEdit& edit, const QString& text);

// A grid of rows x columns, object name "grid<id>"; fixed rows and columns
// are drawn as headers (grey, not selectable).
QTableWidget* MakeEmGrid(int id, int rows, int columns, int fixedRows, int fixedColumns, QWidget* parent);
void ApplyEmGrid(QTableWidget* grid, const EmGridValues& values);
// Sets the text only when it differs.
void SetTextIfChanged(QLineEdit* edit, const std::string& text);
// Each value's text on the label of its id (ids without a label are passed
// over), set only when it differs.
void ApplyEmLabels(const std::map<int, QLabel*>& labels, const EmFormValues& values);
