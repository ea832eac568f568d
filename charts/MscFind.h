#pragma once
// The find of the message sequence chart: the walk over the chart's rows
// (MscFindWalk, no threads) and the worker that runs it (MscFindWorker, an
// AThread the view owns).
//
// The walk starts at the selected row (before row 0 downwards, after the
// last row upwards, when no row is selected), steps one row at a time in the
// direction, stops at the end of the chart to have the user asked whether to
// go on from the other end, and tests the start row last: every row is
// tested once per search.
//
// The worker tests rows (in runs, each run's records matched together by the
// source) until a hit, the wrap point or the end, then reports
// once through its report function (from its own thread) and ends. The
// owner answers a wrap with Start again after AcceptWrap.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "AThread.h"
#include "MscRowSource.h"

class MscFindWalk {
public:
    enum class Step { Test, AskWrap, NotFound };

    MscFindWalk() = default;
    // selectedRow -1: no row selected.
    MscFindWalk(int32_t rowCount, int32_t selectedRow, bool down);

    // The next row to test (row), the wrap question, or the end.
    Step Next(int32_t& row);
    void AcceptWrap() { wrapAccepted_ = true; }
    bool Down() const { return down_; }

private:
    int32_t count_ = 0;
    int32_t current_ = 0;
    int32_t tested_ = 0;
    bool down_ = true;
    bool wrapAccepted_ = false;
};

struct MscFindReport {
    enum class Kind { Found, AskWrap, NotFound, Aborted } kind = Kind::NotFound;
    bool down = true;      // for AskWrap: the question's direction
    int32_t record = -1;   // for Found
};

// The questions and the message of the find, verbatim.
inline constexpr const char* kMscWrapDownQuestion =
    "You have searched up to the end of the document. Do you want to continue the search from the beginning of the "
    "document?";
inline constexpr const char* kMscWrapUpQuestion =
    "You have searched up to the beginning of the document. Do you want to continue the search from the end of the "
    "document?";
inline constexpr const char* kMscNotFound = "Search string not found.";

// Runs a walk to its next stop on a thread of its own. Every report comes
// from the worker thread; Stop (or the destructor) aborts and joins.
class MscFindWorker : public AThread {
public:
    using Report = std::function<void(const MscFindReport& report)>;

    MscFindWorker(MscRowSource& rows, Report report) : rows_(rows), report_(std::move(report)) {}
    ~MscFindWorker() override;

    // Joins a previous run, then walks from where the walk stands.
    bool Begin(const MscFindWalk& walk, const MscSearch& search);
    // After an AskWrap report: the walk goes on from the other end.
    bool ContinueAfterWrap();
    void Stop() override;
    int Run() override;

    // The walk without a thread (what Run does): Reset, then Walk until a
    // report other than AskWrap, with AcceptWrap to go on after one.
    void Reset(const MscFindWalk& walk, const MscSearch& search);
    void AcceptWrap() { walk_.AcceptWrap(); }
    MscFindReport Walk();

private:
    // Rows matched through one call of the source; the most between two
    // looks at the abort request.
    static constexpr size_t kRunRows = 1024;

    MscRowSource& rows_;
    Report report_;
    MscFindWalk walk_;
    MscSearch search_;
    std::atomic<bool> abort_{false};
};
