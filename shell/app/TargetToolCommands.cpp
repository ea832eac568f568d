/*
 * Carries out the main frame's commands for target tools, snapshots, load analysis and software
 * tracing. A handler usually takes the current document from the host, does nothing without one,
 * and hands the work to the target or to a service; failures reach the user as a message box of
 * the host. The analysis libraries call back through plain function pointers that carry no
 * context, so the free functions here find the engine through g_callbackDoc. That pointer
 * therefore has to be set before a library may use them.
 */
#include "TargetToolCommands.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <new>

#include "CSyncSwitch.h"
#include "DecodedRecords.h"
#include "FilterSetting.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainFrameMessages.h"
#include "MessageSink.h"
#include "PsRecordSource.h"
#include "ShellServices.h"
#include "TargetToolServices.h"
#include "TraceFilterSet.h"

// ------------------------------------------------------------ target actions

bool LumbrixTranToolActions::RequestGdiSnapshot(int* status) { return engine_.RequestGdiSnapshot(0, status); }
// Token 0 is what TargetFileReading::AddFolder returns for an empty folder: there is none to save
// to.
bool LumbrixTranToolActions::QuickCaptureScreen(int* status) { return engine_.QuickCaptureScreen(0, status); }
bool LumbrixTranToolActions::EnableWdtIrq(int enable, int* status) { return engine_.EnableWdtIrq(enable, status); }

// ------------------------------------------------------------ callback context

