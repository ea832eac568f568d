/*
 * Holds the single context the bus-monitor windows share. An unset folder gives an empty group
 * path, and a message handler, when installed, replaces the Qt box.
 */
#include "BmWindows.h"

#include <QMessageBox>

BmWindowContext& BmWindows() {
    static BmWindowContext context;
    return context;
}

std::string BmGroupFilePath() {
    const std::string& folder = BmWindows().configFolder;
    return folder.empty() ? std::string() : folder + "/FindByFilter_BM.ini";
}

void BmShowMessage(QWidget* parent, const std::string& text) {
    if (BmWindows().showMessage) {
        BmWindows().showMessage(text);
        return;
    }
    QMessageBox::information(parent, QStringLiteral("Lumbrix"), QString::fromStdString(text));
}
