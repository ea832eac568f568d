#pragma once
// "Comment" (dialog 207): the comment text and the group new comments join,
// chosen from the table's groups or typed ("(Type to add a group)"). OK makes
// the combo box's text the table's current group.
//
//   CCommentDlg dialog(&table, recordText);
//   dialog.SetText(old);                  // Modify Comment presets it
//   if (dialog.exec() == QDialog::Accepted) use(dialog.Text());
#include <string>

#include "CommonDialog.h"

class CommentTable;
class QComboBox;
class QPlainTextEdit;

class CCommentDlg : public CommonDialog {
public:
    enum { IDD = 207, IDC_COMMENT = 1174, IDC_GROUP = 1839 };

    // table null: no current document (nothing is filled in).
    CCommentDlg(CommentTable* table, const std::string& recordText, QWidget* parent = nullptr);

    void SetText(const std::string& text) { text_ = text; }
    const std::string& Text() const { return text_; }
    void accept() override;

    // The dialog on the view hooks' terms: true on OK with text changed.
    static bool Run(CommentTable* table, const std::string& recordText, std::string& text, QWidget* parent);

protected:
    void OnInitDialog() override;

private:
    CommentTable* table_;
    std::string text_;
    QPlainTextEdit* edit_;
    QComboBox* group_;
};
