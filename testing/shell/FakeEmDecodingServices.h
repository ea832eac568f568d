/*
 * Stands in for the decoders and their timers without decoding anything. Setters write a line and
 * keep the value, so the matching field or query shows the latest setting; the remaining commands
 * only write a line. The state is held once for the whole object, so different documents passed in
 * share it.
 */
#pragma once
// Engineering-mode decoding, faked: calls recorded in log; the decoder
// count, the TBF format and the WiFi sample interval are the test's, the
// active flags and the stop flag are kept as set.
#include <map>

#include "EmDecodingServices.h"
#include "FakeCallLog.h"

class FakeEmDecodingServices : public EmDecodingServices {
public:
    FakeCallLog log;

    int decoderCount = 2;
    bool oldTbfFormat = false;
    int32_t sampleInterval = 1000;
    bool timersStopped = false;
    // Holds only decoders that SetActive was called for, so a missing key means never set, not
    // inactive. The index is not checked against decoderCount.
    std::map<int, bool> active;

    int DecoderCount(const CLumbrixDoc&) const override { return decoderCount; }
    void Reset(CLumbrixDoc& doc, int decoder, int32_t flcPoolTotal, int32_t maxPdpSupport) override {
        log.Record("Reset", doc, decoder, flcPoolTotal, maxPdpSupport);
    }
    void RepeatLastMeasurement(CLumbrixDoc& doc, int decoder) override {
        log.Record("RepeatLastMeasurement", doc, decoder);
    }
    void SetActive(CLumbrixDoc& doc, int decoder, bool on) override {
        log.Record("SetActive", doc, decoder, on);
        active[decoder] = on;
    }
    bool IsOldTbfFormat(const CLumbrixDoc&) const override { return oldTbfFormat; }
    int32_t SampleInterval(const CLumbrixDoc&) const override { return sampleInterval; }
    void SetSampleInterval(CLumbrixDoc& doc, int32_t milliseconds) override {
        log.Record("SetSampleInterval", doc, milliseconds);
        // Replaces the test's preset, so SampleInterval returns the new value from here on.
        sampleInterval = milliseconds;
    }
    void SetTimersStopped(CLumbrixDoc& doc, bool stopped) override {
        log.Record("SetTimersStopped", doc, stopped);
        timersStopped = stopped;
    }
    // The timer handlers log even while timersStopped is true; the flag does not hold them back.
    void OnStateTimer(CLumbrixDoc& doc) override { log.Record("OnStateTimer", doc); }
    void OnVoiceTimer(CLumbrixDoc& doc) override { log.Record("OnVoiceTimer", doc); }
    void OnQueueTimer(CLumbrixDoc& doc) override { log.Record("OnQueueTimer", doc); }
};
