#pragma once
// The first widget of a class inside a window (the window itself included),
// by dynamic_cast: the view classes carry no meta-object of their own, so
// QObject::findChild cannot tell them apart from any other widget.
#include <QWidget>

template <class T> T* FindWidgetOf(QWidget* root) {
    if (!root)
        return nullptr;
    if (auto* itself = dynamic_cast<T*>(root))
        return itself;
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<T*>(child))
            return found;
    }
    return nullptr;
}
