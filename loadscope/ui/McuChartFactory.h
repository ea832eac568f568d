#pragma once
// The usage and EMI/IPC chart windows (frame kinds 2 to 6). The timeline's
// and the main menu's commands open or reload them through one factory that
// the chart side installs once; with none installed the commands do nothing.
class QWidget;
class RAZEUIDoc;
struct SyncToken_Struct;

enum class McuChartKind : int {
    UsageHistory = 2,
    UsageDistribution = 3,
    AverageEmi = 4,
    TaskEmi = 5,
    Ipc = 6,
};

class McuChartFactory {
public:
    virtual ~McuChartFactory() = default;
    // The kind's settings dialog over the document's job list (parent owns
    // the dialog while it runs); false when the user cancelled or the
    // settings were refused.
    virtual bool RunSettingsDialog(McuChartKind kind, RAZEUIDoc& doc, QWidget* parent) = 0;
    // A new chart view of the kind over the document, computed from the
    // settings the dialog stored; the frame that takes it owns it.
    virtual QWidget* CreateView(McuChartKind kind, RAZEUIDoc& doc, QWidget* parent) = 0;
    // Recomputes an open view after its settings or the document changed.
    virtual void Reload(QWidget* view) = 0;
    // A token from another window; the history and distribution charts
    // follow it, the others ignore it.
    virtual void SyncToToken(QWidget* view, const SyncToken_Struct& token) = 0;
};

void SetMcuChartFactory(McuChartFactory* factory);
McuChartFactory* GetMcuChartFactory();
