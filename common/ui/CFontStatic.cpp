/*
 * Paints a fixed sample word in a face and size held as members, not in the label's own font.
 * SampleFont builds the font for both measuring and painting, so each change of face or size is
 * followed by FitToText and update().
 */
#include "CFontStatic.h"

#include <QMouseEvent>
#include <QPainter>

#include "ControlChooser.h"
#include "ControlSupport.h"

namespace {
constexpr ColorRef kSampleGround = 0x84FFFF;
}

CFontStatic::CFontStatic(QWidget* parent) : QLabel(parent) {}

QFont CFontStatic::SampleFont() const {
    QFont font(QString::fromStdString(face_));
    // Sizes are in tenths of a point: 90 gives 9.0. Zero or less keeps the default size of QFont.
    if (tenths_ > 0)
        font.setPointSizeF(tenths_ / 10.0);
    return font;
}

void CFontStatic::SetFaceAndSize(const std::string& face, int pointSizeTenths) {
    face_ = face;
    tenths_ = pointSizeTenths;
    FitToText();
    update();
}

void CFontStatic::FitToText() {
    const QSize size = QFontMetrics(SampleFont()).size(Qt::TextSingleLine, text());
    // At least one pixel each way, so the control never gets an empty size.
    resize(size.expandedTo(QSize(1, 1)));
}

void CFontStatic::showEvent(QShowEvent* event) {
    // The label's text may have changed since the last fit, as setText does not call FitToText.
    FitToText();
    QLabel::showEvent(event);
}

void CFontStatic::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont font = SampleFont();
    painter.setFont(font);
    const QString sample = "Message";
    const QRect box(QPoint(0, 0), QFontMetrics(font).size(Qt::TextSingleLine, sample));
    painter.fillRect(box, ToQColor(kSampleGround));
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, sample);
}

void CFontStatic::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A cancelled choice returns no value and leaves face and size alone.
        if (const auto font = GetControlChooser().ChooseFont(nullptr)) {
            face_ = font->face;
            tenths_ = font->pointSizeTenths;
        }
        FitToText();
        update();
    }
    QLabel::mousePressEvent(event);
}
