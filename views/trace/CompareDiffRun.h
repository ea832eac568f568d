#pragma once
// The default comparison: /usr/bin/diff -u on each pair of record files, one
// after another on a worker thread, each diff bounded by a time-out. The text
// is every pair's heading (its two record numbers) followed by the diff's
// output (or a note: no differences, stopped at the time-out, could not
// start). The done function gets the whole text on the worker thread.
//
// Destroying the run stops it: a running diff is killed and the worker
// joined.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct RecordComparePair {
    std::string first;
    std::string second;
    int64_t firstRecord = -1;
    int64_t secondRecord = -1;
};

class CompareDiffRun {
public:
    using DoneFn = std::function<void(const std::string& text)>;
    // Output kept per diff; what is beyond is cut off with a note.
    static constexpr size_t kMaxOutputBytes = 16u << 20;

    CompareDiffRun(std::vector<RecordComparePair> pairs, int timeoutMs, DoneFn done,
                   std::string program = "/usr/bin/diff");
    ~CompareDiffRun();
    CompareDiffRun(const CompareDiffRun&) = delete;
    CompareDiffRun& operator=(const CompareDiffRun&) = delete;

    // Waits at most timeoutMs for the end; true when done.
    bool Wait(int timeoutMs);
    bool Done() const;
    // The text so far (all of it once done).
    std::string Text() const;

    // "==== Record a : Record b ====" and a line end.
    static std::string PairHeading(int64_t first, int64_t second);

private:
    void Loop();
    // One diff's output (and notes) appended to out.
    void RunOne(const RecordComparePair& pair, std::string& out);

    std::vector<RecordComparePair> pairs_;
    int timeoutMs_;
    DoneFn done_;
    std::string program_;
    int stop_ = -1; // eventfd
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    bool done_flag_ = false;
    std::string text_;
    std::thread worker_;
};
