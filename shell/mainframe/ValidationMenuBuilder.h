#pragma once
// The "&Validation" popup's items of the layer-1 validation list: a title
// that begins with bracketed group names ("[L1][Power]Step 1") becomes an
// item inside nested popups of those groups (each made on first use, found
// again by its text); any other title becomes a plain item, trimmed. The
// same split is what scripts walk to find a test case (SplitValidationPath).
#include "RuntimeMenus.h"

class ValidationMenuBuilder : public ValidationItemInserter {
public:
    QAction* InsertValidationItem(QMenu* popup, const std::string& name, int id) override;
};
