#pragma once
// The "File Transfer" dialog (301): a path on the PC with its "..." browse
// button, a path on the target and the direction. OK with a path missing
// says "Please input the file path." and the dialog stays open.
#include <QDialog>

#include "TargetActions.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

class CDlgFileTransfer : public QDialog {
public:
    explicit CDlgFileTransfer(QWidget* parent = nullptr);

    // The paths and direction as the dialog shows them.
    FileTransferRequest Request() const;
    void SetRequest(const FileTransferRequest& request);

    QLineEdit* PcPathEdit() const { return pcPath_; }
    QLineEdit* TargetPathEdit() const { return targetPath_; }
    QPushButton* BrowseButton() const { return browse_; }
    QRadioButton* ToTargetButton() const { return toTarget_; }
    QRadioButton* ToPcButton() const { return toPc_; }
    QPushButton* OkButton() const { return ok_; }

    static constexpr const char* kNoPathText = "Please input the file path.";
    // "OK": both paths must be filled.
    void OnOK();
    // "...": an existing file for "From PC to target", else a file to save
    // (asking before one is overwritten).
    void Browse();

private:
    QLineEdit* pcPath_ = nullptr;
    QLineEdit* targetPath_ = nullptr;
    QPushButton* browse_ = nullptr;
    QRadioButton* toTarget_ = nullptr;
    QRadioButton* toPc_ = nullptr;
    QPushButton* ok_ = nullptr;
};
