/*
 * Sends the job at a chart's time to the other windows, first through the switch, then to the
 * callback.
 */
#include "McuChartSync.h"

#include "CommonDialog.h"
#include "LoadscopeSharedData.h"
#include "McuViewRanges.h"
#include "TraceSyncToken.h"

bool McuChartSendSyncToken(uint64_t time) {
    const McuJobList* list = loadscope_shared_data.jobList.get();
    uint32_t frameNo = 0;
    uint64_t start = 0;
    // A missing job list ends silently like a time without a job, while a missing switch is
    // reported below.
    if (!list || !McuSyncTarget(*list, time, frameNo, start))
        return false;
    SyncToken_Struct token;
    token.Insert(SyncToken_Struct::kTargetTime, frameNo);
    token.Insert(SyncToken_Struct::kQbitTime, start);
    if (!loadscope_shared_data.syncSwitch) {
        ShowDialogMessage(kMcuSyncNotEnabled);
        return false;
    }
    loadscope_shared_data.syncSwitch->SendSyncToken(token);
    if (loadscope_shared_data.syncCallback)
        loadscope_shared_data.syncCallback(&token);
    return true;
}
