#pragma once
// The relay service (the outside program that lends the target link) as
// tests play it in a forked child (testing/PeerProcess.h). It listens on the
// command pipe (a SOCK_SEQPACKET local socket "KvnMailrunCmdPipe" in the
// runtime folder), answers the command protocol, creates the DCC pipes
// (SOCK_STREAM sockets named after the pipe) and the block-ring shared
// memory it is asked for, and feeds queued records into the ring once the
// client switches a trace channel on.
//
// Report lines:
//   "ready"                         listening
//   "cmd <i> <command>"             a command on command connection i (0 first)
//   "fed <name> <n> session <k>"    the script's n records written into ring <name>, k-th feed
//   "unsolicited <i>"               "+session_start$" sent on connection i
//   "received <pipe>"               the first bytes of a DCC connection arrived
//   "dcc <pipe> <hex>"              all bytes one DCC connection carried, at its end
//   "end"                           every command connection closed again
// Line feeds inside a command are reported as "\n".
#include <map>
#include <string>
#include <vector>

#include "PeerProcess.h"

struct RelayServiceScript {
    // "Set Mailrun Query=session" answers this (after `queryPrefix`, e.g. an
    // unsolicited message inside the reply).
    std::string session = "SESSION_START";
    std::string queryPrefix;
    // Answers of "Enum DCChannel" / "Enum TraceChannel" by description; an
    // unknown description gets "ERROR".
    std::map<std::string, std::string> dccChannels{{"DCC_ARM11_0", "11"}, {"DCC_FCORE4_0", "12"}};
    std::map<std::string, std::string> traceChannels{{"TRACE_LMU_MDARM", "3"}, {"TRACE_LMU_FCORE4", "5"}};
    // The DCC configuration block's magic in target memory.
    unsigned long dccMagic = 609524412;
    // "connect" answers "SSIBERR_ALREADY_CONNECTED" (without "OK").
    bool alreadyConnected = false;
    // The first n "CreateLosslessSharedMemory" fail; the next m succeed
    // without making the ring (so the client cannot open it).
    int failSharedMemory = 0;
    int fakeSharedMemory = 0;
    // Queued records (header and payload) written into the ring at every
    // switch-on of a session's first trace channel.
    std::vector<std::string> records;
    // After the feed of sessions 1..n, "+session_start$" goes out on the
    // connection that asked for unsolicited messages, after `garbage`.
    int sessionStarts = 0;
    std::string garbage;
    // The "+session_start$" waits until a DCC pipe of the session carried bytes.
    bool sessionStartAfterDcc = false;
    // From this feed count on, "Enum TraceChannel" fails (0: never).
    int refuseTraceAfter = 0;
    // false: the DCC bytes are read and dropped, never reported (for more
    // bytes than the report pipe holds while the client waits for a reply).
    bool keepDccBytes = true;
};
int RunRelayServicePeer(PeerReport& report, const RelayServiceScript& script);

// The commands a peer report holds, in order, without the connection index
// (only those of one connection when connection >= 0).
std::vector<std::string> RelayPeerCommands(const std::string& report, int connection = -1);
// All bytes the report shows for a DCC pipe, joined in order.
std::string RelayPeerDccBytes(const std::string& report, const std::string& pipe);
// A queued record: u16 payload length, queue id, kind, payload.
std::string QueuedRecord(int queue, int kind, const std::string& payload);
