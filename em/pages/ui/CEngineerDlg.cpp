/*
 * Hosts a CEngineerSheet in a modeless window: SetSource() must come before OnInitDialog(), which
 * builds the sheet from the stored pointers.
 */
#include "CEngineerDlg.h"

#include <QVBoxLayout>

#include "CEngineerSheet.h"

CEngineerDlg::CEngineerDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CEngineerDlg"));
    setWindowTitle(QStringLiteral("Engineering Mode"));
    setModal(false);
    new QVBoxLayout(this);
}

void CEngineerDlg::SetSource(std::vector<EMInfoDecoder*> decoders, const TargetTypeDB* database,
                             LumbrixTran* engine) {
    decoders_ = std::move(decoders);
    database_ = database;
    engine_ = engine;
}

void CEngineerDlg::OnInitDialog() {
    // A repeated call replaces the sheet; at first sheet_ is null, which delete ignores.
    delete sheet_;
    sheet_ = new CEngineerSheet(decoders_, database_, engine_, 0, 0, nullptr, this);
    layout()->addWidget(sheet_);
}

void CEngineerDlg::done(int result) {
    QDialog::done(result);
    if (onClose_)
        onClose_();
}
