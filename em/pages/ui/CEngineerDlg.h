#pragma once
// "Engineering Mode" (dialog 180): a modeless dialog holding a sheet with no
// page. Closing it tells the main window (UM_CLOSE_EM_FRAME with 0 and 0,
// through the close callback).
#include <QDialog>
#include <functional>
#include <vector>

class CEngineerSheet;
class EMInfoDecoder;
class LumbrixTran;
class TargetTypeDB;

class CEngineerDlg : public QDialog {
public:
    explicit CEngineerDlg(QWidget* parent = nullptr);
    // Before the dialog is shown.
    void SetSource(std::vector<EMInfoDecoder*> decoders, const TargetTypeDB* database, LumbrixTran* engine);
    void SetCloseHandler(std::function<void()> onClose) { onClose_ = std::move(onClose); }
    // Builds the sheet (kind 0, SIM 0).
    void OnInitDialog();
    CEngineerSheet* Sheet() const { return sheet_; }

    // Every way of closing (close button, Escape) ends here.
    void done(int result) override;

private:
    std::vector<EMInfoDecoder*> decoders_;
    const TargetTypeDB* database_ = nullptr;
    LumbrixTran* engine_ = nullptr;
    CEngineerSheet* sheet_ = nullptr;
    std::function<void()> onClose_;
};
