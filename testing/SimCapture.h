#pragma once
// The host side of a capture from the simulated target: an engine holding
// the target database, connected through the serial transport (connection
// type 0) to the target's port, with thread-safe receivers that keep what the
// decoders deliver and can be waited on.
//
//   SimCaptureHost host;
//   host.LoadDatabase(LUMBRIX_SAMPLE_DB, &error);
//   host.Connect(target.SlavePath());               // optional raw dump path
//   host.engine.SetPrimModFilter(false, &out);      // first command: the stream starts
//   host.records.WaitFor([&](const CaptureCounts& c) { return c.l1 >= n; }, 60000);
//   host.Disconnect();
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "DecodedRecordReceivers.h"
#include "DecodedRecords.h"
#include "LumbrixTran.h"

struct CaptureCounts {
    uint64_t l1 = 0;         // L1 records
    uint64_t l1Lost = 0;     // L1 loss records (type 2)
    uint64_t primitives = 0; // PS primitives
    uint64_t psLosses = 0;   // PS loss indicators
    uint64_t psErrors = 0;   // PS error texts (frames the splitter or the decoder refused)
    // The splitter's notices that the ring was full: the transport waited for
    // room (the port held the target back), nothing was dropped.
    uint64_t bufferFull = 0;
    uint64_t psOther = 0; // other PS records
    uint64_t sys = 0;
    uint64_t info = 0;
};

// Keeps every record (or, with keep false, counts only); every call may come
// from a splitter thread. The counts are atomic: a record kept is in its list
// before it is counted, so a wait for a count sees the records behind it.
class CaptureRecorder : public L1RecordReceiver,
                        public SysRecordReceiver,
                        public PsRecordReceiver,
                        public InfoTextReceiver {
public:
    explicit CaptureRecorder(bool keep = true) : keep_(keep) {}
    void OnL1Record(const L1_Trace& record) override;
    void OnSysRecord(const SYS_Trace& record) override;
    void OnPsRecord(const PS_Trc_Prim& record) override;
    void OnInfoText(const InfoText& record) override;

    CaptureCounts Counts() const;
    // Waits until done(counts) holds; false after timeoutMs.
    bool WaitFor(const std::function<bool(const CaptureCounts&)>& done, int64_t timeoutMs);
    std::vector<L1_Trace> L1() const;
    std::vector<PS_Trc_Prim> Ps() const;
    std::vector<SYS_Trace> Sys() const;
    std::vector<InfoText> Info() const;
    void Clear();

private:
    struct AtomicCounts {
        std::atomic<uint64_t> l1{0}, l1Lost{0}, primitives{0}, psLosses{0}, psErrors{0}, bufferFull{0},
            psOther{0}, sys{0}, info{0};
    };
    static void Add(std::atomic<uint64_t>& n) { n.fetch_add(1, std::memory_order_release); }

    const bool keep_;
    mutable std::mutex lock_; // the lists
    AtomicCounts counts_;
    std::vector<L1_Trace> l1_;
    std::vector<PS_Trc_Prim> ps_;
    std::vector<SYS_Trace> sys_;
    std::vector<InfoText> info_;
};

// The simulated target program in a child process: started with its
// arguments, its port read from the first line of its output; Stop ends it
// with SIGTERM and waits (killed when it does not end within 10 s). The child
// also gets SIGTERM when the thread that started it ends (the process killed
// among others), so a dead capture leaves no target behind.
class SimTargetChild {
public:
    SimTargetChild() = default;
    ~SimTargetChild() { Stop(); }
    SimTargetChild(const SimTargetChild&) = delete;
    SimTargetChild& operator=(const SimTargetChild&) = delete;
    // False (reason in error) when the program cannot start or prints no
    // port within timeoutMs. errPath (when given) receives its standard error.
    bool Start(const std::string& program, const std::vector<std::string>& arguments, int timeoutMs,
               std::string* error = nullptr, const std::string& errPath = {});
    const std::string& Port() const { return port_; }
    // The exit code, -1 when it had to be killed or none ran.
    int Stop();

private:
    int pid_ = -1;
    int out_ = -1;
    std::string port_;
};

class SimCaptureHost {
public:
    explicit SimCaptureHost(bool keepRecords = true) : records(keepRecords), reads(keepRecords) {}
    ~SimCaptureHost() { Disconnect(); }

    // Loads a database file (the sample target database) into the engine.
    bool LoadDatabase(const std::string& path, std::string* error = nullptr);
    // Connects to the port (a tty path) at 921,600 baud; with dumpPath the
    // received stream is also recorded there as a raw dump (and still
    // decoded). The engine's result (2 connected).
    int Connect(const std::string& device, const std::string& dumpPath = "");
    void Disconnect();
    bool Connected() const { return connected_; }

    LumbrixTran engine;
    CaptureRecorder records; // L1, PS, system records and information texts
    CaptureRecorder reads;   // records of memory and variable reads

private:
    bool connected_ = false;
};

// A capture of `frames` frames of a simulated target over the database file,
// recorded by the link's raw output into dumpPath (a dump file as "&Open Dump
// File..." reads it), each wait at most boundMs; false with the reason in
// error.
bool RecordSimTargetDump(const std::string& database, const std::string& dumpPath, uint64_t frames, int64_t boundMs,
                         std::string& error);
