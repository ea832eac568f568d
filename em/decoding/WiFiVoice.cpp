// The voice-over-RTP half of the WiFi decoder: the "[VoRTP]" lines of the
// voice driver become one event list for all sessions and, per session id,
// the packet lists and the four rings of the downlink jitter buffer. Numbers
// a line lacks count as 0 (a line without "sid=" speaks of session 0).
// Sessions never end by themselves; events and packets grow until Reset.
#include <algorithm>

#include "WiFiEngineerDB.h"

namespace {
// Sorts voice trace lines by their prefix, parses the numbers and files them as events, packets or
// ring samples under a session id. Arrival and jitter lines bring a new value for one ring and
// repeat the last value in the other three, so one line gives each ring one sample. OnVoiceTimer
// repeats the last values of all four rings for each session. Enter start lines and packet lines
// create sessions, whereas ring samples for an unknown session are dropped. The methods share
// sessionMap and eventMap under lock, which must be re-entrant because they nest.
bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

constexpr std::string_view kArrivalFormat =
    "[VoRTP] DL-Arrival; sid=%d, seq=%d, ts=%d, type=%d, payload_sz=%d, pt=%d, m=%d";
// The larger of two 16-bit samples read as signed numbers: a negative sample
// (a time-stamp step backwards) never raises a maximum.
uint16_t SignedMax16(uint16_t a, uint16_t b) {
    // The values are stored unsigned but compared signed: with a = 5 and b = 65516, which reads as
    // -20, the result is 5. A plain unsigned comparison would give 65516.
    return static_cast<int16_t>(b) > static_cast<int16_t>(a) ? b : a;
}

constexpr std::string_view kPlayFormat = "[VoRTP] DL-Play; sid=%d, seq=%d, ts=%d, type=%d, payload_sz=%d, pt=%d, m=%d";
} // namespace

// ------------------------------------------------------------------ dispatch

void WiFiEngineerDB::HandleVoiceLine(const PS_Trc_Prim& record) {
    const std::string_view text = record.text;
    // Counted before the dispatch, so lines that match no branch are included. The counter is
    // atomic because lock is not held here.
    voiceLines_.fetch_add(1, std::memory_order_relaxed);
    if (text.starts_with("[VoRTP] Enter")) {
        OnVoiceEnter(record);
    } else if (text.starts_with("[VoRTP] UL")) {
        OnVoiceUplink(record);
    } else if (text.starts_with("[VoRTP] DL-Jitter;")) {
        HandleJitterLine(text);
    } else if (text.starts_with("[VoRTP] DL")) {
        // Held over the whole sequence, so that no other holder of lock sees the packet stored but
        // the rings only partly advanced.
        ALockGuard guard(lock);
        OnVoiceDownlink(record);
        if (Contains(text, "DL-Arrival")) {
            int32_t v[7] = {};
            ScanWiFiLine(text, kArrivalFormat, v, 7);
            // Index 6 is the m field of kArrivalFormat. OnVoiceDownlink has already created the
            // session, which AddArrivalMarker needs because it does not create one.
            AddArrivalMarker(v[0], v[6]);
            RepeatJitter(v[0]);
            RepeatOverrun(v[0]);
            RepeatPrebuffer(v[0]);
            // Armed for arrivals and recognised jitter lines; play, uplink and Enter lines do not
            // arm it.
            ArmTimer(kVoiceTimer);
        }
    }
}

