#pragma once
// What the statistic bar-chart windows share: a white canvas painted from
// Render, scrolled vertically in pixels by its own bar (line 1, page 5),
// laid out again on every resize once initialised, and a statistic view its
// frame reloads.
#include <QWidget>

#include "McuStatisticView.h"

class QPainter;
class QPolygon;
class QScrollBar;

class McuStatisticCanvas : public QWidget, public McuStatisticView {
public:
    explicit McuStatisticCanvas(QWidget* parent = nullptr);

    // Everything into painter over rect, scrolled by vScrollPos.
    void Render(QPainter& p, const QRect& rect);
    QScrollBar* VerticalBar() const { return vBar_; }

    int vScrollPos = 0;
    int vScrollMax = 0;
    bool initialised = false;

protected:
    // The picture at scroll position 0.
    virtual void Draw(QPainter& p) = 0;
    // The layout for a client size.
    virtual void Layout(int clientWidth, int clientHeight) = 0;
    // The bar moved by the user.
    virtual void OnScrolled() {}
    // The position clamped to [0, vScrollMax], the bar moved to it, a repaint.
    void SetScrollPos(int position);

    // Text with its top-left corner at (x, y); a filled black arrow head.
    static void TextAt(QPainter& p, int x, int y, const QString& text);
    static void Arrow(QPainter& p, const QPolygon& head);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QScrollBar* vBar_;
    bool syncingBar_ = false;
};
