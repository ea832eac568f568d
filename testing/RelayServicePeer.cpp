/*
 * Plays the relay service in one thread around a poll loop and turns its report text back into
 * commands and bytes for tests. Run accepts command connections and passes each readable one to
 * Serve, where Answer picks the reply and updates the pipe and ring tables; DCC pipes go through
 * ServePipe. Switching a trace channel on makes Feed copy the script's records into the ring
 * created last, and StartSessionWhenDue then sends the session start once its conditions hold. The
 * client has to create the ring before that switch-on, or nothing is fed.
 */
#include "RelayServicePeer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "MailrunInterface.h"
#include "NamedEvent.h"
#include "SharedMemoryChannel.h"
#include "Time.h"

namespace {

// Returns a listening socket at the pipe's path, or -1 on failure. A socket file left at that path
// is removed first, because bind fails while the path exists.
int Listen(const std::string& name, int type) {
    const std::string path = MailrunPipePath(name);
    if (path.empty())
        return -1;
    ::unlink(path.c_str());
    const int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, path.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Keeps a command on one report line. RelayPeerCommands splits the report at line feeds and
// returns the text still in this escaped form.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The byte is read as unsigned so that both halves index 0 to 15: 0xAF gives the digits A and
    // F.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool StartsWith(const std::string& s, const char* prefix) {
    // With start position 0, rfind can match only at the very beginning, so the rest of the string
    // is not searched.
    return s.rfind(prefix, 0) == 0;
}

// The word after "name=" in a command ("" when absent).
std::string Word(const std::string& command, size_t index) {
    std::istringstream in(command);
    std::string w;
    for (size_t i = 0; i <= index; ++i)
        if (!(in >> w))
            return {};
    return w;
}

// A ring whose emptiness the service can see (the client has taken every block).
class ServiceRing : public SharedMemoryServer {
public:
    bool Drained() const { return LoadReadIndex() == LoadWriteIndex(); }
};

// One pipe waits on its listener while connection is -1 and reads from the connection otherwise.
// bytes gathers what the current connection carried until Flush reports it.
struct DccPipe {
    int listener = -1;
    int connection = -1;
    std::string bytes;
    bool received = false; // "received" was reported for this connection
};

// Keeps references to the report and the script, so both must outlive it.
class RelayService {
public:
    RelayService(PeerReport& report, const RelayServiceScript& script) : report_(report), script_(script) {}
    // Pipes the client left open are reported here, so "dcc" lines can still follow the "end" line
    // that Run wrote.
    ~RelayService() {
        for (auto& [name, pipe] : pipes_)
            ClosePipe(name, pipe);
        for (int fd : connections_)
            if (fd >= 0)
                ::close(fd);
        if (listener_ >= 0)
            ::close(listener_);
    }

    // Returns 0 once the clients have gone, 3 when the command pipe cannot be opened and 4 when
    // poll fails.
    int Run() {
        listener_ = Listen(kMailrunCommandPipe, SOCK_SEQPACKET);
        if (listener_ < 0) {
            report_.Line("peer: cannot listen");
            return 3;
        }
        report_.Line("ready");
        bool seen = false;
        for (;;) {
            std::vector<pollfd> fds;
            // A connection accepted in this round has no pollfd yet, so only the first polled
            // entries of connections_ may be matched with fds.
            const size_t polled = connections_.size();
            fds.push_back({listener_, POLLIN, 0});
            // poll skips a negative descriptor and clears its revents, so a closed connection can
            // keep its place and the positions after it stay right.
            for (int fd : connections_)
                fds.push_back({fd, fd >= 0 ? short(POLLIN) : short(0), 0});
            std::vector<std::string> pipeNames;
            for (auto& [name, pipe] : pipes_) {
                // Only one descriptor per pipe is watched: while a connection is open, a further
                // client waits in the listener's backlog.
                fds.push_back({pipe.connection >= 0 ? pipe.connection : pipe.listener, POLLIN, 0});
                pipeNames.push_back(name);
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                return 4;
            }
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    connections_.push_back(fd);
                    seen = true;
                }
            }
            for (size_t i = 0; i < polled; ++i) {
                if (fds[1 + i].revents && connections_[i] >= 0)
                    Serve(i);
            }
            // With two command connections, fds[0] is the listener, fds[1] and fds[2] are the
            // connections, and the pipes start at 3.
            const size_t base = 1 + polled;
            for (size_t k = 0; k < pipeNames.size() && base + k < fds.size(); ++k) {
                if (fds[base + k].revents)
                    ServePipe(pipeNames[k]);
            }
            bool open = false;
            for (int fd : connections_)
                open = open || fd >= 0;
            // Without seen the loop would end before the first client had connected.
            if (seen && !open) {
                report_.Line("end");
                return 0;
            }
        }
    }

