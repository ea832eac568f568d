#pragma once
// The trace lines the WiFi engineering decoder reads (the WiFi driver's
// "[WIFI]" lines and the voice driver's "[VoRTP]" lines), told by their first
// characters. The decoder turns every other line away with this test; the
// trace parsers carry these lines' texts to the hub even in a raw-frame
// capture, whose other texts wait for the redecoding.
#include <string_view>

constexpr std::string_view kWiFiLinePrefix = "[WIFI]";
constexpr std::string_view kVoiceLinePrefix = "[VoRTP]";

inline bool IsWiFiDecoderLine(std::string_view text) {
    return text.starts_with(kWiFiLinePrefix) || text.starts_with(kVoiceLinePrefix);
}
