#pragma once
// "Display Load Analysis With Another Header File": a raw-data file without
// its header and a RAZE file whose header describes it. OK closes only when
// both files exist ("File does not exist." otherwise).
#include <QDialog>

#include <string>

class QLineEdit;

class CMcuNoHeaderDlg : public QDialog {
public:
    explicit CMcuNoHeaderDlg(QWidget* parent = nullptr);

    // The two paths (after OK).
    std::string DataPath() const;
    std::string HeaderPath() const;
    void SetPaths(const std::string& dataPath, const std::string& headerPath);

    void accept() override;

private:
    void Browse(QLineEdit* edit);

    QLineEdit* dataPath_;
    QLineEdit* headerPath_;
};
