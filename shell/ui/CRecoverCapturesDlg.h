#pragma once
// "Recover Captures": the capture files that runs ended without closing, in
// one list (file, size, last written), each with its choice: "Open and
// save", "Delete" or "Leave".
#include <QDialog>

#include <vector>

#include "CaptureFiles.h"

class QTableWidget;

class CRecoverCapturesDlg : public QDialog {
public:
    CRecoverCapturesDlg(QWidget* parent, const std::vector<OrphanCapture>& files);
    // One CLumbrixApp::OrphanChoice per file, in order.
    std::vector<int> Choices() const;
    QTableWidget* Table() const { return table_; }

private:
    QTableWidget* table_ = nullptr;
};