void WiFiEngineerDB::HandleJitterLine(std::string_view text) {
    // Starts at zero so that fields the line lacks keep that value.
    int32_t v[5] = {};
    ALockGuard guard(lock);
    // The keyword picks the format, and the first match wins. A line with none of the three
    // keywords changes nothing and does not arm the timer.
    if (Contains(text, "overrun")) {
        ScanWiFiLine(text, "[VoRTP] DL-Jitter; sid=%d, overrun=%d", v, 2);
        AddOverrun(v[0], v[1]);
        RepeatJitter(v[0]);
        RepeatArrivalMarker(v[0]);
        RepeatPrebuffer(v[0]);
    } else if (Contains(text, "prebuf")) {
        ScanWiFiLine(text, "[VoRTP] DL-Jitter; sid=%d, prebuf=%d, fn=%d", v, 3);
        AddPrebuffer(v[0], v[1]);
        RepeatJitter(v[0]);
        RepeatArrivalMarker(v[0]);
        RepeatOverrun(v[0]);
    } else if (Contains(text, "new_ts")) {
        ScanWiFiLine(text, "[VoRTP] DL-Jitter; sid=%d, depth=%d, curJit=%d, old_ts=%d, new_ts=%d", v, 5);
        // The step in 8-sample units, toward zero; the difference of two
        // time stamps may not fit 32 bits.
        const int64_t step = (static_cast<int64_t>(v[4]) - v[3]) / 8;
        AddJitter(v[0], v[1], v[2], static_cast<int32_t>(step));
        RepeatArrivalMarker(v[0]);
        RepeatOverrun(v[0]);
        RepeatPrebuffer(v[0]);
    } else {
        return;
    }
    ArmTimer(kVoiceTimer);
}

// ------------------------------------------------------------------ sessions and packets

VoRTPSession* WiFiEngineerDB::FindSession(int32_t sid) {
    auto s = sessionMap.find(sid);
    return s == sessionMap.end() ? nullptr : &s->second;
}

const VoRTPSession* WiFiEngineerDB::FindSession(int32_t sid) const {
    auto s = sessionMap.find(sid);
    return s == sessionMap.end() ? nullptr : &s->second;
}

VoRTPSession& WiFiEngineerDB::SessionFor(int32_t sid) {
    // try_emplace leaves an existing session untouched and inserts a fresh one otherwise.
    return sessionMap.try_emplace(sid).first->second;
}

void WiFiEngineerDB::OnVoiceEnter(const PS_Trc_Prim& record) {
    const std::string_view text = record.text;
    struct Form {
        std::string_view part, format, label;
        int uplink; // 1 starts the uplink, 0 the downlink, -1 neither
    };
    // A stop has -1, so it logs an event but neither creates a session nor clears an active flag.
    static constexpr Form kForms[] = {
        {"UL::Start", "[VoRTP] Enter UL::Start; sid=%d, ts=%d", "UL start", 1},
        {"UL::Stop", "[VoRTP] Enter UL::Stop; sid=%d", "UL stop", -1},
        {"DL::Start", "[VoRTP] Enter DL::Start; sid=%d", "DL start", 0},
        {"DL::Stop", "[VoRTP] Enter DL::Stop; sid=%d", "DL stop", -1},
    };
    for (const Form& form : kForms) {
        if (!Contains(text, form.part))
            continue;
        int32_t v[2] = {};
        ScanWiFiLine(text, form.format, v, 2);
        ALockGuard guard(lock);
        // The current size serves as the next key, giving 0, 1, 2 and so on. This works while
        // entries are not removed singly; otherwise a key could be reused and overwrite an event.
        const auto number = static_cast<int32_t>(eventMap.size());
        eventMap[number] = VoRTPEvent{std::string(form.label), record.timeStamp, v[0]};
        if (form.uplink >= 0) {
            // made separates a session created by this very line from one that earlier packets or
            // the other direction created. The latter keeps its data if this direction was not yet
            // active.
            auto [s, made] = sessionMap.try_emplace(v[0]);
            uint8_t& active = form.uplink ? s->second.ulActive : s->second.dlActive;
            // A second start of the same direction begins the session anew.
            if (!made && active)
                s->second.Reset();
            active = 1;
        }
        return;
    }
}

