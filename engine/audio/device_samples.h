#pragma once
// A clip's 16-bit samples converted to the audio device's format, rate and channels.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

/// `count` interleaved samples of `channels` at `rate` into `out`, in SDL's audio `format`
/// with `device_channels` at `device_rate`; `out` ends on a whole frame and keeps no room
/// past it. False (and `out` unspecified) when SDL cannot.
bool convert_to_device(const int16_t* samples, size_t count, int channels, int rate, uint16_t format,
                       int device_channels, int device_rate, std::vector<uint8_t>& out);

}  // namespace eng
