#pragma once

#include <SDL_mixer.h>

#include <string>
#include <string_view>

#include "platform/device.h"

namespace platform {

// What makes a file no cue: larger than kMaxCueBytes, or an MP3 longer than kMaxCueMs; "" when
// it may be decoded. A cue is a few seconds long: a 10-minute file would take 100 MB decoded.
constexpr size_t kMaxCueBytes = 4 * 1024 * 1024;
constexpr double kMaxCueMs = 60 * 1000;
std::string cueFault(std::string_view bytes, int outputRate = 44100);

// Decodes a sound asset into a chunk at the mixer's open format (null when it cannot be read or
// decoded; why goes into error). What the decoder writes about a damaged file is kept off
// standard error: in error when nothing decodes, else in *damage (when asked) for one log line.
Mix_Chunk* decodeSound(const Assets& assets, const std::string& assetPath, std::string& error,
                       std::string* damage = nullptr);
// The same from the file's bytes; safe on any thread once the mixer is open.
Mix_Chunk* decodeSoundBytes(const std::string& bytes, std::string& error,
                            std::string* damage = nullptr);
// Length of a decoded chunk, in milliseconds of the open mixer's format.
double chunkLengthMs(const Mix_Chunk& chunk);

// Frames of the sound card's buffer: a cue starts within about one buffer of its play.
constexpr int kMixerBufferFrames = 512;

// Opens SDL_mixer on the current audio driver in the one format both mixers decode to. What the
// sound system writes on the way (a missing card) is kept off standard error, and said in error
// when no device opens.
bool openMixerDevice(std::string& error);
// Opens SDL_mixer on the dummy audio driver, or shares the mixer already open: decoding without
// a sound card. Each open that succeeded is closed once.
bool openSilentMixer(std::string& error);
void closeSilentMixer();

}  // namespace platform
