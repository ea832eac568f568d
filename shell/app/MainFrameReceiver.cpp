/*
 * Turns each window message into calls on the frame's host, the script console, the target tools,
 * the engineering pages, the remote control or the target-file reading, and stores the answer in
 * the message. Handle picks the branch by message id; small cases are done in place, longer ones
 * in a method of their own. Arguments come either as raw numbers and pointers in wParam and lParam
 * or as an object in the message's payload, and where both forms exist the payload wins. The
 * payload is cast without a type check, so sender and handler must agree on its type for each id.
 * Across messages the receiver keeps a few flags of its own, the queue of target-file batches and
 * the log that it shares with the remote control.
 */
#include "MainFrameReceiver.h"

#include <algorithm>
#include <climits>

#include "CopyDataRequest.h"
#include "DecodedRecords.h"
#include "MainCommandIds.h"
#include "MainFrameMessageHost.h"
#include "MainFrameMessageIds.h"
#include "ShellServices.h"
#include "TargetFileReading.h"

// The static gives every host without services of its own one object that stays alive for the rest
// of the program. A local object could not be returned by reference, since it would be gone when
// the call ends.
const ShellServices& MainFrameMessageHost::Services() const {
    static const ShellServices none;
    return none;
}

namespace {
// A text parameter (NUL-terminated); "" for null.
std::string Text(uintptr_t parameter) {
    // The characters are copied, so the sender's text has to stay valid only until this returns.
    // Null and an empty text become the same value and cannot be told apart afterwards.
    const char* text = reinterpret_cast<const char*>(parameter);
    return text ? std::string(text) : std::string();
}

// The search request and text buffer of a script request: the payload when
// the sender passed one, else the pointer parameter.
SearchRequest* RequestOf(WindowMessage& message) {
    // The result is null when there is neither a payload nor a pointer; Search tests for that
    // before it uses the request.
    if (message.payload)
        return static_cast<SearchRequest*>(message.payload.Get());
    return reinterpret_cast<SearchRequest*>(message.lParam);
}
char* BufferOf(WindowMessage& message, uintptr_t pointer) {
    // The returned pointer reaches into the payload's own array, so it must not be used after the
    // payload is gone. A raw pointer has to offer kRequestTextBufferBytes, because the getters
    // pass that size whichever form was sent.
    if (message.payload)
        return static_cast<RequestTextBuffer*>(message.payload.Get())->data();
    return reinterpret_cast<char*>(pointer);
}

// A row that does not fit 32 bits becomes -1, the value for not found. Row 2147483648, for
// example, gives -1, where a plain cast would wrap to another negative number.
int32_t ToRow(int64_t row) {
    return row < INT32_MIN || row > INT32_MAX ? -1 : static_cast<int32_t>(row);
}

// Bus-monitor post-process plug-ins are commands 61462 + index.
constexpr uintptr_t kFirstPostProcessCommand = 61462;
// The dialogs the close messages name.
enum DialogKind : int {
    // The values travel to CloseToolDialog as plain int, and its switch translates them to the
    // kinds of the two services.
    kReplayDialog,
    kMemoryDumpDialog,
    kReadVariableDialog,
    kWiFiEmDialog,
    kWiFiVoiceDialog
};
} // namespace

// remote_ is built from *log_, so log_ must stay declared before remote_ in the class: members are
// initialised in the order of declaration, not of this list. A null log is replaced by a default
// one, so later code uses log_ without a test.
MainFrameReceiver::MainFrameReceiver(MainFrameMessageHost& host, MessageQueue* queue,
                                     std::unique_ptr<RemoteControlLog> log)
    : MessageReceiver(queue), host_(host), log_(log ? std::move(log) : std::make_unique<RemoteControlLog>()),
      remote_(host, *log_, Ref()) {}

// Detaching belongs in this body, where the members still exist and OnMessage still resolves to
// this class. In the base destructor it would come after remote_ and log_ were destroyed.
MainFrameReceiver::~MainFrameReceiver() {
    DetachReceiver();
}