void WiFiEngineerDB::OnVoiceUplink(const PS_Trc_Prim& record) {
    const std::string_view text = record.text;
    VoRTPUlPacket packet;
    std::string_view format;
    if (Contains(text, "UL-Born")) {
        format = "[VoRTP] UL-Born; sid=%d, ts=%d, type=%d, payload_sz=%d, m=%d";
        packet.label = "Born";
    } else if (Contains(text, "UL-Sent")) {
        format = "[VoRTP] UL-Sent; sid=%d, ts=%d, type=%d, payload_sz=%d, m=%d";
        packet.label = "Sent";
    } else {
        // Leaves before SessionFor, so an unknown uplink line creates no session.
        return;
    }
    int32_t v[5] = {};
    ScanWiFiLine(text, format, v, 5);
    packet.timeStamp = record.timeStamp;
    packet.ts = v[1];
    packet.type = v[2];
    packet.payload_sz = v[3];
    packet.m = v[4];
    // Taken after parsing, which works on locals alone and needs no lock.
    ALockGuard guard(lock);
    VoRTPSession& session = SessionFor(v[0]);
    const auto number = static_cast<int32_t>(session.ulPackets.size());
    session.ulPackets[number] = std::move(packet);
}

void WiFiEngineerDB::OnVoiceDownlink(const PS_Trc_Prim& record) {
    const std::string_view text = record.text;
    VoRTPDlPacket packet;
    std::string_view format;
    if (Contains(text, "DL-Arrival")) {
        format = kArrivalFormat;
        packet.label = "Arrival";
    } else if (Contains(text, "DL-Play")) {
        format = kPlayFormat;
        packet.label = "Play";
    } else {
        return;
    }
    int32_t v[7] = {};
    ScanWiFiLine(text, format, v, 7);
    packet.timeStamp = record.timeStamp;
    packet.seq = v[1];
    packet.ts = v[2];
    packet.type = v[3];
    packet.payload_sz = v[4];
    packet.pt = v[5];
    packet.m = v[6];
    ALockGuard guard(lock);
    VoRTPSession& session = SessionFor(v[0]);
    // Ties the packet to the jitter ring's count at this moment. For an arrival this is the count
    // before HandleVoiceLine repeats the jitter sample for the same line.
    packet.link = session.jitterCount;
    const auto number = static_cast<int32_t>(session.dlPackets.size());
    session.dlPackets[number] = std::move(packet);
}

// ------------------------------------------------------------------ rings

void WiFiEngineerDB::AddJitter(int32_t sid, int32_t depth, int32_t curJit, int32_t tsStep) {
    ALockGuard guard(lock);
    VoRTPSession* s = FindSession(sid);
    if (!s)
        return;
    // Depth, jitter and step share one write index, so a slot in the three rings describes the
    // same moment. The index may be advanced only after all three are stored.
    const auto w = static_cast<size_t>(s->jitterWrite);
    s->depthRing[w] = s->lastDepth = static_cast<uint16_t>(depth);
    s->curJitRing[w] = s->lastCurJit = static_cast<uint16_t>(curJit);
    // Keeps the low 16 bits: a step of -20 is stored as 65516, which SignedMax16 reads as -20
    // again.
    s->tsStepRing[w] = s->lastTsStep = static_cast<uint16_t>(tsStep);
    s->depthMax = SignedMax16(s->depthMax, s->lastDepth);
    s->curJitMax = SignedMax16(s->curJitMax, s->lastCurJit);
    s->tsStepMax = SignedMax16(s->tsStepMax, s->lastTsStep);
    StepLongRing(s->jitterStart, s->jitterWrite, s->jitterCount, jitterHold != 0);
}

void WiFiEngineerDB::AddArrivalMarker(int32_t sid, int32_t marker) {
    ALockGuard guard(lock);
    VoRTPSession* s = FindSession(sid);
    if (!s)
        return;
    s->arrivalRing[static_cast<size_t>(s->arrivalWrite)] = s->lastArrival = static_cast<uint16_t>(marker);
    StepShortRing(s->arrivalStart, s->arrivalWrite, s->arrivalCount);
}

