#pragma once
// Notifications the core posts to the main window, and the texts the main
// window shows for them. The shell registers its main window as the receiver
// at start-up; until then (and in console programs) the notifications go
// nowhere.
#include <cstdint>
#include <string>

#include "MessageSink.h"

// Message numbers understood by the main window.
enum MainFrameMessage : uint32_t {
    UM_SAVE_TRACE_FAILED = 1147, // lParam 1 L1, 2 PS, 3 SYS record store failed to store a record
    UM_PARSE_PROGRESS = 1154,    // lParam: megabytes of the dump parsed so far; -1 clears the pane
    UM_GPS_STATUS = 1824,        // wParam 1: GPS OK, otherwise invalid
    UM_CHANNEL_STATUS = 1926,    // wParam: event, lParam: virtual-channel index
};

// Events of UM_CHANNEL_STATUS (wParam).
enum ChannelStatusEvent : uintptr_t {
    kChannelOversized = 2,
    kChannelState = 3, // the state itself is the channel's: 0 listening, 1 connected, 2 no connection
    kChannelDataLost = 4,
    kChannelSystemError = 5,
    kChannelDataWhileDisconnected = 6,
};

void SetMainWindowReceiver(ReceiverRef receiver);
ReceiverRef MainWindowReceiver();
// Posts to the main window; false when none is registered.
bool PostToMainWindow(uint32_t id, uintptr_t wParam, intptr_t lParam);

// Display name of a virtual channel.
std::string VirtualChannelName(intptr_t index);
// Status-bar or message-box text for UM_CHANNEL_STATUS; "" when nothing is shown.
// channelState is used for kChannelState, systemError for kChannelSystemError.
std::string ChannelStatusText(uintptr_t event, intptr_t channel, int channelState,
                              const std::string& systemError);
// Texts of the other notifications.
std::string SaveTraceFailedText(intptr_t which);
std::string ParseProgressText(intptr_t megabytes); // "" clears the pane
std::string GpsStatusText(uintptr_t ok);
