#pragma once
// The record handlers' host of a document the application opened: the
// handlers' messages go to the main frame that was the main window when the
// document was registered (the frame's own receiver, fixed for the host's
// life, so that posting from a storing thread reads nothing that changes).
#include "RecordHandlerHost.h"

class ShellRecordHandlerHost : public RecordHandlerHost {
public:
    explicit ShellRecordHandlerHost(ReceiverRef frame) : frame_(std::move(frame)) {}
    // Any thread; false when the frame is gone (the payload is freed).
    bool Post(uint32_t id, uintptr_t wParam, intptr_t lParam, OwnedPayload payload) override;
    const ReceiverRef& Frame() const { return frame_; }

private:
    const ReceiverRef frame_;
};
