/*
 * Shows the pictures of one LCD or one layer beside or above a column of labels, and lets the user
 * read pixels, drag a rectangle and save the pictures. Create() fixes the image area, adds the
 * labels and copies the pixels into Qt bitmaps, which paintEvent draws. Readout and saving go back
 * to the descriptor's own pixels through Image(), so the descriptor must outlive the canvas.
 * Painting, readout and dragging share one layout: the first image starts at (1, 1), the second at
 * (1, h_ + 13), and the mouse handlers subtract these offsets to get pixel positions.
 */
#include "CGDICanvas.h"

#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

#include "CColorStatic.h"
#include "CFileDialogEx.h" // FilterFromPairs
#include "CommonDialog.h"  // ShowDialogMessage
#include "ControlChooser.h"
#include "GDI_LCD_Info.h"
#include "GDI_Layer_Info.h"
#include "GdiBitmapFile.h"

namespace {

// A ColorRef holds red in its lowest byte, so the default frame colour 255 is pure red.
QColor FromColorRef(ColorRef c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// Swaps red and blue and drops alpha: 0xFFE04040 becomes 0x004040E0.
ColorRef ArgbToColorRef(uint32_t argb) {
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

// Limits a coordinate to plus or minus 1048576 before it is narrowed to int, so extreme ROI or
// clip values cannot wrap, and the width between two limited edges still fits an int.
int Clip(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, -(1 << 20), 1 << 20));
}

// The outline of a GDI rectangle (right and bottom edges exclusive).
void Outline(QPainter& p, int64_t l, int64_t t, int64_t r, int64_t b, const QPen& pen) {
    // A drag can run up or to the left, so the corners may come in either order: 10 to 4 is drawn
    // as 4 to 10, covering pixels 4 to 9.
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    // A press without movement has equal start and end, so no drag rectangle appears.
    if (r - l < 1 || b - t < 1)
        return;
    p.setPen(pen);
    const QPoint lt(Clip(l), Clip(t)), rt(Clip(r - 1), Clip(t)), lb(Clip(l), Clip(b - 1)),
        rb(Clip(r - 1), Clip(b - 1));
    p.drawLine(lt, rt);
    p.drawLine(lb, rb);
    p.drawLine(lt, lb);
    p.drawLine(rt, rb);
}

// A one-pixel frame painted with a brush colour (FrameRect).
void Frame(QPainter& p, int64_t l, int64_t t, int64_t r, int64_t b, const QColor& color) {
    // Unlike Outline, the edges are not swapped, so an inverted ROI or clip draws no frame.
    if (r - l < 1 || b - t < 1)
        return;
    // QRect built from two points includes both of them, hence the last pixel r - 1, b - 1 rather
    // than the exclusive edge.
    const QRect box(QPoint(Clip(l), Clip(t)), QPoint(Clip(r - 1), Clip(b - 1)));
    p.fillRect(QRect(box.left(), box.top(), box.width(), 1), color);
    p.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), color);
    p.fillRect(QRect(box.left(), box.top(), 1, box.height()), color);
    p.fillRect(QRect(box.right(), box.top(), 1, box.height()), color);
}

// The values 128 to 131 are the turns 0 to 3 with mirroring added; RotationLabel subtracts 128 to
// get the turn back.
bool MirrorRotation(int rotation) {
    return rotation >= 128 && rotation <= 131;
}

} // namespace

CGDICanvas::CGDICanvas(GDI_LCD_Info* lcd, GDI_Layer_Info* layer, int number, bool firstLayer, QWidget* parent)
    : QWidget(parent), lcd_(lcd), layer_(layer), number_(number), firstLayer_(firstLayer) {
    // Without tracking, Qt sends move events only while a button is held, and the readout would
    // not follow a hovering mouse.
    setMouseTracking(true);
}

CGDICanvas::~CGDICanvas() {
    // Qt shows one tooltip for the whole application, so it is hidden only if this canvas put up
    // the current text.
    if (!tipText_.isEmpty())
        QToolTip::hideText();
}

