#pragma once
// "Find By Filter" of the bus-monitor trace window: the find-by-filter
// dialog in its bus-monitor kind (conditions over the rows' search texts,
// "Include lost messages", a find-all range, the groups of
// "FindByFilter_BM.ini").
#include "CFindByFilterDlg.h"

class CFindByFilterBMDlg : public CFindByFilterDlg {
public:
    static constexpr int IDD_BM = 3005;
    explicit CFindByFilterBMDlg(QWidget* parent = nullptr);
};
