/*
 * Builds the 3G status page in code and fills it from UasBasicModel. The constructor files each
 * label, box and list in a map under its model id, and Refresh walks the model's values and finds
 * the widgets through those maps. Whether the target is TDD is asked through tdd_: the answer at
 * set-up fixes the visible labels and the list columns, and a new answer goes to the model at each
 * refresh. EmLamp is the small coloured circle in the status line.
 */
#include "CUASBasicPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "EMInfoDecoder.h"
#include "EmForm.h"
#include "EmUmtsControls.h"
#include "TargetCapability.h"

using M = UasBasicModel;

EmLamp::EmLamp(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("EmLamp"));
    setFixedSize(14, 14);
}

// Refresh calls this each time, so an unchanged colour returns early and causes no repaint.
void EmLamp::SetColour(uint32_t rgb) {
    if (rgb == colour_)
        return;
    colour_ = rgb;
    update();
}

void EmLamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128 and blue 0. Higher bits
    // are ignored.
    const QColor colour(static_cast<int>((colour_ >> 16) & 0xFF), static_cast<int>((colour_ >> 8) & 0xFF),
                        static_cast<int>(colour_ & 0xFF));
    painter.setPen(QPen(colour, 1));
    painter.setBrush(colour);
    // One pixel less in width and height leaves room for the outline, which is centred on the edge
    // of the ellipse and would be clipped at the full 14 x 14.
    painter.drawEllipse(rect().adjusted(0, 0, -1, -1));
}

namespace {
EmPageOptions UasBasicOptions() {
    EmPageOptions o;
    o.templateWidth = 636;
    o.templateHeight = 691;
    o.needsReady = true;
    return o;
}

// Looks the feature up at every call and keeps no copy, so a change in the target's capabilities
// shows at the next question.
bool UasTargetIsTdd() {
    return TargetCapability::Global().IsSupported(TargetCapability::kDbForTdd);
}
} // namespace

