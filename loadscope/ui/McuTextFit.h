#pragma once
// A label shortened to a width: the text itself when it fits, else the
// controls' common cut (FitTextWithEllipsis): whole characters taken from its
// end until it and "..." fit, with "..." appended (possibly "..." alone).
#include <QString>

class QFontMetrics;

QString FitTextToWidth(const QString& text, const QFontMetrics& metrics, int width);
