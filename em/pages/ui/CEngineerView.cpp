/*
 * Holds one sheet at a time and forwards the window's events to it. Before the first AttachSource
 * there is no sheet, and the forwarding methods then do nothing.
 */
#include "CEngineerView.h"

#include <QVBoxLayout>

#include "CEngineerSheet.h"
#include "EmPageKinds.h"

CEngineerView::CEngineerView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CEngineerView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void CEngineerView::AttachSource(std::vector<EMInfoDecoder*> decoders, const TargetTypeDB* database,
                                 LumbrixTran* engine, int pageKind, int simIndex, EmScrollStore* store) {
    decoders_ = std::move(decoders);
    database_ = database;
    engine_ = engine;
    pageKind_ = pageKind;
    // The old sheet is null on the first call, which delete accepts. Deleting a widget also takes
    // it out of its layout, so the new sheet does not end up below it.
    delete sheet_;
    sheet_ = new CEngineerSheet(decoders_, database_, engine_, pageKind, simIndex, store, this);
    layout()->addWidget(sheet_);
    sheet_->RestoreActivePage();
}

void CEngineerView::SetSimIndex(int simIndex, int pageKind) {
    if (sheet_)
        sheet_->SetSimIndex(simIndex, pageKind);
}

void CEngineerView::OnTimer(int timerId) {
    // A kind whose refresh timer is 0 passes no timer on.
    if (sheet_ && EmRefreshTimerOfKind(pageKind_) != 0)
        sheet_->OnTimer(timerId);
}

void CEngineerView::SaveScrollPosition() {
    if (sheet_)
        sheet_->StoreActivePage();
}

void CEngineerView::RestoreScrollPosition() {
    if (sheet_)
        sheet_->RestoreActivePage();
}
