// Reads a RIFF WAVE file a level names: PCM 8 or 16 bit, or 32-bit float, mono or stereo.
// Damaged or hostile bytes come back as a reason, never as a crash or an oversized buffer.
#pragma once

#include <string>
#include <string_view>

#include "engine/audio/SoundClip.h"

namespace engine {

/// Fills `clip` (rate, channels, samples) from `bytes`. Returns "" on success, else what is
/// wrong, to follow the file's name in a message ("is not a WAV file", ...). At most
/// kMaxSoundSeconds of sound are read; sample rates of 8000 to 192000 Hz.
std::string ReadWav(std::string_view bytes, SoundClip& clip);

}  // namespace engine