// Whatever Handle returns overwrites message.result, so a branch must return its answer and not
// just store it in the message.
void MainFrameReceiver::OnMessage(WindowMessage& message) {
    message.result = Handle(message);
}

intptr_t MainFrameReceiver::Handle(WindowMessage& message) {
    const uintptr_t w = message.wParam;
    const intptr_t l = message.lParam;
    switch (message.id) {
    case WM_COPYDATA:
        return OnCopyData(message);

    // ------------------------------------------------ script, replay, dialogs
    case UM_SAVE_LOG_TCL_NAME:
        return SaveLogTclName();
    case UM_REMOTE_CONNECT:
        return RemoteLine("Connect\n", kCmdConnect);
    case UM_REMOTE_DISCONNECT:
        return RemoteLine("Disconnect\n", kCmdDisconnect);
    case UM_TCL_OFFLINECONN:
        return OfflineConnect(l);
    case UM_TCL_CLEAR:
        return Clear();
    case UM_REPLAY_DLG_CLOSE:
        return CloseToolDialog(kReplayDialog);
    case UM_REPLAY_END:
        return ReplayEnd();
    case UM_REPLAY_STEP:
        return ReplayStep();
    case UM_REPLAY_RECORD:
        return 1;
    // The two WiFi messages answer 1 even when their dialog was not open; the other close messages
    // pass on the 0 that CloseToolDialog gives in that case.
    case UM_CLOSE_WIFI_EM_DLG:
        CloseToolDialog(kWiFiEmDialog);
        return 1;
    case UM_CLOSE_WIFI_VOICE_DLG:
        CloseToolDialog(kWiFiVoiceDialog);
        return 1;
    case UM_CLOSE_MEMDUMP_DLG:
        return CloseToolDialog(kMemoryDumpDialog);
    case UM_CLOSE_READVAR_DLG:
        return CloseToolDialog(kReadVariableDialog);
    case UM_START_MEMORY_DUMP:
        return StartMemoryDump(message);
    case UM_EM_SET_PAGE:
        return SetEngineeringPage(l);
    case UM_EM_RESTART_MEASUREMENT_TIMER:
        // An index too large for int becomes -1. Cutting it down could turn it into a valid one:
        // with 64-bit parameters, 0x100000001 would become 1 and restart the timer of decoder 1.
        host_.RestartEmHistoryTimer(w > uintptr_t(INT_MAX) ? -1 : static_cast<int>(w), l == 1);
        return 1;
    case UM_WIFI_RESTART_TIMER:
        host_.RestartWiFiTimer(w > uintptr_t(INT_MAX) ? -1 : static_cast<int>(w),
                               static_cast<int>(std::clamp<intptr_t>(l, INT_MIN, INT_MAX)));
        return 1;
    case UM_EM_MISSING_ENUM:
        // The decoding thread went on; the user reads why its pages stay empty.
        if (message.payload)
            host_.ShowMessage("Failed to find " + *static_cast<std::string*>(message.payload.Get()) +
                              " in database !");
        return 1;

    // ------------------------------------------------ script requests
    case UM_TCL_SAVETCLTXT:
        return host_.Services().ScriptConsole().SaveTclTxt(Text(static_cast<uintptr_t>(l)));
    case UM_TCL_CLS:
        return host_.Services().ScriptConsole().CleanScreen();
    case UM_TCL_STOPDUMP:
        return StopDump();
    case UM_TCL_SETAUTODUMP:
        return SetAutoDump(w, l);
    case UM_TCL_SETMEMDUMPTYPE:
        memoryDumpType_ = Text(w);
        return 1;
    case UM_TCL_SEARCH_SYSTRACE_STRING:
        return Search(static_cast<int>(ScriptView::SystemTrace), w, RequestOf(message));
    case UM_TCL_SEARCH_PSLOG_STRING:
        return Search(static_cast<int>(ScriptView::PsIntegrated), w, RequestOf(message));
    case UM_TCL_SEARCH_LUMINFO_STRING:
        return Search(static_cast<int>(ScriptView::Information), w, RequestOf(message));
    case UM_TCL_GET_LUMINFO_STRING:
        return GetInfoString(w, BufferOf(message, static_cast<uintptr_t>(l)));
    case UM_TCL_GET_PSLOG_STRING:
        return GetPsLogString(w, BufferOf(message, static_cast<uintptr_t>(l)));
    case UM_TCL_QWARNING:
        // This message has no index, so the buffer pointer comes in wParam; the two getters above
        // have their index there and the buffer in lParam.
        return GetWarning(BufferOf(message, w));
    case UM_TCL_ADD_LUMINFO_STRING:
        return AddInfoString(w);
    case UM_TCL_SET_RECONNECT_SAME_PORT:
        if (!host_.HasDocument())
            return 0;
        host_.SetReconnectSamePort(w == 1);
        return 1;
    case UM_TCL_SAVEPSLOGTXT:
        if (!host_.HasDocument())
            return 0;
        return host_.SaveAllPsAsText(Text(static_cast<uintptr_t>(l))) ? 1 : 0;
    case UM_TCL_SAVELUMINFOTXT:
        return SaveInfoText(l);
    case UM_SAVE_TRACE_FAILED:
        return SaveTraceFailed(l);
    case UM_CLOSE_AUX_FRAME_A:
        return host_.CloseDbWarningDialog() ? 1 : 0;
    case UM_CLOSE_AUX_FRAME_B:
        return host_.CloseAssertWarningDialog() ? 1 : 0;
    case UM_SAVE_LOG_TO_PATH:
        host_.SaveLogCopy(host_.LogPath());
        return 1;
    case UM_EXIT_AFTER_BATCH:
        // The flag is set before the close is posted, so it is already in place when the close
        // gets handled.
        exitAfterBatch_ = true;
        host_.PostClose();
        return 1;
    case UM_OPEN_POSTPROCESS_DLG:
        // The first test keeps the unsigned subtraction from wrapping below zero, the second keeps
        // the index within int. Command 61464 gives index 2; a number below 61462 is ignored,
        // though the answer is still 1.
        if (w >= kFirstPostProcessCommand && w - kFirstPostProcessCommand <= uintptr_t(INT_MAX))
            host_.RunPostProcess(static_cast<int>(w - kFirstPostProcessCommand));
        return 1;
    case UM_PARSE_PROGRESS:
        // Every negative value becomes -1, which empties the pane, and values above INT_MAX are
        // held at INT_MAX.
        host_.ShowParseProgress(l < 0 ? -1 : (l > INT_MAX ? INT_MAX : static_cast<int>(l)));
        return 1;

    // ------------------------------------------------ the frame's own
    case UM_SEND_FILTER:
        // 0 without a document or when a filter was not sent; 1 when there
        // is nothing to send to.
        log_->Write("SetFilter\n");
        if (!host_.HasDocument())
            return 0;
        // A target that is still validating counts as connected here, so it gets the filters too.
        if (host_.State() != LiveState::Connected && host_.State() != LiveState::Validating)
            return 1;
        return host_.SendFilters() ? 1 : 0;
    case UM_KDWP_STATUS:
    case UM_CTI_STATUS:
    case UM_CHANNEL_STATUS:
        host_.ChannelMessage(message.id, w, l,
                             message.payload ? static_cast<std::string*>(message.payload.Get()) : nullptr);
        return 1;
    case UM_WORKER_TEXT:
        if (message.payload)
            host_.ShowMessage(*static_cast<std::string*>(message.payload.Get()));
        return 1;
    case UM_GPS_STATUS:
        host_.ShowGpsStatus(w == 1);
        return 1;
    case UM_TARGET_FILE_START:
        return TargetFileStart(message);
    case UM_TARGET_FILE_NEXT:
        // With no reading attached, the start, next, stop and report messages answer 1, while done
        // and the two capture requests answer 0.
        return reading_ ? reading_->OnTargetFileNext() : 1;
    case UM_TARGET_FILE_STOP:
        return reading_ ? reading_->OnTargetFileStop() : 1;
    case UM_TARGET_FILE_REPORT:
        return reading_ ? reading_->OnTargetFileReport(w, l) : 1;
    case UM_TARGET_FILE_DONE:
        return reading_ ? reading_->OnTargetFileDone(static_cast<int64_t>(w), l) : 0;
    case UM_TCL_GDI_SNAPSHOT:
    case UM_TCL_SCREEN_CAPTURE: {
        if (!reading_)
            return 0;
        // The folder comes as the message's own text (from another thread)
        // or, from this thread, as a pointer.
        const auto* owned = static_cast<const std::string*>(message.payload.Get());
        const auto* pointed = reinterpret_cast<const std::string*>(l);
        // When neither form is present the folder is empty, and the reading is still called with
        // it.
        const std::string folder = owned ? *owned : pointed ? *pointed : std::string();
        return message.id == UM_TCL_GDI_SNAPSHOT ? reading_->OnTclGdiSnapshot(folder)
                                                 : reading_->OnTclScreenCapture(folder);
    }

    // ------------------------------------------------ the record handlers' requests
    case UM_KILL_RESTART_TIMER:
        host_.KillRestartTimer();
        return 1;
    case UM_TCL_SET_ASSERT_FLAG:
        return SetScriptAssert(message);
    case UM_TCL_START_MEMORY_DUMP:
        return StartScriptMemoryDump();
    case UM_TCL_SET_DUMPING:
        return SetScriptDumping(w);
    case UM_VT_EM_CONFIG_RECORD:
        return VtConfigRecord(message);
    default:
        // OtherMessage leaves its answer in message.result. It is returned from here because
        // OnMessage assigns the return value to that same field.
        return host_.OtherMessage(message) ? message.result : 0;
    }
}

