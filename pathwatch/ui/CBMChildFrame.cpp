#include "CBMChildFrame.h"

#include <QCloseEvent>

#include "BmSharedData.h"

CBMChildFrame::CBMChildFrame(BM_DLL_Shared_Data_T& shared, int module, QWidget* parent)
    : QMdiSubWindow(parent), shared_(shared), m_nModuleID(module) {
    setAttribute(Qt::WA_DeleteOnClose, module != BMViewMap::kAllRecords);
}

void CBMChildFrame::SetWindowTextA(const char* text) {
    setWindowTitle(QString::fromUtf8(text ? text : ""));
}

void CBMChildFrame::closeEvent(QCloseEvent* event) {
    shared_.m_ViewMap.Hide(m_nModuleID);
    if (m_nModuleID == BMViewMap::kAllRecords) {
        showNormal();
        hide();
        event->ignore();
        return;
    }
    shared_.m_ViewMap.Erase(m_nModuleID);
    QMdiSubWindow::closeEvent(event);
}