namespace {

// The document the libraries' callbacks reach. Set on the UI thread before a
// configuration runs; the callbacks may run on the libraries' threads and
// only read it.
std::atomic<CLumbrixDoc*> g_callbackDoc{nullptr};
// Guards g_logInfo, because a std::function must not be copied on one thread while another
// replaces it. The document pointer is atomic and needs no lock.
std::mutex g_logMutex;
std::function<void(const std::string&)> g_logInfo;

// The pointer does not own the document, so SetCallbackDocument has to be given another one or
// null before the document is destroyed. Callers must expect null here.
LumbrixTran* CallbackEngine() {
    CLumbrixDoc* doc = g_callbackDoc.load(std::memory_order_acquire);
    return doc ? &doc->Engine() : nullptr;
}

const EnumContent* FindEnumOfCurrentDatabase(const std::string& name) {
    LumbrixTran* engine = CallbackEngine();
    return engine ? engine->primaryDb.FindEnum(name) : nullptr;
}

// Without a callback document the result is false and the status word stays as the caller set it.
// The callbacks below that take a status or error word behave the same way.
bool RazeStartStop(bool start, bool fromMemoryDump, int& status) {
    LumbrixTran* engine = CallbackEngine();
    return engine && engine->StartStopRaze(start, fromMemoryDump, &status);
}

void LogToLumInfo(const std::string& text) {
    std::function<void(const std::string&)> log;
    {
        // The logger is copied under the lock and called outside it, so a logger that logs again
        // or replaces itself does not deadlock, and a slow one does not hold up SetCallbackLogger.
        std::lock_guard<std::mutex> lock(g_logMutex);
        log = g_logInfo;
    }
    // Text is dropped when no logger is set or no document is current.
    if (log && g_callbackDoc.load(std::memory_order_acquire))
        log(text);
}

bool RazeQueryHeader(void* buffer, int& length, bool wait, int* status) {
    LumbrixTran* engine = CallbackEngine();
    return engine && engine->QueryRazeHeader(static_cast<uint8_t*>(buffer), &length, wait, status);
}

bool RazeEnableAtPowerOn(bool enable, int& status) {
    LumbrixTran* engine = CallbackEngine();
    return engine && engine->SetRazeDefaultStart(enable, &status);
}

bool RaruStart(int timeScale, bool allTasks, bool traceRegister, bool traceCallStack, bool traceData,
               int* taskFilter, int taskFilterCount, int stackSize, int** dataAddresses, int dataAddressCount,
               bool waitForAnswer, int& error) {
    LumbrixTran* engine = CallbackEngine();
    // Negative counts are refused before the engine is asked for anything; a count of zero is
    // allowed and gives an empty list.
    if (!engine || taskFilterCount < 0 || dataAddressCount < 0)
        return false;
    std::vector<uint32_t> tasks;
    // A null filter yields an empty list whatever the count says, and the engine is given the size
    // of the copy, not taskFilterCount. A count of 3 with a null filter is thus passed on as 0.
    for (int i = 0; taskFilter && i < taskFilterCount; ++i)
        tasks.push_back(static_cast<uint32_t>(taskFilter[i]));
    std::vector<uint32_t> addresses;
    // dataAddresses points to a pointer to one array, so both levels are checked and the elements
    // are taken from *dataAddresses, not from dataAddresses[i].
    for (int i = 0; dataAddresses && *dataAddresses && i < dataAddressCount; ++i)
        addresses.push_back(static_cast<uint32_t>((*dataAddresses)[i]));
    return engine->StartSoftwareTracer(static_cast<uint32_t>(timeScale), allTasks, traceRegister, traceCallStack,
                                       traceData, tasks.data(), static_cast<int>(tasks.size()),
                                       static_cast<uint32_t>(stackSize), addresses.data(),
                                       static_cast<int>(addresses.size()), waitForAnswer, &error);
}

bool RaruQueryHeader(int* error) {
    LumbrixTran* engine = CallbackEngine();
    return engine && engine->QueryRaruHeader(error);
}

bool RaruStop(int& startTime1, int& startTime2, unsigned long& bufferStartAddr, unsigned long& bufferEndAddr,
              unsigned long& bufferCurrentIndexAddr, int& timeScaleForOneSec, bool& bufferWrapAround, int* error) {
    LumbrixTran* engine = CallbackEngine();
    if (!engine)
        return false;
    // The reply is collected in a local first, so the caller's output values change only when the
    // stop succeeded; after a failure they hold what they held before.
    SoftwareTraceBufferReply reply;
    if (!engine->StopSoftwareTracer(reply, error))
        return false;
    startTime1 = reply.stStartTime1;
    startTime2 = reply.stStartTime2;
    // The cast to uint32_t comes before the widening, so an address with its top bit set, such as
    // 0x80000000, cannot arrive sign-extended where unsigned long has 64 bits.
    bufferStartAddr = static_cast<uint32_t>(reply.stBufferStart);
    bufferEndAddr = static_cast<uint32_t>(reply.stBufferEnd);
    bufferCurrentIndexAddr = static_cast<uint32_t>(reply.stBufferCurrent);
    timeScaleForOneSec = reply.stTimeScale;
    bufferWrapAround = reply.stWrapAround;
    return true;
}

bool ReadTargetMemory(unsigned long address, unsigned long length, unsigned long step, void* buffer,
                      const int& /*lengthRef*/, bool fcore, unsigned int memType, bool accessType, int* error) {
    // Address, length and step are cut to 32 bits for the engine. The length reference is part of
    // the callback's signature only; the size comes from the length parameter.
    LumbrixTran* engine = CallbackEngine();
    return engine && engine->ReadMemory(static_cast<uint32_t>(address), static_cast<uint32_t>(length),
                                        static_cast<uint32_t>(step), static_cast<uint8_t*>(buffer), fcore, memType,
                                        accessType, error);
}

void AbortTargetWait() {
    if (LumbrixTran* engine = CallbackEngine())
        engine->AbortWait();
}

const DataFormat* FindStructOfCurrentDatabase(const std::string& name) {
    LumbrixTran* engine = CallbackEngine();
    return engine ? engine->primaryDb.FindStruct(name, true) : nullptr;
}

} // namespace

CLumbrixDoc* TargetToolCommands::CallbackDocument() { return g_callbackDoc.load(std::memory_order_acquire); }
// The release store pairs with the acquire loads of the callbacks: a library thread that sees the
// new pointer also sees what was written to the document before it was set.
void TargetToolCommands::SetCallbackDocument(CLumbrixDoc* doc) { g_callbackDoc.store(doc, std::memory_order_release); }
void TargetToolCommands::SetCallbackLogger(std::function<void(const std::string&)> logInfo) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logInfo = std::move(logInfo);
}

// ------------------------------------------------------------ snapshots