QString CGDICanvas::ColorFormatLabel(int format, bool* ok) {
    static const char* const kNames[] = {"FORMAT_0",  "FORMAT_8",        "FORMAT_16",     "FORMAT_24",
                                         "FORMAT_32", "FORMAT_32_PARGB", "FORMAT_UYVY422"};
    if (ok)
        *ok = true;
    // The upper bound must match the seven names of the table; FORMAT_24_PARGB is tested apart
    // from it.
    if (format >= 0 && format <= 6)
        return QStringLiteral("cf: ") + kNames[format];
    if (format == FORMAT_24_PARGB)
        return QStringLiteral("cf: FORMAT_24_PARGB");
    if (ok)
        *ok = false;
    return QString::asprintf("cf: %d (unsupported)", format);
}

QString CGDICanvas::RotationLabel(int rotation, bool* ok) {
    if (ok)
        *ok = true;
    // A mirrored value shows the same angle as its plain one: 129 gives turn 1 and "Rotate: 90",
    // just as 1 does. The mirroring itself is told by the separate "Mirror" label.
    const int turn = MirrorRotation(rotation) ? rotation - 128 : rotation;
    if (turn >= 0 && turn <= 3)
        return QString::asprintf("Rotate: %d", turn * 90);
    if (ok)
        *ok = false;
    return QString::asprintf("Rotate: %d (unsupported)", rotation);
}

// Places a label at (x, y) and moves the caller's y below it by the font height plus 5, so
// successive calls stack a column; x stays as it is. The label is a child widget that Qt deletes
// with the canvas, and labels_ only refers to it.
QLabel* CGDICanvas::AddLabel(const QString& text, int& x, int& y, int fixedWidth) {
    auto* label = new QLabel(text, this);
    label->setFont(font_);
    const QFontMetrics metrics(font_);
    const int width = fixedWidth ? fixedWidth : metrics.horizontalAdvance(text);
    const int height = metrics.height();
    label->setGeometry(x, y, width, height);
    // Uniting with a rectangle from the origin lets the needed size grow to hold the label but
    // never shrink.
    needed_ = needed_.united(QRect(0, 0, x + width, y + height));
    y += height + 5;
    labels_.push_back(label);
    return label;
}

CColorStatic* CGDICanvas::AddSwatch(QLabel* label, uint32_t argb) {
    auto* swatch = new CColorStatic(this);
    swatch->EnableColorPick(false); // shows the colour; nothing here takes a new one
    swatch->SetColor(ArgbToColorRef(argb));
    // The square takes its place and side length from the label, so the label must already have
    // its geometry.
    const QRect at = label->geometry();
    swatch->setGeometry(at.x() + at.width() + 5, at.y(), at.height(), at.height());
    needed_ = needed_.united(QRect(0, 0, swatch->geometry().right() + 1, swatch->geometry().bottom() + 1));
    return swatch;
}