private:
    void Serve(size_t index) {
        char buffer[2048];
        const ssize_t n = ::recv(connections_[index], buffer, sizeof buffer, 0);
        if (n <= 0) {
            ::close(connections_[index]);
            // The slot is kept rather than erased, because its index is the connection's number in
            // the report and in listenerConnection_.
            connections_[index] = -1;
            return;
        }
        // A SOCK_SEQPACKET socket keeps message boundaries, so one recv yields one whole command
        // of up to 2048 bytes.
        const std::string command(buffer, static_cast<size_t>(n));
        report_.Line("cmd " + std::to_string(index) + " " + Escaped(command));
        const std::string reply = Answer(index, command);
        ::send(connections_[index], reply.data(), reply.size(), MSG_NOSIGNAL);
        // This runs after the reply is sent, so the client gets its answer before a session start
        // that the same command set off.
        StartSessionWhenDue();
    }

    // received is cleared when a connection ends, so a pipe counts only while the connection that
    // carried the bytes is open.
    bool DccReceived() const {
        for (const auto& [name, pipe] : pipes_)
            if (pipe.received)
                return true;
        return false;
    }

    // Called after each command and each arrival of DCC bytes, since either may meet the last open
    // condition. The pending flag limits it to one start per created ring, and sessionStarts
    // limits the total.
    void StartSessionWhenDue() {
        if (fedThisSession_ && listenerConnection_ >= 0 && sessionStartsSent_ < script_.sessionStarts &&
            !sessionStartPending_ && (!script_.sessionStartAfterDcc || DccReceived())) {
            sessionStartPending_ = true;
            ++sessionStartsSent_;
            // The session ends only after the client took its records.
            const auto ring = rings_.find(ringName_);
            const uint64_t deadline = GetTickCount64() + 10000;
            // The service answers nothing during this wait. After ten seconds the message goes out
            // even if the ring still holds records; with no ring there is no wait.
            while (ring != rings_.end() && !ring->second->Drained() && GetTickCount64() < deadline)
                SleepMs(2);
            // The garbage and the marker travel in one message, so the marker does not stand at
            // its start when garbage is set.
            const std::string message = script_.garbage + "+session_start$";
            ::send(connections_[listenerConnection_], message.data(), message.size(), MSG_NOSIGNAL);
            report_.Line("unsolicited " + std::to_string(listenerConnection_));
        }
    }

    // Gives the reply to one command; the first matching form wins and an unknown command gets
    // "ERROR". State changes are made before the reply is sent, so a client that reads "OK" for a
    // new pipe can connect at once.
    std::string Answer(size_t index, const std::string& c) {
        if (c == "Set Mailrun Query=session")
            return script_.queryPrefix + script_.session + "OK";
        if (c == "Set Mailrun UnsolicitedMsgLevel=All") {
            listenerConnection_ = static_cast<int>(index);
            return "OK";
        }
        if (StartsWith(c, "Enum DCChannel description=") || StartsWith(c, "Enum TraceChannel description=")) {
            const std::string description = c.substr(c.find('=') + 1);
            const bool trace = StartsWith(c, "Enum TraceChannel");
            // With refuseTraceAfter at 2, trace queries are answered by the table until the second
            // feed is done and refused from then on.
            if (trace && script_.refuseTraceAfter > 0 && sessions_ >= script_.refuseTraceAfter)
                return "ERROR";
            const auto& table = trace ? script_.traceChannels : script_.dccChannels;
            const auto it = table.find(description);
            return it == table.end() ? "ERROR" : it->second + "\nOK";
        }
        // "get " has 4 characters and " DccConfigAddr" has 14, so a length above 18 demands at
        // least one character between them.
        if (StartsWith(c, "get ") && c.size() > 18 && c.compare(c.size() - 14, 14, " DccConfigAddr") == 0)
            return "0x80001000\nOK";
        // The replies lead from one command to the next: the address given above is read here and
        // yields 4096, the two reads below are at 4096 + 12 and 4096 + 16, and the 77 from the
        // last one must return as the connect parameter.
        if (c == "ReadTargetMemory sib1 address=0x80001000 accesstype=2161836034")
            return "4096OK";
        if (c == "ReadTargetMemory sib1 address=4108")
            return std::to_string(script_.dccMagic) + "OK";
        if (c == "ReadTargetMemory sib1 address=4112")
            return "77OK";
        if (StartsWith(c, "connect ") && c.find(" param=77") != std::string::npos)
            return script_.alreadyConnected ? "SSIBERR_ALREADY_CONNECTED" : "OK";
        if (StartsWith(c, "disconnect "))
            return "OK";
        if (StartsWith(c, "Close ")) {
            const std::string name = Word(c, 1);
            auto pipe = pipes_.find(name);
            if (pipe != pipes_.end()) {
                ClosePipe(name, pipe->second);
                pipes_.erase(pipe);
            }
            // Pipes and rings share the Close command, so the name is looked up in both tables.
            // Only closing a ring ends the fed state; closing an unknown name is still answered
            // with "OK".
            if (rings_.erase(name))
                fedThisSession_ = false;
            return "OK";
        }
        if (StartsWith(c, "CreatePipe ")) {
            const std::string name = Word(c, 1);
            DccPipe pipe;
            pipe.listener = Listen(name, SOCK_STREAM);
            if (pipe.listener < 0)
                return "ERROR";
            pipes_[name] = pipe;
            return "OK";
        }
        if (StartsWith(c, "CreateLosslessSharedMemory ")) {
            // With failSharedMemory and fakeSharedMemory both 1, the first call fails, the second
            // raises the counter to 2 and gets "OK" without a ring, and the third makes a real
            // one.
            if (createCalls_++ < script_.failSharedMemory)
                return "ERROR";
            if (createCalls_ <= script_.failSharedMemory + script_.fakeSharedMemory)
                return "OK";
            const std::string name = Word(c, 1);
            // atoi stops at the first character that is not a digit, so "BlockSize=300
            // QueueLen=50" gives 300 here. The command has to carry both keys.
            const int blockSize = std::atoi(c.substr(c.find("BlockSize=") + 10).c_str());
            const int count = std::atoi(c.substr(c.find("QueueLen=") + 9).c_str());
            auto ring = std::make_unique<ServiceRing>();
            try {
                ring->Create(name, blockSize, count);
            } catch (const SharedMemoryError& e) {
                report_.Line(std::string("peer: ") + e.what());
                return "ERROR";
            }
            rings_[name] = std::move(ring);
            // The newest ring becomes the one that is fed, and clearing both flags lets a new
            // session be fed and started.
            ringName_ = name;
            fedThisSession_ = false;
            sessionStartPending_ = false;
            return "OK";
        }
        if (c == "tcc_tracereader_internal sib1 mode=1 attribute=0")
            return "OK";
        if (StartsWith(c, "Set ") && c.size() > 23 &&
            c.compare(c.size() - 19, 19, " loggingmode=online") == 0) {
            // Further trace channels switched on in the same session get "OK" without feeding the
            // records again.
            if (!fedThisSession_)
                Feed();
            return "OK";
        }
        return "ERROR";
    }

    // Writes one record per block. When no ring exists, as after a faked creation, it returns
    // without a report line and leaves the session unfed, so a later switch-on tries again.
    void Feed() {
        auto it = rings_.find(ringName_);
        if (it == rings_.end())
            return;
        ServiceRing& ring = *it->second;
        size_t fed = 0;
        for (const std::string& record : script_.records) {
            SharedMemoryBlock* block = nullptr;
            // Each record gets its own ten seconds for the client to free a block.
            const uint64_t deadline = GetTickCount64() + 10000;
            while (!(block = ring.AcquireBlock()) && GetTickCount64() < deadline)
                SleepMs(2);
            // Feeding ends at the first record that finds no room or exceeds the block size, so
            // the reported count can be below the script's.
            if (!block || record.size() > ring.BlockSize())
                break;
            std::memcpy(block->data, record.data(), record.size());
            block->length = static_cast<uint32_t>(record.size());
            ring.CommitBlock(block);
            ++fed;
        }
        // The session counts as fed even if records were left over. sessions_ grows with each feed
        // and is what refuseTraceAfter is compared with.
        fedThisSession_ = true;
        report_.Line("fed " + ringName_ + " " + std::to_string(fed) + " session " +
                     std::to_string(++sessions_));
    }

    // The first event on an idle pipe is a client connecting; its bytes are read in later rounds.
    void ServePipe(const std::string& name) {
        DccPipe& pipe = pipes_[name];
        if (pipe.connection < 0) {
            pipe.connection = ::accept4(pipe.listener, nullptr, nullptr, SOCK_CLOEXEC);
            return;
        }
        char buffer[4096];
        const ssize_t n = ::recv(pipe.connection, buffer, sizeof buffer, 0);
        if (n > 0) {
            if (!pipe.received)
                report_.Line("received " + name);
            pipe.received = true;
            // The bytes are read in either case, so the client's writes do not stall when the
            // script does not want them kept.
            if (script_.keepDccBytes)
                pipe.bytes.append(buffer, static_cast<size_t>(n));
            StartSessionWhenDue();
            return;
        }
        ::close(pipe.connection);
        // The listener stays open, so the next round polls it again and the client can reconnect
        // to the same pipe.
        pipe.connection = -1;
        pipe.received = false;
        Flush(name, pipe);
    }

    // Reports a connection's bytes as one line and empties the buffer, so the next connection
    // starts afresh. A connection without kept bytes leaves no line.
    void Flush(const std::string& name, DccPipe& pipe) {
        if (!pipe.bytes.empty())
            report_.Line("dcc " + name + " " + Hex(pipe.bytes));
        pipe.bytes.clear();
    }

    void ClosePipe(const std::string& name, DccPipe& pipe) {
        if (pipe.connection >= 0) {
            // What is still in flight belongs to this pipe.
            char buffer[4096];
            ssize_t n;
            // MSG_DONTWAIT ends the loop once nothing is queued; a blocking recv would hang while
            // the client keeps its end open.
            while ((n = ::recv(pipe.connection, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
                if (script_.keepDccBytes)
                    pipe.bytes.append(buffer, static_cast<size_t>(n));
            ::close(pipe.connection);
        }
        Flush(name, pipe);
        if (pipe.listener >= 0)
            ::close(pipe.listener);
        ::unlink(MailrunPipePath(name).c_str());
        // Resetting the descriptors to -1 keeps a later call from closing them a second time.
        pipe = DccPipe();
    }

    PeerReport& report_;
    const RelayServiceScript& script_;
    int listener_ = -1;
    // Indexed by order of acceptance; closed entries hold -1.
    std::vector<int> connections_;
    // Index of the connection that asked for unsolicited messages last, or -1 before that.
    int listenerConnection_ = -1;
    std::map<std::string, DccPipe> pipes_;
    std::map<std::string, std::unique_ptr<ServiceRing>> rings_;
    // Name of the ring created last; it may no longer be in rings_ after a Close.
    std::string ringName_;
    int createCalls_ = 0;
    bool fedThisSession_ = false;
    bool sessionStartPending_ = false;
    int sessionStartsSent_ = 0;
    int sessions_ = 0;
};

} // namespace

int RunRelayServicePeer(PeerReport& report, const RelayServiceScript& script) {
    RelayService service(report, script);
    return service.Run();
}

std::vector<std::string> RelayPeerCommands(const std::string& report, int connection) {
    std::vector<std::string> out;
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        if (!StartsWith(line, "cmd "))
            continue;
        // The index starts at position 4, after "cmd ". In "cmd 12 Close x" the space is found at
        // 6, so the two characters "12" are compared as a whole and connection 1 does not match.
        const size_t space = line.find(' ', 4);
        if (connection >= 0 && line.compare(4, space - 4, std::to_string(connection)) != 0)
            continue;
        out.push_back(space == std::string::npos ? std::string() : line.substr(space + 1));
    }
    return out;
}

std::string RelayPeerDccBytes(const std::string& report, const std::string& pipe) {
    std::string out;
    std::istringstream in(report);
    std::string line;
    // The trailing space keeps a pipe from matching another whose name merely begins with the same
    // letters.
    const std::string prefix = "dcc " + pipe + " ";
    while (std::getline(in, line)) {
        if (!StartsWith(line, prefix.c_str()))
            continue;
        const std::string hex = line.substr(prefix.size());
        // Two digits make one byte, so "0A41" yields the bytes 10 and 65.
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

std::string QueuedRecord(int queue, int kind, const std::string& payload) {
    std::string r;
    // The length goes low byte first: a payload of 300 bytes (0x012C) starts with 2C 01. Only 16
    // bits are stored, so a payload may have at most 65535 bytes.
    r += static_cast<char>(payload.size() & 0xFF);
    r += static_cast<char>((payload.size() >> 8) & 0xFF);
    r += static_cast<char>(queue);
    r += static_cast<char>(kind);
    return r + payload;
}