void TargetToolCommands::OnGdiSnapshotCapture() {
    CLumbrixDoc* doc = host_.Document();
    if (!doc)
        return;
    int status = 0;
    // Success needs both a true return and a status of 0, so a request that was sent but answered
    // with another status also brings up the message.
    if (!host_.Target(*doc).RequestGdiSnapshot(&status) || status != 0)
        host_.ShowMessage(kGdiSnapshotFailedText);
}

void TargetToolCommands::OnScreenCapture() {
    CLumbrixDoc* doc = host_.Document();
    if (!doc)
        return;
    ToolTargetActions& target = host_.Target(*doc);
    int status = 0;
    // A failed quick capture alone stays silent; the message appears only when the snapshot
    // request below fails as well.
    if (target.QuickCaptureScreen(&status) && status == 0)
        return;
    // Targets without the quick capture still take a GDI snapshot.
    status = 0;
    if (!target.RequestGdiSnapshot(&status) || status != 0)
        host_.ShowMessage(kScreenCaptureFailedText);
}

// ------------------------------------------------------------ dialogs

void TargetToolCommands::OnWiFiEmDialog() {
    if (CLumbrixDoc* doc = host_.Document())
        services_.EmPages().OpenDialog(EmDialog::WiFiEngineer, *doc, host_.MainFrame());
}

void TargetToolCommands::OnWiFiVoiceDialog() {
    if (CLumbrixDoc* doc = host_.Document())
        services_.EmPages().OpenDialog(EmDialog::WiFiVoiceDriver, *doc, host_.MainFrame());
}

void TargetToolCommands::OnSimUsimEditor() {
    if (CLumbrixDoc* doc = host_.Document())
        services_.TargetTools().RunSimAdvanceEditor(*doc);
}

void TargetToolCommands::OnSimEditor() {
    if (CLumbrixDoc* doc = host_.Document())
        services_.TargetTools().RunSimEditor(*doc);
}

void TargetToolCommands::OnReadTargetVariable() {
    if (CLumbrixDoc* doc = host_.Document())
        services_.TargetTools().OpenDialog(ToolDialog::ReadVariable, *doc, host_.MainFrame());
}

void TargetToolCommands::OnStaticRegisterRW() {
    if (CLumbrixDoc* doc = host_.Document())
        services_.TargetTools().OpenDialog(ToolDialog::RegisterRW, *doc, host_.MainFrame());
}

void TargetToolCommands::OnMemoryDump() {
    CLumbrixDoc* doc = host_.Document();
    if (!doc)
        return;
    TargetToolServices& tools = services_.TargetTools();
    // The dump path goes to the dialog, so it is set only once the dialog has opened.
    if (tools.OpenDialog(ToolDialog::MemoryDump, *doc, host_.MainFrame()))
        tools.MemoryDumpSetDumpPath(host_.AutoDumpFolder());
}

void TargetToolCommands::OnConvertCallerAddress() {
    // One typed address needs no log: the dialog opens without one too.
    CallerAddressRequest request;
    // The last chosen option goes in and the answer's option is kept, so the next opening starts
    // from the previous choice.
    request.option = callerAddressOption_;
    callerAddressOption_ = services_.TargetTools().RunConvertCallerAddress(request).option;
}

void TargetToolCommands::OnSmartPhoneLogging() {
    if (CLumbrixDoc* doc = host_.Document())
        services_.TargetTools().RunSmartPhoneLoggingConfig(*doc);
}

void TargetToolCommands::OnWatchdogDebugMode(bool enable) {
    CLumbrixDoc* doc = host_.Document();
    if (!doc)
        return;
    int status = 0;
    const bool sent = host_.Target(*doc).EnableWdtIrq(enable ? 1 : 0, &status);
    // A call that returned true counts as failed only with status 3. After a false return, 1 and 2
    // select their own texts, and other values, including an untouched 0, give the enable or
    // disable text.
    if (sent && status != 3)
        return;
    switch (status) {
    case 1:
        host_.ShowMessage(kWrongReportText);
        break;
    case 2:
        host_.ShowMessage(kTimeoutText);
        break;
    default:
        host_.ShowMessage(enable ? kWdtEnableFailedText : kWdtDisableFailedText);
        break;
    }
}

// ------------------------------------------------------------ layer-2 coprocessor

