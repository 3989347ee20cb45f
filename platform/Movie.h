#pragma once
// Movie playback: one slot per movie, decoding MPEG video and audio. The video is drawn
// over the window's output in the slot's rectangle; the audio goes into the mixer.
// Time: the movie clock follows the platform clock (virtual in headless).
#include <cstdint>
#include <memory>

#include "platform/Window.h"

namespace platform {

enum class MovieEvent { None, Complete };

class MovieSlot {
 public:
  virtual ~MovieSlot() = default;
  // Opens and prepares a movie (Shift-JIS Windows path); replaces one already open.
  virtual bool open(const char* pathSjis) = 0;
  virtual bool isOpen() const = 0;
  // The rectangle in client coordinates the picture is stretched to.
  virtual void setRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void setVisible(bool visible) = 0;
  virtual void setHideCursor(bool hide) = 0;
  virtual bool run() = 0;
  virtual bool pause() = 0;
  virtual bool stop() = 0;  // keeps the position
  // One event per call, never waiting. Complete comes once, when both streams have
  // ended and the last frame's time has passed.
  virtual MovieEvent pollEvent() = 0;
  virtual bool seek(int64_t position100ns) = 0;
  virtual bool setRate(double rate) = 0;  // rate <= 0 is refused
  virtual int64_t duration100ns() const = 0;
  // Hundredths of a decibel, -10000..0; fails for a movie without audio.
  virtual bool setVolume(int32_t volume) = 0;
  virtual bool hasAudio() const = 0;
  // The current picture (0x00RRGGBB, the rectangle's size); null before the first.
  virtual const uint32_t* frame(int32_t* width, int32_t* height) = 0;
};

// A slot whose pictures are drawn over the window's output. Null when the movie
// service cannot start (or a test made it fail).
std::unique_ptr<MovieSlot> CreateMovieSlot(WindowHandle owner);

// The window output calls this after copying the game picture: every visible playing
// slot of the window draws its current picture over it (0x00RRGGBB words).
void ComposeMovieFrames(WindowHandle window, uint32_t* pixels, int32_t width, int32_t height, int32_t pitchWords);
// True while a slot of the window shows a picture (the output is then redrawn as the
// movie's frames fall due).
bool MovieVisible(WindowHandle window);

// Test hook: the next CreateMovieSlot fails.
void FailNextMovieSlotCreation();

}  // namespace platform