// Runs once, after the font is set, since labels are measured as they are added; a second call
// would add a second set of labels. The image size comes first because label positions, needed
// size and bitmaps all depend on it. An LCD whose size is not allowed keeps a 0 x 0 image area but
// still gets its labels.
void CGDICanvas::Create() {
    if (lcd_) {
        if (lcd_->SizeAllowed()) {
            w_ = lcd_->effectiveWidth;
            h_ = lcd_->effectiveHeight;
        }
    } else if (layer_) {
        w_ = layer_->displayWidth;
        h_ = layer_->displayHeight;
    }
    // Room for two images and their outlines: with h_ = 100 the images take rows 1 to 100 and 113
    // to 212, and the height is 214.
    needed_ = QRect(0, 0, w_, 2 * h_ + 14);
    if (lcd_) {
        int x = 0, y = h_ + 5;
        AddLabel(QString::asprintf("LCD %d", number_), x, y);
        AddLabel(QString::asprintf("Width: %hu", static_cast<unsigned short>(lcd_->width)), x, y);
        AddLabel(QString::asprintf("Height: %hu", static_cast<unsigned short>(lcd_->height)), x, y);
        AddLabel(QString::asprintf("ROI: %d, %d, %d, %d", static_cast<int>(lcd_->roiX1),
                                   static_cast<int>(lcd_->roiY1), static_cast<int>(lcd_->roiX2),
                                   static_cast<int>(lcd_->roiY2)),
                 x, y);
        bool ok = true;
        // The call left of the arrow runs before ok is read, an order C++17 guarantees, so an
        // unsupported format greys its own label. Each label function sets ok anew, which lets one
        // variable serve both lines.
        AddLabel(ColorFormatLabel(lcd_->colorFormat, &ok), x, y)->setEnabled(ok);
        AddLabel(RotationLabel(lcd_->rotation, &ok), x, y)->setEnabled(ok);
        AddLabel(QStringLiteral("Mirror"), x, y)->setEnabled(MirrorRotation(lcd_->rotation));
        AddLabel(QString::asprintf("Layer count: %d", lcd_->layerCount), x, y);
        needed_.setHeight(needed_.height() + 10);
    } else if (layer_) {
        const GDI_Layer_Info& l = *layer_;
        int x = w_ + 5, y = 0;
        AddLabel(QString::asprintf("Layer %d", number_), x, y);
        AddLabel(QString::asprintf("Width: %hu", l.width), x, y);
        AddLabel(QString::asprintf("Height: %hu", l.height), x, y);
        AddLabel(QString::asprintf("Clip: %d, %d, %d, %d", l.clipX1, l.clipY1, l.clipX2, l.clipY2), x, y);
        bool ok = true;
        AddLabel(ColorFormatLabel(l.colorFormat, &ok), x, y)->setEnabled(ok);
        AddLabel(RotationLabel(l.rotation, &ok), x, y)->setEnabled(ok);
        AddLabel(QStringLiteral("Mirror"), x, y)->setEnabled(MirrorRotation(l.rotation));
        AddLabel(QString::asprintf("Offset: %hu, %hu", static_cast<unsigned short>(l.offsetX),
                                   static_cast<unsigned short>(l.offsetY)),
                 x, y, 80);
        // The label is added whether or not the key is in use; when it is not, the label is greyed
        // and keySwatch_ stays null. The background colour below works the same way, with a swatch
        // for the first layer only.
        QLabel* key = AddLabel(QStringLiteral("SrcKey: "), x, y);
        if (l.sourceKeyEnabled)
            keySwatch_ = AddSwatch(key, l.sourceKeyColor);
        else
            key->setEnabled(false);
        AddLabel(QString::asprintf("*ARGB:(0x%08X)", l.sourceKeyColor), x, y);
        AddLabel(QString::asprintf("Opacity: %d", l.opacity), x, y)->setEnabled(l.opacityEnabled);
        QLabel* bg = AddLabel(QStringLiteral("Bg: "), x, y);
        if (firstLayer_)
            bgSwatch_ = AddSwatch(bg, l.backgroundColor);
        else
            bg->setEnabled(false);
        AddLabel(QString::asprintf("*ARGB:(0x%08X)", l.backgroundColor), x, y);
        needed_.setWidth(needed_.width() + 10);
        needed_.setHeight(needed_.height() + 10);
    }
    SetBitmapInfo(w_, h_);
    for (int k = 0; k < 2; ++k) {
        const GdiImage* image = Image(k);
        hasBitmap_[k] = false;
        // An image with fewer than w_ * h_ pixels gets no bitmap, as the copy below would read
        // past its end. The cast makes the product a size_t rather than an int.
        if (!image || w_ <= 0 || h_ <= 0 || image->size() < static_cast<size_t>(w_) * h_)
            continue;
        // The bitmap shows the colours only, as a device bitmap does.
        QImage bitmap(w_, h_, QImage::Format_RGB32);
        for (int y = 0; y < h_; ++y) {
            // The pixels are stored bottom row first while QImage starts at the top: with h_ = 3,
            // row 0 is read from stored row 2.
            const uint32_t* src = image->data() + static_cast<size_t>(h_ - 1 - y) * w_;
            auto* dst = reinterpret_cast<uint32_t*>(bitmap.scanLine(y));
            // Format_RGB32 expects the top byte to be 0xFF. The true alpha stays in the
            // descriptor's image, where Readout finds it.
            for (int x = 0; x < w_; ++x)
                dst[x] = src[x] | 0xFF000000u;
        }
        bitmap_[k] = std::move(bitmap);
        hasBitmap_[k] = true;
    }
    resize(NeededSize());
}

