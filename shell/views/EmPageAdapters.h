#pragma once
// The shell's engineering-mode page service over em/pages/ui: the
// engineering view (CEngineerView with its sheet) that each kind's frame
// holds, and the modeless "Engineering Mode" dialog (CEngineerDlg). The
// pages keep their scroll positions in the current worksheet's window map of
// engineering-mode windows.
//
//   EmPageAdapters emPages;   // outlives the windows whose frames hold its views
//   emPages.Bind([&shell] { return shell.EmWindows()->CurrentEmMap(); }, [&] { return mainWindow; });
//   emPages.BindGraphs({&app.m_settings.emGraphs, &app.m_syncSwitch, [&app] { return app.CurrentDocument(); }});
//   services.emPages = &emPages;
//
// The graphs keep their items and zoom per view id in the application's
// saved graph map, send their cursor's time through the synchronisation
// switch and post it to the other graphs of the document shown in the
// current worksheet. The WiFi engineering and voice-driver dialogs show the
// document's WiFi database; their interval edits store through the sink that
// BindWiFi gives (the application's SetWiFiEmValue).
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "EmPageServices.h"

struct EmGraphConfig;
struct WindowMap;
class TraceSyncSender;

// What the graphs use of the application.
struct EmGraphLinks {
    std::map<int32_t, EmGraphConfig>* savedGraphs = nullptr;
    TraceSyncSender* sync = nullptr;
    std::function<CLumbrixDoc*()> currentDocument;
};

class EmPageAdapters : public EmPageServices {
public:
    EmPageAdapters();
    // currentEmMap: the current worksheet's map (null when there is none);
    // dialogParent: the window the dialog stays above.
    void Bind(std::function<WindowMap*()> currentEmMap, std::function<QWidget*()> dialogParent);
    void BindGraphs(EmGraphLinks links);
    // Where the WiFi dialogs' interval edits store a value.
    void BindWiFi(std::function<void(int)> storeInterval) { storeInterval_ = std::move(storeInterval); }
    ~EmPageAdapters() override;
    EmPageAdapters(const EmPageAdapters&) = delete;
    EmPageAdapters& operator=(const EmPageAdapters&) = delete;

    EngineerViewHandle* CreateEngineerView(CLumbrixDoc& doc) override;
    QWidget* EngineerViewWidget(EngineerViewHandle* view) override;
    void DestroyView(EngineerViewHandle* view) override;
    void AttachSource(EngineerViewHandle* view, CLumbrixDoc& doc, int kind, int simIndex) override;
    void SetSimIndex(EngineerViewHandle* view, int simIndex, int kind) override;
    void SaveScrollPosition(EngineerViewHandle* view) override;
    void RestoreScrollPosition(EngineerViewHandle* view) override;
    // The active page refreshes; a document whose decoders were made anew
    // (a log opened into it) gives the pages the new list first.
    void OnTimer(EngineerViewHandle* view, int timerId) override;
    void SetActivePage(EngineerViewHandle* view, int page) override;
    // The "Video Telephony (Config)" page of the view shows the response.
    bool OnGetConfigResponse(EngineerViewHandle* view, const PS_Trc_Prim& record) override;

    EmGraphViewHandle* CreateGraphView(CLumbrixDoc& doc) override;
    QWidget* GraphViewWidget(EmGraphViewHandle* view) override;
    void DestroyView(EmGraphViewHandle* view) override;
    void AttachSource(EmGraphViewHandle* view, CLumbrixDoc& doc, int simIndex, int32_t graphId) override;
    void SelectDecoder(EmGraphViewHandle* view, int index) override;
    void SaveScrollPosition(EmGraphViewHandle* view) override;
    void RestoreScrollPosition(EmGraphViewHandle* view) override;
    // A document whose decoders were made anew gives the graph the new list.
    void OnTimer(EmGraphViewHandle* view, int timerId) override;

    bool OpenDialog(EmDialog dialog, CLumbrixDoc& doc, const ReceiverRef& mainFrame) override;
    bool IsDialogOpen(EmDialog dialog) const override;
    bool IsDialogVisible(EmDialog dialog) const override;
    void HideDialog(EmDialog dialog) override;
    void CloseDialog(EmDialog dialog) override;
    void RefreshTimerInterval(EmDialog dialog) override;
    // The WiFi dialogs opened on the document close.
    void ForgetDocument(CLumbrixDoc& doc) override;
    int EngineerDialogActivePage() const override;
    void EngineerDialogOnTimer(int timerId) override;

private:
    // Posts the cursor to the document's other graphs shown in the worksheet.
    void PostCursor(const EmGraphViewHandle& from, int32_t cursorX);

    struct Store;
    EmGraphLinks graphLinks_;
    std::set<EmGraphViewHandle*> graphs_;
    struct Dialog;
    std::unique_ptr<Store> store_;
    std::function<QWidget*()> dialogParent_;
    std::unique_ptr<Dialog> dialog_;
    std::function<void(int)> storeInterval_;
    // The dialog window of a kind (null when closed).
    QWidget* DialogWindow(EmDialog dialog) const;
};
