#pragma once
// How the document's socket channels tell the main window what happened:
// the numbered messages 1924 (KDWP), 1925 (CTI) and 1926 (virtual channels)
// with their events, and message-box texts. Channel code runs on the socket
// thread and the transport thread, which never show a box themselves: a text
// travels as a std::string payload of the channel's message with wParam 0
// (kChannelShowText), and the main window shows it.
#include <cstdint>
#include <string>

class ChannelNotifier {
public:
    // wParam of a message whose std::string payload is a text to show.
    static constexpr uintptr_t kChannelShowText = 0;

    virtual ~ChannelNotifier() = default;
    virtual void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    virtual void ShowText(uint32_t message, const std::string& text) = 0;
};

// Posts to the main-window receiver (MainFrameMessages.h).
class MainWindowChannelNotifier : public ChannelNotifier {
public:
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void ShowText(uint32_t message, const std::string& text) override;
};
