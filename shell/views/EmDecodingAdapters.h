#pragma once
// The shell's engineering-mode decoding service over the document's decoders
// (EMInfoDecoder, one per SIM, in the document's EmDecoderList). The main
// frame's engineering-mode commands and timers reach the decoders through it.
//
//   EmDecodingAdapter emDecoding;
//   services.emDecoding = &emDecoding;
//
// The WiFi part drives the document's WiFiEngineerDB (timers 140 to 142).
#include "EmDecodingServices.h"

class EmDecodingAdapter : public EmDecodingServices {
public:
    int DecoderCount(const CLumbrixDoc& doc) const override;
    // A decoder index outside the document's list changes nothing.
    void Reset(CLumbrixDoc& doc, int decoder, int32_t flcPoolTotal, int32_t maxPdpSupport) override;
    void RepeatLastMeasurement(CLumbrixDoc& doc, int decoder) override;
    void SetActive(CLumbrixDoc& doc, int decoder, bool active) override;
    // The first decoder's TBF layout; false without decoders.
    bool IsOldTbfFormat(const CLumbrixDoc& doc) const override;

    int32_t SampleInterval(const CLumbrixDoc& doc) const override;
    void SetSampleInterval(CLumbrixDoc& doc, int32_t milliseconds) override;
    void SetTimersStopped(CLumbrixDoc& doc, bool stopped) override;
    void OnStateTimer(CLumbrixDoc& doc) override;
    void OnVoiceTimer(CLumbrixDoc& doc) override;
    void OnQueueTimer(CLumbrixDoc& doc) override;
};
