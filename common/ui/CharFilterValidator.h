#pragma once
// Base of the filtering edits: a validator attached to one line edit that
// judges each change of its text by the characters the change takes out and
// puts in, whether typed, pasted or cut. A refused change leaves the text as
// it was. Text the program sets is neither refused nor counted.
#include <QString>
#include <QValidator>

class QLineEdit;

class CharFilterValidator : public QValidator {
public:
    // Installs itself as the edit's validator (the edit owns it).
    explicit CharFilterValidator(QLineEdit* edit);
    State validate(QString& input, int& pos) const override;

protected:
    // Whether a change that removes `removed` characters and inserts
    // `inserted` is taken.
    virtual bool Accepts(int removed, const QString& inserted) const = 0;
    // The change was taken into the text.
    virtual void Taken(int removed, const QString& inserted) { (void)removed, (void)inserted; }

private:
    void TextEdited(const QString& text);

    QString text_;              // the edit's text as last seen
    mutable QString validated_; // the last text this validator let through
    mutable bool pending_ = false;
};
