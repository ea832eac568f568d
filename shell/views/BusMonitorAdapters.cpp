/*
 * Joins the shell to the bus monitor windows, whose state lives in two shared objects:
 * bm_dll_shared_data, with its map of views by module id, and the context returned by BmWindows().
 * The constructor fills that context with callbacks into the shell and the destructor empties it,
 * so two adapters alive at once would disturb each other. Much of the rest forwards to the shared
 * data, turning views into handles and back. Searches have to end before the shared state is
 * cleared.
 */
#include "BusMonitorAdapters.h"

#include <QMdiArea>
#include <QPointer>

#include "BmSharedData.h"
#include "BmWindows.h"
#include "CBMChildFrame.h"
#include "CBMTraceView.h"
#include "CMainFrame.h"
#include "CSyncSwitch.h"
#include "FramePlacement.h"
#include "LumbrixDoc.h"
#include "MainFrameMessages.h"
#include "MessageSink.h"
#include "PostProcessRunner.h"
#include "ProgramFolder.h"
#include "QtShell.h"

namespace {
// The frame of all records, while it exists.
QPointer<CBMChildFrame>& AllRecordsFrame() {
    // The QPointer turns null when Qt deletes the frame, so OpenView can tell a closed frame from
    // an open one.
    static QPointer<CBMChildFrame> frame;
    return frame;
}
} // namespace

BusMonitorAdapters::BusMonitorAdapters(QtShell& shell) : shell_(shell) {
    BmWindowContext& windows = BmWindows();
    windows.listPlugins = [] { return PostProcessRunner::ProgramLibraries(PostProcessRunner::kBusMonitor); };
    // This callback and the next capture the adapter, which is why the destructor has to replace
    // the whole context.
    windows.runPostProcess = [this](unsigned id) {
        SendMessageTo(shell_.MainWindowReceiver(), UM_OPEN_POSTPROCESS_DLG, id, 0);
    };
    windows.logRecordCount = [this] {
        CLumbrixDoc* doc = shell_.CurrentDocument();
        // Without a current document the count is 0.
        return doc ? static_cast<int>(doc->Hub().GetAsmDB().GetCount()) : 0;
    };
    windows.configFolder = GetProgramFolder();
}

BusMonitorAdapters::~BusMonitorAdapters() {
    // Runs first, while the view map and the context's callbacks are still in place.
    EndSearches();
    BmWindows() = BmWindowContext{};
    bm_dll_shared_data.m_pSyncSwitch = nullptr;
}

void BusMonitorAdapters::DeleteDocTemplate() {
    bm_dll_shared_data.m_pDocTemplate = nullptr;
}

void BusMonitorAdapters::SetASMBMSyncSwitch(CSyncSwitch* syncSwitch) {
    bm_dll_shared_data.SetASMBMSyncSwitch(syncSwitch);
}

void BusMonitorAdapters::RegisterCallBack(const BmCallbacks& callbacks) {
    bm_dll_shared_data.RegisterCallBack(callbacks.getRecord, callbacks.newRecord, callbacks.freeRecord,
                                        callbacks.saveLog, callbacks.updateSaveCommand);
    bm_dll_shared_data.SetRunCallBack(callbacks.getRecords);
}

// The count is stored before the view of all records is told to follow it; no other view is told
// here.
void BusMonitorAdapters::SetDefaultViewItemCountEx(int count) {
    bm_dll_shared_data.SetDefaultViewItemCountEx(count);
    if (CBMTraceView* view = bm_dll_shared_data.m_ViewMap.GetView(BMViewMap::kAllRecords))
        view->FollowCount();
}

