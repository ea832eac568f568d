#pragma once
// The frame of a bus-monitor view. Closing the frame of all records only
// hides it (its view lives until the program ends); closing a result frame
// removes its module from the view map and destroys it.
#include <QMdiSubWindow>

class BM_DLL_Shared_Data_T;

class CBMChildFrame : public QMdiSubWindow {
public:
    CBMChildFrame(BM_DLL_Shared_Data_T& shared, int module, QWidget* parent = nullptr);
    void SetBMModuleID(int module) { m_nModuleID = module; }
    int ModuleId() const { return m_nModuleID; }
    void SetWindowTextA(const char* text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    BM_DLL_Shared_Data_T& shared_;
    int m_nModuleID = -1;
};
