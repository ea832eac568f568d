// The main-frame requests of the script console (MainFrameRequests.h).
#include "MainFrameRequests.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "AEvent.h"
#include "CommandHelpers.h"
#include "MessageSink.h"
#include "ScriptorState.h"
#include "TargetControl.h"
#include "TclThread.h"

namespace MainFrameRequests {

namespace {

// Atomic, so it can be set while another thread sends; SendToMainFrame reads it afresh for each
// request.
std::atomic<int64_t> g_sendTimeout{-1};
// Guards g_peerOptions, which is replaced and copied as a whole and must not be read halfway
// through a change.
std::mutex g_peerOptionsMutex;
PeerSendOptions g_peerOptions;
// How long one peer may take to take a report.
constexpr int kPeerTimeoutMs = 5000;

constexpr const char* kDisconnectFirst = "Please disconnect to the target first!!!\r\n";

// The texts a request points at, owned by the message.
struct RequestTexts {
    // Messages carry plain pointers into these strings, so neither string may be changed once its
    // c_str() has been taken.
    std::string first;
    std::string second;
};

std::string Arg(Tcl_Obj* const objv[], int i) {
    return Tcl_GetString(objv[i]);
}

intptr_t Send(WindowMessage& message) {
    return SendToMainFrame(message);
}

// A message whose texts (first in wParam or lParam, second in the other
// one) the message owns.
enum class TextAt { None, WParam, LParam, Both };

// Puts the texts into one heap object, points the message parameters at them and hands the object
// to the message as its payload. With None or LParam the caller's wParam goes out unchanged; with
// WParam or Both it is replaced by the address of the first text.
intptr_t SendTexts(uint32_t id, uintptr_t wParam, TextAt at, std::string first, std::string second = {}) {
    // Kept on the heap because a short string can store its characters inside the string object:
    // moving the object would leave the pointers behind.
    auto* texts = new RequestTexts{std::move(first), std::move(second)};
    WindowMessage m;
    m.id = id;
    m.wParam = wParam;
    if (at == TextAt::WParam || at == TextAt::Both)
        m.wParam = reinterpret_cast<uintptr_t>(texts->first.c_str());
    if (at == TextAt::LParam)
        m.lParam = reinterpret_cast<intptr_t>(texts->first.c_str());
    if (at == TextAt::Both)
        m.lParam = reinterpret_cast<intptr_t>(texts->second.c_str());
    // Ownership goes with the message, so the texts live as long as its payload and not just as
    // long as the caller's arguments.
    m.payload = OwnedPayload::Own(texts);
    return Send(m);
}

// A string object handed by address in lParam (or as the payload itself).
intptr_t SendStringObject(uint32_t id, std::string text, bool inLParam) {
    auto* owned = new std::string(std::move(text));
    WindowMessage m;
    m.id = id;
    // With inLParam the receiver finds the address in lParam as well as in the payload; otherwise
    // lParam stays untouched and the payload is the only way to the text.
    if (inLParam)
        m.lParam = reinterpret_cast<intptr_t>(owned);
    m.payload = OwnedPayload::Own(owned);
    return Send(m);
}

// The result of a plain request: TCL_OK, or the "can't send" text.
int Reply(Tcl_Interp* interp, intptr_t result, const char* failText) {
    // A result of 0 covers both a request that was not delivered and a window that answered 0; the
    // user sees the same text for either.
    if (result != 0)
        return TCL_OK;
    AppendResult(interp, failText);
    return TCL_ERROR;
}

// The start of every command: the thread unless it is asked to stop.
TclThread* Enter() {
    return TclThread::CurrentUnlessStopped();
}

bool WrongArgs(Tcl_Interp* interp, Tcl_Obj* const objv[], const char* usage) {
    Tcl_WrongNumArgs(interp, 1, objv, usage);
    return false;
}

// For commands without arguments. The argument count is not passed in, so extra words on the
// command line are ignored.
int NoArgRequest(Tcl_Interp* interp, uint32_t id, const char* failText) {
    if (!Enter())
        return TCL_ERROR;
    return Reply(interp, SendTexts(id, 0, TextAt::None, {}), failText);
}

// One text argument.
int TextRequest(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], const char* usage, uint32_t id, TextAt at,
                const char* failText) {
    // The 2 counts the command name and its single argument.
    if (!TclThread::EnterCommand(interp, objc, objv, 2, usage))
        return TCL_ERROR;
    return Reply(interp, SendTexts(id, 0, at, Arg(objv, 1)), failText);
}

// A request answered in a reply buffer: the buffer's text, or failText.
int BufferRequest(Tcl_Interp* interp, uint32_t id, uintptr_t wParam, const char* failText) {
    // The buffer travels as the payload, the receiver fills it during the send, and it is read
    // back from the same message afterwards. This works only with a waiting send, not with
    // PostToMainFrame.
    WindowMessage m;
    m.id = id;
    m.wParam = wParam;
    m.payload = OwnedPayload::Own(new RequestTextBuffer{});
    // The message is passed by reference and may come back without its payload, so a nonzero
    // result alone does not prove that there is a buffer to read.
    if (Send(m) == 0 || !m.payload) {
        AppendResult(interp, failText);
        return TCL_ERROR;
    }
    const RequestTextBuffer& buffer = *static_cast<RequestTextBuffer*>(m.payload.Get());
    // strnlen stops at the buffer's end, so a text that fills it without a terminating zero is
    // taken whole and nothing behind it is read.
    AppendResult(interp, std::string(buffer.data(), strnlen(buffer.data(), buffer.size())));
    return TCL_OK;
}

// A line of a list by its index, into a reply buffer.
int LineRequest(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], const char* usage, uint32_t id,
                const char* failText) {
    if (!TclThread::EnterCommand(interp, objc, objv, 2, usage))
        return TCL_ERROR;
    int index = 0;
    // Passing the interpreter leaves Tcl's own message in the result when the index is no integer.
    if (Tcl_GetIntFromObj(interp, objv[1], &index) != TCL_OK)
        return TCL_ERROR;
    // The step through intptr_t extends the sign, so an index of -1 becomes all one bits and turns
    // back into -1 when the receiver casts it.
    return BufferRequest(interp, id, static_cast<uintptr_t>(static_cast<intptr_t>(index)), failText);
}

