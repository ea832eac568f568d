/*
 * Connects the chart commands with their dialogs and views. RunSettingsDialog comes first and
 * leaves the settings in the shared job list, from which CreateView then builds a view that is
 * already updated. Both give up when there is no job list, with false or null.
 */
#include "McuChartWindows.h"

#include "CMcuBMDlg.h"
#include "CMcuExtraInfoView.h"
#include "CMcuUsageDlg.h"
#include "CMcuUsageView.h"
#include "ControlChooser.h"
#include "LoadscopeSharedData.h"
#include "RazeUiDoc.h"

bool McuChartWindowFactory::RunSettingsDialog(McuChartKind kind, RAZEUIDoc& doc, QWidget* parent) {
    McuJobList* list = loadscope_shared_data.jobList.get();
    if (!list)
        return false;
    switch (kind) {
    case McuChartKind::UsageHistory:
    case McuChartKind::UsageDistribution: {
        CMcuUsageDlg dialog(doc.markers, *list, kind == McuChartKind::UsageHistory ? 0 : 1, doc, parent);
        return GetControlChooser().RunDialog(dialog) == QDialog::Accepted;
    }
    case McuChartKind::AverageEmi:
    case McuChartKind::TaskEmi:
    case McuChartKind::Ipc: {
        // Turns the kind into an index from 0: AverageEmi, TaskEmi and Ipc are 4, 5 and 6 and give
        // 0, 1 and 2.
        CMcuBMDlg dialog(doc.markers, *list, static_cast<int>(kind) - static_cast<int>(McuChartKind::AverageEmi),
                         parent);
        return GetControlChooser().RunDialog(dialog) == QDialog::Accepted;
    }
    }
    return false;
}

QWidget* McuChartWindowFactory::CreateView(McuChartKind kind, RAZEUIDoc& doc, QWidget* parent) {
    McuJobList* list = loadscope_shared_data.jobList.get();
    if (!list)
        return nullptr;
    switch (kind) {
    case McuChartKind::UsageHistory: {
        auto* view = new CMcuUsageView(*list, doc, parent);
        view->OnInitialUpdate();
        return view;
    }
    case McuChartKind::UsageDistribution: {
        auto* view = new CMcuAreaView(*list, doc, parent);
        view->OnInitialUpdate();
        return view;
    }
    case McuChartKind::AverageEmi: {
        auto* view = new CMcuExtraInfoView(*list, doc, parent);
        view->OnInitialUpdate();
        return view;
    }
    // Both kinds share one view class, and the flag selects IPC.
    case McuChartKind::TaskEmi:
    case McuChartKind::Ipc: {
        auto* view = new CMcuExtraInfoTaskView(*list, doc, kind == McuChartKind::Ipc, parent);
        view->OnInitialUpdate();
        return view;
    }
    }
    return nullptr;
}

// The class of the view decides how it is recalculated. A view of neither class, or null, is left
// alone.
void McuChartWindowFactory::Reload(QWidget* view) {
    if (auto* usage = dynamic_cast<CMcuUsageView*>(view))
        usage->Recalculate();
    else if (auto* bars = dynamic_cast<McuRatioBarView*>(view))
        bars->Reload();
}

void McuChartWindowFactory::SyncToToken(QWidget* view, const SyncToken_Struct& token) {
    if (auto* usage = dynamic_cast<CMcuUsageView*>(view))
        usage->SyncToToken(token);
}

void InstallMcuChartWindows() {
    // A static object, because the installed pointer must stay valid after this function returns.
    // Repeated calls change nothing.
    static McuChartWindowFactory factory;
    if (!GetMcuChartFactory())
        SetMcuChartFactory(&factory);
}