// ------------------------------------------------------------ remote control

intptr_t MainFrameReceiver::OnCopyData(WindowMessage& message) {
    // The request may come from a sender that waits on another thread. The reply's phase, changed
    // only under its mutex here, settles whether the command still runs: Queued becomes Running
    // when it is taken up, and Running becomes Done when it has ended. Without a reply object
    // nobody waits on it, and the command just runs.
    auto* request = static_cast<CopyDataRequest*>(message.payload.Get());
    if (!request)
        return 0;
    CopyDataReply* reply = request->reply.get();
    if (reply) {
        std::lock_guard<std::mutex> lock(reply->mutex);
        if (reply->phase != CopyDataReply::Phase::Queued)
            return 0; // the sender has given up
        // The test and this change share one lock, so a sender cannot give up between them and
        // then have its command run after all.
        reply->phase = CopyDataReply::Phase::Running;
    }
    // The command runs with the mutex released. Holding it would block a sender that wants to look
    // at the phase or give up while a long command is at work.
    const uint32_t result = remote_.OnCopyData(request->dwData, request->data.data(), request->data.size());
    if (reply) {
        {
            std::lock_guard<std::mutex> lock(reply->mutex);
            reply->result = result;
            // Only Running moves on to Done; a phase that the sender set while the command ran is
            // left as it is.
            if (reply->phase == CopyDataReply::Phase::Running)
                reply->phase = CopyDataReply::Phase::Done;
        }
        // Notifying after the inner block has released the mutex lets the woken sender take it at
        // once.
        reply->cv.notify_all();
    }
    return result;
}

