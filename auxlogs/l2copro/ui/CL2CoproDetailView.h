#pragma once
// The lower pane of a layer-2 coprocessor frame: the decoded text of the
// selected record, one top-level item per complete line (text after the
// last line feed is not shown).
#include <QTreeWidget>

#include <string>

class CL2CoproDetailView : public QTreeWidget {
public:
    static constexpr int kControlId = 40027;
    explicit CL2CoproDetailView(QWidget* parent = nullptr);
    void ShowText(const std::string& text);
};