CUASBasicPage::CUASBasicPage(int pageKind, QWidget* parent, std::function<bool()> tdd)
    : EmPage(pageKind, UasBasicOptions(), parent), tdd_(tdd ? std::move(tdd) : std::function<bool()>(UasTargetIsTdd)) {
    setObjectName(QStringLiteral("CUASBasicPage"));
    // Must be set before the widgets are made, as the label visibility and M::Columns below depend
    // on it. Refresh does not change it, so the widgets keep the layout chosen here.
    tddLayout_ = tdd_();
    auto* top = new QVBoxLayout(Content());
    top->setContentsMargins(6, 6, 6, 6);
    top->setSpacing(4);
    // Makes a label and files it under its id, which is how Refresh reaches it. It has no parent
    // yet; the layout it is added to gives it one once that layout belongs to a widget.
    const auto label = [this](int id, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text));
        l->setObjectName(QStringLiteral("label%1").arg(id));
        labels_[id] = l;
        return l;
    };
    const auto box = [this](int id) {
        auto* e = new QLineEdit;
        e->setObjectName(QStringLiteral("edit%1").arg(id));
        e->setReadOnly(true);
        // Boxes start greyed; Refresh then sets the enabled state the model gives for each.
        e->setEnabled(false);
        boxes_[id] = e;
        return e;
    };

    // Status line: service state and lamp, RRC state, SRNC, auto switch.
    auto* status = new QHBoxLayout;
    status->addWidget(label(M::kServiceStatus, "Service status :"));
    lamp_ = new EmLamp;
    status->addWidget(lamp_);
    status->addSpacing(20);
    status->addWidget(label(M::kRrcState, "RRC State :"));
    status->addSpacing(20);
    status->addWidget(label(M::kSrnc, "SRNC ID:"));
    status->addSpacing(20);
    autoSwitch_ = MakeEmAutoSwitch(this);
    status->addWidget(autoSwitch_);
    status->addStretch(1);
    top->addLayout(status);

    // FACH DRX, CS over HSPA and the frequency labels of the layout.
    auto* line = new QHBoxLayout;
    line->addWidget(label(M::kFachDrx, "FACH DRX:"));
    line->addSpacing(20);
    line->addWidget(label(M::kCsOverHspa, "CS over HSPA: "));
    line->addSpacing(20);
    // Both sets of labels are created whatever the target is, and one of them is hidden. Label()
    // therefore finds these ids in either layout, and the model's texts need no special case.
    const std::pair<int, const char*> fdd[] = {{M::kCarrierFreq, "Carrirer Freq :"}, {M::kServingCell, "Serving Cell :"}};
    const std::pair<int, const char*> tddLabels[] = {{M::kPrimaryFreq, "Primary Freq :"},
                                                     {M::kCellParamId, "Cell Param Id :"},
                                                     {M::kWorkingFreq, "Working Freq :"},
                                                     {M::kUppchPosition, "UpPCH Position :"}};
    for (const auto& [id, text] : fdd) {
        line->addWidget(label(id, text));
        labels_[id]->setVisible(!tddLayout_);
        line->addSpacing(20);
    }
    for (const auto& [id, text] : tddLabels) {
        line->addWidget(label(id, text));
        labels_[id]->setVisible(tddLayout_);
        line->addSpacing(20);
    }
    line->addStretch(1);
    top->addLayout(line);

    // The serving and neighbour SIB blocks.
    for (bool neighbour : {false, true}) {
        auto* group = new QGroupBox(neighbour ? QStringLiteral("Neighbor cell SIB status")
                                              : QStringLiteral("Serving cell SIB status"));
        auto* v = new QVBoxLayout(group);
        auto* texts = new QHBoxLayout;
        texts->addWidget(label(neighbour ? M::kNeighbourUarfcn : M::kServingUarfcn, "UARFCN :"));
        texts->addSpacing(20);
        texts->addWidget(label(neighbour ? M::kNeighbourPsc : M::kServingPsc, "PSC :"));
        texts->addSpacing(20);
        texts->addWidget(label(neighbour ? M::kNeighbourDeferred : M::kServingDeferred, "Deferred SIB 11/11bis/12 :"));
        texts->addSpacing(20);
        texts->addWidget(label(neighbour ? M::kNeighbourFinished : M::kServingFinished, "Finished :"));
        texts->addStretch(1);
        v->addLayout(texts);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(2);
        int column = 0;
        for (int bit = 0; bit < M::kSibBits; ++bit) {
            // An id of 0 means the bit has no box in this block. The column advances just for bits
            // that have one, so the row has no gaps: if bits 0 and 2 had boxes and bit 1 had none,
            // they would take columns 0 and 1.
            const int id = M::SibBox(bit, neighbour);
            if (!id)
                continue;
            auto* name = new QLabel(QString::fromUtf8(M::SibLabel(bit)));
            name->setAlignment(Qt::AlignCenter);
            grid->addWidget(name, 0, column);
            grid->addWidget(box(id), 1, column);
            ++column;
        }
        v->addLayout(grid);
        top->addWidget(group);
    }

    // The serving cell's PLMNs.
    auto* plmn = new QGroupBox(QStringLiteral("Serving cell PLMN"));
    auto* plmnRow = new QHBoxLayout(plmn);
    // The PLMN boxes use consecutive ids from kFirstPlmn on, so that run must stay free of other
    // boxes.
    for (int i = 0; i < M::kPlmnBoxes; ++i)
        plmnRow->addWidget(box(M::kFirstPlmn + i));
    top->addWidget(plmn);

    // The eight lists.
    const auto list = [this](int id, const char* title, int stretch, QBoxLayout* into) {
        auto* group = new QGroupBox(QString::fromUtf8(title));
        auto* v = new QVBoxLayout(group);
        v->setContentsMargins(4, 4, 4, 4);
        // The columns follow the layout chosen at set-up. Filing the list in lists_ is enough for
        // Refresh to fill it, so a new list needs no further code there.
        QTableWidget* l = MakeEmList(id, M::Columns(id, tddLayout_), M::Rows(id));
        lists_[id] = l;
        v->addWidget(l);
        into->addWidget(group, stretch);
    };
    list(M::kServingList, "Serving cell status", 0, top);
    list(M::kUmtsNeighbourList, "UMTS neighbour cells status", 3, top);
    list(M::kGsmNeighbourList, "GSM neighbour cells status", 3, top);
    list(M::kMeasRuleList, "Measurement rule status", 0, top);
    auto* bottom = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    list(M::kServingParamList, "Serving cell parameters", 0, left);
    list(M::kPsList, "PS related info", 1, left);
    list(M::kUmtsParamList, "UMTS neighbour cell parameters", 1, right);
    list(M::kGsmParamList, "GSM neighbour cell parameters", 1, right);
    bottom->addLayout(left, 1);
    bottom->addLayout(right, 1);
    top->addLayout(bottom, 2);
    // Comes last, when all widgets and layouts are in place.
    FinishSetUp();
}

// Uses find, not the index operator, so an unknown id gives null and adds no empty entry to the
// map. Box and List work the same way.
QLabel* CUASBasicPage::Label(int id) const {
    const auto found = labels_.find(id);
    return found == labels_.end() ? nullptr : found->second;
}

QLineEdit* CUASBasicPage::Box(int id) const {
    const auto found = boxes_.find(id);
    return found == boxes_.end() ? nullptr : found->second;
}

QTableWidget* CUASBasicPage::List(int id) const {
    const auto found = lists_.find(id);
    return found == lists_.end() ? nullptr : found->second;
}

void CUASBasicPage::Refresh() {
    const EMInfoDecoder* decoder = CurrentDecoder();
    if (!decoder)
        return;
    // Updates the whole model first; everything below reads from it. With no decoder the function
    // has already returned and the old contents stay.
    model_.Refresh(*decoder, tdd_());
    ApplyEmLabels(labels_, model_.Labels());
    for (const auto& [id, value] : model_.Boxes().Boxes()) {
        // A model value whose id has no box on the page is skipped.
        if (QLineEdit* e = Box(id)) {
            SetTextIfChanged(e, value.text);
            e->setEnabled(value.enabled);
        }
    }
    for (const auto& [id, l] : lists_)
        ApplyEmGrid(l, model_.List(id));
    // Used without a null check because the constructor always creates these two lists; removing
    // either there would break this line.
    List(M::kUmtsNeighbourList)->setEnabled(model_.UmtsListEnabled());
    List(M::kGsmNeighbourList)->setEnabled(model_.GsmListEnabled());
    autoSwitch_->setChecked(model_.AutoSwitch());
    lamp_->SetColour(model_.LampColour());
}