intptr_t MainFrameReceiver::RemoteLine(const char* line, int command) {
    // The line is written first, so it stands in the log ahead of anything the command itself
    // writes, and also when the command is not handled.
    log_->Write(line);
    return host_.SendCommand(command) ? 1 : 0;
}

intptr_t MainFrameReceiver::OfflineConnect(intptr_t lParam) {
    log_->Write("Offline Connect\n");
    // lParam points to a std::string here, not to characters as in the messages that go through
    // Text. The attempt is logged even when the pointer is null.
    const auto* path = reinterpret_cast<const std::string*>(lParam);
    if (!path)
        return 0;
    // The name is set before the command, so it is already known while the connection is being
    // made.
    host_.SetPendingSaveAs(*path);
    return host_.SendCommand(kCmdConnectOfflineParse) ? 1 : 0;
}

// ------------------------------------------------------------ script, replay and dialogs

intptr_t MainFrameReceiver::SaveLogTclName() {
    if (!host_.HasDocument()) {
        host_.ShowMessage(RemoteControl::kNoDocumentText);
        return 0;
    }
    // The outcome of the save is not passed on: 1 means that a document was there and the save was
    // tried.
    host_.SaveLogAs(host_.Services().ScriptConsole().GetLogFileName());
    return 1;
}

