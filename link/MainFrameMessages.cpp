/*
 * Keeps one process-wide receiver for the main window and turns notification numbers into display
 * texts. Registration and posting may happen on different threads, so the receiver is read and
 * replaced only under a lock. The text functions share no state and depend on their arguments
 * alone.
 */
#include "MainFrameMessages.h"

#include <mutex>

namespace {
// Built on first call, so it is usable even from another file's static initialisation. Hold it
// around every use of MainReceiver().
std::mutex& ReceiverLock() {
    static std::mutex m;
    return m;
}
ReceiverRef& MainReceiver() {
    static ReceiverRef ref;
    return ref;
}
} // namespace

void SetMainWindowReceiver(ReceiverRef receiver) {
    std::lock_guard<std::mutex> lock(ReceiverLock());
    MainReceiver() = std::move(receiver);
}

ReceiverRef MainWindowReceiver() {
    std::lock_guard<std::mutex> lock(ReceiverLock());
    // The return value is copied before the lock is released, so callers never hold a reference to
    // the shared object.
    return MainReceiver();
}

bool PostToMainWindow(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    // Works on a copy, so the lock is not held while posting. A receiver replaced meanwhile can
    // still get this message.
    return PostMessageTo(MainWindowReceiver(), id, wParam, lParam);
}

std::string VirtualChannelName(intptr_t index) {
    switch (index) {
    case 0:
        return "GPS Channel";
    case 1:
        return "L2Copro Channel";
    case 3:
        return "GDB Channel";
    case 4:
        return "AST Channel";
    case 5:
        return "Mini Log Channel";
    // Index 2 has no name and lands here too.
    default:
        return "Unknown Channel";
    }
}

std::string ChannelStatusText(uintptr_t event, intptr_t channel, int channelState,
                              const std::string& systemError) {
    const std::string name = VirtualChannelName(channel);
    switch (event) {
    case kChannelOversized:
        return name + ": Accumulated data are oversized in one packet, please check target-side codes.";
    case kChannelState:
        switch (channelState) {
        case 0:
            return name + ": Listening";
        case 1:
            return name + ": Connected";
        case 2:
            return name + ": No Connection";
        default:
            return {};
        }
    case kChannelDataLost:
        return name + ": Some data can't be sent out throught socket and lost.";
    // The one event text without the channel name in front.
    case kChannelSystemError:
        return systemError;
    case kChannelDataWhileDisconnected:
        return name + ": Target sends data while channel disconnected.";
    default:
        return {};
    }
}

std::string SaveTraceFailedText(intptr_t which) {
    switch (which) {
    case 1:
        return "Failed to save L1 Trace !\n\nPlease check the hard disk.";
    case 2:
        return "Failed to save PS Trace/Primitive !\n\nPlease check the hard disk.";
    case 3:
        return "Failed to save SYS Trace !\n\nPlease check the hard disk.";
    default:
        return {};
    }
}

std::string ParseProgressText(intptr_t megabytes) {
    // Zero is still shown, as "Parsed : 0 MB".
    if (megabytes < 0)
        return {};
    return "Parsed : " + std::to_string(megabytes) + " MB";
}

std::string GpsStatusText(uintptr_t ok) {
    // Only exactly 1 counts as OK; 2, for example, gives "GPS:Invalid".
    return ok == 1 ? "GPS:OK" : "GPS:Invalid";
}
