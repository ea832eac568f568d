#pragma once
// The hexadecimal filter of an edit: 0-9, a-f, A-F, ".", "%" and "'"; any
// other character typed or pasted is refused.
#include "CharFilterValidator.h"

class CHexEdit : public CharFilterValidator {
public:
    explicit CHexEdit(QLineEdit* edit) : CharFilterValidator(edit) {}

protected:
    bool Accepts(int removed, const QString& inserted) const override;
};
