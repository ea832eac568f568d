/*
 * Runs the scrolling and refresh of an engineering-mode page whose content keeps one fixed pixel
 * size. scroll_ holds the true positions and ranges; the two scroll bars and the offset of
 * content_ are made to follow it. Bar actions reach it through ScrollAction, other bar moves
 * through scrollContentsBy, and size changes through resizeEvent. A derived page calls FinishSetUp
 * once its controls exist, and a restore must have come before OnStoreState saves anything.
 */
#include "EmPage.h"

#include <QResizeEvent>
#include <QScrollBar>

#include "DialogUnits.h"
#include "EmScrollStore.h"
#include "WorksheetLists.h"

// Presets known to true, and the default branch alone clears it. The kOther returned with it is
// only a filler, so a caller has to test known before using the code, as ScrollAction does.
EmScrollCode EmScrollCodeOfAction(int action, bool& known) {
    known = true;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return EmScrollCode::kLineUp;
    case QAbstractSlider::SliderSingleStepAdd:
        return EmScrollCode::kLineDown;
    case QAbstractSlider::SliderPageStepSub:
        return EmScrollCode::kPageUp;
    case QAbstractSlider::SliderPageStepAdd:
        return EmScrollCode::kPageDown;
    case QAbstractSlider::SliderToMinimum:
        return EmScrollCode::kTop;
    case QAbstractSlider::SliderToMaximum:
        return EmScrollCode::kBottom;
    case QAbstractSlider::SliderMove:
        return EmScrollCode::kThumbTrack;
    default:
        known = false;
        return EmScrollCode::kOther;
    }
}

EmPage::EmPage(int pageKind, const EmPageOptions& options, QWidget* parent)
    : QAbstractScrollArea(parent),
      pageKind_(pageKind),
      answersScrollMessages_(options.answersScrollMessages),
      scroll_(0, 0, options.rangeMargin, options.needsReady),
      content_(new QWidget(viewport())) {
    setFrameShape(QFrame::NoFrame);
    setFont(ArialDialogFont());
    const QSize design = DialogUnitsToPixels(options.templateWidth, options.templateHeight);
    scroll_.SetDesignSize(design.width(), design.height());
    content_->setObjectName(QStringLiteral("EmPageContent"));
    content_->setFixedSize(design);
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        QScrollBar* bar = o == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
        bar->setSingleStep(1);
        bar->setPageStep(EmPageScroll::kPageStep);
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, o](int action) { ScrollAction(o, action); });
    }
}

// Refresh runs here without the decoder check that OnTimer makes, so an override has to cope with
// a null CurrentDecoder().
void EmPage::FinishSetUp() {
    scroll_.SetReady();
    ApplyScroll();
    Refresh();
}

void EmPage::OnTimer(int) {
    if (CurrentDecoder())
        Refresh();
}

void EmPage::ScrollAction(Qt::Orientation orientation, int action) {
    bool known = false;
    const EmScrollCode code = EmScrollCodeOfAction(action, known);
    if (!known)
        return;
    const bool vertical = orientation == Qt::Vertical;
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    // A scroll by the user cancels a restore still waiting; otherwise the next resize would pull
    // the page back to the stored position.
    pendingRestore_ = false;
    scroll_.Step(code, vertical, bar->sliderPosition());
    // The bar takes the page's position instead of its own step.
    bar->setSliderPosition(vertical ? scroll_.VPos() : scroll_.HPos());
}

void EmPage::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const QSize client = viewport()->size();
    if (!scroll_.Resize(client.width(), client.height()))
        return;
    // Positions restored before the page had its size take effect now.
    if (pendingRestore_) {
        scroll_.SetPositions(pendingH_, pendingV_);
        // The restore keeps waiting while either range is too short. With a stored vertical
        // position of 120, a range of 80 leaves it pending for the next resize, and a range of 150
        // ends it if the horizontal one fits too.
        pendingRestore_ = scroll_.HRange() < pendingH_ || scroll_.VRange() < pendingV_ ? pendingRestore_ : false;
    }
    ApplyScroll();
}

void EmPage::scrollContentsBy(int, int) {
    if (applying_)
        return;
    // A position the bar took by itself (wheel, keys) counts as a thumb move.
    pendingRestore_ = false;
    scroll_.SetPositions(horizontalScrollBar()->value(), verticalScrollBar()->value());
    content_->move(-scroll_.HPos(), -scroll_.VPos());
}

void EmPage::ApplyScroll() {
    // Changing a bar calls scrollContentsBy at once, and applying_ keeps that call from writing
    // half-updated bars back into scroll_. Going from 0, 0 to 10, 40, the horizontal setValue
    // would otherwise store 10, 0 and lose the 40.
    applying_ = true;
    horizontalScrollBar()->setRange(0, scroll_.HRange());
    verticalScrollBar()->setRange(0, scroll_.VRange());
    horizontalScrollBar()->setValue(scroll_.HPos());
    verticalScrollBar()->setValue(scroll_.VPos());
    applying_ = false;
    content_->move(-scroll_.HPos(), -scroll_.VPos());
}

void EmPage::OnRestoreState() {
    if (!answersScrollMessages_)
        return;
    int32_t h = 0;
    int32_t v = 0;
    if (RestoreScrollPosition(store_ ? store_->CurrentMap() : nullptr, pageKind_, h, v)) {
        scroll_.SetPositions(h, v);
        // Kept until a size lets them take effect wholly.
        pendingRestore_ = scroll_.HPos() != h || scroll_.VPos() != v;
        pendingH_ = h;
        pendingV_ = v;
        ApplyScroll();
    }
    // Set even when no stored position was found, so that a first visit to the page can still be
    // saved.
    restored_ = true;
}

void EmPage::OnStoreState() {
    // A store message that comes before the restore is ignored; it would save the starting
    // position in place of the remembered one.
    if (!answersScrollMessages_ || !restored_)
        return;
    SaveScrollPosition(store_ ? store_->CurrentMap() : nullptr, pageKind_, scroll_.HPos(), scroll_.VPos());
}
