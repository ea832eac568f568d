/*
 * Reads the queued target files one step at a time. A posted Next starts a worker on the head file
 * at headAddress_; its report moves the address on, drops the finished head or sets a retry pause,
 * and then Next or Stop is posted. The address, the pending record and the worker slot are shared
 * by these handlers without a lock, so they must stay on one thread. When the files of a record
 * are through, its row in the GDI Snapshot frame is selected and, if a script named a folder,
 * saved there.
 */
#include "TargetFileReading.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "GdiSnapshotReader.h"
#include "TargetFileQueue.h"
#include "TargetFileReadingHost.h"
#include "TimerService.h"

namespace {
constexpr int kReadingStateLogOpen = 2;
constexpr int kReadingStateConnected = 3;
} // namespace

// The thread starts in the body, when mutex_, doneChanged_ and done_ already exist, so the lambda
// may use them at once. The result of the fallback snapshot is not kept.
ScreenCaptureCall::ScreenCaptureCall(std::function<bool()> quickCapture, std::function<bool()> gdiSnapshot) {
    thread_ = std::thread([this, quick = std::move(quickCapture), gdi = std::move(gdiSnapshot)] {
        if (!quick())
            gdi();
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
        doneChanged_.notify_all();
    });
}

ScreenCaptureCall::~ScreenCaptureCall() {
    if (thread_.joinable())
        thread_.join();
}

// This waits but ends nothing, so a wait of 0 is a plain poll, which is how Reap uses it on
// captures_.
bool ScreenCaptureCall::StopWithin(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return doneChanged_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; });
}

TargetFileReading::TargetFileReading(TargetFileReadingHost& host, TargetFileQueue& queue,
                                     TimerService& retryTimers)
    : host_(host), queue_(queue), retryTimers_(retryTimers) {
    retryTimers_.SetHandler([this](int id) { OnRetryTimer(id); });
}

TargetFileReading::~TargetFileReading() {
    // The handler captures this and the timer service is only referenced, so the timer and handler
    // go before the members they would reach.
    retryTimers_.KillTimer(kRetryTimer);
    retryTimers_.SetHandler(nullptr);
    StopWorker();
    // A worker still in the engine's wait ends with its watchdog; its
    // destructor joins it. A capture ends with the engine's reply wait.
    retired_.clear();
    captures_.clear();
}

void TargetFileReading::ResetForDocument() {
    // The worker reads the document that goes: it ends first (a worker
    // still in the engine's wait ends with its watchdog).
    retryTimers_.KillTimer(kRetryTimer);
    // StopWorker may park a late worker in retired_, so that list has to be cleared after it;
    // clearing blocks until the destructors have joined.
    StopWorker();
    retired_.clear();
    captures_.clear();
    folders_.clear();
    readFiles_.clear();
    pendingRecord_ = -1;
    pendingFolder_ = -1;
    headAddress_ = 0;
}

// A worker that outlasts stopWaitMs_ moves to retired_, so this thread is not held until it ends.
// transfer_ is null afterwards in either case, and a later Reap lets the parked worker go.
void TargetFileReading::StopWorker() {
    if (transfer_ && !transfer_->StopWithin(stopWaitMs_))
        retired_.push_back(std::move(transfer_));
    transfer_.reset();
    Reap(retired_);
}

