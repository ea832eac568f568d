#pragma once
// A document's target files as one transfer worker reads them: the engine's
// file transfer under the watchdog of the engine configuration, and its abort.
// Bound to the document on the user-interface thread before the worker
// starts; the document outlives the worker (the reading stops and joins its
// worker before the document goes).
#include <memory>

#include "TargetFileWorker.h"

class CLumbrixDoc;
class ReceiverLink;

class DocTargetFileSource : public TargetFileSource {
public:
    explicit DocTargetFileSource(CLumbrixDoc* doc) : doc_(doc) {}

    bool HasDocument() override { return doc_ != nullptr; }
    bool TransferFile(const std::string& path, int32_t start, int* length, int* out) override;
    void AbortTransfer() override;

private:
    CLumbrixDoc* const doc_;
};

// One step of the reading for the document: a started worker that reads the
// file at path from address and posts its report to frame; null when no
// thread could be made.
std::unique_ptr<TargetFileTransfer> StartDocTargetFileTransfer(CLumbrixDoc* doc, std::shared_ptr<ReceiverLink> frame,
                                                               const std::string& path, uint32_t address);
