#pragma once
// The panes of the main frame's status bar: a row of text panes of given
// pixel widths, laid out left to right from the strip's left edge. Panes
// that do not fit are clipped by the strip; the strip asks for no minimum
// width, so the frame can still be made narrow.
#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;

class StatusPaneStrip : public QWidget {
public:
    // Pane 0 has no border; the others are sunken panels.
    StatusPaneStrip(int paneCount, QWidget* parent = nullptr);

    int PaneCount() const { return static_cast<int>(panes_.size()); }
    // Out-of-range panes are ignored (text "" and width 0 when read).
    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    void SetPaneWidth(int pane, int width);
    int PaneWidth(int pane) const;
    QLabel* Pane(int pane) const;
    // Makes the strip's font smaller (down to 8 pixels) until each sample
    // text fits the pane's present width.
    void FitFontToPane(int pane, const QStringList& samples);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool Valid(int pane) const { return pane >= 0 && pane < PaneCount(); }
    void LayoutPanes();

    std::vector<QLabel*> panes_;
    std::vector<int> widths_;
};
