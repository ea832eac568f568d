/*
 * Posts handler messages to one fixed frame; without a frame the payload is not moved on and the
 * result is false.
 */
#include "ShellRecordHandlerHost.h"

bool ShellRecordHandlerHost::Post(uint32_t id, uintptr_t wParam, intptr_t lParam, OwnedPayload payload) {
    return frame_ && PostMessageTo(frame_, id, wParam, lParam, std::move(payload));
}
