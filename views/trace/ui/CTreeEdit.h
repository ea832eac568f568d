#pragma once
// The small edit box that list and tree windows place over a cell. It commits
// nothing itself: the end of an edit (Enter, a click outside the box, focus
// leaving it) reaches the parent window as an Enter key press, and the parent
// reads the text and hides the box. The parent must tolerate a second Enter
// (the focus loss after it hides the box).
#include <QLineEdit>

class CTreeEdit : public QLineEdit {
public:
    explicit CTreeEdit(QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void SendEnterToParent();
};