void TargetToolCommands::OnL2CoproView() {
    CLumbrixDoc* doc = host_.Document();
    if (!doc)
        return;
    std::string path;
    if (!host_.AskOpenFilePath(kL2CoproFilter, path))
        return;
    AuxLogServices& aux = services_.AuxLogs();
    // The file is opened before any view is looked for, so a file that fails to open leaves the
    // existing view and its row count alone.
    if (!aux.OpenL2gFile(*doc, path))
        return;
    // The view is reused only for the document it was made for: a second file then just refreshes
    // the row count, while another document gets a new view.
    if (l2CoproView_ && l2CoproDoc_ == doc) {
        aux.SetRowCount(l2CoproView_, host_.L2CoproRecordCount(*doc));
        return;
    }
    L2CoproViewHandle* view = aux.CreateL2CoproView(*doc);
    if (!view) {
        host_.ShowMessage(kL2CoproFrameFailedText);
        return;
    }
    aux.SetViewIdAndTitle(view, PsRecordSource::kIntegratedKey, kL2CoproTitle);
    aux.SetRowCount(view, host_.L2CoproRecordCount(*doc));
    // Remembered only after a view was really made, so a failed creation does not replace the
    // earlier handle. View and document are set together because the reuse test above compares
    // both.
    l2CoproView_ = view;
    l2CoproDoc_ = doc;
}

void TargetToolCommands::OnL2CoproFilter() {
    if (CLumbrixDoc* doc = host_.Document())
        services_.AuxLogs().RunL2CoproFilter(*doc);
}

// ------------------------------------------------------------ load analysis, software tracer

void TargetToolCommands::OnConfigLoadAnalysis(bool connected, bool dntMode, bool hasRazeDefaultStartCommand) {
    CLumbrixDoc* doc = host_.Document();
    if (!doc)
        return;
    // The function pointers put into args look up the engine through this document, so it is set
    // before the library gets them and may call one.
    SetCallbackDocument(doc);
    RazeConfigArgs args;
    args.findEnum = &FindEnumOfCurrentDatabase;
    args.capability = host_.Capability();
    args.startStop = &RazeStartStop;
    args.logLumInfo = &LogToLumInfo;
    args.queryHeader = &RazeQueryHeader;
    args.enableAtPowerOn = &RazeEnableAtPowerOn;
    args.dynamicControlAvailable = connected;
    args.stopAvailable = dntMode;
    args.powerOnSettingAvailable = hasRazeDefaultStartCommand;
    services_.LoadAnalysis().OnAdvanceConfigRAZE(args);
}

void TargetToolCommands::OnConfigSoftwareTracer() {
    CLumbrixDoc* doc = host_.Document();
    if (!doc)
        return;
    // As for load analysis, the document comes first: start, stop, memory reading and abort all
    // resolve their engine through it when they are called.
    SetCallbackDocument(doc);
    RaruConfigArgs args;
    args.start = &RaruStart;
    args.queryHeader = &RaruQueryHeader;
    args.stop = &RaruStop;
    args.readMemory = &ReadTargetMemory;
    args.abort = &AbortTargetWait;
    args.capability = host_.Capability();
    args.hint = true;
    services_.SoftwareTrace().OnAdvanceConfigRARU(args);
}

void TargetToolCommands::OnDisplaySoftwareTracer() {
    CLumbrixDoc* doc = host_.Document();
    if (!doc)
        return;
    std::string symbolPath;
    std::string tracePath;
    // The trace file is asked for only after a symbol file was chosen. Cancelling either box
    // returns before the callback document or the tracer is touched.
    if (!host_.AskOpenFilePath(kSymbolFileFilter, symbolPath) || !host_.AskOpenFilePath(kBinFileFilter, tracePath))
        return;
    SetCallbackDocument(doc);
    SoftwareTraceServices& tracer = services_.SoftwareTrace();
    tracer.registerRARUSyncSwitch(host_.SyncSwitch());
    tracer.GetTargetCapability(host_.Capability());
    tracer.ReadFile(symbolPath, tracePath);
    // An open main frame is kept and reloaded with the new data, and only its secondary frames are
    // closed. Otherwise a frame is opened, and the colours are set up only if that worked.
    if (tracer.IsMainFrameOpen()) {
        tracer.CloseSecondaryFrames();
        tracer.Reload();
        tracer.InitRARUColor();
        return;
    }
    switch (tracer.OpenMainFrame(kSoftwareTracerTitle)) {
    case FrameOpenResult::Opened:
        tracer.InitRARUColor();
        break;
    case FrameOpenResult::TemplateFailed:
        host_.ShowMessage(kRaruTemplateFailedText);
        break;
    case FrameOpenResult::FrameFailed:
        host_.ShowMessage(kMcuFrameFailedText);
        break;
    }
}

