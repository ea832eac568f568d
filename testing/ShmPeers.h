#pragma once
// The outside programs at the other end of the shared-memory links, as tests
// play them in a forked child (testing/PeerProcess.h): the PC simulator and
// the test tool on the mailbox links, the ADB relay on the block rings. Each
// takes the other side of the names, layouts and handshakes that this system
// expects of it. Every peer body returns 0 when its script went as planned and
// reports what it saw, one line per event:
//   "ready"                       its own objects exist
//   "msg <length> <digest>"       a mailbox message it took
//   "total <bytes> <digest>"      all message bytes it took, at its end
//   "sent <i>" / "unsent <i>"     the i-th scripted message was taken / not taken
//   "cmd <length> <digest>"       a command frame it took from the command ring
//   "block <length> <digest>"     a block it took from a ring
//   "streamed <bytes>"            the bytes it streamed until the client let go
// Digests are PeerDigest of the bytes.
#include <string>
#include <vector>

#include "PeerProcess.h"

// --- mailbox peers ---

struct MailboxPeerNames {
    std::string reads;  // the mailbox this system writes
    std::string writes; // the mailbox this system reads
};
// A simulator instance: the first ("KVN_Simulator_1") uses the bare names,
// every other one appends its window name.
MailboxPeerNames SimulatorPeerNames(const std::string& instance);
// The test tool at the end of the main link "KIVA_LUMBRIX".
MailboxPeerNames KivaPeerNames();
// The test tool at the end of a serial module's mirror "LUMBRIX_KIVA".
MailboxPeerNames KivaMirrorPeerNames();

struct MailboxPeerScript {
    std::vector<std::string> send; // written first, one message each
    int receive = 0;               // messages read after that
    size_t receiveBytes = 0;       // then messages until this many bytes came in all
    bool echo = false;             // every message read is written back, prefixed
    std::string echoPrefix;
    int writeTimeoutMs = 5000;
};
int RunMailboxPeer(PeerReport& report, const MailboxPeerNames& names, const MailboxPeerScript& script);

// --- block-ring peers ---

// Server of a ring: creates it, reports "ready", writes every chunk as one
// block (waiting on the space event while the ring is full), then stays until
// the client has let go or waitForClientMs passed.
int RunBlockRingServerPeer(PeerReport& report, const std::string& base, int blockSize, int blockCount,
                           const std::vector<std::string>& chunks, int waitForClientMs = 5000);
// Client of a ring: opens it (retrying until the server made it), reports
// "ready", takes count blocks and reports each.
int RunBlockRingClientPeer(PeerReport& report, const std::string& base, int blockSize, int blockCount,
                           int count);

// The ADB relay for one name suffix.
struct RelayPeerScript {
    std::string suffix;
    std::vector<std::string> trace; // sent on the trace ring once the command ring is open
    int commands = 0;               // command frames read (a frame ends with a block below 100 bytes)
    bool echo = false;              // every command frame goes back on the trace ring
    bool stream = false;            // then counting bytes (i mod 251) until this system's client lets go
};
int RunRelayPeer(PeerReport& report, const RelayPeerScript& script);

// The counting bytes a streaming relay sends, from the stream's start.
std::string RelayStreamBytes(size_t count);
