#pragma once
// The right-hand pane of the GDI snapshot window: one row per LCD, its
// canvas followed by the canvases of its layers, under a row of controls
// (the frame colour, "ROI / Clip region", the drag colour); or, for a screen
// capture, the JPEG picture, drawn scaled down to fit. It owns the shown
// snapshot's descriptors and canvases.
#include <QFont>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "GdiSnapshotReader.h"
#include "GdiSnapshotShow.h"
#include "SettingsTypes.h" // ColorRef

class CColorStatic;
class CGDICanvas;
class QCheckBox;
class QLabel;
class QScrollBar;

class CGDILayerView : public QWidget {
public:
    static constexpr int IDC_FRAME_COLOR = 1203;
    static constexpr int IDC_SHOW_FRAME = 1204;
    static constexpr int IDC_DRAG_COLOR = 1205;
    static constexpr int IDC_DRAG_LABEL = 1922;
    static constexpr int ID_SAVE_AS_JPEG = 40444;
    static constexpr int kPageStep = 5;

    explicit CGDILayerView(QWidget* parent = nullptr);
    ~CGDILayerView() override;

    // Empties the view: canvases, descriptors, status text, JPEG mode.
    void Clear();
    // Shows a snapshot's descriptors as canvases (fromCache: layer canvases
    // are numbered by layer id, else by their place in the LCD's list).
    void ShowImages(GdiSnapshotImages images, bool fromCache);
    // Shows the cached JPEG of a screen capture instead of the controls.
    void ShowJpeg(const std::string& path);
    void SetStatusText(const std::string& text);
    // Clears the view, then shows what ShowGdiSnapshot gave: the JPEG, the
    // snapshot's canvases, and its status text.
    void ShowOutcome(GdiShowOutcome outcome);
    // Saves what the view shows into folder (created when missing): the
    // JPEG under its own name, or every canvas's images.
    bool SaveAll(const std::string& folder);
    void SetViewFont(const QFont& font);

    // The JPEG's drawn size for a client area: its own size when it fits,
    // else scaled to fit by the integer ratio rule.
    static QSize JpegDrawSize(QSize picture, QSize client);

    const std::vector<std::unique_ptr<CGDICanvas>>& Canvases() const { return canvases_; }
    const std::string& StatusText() const { return status_; }
    bool JpegMode() const { return jpegMode_; }
    const std::string& JpegPath() const { return jpegPath_; }
    QScrollBar* VerticalBar() const { return vbar_; }
    QScrollBar* HorizontalBar() const { return hbar_; }
    QCheckBox* ShowFrameBox() const { return showFrame_; }
    CColorStatic* FrameSwatch() const { return frameSwatch_; }
    CColorStatic* DragSwatch() const { return dragSwatch_; }
    // The canvases' area (left and top 0).
    QRect ContentRect() const { return QRect(0, 0, contentRight_, contentBottom_); }
    void UpdateScrollRanges(int clientWidth, int clientHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ShowControls(bool show);
    void ApplyFrameFlag();
    void OnColorChanged();
    void OnSaveAsJpeg();
    void PlaceContent();

    CColorStatic* frameSwatch_;
    QCheckBox* showFrame_;
    CColorStatic* dragSwatch_;
    QLabel* dragLabel_;
    QWidget* content_;
    QScrollBar* vbar_;
    QScrollBar* hbar_;
    QFont font_;
    ColorRef frameColor_ = 255;
    ColorRef dragColor_ = 0;
    std::string status_;
    GdiSnapshotImages images_;
    std::vector<std::unique_ptr<CGDICanvas>> canvases_;
    int contentRight_ = 0;
    int contentBottom_ = 0;
    bool jpegMode_ = false;
    std::string jpegPath_;
};