// Both display commands call this before they read, so frames on the previous data are closed
// before that data is replaced.
void TargetToolCommands::CloseLoadAnalysisFrames() {
    LoadAnalysisServices& raze = services_.LoadAnalysis();
    if (host_.Document() && raze.IsProfileFrameOpen())
        raze.CloseAllFrames();
}

void TargetToolCommands::ShowLoadAnalysisViews() {
    LoadAnalysisServices& raze = services_.LoadAnalysis();
    // A profile frame that is still open is reloaded in place, without setting its placement or
    // colours again.
    if (raze.IsProfileFrameOpen()) {
        raze.CloseSecondaryFrames();
        raze.Reload();
        return;
    }
    switch (raze.OpenProfileFrame(kLoadAnalysisTitle)) {
    case FrameOpenResult::Opened:
        raze.SetWindowPlacement(kLoadAnalysisFrameKind);
        raze.InitRAZEColor();
        break;
    case FrameOpenResult::TemplateFailed:
        host_.ShowMessage(kMcuTemplateFailedText);
        break;
    case FrameOpenResult::FrameFailed:
        host_.ShowMessage(kMcuFrameFailedText);
        break;
    }
}

void TargetToolCommands::RegisterLoadAnalysis() {
    LoadAnalysisServices& raze = services_.LoadAnalysis();
    // The lookups ask for the callback document each time they run, so one registration also
    // serves a document that is set later.
    raze.registerDBCallback(&FindStructOfCurrentDatabase, &FindEnumOfCurrentDatabase);
    raze.registerRAZESyncSwitch(host_.SyncSwitch());
    raze.GetTargetCapability(host_.Capability());
}

void TargetToolCommands::OnDisplayLoadAnalysis() {
    CLumbrixDoc* doc = host_.Document();
    if (!doc)
        return;
    std::string path;
    if (!host_.AskOpenFilePath(kBinFileFilter, path))
        return;
    // This comes after the file box, so a cancelled choice leaves the open frames standing.
    CloseLoadAnalysisFrames();
    SetCallbackDocument(doc);
    RegisterLoadAnalysis();
    LoadAnalysisServices& raze = services_.LoadAnalysis();
    std::string error;
    // The result is kept for later because the placements and the current tab are handed over even
    // when the read failed; the views depend on it.
    const bool read = raze.ReadFile(path, error);
    // Loadscope's frame placements join the current worksheet's auxiliary map.
    if (std::vector<WindowMap>* maps = host_.AuxWindowMaps()) {
        const int sheet = doc->CurrentWorksheet();
        // The sheet number is tested for being negative before the cast, since -1 as size_t would
        // be a huge number. With three maps, sheets 0 to 2 are recorded and others are skipped.
        if (sheet >= 0 && static_cast<size_t>(sheet) < maps->size())
            raze.RecordFramePlacements((*maps)[static_cast<size_t>(sheet)]);
        raze.SetAdvWindowMap(maps);
    }
    raze.SetCurTab(doc->CurrentWorksheet());
    if (read)
        ShowLoadAnalysisViews();
    // The text is judged apart from the result: a read that succeeds but leaves a text shows both
    // the views and the message, and a failure without a text shows neither.
    if (!error.empty())
        host_.ShowMessage(error);
}

