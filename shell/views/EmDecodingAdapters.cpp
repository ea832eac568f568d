/*
 * Passes the shell's engineering-mode calls on to the decoders and the WiFi database of the
 * document given with each call, keeping no state of its own. Decoder calls go through one bounds
 * check, while the WiFi settings are read and written under the database's own lock.
 */
#include "EmDecodingAdapters.h"

#include "LumbrixDoc.h"
#include "WiFiEngineerDB.h"

namespace {
// The sign is tested before the cast, since -1 as size_t would become a huge index. With two
// decoders, 0 and 1 give a decoder, and 2 gives null, which the callers skip.
EMInfoDecoder* DecoderAt(CLumbrixDoc& doc, int decoder) {
    EmDecoderList& list = doc.EmDecoders();
    if (decoder < 0 || static_cast<size_t>(decoder) >= list.Count())
        return nullptr;
    return &list.At(static_cast<size_t>(decoder));
}
} // namespace

int EmDecodingAdapter::DecoderCount(const CLumbrixDoc& doc) const {
    return static_cast<int>(doc.EmDecoders().Count());
}

void EmDecodingAdapter::Reset(CLumbrixDoc& doc, int decoder, int32_t flcPoolTotal, int32_t maxPdpSupport) {
    if (EMInfoDecoder* d = DecoderAt(doc, decoder))
        d->Reset(flcPoolTotal, maxPdpSupport);
}

void EmDecodingAdapter::RepeatLastMeasurement(CLumbrixDoc& doc, int decoder) {
    if (EMInfoDecoder* d = DecoderAt(doc, decoder))
        d->RepeatLastMeasurement();
}

void EmDecodingAdapter::SetActive(CLumbrixDoc& doc, int decoder, bool active) {
    if (EMInfoDecoder* d = DecoderAt(doc, decoder))
        d->SetEmActive(active);
}

bool EmDecodingAdapter::IsOldTbfFormat(const CLumbrixDoc& doc) const {
    const EmDecoderList& list = doc.EmDecoders();
    // The count is tested first because At(0) needs at least one decoder.
    return list.Count() > 0 && list.At(0).IsOldTbfLayout();
}

// ------------------------------------------------------------------ WiFi

int32_t EmDecodingAdapter::SampleInterval(const CLumbrixDoc& doc) const {
    const WiFiEngineerDB& wifi = doc.WiFiDecoder();
    // The guard lasts until the function returns, so the value is copied out while the lock is
    // still held.
    ALockGuard guard(wifi.lock);
    return wifi.sampleInterval;
}

void EmDecodingAdapter::SetSampleInterval(CLumbrixDoc& doc, int32_t milliseconds) {
    WiFiEngineerDB& wifi = doc.WiFiDecoder();
    ALockGuard guard(wifi.lock);
    wifi.sampleInterval = milliseconds;
}

void EmDecodingAdapter::SetTimersStopped(CLumbrixDoc& doc, bool stopped) {
    WiFiEngineerDB& wifi = doc.WiFiDecoder();
    ALockGuard guard(wifi.lock);
    wifi.timersStopped = stopped ? 1 : 0;
}

void EmDecodingAdapter::OnStateTimer(CLumbrixDoc& doc) {
    doc.WiFiDecoder().OnStateTimer();
}

void EmDecodingAdapter::OnVoiceTimer(CLumbrixDoc& doc) {
    doc.WiFiDecoder().OnVoiceTimer();
}

void EmDecodingAdapter::OnQueueTimer(CLumbrixDoc& doc) {
    doc.WiFiDecoder().OnQueueTimer();
}