void TargetFileReading::Reap(std::vector<std::unique_ptr<TargetFileTransfer>>& workers) {
    // The index stays put after an erase, because the next worker has moved into slot i.
    for (size_t i = 0; i < workers.size();) {
        if (workers[i]->StopWithin(0))
            workers.erase(workers.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// headAddress_ belongs to the head file; left as it was, the next file would be read from the
// middle.
void TargetFileReading::DropHead() {
    queue_.PopFront();
    headAddress_ = 0;
}

std::string TargetFileReading::LocalFileName(const std::string& targetPath, int32_t record) {
    return GdiCaptureFileName(targetPath, record);
}

// While a reading runs, the new items need no Next of their own: the running chain reaches them in
// the queue.
intptr_t TargetFileReading::OnTargetFileStart() {
    if (host_.IsReading())
        return 1;
    host_.SetReading(true);
    host_.SetSleepMode(false);
    host_.PostNext();
    host_.ShowTargetFileProgress();
    return 1;
}

intptr_t TargetFileReading::OnTargetFileNext() {
    retryTimers_.KillTimer(kRetryTimer);
    if (!host_.IsReading())
        return 1;
    if (!host_.HasDocument())
        return 0;
    const TargetFileItem* head = queue_.Front();
    if (!head)
        return 1;
    // The worker before has posted its report and is ending.
    StopWorker();
    // A record may name several files in a row, so its snapshot is finished only when the head
    // belongs to another record. With heads for records 10, 10 and 12, the done handler runs for
    // 10 when 12 comes up, and OnTargetFileStop finishes 12.
    if (pendingRecord_ != -1 && pendingRecord_ != head->recordIndex)
        OnTargetFileDone(pendingRecord_, pendingFolder_);
    head = queue_.Front(); // the done handler does not change the queue
    if (!head)
        return 1;
    pendingRecord_ = head->recordIndex;
    pendingFolder_ = static_cast<int32_t>(head->value);
    transfer_ = host_.StartTransfer(head->path, headAddress_);
    // Without a worker no report would come, and the reading flag would stay set for good.
    if (!transfer_)
        host_.PostStop();
    return 1;
}

intptr_t TargetFileReading::OnTargetFileStop() {
    retryTimers_.KillTimer(kRetryTimer);
    if (!host_.IsReading())
        return 1;
    if (!host_.HasDocument())
        return 0;
    // With the flag cleared first, a Next or retry tick that arrives later returns without
    // starting a worker.
    host_.SetReading(false);
    StopWorker();
    host_.SetSleepMode(true);
    host_.ShowTargetFileProgress();
    OnTargetFileDone(pendingRecord_, pendingFolder_);
    pendingRecord_ = -1;
    pendingFolder_ = -1;
    return 1;
}

intptr_t TargetFileReading::OnTargetFileReport(uintptr_t kind, intptr_t value) {
    // The reporting worker is done but for its return.
    StopWorker();
    const TargetFileItem* head = queue_.Front();
    if (!host_.HasDocument() || !head || kind == kNoDocument) {
        host_.PostStop();
        return 1;
    }
    switch (kind) {
    case kTransferFailed: {
        // No empties the whole queue, not just the head, and so leads to the Stop below. Yes, or
        // automatic retry, keeps headAddress_, so a step that failed at 1024 is read again from
        // 1024.
        if (host_.IsReading() && !host_.AutoRetryOn()) {
            char text[1024];
            std::snprintf(text, sizeof text, kRetryQuestionFormat, head->path.c_str(), headAddress_);
            if (!host_.AskYesNo(text)) {
                queue_.Clear();
                headAddress_ = 0;
            }
        }
        if (!queue_.IsEmpty()) {
            // Read again after a pause, never at once.
            retryTimers_.SetTimer(kRetryTimer, kRetryPauseMs);
            return 1;
        }
        break;
    }
    case kStepRead:
        // The value is the byte count of the step: 512 bytes read from 1024 make the next worker
        // start at 1536.
        headAddress_ += static_cast<uint32_t>(value);
        break;
    case kFileComplete: {
        std::string folder;
        std::string title;
        if (host_.GetLogDirectory(folder) && host_.GetLogFileTitle(title)) {
            ReadFile file;
            file.localPath = GdiCacheFolder(folder, title) + "/" + LocalFileName(head->path, head->recordIndex);
            file.record = head->recordIndex;
            file.folder = static_cast<int32_t>(head->value);
            readFiles_.push_back(std::move(file));
        }
        // head points into the queue, so the item is dropped only after its path, record and
        // folder were used.
        DropHead();
        break;
    }
    default:
        break;
    }
    if (queue_.IsEmpty())
        host_.PostStop();
    else
        host_.PostNext();
    return 1;
}

void TargetFileReading::OnRetryTimer(int id) {
    if (id != kRetryTimer)
        return;
    retryTimers_.KillTimer(kRetryTimer);
    if (!host_.IsReading())
        return;
    // Nothing is read from a target that is gone.
    if (!host_.HasDocument() || host_.State() != kReadingStateConnected) {
        host_.PostStop();
        return;
    }
    host_.PostNext();
}

intptr_t TargetFileReading::OnTargetFileDone(int64_t record, int64_t folder) {
    if (!host_.HasDocument())
        return 0;
    ShowGdiSnapshotFrame(false);
    const std::vector<int32_t> list = host_.SnapshotList();
    int row = -1;
    for (size_t i = 0; i < list.size() && row < 0; ++i)
        if (list[i] == record)
            row = static_cast<int>(i);
    if (row < 0 || !host_.HasGdiFrame() || !host_.SelectGdiRow(row))
        return 1;
    // Tokens 0 and -1 mean no folder: the snapshot is shown but not saved. A token beyond the
    // list, as one from before a document reset can be, is passed over too.
    if (folder > 0 && folder < static_cast<int64_t>(folders_.size()))
        host_.SaveSnapshot(row, folders_[static_cast<size_t>(folder)]);
    return 1;
}

int32_t TargetFileReading::AddFolder(const std::string& folder) {
    if (folder.empty())
        return 0;
    // Slot 0 is a blank placeholder, so that 0 can stand for no folder. The first call with "out"
    // stores "out/" at index 1 and returns 1.
    if (folders_.empty())
        folders_.emplace_back();
    std::string text = folder;
    if (text.back() != '/')
        text += '/';
    folders_.push_back(std::move(text));
    return static_cast<int32_t>(folders_.size() - 1);
}

intptr_t TargetFileReading::OnTclGdiSnapshot(const std::string& folder) {
    host_.RequestGdiSnapshot(AddFolder(folder));
    return 1;
}

// The target's answer is awaited off this thread: the window goes on and the
// script is answered at once, whatever the target does.
intptr_t TargetFileReading::OnTclScreenCapture(const std::string& folder) {
    const int32_t token = AddFolder(folder);
    Reap(captures_);
    if (std::unique_ptr<TargetFileTransfer> capture = host_.StartScreenCapture(token))
        captures_.push_back(std::move(capture));
    return 1;
}

void TargetFileReading::ShowGdiSnapshotFrame(bool reapplyPlacement) {
    if (!host_.HasDocument())
        return;
    WindowMap* map = host_.CurrentAuxMap();
    // found is compared with end() only when there is a map; entry is null both without a map and
    // without a stored placement.
    const auto found = map ? map->views.find(kGdiViewId) : std::map<int32_t, ViewPlacement>::iterator{};
    ViewPlacement* entry = map && found != map->views.end() ? &found->second : nullptr;
    if (host_.HasGdiFrame()) {
        if (!entry && map) {
            ViewPlacement fresh;
            fresh.placement = host_.GdiFramePlacement();
            map->views[kGdiViewId] = fresh;
        } else if (entry) {
            entry->showState = kShowStateShown;
            if (reapplyPlacement)
                host_.ApplyGdiPlacement(entry->placement);
        }
        host_.ShowGdiFrame();
    } else {
        // With an opened log the list is rebuilt before the frame is made, so the new frame finds
        // its rows.
        if (host_.State() == kReadingStateLogOpen)
            host_.RebuildSnapshotList();
        if (!host_.CreateGdiFrame())
            return;
        if (entry) {
            entry->showState = kShowStateShown;
            host_.ApplyGdiPlacement(entry->placement);
        } else if (map) {
            ViewPlacement fresh;
            fresh.placement = host_.GdiFramePlacement();
            map->views[kGdiViewId] = fresh;
        }
    }
    host_.UpdateGdiList();
}