intptr_t MainFrameReceiver::Clear() {
    const LiveState state = host_.State();
    // An opened log and a running replay are left alone, and the script still gets 1.
    if (host_.HasDocument() && state != LiveState::LogOpen && state != LiveState::Replaying)
        host_.ClearAndRestart();
    return 1;
}

// Closes one dialog through the service that owns it, and answers 1 if it was open, else 0. Both
// lambdas ask first, so CloseDialog is called only for an open dialog.
intptr_t MainFrameReceiver::CloseToolDialog(int dialog) {
    const ShellServices& services = host_.Services();
    auto closeTool = [&](ToolDialog kind) -> intptr_t {
        TargetToolServices& tools = services.TargetTools();
        if (!tools.IsDialogOpen(kind))
            return 0;
        tools.CloseDialog(kind);
        return 1;
    };
    auto closeEm = [&](EmDialog kind) -> intptr_t {
        EmPageServices& pages = services.EmPages();
        if (!pages.IsDialogOpen(kind))
            return 0;
        pages.CloseDialog(kind);
        return 1;
    };
    switch (dialog) {
    case kReplayDialog:
        return closeTool(ToolDialog::Replay);
    case kMemoryDumpDialog:
        return closeTool(ToolDialog::MemoryDump);
    case kReadVariableDialog:
        return closeTool(ToolDialog::ReadVariable);
    case kWiFiEmDialog:
        return closeEm(EmDialog::WiFiEngineer);
    // Takes kWiFiVoiceDialog and also any value without a case, so a new kind needs its own case
    // above.
    default:
        return closeEm(EmDialog::WiFiVoiceDriver);
    }
}

intptr_t MainFrameReceiver::ReplayEnd() {
    TargetToolServices& tools = host_.Services().TargetTools();
    // Just one of the two stops runs: an open replay dialog is stopped through its own button,
    // otherwise the host stops the replay directly.
    if (tools.IsDialogOpen(ToolDialog::Replay))
        tools.PressReplayStop();
    else
        host_.StopReplay();
    return 1;
}

intptr_t MainFrameReceiver::ReplayStep() {
    TargetToolServices& tools = host_.Services().TargetTools();
    if (tools.IsDialogOpen(ToolDialog::Replay))
        tools.ShowReplayPosition();
    return 1;
}

