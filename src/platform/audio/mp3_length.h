#pragma once

#include <optional>
#include <string_view>

namespace platform {

// The playing length of an MP3 file, in milliseconds at the given output rate, read from its
// headers alone: the first frame's Xing/Info tag gives the frame count and the encoder's LAME tag
// the samples a gapless decoder trims at both ends. Nothing for a file without those tags, of
// another sample rate than the output's, or malformed: decode it instead.
std::optional<double> mp3LengthMs(std::string_view bytes, int outputRate);

}  // namespace platform
