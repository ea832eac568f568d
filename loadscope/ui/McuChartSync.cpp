#include "McuChartSync.h"

#include "CommonDialog.h"
#include "LoadscopeSharedData.h"
#include "TraceSyncToken.h"

bool McuChartSendSyncToken(uint64_t time) {
    const McuJobList* list = loadscope_shared_data.jobList.get();
    int index = 0;
    McuJob job;
    if (!list || !list->Search(time, index) || !list->GetJob(index, job))
        return false;
    SyncToken_Struct token;
    token.Insert(SyncToken_Struct::kTargetTime, job.frameNo);
    token.Insert(SyncToken_Struct::kQbitTime, job.start);
    if (!loadscope_shared_data.syncSwitch) {
        ShowDialogMessage(kMcuSyncNotEnabled);
        return false;
    }
    loadscope_shared_data.syncSwitch->SendSyncToken(token);
    if (loadscope_shared_data.syncCallback)
        loadscope_shared_data.syncCallback(&token);
    return true;
}
