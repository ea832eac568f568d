#pragma once
// The console's edit control: a plain-text edit whose keys follow the input
// rules of ConsoleInputModel (Enter runs or continues the line, the prompt
// cannot be edited, Up and Down walk the history, Ctrl+A selects all).
#include <QPlainTextEdit>

#include "ConsoleInputModel.h"

class CTclConsoleEdit : public QPlainTextEdit, public ConsoleText {
    Q_OBJECT
public:
    explicit CTclConsoleEdit(QWidget* parent = nullptr);
    void SetModel(ConsoleInputModel* model) { model_ = model; }

    QString Text() const override;
    void SetText(const QString& text) override;
    int SelectionEnd() const override;
    void SetCaret(int position) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    ConsoleInputModel* model_ = nullptr;
};
