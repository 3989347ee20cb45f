#pragma once
// Writes small MPEG-1 program streams (mpeg1video and MP2) for tests: the left half
// of the picture one colour, the right half another, and a sine tone.
#include <cstdint>
#include <string>

namespace platform::ffmpeg {

struct MovieFixture {
  int width = 160;
  int height = 120;
  int frames = 25;  // at 25 frames per second
  uint32_t left = 0xFF0000;   // 0x00RRGGBB
  uint32_t right = 0x0000FF;
  bool audio = true;
  int toneHz = 440;
  double toneLevel = 0.5;
};

// Native path; false when an encoder or the muxer is missing.
bool WriteMovieFixture(const std::string& path, const MovieFixture& f);

}  // namespace platform::ffmpeg
