/*
 * Shows a record's text as a flat run of items, replacing what the pane held before.
 */
#include "CL2CoproDetailView.h"

CL2CoproDetailView::CL2CoproDetailView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QString::number(kControlId));
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setStyleSheet("QTreeWidget { background-color: rgb(250, 255, 218); }");
    resize(100, 100);
}

void CL2CoproDetailView::ShowText(const std::string& text) {
    clear();
    size_t start = 0;
    // "a", line feed, "b" adds only "a"; two line feeds in a row add an empty item.
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        addTopLevelItem(new QTreeWidgetItem(QStringList(QString::fromStdString(text.substr(start, end - start)))));
        start = end + 1;
    }
}