FrameOpenResult BusMonitorAdapters::OpenView(const std::string& title, BmViewHandle*& view) {
    // Cleared first, so a failed open leaves the caller with null and not an old handle.
    view = nullptr;
    CMainFrame* main = shell_.MainFrame();
    if (!main || !main->MdiArea())
        return FrameOpenResult::FrameFailed;
    BmWindowContext& windows = BmWindows();
    windows.area = main->MdiArea();
    // A frame left from before a reset goes: one view of all records.
    if (CBMChildFrame* old = AllRecordsFrame())
        delete old;
    auto* frame = new CBMChildFrame(bm_dll_shared_data, BMViewMap::kAllRecords);
    auto* list = new CBMTraceView(bm_dll_shared_data, BMViewMap::kAllRecords);
    // Puts the list directly under the frame, which takes ownership. SetBMModuleID and
    // ShowViewFrame depend on this: they reach the frame as the view's parentWidget().
    frame->setWidget(list);
    frame->SetWindowTextA(title.c_str());
    main->MdiArea()->addSubWindow(frame);
    frame->show();
    main->MdiArea()->setActiveSubWindow(frame);
    AllRecordsFrame() = frame;
    view = HandleOf(list);
    return FrameOpenResult::Opened;
}

void BusMonitorAdapters::SetBMModuleID(BmViewHandle* view, int32_t moduleId) {
    if (!view)
        return;
    if (auto* frame = dynamic_cast<CBMChildFrame*>(ViewOf(view)->parentWidget()))
        frame->SetBMModuleID(moduleId);
}

void BusMonitorAdapters::SyncBySyncToken(BmViewHandle* view, const SyncToken_Struct& token) {
    if (view)
        ViewOf(view)->SyncBySyncToken(token);
}

void BusMonitorAdapters::ShowViewFrame(BmViewHandle* view, int showCmd) {
    if (!view)
        return;
    if (auto* frame = dynamic_cast<CBMChildFrame*>(ViewOf(view)->parentWidget())) {
        ::ShowFrame(frame, showCmd);
        // A showCmd of 0 does not activate the frame, and neither does a frame outside an MDI
        // area.
        if (showCmd != 0 && frame->mdiArea())
            frame->mdiArea()->setActiveSubWindow(frame);
    }
}

bool BusMonitorAdapters::HasEntry(int32_t moduleId) const {
    return bm_dll_shared_data.m_ViewMap.Has(moduleId);
}

BmViewHandle* BusMonitorAdapters::GetView(int32_t moduleId) const {
    return HandleOf(bm_dll_shared_data.m_ViewMap.GetView(moduleId));
}

int32_t BusMonitorAdapters::GetShow(int32_t moduleId) const {
    // Stays 0 if the map writes nothing for the module.
    int show = 0;
    bm_dll_shared_data.m_ViewMap.GetShow(moduleId, show);
    return show;
}

void BusMonitorAdapters::SetShow(int32_t moduleId, int32_t showState) {
    bm_dll_shared_data.m_ViewMap.SetShow(moduleId, showState);
}

void BusMonitorAdapters::Insert(int32_t moduleId, BmViewHandle* view, int32_t showState) {
    bm_dll_shared_data.m_ViewMap.Insert(moduleId, ViewOf(view), showState);
}

std::vector<BmViewHandle*> BusMonitorAdapters::Views() const {
    // The caller gets its own list, so the map may change while it is walked.
    std::vector<BmViewHandle*> out;
    for (const auto& [module, view] : bm_dll_shared_data.m_ViewMap.Views())
        out.push_back(HandleOf(view));
    return out;
}

void BusMonitorAdapters::InsertOrder(int32_t moduleId, int32_t index) {
    bm_dll_shared_data.m_ViewMap.InsertOrder(moduleId, index);
}

void BusMonitorAdapters::EndSearches() {
    for (const auto& [module, view] : bm_dll_shared_data.m_ViewMap.Views())
        view->EndSearches();
}

void BusMonitorAdapters::Reset() {
    // The searches end (their workers joined) before the map they fill goes.
    EndSearches();
    bm_dll_shared_data.Reset();
    bm_dll_shared_data.ClearPostProcessTexts();
}

void BusMonitorAdapters::AppendPostProcessText(int64_t index, const std::string& text) {
    // An index that does not fit an int is dropped along with its text, not narrowed: 2147483648
    // would otherwise become -2147483648 in the cast.
    if (index >= 0 && index <= INT32_MAX)
        bm_dll_shared_data.AppendPostProcessText(static_cast<int>(index), text);
}
