/*
 * Lets a closed frame either live on hidden or leave the view map and be destroyed, depending on
 * its module.
 */
#include "CBMChildFrame.h"

#include <QCloseEvent>

#include "BmSharedData.h"
#include "CBMTraceView.h"

CBMChildFrame::CBMChildFrame(BM_DLL_Shared_Data_T& shared, int module, QWidget* parent)
    : QMdiSubWindow(parent), shared_(shared), m_nModuleID(module) {
    setAttribute(Qt::WA_DeleteOnClose, module != BMViewMap::kAllRecords);
}

void CBMChildFrame::SetWindowTextA(const char* text) {
    setWindowTitle(QString::fromUtf8(text ? text : ""));
}

void CBMChildFrame::closeEvent(QCloseEvent* event) {
    if (m_nModuleID == BMViewMap::kAllRecords) {
        shared_.m_ViewMap.Hide(m_nModuleID);
        showNormal();
        hide();
        event->ignore();
        return;
    }
    // The map entry goes before the base class handles the close, because with WA_DeleteOnClose an
    // accepted close destroys the frame and its view.
    shared_.m_ViewMap.EraseIfView(m_nModuleID, dynamic_cast<CBMTraceView*>(widget()));
    QMdiSubWindow::closeEvent(event);
}
