#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// A periodic timer that calls back off the window thread, standing in for the multimedia
// timer. SDL: its own thread. Headless: virtual, the callback runs on the caller's thread
// each time the virtual clock passes a period boundary.
// The callback should do little (post a message); it must not start or stop this timer.
class PeriodicTimer {
public:
    using Callback = std::function<void()>;

    PeriodicTimer();
    ~PeriodicTimer(); // stops
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Starts (or restarts) with the period; false when periodMs is 0 or the timer cannot run.
    bool Start(uint32_t periodMs, Callback callback);
    // When Stop returns, the callback is not running and will not run again.
    void Stop();
    bool IsRunning() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
