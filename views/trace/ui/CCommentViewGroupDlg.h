#pragma once
// "View Group" (dialog 352): the group the comment view lists, one of the
// table's groups or "(All)".
#include "CommonDialog.h"

class CommentTable;
class QComboBox;

class CCommentViewGroupDlg : public CommonDialog {
public:
    enum { IDD = 352, IDC_GROUP = 1905 };

    explicit CCommentViewGroupDlg(CommentTable* table, QWidget* parent = nullptr);
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    CommentTable* table_;
    QComboBox* group_;
};
