#pragma once
// Helpers shared by the common controls: colour values, swatches, the report
// style of the list controls and keys handed to a control's parent.
#include <QColor>

#include "SettingsTypes.h" // ColorRef

class QPainter;
class QRect;
class QTableWidget;
class QWidget;

// 0x00BBGGRR to and from a QColor (alpha dropped).
QColor ToQColor(ColorRef color);
ColorRef ToColorRef(const QColor& color);

// A swatch: the rectangle filled with the colour inside a one-pixel black
// border.
void PaintSwatch(QPainter& painter, const QRect& rect, ColorRef color);

// The look of the report lists (the colour, SAP and sound lists): whole rows
// selected, several at once, no grid, no row header, fixed row height and
// "Arial" at `pointSize`; the last column fills the width.
void ApplyReportListStyle(QTableWidget* list, int rowHeight, int pointSize = 10);

// Sends a key press of `key` (no modifiers, no text) to the widget's parent.
void ForwardKeyToParent(QWidget* widget, int key);