void WiFiEngineerDB::AddOverrun(int32_t sid, int32_t overrun) {
    ALockGuard guard(lock);
    VoRTPSession* s = FindSession(sid);
    if (!s)
        return;
    s->overrunRing[static_cast<size_t>(s->overrunWrite)] = s->lastOverrun = static_cast<uint16_t>(overrun);
    s->overrunMax = SignedMax16(s->overrunMax, s->lastOverrun);
    // Passes its own hold switch, separate from the jitterHold that AddJitter uses. The arrival
    // and prebuffer rings have none.
    StepLongRing(s->overrunStart, s->overrunWrite, s->overrunCount, overrunHold != 0);
}

void WiFiEngineerDB::AddPrebuffer(int32_t sid, int32_t prebuffer) {
    ALockGuard guard(lock);
    VoRTPSession* s = FindSession(sid);
    if (!s)
        return;
    s->prebufferRing[static_cast<size_t>(s->prebufferWrite)] = s->lastPrebuffer = static_cast<uint16_t>(prebuffer);
    StepShortRing(s->prebufferStart, s->prebufferWrite, s->prebufferCount);
}

void WiFiEngineerDB::RepeatJitter(int32_t sid) {
    ALockGuard guard(lock);
    // The last values pass through int32_t and back to 16 bits unchanged, and since they already
    // went into the maxima, repeating them does not raise those.
    if (const VoRTPSession* s = FindSession(sid))
        AddJitter(sid, s->lastDepth, s->lastCurJit, s->lastTsStep);
}

void WiFiEngineerDB::RepeatArrivalMarker(int32_t sid) {
    ALockGuard guard(lock);
    if (const VoRTPSession* s = FindSession(sid))
        AddArrivalMarker(sid, s->lastArrival);
}

void WiFiEngineerDB::RepeatOverrun(int32_t sid) {
    ALockGuard guard(lock);
    if (const VoRTPSession* s = FindSession(sid))
        AddOverrun(sid, s->lastOverrun);
}

void WiFiEngineerDB::RepeatPrebuffer(int32_t sid) {
    ALockGuard guard(lock);
    if (const VoRTPSession* s = FindSession(sid))
        AddPrebuffer(sid, s->lastPrebuffer);
}

void WiFiEngineerDB::OnVoiceTimer() {
    ALockGuard guard(lock);
    // Iterating is sound because the repeats find sessions through FindSession and never insert
    // into or erase from sessionMap.
    for (const auto& [sid, session] : sessionMap) {
        RepeatJitter(sid);
        RepeatArrivalMarker(sid);
        RepeatOverrun(sid);
        RepeatPrebuffer(sid);
    }
}

// Reads the three positions under one lock so that they belong together. An unknown session gives
// zeros, the same as an empty ring with count 0.
void WiFiEngineerDB::GetJitterRing(int32_t sid, int32_t& start, int32_t& write, int32_t& count) const {
    ALockGuard guard(lock);
    const VoRTPSession* s = FindSession(sid);
    start = s ? s->jitterStart : 0;
    write = s ? s->jitterWrite : 0;
    count = s ? s->jitterCount : 0;
}

void WiFiEngineerDB::GetArrivalRing(int32_t sid, int32_t& start, int32_t& count) const {
    ALockGuard guard(lock);
    const VoRTPSession* s = FindSession(sid);
    start = s ? s->arrivalStart : 0;
    count = s ? s->arrivalCount : 0;
}

void WiFiEngineerDB::GetOverrunRing(int32_t sid, int32_t& start, int32_t& write, int32_t& count) const {
    ALockGuard guard(lock);
    const VoRTPSession* s = FindSession(sid);
    start = s ? s->overrunStart : 0;
    write = s ? s->overrunWrite : 0;
    count = s ? s->overrunCount : 0;
}

void WiFiEngineerDB::GetPrebufferRing(int32_t sid, int32_t& start, int32_t& count) const {
    ALockGuard guard(lock);
    const VoRTPSession* s = FindSession(sid);
    start = s ? s->prebufferStart : 0;
    count = s ? s->prebufferCount : 0;
}
