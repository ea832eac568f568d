#pragma once
// The two scroll bars the chart views keep themselves (along the bottom and
// the right edge, leaving the corner free), instead of a scroll area.
class QScrollBar;
class QWidget;

// Lays the bars along the view's edges; the bars' extent (0 for an empty view).
int PlaceViewScrollBars(QWidget& view, QScrollBar& horizontal, QScrollBar& vertical);
