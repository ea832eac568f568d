#pragma once
// One LCD or one layer of a GDI snapshot in the layer view: the LCD's
// composed image, or the layer's two display images one above the other,
// with a column of info labels, the ROI or clip frame, a drag rectangle, a
// pixel readout in a tooltip and "Save as Bitmap..." on the context menu.
// The canvas works on descriptors it does not own.
//
// Use: construct, set the label font and the colours, Create(), then place
// it with NeededSize().
#include <QFont>
#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

#include "GdiPixelFormats.h"
#include "SettingsTypes.h" // ColorRef

class CColorStatic;
class GDI_LCD_Info;
class GDI_Layer_Info;
class QLabel;

class CGDICanvas : public QWidget {
public:
    static constexpr int ID_SAVE_AS_BITMAP = 40179;
    static constexpr const char* kSaveFailed = "Failed to save as bitmap file.";

    // lcd for an LCD canvas, layer for a layer canvas; both null: an empty
    // canvas (a layer id that names no layer).
    CGDICanvas(GDI_LCD_Info* lcd, GDI_Layer_Info* layer, int number, bool firstLayer,
               QWidget* parent = nullptr);
    ~CGDICanvas() override;

    void SetLabelFont(const QFont& font) { font_ = font; }
    void SetFrameColor(ColorRef color) { frameColor_ = color; }
    void SetDragColor(ColorRef color) { dragColor_ = color; }
    // Nonzero draws the ROI (LCD) or clip (layer) frame; the layer view sets it.
    int showFrame = 0;

    // Builds the labels, the swatches and the bitmaps (the window's creation).
    void Create();
    // The size of the bitmap images: the image area W x H.
    void SetBitmapInfo(int width, int height);
    // Saves every image of the canvas into folder: "LCD_<n>.bmp", or
    // "Layer_<n>.bmp" and "Layer_<n>_1.bmp"; false when a save failed.
    bool SaveAll(const std::string& folder);
    // Writes one image (bottom row first, of the bitmap size) as a .bmp;
    // on failure the box "Failed to save as bitmap file." and false.
    bool SaveBitmap(const std::string& path, const GdiImage& image);

    // The client size the canvas needs.
    QSize NeededSize() const { return QSize(needed_.width(), needed_.height()); }
    QSize sizeHint() const override { return NeededSize(); }
    // The image area.
    int ImageWidth() const { return w_; }
    int ImageHeight() const { return h_; }

    // The handlers of the mouse (client coordinates), also run by the events.
    void OnLButtonDown(QPoint point);
    void OnLButtonUp(QPoint point);
    void OnMouseMove(QPoint point);
    void OnRButtonUp(QPoint point);
    // Command 40179: the image under the menu point, saved through a file dialog.
    void OnSaveAsBitmap();

    // For the layer view and tests.
    const std::vector<QLabel*>& Labels() const { return labels_; }
    CColorStatic* KeySwatch() const { return keySwatch_; }
    CColorStatic* BackgroundSwatch() const { return bgSwatch_; }
    // The readout text last shown ("" when the tip is hidden).
    const QString& TipText() const { return tipText_; }
    bool Dragging() const { return dragging_; }
    QPoint DragStart() const { return QPoint(dragStartX_, dragStartY_); }
    QPoint DragEnd() const { return QPoint(dragEndX_, dragEndY_); }
    QPoint MenuPoint() const { return QPoint(menuX_, menuY_); }
    // The image the menu point picks for "Save as Bitmap..." (null: none).
    const GdiImage* ImageAtMenuPoint() const;

    // The label texts of the colour format and the rotation ("cf: ...",
    // "Rotate: ..."); ok = false for unsupported values.
    static QString ColorFormatLabel(int format, bool* ok = nullptr);
    static QString RotationLabel(int rotation, bool* ok = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QLabel* AddLabel(const QString& text, int& x, int& y, int fixedWidth = 0);
    CColorStatic* AddSwatch(QLabel* label, uint32_t argb);
    const GdiImage* Image(int k) const;
    QString Readout(int k, int px, int py) const;
    void ShowTip(const QString& text);

    GDI_LCD_Info* lcd_;
    GDI_Layer_Info* layer_;
    int number_;
    bool firstLayer_;
    int w_ = 0;
    int h_ = 0;
    int bmpWidth_ = 0;
    int bmpHeight_ = 0;
    QImage bitmap_[2];
    bool hasBitmap_[2] = {false, false};
    std::vector<QLabel*> labels_;
    CColorStatic* keySwatch_ = nullptr;
    CColorStatic* bgSwatch_ = nullptr;
    QFont font_;
    ColorRef frameColor_ = 255;
    ColorRef dragColor_ = 0;
    QRect needed_;
    bool dragging_ = false;
    bool dragInImage0_ = true;
    int dragStartX_ = 0, dragStartY_ = 0, dragEndX_ = 0, dragEndY_ = 0;
    int menuX_ = 0, menuY_ = 0;
    QString tipText_;
};
