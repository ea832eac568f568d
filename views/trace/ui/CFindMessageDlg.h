#pragma once
// "Search Element": composes the element-search operand of find by filter:
// an element path, a value and whether the element lies in the local
// parameter or the peer buffer.
//
// Use: the setters, exec(), then the getters on QDialog::Accepted.
#include <string>

#include "CommonDialog.h"

class QButtonGroup;
class QLineEdit;

class CFindMessageDlg : public CommonDialog {
public:
    enum {
        IDD = 248,
        IDC_ELEMENT_PATH = 1000,
        IDC_VALUE = 1400,
        IDC_LOCAL_PARAMETER = 1401,
        IDC_PEER_BUFFER = 1402,
    };

    explicit CFindMessageDlg(QWidget* parent = nullptr);

    const std::string& ElementPath() const { return path_; }
    const std::string& Value() const { return value_; }
    // 0 "Local Parameter", 1 "Peer Buffer".
    int Buffer() const { return buffer_; }
    void SetElementPath(const std::string& path) { path_ = path; }
    void SetValue(const std::string& value) { value_ = value; }
    void SetBuffer(int buffer) { buffer_ = buffer ? 1 : 0; }

    void accept() override;

protected:
    void OnInitDialog() override;

private:
    std::string path_;
    std::string value_ = "0";
    int buffer_ = 0;
    QLineEdit* pathEdit_;
    QLineEdit* valueEdit_;
    QButtonGroup* bufferGroup_;
};
