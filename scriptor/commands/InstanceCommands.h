#pragma once
// The instance commands of the script console: build message instances from
// value texts (cinst), show, check, compare and delete them, and read and
// set their fields by path. They work on the message-instance store of the
// library with the databases handed over to Scriptor and the value parser of
// the Tcl thread. Tcl thread only.
#include <tcl.h>

#include <cstdint>
#include <string>

namespace InstanceCommands {
// Fills a peer header or tail area (length bytes; null: none) from raw-data
// text such as "0x01, 0x2": 0, or 1 with the error text in out.
int ParsePeerRawData(const std::string& raw, uint8_t* area, int32_t length, const std::string& instName, bool header,
                     std::string& out);
int SetIlmPeerHeaderData(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int SetIlmPeerTailData(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int Cinst(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int DisplayMsg(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int DeleteMsg(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int CheckMsg(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int DeleteAll(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int DeleteAllWaitMsg(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int CompInst(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int GetSymbolValue(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int BytestreamToText(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int GetFldValue(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int SetFldValue(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int SetFldString(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int GetFldValFromStreamLocal(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int GetFldValFromStreamPeer(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int GetFldValFromInstPeer(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int GetFldValFromDbReadBuf(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int GetFldValFromInstLocal(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int GetFldValFromInstR8PeerSegBuf(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int InjectMsgCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int DisplayMsgHex(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int DisplayMsgPackStream(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int GetFldValFromStreamR8PeerSegBuf(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int GetFrameNum(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
} // namespace InstanceCommands
