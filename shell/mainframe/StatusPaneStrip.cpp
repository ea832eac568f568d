/*
 * Places a row of labels by hand, without a Qt layout. panes_ and widths_ run in parallel by pane
 * index, and a width change or a resize leads to LayoutPanes, which turns the widths into
 * positions. Widths start at 0, so they must be set before FitFontToPane can measure against them.
 */
#include "StatusPaneStrip.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace {
constexpr int kPaneGap = 2;
constexpr int kSmallestFontPixels = 8;
}

StatusPaneStrip::StatusPaneStrip(int paneCount, QWidget* parent) : QWidget(parent) {
    for (int i = 0; i < paneCount; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("StatusPane%1").arg(i));
        // Keeps text that looks like markup from being rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setFrameStyle(i == 0 ? QFrame::NoFrame : QFrame::Panel | QFrame::Sunken);
        label->setIndent(2);
        panes_.push_back(label);
        widths_.push_back(0);
    }
    // Ignored lets the frame give the strip any width; Fixed holds the height at the size hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void StatusPaneStrip::SetPaneText(int pane, const QString& text) {
    if (Valid(pane))
        panes_[pane]->setText(text);
}

QString StatusPaneStrip::PaneText(int pane) const { return Valid(pane) ? panes_[pane]->text() : QString(); }

void StatusPaneStrip::SetPaneWidth(int pane, int width) {
    if (!Valid(pane) || widths_[pane] == width)
        return;
    widths_[pane] = width < 0 ? 0 : width;
    LayoutPanes();
    updateGeometry();
}

int StatusPaneStrip::PaneWidth(int pane) const { return Valid(pane) ? widths_[pane] : 0; }

QLabel* StatusPaneStrip::Pane(int pane) const { return Valid(pane) ? panes_[pane] : nullptr; }

void StatusPaneStrip::FitFontToPane(int pane, const QStringList& samples) {
    if (!Valid(pane))
        return;
    const QLabel* label = panes_[pane];
    // A pane 100 wide with a 1 pixel frame and indent 2 leaves 96 for text.
    const int room = widths_[pane] - 2 * label->frameWidth() - std::max(label->indent(), 0);
    QFont fitted = font();
    // QFontInfo gives a pixel size even when the font was set in points. The search starts from
    // the present font, so repeated calls never enlarge it, and size 8 is accepted without a
    // check.
    for (int pixels = QFontInfo(fitted).pixelSize(); pixels > kSmallestFontPixels; --pixels) {
        const QFontMetrics metrics(fitted);
        if (std::all_of(samples.begin(), samples.end(),
                        [&](const QString& text) { return metrics.horizontalAdvance(text) <= room; }))
            break;
        fitted.setPixelSize(pixels - 1);
    }
    // Set on the strip, so the labels of the other panes inherit the smaller font too.
    setFont(fitted);
}

QSize StatusPaneStrip::sizeHint() const {
    int width = 0;
    int height = 0;
    for (size_t i = 0; i < panes_.size(); ++i) {
        // Must agree with LayoutPanes: widths 100, 50 and 30 give 184 here, and panes at 0, 102
        // and 154 there.
        width += widths_[i] + (i ? kPaneGap : 0);
        height = std::max(height, panes_[i]->sizeHint().height());
    }
    return {width, height};
}

QSize StatusPaneStrip::minimumSizeHint() const { return {0, sizeHint().height()}; }

void StatusPaneStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutPanes();
}

void StatusPaneStrip::LayoutPanes() {
    int x = 0;
    for (size_t i = 0; i < panes_.size(); ++i) {
        panes_[i]->setGeometry(x, 0, widths_[i], height());
        x += widths_[i] + kPaneGap;
    }
}
