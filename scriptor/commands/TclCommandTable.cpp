/*
 * Gives a new Tcl interpreter the program's own script commands. An ordered list of names decides
 * what is registered, and a separate map ties a name to the function that runs it; registration
 * walks the list, looks up each name and falls back to a stub that reports an error when the map
 * has no entry. Both tables are built on first use and handed out as const, so a later interpreter
 * gets the same commands in the same order. A new command needs its name in the list to exist at
 * all, and an entry in the map to do something.
 */
#include "TclCommandTable.h"

#include <tcl.h>

#include <map>

#include "BufMonitorCommands.h"
#include "InstanceCommands.h"
#include "L1vCommands.h"
#include "MemoryCommands.h"
#include "MainFrameRequests.h"
#include "MscErrorOutput.h"
#include "ScriptCommands.h"
#include "TargetControl.h"
#include "TclThread.h"
#include "TraceFilterCommands.h"
#include "WaitCommands.h"

namespace {
// The order here is the registration order, and this list alone decides which commands exist: a
// map entry whose name is missing here is never registered. Tcl command names are case-sensitive,
// so start_RAZE and ShowPrompt must be spelled exactly as scripts call them and exactly as in the
// map. A name spelled differently in the two places would still be registered, but would answer
// "not built yet". The array takes its size from its entries, so adding a name needs no count to
// be changed here.
const char* const kNames[] = {
    "ctest", "lumbrix_dummy", "after", "source", "vwait", "dir", "forkp", "resetm", "rebootm", "conn", "disconn",
    "offlineconn", "gdi_snapshot", "screen_capture", "assert_resetm", "force_assert_target", "start_RAZE",
    "stop_RAZE", "cinst", "displaymsg", "displaymsghex", "displaymsg_packstream", "deletemsg", "checkmsg",
    "deleteall", "deleteallwaitmsg", "comp_inst", "set_ilm_peer_header_data", "set_ilm_peer_tail_data", "logon",
    "logoff", "logonall", "logoffall", "trapon", "trapoff", "traponall", "trapoffall", "enabletrace",
    "disabletrace", "enabletraceall", "disabletraceall", "enablel1trace", "disablel1trace", "enablel1traceall",
    "disablel1traceall", "enableselectedl1trace", "disableselectedl1trace", "setdefaultfilter",
    "setvisiblefilter", "trapmsg", "logtofile", "get_symbol_value", "bytestream_to_text", "injectmsg", "wait",
    "bwait", "killbwait", "dwait", "killdwait", "cwait", "killcwait", "xwait", "killxwait", "cancelblockwaiting",
    "killallwait", "getfldvalue", "setfldvalue", "setfldstring", "getfldvalfromstream_r8peersegbuf",
    "getfldvalfromstream_peer", "getfldvalfromstream_local", "getfldvalfrominst_r8peersegbuf",
    "getfldvalfrominst_peer", "getfldvalfrominst_local", "getfldvalfromdbreadbuf", "send_pcommand",
    "send_atcommand", "getframenum", "gpsinfo", "msc_error", "msc_error_output", "set_msc_error_output",
    "convert_mmi_scr_id", "clear", "cls", "savetcltxt", "gettclfilename", "isdumping", "isdumperr", "stopdump",
    "qassert", "qassertfilename", "setautodump", "downloadfile", "uploadfile", "qctrlbufinfo", "qflcctrlbufinfo",
    "cmpctrlbufinfofile", "is_ccbu_result_same", "search_systrace_string", "search_luminfo_string",
    "search_pslog_string", "qwarning", "get_luminfo_string", "get_pslog_string", "add_luminfo_string",
    "set_reconnect_same_port", "set_ut_timeout_value", "ShowPrompt", "setmemdumptype",
    "enable_check_unexpected_output_msg", "check_unexpected_output_msg", "get_unexpected_output_msg_error",
    "set_test_module", "savepslogtxt", "saveluminfotxt", "waitcancelblockwaitingready", "readgv", "writegv",
    "readrealvar", "readmem", "writemem", "dbreset", "dbdelete", "dbread", "dbreadtobuf", "dbwrite", "dbsnapshot",
    "dbexist", "l1v", "ul1v", "l1validation"};

// A command of a family that is not built yet.
int NotBuilt(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const objv[]) {
    // Clears whatever the interpreter's result holds, because Tcl_AppendResult adds to it and the
    // message should stand alone.
    Tcl_ResetResult(interp);
    // objv[0] is the command word as the script wrote it, so one function can serve any number of
    // names and still report the right one. A call to a command foo without a map entry gives
    // "foo: not built yet". The argument list has no count and ends at a null character pointer,
    // hence the cast on the last argument.
    Tcl_AppendResult(interp, Tcl_GetString(objv[0]), ": not built yet", static_cast<char*>(nullptr));
    // An error rather than an empty success, so that a script which depends on the command stops
    // there, or catches the error, instead of going on as if the work had been done.
    return TCL_ERROR;
}

// Looks up by exact name, so the order of the entries has no effect on registration; they are
// grouped by the family that implements them only to help the reader. All the functions share the
// Tcl_ObjCmdProc signature, which lets one map hold them. Were a name entered twice, the map would
// keep the first entry and drop the second without a word, so check for an existing entry before
// adding one.
const std::map<std::string, Tcl_ObjCmdProc*>& BuiltCommands() {
    // Built on the first call and kept until the program ends, so the reference returned below
    // stays valid for callers. The language makes this first initialisation safe even when two
    // threads get here together.
    static const std::map<std::string, Tcl_ObjCmdProc*> built = {
        {"ctest", ScriptCommands::Ctest},
        {"lumbrix_dummy", ScriptCommands::LumbrixDummy},
        {"after", ScriptCommands::After},
        {"source", ScriptCommands::Source},
        {"vwait", ScriptCommands::Vwait},
        {"dir", ScriptCommands::Dir},
        {"forkp", ScriptCommands::Forkp},
        {"gettclfilename", ScriptCommands::GetTclFileName},
        {"ShowPrompt", ScriptCommands::ShowPrompt},
        {"set_msc_error_output", MscErrorCommands::SetMscErrorOutput},
        {"msc_error_output", MscErrorCommands::MscErrorOutputCmd},
        // Requests to the main frame.
        {"conn", MainFrameRequests::Conn},
        {"disconn", MainFrameRequests::Disconn},
        {"offlineconn", MainFrameRequests::OfflineConn},
        {"gdi_snapshot", MainFrameRequests::GdiSnapshot},
        {"screen_capture", MainFrameRequests::ScreenCapture},
        {"setdefaultfilter", MainFrameRequests::SetDefaultFilter},
        {"setvisiblefilter", MainFrameRequests::SetVisibleFilter},
        {"logtofile", MainFrameRequests::LogToFile},
        {"clear", MainFrameRequests::Clear},
        {"cls", MainFrameRequests::Cls},
        {"savetcltxt", MainFrameRequests::SaveTclTxt},
        {"stopdump", MainFrameRequests::StopDump},
        {"setautodump", MainFrameRequests::SetAutoDump},
        {"setmemdumptype", MainFrameRequests::SetMemDumpType},
        {"qwarning", MainFrameRequests::QWarning},
        {"get_luminfo_string", MainFrameRequests::GetLumInfoString},
        {"get_pslog_string", MainFrameRequests::GetPsLogString},
        {"add_luminfo_string", MainFrameRequests::AddLumInfoString},
        {"savepslogtxt", MainFrameRequests::SavePsLogTxt},
        {"saveluminfotxt", MainFrameRequests::SaveLumInfoTxt},
        {"l1validation", MainFrameRequests::L1Validation},
        {"search_systrace_string", MainFrameRequests::SearchSysTraceString},
        {"search_luminfo_string", MainFrameRequests::SearchLumInfoString},
        {"search_pslog_string", MainFrameRequests::SearchPsLogString},
        {"set_reconnect_same_port", MainFrameRequests::SetReconnectSamePort},
        {"msc_error", MainFrameRequests::MscError},
        // Target control.
        {"resetm", TargetControl::Resetm},
        {"rebootm", TargetControl::Rebootm},
        {"force_assert_target", TargetControl::ForceAssertTarget},
        {"start_RAZE", TargetControl::StartRaze},
        {"stop_RAZE", TargetControl::StopRaze},
        {"send_atcommand", TargetControl::SendAtCommand},
        {"isdumping", TargetControl::IsDumping},
        {"isdumperr", TargetControl::IsDumpErr},
        {"qassert", TargetControl::QAssert},
        {"qassertfilename", TargetControl::QAssertFileName},
        {"set_ut_timeout_value", TargetControl::SetUtTimeoutValue},
        {"assert_resetm", TargetControl::AssertResetm},
        // Message instances.
        {"cinst", InstanceCommands::Cinst},
        {"displaymsg", InstanceCommands::DisplayMsg},
        {"deletemsg", InstanceCommands::DeleteMsg},
        {"checkmsg", InstanceCommands::CheckMsg},
        {"deleteall", InstanceCommands::DeleteAll},
        {"deleteallwaitmsg", InstanceCommands::DeleteAllWaitMsg},
        {"comp_inst", InstanceCommands::CompInst},
        {"get_symbol_value", InstanceCommands::GetSymbolValue},
        {"bytestream_to_text", InstanceCommands::BytestreamToText},
        {"getfldvalue", InstanceCommands::GetFldValue},
        {"setfldvalue", InstanceCommands::SetFldValue},
        {"setfldstring", InstanceCommands::SetFldString},
        {"getfldvalfromstream_local", InstanceCommands::GetFldValFromStreamLocal},
        {"getfldvalfromstream_peer", InstanceCommands::GetFldValFromStreamPeer},
        {"getfldvalfrominst_peer", InstanceCommands::GetFldValFromInstPeer},
        {"getfldvalfromdbreadbuf", InstanceCommands::GetFldValFromDbReadBuf},
        {"getfldvalfrominst_local", InstanceCommands::GetFldValFromInstLocal},
        {"getfldvalfrominst_r8peersegbuf", InstanceCommands::GetFldValFromInstR8PeerSegBuf},
        {"getframenum", InstanceCommands::GetFrameNum},
        {"injectmsg", InstanceCommands::InjectMsgCmd},
        {"displaymsghex", InstanceCommands::DisplayMsgHex},
        {"displaymsg_packstream", InstanceCommands::DisplayMsgPackStream},
        {"set_ilm_peer_header_data", InstanceCommands::SetIlmPeerHeaderData},
        {"set_ilm_peer_tail_data", InstanceCommands::SetIlmPeerTailData},
        {"getfldvalfromstream_r8peersegbuf", InstanceCommands::GetFldValFromStreamR8PeerSegBuf},
        {"wait", WaitCommands::Wait},
        {"bwait", WaitCommands::Bwait},
        {"dwait", WaitCommands::Dwait},
        {"cwait", WaitCommands::Cwait},
        {"xwait", WaitCommands::Xwait},
        {"killbwait", WaitCommands::KillBwait},
        {"killdwait", WaitCommands::KillDwait},
        {"killcwait", WaitCommands::KillCwait},
        {"killxwait", WaitCommands::KillXwait},
        {"cancelblockwaiting", WaitCommands::CancelBlockWaiting},
        {"killallwait", WaitCommands::KillAllWait},
        {"waitcancelblockwaitingready", WaitCommands::WaitCancelBlockWaitingReady},
        {"gpsinfo", WaitCommands::GpsInfo},
        {"enable_check_unexpected_output_msg", WaitCommands::EnableCheckUnexpectedOutputMsg},
        {"check_unexpected_output_msg", WaitCommands::CheckUnexpectedOutputMsg},
        {"get_unexpected_output_msg_error", WaitCommands::GetUnexpectedOutputMsgError},
        {"set_test_module", WaitCommands::SetTestModule},
        // Filters, memory, variables, the user database, files, layer-1
        // validation and the control-buffer monitor.
        {"logon", TraceFilterCommands::Logon},
        {"logoff", TraceFilterCommands::Logoff},
        {"logonall", TraceFilterCommands::LogonAll},
        {"logoffall", TraceFilterCommands::LogoffAll},
        {"enabletrace", TraceFilterCommands::EnableTrace},
        {"disabletrace", TraceFilterCommands::DisableTrace},
        {"enabletraceall", TraceFilterCommands::EnableTraceAll},
        {"disabletraceall", TraceFilterCommands::DisableTraceAll},
        {"enablel1trace", TraceFilterCommands::EnableL1Trace},
        {"disablel1trace", TraceFilterCommands::DisableL1Trace},
        {"enablel1traceall", TraceFilterCommands::EnableL1TraceAll},
        {"disablel1traceall", TraceFilterCommands::DisableL1TraceAll},
        {"enableselectedl1trace", TraceFilterCommands::EnableSelectedL1Trace},
        {"disableselectedl1trace", TraceFilterCommands::DisableSelectedL1Trace},
        {"trapon", TraceFilterCommands::TrapOn},
        {"trapoff", TraceFilterCommands::TrapOff},
        {"traponall", TraceFilterCommands::TrapOnAll},
        {"trapoffall", TraceFilterCommands::TrapOffAll},
        {"trapmsg", TraceFilterCommands::TrapMsg},
        {"send_pcommand", TraceFilterCommands::SendPCommand},
        {"readmem", MemoryCommands::ReadMem},
        {"writemem", MemoryCommands::WriteMem},
        {"readgv", MemoryCommands::ReadGv},
        {"writegv", MemoryCommands::WriteGv},
        {"readrealvar", MemoryCommands::ReadRealVar},
        {"dbreset", MemoryCommands::DbReset},
        {"dbdelete", MemoryCommands::DbDelete},
        {"dbread", MemoryCommands::DbRead},
        {"dbreadtobuf", MemoryCommands::DbReadToBuf},
        {"dbwrite", MemoryCommands::DbWrite},
        {"dbsnapshot", MemoryCommands::DbSnapshot},
        {"dbexist", MemoryCommands::DbExist},
        {"downloadfile", MemoryCommands::DownloadFile},
        {"uploadfile", MemoryCommands::UploadFile},
        {"l1v", L1vCommands::L1v},
        {"ul1v", L1vCommands::Ul1v},
        {"convert_mmi_scr_id", L1vCommands::ConvertMmiScrId},
        {"qctrlbufinfo", BufMonitorCommands::QCtrlBufInfo},
        {"qflcctrlbufinfo", BufMonitorCommands::QFlcCtrlBufInfo},
        {"cmpctrlbufinfofile", BufMonitorCommands::CmpCtrlBufInfoFile},
        {"is_ccbu_result_same", BufMonitorCommands::IsCcbuResultSame},
    };
    return built;
}
} // namespace

