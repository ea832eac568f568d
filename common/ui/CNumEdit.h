#pragma once
// The signed-number filter of an edit: digits, and "-" only as the first
// character typed. It counts the characters typed; backspace takes back the
// length of the selection (or 1). Pasted text obeys the same rules, character
// by character.
#include "CharFilterValidator.h"

class CNumEdit : public CharFilterValidator {
public:
    explicit CNumEdit(QLineEdit* edit) : CharFilterValidator(edit) {}
    int CharacterCount() const { return count_; }

protected:
    bool Accepts(int removed, const QString& inserted) const override;
    void Taken(int removed, const QString& inserted) override;

private:
    int count_ = 0;
};
