#pragma once
// The keys both timelines (load analysis and software trace) act on, as the
// virtual-key codes their OnKeyDown takes: Delete (0x2E), J (0x4A), the
// keypad's * (0x6A) and F2 (0x71); 0 for any other key.
#include <QKeyEvent>

inline int McuTimelineVirtualKey(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Delete:
        return 0x2E;
    case Qt::Key_J:
        return 0x4A;
    case Qt::Key_Asterisk:
        return (event.modifiers() & Qt::KeypadModifier) ? 0x6A : 0;
    case Qt::Key_F2:
        return 0x71;
    default:
        return 0;
    }
}