// Hands out the list as strings, separate from the functions, so that code which only needs to
// know the names does not have to touch an interpreter or the map.
const std::vector<std::string>& TclCommandNames() {
    // Copied from the array once, in the same order. Later calls return the same vector, so
    // references and iterators into it stay good.
    static const std::vector<std::string> names(std::begin(kNames), std::end(kNames));
    return names;
}

// Call this on each new interpreter before any script runs on it. It can be repeated for another
// interpreter, since the tables do not change and the commands belong to the interpreter they are
// created on.
void RegisterTclCommands(Tcl_Interp* interp) {
    // Counters left from the previous interpreter must not carry over to the new one. Without a
    // current Tcl thread there is nothing to reset, and the commands are registered all the same.
    if (TclThread* thread = TclThread::Current())
        thread->ResetCommandCounters();
    const auto& built = BuiltCommands();
    // Walks the name list and not the map, which would give alphabetical order and leave out the
    // names that have no function yet.
    for (const std::string& name : TclCommandNames()) {
        const auto it = built.find(name);
        // Creating a command under a name that exists replaces the old one. That is how after,
        // source and vwait take the place of Tcl's own, so the original of any command that is
        // still needed must have been given another name before this runs. The two null arguments
        // mean that the functions get no client data, and have to find their thread and state by
        // themselves, and that nothing needs cleaning up when a command is deleted.
        Tcl_CreateObjCommand(interp, name.c_str(), it != built.end() ? it->second : NotBuilt, nullptr, nullptr);
    }
}
