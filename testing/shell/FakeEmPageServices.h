/*
 * Stands in for the engineering-mode pages in tests: every non-const call is written to log with
 * its arguments, and few of them do more. The create methods return a labelled handle or null, and
 * the view calls only record the handle they are given. Dialog state lives in two sets, which
 * OpenDialog fills and HideDialog and CloseDialog empty; the const queries read them and leave no
 * entry in log. A test sets the public fields first, runs its code, then reads log and the sets.
 */
#pragma once
// Engineering-mode pages, faked: calls recorded in log; views are handles
// labelled "engineer" and "graph"; the dialogs keep their open and visible
// state as the calls leave it.
#include <set>

#include "EmPageServices.h"
#include "FakeCallLog.h"

class FakeEmPageServices : public EmPageServices {
public:
    FakeCallLog log;

    // Governs both kinds of view: when false, CreateEngineerView and CreateGraphView return null,
    // but the call is still recorded.
    bool viewsCreated = true;
    bool dialogsOpen = true; // OpenDialog succeeds
    bool configPageExists = true;
    // Not changed by SetActivePage, which acts on a view and only records.
    int engineerDialogActivePage = 0;
    std::set<EmDialog> openDialogs;
    // Stays a subset of openDialogs as long as only the methods change the two sets; a test that
    // fills them by hand has to keep that itself.
    std::set<EmDialog> visibleDialogs;

    EngineerViewHandle* CreateEngineerView(CLumbrixDoc& doc) override {
        log.Record("CreateEngineerView", doc);
        return viewsCreated ? log.NewHandle<EngineerViewHandle>("engineer") : nullptr;
    }
    void DestroyView(EngineerViewHandle* view) override { log.Record("DestroyView", view); }
    void AttachSource(EngineerViewHandle* view, CLumbrixDoc& doc, int kind, int simIndex) override {
        log.Record("AttachSource", view, doc, kind, simIndex);
    }
    void SetSimIndex(EngineerViewHandle* view, int simIndex, int kind) override {
        log.Record("SetSimIndex", view, simIndex, kind);
    }
    void SaveScrollPosition(EngineerViewHandle* view) override { log.Record("SaveScrollPosition", view); }
    void RestoreScrollPosition(EngineerViewHandle* view) override { log.Record("RestoreScrollPosition", view); }
    void OnTimer(EngineerViewHandle* view, int timerId) override { log.Record("OnTimer", view, timerId); }
    void SetActivePage(EngineerViewHandle* view, int page) override { log.Record("SetActivePage", view, page); }
    bool OnGetConfigResponse(EngineerViewHandle* view, const PS_Trc_Prim& record) override {
        log.Record("OnGetConfigResponse", view, record);
        return configPageExists;
    }

    EmGraphViewHandle* CreateGraphView(CLumbrixDoc& doc) override {
        log.Record("CreateGraphView", doc);
        return viewsCreated ? log.NewHandle<EmGraphViewHandle>("graph") : nullptr;
    }
    void DestroyView(EmGraphViewHandle* view) override { log.Record("DestroyView", view); }
    void AttachSource(EmGraphViewHandle* view, CLumbrixDoc& doc, int simIndex, int32_t graphId) override {
        log.Record("AttachSource", view, doc, simIndex, graphId);
    }
    void SelectDecoder(EmGraphViewHandle* view, int index) override { log.Record("SelectDecoder", view, index); }
    void SaveScrollPosition(EmGraphViewHandle* view) override { log.Record("SaveScrollPosition", view); }
    void RestoreScrollPosition(EmGraphViewHandle* view) override { log.Record("RestoreScrollPosition", view); }
    void OnTimer(EmGraphViewHandle* view, int timerId) override { log.Record("OnTimer", view, timerId); }

    bool OpenDialog(EmDialog dialog, CLumbrixDoc& doc, const ReceiverRef& mainFrame) override {
        log.Record("OpenDialog", dialog, doc, mainFrame);
        // A refused open leaves both sets alone, so a dialog that was already open stays open.
        if (!dialogsOpen)
            return false;
        // Inserting a dialog twice changes nothing, so opening a hidden dialog again simply makes
        // it visible.
        openDialogs.insert(dialog);
        visibleDialogs.insert(dialog);
        return true;
    }
    bool IsDialogOpen(EmDialog dialog) const override { return openDialogs.count(dialog) > 0; }
    bool IsDialogVisible(EmDialog dialog) const override { return visibleDialogs.count(dialog) > 0; }
    void HideDialog(EmDialog dialog) override {
        log.Record("HideDialog", dialog);
        visibleDialogs.erase(dialog);
    }
    void CloseDialog(EmDialog dialog) override {
        log.Record("CloseDialog", dialog);
        openDialogs.erase(dialog);
        visibleDialogs.erase(dialog);
    }
    void RefreshTimerInterval(EmDialog dialog) override { log.Record("RefreshTimerInterval", dialog); }
    int EngineerDialogActivePage() const override {
        // With engineerDialogActivePage at 2 this gives 2 after OpenDialog(Engineer), still 2
        // after HideDialog, and -1 after CloseDialog, because only the open set counts.
        return openDialogs.count(EmDialog::Engineer) ? engineerDialogActivePage : -1;
    }
    void EngineerDialogOnTimer(int timerId) override { log.Record("EngineerDialogOnTimer", timerId); }
};
