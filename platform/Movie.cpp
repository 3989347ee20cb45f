/*
 * Passes slot creation, composing and visibility queries straight to the ffmpeg backend, apart
 * from a test flag that makes one creation fail.
 */
#include "platform/Movie.h"

#include "platform/ffmpeg/FfmpegMovie.h"

namespace platform {
namespace {
bool failNext = false;
}

std::unique_ptr<MovieSlot> CreateMovieSlot(WindowHandle owner) {
  if (failNext) {
    // Cleared first, so only one call fails and the next works again.
    failNext = false;
    return nullptr;
  }
  return ffmpeg::CreateSlot(owner);
}

void ComposeMovieFrames(WindowHandle window, uint32_t* pixels, int32_t width, int32_t height, int32_t pitchWords) {
  ffmpeg::Compose(window, pixels, width, height, pitchWords);
}

bool MovieVisible(WindowHandle window) { return ffmpeg::Visible(window); }

void FailNextMovieSlotCreation() { failNext = true; }

}  // namespace platform
