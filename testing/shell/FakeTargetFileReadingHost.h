/*
 * Supplies what target-file reading needs around it: state and answers from fields, a log of the
 * requests, and transfer objects that do no real work. PostNext and PostStop are only logged, so
 * the test itself has to carry out the next step. A transfer normally stops at once; a hung one
 * keeps StopWithin waiting until Release or the time limit, which lets a test exercise the timeout
 * path.
 */
#pragma once
// The target-file reading's surroundings, faked: calls recorded in log; the
// transfers are FakeTargetFileTransfer objects that end when stopped, or
// (hung) only when the test releases them.
#include <condition_variable>
#include <mutex>

#include "FakeCallLog.h"
#include "TargetFileReadingHost.h"

class FakeTargetFileTransfer : public TargetFileTransfer {
public:
    explicit FakeTargetFileTransfer(bool hung) : hung_(hung) {}
    ~FakeTargetFileTransfer() override { Release(); }
    bool StopWithin(int ms) override {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!hung_)
            return true; // the engine's wait ended at once
        // Gives up the mutex while waiting, so Release can get in from another thread. The
        // condition covers a Release that came before the wait as well as spurious wake-ups.
        // StopWithin(50) on a transfer not released returns false after about 50 ms.
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return released_; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that a waiter cannot miss it between its check and its sleep. It
        // is never reset: later StopWithin calls return true at once.
        released_ = true;
        cv_.notify_all();
    }

private:
    bool hung_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
};

class FakeTargetFileReadingHost : public TargetFileReadingHost {
public:
    FakeCallLog log;
    bool hasDocument = true;
    int state = 3;
    bool reading = false;
    bool autoRetry = false;
    bool answerYes = true;
    std::string logFolder = "/logs";
    std::string logTitle = "run1";
    // Read when StartTransfer creates a transfer; changing it later does not affect transfers
    // already handed out.
    bool hungTransfers = false;
    bool captureOk = true;
    std::vector<int32_t> snapshots;
    bool gdiFrame = false;
    WindowMap auxMap;

    bool HasDocument() const override { return hasDocument; }
    int State() const override { return state; }
    bool IsReading() const override { return reading; }
    void SetReading(bool on) override {
        log.Record("SetReading", on);
        reading = on;
    }
    void SetSleepMode(bool on) override { log.Record("SetSleepMode", on); }
    void ShowTargetFileProgress() override { log.Record("ShowTargetFileProgress"); }
    void PostNext() override { log.Record("PostNext"); }
    void PostStop() override { log.Record("PostStop"); }
    bool AutoRetryOn() const override { return autoRetry; }
    bool AskYesNo(const std::string& text) override {
        log.Record("AskYesNo", text);
        return answerYes;
    }
    bool GetLogDirectory(std::string& f) const override {
        f = logFolder;
        // An empty logFolder is how a test makes this fail; the caller's string is overwritten,
        // then, with the empty one. GetLogFileTitle works the same way.
        return !f.empty();
    }
    bool GetLogFileTitle(std::string& t) const override {
        t = logTitle;
        return !t.empty();
    }
    std::unique_ptr<TargetFileTransfer> StartTransfer(const std::string& path, uint32_t address) override {
        log.Record("StartTransfer", path, address);
        return std::make_unique<FakeTargetFileTransfer>(hungTransfers);
    }
    bool RequestGdiSnapshot(int32_t token) override {
        log.Record("RequestGdiSnapshot", token);
        return true;
    }
    // The capture's calls in order, done before it is handed over.
    std::unique_ptr<TargetFileTransfer> StartScreenCapture(int32_t token) override {
        log.Record("QuickCaptureScreen", token);
        // With captureOk false, log shows QuickCaptureScreen and then RequestGdiSnapshot with the
        // same token; otherwise only the first.
        if (!captureOk)
            RequestGdiSnapshot(token);
        // Never hung, whatever hungTransfers says.
        return std::make_unique<FakeTargetFileTransfer>(false);
    }
    // RebuildSnapshotList only records, so this list changes only when the test changes snapshots.
    std::vector<int32_t> SnapshotList() const override { return snapshots; }
    void RebuildSnapshotList() override { log.Record("RebuildSnapshotList"); }
    bool HasGdiFrame() const override { return gdiFrame; }
    bool CreateGdiFrame() override {
        log.Record("CreateGdiFrame");
        gdiFrame = true;
        return true;
    }
    void ShowGdiFrame() override { log.Record("ShowGdiFrame"); }
    WindowPlacement GdiFramePlacement() const override { return {}; }
    void ApplyGdiPlacement(const WindowPlacement&) override { log.Record("ApplyGdiPlacement"); }
    // Points at the member itself, so what the caller writes through it can be read in auxMap
    // afterwards.
    WindowMap* CurrentAuxMap() override { return &auxMap; }
    void UpdateGdiList() override { log.Record("UpdateGdiList"); }
    bool SelectGdiRow(int row) override {
        log.Record("SelectGdiRow", row);
        return true;
    }
    void SaveSnapshot(int row, const std::string& folder) override { log.Record("SaveSnapshot", row, folder); }
};