intptr_t MainFrameReceiver::StartMemoryDump(WindowMessage& message) {
    // A dump that is already running is neither restarted nor redirected, and the sender gets the
    // same 1 as for a new one.
    if (host_.IsDumpBusy())
        return 1;
    // Set before the command is sent, so the command already finds the dump marked as a script's.
    host_.SetScriptDump(true);
    host_.SendCommand(kCmdMemoryDump);
    TargetToolServices& tools = host_.Services().TargetTools();
    // The command's own result is not used; what counts is whether the dialog is open afterwards,
    // since the path and the start below are given to it.
    if (!tools.IsDialogOpen(ToolDialog::MemoryDump))
        return 1;
    // The script's own folder makes a dump that asks nothing; without one the
    // auto-dump folder is taken and the dump is the user's (it asks for a
    // path when that folder is empty too).
    const auto* folder = static_cast<const std::string*>(message.payload.Get());
    const bool ownFolder = folder && !folder->empty();
    // The path has to be set before the start. A payload of "D:/dumps" gives that path and
    // MemoryDumpStart(true, false); an empty or absent one gives the auto-dump folder and
    // MemoryDumpStart(true, true).
    tools.MemoryDumpSetDumpPath(ownFolder ? *folder : host_.AutoDumpFolder());
    tools.MemoryDumpStart(true, !ownFolder);
    return 1;
}

intptr_t MainFrameReceiver::SetEngineeringPage(intptr_t page) {
    if (!host_.HasDocument())
        return 0;
    // The page of the "3G/IRAT Status" window's sheet; the window itself
    // leaves a page that is already active as it is.
    if (page >= 0 && page <= INT_MAX)
        host_.ActivateEngineeringPage(static_cast<int>(page));
    return 1;
}

// ------------------------------------------------------------ script requests

intptr_t MainFrameReceiver::StopDump() {
    TargetToolServices& tools = host_.Services().TargetTools();
    if (tools.IsDialogOpen(ToolDialog::MemoryDump))
        tools.MemoryDumpOnCancel();
    return 1;
}

intptr_t MainFrameReceiver::SetAutoDump(uintptr_t on, intptr_t folderText) {
    // Any value other than 1 switches the option off; the folder field then keeps its text, and
    // folderText is not read.
    if (on != 1) {
        host_.SetAutoDumpChecked(false);
        autoDump_ = false;
        return 1;
    }
    const std::string folder = Text(static_cast<uintptr_t>(folderText)) + "/";
    host_.SetAutoDumpChecked(true);
    autoDump_ = true;
    host_.SetAutoDumpFolder(folder);
    TargetToolServices& tools = host_.Services().TargetTools();
    // An open dialog gets the new folder at once. A closed one is given the auto-dump folder by
    // StartMemoryDump, provided the script names none of its own.
    if (tools.IsDialogOpen(ToolDialog::MemoryDump))
        tools.MemoryDumpSetDumpPath(folder);
    return 1;
}

// The return value tells only that the search ran. The row goes into request->found, which is -1
// when nothing matched and stays untouched when 0 is returned.
intptr_t MainFrameReceiver::Search(int which, uintptr_t text, SearchRequest* request) {
    if (!host_.HasDocument() || !request)
        return 0;
    ScriptSearchView* view = host_.SearchView(static_cast<ScriptView>(which));
    if (!view)
        return 0;
    // Text and direction must be set before SearchFrom, which is told only the starting row.
    view->SetSearchText(Text(text));
    view->SetSearchForward(request->dir == SearchRequest::kForward);
    // kStartLast stands for the row count, one past the last row: in a view of 500 rows the search
    // starts at 500, while the last row is 499.
    const int64_t start = request->start == SearchRequest::kStartLast ? view->ItemCount() : request->start;
    request->found = ToRow(view->SearchFrom(start));
    return 1;
}

intptr_t MainFrameReceiver::GetInfoString(uintptr_t index, char* buffer) {
    std::string text;
    // The tests run from left to right, so the store is asked only when there is a document and a
    // buffer to fill. On 0 the buffer is left as it was.
    if (!host_.HasDocument() || !buffer || !host_.InfoRecordText(static_cast<int64_t>(index), &text))
        return 0;
    CopyRequestText(buffer, kRequestTextBufferBytes, text);
    return 1;
}

