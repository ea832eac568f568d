/*
 * Replays one dump file into the document on a worker thread and reports the end once. The worker
 * blocks in the engine's decoding, optionally pauses, then calls ReportDone, while Stop cuts both
 * short from another thread. The mutex settles whether ReportDone or SetDoneCallback makes the
 * call when the two meet.
 */
#include "DumpFileReading.h"

#include "AThread.h"
#include "DumpFileDecoding.h"
#include "LumbrixDoc.h"
#include "commModule.h"

class DumpFileReading::Worker : public AThread {
public:
    explicit Worker(DumpFileReading& owner) : owner_(owner) {}
    ~Worker() override { Stop(); }
    int Run() override {
        CLumbrixDoc& doc = owner_.doc_;
        DumpFileDecodingRequest request;
        request.path = owner_.path_;
        request.l1 = &doc.Intake();
        request.ps = &doc.Intake();
        request.ps2 = &doc.Intake();
        request.sys = &doc.Intake();
        request.text = &doc.Intake().FirstInfo();
        request.conversionType = owner_.options_.conversionType;
        owner_.result_ = doc.Engine().DecodeDumpFile(request);
        if (owner_.options_.pauseAfterParseMs > 0)
            owner_.stopped_.Wait(owner_.options_.pauseAfterParseMs);
        owner_.ReportDone();
        return 0;
    }
    // The replay may not have begun when the first stop arrives: the channel
    // is stopped again until the run has returned.
    void Stop() override {
        if (!IsStarted())
            return;
        owner_.stopped_.Set();
        while (!owner_.done_.Wait(20))
            owner_.doc_.Engine().Channel(0).Stop();
        // done_ is set before the callback runs, so only the join ensures the thread no longer
        // uses the owner.
        Join();
    }

private:
    DumpFileReading& owner_;
};

DumpFileReading::DumpFileReading(CLumbrixDoc& doc, std::string path, DumpFileReadingOptions options)
    : doc_(doc), path_(std::move(path)), options_(options) {}

DumpFileReading::~DumpFileReading() {
    Stop();
}

bool DumpFileReading::Start() {
    if (worker_)
        return false;
    worker_ = std::make_unique<Worker>(*this);
    if (worker_->Start())
        return true;
    worker_.reset();
    // Waiters and the callback must learn of the end here too; result_ is still 0, so they are
    // told false.
    ReportDone();
    return false;
}

void DumpFileReading::ReportDone() {
    std::function<void(bool)> done;
    {
        std::lock_guard<std::mutex> lock(doneMutex_);
        done_.Set();
        if (doneReported_)
            return;
        // Stays false when no callback was set, so that a later SetDoneCallback still gets its one
        // call.
        doneReported_ = !!onDone_;
        done = std::move(onDone_);
        onDone_ = nullptr;
    }
    // Called outside the lock, because a callback that used SetDoneCallback would otherwise block
    // on doneMutex_.
    if (done)
        done(Succeeded());
}

void DumpFileReading::SetDoneCallback(std::function<void(bool parsed)> done) {
    {
        std::lock_guard<std::mutex> lock(doneMutex_);
        // While done_ is unset under the lock, ReportDone has yet to collect the callback, so
        // storing it is enough.
        if (!done_.IsSet()) {
            onDone_ = std::move(done);
            return;
        }
        if (doneReported_)
            return;
        doneReported_ = true;
    }
    if (done)
        done(Succeeded());
}

bool DumpFileReading::WaitFinished(int64_t timeoutMs) {
    return done_.Wait(timeoutMs);
}

void DumpFileReading::Stop() {
    if (worker_)
        worker_->Stop();
}
