#pragma once
// "Find" of the system trace and information views: the text (edit 1152),
// the case option and the direction; true for Find Next, false on Cancel.
#include <string>

class QWidget;

bool RunTextFindDialog(QWidget* parent, std::string& text, bool& caseSensitive, bool& down);
