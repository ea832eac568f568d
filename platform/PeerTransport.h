#pragma once
// Local peers: how programs of one user find each other's windows by class
// and send them copy-data records (the counterpart of FindWindow and a
// synchronous WM_COPYDATA).
//
// A peer is a listening local (AF_UNIX stream) socket of mode 0600 in a
// folder of this user only, by default the runtime folder (GetRuntimeFolder(),
// mode 0700). Its name is
//   "<class>"          a peer found by its window class alone (the main
//                      window, class "LumbrixClassName"),
//   "<class>@<title>"  a window announced with its title (PeerWindows.h);
//                      the title may be empty ("<class>@").
// A class is not empty and holds neither '@' nor '/'; a title holds no '/'.
// Looking a class up finds either form.
//
// On one connection the sender writes records, each
//   u32 dwData, u32 cbData (little-endian), then cbData payload bytes,
// and waits for the listener's answer, the u32 result of its handler
// (little-endian), before it writes the next. Both ends talk only to a peer
// of their own user (SO_PEERCRED). The listening end is PeerListener.h.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One copy-data record.
struct PeerRecord {
    uint32_t dwData = 0;
    std::vector<uint8_t> data;
};

constexpr size_t kPeerRecordHeaderBytes = 8;
constexpr size_t kPeerAnswerBytes = 4;

// --- names and places ---
bool IsPeerClassName(const std::string& windowClass);
bool IsPeerTitle(const std::string& title);
// "<class>", or "" when the class cannot name a peer.
std::string PeerSocketName(const std::string& windowClass);
// "<class>@<title>", or "" when either part cannot name a peer.
std::string PeerSocketName(const std::string& windowClass, const std::string& title);
// The socket of that name in folder (the runtime folder when empty); "" when
// there is no such folder or the path does not fit a local socket address.
std::string PeerSocketPath(const std::string& socketName, const std::string& folder = std::string());

struct PeerSocket {
    std::string windowClass;
    std::string title; // "" for a class-only peer
    std::string socketPath;
    bool titled = false; // announced as "<class>@<title>"
};
// The peer sockets of the current user in folder (the runtime folder when
// empty), sorted by class, the class-only peer before the titled ones, then
// by title. Files that are not sockets, and sockets of other users, are left out.
std::vector<PeerSocket> ListPeerSockets(const std::string& folder = std::string());
// The socket of a peer of that class: the class-only one when it exists, else
// the first titled one; "" when there is none.
std::string FindPeer(const std::string& windowClass, const std::string& folder = std::string());

// --- same-user check ---
// The effective uid of the process at the other end of a local socket (SO_PEERCRED).
bool PeerSocketUid(int fd, uint32_t* uid);
// True when uid is the effective uid of this process.
bool IsOwnUid(uint32_t uid);

// --- record framing ---
// Appends the record (header and payload) to out.
void AppendPeerRecord(std::vector<uint8_t>* out, uint32_t dwData, const uint8_t* data, size_t size);
// Reads a record header.
void ParsePeerRecordHeader(const uint8_t (&header)[kPeerRecordHeaderBytes], uint32_t* dwData,
                           uint32_t* cbData);
void AppendPeerAnswer(std::vector<uint8_t>* out, uint32_t result);
uint32_t ParsePeerAnswer(const uint8_t (&answer)[kPeerAnswerBytes]);

// --- bounded socket I/O shared by both ends ---
using PeerDeadline = std::chrono::steady_clock::time_point;
enum class PeerIo { kOk, kClosed, kTimedOut, kStopped, kFailed };
// Reads exactly n bytes from fd before the deadline. kClosed when the other end
// closed first (*got tells how many bytes came), kStopped when wakeFd (when
// not -1) became readable.
PeerIo ReadPeerBytes(int fd, void* dst, size_t n, PeerDeadline deadline, int wakeFd = -1,
                     size_t* got = nullptr);
// Writes exactly n bytes to fd before the deadline (never raises SIGPIPE).
PeerIo WritePeerBytes(int fd, const void* src, size_t n, PeerDeadline deadline, int wakeFd = -1);

// --- sending ---
// Sends the records in order on one connection to a peer given by its socket
// path (anything holding a '/') or by its class (FindPeer in the runtime
// folder), and collects the answers. Connecting, writing and waiting for each
// answer all fit within timeoutMs in total. False, with the reason in *error,
// when there is no peer, it is dead, belongs to another user, closes the
// connection or does not answer in time; results then hold the answers that came.
bool SendPeerRecords(const std::string& pathOrClass, const std::vector<PeerRecord>& records, int timeoutMs,
                     std::vector<uint32_t>* results = nullptr, std::string* error = nullptr);
// The same with the uid of the peer read by options.peerUid (tests put a
// stand-in for SO_PEERCRED there).
struct PeerSendOptions {
    std::function<bool(int fd, uint32_t* uid)> peerUid;
};
bool SendPeerRecords(const std::string& pathOrClass, const std::vector<PeerRecord>& records, int timeoutMs,
                     std::vector<uint32_t>* results, std::string* error, const PeerSendOptions& options);
// One record; *result receives the peer's answer.
bool SendPeerRecord(const std::string& pathOrClass, uint32_t dwData, const std::vector<uint8_t>& data,
                    int timeoutMs, uint32_t* result = nullptr, std::string* error = nullptr);