// Sets the size SaveBitmap writes; painting and mouse positions go by w_ and h_ and do not change.
void CGDICanvas::SetBitmapInfo(int width, int height) {
    bmpWidth_ = width;
    bmpHeight_ = height;
}

// An LCD has only image 0, a layer has 0 and 1, and an absent image gives null. The pointer leads
// into the descriptor, so it is fetched anew for each use rather than kept.
const GdiImage* CGDICanvas::Image(int k) const {
    if (lcd_)
        return k == 0 && lcd_->composedImage ? &*lcd_->composedImage : nullptr;
    if (layer_ && (k == 0 || k == 1) && layer_->displayImage[k])
        return &*layer_->displayImage[k];
    return nullptr;
}

void CGDICanvas::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!lcd_ && !layer_)
        return;
    QPainter p(this);
    const QPen dashed(Qt::black, 1, Qt::DashLine);
    const QPen solid(Qt::black, 1, Qt::SolidLine);
    const QPen drag(FromColorRef(dragColor_), 1, Qt::SolidLine);
    const int64_t W = w_, H = h_;
    if (hasBitmap_[0]) {
        p.drawImage(1, 1, bitmap_[0]);
        if (showFrame) {
            int64_t l, t, r, b;
            if (lcd_) {
                // The ROI's right and bottom edges are inclusive, and adding 1 makes them
                // exclusive as Frame expects: ROI columns 0 to 9 give r = 10 and, after the shift
                // by 1 for the image origin, a frame over client columns 1 to 10.
                l = lcd_->effRoiX1, t = lcd_->effRoiY1, r = int64_t(lcd_->effRoiX2) + 1,
                b = int64_t(lcd_->effRoiY2) + 1;
            } else {
                // The clip is moved by the layer's position to get display image coordinates.
                // Widening to 64 bits first keeps the sums from overflowing.
                l = int64_t(layer_->clipX1) + layer_->positionX,
                t = int64_t(layer_->clipY1) + layer_->positionY;
                r = int64_t(layer_->clipX2) + layer_->positionX + 1,
                b = int64_t(layer_->clipY2) + layer_->positionY + 1;
            }
            Frame(p, l + 1, t + 1, r + 1, b + 1, FromColorRef(frameColor_));
        }
        if (dragging_ && dragInImage0_)
            Outline(p, dragStartX_ + 1, dragStartY_ + 1, dragEndX_ + 1, dragEndY_ + 1, drag);
        if (layer_)
            Outline(p, 0, 0, W + 1, H + 1, solid);
    } else if (layer_) {
        // A dashed outline marks the place of a layer image that has no bitmap; an LCD without one
        // draws nothing here.
        Outline(p, 0, 0, W + 1, H + 1, dashed);
    }
    if (hasBitmap_[1]) {
        p.drawImage(1, h_ + 13, bitmap_[1]);
        if (dragging_ && !dragInImage0_)
            Outline(p, dragStartX_ + 1, dragStartY_ + H + 13, dragEndX_ + 1, dragEndY_ + H + 13, drag);
        Outline(p, 0, H + 12, W + 1, 2 * H + 13, solid);
    } else if (layer_) {
        Outline(p, 0, H + 12, W + 1, 2 * H + 13, dashed);
    }
}

// Starts a drag only over an existing image and stores zero-based pixels of that image. With h_ =
// 100, client row 113 is row 0 of the second image and 212 is its row 99. A press anywhere else
// just ends the previous drag.
void CGDICanvas::OnLButtonDown(QPoint point) {
    dragging_ = false;
    const int x = point.x(), y = point.y();
    const bool inColumn = 1 <= x && x <= w_;
    if (inColumn && 1 <= y && y <= h_ && Image(0)) {
        dragging_ = true;
        dragInImage0_ = true;
        dragStartX_ = dragEndX_ = x - 1;
        dragStartY_ = dragEndY_ = y - 1;
    } else if (layer_ && inColumn && h_ + 13 <= y && y < 2 * h_ + 13 && Image(1)) {
        dragging_ = true;
        dragInImage0_ = false;
        dragStartX_ = dragEndX_ = x - 1;
        dragStartY_ = dragEndY_ = y - h_ - 13;
    }
    update();
}