// Shared by the three search commands, which differ only in the message id. Request, search text
// and answer travel in one object: the receiver writes the position to found, and that number
// becomes the command's result.
int SearchRequestCommand(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], uint32_t id) {
    if (!Enter())
        return TCL_ERROR;
    // The name as typed in the script, used in the error texts so that each search command reports
    // under its own name.
    const std::string command = Arg(objv, 0);
    // Start and direction come as a pair or not at all; without them the request keeps the
    // defaults of SearchRequest.
    if (objc != 2 && objc != 4) {
        WrongArgs(interp, objv, "<SearchString> [<StartIndex/Last> <Forward/Backward>]");
        return TCL_ERROR;
    }
    // The search text rides with the request it belongs to.
    struct Search : SearchRequest {
        std::string text;
    };
    auto* search = new Search;
    // Owned from here on, so the early return for a bad position releases the request too.
    OwnedPayload owned = OwnedPayload::Own(search);
    search->text = Arg(objv, 1);
    if (objc == 4) {
        std::string error;
        if (!ParseSearchPosition(command, Arg(objv, 2), Arg(objv, 3), *search, error)) {
            AppendResult(interp, error);
            return TCL_ERROR;
        }
    }
    // Stays -1 if the receiver answers without writing a position.
    search->found = -1;
    WindowMessage m;
    m.id = id;
    // Taken only after the text is complete, because assigning to the string may move its
    // characters.
    m.wParam = reinterpret_cast<uintptr_t>(search->text.c_str());
    m.payload = std::move(owned);
    if (Send(m) == 0 || !m.payload) {
        AppendResult(interp, "TCL " + command + ": can't send " + command + " message.\r\n");
        return TCL_ERROR;
    }
    // Search derives from SearchRequest, so the request can be read through its base type.
    AppendResult(interp, std::to_string(static_cast<SearchRequest*>(m.payload.Get())->found));
    return TCL_OK;
}

