#pragma once
// A periodic timer on its own thread whose callback only posts MusicTimerMessage to
// the main window; the window procedure then services the music on the window thread.
#include <atomic>
#include <cstdint>

#include "platform/PeriodicTimer.h"
#include "platform/Window.h"

constexpr uint32_t MusicTimerMessage = 0x8001;

// The window the timer callbacks post to (written before a timer starts).
extern std::atomic<platform::WindowHandle> g_TimerNotifyWindow;

class MultimediaTimer {
 public:
  using Callback = void (*)();

  MultimediaTimer();
  virtual ~MultimediaTimer();
  MultimediaTimer(const MultimediaTimer&) = delete;
  MultimediaTimer& operator=(const MultimediaTimer&) = delete;

  virtual void OnTimer() {}
  // Restarts the timer: every delay ms the callback (default TimerProc) runs.
  void Start(uint32_t delay, platform::WindowHandle window, int32_t unused, Callback callback = nullptr);
  void Stop();
  bool IsRunning() const { return timerId != 0; }
  static void TimerProc();

 protected:
  uint32_t timerId = 0;

 private:
  platform::PeriodicTimer timer_;
  static std::atomic<uint32_t> nextId_;
};
