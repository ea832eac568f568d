/*
 * Packs each request's numbers into the integer parameters of a posted message, or its text into
 * an owned payload, and resolves the receiver at every call.
 */
#include "EmDecoderHost.h"

#include <string>

#include "MainFrameMessages.h"

ReceiverRef PostingEmDecoderHost::Target() const {
    return fixed_ ? mainWindow_ : MainWindowReceiver();
}

void PostingEmDecoderHost::PostSetPage(int32_t page) {
    PostMessageTo(Target(), UM_EM_SET_PAGE, 0, page);
}

void PostingEmDecoderHost::RestartMeasurementTimer(int32_t simIndex, bool start) {
    PostMessageTo(Target(), UM_EM_RESTART_MEASUREMENT_TIMER, static_cast<uintptr_t>(simIndex), start ? 1 : 0);
}

void PostingEmDecoderHost::ReportMissingEnum(std::string_view name) {
    // The message can outlast the characters behind the view, so it carries a copy of its own.
    PostMessageTo(Target(), UM_EM_MISSING_ENUM, 0, 0, OwnedPayload::Own(new std::string(name)));
}

void PostingEmDecoderHost::RestartWiFiTimer(int32_t timer, int32_t interval) {
    PostMessageTo(Target(), UM_WIFI_RESTART_TIMER, static_cast<uintptr_t>(timer), interval);
}