// The text in msc_error's fixed buffer.
std::string Cut(std::string text) {
    // One byte is kept for the terminating zero: with a 512-byte buffer at most 511 characters
    // remain.
    if (text.size() > kMscTextBytes - 1)
        text.resize(kMscTextBytes - 1);
    return text;
}

} // namespace

// Delivers a request and returns the window's answer. A missing hand-over, window or queue and a
// failed send all give 0, the value Reply and BufferRequest treat as failure. Replies are read
// from the caller's message, which is why it comes in by reference.
intptr_t SendToMainFrame(WindowMessage& message) {
    const auto handOver = ScriptorState::Instance().HandOver();
    if (!handOver || !handOver->mainWindow || !handOver->mainWindow->Queue())
        return 0;
    if (!handOver->mainWindow->Queue()->Send(handOver->mainWindow, message, g_sendTimeout.load()))
        return 0;
    return message.result;
}

// Takes the message by value and moves it into the queue. The caller gets no answer from the
// window: true says only that the message was queued.
bool PostToMainFrame(WindowMessage message) {
    const auto handOver = ScriptorState::Instance().HandOver();
    if (!handOver || !handOver->mainWindow || !handOver->mainWindow->Queue())
        return false;
    return handOver->mainWindow->Queue()->Post(handOver->mainWindow, std::move(message));
}

void SetSendTimeout(int64_t timeoutMs) {
    g_sendTimeout = timeoutMs;
}

int64_t SendTimeout() {
    return g_sendTimeout.load();
}

void SetPeerSendOptions(PeerSendOptions options) {
    // The lock covers the whole replacement, so MscError copies either the old options or the new
    // ones, never a mixture.
    std::lock_guard lock(g_peerOptionsMutex);
    g_peerOptions = std::move(options);
}