void CGDICanvas::OnLButtonUp(QPoint point) {
    // Must come before OnMouseMove, which then takes the hover path: the tip loses its drag lines,
    // and the stored drag end stays where the last move left it.
    dragging_ = false;
    OnMouseMove(point);
    update();
}

// Needs an LCD or a layer, since the format is read from one of them; OnMouseMove returns early
// when both are null.
QString CGDICanvas::Readout(int k, int px, int py) const {
    QString text = QString::asprintf("*Position:(%d,%d)\r\n", px, py);
    if (layer_ && !layer_->Contains(px, py))
        return text + QStringLiteral("*No value!");
    const GdiImage* image = Image(k);
    // Counts rows from the bottom: for a 50 x 100 image, pixel (3, 2) is at 97 * 50 + 3 = 4853. An
    // index beyond the image reads as 0.
    const size_t index = static_cast<size_t>(h_ - 1 - py) * w_ + px;
    const uint32_t v = image && index < image->size() ? (*image)[index] : 0;
    const unsigned a = v >> 24, r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    text += lcd_ ? QString::asprintf("*ARGB:(0x%02X, 0x%02X, 0x%02X, 0x%02X)\r\n", a, r, g, b)
                 : QString::asprintf("*ARGB:(0x%02X,0x%02X,0x%02X,0x%02X)\r\n", a, r, g, b);
    // The "ori" value is worked out from the 32-bit display pixel by converting it to the
    // descriptor's format, not read from a source buffer. Formats not listed add no such line.
    switch (lcd_ ? lcd_->colorFormat : layer_->colorFormat) {
    case FORMAT_0:
    case FORMAT_8:
        text += QString::asprintf("  ori:(0x%02X)", v & 0xFF);
        break;
    case FORMAT_16:
        text += QString::asprintf("  ori:(0x%04X)", ArgbToRgb565(v));
        break;
    case FORMAT_24:
        text += QString::asprintf("  ori:(0x%06X)", ArgbToRgb888(v));
        break;
    case FORMAT_32:
    case FORMAT_32_PARGB:
    case FORMAT_24_PARGB:
        text += QString::asprintf("  ori:(0x%08X)", v);
        break;
    case FORMAT_UYVY422:
        text += QStringLiteral("  ori:N/A");
        break;
    default:
        break;
    }
    return text;
}

void CGDICanvas::ShowTip(const QString& text) {
    tipText_ = text;
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // tipText_ keeps the \r\n line ends for TipText(); only the copy given to Qt has them changed.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QToolTip::showText(QCursor::pos() + QPoint(5, 0), shown, this);
}

void CGDICanvas::OnMouseMove(QPoint point) {
    if (!lcd_ && !layer_)
        return;
    const int x = point.x(), y = point.y();
    int k = -1, px = 0, py = 0;
    if (dragging_) {
        // Keeps the drag end inside the image where the drag began: with w_ = 50, x = 80 gives
        // column 49 and x = -4 gives 0. The inner max keeps the upper limit from falling below 0,
        // as std::clamp requires ordered limits.
        dragEndX_ = std::clamp(x - 1, 0, std::max(0, w_ - 1));
        dragEndY_ = std::clamp(dragInImage0_ ? y - 1 : y - h_ - 13, 0, std::max(0, h_ - 1));
        k = dragInImage0_ ? 0 : 1;
        px = dragEndX_;
        py = dragEndY_;
        if (!Image(k))
            k = -1;
    } else if (1 <= x && x <= w_ && 1 <= y && y <= h_ && Image(0)) {
        k = 0, px = x - 1, py = y - 1;
    } else if (layer_ && 1 <= x && x <= w_ && h_ + 13 <= y && y < 2 * h_ + 13 && Image(1)) {
        k = 1, px = x - 1, py = y - h_ - 13;
    }
    // No image lies under the mouse, for instance in the gap between the two, so the tip goes
    // away.
    if (k < 0) {
        ShowTip(QString());
    } else {
        QString text = Readout(k, px, py);
        if (dragging_) {
            // The corners are sorted because a drag can go any way: from (10, 8) to (4, 12) it
            // reads LT(4, 8) and RB(10, 12).
            text += QString::asprintf("\r\n*Drag LT(%d, %d)\r\n", std::min(dragStartX_, dragEndX_),
                                      std::min(dragStartY_, dragEndY_));
            text += QString::asprintf("      RB(%d, %d)", std::max(dragStartX_, dragEndX_),
                                      std::max(dragStartY_, dragEndY_));
        }
        ShowTip(text);
    }
    update(); // a repaint without erase; Qt merges the queued moves
}

