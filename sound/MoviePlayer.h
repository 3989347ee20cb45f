#pragma once
// Ten movie slots, each playing one MPEG movie over the main window (slot 0 over the
// whole client area, any slot in a rectangle). The frame loop polls for the end of a
// movie, which then restarts (loop) or stops.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Movie.h"
#include "platform/Window.h"

struct MovieSlot {
  int32_t playing = 0;
  std::unique_ptr<platform::MovieSlot> graph;  // null when not created
};

struct MovieRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

class MoviePlayer {
 public:
  static constexpr int32_t kSlots = 10;
  static constexpr int32_t kResultFail = static_cast<int32_t>(0x80004005);  // E_FAIL

  MoviePlayer();
  virtual ~MoviePlayer();
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;

  // 0 ready (also when already initialised), 1 when the slots cannot be made.
  int32_t Init(platform::WindowHandle window);
  int32_t CreateGraphs();
  // 0 started, otherwise a failure.
  int32_t Play(const char* path, int32_t fullScreen);
  int32_t PlayInRect(const char* path, const MovieRect& rect, int32_t slot);
  void Stop(int32_t slot);
  uint8_t Poll();
  int32_t SetVolume(int32_t volume, int32_t slot);
  void SetRate(double rate, int32_t slot);
  void Pause(int32_t slot);
  void Resume(int32_t slot);
  void HideAll(int32_t detach);
  void ReleaseGraphs();
  void Shutdown(int32_t detach);

  uint8_t MoviePlaying() const { return moviePlaying; }
  const std::string& MovieName() const { return movieName; }
  int32_t Initialised() const { return initialised; }
  uint8_t Loop() const { return loop; }
  void SetLoop(uint8_t on) { loop = on; }
  int64_t Duration() const { return duration; }
  // The slot, or null for a number outside 0..9 (slot numbers come from the script).
  MovieSlot* Slot(int32_t slot);

 private:
  int32_t Start(MovieSlot& s, const char* path, int32_t x, int32_t y, int32_t w, int32_t h, bool hideCursor);

  platform::WindowHandle ownerWindow = 0;
  MovieSlot slots[kSlots];
  uint8_t moviePlaying = 0;
  std::string movieName;  // the whole path, whatever its length
  int32_t initialised = 0;
  uint8_t loop = 0;
  int64_t duration = 0;
};
