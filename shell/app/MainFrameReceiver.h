#pragma once
// The main frame as a receiver of numbered messages (MainFrameMessages.h) on
// the main queue: Scriptor's requests, the notifications of the program's
// workers and dialogs, and the remote control (WM_COPYDATA). Each message is
// handled on the queue's thread through the frame's host, and its result goes
// back to a sender that waits. No handler waits for a sender's thread.
//
// Messages whose handlers belong to other parts of the frame go to the
// host's OtherMessage.
#include <cstdint>
#include <memory>
#include <string>

#include "MessageSink.h"
#include "RemoteControl.h"
#include "RemoteControlLog.h"
#include "TargetFileQueue.h"

class MainFrameMessageHost;
class TargetFileReading;
struct SearchRequest;

class MainFrameReceiver : public MessageReceiver {
public:
    // queue: the main queue when null. The log is the remote-control log of
    // the run (the program folder's "Lumbrix_CopyData.txt" by default).
    explicit MainFrameReceiver(MainFrameMessageHost& host, MessageQueue* queue = nullptr,
                               std::unique_ptr<RemoteControlLog> log = nullptr);
    ~MainFrameReceiver() override;

    void OnMessage(WindowMessage& message) override;
    // The handler of one message on the receiver's thread; its result.
    intptr_t Handle(WindowMessage& message);

    RemoteControl& Remote() { return remote_; }
    RemoteControlLog& Log() { return *log_; }

    // The frame's state kept here: the auto-dump flag, the memory-dump type
    // text and the batch-exit flag (read when the frame closes).
    bool IsAutoDumpOn() const { return autoDump_; }
    const std::string& MemoryDumpType() const { return memoryDumpType_; }
    bool ExitAfterBatch() const { return exitAfterBatch_; }
    // The target files the document's handlers announced (UI thread).
    TargetFileQueue& PendingTargetFiles() { return targetFileQueue_; }
    // The reading of those files and the GDI snapshot requests (messages
    // 1135 to 1138, 1160, 1162 and 1177); without it the files only queue.
    // The reading works on PendingTargetFiles() and outlives its attachment.
    void AttachTargetFileReading(TargetFileReading* reading) { reading_ = reading; }

private:
    intptr_t OnCopyData(WindowMessage& message);
    intptr_t RemoteLine(const char* line, int command);
    intptr_t OfflineConnect(intptr_t lParam);
    intptr_t SaveLogTclName();
    intptr_t Clear();
    intptr_t CloseToolDialog(int dialog);
    intptr_t ReplayEnd();
    intptr_t ReplayStep();
    intptr_t StartMemoryDump(WindowMessage& message);
    intptr_t SetEngineeringPage(intptr_t page);
    intptr_t StopDump();
    intptr_t SetAutoDump(uintptr_t on, intptr_t folder);
    intptr_t Search(int view, uintptr_t text, SearchRequest* request);
    intptr_t GetInfoString(uintptr_t index, char* buffer);
    intptr_t GetPsLogString(uintptr_t row, char* buffer);
    intptr_t GetWarning(char* buffer);
    intptr_t AddInfoString(uintptr_t text);
    intptr_t SaveInfoText(intptr_t path);
    intptr_t SaveTraceFailed(intptr_t which);
    intptr_t TargetFileStart(WindowMessage& message);
    // The record handlers' requests.
    intptr_t SetScriptAssert(WindowMessage& message);
    intptr_t StartScriptMemoryDump();
    intptr_t SetScriptDumping(uintptr_t dumping);
    intptr_t VtConfigRecord(WindowMessage& message);

    MainFrameMessageHost& host_;
    std::unique_ptr<RemoteControlLog> log_;
    RemoteControl remote_;
    TargetFileReading* reading_ = nullptr;
    bool autoDump_ = false;
    std::string memoryDumpType_;
    bool exitAfterBatch_ = false;
    TargetFileQueue targetFileQueue_;
};
