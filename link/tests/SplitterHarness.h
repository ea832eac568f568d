#pragma once
// Runs a frame splitter over a byte stream on the test's own thread and
// records every callback in order as a short text:
//   "L1 <hex>"  "L1E <text>"  "PS <type> <hex>"  "PSE <text>"
//   "ASM <hex>" "ASME <code>" "FULL <which>"     "END"
#include <cstdio>
#include <string>
#include <vector>

#include "FrameEncoder.h"
#include "L1Statistics.h"
#include "PSStatistics.h"
#include "TargetCapability.h"
#include "commFrame.h"

struct SplitterOptions {
    uint8_t escapeMode = 0;
    bool extendedLeads = false;
    bool l1DeliveryOff = false;
    bool psCallback = true;
    uint8_t checksumMode = 1;
    uint8_t payloadEscapeMode = 1;
    bool busMonitorDetection = false;
    bool asmOutputs = true;
    std::vector<uint32_t> features; // feature flags set for the run
    std::vector<int> chunks;        // sizes of the source's answers
    std::FILE* firstRawFile = nullptr;
    std::FILE* secondRawFile = nullptr;
    int overflowReports = 0;
};

inline std::string Hex(const uint8_t* p, int n) {
    std::string s;
    char b[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", p[i]);
        s += b;
    }
    return s;
}
inline std::string Hex(const Bytes& v) {
    return Hex(v.data(), static_cast<int>(v.size()));
}

class SplitterRun {
public:
    std::vector<std::string> events;
    L1Statistics l1Stats;
    PSStatistics psStats;
    TargetCapability capability;
    commFrame frame;
    FrameStreamSource source;

    static void OnL1(const uint8_t* p, int n, void* c) { Self(c)->events.push_back("L1 " + Hex(p, n)); }
    static void OnL1Error(const std::string& t, void* c) { Self(c)->events.push_back("L1E " + t); }
    static void OnPs(const uint8_t* type, const uint8_t* p, int n, void* c) {
        Self(c)->events.push_back("PS " + Hex(type, 1) + " " + Hex(p, n));
    }
    static void OnPsError(const std::string& t, void* c) { Self(c)->events.push_back("PSE " + t); }
    static void OnAsm(const uint8_t* p, int n, void* c) { Self(c)->events.push_back("ASM " + Hex(p, n)); }
    static void OnAsmError(int code, void* c) {
        char b[32];
        std::snprintf(b, sizeof b, "ASME %X", code);
        Self(c)->events.push_back(b);
    }
    static void OnFull(int which, void* c) { Self(c)->events.push_back("FULL " + std::to_string(which)); }
    static void OnRunEnd(void* c) { Self(c)->events.push_back("END"); }

    // Runs the splitter until the stream is used up; the run-end callback's
    // "END" is dropped from the events unless keepEnd is set.
    std::vector<std::string> Run(const Bytes& stream, const SplitterOptions& o, bool keepEnd = false) {
        events.clear();
        capability.Clear();
        for (uint32_t f : o.features)
            capability.Set(f);
        frame.SetCapability(&capability);
        frame.SetStatistics(&l1Stats, &psStats);
        frame.SetChecksumMode(o.checksumMode);
        frame.SetPayloadEscapeMode(o.payloadEscapeMode);
        frame.SetPsRunEndCallback(&SplitterRun::OnRunEnd);
        if (o.asmOutputs)
            frame.SetAsmOutputs(o.busMonitorDetection, &OnAsm, &OnAsmError, this, o.firstRawFile,
                                o.secondRawFile, &OnFull, this);
        else
            frame.SetAsmOutputs(o.busMonitorDetection, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr);
        source.SetData(stream);
        source.SetChunks(o.chunks);
        source.SetOverflowReports(o.overflowReports);
        source.SetOnEnd([this] { frame.RequestStop(); });
        if (!frame.Setup(&source, &OnL1, &OnL1Error, this, o.psCallback ? &OnPs : nullptr, &OnPsError, this,
                         o.escapeMode, o.l1DeliveryOff, o.extendedLeads))
            events.push_back("SETUP FAILED");
        else
            frame.Run();
        if (!keepEnd && !events.empty() && events.back() == "END")
            events.pop_back();
        return events;
    }

private:
    static SplitterRun* Self(void* c) { return static_cast<SplitterRun*>(c); }
};
