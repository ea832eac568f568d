#pragma once
// What a window shows, read from its widgets' state: the rows of its lists
// and trees, the texts of its cells, labels and boxes, and its picture. Two
// readings of one window tell whether what it shows changed.
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <sstream>
#include <string>

struct WindowShows {
    int64_t rows = 0;       // rows of its item views (children of the top rows included)
    int64_t cellTexts = 0;  // non-empty cell texts among the rows read
    int64_t boxTexts = 0;   // non-empty texts of its edits, spin boxes and combo boxes
    int64_t labelTexts = 0; // non-empty label texts
    int64_t choices = 0;    // check boxes and radio buttons
    // Cell and box texts that carry a value: not empty, not a zero, "False"
    // or "No Change" (what a page shows before any report filled it).
    int64_t values = 0;
    int colours = 0;        // distinct colours of its picture (sampled)
    QSize image;
    size_t modelPrint = 0; // the texts of the item views read
    size_t textPrint = 0;  // the edits', boxes' and labels' texts
    size_t imagePrint = 0; // the picture
    // The points of its charts' series (a tour reads the charts it knows).
    int64_t points = 0;
    size_t pointPrint = 0;
    // The values of a window's own model that a tour reads (the FLC pools'
    // states, ...).
    int64_t figures = 0;
    size_t figurePrint = 0;

    // The figures as a line of the tour's list ("rows 1243, texts 12, ...").
    std::string Summary() const {
        std::ostringstream out;
        out << "rows " << rows << ", cells " << cellTexts << ", boxes " << boxTexts << ", labels " << labelTexts << ", choices " << choices << ", values " << values
            << (points > 0 ? ", points " + std::to_string(points) : std::string())
            << (figures > 0 ? ", figures " + std::to_string(figures) : std::string()) << ", image " << image.width() << "x" << image.height() << " (" << colours << " colours)";
        return out.str();
    }
};

namespace window_probe {

inline bool IsValue(const QString& text) {
    static const QStringList blank{"0", "0.0", "0x0", "0x00", "False", "No Change", "-"};
    const QString t = text.trimmed();
    return !t.isEmpty() && !blank.contains(t);
}

inline void Mix(size_t& print, const QString& text) {
    print = print * 1099511628211ULL ^ qHash(text);
}

// Reads the rows of a model: every top row, and the children of the first
// rows (trees), the cells' texts of the first and last rows.
inline void ReadModel(const QAbstractItemModel& model, WindowShows& shows) {
    const int top = model.rowCount();
    const int columns = model.columnCount();
    std::function<void(const QModelIndex&, int)> read = [&](const QModelIndex& parent, int depth) {
        const int n = model.rowCount(parent);
        shows.rows += n;
        for (int r = 0; r < n; ++r) {
            const bool readCells = r < 200 || r >= n - 50;
            if (!readCells && depth > 0)
                continue;
            for (int c = 0; c < columns && readCells; ++c) {
                const QString text = model.data(model.index(r, c, parent), Qt::DisplayRole).toString();
                if (!text.isEmpty()) {
                    ++shows.cellTexts;
                    shows.values += IsValue(text);
                    Mix(shows.modelPrint, text);
                }
            }
            const QModelIndex row = model.index(r, 0, parent);
            if (depth < 3 && r < 200 && model.hasChildren(row))
                read(row, depth + 1);
        }
    };
    (void)top;
    read(QModelIndex(), 0);
}

} // namespace window_probe

// Reads a window and everything inside it.
// Without picture, its picture is not taken (image, colours and imagePrint
// stay empty): the texts are read far faster.
inline WindowShows ProbeWindow(QWidget* window, bool picture = true) {
    WindowShows shows;
    if (!window)
        return shows;
    std::set<const QAbstractItemModel*> models;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(window) && w != window)
            continue;
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            // A combo box's popup list counts as the box's own text.
            if (view->model() && !qobject_cast<QComboBox*>(view->parentWidget()) &&
                models.insert(view->model()).second)
                window_probe::ReadModel(*view->model(), shows);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            if (!qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) && !qobject_cast<QComboBox*>(edit->parentWidget()) &&
                !edit->text().isEmpty()) {
                ++shows.boxTexts;
                shows.values += window_probe::IsValue(edit->text());
                window_probe::Mix(shows.textPrint, edit->text());
            }
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            ++shows.boxTexts;
            shows.values += window_probe::IsValue(spin->text());
            window_probe::Mix(shows.textPrint, spin->text());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (!combo->currentText().isEmpty()) {
                ++shows.boxTexts;
                shows.values += window_probe::IsValue(combo->currentText());
                window_probe::Mix(shows.textPrint, combo->currentText());
            }
        } else if (auto* text = qobject_cast<QTextEdit*>(w)) {
            if (!text->toPlainText().isEmpty()) {
                ++shows.boxTexts;
                shows.values += window_probe::IsValue(text->toPlainText());
                window_probe::Mix(shows.textPrint, text->toPlainText());
            }
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
            if (!plain->toPlainText().isEmpty()) {
                ++shows.boxTexts;
                shows.values += window_probe::IsValue(plain->toPlainText());
                window_probe::Mix(shows.textPrint, plain->toPlainText());
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->isCheckable()) {
                ++shows.choices;
                window_probe::Mix(shows.textPrint, button->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
            }
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->text().isEmpty()) {
                ++shows.labelTexts;
                window_probe::Mix(shows.textPrint, label->text());
            }
        }
    }
    if (!picture)
        return shows;
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    shows.image = image.size();
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(line[x]);
    }
    shows.colours = static_cast<int>(colours.size());
    if (!image.isNull())
        shows.imagePrint = qHashBits(image.constBits(), static_cast<size_t>(image.sizeInBytes()));
    return shows;
}
