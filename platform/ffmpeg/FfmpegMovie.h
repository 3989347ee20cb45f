#pragma once
// Movie slots decoded with FFmpeg (libavformat, libavcodec, libswscale, libswresample).
#include <memory>

#include "platform/Movie.h"

namespace platform::ffmpeg {

std::unique_ptr<MovieSlot> CreateSlot(WindowHandle owner);
void Compose(WindowHandle window, uint32_t* pixels, int32_t width, int32_t height, int32_t pitchWords);
bool Visible(WindowHandle window);

}  // namespace platform::ffmpeg
