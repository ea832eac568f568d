/*
 * Gathers pointers to the current document's view tables and passes them, with the sync option's
 * state and the owner's frames, to SyncDistribution, whose result is returned.
 */
#include "CMainFrame.h"

#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "MainFrameOwner.h"
#include "SyncDistribution.h"

int CMainFrame::OnSyncRecord(size_t length, const uint8_t* record) {
    CLumbrixDoc* doc = owner_.CurrentDocument();
    if (!doc)
        return 0;
    // These point into the document and serve this one call.
    const SyncViewTables tables{&doc->L1ViewIndexes(), &doc->PsModules(), &doc->SysViewIndexes(),
                                &doc->ViewStates(), &doc->L2CoproViewIndexes()};
    return SyncDistribution::OnSyncRecord(&tables, owner_.IsOptionOn(kCmdOptSyncViews), owner_.SyncFrames(),
                                          length, record);
}
