/*
 * Walks down from the given popup, one group per level, and adds the last part of the split name
 * as the item.
 */
#include "ValidationMenuBuilder.h"

#include <QAction>
#include <QMenu>

#include <vector>

#include "L1ValidationRunner.h"

QAction* ValidationMenuBuilder::InsertValidationItem(QMenu* popup, const std::string& name, int id) {
    if (!popup)
        return nullptr;
    const std::vector<std::string> levels = SplitValidationPath(name);
    QMenu* target = popup;
    // The last level is the item's own text. Writing i + 1 also keeps an empty list from wrapping
    // around, as size() - 1 would.
    for (size_t i = 0; i + 1 < levels.size(); ++i) {
        const QString group = QString::fromStdString(levels[i]);
        const int at = FindMenuItem(target, group);
        QMenu* sub = at >= 0 ? target->actions()[at]->menu() : nullptr;
        target = sub ? sub : target->addMenu(group);
    }
    QAction* action = target->addAction(QString::fromStdString(levels.empty() ? std::string() : levels.back()));
    action->setData(id);
    return action;
}
