#pragma once
// The message waits of a Tcl thread: the registered waits (wait, bwait,
// dwait, cwait, xwait, gpsinfo) and their matching against the primitives
// the PS record store takes. A matched primitive becomes an "ilmessage"
// instance named after the wait it satisfied ("waitMsg", "waitMsg<cond>",
// "waitMsg<cond>_d", "waitMsg<cond>_<n>"), and either wakes the blocked wait
// (TclWaitEvent) or queues the wait's handler line for the Tcl thread.
//
// While at least one wait exists the list listens to the PS record store
// of the hand-over: the store's callback only pushes record indices to the
// Tcl thread's queue, the wait thread matches them.
//
// Threads: the Tcl thread registers, kills and awaits; the wait thread
// matches (holding TclWaitLock). Lock order: TclWaitLock, the list's lock,
// the instance store's mutex.
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AEvent.h"
#include "ScriptorLockRanks.h"

class PS_Trc_Prim;
class PS_Trc_PrimDB;
class TclThread;
class TargetTypeDB;

// One registered wait.
struct TclWaitEntry {
    enum Kind : int { kWait = 0, kBwait = 1, kDwait = 2, kCwait = 3, kXwait = 4 };
    static constexpr int kAny = -100;
    static constexpr int kGps = -200;
    int firstCode = 0;
    int secondCode = 0;
    std::string firstText;
    std::string secondText;
    // 0 one condition, 1 "||", 2 "&&", 3 one of them ANY.
    int combination = 0;
    int kind = kWait;
    int id = 0;
    int hitCount = 1;
    std::string handler;
    int sleep = 0;
};

// ParseWaitCondition: the message code of "msgcode == NAME" (the condition
// is reduced to NAME in place); -1 with the text in error when it has no
// code. names: message name -> id.
int ParseWaitCondition(std::string& condition, const TargetTypeDB* db, std::string& error);

class TclWaitList {
public:
    explicit TclWaitList(TclThread& owner) : owner_(owner) {}
    ~TclWaitList() { StopListening(); }
    TclWaitList(const TclWaitList&) = delete;
    TclWaitList& operator=(const TclWaitList&) = delete;

    // AddWaitFromExpression: parses the expression and registers the wait;
    // false with the texts in error (nothing registered).
    bool AddWaitFromExpression(const std::string& expression, int kind, int id, const std::string& handler,
                               int sleep, std::string& error);
    void AddEntry(std::unique_ptr<TclWaitEntry> entry);
    // Matches one record: returns the pause that follows (xwait), 0 without.
    int Match(const PS_Trc_Prim& record, int64_t index);
    bool RemoveWait(int id, int kind);
    void Clear();
    // Removes the store's callback.
    void StopListening();
    size_t Count() const;
    bool Listening() const;

    std::string GpsSentence() const;
    void SetGpsSentence(const std::string& text);
    // Stores the record as an "ilmessage" instance of that name.
    void AddWaitMsgToDB(const std::string& name, const PS_Trc_Prim& record);

    // What the wait thread does with a new record index: fetch it from the
    // store and match it (wait thread, under TclWaitLock).
    void OnRecordIndex(int64_t index);
    // The pause the last matched xwait asks for (taken once; wait thread).
    int TakePause() { return std::exchange(pendingPause_, 0); }

    // TclWaitEvent: set when a wait's message arrived.
    AEvent& WaitEvent() { return waitEvent_; }

    // Unexpected output: primitives of the modules under test that no wait
    // matched, while checking is on.
    void SetCheckUnexpectedOutput(bool on);
    void SetTestModules(std::set<uint32_t> modules);
    std::vector<std::string> UnexpectedOutput();
    void ClearUnexpectedOutput();

private:
    // Done: the entry is finished with.
    bool OnMatched(TclWaitEntry& entry, const PS_Trc_Prim& record, const std::string& condition, int64_t index);

    TclThread& owner_;
    mutable RankedMutex<std::mutex> mutex_{kWaitListLockRank, "wait list"};
    std::vector<std::unique_ptr<TclWaitEntry>> entries_;
    bool listening_ = false;
    int callbackId_ = 0;
    PS_Trc_PrimDB* listenedStore_ = nullptr;
    int waitOrderCounter_ = 1;
    mutable std::mutex gpsMutex_;
    std::string gpsSentence_;
    std::vector<std::string> unexpected_;
    bool checkUnexpectedOutput_ = false;
    std::set<uint32_t> testModules_;
    AEvent waitEvent_{AEvent::ManualReset, false};
    int pendingPause_ = 0;
};