void CGDICanvas::OnRButtonUp(QPoint point) {
    // Stored before the menu opens, because exec() waits for the choice while the mouse moves on,
    // and OnSaveAsBitmap picks its image by this point. A dismissed menu returns null, so nothing
    // is saved.
    menuX_ = point.x();
    menuY_ = point.y();
    ShowTip(QString());
    QMenu menu(this);
    QAction* save = menu.addAction(QStringLiteral("Save as Bitmap..."));
    save->setData(ID_SAVE_AS_BITMAP);
    if (menu.exec(mapToGlobal(point)) == save)
        OnSaveAsBitmap();
}

const GdiImage* CGDICanvas::ImageAtMenuPoint() const {
    const int x = menuX_, y = menuY_;
    if (x < 0 || x >= w_)
        return nullptr;
    if (0 <= y && y < h_)
        return Image(0);
    if (layer_ && h_ + 10 <= y && y < 2 * h_ + 10)
        return Image(1);
    return nullptr;
}

void CGDICanvas::OnSaveAsBitmap() {
    const GdiImage* image = ImageAtMenuPoint();
    if (!image)
        return;
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(CFileDialogEx::FilterFromPairs("Bitmap file (*.bmp)|*.bmp||"));
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    SaveBitmap(dialog.selectedFiles().first().toStdString(), *image);
}

bool CGDICanvas::SaveBitmap(const std::string& path, const GdiImage& image) {
    // Negative sizes are refused before the casts, which would turn -1 into 4294967295. Either
    // kind of failure leads to the same message box.
    if (bmpWidth_ < 0 || bmpHeight_ < 0 ||
        !WriteArgbBitmap(path, image, static_cast<uint32_t>(bmpWidth_), static_cast<uint32_t>(bmpHeight_))) {
        ShowDialogMessage(kSaveFailed);
        return false;
    }
    return true;
}

bool CGDICanvas::SaveAll(const std::string& folder) {
    std::string prefix = folder;
    // An empty folder gets no slash, so the names stay relative to the current directory instead
    // of pointing at the root.
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    bool ok = true;
    if (lcd_) {
        // A missing image is not a failure: ok stays true and no file is written.
        if (const GdiImage* image = Image(0))
            ok = SaveBitmap(prefix + "LCD_" + std::to_string(number_) + ".bmp", *image);
        return ok;
    }
    if (!layer_)
        return true;
    const std::string base = prefix + "Layer_" + std::to_string(number_);
    if (const GdiImage* image = Image(0))
        ok = SaveBitmap(base + ".bmp", *image) && ok;
    // The save stands left of &&, so the second image is written even if the first failed, and ok
    // still remembers that failure.
    if (const GdiImage* image = Image(1))
        ok = SaveBitmap(base + "_1.bmp", *image) && ok;
    return ok;
}

void CGDICanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void CGDICanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonUp(event->position().toPoint());
    else
        QWidget::mouseReleaseEvent(event);
}

void CGDICanvas::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void CGDICanvas::leaveEvent(QEvent* event) {
    // While the button is held, Qt keeps sending moves to this widget even outside it, so the tip
    // of a running drag stays up.
    if (!dragging_)
        ShowTip(QString());
    QWidget::leaveEvent(event);
}
