/*
 * Shows a GDI snapshot as child canvases on a movable content widget, or paints one JPEG picture
 * straight onto the view. ShowOutcome empties the view, picks the mode and sets the status text
 * last. Both modes end in UpdateScrollRanges, which sets the bar ranges and calls PlaceContent to
 * shift the content by the bar values. contentRight_ and contentBottom_ are the exclusive edges of
 * what has been placed, so they must be current before the ranges are computed. The canvases are
 * handed raw pointers into images_, so they are destroyed before the images are replaced or
 * cleared.
 */
#include "CGDILayerView.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "CColorStatic.h"
#include "CFileDialogEx.h" // FilterFromPairs
#include "CGDICanvas.h"
#include "ControlChooser.h"

namespace {

// The part of a path after its last separator.
std::string FileNamePart(const std::string& path) {
    // Both separators count: C:\shots\a.jpg and /shots/a.jpg each give a.jpg, and a path that ends
    // in a separator gives an empty name.
    const size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

bool CopyReplacing(const std::string& from, const std::string& to) {
    // With an error_code, a failed copy comes back as false instead of throwing.
    std::error_code error;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
}

} // namespace

CGDILayerView::CGDILayerView(QWidget* parent) : QWidget(parent) {
    // The controls and canvases are children of content_, so moving this one widget scrolls them
    // together, while the bars belong to the view and stay put.
    content_ = new QWidget(this);
    frameSwatch_ = new CColorStatic(content_);
    frameSwatch_->setObjectName(QString::number(IDC_FRAME_COLOR));
    showFrame_ = new QCheckBox(QStringLiteral("ROI / Clip region"), content_);
    showFrame_->setObjectName(QString::number(IDC_SHOW_FRAME));
    dragSwatch_ = new CColorStatic(content_);
    dragSwatch_->setObjectName(QString::number(IDC_DRAG_COLOR));
    dragLabel_ = new QLabel(QStringLiteral("Dragging rect color"), content_);
    dragLabel_->setObjectName(QString::number(IDC_DRAG_LABEL));
    // The colours go in before the callbacks are attached: OnColorChanged reads both swatches, and
    // a call between these two lines would overwrite dragColor_ from a swatch not yet set.
    frameSwatch_->SetColor(frameColor_);
    dragSwatch_->SetColor(dragColor_);
    frameSwatch_->SetColorChangedCallback([this] { OnColorChanged(); });
    dragSwatch_->SetColorChangedCallback([this] { OnColorChanged(); });
    QObject::connect(showFrame_, &QCheckBox::toggled, this, [this] { ApplyFrameFlag(); });

    const QSize box = showFrame_->sizeHint();
    frameSwatch_->setGeometry(10, 5 + (box.height() - 14) / 2, 14, 14);
    showFrame_->setGeometry(30, 5, box.width(), box.height());
    // QRect::right() is the last pixel inside, so + 11 leaves a gap of ten: a box at x = 30, 100
    // wide, ends at 129 and the swatch starts at 140.
    dragSwatch_->setGeometry(showFrame_->geometry().right() + 11, frameSwatch_->y(), 14, 14);
    dragLabel_->setGeometry(dragSwatch_->geometry().right() + 6, 5, dragLabel_->sizeHint().width(),
                            box.height());

    vbar_ = new QScrollBar(Qt::Vertical, this);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    for (QScrollBar* bar : {vbar_, hbar_}) {
        bar->setSingleStep(1);
        bar->setPageStep(kPageStep);
        bar->setRange(0, 0);
        QObject::connect(bar, &QScrollBar::valueChanged, this, [this] { PlaceContent(); });
    }
    contentRight_ = dragLabel_->geometry().right() + 1;
    contentBottom_ = showFrame_->geometry().bottom() + 1;
    PlaceContent();
}

CGDILayerView::~CGDILayerView() {
    // Deleting the canvases here also takes them out of content_'s child list, so Qt does not
    // delete them again with the widget tree.
    canvases_.clear();
    images_.Clear();
}

void CGDILayerView::Clear() {
    canvases_.clear();
    images_.Clear();
    status_.clear();
    jpegMode_ = false;
    jpegPath_.clear();
    contentRight_ = dragLabel_->geometry().right() + 1;
    contentBottom_ = showFrame_->geometry().bottom() + 1;
    vbar_->setValue(0);
    hbar_->setValue(0);
    ShowControls(true);
    UpdateScrollRanges(width(), height());
    update();
}

void CGDILayerView::ShowControls(bool show) {
    for (QWidget* w : std::initializer_list<QWidget*>{frameSwatch_, showFrame_, dragSwatch_, dragLabel_})
        w->setVisible(show);
}

void CGDILayerView::ShowImages(GdiSnapshotImages images, bool fromCache) {
    // The content edges only grow below and jpegMode_ is left alone, so Clear has to run first, as
    // ShowOutcome does.
    canvases_.clear();
    images_ = std::move(images);
    int y = showFrame_->geometry().bottom() + 1 + 5;
    int maxW = 0;
    // The widest LCD sets the width of all LCD canvases, so layers start at the same x in each
    // row: widths 320 and 240 both give a canvas of 370 and layers from x = 390.
    for (const auto& lcd : images_.lcds)
        maxW = std::max(maxW, lcd->SizeAllowed() ? lcd->effectiveWidth : 0);
    // The font goes in before Create, and NeededSize is read after it. The explicit show is needed
    // because a child added to a visible parent stays hidden.
    auto prepare = [this](CGDICanvas& canvas) {
        canvas.SetLabelFont(font_);
        canvas.SetFrameColor(frameColor_);
        canvas.SetDragColor(dragColor_);
        canvas.Create();
        canvas.show();
    };
    for (size_t i = 0; i < images_.lcds.size(); ++i) {
        GDI_LCD_Info& lcd = *images_.lcds[i];
        const int lh = lcd.SizeAllowed() ? lcd.effectiveHeight : 0;
        const int lw = lcd.SizeAllowed() ? lcd.effectiveWidth : 0;
        auto canvas = std::make_unique<CGDICanvas>(&lcd, nullptr, static_cast<int>(i), false, content_);
        prepare(*canvas);
        canvas->setGeometry(10, y, maxW + 50, std::max(2 * lh + 20, canvas->NeededSize().height()));
        int x = canvas->geometry().right() + 1 + 10;
        int bottom = canvas->geometry().bottom() + 1;
        canvases_.push_back(std::move(canvas));
        for (size_t q = 0; q < lcd.layers.size(); ++q) {
            // Cached layer ids {4, 7} number the second layer 7; without the cache, or when the id
            // list is too short, it is 1, its index.
            const int number = fromCache && q < lcd.layerIds.size() ? lcd.layerIds[q] : static_cast<int>(q);
            auto layer = std::make_unique<CGDICanvas>(nullptr, lcd.layers[q], number, q == 0, content_);
            // This geometry is provisional; once Create has run, NeededSize gives the final one,
            // and the next layer starts right at its edge.
            layer->setGeometry(x, y, lw, 2 * lh + 20);
            prepare(*layer);
            layer->setGeometry(x, y, layer->NeededSize().width(), layer->NeededSize().height());
            x = layer->geometry().right() + 1;
            bottom = layer->geometry().bottom() + 1;
            canvases_.push_back(std::move(layer));
        }
        // Starts at this row's LCD canvas: with 3 canvases from an earlier row and 2 layers here,
        // size is 6 and c begins at 6 - 1 - 2 = 3.
        for (size_t c = canvases_.size() - 1 - lcd.layers.size(); c < canvases_.size(); ++c) {
            contentRight_ = std::max(contentRight_, canvases_[c]->geometry().right() + 1);
            contentBottom_ = std::max(contentBottom_, canvases_[c]->geometry().bottom() + 1);
        }
        y = bottom;
    }
    ApplyFrameFlag();
    UpdateScrollRanges(width(), height());
    update();
}

void CGDILayerView::ShowJpeg(const std::string& path) {
    ShowControls(false);
    // The mode must be set before UpdateScrollRanges, which reads it to empty the ranges and,
    // through PlaceContent, to hide content_. Only the path is kept, so the file has to stay in
    // place for painting and saving.
    jpegMode_ = true;
    jpegPath_ = path;
    UpdateScrollRanges(width(), height());
    update();
}

void CGDILayerView::ShowOutcome(GdiShowOutcome outcome) {
    Clear();
    if (outcome.jpeg)
        ShowJpeg(outcome.jpegPath);
    else if (outcome.shown)
        ShowImages(std::move(outcome.images), outcome.fromCache);
    // Set after Clear, which erases the status; when the outcome has neither a JPEG nor images,
    // this text is all that is added to the emptied view.
    SetStatusText(outcome.status);
}

void CGDILayerView::SetStatusText(const std::string& text) {
    status_ = text;
    update();
}

void CGDILayerView::SetViewFont(const QFont& font) {
    // Canvases receive font_ when ShowImages makes them, so it is kept for the next snapshot.
    font_ = font;
    setFont(font);
    showFrame_->setFont(font);
}

void CGDILayerView::ApplyFrameFlag() {
    for (auto& canvas : canvases_) {
        canvas->showFrame = showFrame_->isChecked() ? 1 : 0;
        canvas->update();
    }
    update();
}

void CGDILayerView::OnColorChanged() {
    frameColor_ = frameSwatch_->GetColor();
    dragColor_ = dragSwatch_->GetColor();
    for (auto& canvas : canvases_) {
        canvas->SetFrameColor(frameColor_);
        canvas->SetDragColor(dragColor_);
        canvas->update();
    }
}

void CGDILayerView::UpdateScrollRanges(int clientWidth, int clientHeight) {
    if (jpegMode_) {
        vbar_->setRange(0, 0);
        hbar_->setRange(0, 0);
    } else {
        // Content 900 high in a client of 600 gives a range of 0 to 300. The PlaceContent call at
        // the end is still needed, since valueChanged does not fire when only the size changed.
        vbar_->setRange(0, std::max(0, contentBottom_ - clientHeight));
        hbar_->setRange(0, std::max(0, contentRight_ - clientWidth));
    }
    PlaceContent();
}

void CGDILayerView::PlaceContent() {
    content_->setGeometry(-hbar_->value(), -vbar_->value(), std::max(contentRight_, width()),
                          std::max(contentBottom_, height()));
    // One thickness serves both bars, and each stops short of the corner where they would meet.
    const int bar = vbar_->sizeHint().width();
    vbar_->setGeometry(width() - bar, 0, bar, std::max(0, height() - bar));
    hbar_->setGeometry(0, height() - bar, std::max(0, width() - bar), bar);
    vbar_->setVisible(vbar_->maximum() > 0);
    hbar_->setVisible(hbar_->maximum() > 0);
    vbar_->raise();
    hbar_->raise();
    // The JPEG is painted on the view itself, so the child widget must not lie over it.
    content_->setVisible(!jpegMode_);
}

QSize CGDILayerView::JpegDrawSize(QSize picture, QSize client) {
    // Also keeps the divisions below from dividing by zero.
    if (picture.width() <= 0 || picture.height() <= 0)
        return QSize();
    if (client.width() >= picture.width() && client.height() >= picture.height())
        return picture;
    // The quotients are whole numbers and a tie goes to the width. A 400 x 600 picture in 1000 x
    // 300 compares 0 < 2 and becomes 200 x 300; a 1000 x 500 one in 800 x 500 compares 1 < 0 and
    // becomes 800 x 400.
    if (client.height() / picture.height() < client.width() / picture.width()) {
        const int h = client.height();
        return QSize(static_cast<int>(int64_t(h) * picture.width() / picture.height()), h);
    }
    const int w = client.width();
    return QSize(w, static_cast<int>(int64_t(w) * picture.height() / picture.width()));
}

void CGDILayerView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter p(this);
    if (!status_.empty()) {
        // Adding content_'s position makes the text scroll with the controls; drawText takes a
        // baseline, hence the ascent.
        const QRect box = showFrame_->geometry().translated(content_->pos());
        p.drawText(QPoint(box.left(), box.bottom() + 1 + 10 + p.fontMetrics().ascent()),
                   QString::fromStdString(status_));
    }
    if (jpegMode_) {
        // The file is read again at each paint, and one that cannot be loaded gives a null image
        // and draws nothing.
        const QImage picture(QString::fromStdString(jpegPath_));
        if (!picture.isNull())
            p.drawImage(QRect(QPoint(0, 0), JpegDrawSize(picture.size(), size())), picture);
    }
}

void CGDILayerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateScrollRanges(width(), height());
}

void CGDILayerView::contextMenuEvent(QContextMenuEvent* event) {
    // Canvases keep their own menu; the view offers one only for a JPEG.
    if (!jpegMode_)
        return;
    QMenu menu(this);
    QAction* save = menu.addAction(QStringLiteral("Save as Jpeg..."));
    save->setData(ID_SAVE_AS_JPEG);
    // exec returns null when the menu is dismissed, which never equals save.
    if (menu.exec(event->globalPos()) == save)
        OnSaveAsJpeg();
}

void CGDILayerView::OnSaveAsJpeg() {
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(CFileDialogEx::FilterFromPairs("Jpeg file (*.jpg)|*.jpg||"));
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    CopyReplacing(jpegPath_, dialog.selectedFiles().first().toStdString()); // a failed copy stays silent
}

bool CGDILayerView::SaveAll(const std::string& folder) {
    std::error_code error;
    // The result is not tested because it is also false for a folder that already exists.
    std::filesystem::create_directories(folder, error);
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    if (jpegMode_)
        return CopyReplacing(jpegPath_, prefix + FileNamePart(jpegPath_));
    bool ok = true;
    // The canvas call stands left of && so that the remaining canvases are still saved after one
    // fails; with no canvases the result is true.
    for (auto& canvas : canvases_)
        ok = canvas->SaveAll(prefix) && ok;
    return ok;
}