intptr_t MainFrameReceiver::GetPsLogString(uintptr_t row, char* buffer) {
    if (!host_.HasDocument())
        return 0;
    ScriptSearchView* view = host_.SearchView(ScriptView::PsIntegrated);
    if (!view)
        return 0;
    std::string text = view->RowText(static_cast<int64_t>(row));
    // This test must come before text.back(), which is undefined for an empty string. An empty
    // text is taken as no such row.
    if (text.empty() || !buffer)
        return 0;
    // Just one line end is removed: "abc\n" becomes "abc". A row that holds nothing but a line end
    // passes the test above and is returned as an empty text with result 1.
    if (text.back() == '\n')
        text.pop_back();
    CopyRequestText(buffer, kRequestTextBufferBytes, text);
    return 1;
}

intptr_t MainFrameReceiver::GetWarning(char* buffer) {
    if (!host_.HasDocument())
        return 0;
    // A null buffer is passed on with size 0 and the answer is still 1, unlike in the two getters
    // above, which answer 0 for it.
    CopyRequestText(buffer, buffer ? kRequestTextBufferBytes : 0, host_.ModemWarningText());
    return 1;
}

intptr_t MainFrameReceiver::AddInfoString(uintptr_t text) {
    if (!host_.HasDocument())
        return 0;
    host_.LogLumInfo(Text(text));
    // The refresh follows the logging so that the view can show the new record.
    host_.RefreshInformationView();
    return 1;
}

intptr_t MainFrameReceiver::SaveInfoText(intptr_t path) {
    if (!host_.HasDocument())
        return 0;
    ScriptSearchView* view = host_.SearchView(ScriptView::Information);
    if (!view)
        return 0;
    // A failed write has already been reported to the user by the view, so no message is shown
    // here. The script gets the same 0 as for a missing document or view.
    return view->WriteRows(Text(static_cast<uintptr_t>(path))) ? 1 : 0;
}

intptr_t MainFrameReceiver::SaveTraceFailed(intptr_t which) {
    const std::string text = SaveTraceFailedText(which);
    // A code for which SaveTraceFailedText gives no text shows no box, and is still answered with
    // 1.
    if (!text.empty())
        host_.ShowMessage(text);
    return 1;
}

// ------------------------------------------------------------ target files

intptr_t MainFrameReceiver::TargetFileStart(WindowMessage& message) {
    // The batch is queued before the reading is told to start, so the reading finds it there. It
    // is moved out of the payload, which must not be read for its contents afterwards. With no
    // reading attached the batch stays in the queue.
    if (auto* batch = static_cast<TargetFileBatch*>(message.payload.Get()))
        targetFileQueue_.Append(std::move(*batch));
    return reading_ ? reading_->OnTargetFileStart() : 1;
}

// ------------------------------------------------------------ record handlers' requests

intptr_t MainFrameReceiver::SetScriptAssert(WindowMessage& message) {
    ScriptConsoleServices& script = host_.Services().ScriptConsole();
    const auto* text = static_cast<const std::string*>(message.payload.Get());
    // The document test here and in the two methods below asks the script console, not the host as
    // elsewhere.
    if (!script.HasDocument() || !text)
        return 0;
    script.SetAssertFlag(*text);
    return 1;
}

intptr_t MainFrameReceiver::StartScriptMemoryDump() {
    ScriptConsoleServices& script = host_.Services().ScriptConsole();
    if (!script.HasDocument())
        return 0;
    script.StartMemoryDump();
    return 1;
}

intptr_t MainFrameReceiver::SetScriptDumping(uintptr_t dumping) {
    ScriptConsoleServices& script = host_.Services().ScriptConsole();
    if (!script.HasDocument())
        return 0;
    // Any non-zero value counts as on, whereas the auto-dump and reconnect messages accept only 1.
    script.SetDumping(dumping != 0);
    return 1;
}

intptr_t MainFrameReceiver::VtConfigRecord(WindowMessage& message) {
    const auto* record = static_cast<const PS_Trc_Prim*>(message.payload.Get());
    if (!record || !host_.HasDocument())
        return 0;
    // The record still belongs to the message's payload, so a host that needs it after this call
    // has to copy it.
    host_.ShowVtConfigRecord(*record);
    return 1;
}
