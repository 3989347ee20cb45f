/*
 * Runs movies in up to ten slots over one owner window. CreateGraphs gives each slot its platform
 * graph, Play and PlayInRect open and start a movie through the common Start, and Poll, called
 * again and again, rewinds or stops a movie that has ended. The playing flag, loop flag and movie
 * name belong to the player and not to a slot, so the latest start or stop in one slot changes
 * what is reported for all. A slot without a graph refuses to start and ignores the other calls.
 */
#include "sound/MoviePlayer.h"

MoviePlayer::MoviePlayer() = default;

MoviePlayer::~MoviePlayer() { Shutdown(1); }

MovieSlot* MoviePlayer::Slot(int32_t slot) {
  if (slot < 0 || slot >= kSlots) return nullptr;
  return &slots[slot];
}

int32_t MoviePlayer::Init(platform::WindowHandle window) {
  if (initialised) return 0;
  ownerWindow = window;
  // A failure half way releases the graphs already made, so a later Init begins with empty slots.
  if (CreateGraphs() != 0) {
    Shutdown(1);
    return 1;
  }
  initialised = 1;
  return 0;
}

int32_t MoviePlayer::CreateGraphs() {
  for (MovieSlot& s : slots) {
    // A slot that has its graph keeps it, so a repeated call fills only the gaps.
    if (s.graph) continue;
    s.graph = platform::CreateMovieSlot(ownerWindow);
    if (!s.graph) return kResultFail;
  }
  return 0;
}

// The caller has checked that s.graph exists. The rectangle is set before the window is shown, so
// the movie does not appear in its old place; run is not tried when pause fails.
int32_t MoviePlayer::Start(MovieSlot& s, const char* path, int32_t x, int32_t y, int32_t w, int32_t h,
                           bool hideCursor) {
  if (!s.graph->open(path)) return kResultFail;
  s.graph->setRect(x, y, w, h);
  s.graph->setHideCursor(hideCursor);
  s.graph->setVisible(true);
  if (!s.graph->pause() || !s.graph->run()) return kResultFail;
  return 0;
}

int32_t MoviePlayer::Play(const char* path, int32_t fullScreen) {
  MovieSlot& s = slots[0];
  if (!s.graph) return kResultFail;
  if (moviePlaying == 1) {
    // A second movie while one runs only stops the first.
    Stop(0);
    return kResultFail;
  }
  // Full-screen video mode is not offered: the movie is not started.
  if (fullScreen == 1) return kResultFail;
  // Used as it stands when there is no owner window. GetClientRect gives edges, while Start wants
  // a width and a height, hence the subtractions.
  platform::Rect client{0, 0, platform::kClientWidth, platform::kClientHeight};
  if (ownerWindow) platform::GetClientRect(ownerWindow, &client);
  const int32_t r =
      Start(s, path, client.left, client.top, client.right - client.left, client.bottom - client.top, true);
  if (r != 0) return r;
  moviePlaying = 1;
  s.playing = 1;
  movieName = path ? path : "";
  return 0;
}

int32_t MoviePlayer::PlayInRect(const char* path, const MovieRect& rect, int32_t slot) {
  MovieSlot* s = Slot(slot);
  if (!s || !s->graph) return kResultFail;
  const int32_t r = Start(*s, path, rect.x, rect.y, rect.width, rect.height, false);
  if (r != 0) return r;
  moviePlaying = 1;
  s->playing = 1;
  movieName = path ? path : "";
  // In units of 100 ns: a ten-second movie gives 100,000,000.
  duration = s->graph->duration100ns();
  return 0;
}

void MoviePlayer::Stop(int32_t slot) {
  MovieSlot* s = Slot(slot);
  if (s && s->graph && s->playing) {
    s->graph->setVisible(false);
    s->graph->stop();
    moviePlaying = 0;
  }
  // Loop is common to all slots and is cleared even when the slot number is out of range or
  // nothing plays there.
  loop = 0;
}

uint8_t MoviePlayer::Poll() {
  if (!slots[0].graph) return 0;
  for (int32_t i = 0; i < kSlots; ++i) {
    MovieSlot& s = slots[i];
    if (!s.playing || !s.graph) continue;
    if (s.graph->pollEvent() != platform::MovieEvent::Complete) continue;
    // Rewinding leaves moviePlaying set; Stop clears it, and the return value below shows that in
    // the same call.
    if (loop == 1)
      s.graph->seek(0);
    else
      Stop(i);
  }
  return moviePlaying;
}

// Slot -1 means every playing slot, and the first one that refuses ends the loop with 0, leaving
// later slots as they were. For a single slot the result is 1 even if the slot is idle or out of
// range.
int32_t MoviePlayer::SetVolume(int32_t volume, int32_t slot) {
  if (volume < -10000 || volume > 0) return 0;
  if (slot == -1) {
    for (MovieSlot& s : slots)
      if (s.playing == 1 && s.graph && !s.graph->setVolume(volume)) return 0;
    return 1;
  }
  MovieSlot* s = Slot(slot);
  if (s && s->playing == 1 && s->graph) s->graph->setVolume(volume);
  return 1;
}

void MoviePlayer::SetRate(double rate, int32_t slot) {
  MovieSlot* s = Slot(slot);
  if (s && s->playing && s->graph) s->graph->setRate(rate);
}

void MoviePlayer::Pause(int32_t slot) {
  MovieSlot* s = Slot(slot);
  if (s && s->graph) s->graph->pause();
}

void MoviePlayer::Resume(int32_t slot) {
  MovieSlot* s = Slot(slot);
  if (s && s->graph) s->graph->run();
}

void MoviePlayer::HideAll(int32_t detach) {
  for (MovieSlot& s : slots)
    if (s.graph) s.graph->setVisible(false);
}

void MoviePlayer::ReleaseGraphs() {
  for (MovieSlot& s : slots) {
    s.graph.reset();
    s.playing = 0;
  }
}

// Also the way back from a failed Init and the destructor's work, so it must cope with slots that
// have no graph.
void MoviePlayer::Shutdown(int32_t detach) {
  HideAll(detach);
  ReleaseGraphs();
  // Nothing plays without graphs: a later Play must not take a movie to be running.
  moviePlaying = 0;
  initialised = 0;
}
