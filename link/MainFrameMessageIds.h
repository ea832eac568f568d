#pragma once
// What a sender of the main frame's script requests needs besides the message
// numbers (MainFrameMessages.h, included): the search request of the three
// search messages, the text buffers of the "get" messages and the copy rule
// for them. Windowless, so that Scriptor's Tcl commands can include it.
//
// Every send has a time-out, and a search may wait for the user's answer: a
// sender that may give up waiting passes the SearchRequest or the
// RequestTextBuffer as the message's payload instead of a pointer (lParam, or
// wParam for UM_TCL_QWARNING). The handler then fills the payload, which the
// send hands back, and a late handler never writes into memory the sender has
// already let go.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "MainFrameMessages.h"

// lParam of UM_TCL_SEARCH_SYSTRACE_STRING, UM_TCL_SEARCH_PSLOG_STRING and
// UM_TCL_SEARCH_LUMINFO_STRING: filled by the sender, completed by the main
// frame during the (sent) message.
struct SearchRequest {
    static constexpr int32_t kStartLast = -2;    // "Last": from the end of the list
    static constexpr int32_t kStartDefault = -1; // the view's default start
    static constexpr int32_t kForward = 0;       // "Forward"
    static constexpr int32_t kBackward = 1;      // "Backward"

    int32_t start = kStartDefault;
    int32_t dir = kForward;
    int32_t found = -1; // the found row, or -1
};

// The buffers of UM_TCL_GET_LUMINFO_STRING, UM_TCL_GET_PSLOG_STRING and
// UM_TCL_QWARNING.
inline constexpr size_t kRequestTextBufferBytes = 1024;
using RequestTextBuffer = std::array<char, kRequestTextBufferBytes>;

// Copies at most bufferBytes - 1 characters of text and a terminating zero;
// nothing for a null or empty buffer.
inline void CopyRequestText(char* buffer, size_t bufferBytes, std::string_view text) {
    if (!buffer || bufferBytes == 0)
        return;
    const size_t n = text.size() < bufferBytes - 1 ? text.size() : bufferBytes - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}
