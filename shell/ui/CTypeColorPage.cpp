/*
 * Lays out the type labels and the font sample, and edits a font and a colour map that belong to
 * the caller. The constructor records the grid cell of each label, OnInitDialog pairs those
 * records with the map's entries and creates the swatches, and OnOK copies the results back
 * through the stored pointers, which must stay valid until then. OnOK and OnCancel both delete the
 * swatches, so OnInitDialog has to run again before the page is reused.
 */
#include "CTypeColorPage.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "CColorStatic.h"
#include "CFontStatic.h"
#include "RegData.h"

namespace {
struct TypeGroup {
    int id;
    const char* title;
    std::vector<const char*> labels;
};
// Reordering groups or labels changes which colour lands beside which label, since OnInitDialog
// pairs them by position.
const TypeGroup kGroups[] = {
    {2015, "Integer types", {"Char :", "Short :", "Int :", "Long :", "Long long :"}},
    {2017, "Unsigned integer types", {"Char :", "Short :", "Int :", "Long :", "Long long :"}},
    {2018, "Float types", {"Float :", "Double :", "Long double :"}},
    {2019, "Misc types", {"Struct :", "Union :", "Enum :", "Array :", "Pointer :"}},
};

// Holds the font sample, which sizes itself to its text in the chosen font,
// and keeps room for it whatever size it takes.
class SampleHolder : public QWidget {
public:
    explicit SampleHolder(QWidget* parent) : QWidget(parent) {}
    void Hold(QWidget* sample) {
        sample_ = sample;
        // The filter reports later resizes; the direct Follow call covers the size the sample has
        // already.
        sample->installEventFilter(this);
        Follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == sample_ && event->type() == QEvent::Resize)
            Follow();
        // Returning false lets the sample handle its own resize event as well.
        return false;
    }

private:
    void Follow() { setMinimumSize(sample_->size()); }
    QWidget* sample_ = nullptr;
};
} // namespace

CTypeColorPage::CTypeColorPage(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Type Color"));
    auto* page = new QVBoxLayout(this);
    auto* groups = new QGridLayout();
    page->addLayout(groups);
    int index = 0;
    for (const TypeGroup& group : kGroups) {
        auto* box = new QGroupBox(QString::fromLatin1(group.title), this);
        box->setObjectName(QString::number(group.id));
        auto* grid = new QGridLayout(box);
        // Column 1 stays free for the swatch; column 2 and the row after the last label take the
        // spare space, keeping labels and swatches together.
        grid->setColumnStretch(2, 1);
        int row = 0;
        for (const char* text : group.labels) {
            auto* label = new QLabel(QString::fromLatin1(text), box);
            grid->addWidget(label, row, 0);
            labels_.push_back({label, grid, row});
            ++row;
        }
        grid->setRowStretch(row, 1);
        // Two groups to a row: indices 0 to 3 land at (0,0), (0,1), (1,0) and (1,1).
        groups->addWidget(box, index / 2, index % 2);
        ++index;
    }

    auto* fontBox = new QGroupBox(QStringLiteral("Font"), this);
    auto* fontRow = new QHBoxLayout(fontBox);
    fontRow->addWidget(new QLabel(QStringLiteral("Current font  :"), fontBox));
    auto* holder = new SampleHolder(fontBox);
    fontSample_ = new CFontStatic(holder);
    fontSample_->setObjectName(QString::number(kFontSampleId));
    fontSample_->setText(QStringLiteral("Message"));
    holder->Hold(fontSample_);
    fontRow->addWidget(holder, 1);
    page->addWidget(fontBox);
    page->addWidget(
        new QLabel(QStringLiteral("Prompt: Click the colored icon to change font or color."), this));
    page->addStretch(1);
}

CTypeColorPage::~CTypeColorPage() = default;

void CTypeColorPage::SetFont(std::string* face, int32_t* size) {
    face_ = face;
    size_ = size;
}

void CTypeColorPage::SetColorMap(std::map<int32_t, ColorRef>* colors) {
    colors_ = colors;
}

void CTypeColorPage::OnInitDialog() {
    if (face_ && size_)
        fontSample_->SetFaceAndSize(*face_, *size_);
    // Drops the swatches of an earlier call, which would otherwise stay in the same grid cells.
    RemoveSwatches();
    if (!colors_)
        return;
    // Labels and entries advance together, whatever the key values: keys 3 and 7 would go to the
    // first two labels, and the loop would end there.
    auto entry = colors_->begin();
    for (const TypeLabel& type : labels_) {
        if (entry == colors_->end())
            break;
        const int side = type.label->sizeHint().height();
        auto* swatch = new CColorStatic(type.label->parentWidget());
        swatch->setFixedSize(side, side);
        swatch->SetColor(entry->second);
        swatch->setCursor(Qt::PointingHandCursor);
        type.grid->addWidget(swatch, type.row, 1);
        swatches_.emplace(entry->first, swatch);
        ++entry;
    }
}

void CTypeColorPage::OnOK() {
    if (face_)
        SetSettingsString(*face_, fontSample_->FaceName());
    if (size_)
        *size_ = fontSample_->PointSizeTenths();
    if (colors_) {
        // Only keys that received a swatch are written, so surplus map entries keep their colours.
        // This must happen before RemoveSwatches deletes the controls being read.
        for (const auto& [key, swatch] : swatches_)
            (*colors_)[key] = swatch->GetColor();
    }
    RemoveSwatches();
}

void CTypeColorPage::OnCancel() {
    RemoveSwatches();
}

void CTypeColorPage::RemoveSwatches() {
    for (const auto& [key, swatch] : swatches_)
        delete swatch;
    // Clearing the map with the widgets leaves no dangling pointers for Swatches or for a second
    // call.
    swatches_.clear();
}
