#pragma once
// Fakes of the trace list tests: a list control that records what the row
// window asks of it, a host that records messages, titles and positions and
// answers questions from a script, and a wait on the main message queue.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "MessageSink.h"
#include "TraceListHost.h"
#include "VirtualListControl.h"

struct FakeList : VirtualListControl {
    int64_t count = 0;
    int64_t top = 0;
    int64_t selected = -1;
    int64_t pairFirst = -1;
    int64_t keptAlone = -1; // the item a find next started from
    int64_t lastVisible = -1;
    int moves = 0;
    std::function<void()> onSelect; // sees the window while it selects

    void SetItemCount(int64_t c, bool moved) override {
        count = c;
        moves += moved ? 1 : 0;
    }
    void EnsureItemVisible(int64_t item) override { lastVisible = item; }
    void SelectItem(int64_t item) override {
        selected = item;
        if (onSelect)
            onSelect();
    }
    void KeepItemSelectedAlone(int64_t item) override { keptAlone = item; }
    void SelectItemPair(int64_t first, int64_t focus) override {
        pairFirst = first;
        selected = focus;
    }
    int64_t TopItem() const override { return top; }
};

struct FakeHost : TraceListHost {
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    // Answers given at once, in order; when none is left the question waits
    // in pending until the test answers it.
    std::deque<bool> answers;
    std::vector<std::function<void(bool)>> pending;
    std::map<int32_t, std::string> titles;
    std::vector<std::string> titleLog;
    std::vector<int32_t> refreshed;
    std::vector<TracePosition> positions;
    std::vector<int64_t> rowsSelected;
    std::vector<std::vector<int32_t>> savedLogs;

    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void AskYesNo(const std::string& text, std::function<void(bool)> answer) override {
        questions.push_back(text);
        if (answers.empty()) {
            pending.push_back(std::move(answer));
            return;
        }
        const bool yes = answers.front();
        answers.pop_front();
        answer(yes);
    }
    void ShowResultView(TraceViewKind, int32_t key, const std::string& title) override {
        titles[key] = title;
        titleLog.push_back(title);
    }
    void RefreshResultView(TraceViewKind, int32_t key) override { refreshed.push_back(key); }
    void ReportPosition(const TracePosition& p) override { positions.push_back(p); }
    void RowSelected(int64_t row) override { rowsSelected.push_back(row); }
    bool SaveRecordsAsLog(TraceViewKind, const std::vector<int32_t>& records) override {
        savedLogs.push_back(records);
        return true;
    }
};

// A gate a worker waits at until the test opens it.
class Gate {
public:
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits (at most 30 s) until a worker waits at the gate.
    bool WaitForWaiter() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return waiting_ > 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiting_ = 0;
};

inline FindCriteria TextCriteria(std::string text) {
    FindCriteria c;
    c.text = std::move(text);
    return c;
}

// Pumps the main message queue until done() holds (at most 30 s).
inline bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        MessageQueue::Main().WaitAndPump(20);
    }
    return true;
}