// Without a path the data is the sequence, the name and a zero. With one it is the sequence, the
// name's length, the name, the path and a zero: sequence 7, "abc" and "x/y" give 07 00 00 00, 03
// 00 00 00, the six characters and 00, together 15 bytes.
PeerRecord MscErrorRecord(int32_t sequence, const std::string& mscName, const std::string* nodePath) {
    PeerRecord record;
    // Writes the lowest byte first whatever the host's byte order: 258 becomes 02 01 00 00.
    auto put32 = [&record](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            record.data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // Both layouts fit the 512-byte payload buffer: the name (and path) are
    // cut to what it holds.
    put32(static_cast<uint32_t>(sequence));
    // The null pointer selects the short layout, not an empty path: an empty path still gives the
    // long layout.
    if (!nodePath) {
        record.dwData = 1;
        // Four bytes of sequence and the closing zero leave 507 of 512 bytes for the name.
        const std::string name = mscName.substr(0, kMscTextBytes - 4 - 1);
        record.data.insert(record.data.end(), name.begin(), name.end());
        record.data.push_back(0);
        return record;
    }
    record.dwData = 2;
    const std::string name = mscName.substr(0, kMscTextBytes - 8 - 1);
    // The path gets what the name leaves over: of 503 bytes a 500-byte name leaves 3. The name has
    // already been cut to the same limit, so the subtraction cannot go below zero.
    const std::string path = nodePath->substr(0, kMscTextBytes - 8 - 1 - name.size());
    // The length after cutting, because the receiver needs it to find where the name ends and the
    // path begins; no zero stands between them.
    put32(static_cast<uint32_t>(name.size()));
    record.data.insert(record.data.end(), name.begin(), name.end());
    record.data.insert(record.data.end(), path.begin(), path.end());
    record.data.push_back(0);
    return record;
}

// "Timeout", 3 and "Call" give "Timeout, 3th Component in Call" and a line end. The cut is made at
// the end, so an overlong text loses its tail, including the line end.
std::string MscComponentText(const std::string& errorText, int sequence, const std::string& mscName) {
    std::string text = errorText;
    text += ", ";
    text += std::to_string(sequence);
    text += "th Component in ";
    text += mscName;
    text += "\r\n";
    return Cut(std::move(text));
}

// Only the first peer found gets the record, the simulator class before the chart tool class. If
// sending to it fails, the other one is not tried; false can therefore mean no peer or a failed
// send.
bool NotifyMscPeer(const PeerRecord& record, const PeerSendOptions& options) {
    for (const char* windowClass : {kSimulatorClass, kChartToolClass}) {
        const std::string socket = FindPeer(windowClass);
        if (socket.empty())
            continue;
        std::vector<uint32_t> results;
        return SendPeerRecords(socket, {record}, kPeerTimeoutMs, &results, nullptr, options);
    }
    return false;
}

// Fills start first and then direction, so a bad direction returns false with start already
// changed. A caller must not use the request after a failure.
bool ParseSearchPosition(const std::string& command, const std::string& start, const std::string& direction,
                         SearchRequest& request, std::string& error) {
    if (start == "Last") {
        request.start = SearchRequest::kStartLast;
    } else {
        char* end = nullptr;
        const long value = std::strtol(start.c_str(), &end, 10);
        // The empty text needs its own test because strtol returns 0 for it with nothing left
        // over. The test of *end refuses texts such as "12a", and the upper bound keeps the cast
        // to 32 bits from changing the value.
        if (start.empty() || *end != '\0' || value < -2 || value > INT32_MAX) {
            error = "TCL " + command + " error: The 2nd parameter must be \"Last\" or larger than -1.\r\n";
            return false;
        }
        request.start = static_cast<int32_t>(value);
    }
    // The words are compared exactly, so "forward" is refused.
    if (direction == "Forward") {
        request.dir = SearchRequest::kForward;
    } else if (direction == "Backward") {
        request.dir = SearchRequest::kBackward;
    } else {
        error = "TCL " + command + " error: The 3rd parameter must be \"Forward\" or \"Backward\".\r\n";
        return false;
    }
    return true;
}

// The arguments a=1 and b=2 give "a=1" "b=2" with the quotes and a space after each, the last one
// included. No arguments give an empty text.
std::string L1ValidationParameters(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& a : arguments) {
        text += '"';
        text += a;
        text += "\" ";
    }
    return text;
}

int Conn(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    if (!Enter())
        return TCL_ERROR;
    // An existing connection sends no request: the command only resets the assert state and
    // succeeds.
    if (TargetConnected()) {
        ScriptorState::Instance().ResetAssert();
        return TCL_OK;
    }
    return Reply(interp, SendTexts(UM_REMOTE_CONNECT, 0, TextAt::None, {}),
                 "TCL conn: can't send conn message.\r\n");
}

int Disconn(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    if (!Enter())
        return TCL_ERROR;
    // Already disconnected counts as success, so a script may call this without testing the state
    // first.
    if (!TargetConnected())
        return TCL_OK;
    return Reply(interp, SendTexts(UM_REMOTE_DISCONNECT, 0, TextAt::None, {}),
                 "TCL disconn: can't send disconn message.\r\n");
}

