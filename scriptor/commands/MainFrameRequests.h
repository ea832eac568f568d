#pragma once
// The script commands that ask the main program's main frame for something:
// connect and disconnect, off-line connect, snapshots, filters, saves,
// clears, memory-dump settings, the modem warning, the lists' lines and
// searches, layer-1 validation and the reconnection policy. Each sends one
// message to the main window handed over to Scriptor and turns the reply
// into a Tcl result; a reply of 0 (no main window, a handler that refuses,
// or none within the send time-out) gives the command's "can't send" text.
// msc_error reports a failed check to the network simulator or the
// message-sequence-chart tool, a local peer of this user.
//
// Texts and records go with the message as its own payload, so that a
// handler that runs after the command has given up never touches freed
// memory. Tcl thread only.
#include <cstdint>
#include <string>
#include <vector>

#include <tcl.h>

#include "MainFrameMessageIds.h"
#include "MessageSink.h"
#include "PeerTransport.h"

namespace MainFrameRequests {

// Sends the message to the handed-over main window and waits for its
// handler at most the send time-out: its result, 0 when there is no main
// window or the handler did not run in time.
intptr_t SendToMainFrame(WindowMessage& message);
// Posts it; false when there is no main window.
bool PostToMainFrame(WindowMessage message);

// The send time-out of the requests (negative: the main queue's default).
void SetSendTimeout(int64_t timeoutMs);
int64_t SendTimeout();

// The peers msc_error notifies, in this order.
inline constexpr const char* kSimulatorClass = "QuadleClassName";
inline constexpr const char* kChartToolClass = "SeqwrightClassName";
// msc_error's fixed buffer: longer texts are cut to 511 bytes.
inline constexpr size_t kMscTextBytes = 512;

// The copy-data record of msc_error: dwData 1 (three arguments) or 2 (with
// the node path).
PeerRecord MscErrorRecord(int32_t sequence, const std::string& mscName, const std::string* nodePath);
// "%s, %dth Component in %s\r\n", at most kMscTextBytes - 1 bytes.
std::string MscComponentText(const std::string& errorText, int sequence, const std::string& mscName);
// Sends the record to the first peer that exists of kSimulatorClass and
// kChartToolClass; false when there is none. options: tests.
bool NotifyMscPeer(const PeerRecord& record, const PeerSendOptions& options = {});
// Tests put a stand-in for the peer's uid check here.
void SetPeerSendOptions(PeerSendOptions options);

// The parse of a search command's start and direction words; false with
// the command's error text.
bool ParseSearchPosition(const std::string& command, const std::string& start, const std::string& direction,
                         SearchRequest& request, std::string& error);
// l1validation's parameter text: each argument in double quotes and a blank.
std::string L1ValidationParameters(const std::vector<std::string>& arguments);

int Conn(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int Disconn(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int OfflineConn(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int GdiSnapshot(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int ScreenCapture(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int SetDefaultFilter(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int SetVisibleFilter(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int LogToFile(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int Clear(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int Cls(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int SaveTclTxt(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int StopDump(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int SetAutoDump(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int SetMemDumpType(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int QWarning(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int GetLumInfoString(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int GetPsLogString(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int AddLumInfoString(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int SavePsLogTxt(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int SaveLumInfoTxt(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int L1Validation(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int SearchSysTraceString(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int SearchLumInfoString(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int SearchPsLogString(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int SetReconnectSamePort(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);
int MscError(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]);

} // namespace MainFrameRequests
