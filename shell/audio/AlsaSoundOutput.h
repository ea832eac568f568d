#pragma once
// The sound alerts on the system's sound device through ALSA's "default"
// device (which reaches a PipeWire or PulseAudio desktop through its
// plug-ins). The player thread calls it; writes never wait long, and a
// missing or failing device makes the alerts silent.
#include <memory>

#include "SoundOutput.h"

// A new ALSA output; null when the program was built without ALSA.
std::unique_ptr<SoundOutput> MakeAlsaSoundOutput();

// The ALSA sample format (snd_pcm_format_t) for a wave format, -1 when ALSA
// cannot play it: PCM of 8 (unsigned), 16, 24 (packed) or 32 bits, 1 to 8
// channels, whole frames (block align = channels x bits / 8), 1 kHz to 384 kHz.
int AlsaSampleFormat(const WaveFormat& format);