int OfflineConn(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!Enter())
        return TCL_ERROR;
    if (TargetConnected()) {
        ScriptorState::Instance().ResetAssert();
        return TCL_OK;
    }
    std::string path;
    // Without a file name an empty text goes to the main frame and no file is touched.
    if (objc > 1) {
        path = Arg(objv, 1);
        // Shows before the request is sent that the file can be written. Mode "w+" creates the
        // file or empties an existing one, so earlier content is gone even if the request then
        // fails.
        std::FILE* file = std::fopen(path.c_str(), "w+");
        if (!file) {
            AppendResult(interp, "TCL offlineconn: can't open file " + path + ".\r\n");
            return TCL_ERROR;
        }
        std::fclose(file);
    }
    return Reply(interp, SendStringObject(UM_TCL_OFFLINECONN, path, true),
                 "TCL offlineconn: can't send offlineconn message.\r\n");
}

namespace {
// For commands with an optional folder. The text is the payload itself and lParam stays unset;
// without an argument the receiver gets an empty string rather than no payload.
int FolderRequest(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], uint32_t id, const char* failText) {
    if (!Enter())
        return TCL_ERROR;
    if (!TargetConnected()) {
        AppendResult(interp, std::string(TclThread::kConnectFirst) + "\r\n");
        return TCL_ERROR;
    }
    return Reply(interp, SendStringObject(id, objc > 1 ? Arg(objv, 1) : std::string(), false), failText);
}

// The filter commands: the connect state is tested before the arguments.
int FilterRequest(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], bool needConnected, uint32_t id,
                  const char* failText) {
    if (!Enter())
        return TCL_ERROR;
    // One test serves both directions: setdefaultfilter needs a connection and setvisiblefilter
    // needs none. In the wrong state the user sees that text even if the arguments are wrong as
    // well.
    if (TargetConnected() != needConnected) {
        AppendResult(interp, needConnected ? std::string(TclThread::kConnectFirst) + "\r\n" : kDisconnectFirst);
        return TCL_ERROR;
    }
    return TextRequest(interp, objc, objv, " [<DefaultFilterName>]", id, TextAt::LParam, failText);
}
} // namespace

int GdiSnapshot(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return FolderRequest(interp, objc, objv, UM_TCL_GDI_SNAPSHOT,
                         "TCL gdi_snapshot: can't send gdi_snapshot message!\r\n");
}

int ScreenCapture(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return FolderRequest(interp, objc, objv, UM_TCL_SCREEN_CAPTURE,
                         "TCL screen_capture: can't send screen_capture message!\r\n");
}

int SetDefaultFilter(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return FilterRequest(interp, objc, objv, true, UM_TCL_SETDEFAULTFILTER,
                         "TCL setdefaultfilter: can't send setdefaultfilter message.\r\n");
}

int SetVisibleFilter(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return FilterRequest(interp, objc, objv, false, UM_TCL_SETVISIBLEFILTER,
                         "TCL setvisiblefilter: can't send setvisiblefilter message.\r\n");
}

int LogToFile(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::EnterCommand(interp, objc, objv, 2, "<fileName>"))
        return TCL_ERROR;
    // The message carries no text, so the name has to be in the shared state before the request
    // goes out.
    ScriptorState::Instance().SetLogFileName(Arg(objv, 1));
    return Reply(interp, SendTexts(UM_SAVE_LOG_TCL_NAME, 0, TextAt::None, {}),
                 "TCL logtofile: can't send log file message.\r\n");
}

int Clear(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    return NoArgRequest(interp, UM_TCL_CLEAR, "TCL clear: can't send clear message.\r\n");
}

int Cls(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    return NoArgRequest(interp, UM_TCL_CLS, "TCL cls: can't send cls message.\r\n");
}

int StopDump(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    return NoArgRequest(interp, UM_TCL_STOPDUMP, "TCL stopdump: can't send stopdump message.\r\n");
}

int SaveTclTxt(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return TextRequest(interp, objc, objv, "<SaveFilePath>", UM_TCL_SAVETCLTXT, TextAt::LParam,
                       "TCL savetcltxt: can't send savetcltxt message.\r\n");
}

