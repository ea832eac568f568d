#pragma once
// What an engineering-mode decoder asks of the program around it, from the
// thread that dispatches the reports. The decoder never touches a window or
// a timer: the host posts to the main window, whose user-interface thread
// does the work.
#include <cstdint>
#include <string_view>

#include "MainFrameMessages.h"
#include "MessageSink.h"

class EmDecoderHost {
public:
    virtual ~EmDecoderHost() = default;
    // UM_EM_SET_PAGE (1159): bring page `page` of the "3G/IRAT Status"
    // window to the front. The other requests are posted as
    // UM_EM_RESTART_MEASUREMENT_TIMER, UM_EM_MISSING_ENUM and
    // UM_WIFI_RESTART_TIMER.
    virtual void PostSetPage(int32_t page) = 0;
    // A measurement report of that decoder arrived: stop the main window's
    // timer 313 + simIndex and, when start (engineering mode is on), start it
    // again with 6000 ms.
    virtual void RestartMeasurementTimer(int32_t simIndex, bool start) = 0;
    // The target database lacks an enumeration a decoder needs (told once per
    // binding of a database); the user-interface thread shows
    // "Failed to find <name> in database !".
    virtual void ReportMissingEnum(std::string_view name) = 0;
    // The WiFi decoder handled a line of a sample group: stop the main
    // window's timer (140, 141 or 142) and start it again with interval ms.
    virtual void RestartWiFiTimer(int32_t timer, int32_t interval) = 0;
};

// The host over a message receiver (the main window): every request is a post.
// Made without one, it posts to the main window registered at the time of
// each request (SetMainWindowReceiver), none while no window is.
class PostingEmDecoderHost final : public EmDecoderHost {
public:
    PostingEmDecoderHost() = default;
    explicit PostingEmDecoderHost(ReceiverRef mainWindow) : mainWindow_(std::move(mainWindow)), fixed_(true) {}
    void PostSetPage(int32_t page) override;
    void RestartMeasurementTimer(int32_t simIndex, bool start) override;
    void ReportMissingEnum(std::string_view name) override;
    void RestartWiFiTimer(int32_t timer, int32_t interval) override;

private:
    ReceiverRef Target() const;

    ReceiverRef mainWindow_;
    bool fixed_ = false;
};
