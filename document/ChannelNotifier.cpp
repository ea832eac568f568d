/*
 * Passes channel events straight to the main window, and hands texts over as a heap copy owned by
 * the payload.
 */
#include "ChannelNotifier.h"

#include "MainFrameMessages.h"

void MainWindowChannelNotifier::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    PostToMainWindow(message, wParam, lParam);
}

void MainWindowChannelNotifier::ShowText(uint32_t message, const std::string& text) {
    PostMessageTo(MainWindowReceiver(), message, kChannelShowText, 0, OwnedPayload::Own(new std::string(text)));
}
