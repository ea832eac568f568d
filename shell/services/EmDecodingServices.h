#pragma once
// What the shell uses of engineering-mode decoding: the EM decoders of a
// document (EMInfoDecoder, one per SIM) and its WiFi engineering decoder
// (WiFiEngineerDB), driven by the main frame's timers.
#include <cstdint>

#include "ShellServiceTypes.h"

class EmDecodingServices {
public:
    virtual ~EmDecodingServices() = default;

    // ------------------------------------------------ EM decoders
    virtual int DecoderCount(const CLumbrixDoc& /*doc*/) const { return 0; }
    // EMInfoDecoder::Reset: clears every EM value of the decoder; the two
    // values are the FLC pool total and the maximum PDP count (-1 unknown).
    virtual void Reset(CLumbrixDoc& /*doc*/, int /*decoder*/, int32_t /*flcPoolTotal*/, int32_t /*maxPdpSupport*/) {}
    // EMInfoDecoder::RepeatLastMeasurement: closes the decoder's current
    // history period (timer 313 + decoder).
    virtual void RepeatLastMeasurement(CLumbrixDoc& /*doc*/, int /*decoder*/) {}
    // The decoder's "active" byte.
    virtual void SetActive(CLumbrixDoc& /*doc*/, int /*decoder*/, bool /*active*/) {}
    // The first decoder's TBF-format byte: set for the old GPRS TBF format.
    virtual bool IsOldTbfFormat(const CLumbrixDoc& /*doc*/) const { return false; }

    // ------------------------------------------------ WiFi decoder
    // WiFiEngineerDB::sampleInterval: the period of timers 140 to 142 (ms).
    virtual int32_t SampleInterval(const CLumbrixDoc& /*doc*/) const { return 1000; }
    virtual void SetSampleInterval(CLumbrixDoc& /*doc*/, int32_t /*milliseconds*/) {}
    // WiFiEngineerDB::timersStopped: set while a replay pauses or stops.
    virtual void SetTimersStopped(CLumbrixDoc& /*doc*/, bool /*stopped*/) {}
    // One group of the sample tables advances: timer 140, 141, 142.
    virtual void OnStateTimer(CLumbrixDoc& /*doc*/) {}
    virtual void OnVoiceTimer(CLumbrixDoc& /*doc*/) {}
    virtual void OnQueueTimer(CLumbrixDoc& /*doc*/) {}
};