int SetAutoDump(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!Enter())
        return TCL_ERROR;
    if (objc != 2 && objc != 3) {
        WrongArgs(interp, objv, " Check/UnCheck [<AutoDumpFilePath>]");
        return TCL_ERROR;
    }
    // Despite the words in the usage text, the first argument must be an integer; anything else
    // ends with Tcl's own error message.
    int flag = 0;
    if (Tcl_GetIntFromObj(interp, objv[1], &flag) != TCL_OK)
        return TCL_ERROR;
    // Without a path the receiver gets a pointer to an empty text, not a null pointer.
    auto* texts = new RequestTexts{objc == 3 ? Arg(objv, 2) : std::string(), {}};
    WindowMessage m;
    m.id = UM_TCL_SETAUTODUMP;
    m.wParam = static_cast<uintptr_t>(static_cast<intptr_t>(flag));
    m.lParam = reinterpret_cast<intptr_t>(texts->first.c_str());
    m.payload = OwnedPayload::Own(texts);
    return Reply(interp, Send(m), "TCL setautodump: can't send setautodump message.\r\n");
}

int SetMemDumpType(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // This text goes out in wParam, while the save commands put theirs in lParam; sender and
    // receiver have to agree on the place for each message id.
    return TextRequest(interp, objc, objv,
                       " <Memory_Dump_Type>  (ex. \"All Memory\", \"ARM Memory and RAZE\", or \"ARM RAZE\") ",
                       UM_TCL_SETMEMDUMPTYPE, TextAt::WParam,
                       "TCL setmemdumptype: can't send setmemdumptype message.\r\n");
}

int QWarning(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    if (!Enter())
        return TCL_ERROR;
    return BufferRequest(interp, UM_TCL_QWARNING, 0, "TCL qwarning: can't send modem warning message.\r\n");
}

int GetLumInfoString(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return LineRequest(interp, objc, objv, "<LumInfo Index>", UM_TCL_GET_LUMINFO_STRING,
                       "TCL get_luminfo_string: can't send get_luminfo_string message.\r\n");
}

int GetPsLogString(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return LineRequest(interp, objc, objv, "<PS Log Index>", UM_TCL_GET_PSLOG_STRING,
                       "TCL get_pslog_string: can't send get_pslog_string message.\r\n");
}

int AddLumInfoString(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return TextRequest(interp, objc, objv, "<AddString>", UM_TCL_ADD_LUMINFO_STRING, TextAt::WParam,
                       "TCL add_luminfo_string: can't send add_luminfo_string message.\r\n");
}

int SavePsLogTxt(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return TextRequest(interp, objc, objv, "<SaveFilePath>", UM_TCL_SAVEPSLOGTXT, TextAt::LParam,
                       "TCL savepslogtxt: can't send savepslogtxt message.\r\n");
}

int SaveLumInfoTxt(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return TextRequest(interp, objc, objv, "<SaveFilePath>", UM_TCL_SAVELUMINFOTXT, TextAt::LParam,
                       "TCL saveluminfotxt: can't send saveluminfotxt message.\r\n");
}

int L1Validation(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!Enter())
        return TCL_ERROR;
    if (!TargetConnected()) {
        AppendResult(interp, std::string(TclThread::kConnectFirst) + "\r\n");
        return TCL_ERROR;
    }
    if (objc < 2) {
        WrongArgs(interp, objv, "{TestCasePath} [<parameter=value> ...(ex. uarfcn_bts1=10500)...]");
        return TCL_ERROR;
    }
    std::vector<std::string> parameters;
    // Word 1 is the test case path, so the parameters start at word 2; the path alone is a valid
    // call.
    for (int i = 2; i < objc; ++i)
        parameters.push_back(Arg(objv, i));
    // With Both the path travels in wParam and the joined parameters in lParam, held by the same
    // payload.
    return Reply(interp,
                 SendTexts(UM_TCL_L1VALIDATION, 0, TextAt::Both, Arg(objv, 1), L1ValidationParameters(parameters)),
                 "TCL l1validation: can't send l1validation message.\r\n");
}