void TargetToolCommands::OnDisplayLoadAnalysisWithAnotherHeader() {
    CLumbrixDoc* doc = host_.Document();
    if (!doc)
        return;
    LoadAnalysisServices& raze = services_.LoadAnalysis();
    std::string dataPath;
    std::string headerPath;
    if (!raze.RunNoHeaderDialog(dataPath, headerPath))
        return;
    CloseLoadAnalysisFrames();
    SetCallbackDocument(doc);
    // Lookups that are already registered follow the document set just above, so they are not
    // registered again.
    if (!raze.IsDBCallbackRegistered())
        RegisterLoadAnalysis();
    std::string error;
    if (raze.ReadFileWithAnotherHeader(dataPath, headerPath, error))
        ShowLoadAnalysisViews();
    if (!error.empty())
        host_.ShowMessage(error);
}

// ------------------------------------------------------------ bus monitor

void TargetToolCommands::OnDisplayBusMonitor() {
    CLumbrixDoc* doc = host_.Document();
    if (!doc)
        return;
    std::string path;
    if (!host_.AskOpenFilePath(kBinFileFilter, path))
        return;
    // The trace is shown only when the host opened the file; a failure brings up no message from
    // here.
    if (host_.OpenBusMonitorFile(*doc, path))
        host_.ShowBusMonitorTrace();
}

// ------------------------------------------------------------ validation

void TargetToolCommands::OnValidation(int id) {
    CLumbrixDoc* doc = host_.Document();
    if (!doc)
        return;
    LumbrixTran& engine = doc->Engine();
    const std::vector<L1ValidationDef>& list = engine.filterSet.l1Validations;
    // The command ids follow the order of l1Validations: kCmdValidationItemFirst + 2 picks entry
    // 2. A smaller id gives a negative index, which is refused before the cast to size_t.
    const int index = id - kCmdValidationItemFirst;
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        host_.ShowMessage(kNoSuchValidationText);
        return;
    }
    const L1ValidationDef& entry = list[static_cast<size_t>(index)];
    // The dialog needs the layout of the message's local parameter. It is found in two lookups,
    // message id to type name and type name to structure, and each has its own message when it
    // finds nothing.
    const FieldFormat* local = engine.primaryDb.Messages().GetLocalParamType(static_cast<int32_t>(entry.messageId));
    if (!local) {
        host_.ShowMessage(kNoSuchMessageText);
        return;
    }
    const DataFormat* structure = engine.primaryDb.FindStruct(local->typeName, true);
    if (!structure) {
        host_.ShowMessage(kNoSuchStructureText);
        return;
    }
    TargetToolServices& tools = services_.TargetTools();
    // An open validation dialog may belong to another entry, so it is closed and a new one is
    // opened for this entry.
    if (tools.IsDialogOpen(ToolDialog::Validation))
        tools.CloseDialog(ToolDialog::Validation);
    if (!tools.OpenValidationDialog(*doc, entry, *structure, host_.NamedFilter(entry.name), host_.MainFrame()))
        host_.ShowMessage(kValidationDialogFailedText);
}

// ------------------------------------------------------------ selected PS records

size_t TargetToolCommands::SendSelectedPSRecords(PsRecordSource* integratedView,
                                                 const std::vector<int64_t>& selectedRows,
                                                 const ReceiverRef& target) {
    if (!host_.Document() || !target || !integratedView)
        return 0;
    if (selectedRows.empty()) {
        host_.ShowMessage(kNoItemsSelectedText);
        return 0;
    }
    // Rows are posted in the order given, and the first one that fails ends the loop. With rows 4,
    // 7 and 9 where 7 cannot be read, one record is posted, 9 is not tried and 1 is returned.
    size_t posted = 0;
    for (int64_t row : selectedRows) {
        const int64_t record = integratedView->RowToRecord(PsRecordSource::kIntegratedKey, row);
        if (record < 0)
            break;
        // Each row gets a record of its own, because the message carries it away and the receiver
        // may handle it after the loop has gone on.
        auto copy = std::make_unique<PS_Trc_Prim>();
        try {
            // A read that throws a std::exception is treated like one that returns false: the loop
            // ends and the records already posted still count.
            if (!integratedView->ReadRecord(record, *copy))
                break;
        } catch (const std::exception&) {
            break;
        }
        // release() passes ownership to the payload, so copy is empty from here on and must not be
        // used again in this round.
        if (!PostMessageTo(target, UM_NVRAM_SHOW_RECORD, 0, 0, OwnedPayload::Own(copy.release())))
            break;
        ++posted;
    }
    return posted;
}
