/*
 * Stands in for the auxiliary log views and readers, so shell code can run without real windows or
 * files. A method writes its line first and then gives the answer preset in a public field, so a
 * refused call still shows up in the log. A create call hands out a labelled handle, and later
 * calls with that handle print the label, which ties them to the view they act on. No view state
 * is kept: an update or sync is visible only as a line.
 */
#pragma once
// Auxiliary logs, faked: calls recorded in log; views are handles labelled
// "gdi" and "l2copro"; answers are the test's.
#include "AuxLogServices.h"
#include "FakeCallLog.h"

class FakeAuxLogServices : public AuxLogServices {
public:
    FakeCallLog log;

    // Shared by both create methods: when false, each returns null and takes no handle number, so
    // the next successful one still continues the count without a gap.
    bool viewsCreated = true;
    bool listPaneExists = true;
    bool snapshotSaved = true;
    bool l2gFileRead = true;
    bool l2CoproFilterAccepted = true;

    GdiSnapshotHandle* CreateGdiSnapshotView(CLumbrixDoc& doc) override {
        log.Record("CreateGdiSnapshotView", doc);
        return viewsCreated ? log.NewHandle<GdiSnapshotHandle>("gdi") : nullptr;
    }
    // The two DestroyView overloads write the same operation name; the label tells them apart, as
    // in "DestroyView gdi1" against "DestroyView l2copro1".
    void DestroyView(GdiSnapshotHandle* view) override { log.Record("DestroyView", view); }
    void UpdateList(GdiSnapshotHandle* view, bool redraw, int32_t selectRow) override {
        log.Record("UpdateList", view, redraw, selectRow);
    }
    bool SelectAndCenter(GdiSnapshotHandle* view, int32_t row) override {
        log.Record("SelectAndCenter", view, row);
        return listPaneExists;
    }
    void ShowSnapshot(GdiSnapshotHandle* view, int32_t row) override { log.Record("ShowSnapshot", view, row); }
    bool SaveAll(GdiSnapshotHandle* view, const std::string& folder) override {
        log.Record("SaveAll", view, folder);
        return snapshotSaved;
    }
    // The token is an object, so it is logged as "&" and its contents cannot be checked from the
    // line.
    void SyncBySyncToken(GdiSnapshotHandle* view, const SyncToken_Struct& token) override {
        log.Record("SyncBySyncToken", view, token);
    }
    void ClearLayerView(GdiSnapshotHandle* view) override { log.Record("ClearLayerView", view); }

    bool OpenL2gFile(CLumbrixDoc& doc, const std::string& path) override {
        log.Record("OpenL2gFile", doc, path);
        return l2gFileRead;
    }
    L2CoproViewHandle* CreateL2CoproView(CLumbrixDoc& doc) override {
        log.Record("CreateL2CoproView", doc);
        return viewsCreated ? log.NewHandle<L2CoproViewHandle>("l2copro") : nullptr;
    }
    void DestroyView(L2CoproViewHandle* view) override { log.Record("DestroyView", view); }
    void SetViewIdAndTitle(L2CoproViewHandle* view, int32_t viewKey, const std::string& title) override {
        log.Record("SetViewIdAndTitle", view, viewKey, title);
    }
    void SetRowCount(L2CoproViewHandle* view, int64_t rows) override { log.Record("SetRowCount", view, rows); }
    void SyncBySyncToken(L2CoproViewHandle* view, const SyncToken_Struct& token) override {
        log.Record("SyncBySyncToken", view, token);
    }
    bool RunL2CoproFilter(CLumbrixDoc& doc) override {
        log.Record("RunL2CoproFilter", doc);
        return l2CoproFilterAccepted;
    }
};
