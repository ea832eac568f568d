#pragma once
// Dialog units as pixels. The window templates of the program give places
// and sizes in dialog units of their font; with "Arial" 8 points (the
// engineering-mode pages' font) a horizontal unit is a quarter of the
// font's average character width and a vertical unit an eighth of its
// height, as the templates were designed.
//
//   QSize design = DialogUnitsToPixels(479, 560); // a page's design size
#include <QRect>
#include <QSize>

class QFont;

struct DialogBaseUnits {
    int x = 0; // average character width (pixels)
    int y = 0; // character height (pixels)
};

// The base units of a font: the average width of "A".."Z" and "a".."z",
// rounded, and the font's height.
DialogBaseUnits BaseUnitsOf(const QFont& font);
// The base units of "Arial" 8 points (computed once).
DialogBaseUnits ArialDialogBaseUnits();
// The page font of the engineering-mode pages: "Arial" 8 points.
QFont ArialDialogFont();

// x * base.x / 4 and y * base.y / 8, rounded to nearest.
QSize DialogUnitsToPixels(int width, int height, DialogBaseUnits base = ArialDialogBaseUnits());
QRect MapDialogRect(const QRect& units, DialogBaseUnits base = ArialDialogBaseUnits());