int SearchSysTraceString(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return SearchRequestCommand(interp, objc, objv, UM_TCL_SEARCH_SYSTRACE_STRING);
}

int SearchLumInfoString(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return SearchRequestCommand(interp, objc, objv, UM_TCL_SEARCH_LUMINFO_STRING);
}

int SearchPsLogString(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return SearchRequestCommand(interp, objc, objv, UM_TCL_SEARCH_PSLOG_STRING);
}

int SetReconnectSamePort(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::EnterCommand(interp, objc, objv, 2, "<true/false>"))
        return TCL_ERROR;
    // Only the exact word "true" switches it on.
    const uintptr_t flag = Arg(objv, 1) == "true" ? 1 : 0;
    return Reply(interp, SendTexts(UM_TCL_SET_RECONNECT_SAME_PORT, flag, TextAt::None, {}),
                 "TCL set_reconnect_same_port: can't send set_reconnect_same_port message.\r\n");
}

// Notifies a peer about the failed component, then, if a memory dump event is set, waits for an
// assert and runs the dump sequence. It returns TCL_ERROR even when all of this works, so a script
// that does not catch the error stops here with the collected text as its message.
int MscError(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = Enter();
    if (!thread)
        return TCL_ERROR;
    if (objc != 4 && objc != 5) {
        WrongArgs(interp, objv, "<Error_Str> <MSC_Name> <MSG_Sequence> [<UBDB_Node_Path>]");
        return TCL_ERROR;
    }
    // What the command says is collected here: the dump sequence below runs
    // script lines that replace the interpreter's result.
    std::string said = "Notify Seqwright...\r\n";
    const std::string errorText = Arg(objv, 1);
    const std::string mscName = Arg(objv, 2);
    // The sequence as the C library reads a number: its leading digits.
    const int sequence = std::atoi(Tcl_GetString(objv[3]));
    const std::string nodePath = objc == 5 ? Arg(objv, 4) : std::string();
    PeerSendOptions options;
    {
        // Held only for the copy, so SetPeerSendOptions does not have to wait while a record is
        // being sent.
        std::lock_guard lock(g_peerOptionsMutex);
        options = g_peerOptions;
    }
    // The number of arguments decides the layout, so a path given as an empty word is still sent
    // in the long form.
    const PeerRecord record = MscErrorRecord(sequence, mscName, objc == 5 ? &nodePath : nullptr);
    // Looked up here first because the false from NotifyMscPeer cannot tell a missing peer from a
    // failed send; only the missing peer is mentioned to the user.
    if (FindPeer(kSimulatorClass).empty() && FindPeer(kChartToolClass).empty())
        said += "Can't Notify Seqwright/Network Simulator\r\n";
    else
        NotifyMscPeer(record, options); // a peer that fails changes nothing here

    std::string finalText = MscComponentText(errorText, sequence, mscName);
    ScriptorState& state = ScriptorState::Instance();
    // Without a dump event the command neither waits for an assert nor dumps anything.
    if (std::shared_ptr<AEvent> event = state.MemoryDumpEvent()) {
        if (TargetControl::WaitForAssert(*thread)) {
            TargetControl::RunDumpSequence(*thread, interp, *event, -1, false);
            // Cut again because the added line can push a text that was already at the limit over
            // it.
            finalText = Cut(finalText + "Assert or fatal error!!!!\r\n");
        }
        // Cleared whether or not an assert came, so a later msc_error does not wait again for the
        // same event.
        state.SetMemoryDumpEvent(nullptr);
    }
    // Removes what the dump sequence's script lines left in the result, so the message holds only
    // the texts collected here.
    Tcl_ResetResult(interp);
    AppendResult(interp, said + finalText);
    return TCL_ERROR;
}

} // namespace MainFrameRequests
