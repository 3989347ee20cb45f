/*
 * Runs a callback periodically, by default one that posts a message to a window held in a global,
 * so the latest Start of any timer decides where the default callback posts.
 */
#include "sound/MultimediaTimer.h"

std::atomic<platform::WindowHandle> g_TimerNotifyWindow{0};
std::atomic<uint32_t> MultimediaTimer::nextId_{1};

MultimediaTimer::MultimediaTimer() = default;

MultimediaTimer::~MultimediaTimer() { Stop(); }

void MultimediaTimer::Start(uint32_t delay, platform::WindowHandle window, int32_t, Callback callback) {
  Stop();
  g_TimerNotifyWindow.store(window);
  // The callback holds nothing of this object: a tick in flight may outlive it.
  Callback cb = callback ? callback : &MultimediaTimer::TimerProc;
  // When the timer cannot start, timerId stays 0, so IsRunning is false and Stop does nothing.
  if (timer_.Start(delay, [cb] { cb(); })) timerId = nextId_.fetch_add(1);
}

void MultimediaTimer::Stop() {
  if (!timerId) return;
  timer_.Stop();
  timerId = 0;
}

void MultimediaTimer::TimerProc() { platform::PostMessage(g_TimerNotifyWindow.load(), MusicTimerMessage, 0, 0); }
