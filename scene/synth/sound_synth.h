#pragma once

// The game's sound effects and background music, made in code at start-up.
// Clips are mono 16-bit PCM at kSampleRate; the audio backend wraps them in whatever it needs.

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

constexpr int kSampleRate = 44100;

// Mono 16-bit PCM of a named clip; empty for an unknown name.
// Effects peak near -6 dBFS and start and end at silence. "music" is quieter and loops
// seamlessly: its last sample runs straight into its first.
std::vector<int16_t> Make(const std::string& name);

// The names Make knows, in a stable order.
const std::vector<std::string>& ClipNames();

}  // namespace synth
