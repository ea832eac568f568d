#pragma once
// The shell's engineering-mode page service over em/pages/ui: the
// engineering view (CEngineerView with its sheet) that each kind's frame
// holds, and the modeless "Engineering Mode" dialog (CEngineerDlg). The
// pages keep their scroll positions in the current worksheet's window map of
// engineering-mode windows.
//
//   EmPageAdapters emPages;   // outlives the windows whose frames hold its views
//   emPages.Bind([&shell] { return shell.EmWindows()->CurrentEmMap(); }, [&] { return mainWindow; });
//   services.emPages = &emPages;
//
// The graph views and the WiFi dialogs keep the interface's neutral answers.
#include <functional>
#include <memory>

#include "EmPageServices.h"

struct WindowMap;

class EmPageAdapters : public EmPageServices {
public:
    EmPageAdapters();
    // currentEmMap: the current worksheet's map (null when there is none);
    // dialogParent: the window the dialog stays above.
    void Bind(std::function<WindowMap*()> currentEmMap, std::function<QWidget*()> dialogParent);
    ~EmPageAdapters() override;
    // The WiFi engineering and voice-driver dialogs are not here yet.
    bool OffersCommand(int id) const override;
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

    bool OpenDialog(EmDialog dialog, CLumbrixDoc& doc, const ReceiverRef& mainFrame) override;
    bool IsDialogOpen(EmDialog dialog) const override;
    bool IsDialogVisible(EmDialog dialog) const override;
    void HideDialog(EmDialog dialog) override;
    void CloseDialog(EmDialog dialog) override;
    int EngineerDialogActivePage() const override;
    void EngineerDialogOnTimer(int timerId) override;

private:
    struct Store;
    struct Dialog;
    std::unique_ptr<Store> store_;
    std::function<QWidget*()> dialogParent_;
    std::unique_ptr<Dialog> dialog_;
};
