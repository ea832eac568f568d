#pragma once
// The factory of the usage and ratio chart windows: the settings dialogs of
// frame kinds 2-6, their views, reload and synchronisation.
#include "McuChartFactory.h"

class McuChartWindowFactory : public McuChartFactory {
public:
    bool RunSettingsDialog(McuChartKind kind, RAZEUIDoc& doc, QWidget* parent) override;
    QWidget* CreateView(McuChartKind kind, RAZEUIDoc& doc, QWidget* parent) override;
    void Reload(QWidget* view) override;
    void SyncToToken(QWidget* view, const SyncToken_Struct& token) override;
};

// Installs the one factory unless one is installed already.
void InstallMcuChartWindows();
