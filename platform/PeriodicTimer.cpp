/*
 * Holds at most one backend timer: Start makes a fresh one, Stop halts and drops it, and with none
 * held Stop does nothing.
 */
#include "platform/PeriodicTimer.h"

#include "platform/WindowCore.h"

namespace platform {

PeriodicTimer::PeriodicTimer() : impl_(std::make_unique<Impl>()) {}

PeriodicTimer::~PeriodicTimer() { Stop(); }

bool PeriodicTimer::Start(uint32_t periodMs, Callback callback)
{
    // Stopping comes before the checks, so a refused Start also ends the old timer.
    Stop();
    if (periodMs == 0 || !callback) return false;
    impl_->timer = detail::CurrentBackendObject().MakePeriodicTimer();
    return impl_->timer && impl_->timer->Start(periodMs, std::move(callback));
}

void PeriodicTimer::Stop()
{
    if (impl_->timer) {
        impl_->timer->Stop();
        impl_->timer.reset();
    }
}

bool PeriodicTimer::IsRunning() const { return impl_->timer && impl_->timer->IsRunning(); }

} // namespace platform
