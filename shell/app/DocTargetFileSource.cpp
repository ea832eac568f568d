/*
 * Runs a target file transfer through a document's engine, with a watchdog timeout taken from the
 * configuration, and bundles that source with the worker that uses it. The start function hands
 * the caller ownership of the pair, or null if the worker did not start.
 */
#include "DocTargetFileSource.h"

#include "LumbrixDoc.h"
#include "TargetActions.h"
#include "EngineConfig.h"
#include "WatchdogCall.h"

bool DocTargetFileSource::TransferFile(const std::string& path, int32_t start, int* length, int* out) {
    *length = 0;
    *out = 0;
    // Both results are zeroed before this test, so a call without a document returns false with
    // defined values.
    if (!doc_)
        return false;
    // This worker's own watchdog: it ends this transfer's wait only.
    EngineTargetActions engine(doc_->Engine());
    return GuardedTransferFile(engine, WatchdogCall::TimeoutFromConfig(EngineConfig::Global().IniPath()), path, start, length, out);
}

void DocTargetFileSource::AbortTransfer() {
    if (doc_)
        doc_->Engine().AbortFileTransfer();
}

namespace {
// The worker and the source it reads through, the worker going first.
class DocTargetFileTransfer : public TargetFileTransfer {
public:
    DocTargetFileTransfer(CLumbrixDoc* doc, std::shared_ptr<ReceiverLink> frame, const std::string& path,
                          uint32_t address)
        : source_(doc), worker_(source_, std::move(frame), path, static_cast<int32_t>(address)) {}
    bool Start() { return worker_.Start(); }
    bool StopWithin(int ms) override { return worker_.StopWithin(ms); }

private:
    // Has to stay declared ahead of worker_: members are built in declaration order and destroyed
    // in reverse, so worker_ is given a finished source and is gone before source_ is.
    DocTargetFileSource source_;
    TargetFileWorker worker_;
};
} // namespace

std::unique_ptr<TargetFileTransfer> StartDocTargetFileTransfer(CLumbrixDoc* doc, std::shared_ptr<ReceiverLink> frame,
                                                               const std::string& path, uint32_t address) {
    auto transfer = std::make_unique<DocTargetFileTransfer>(doc, std::move(frame), path, address);
    if (!transfer->Start())
        return nullptr;
    return transfer;
}
