/*
 * Passes clock reads and sleeps to the backend object current at the call.
 */
#include "platform/Clock.h"

#include "platform/WindowCore.h"

namespace platform {

uint32_t TimeGetTime() { return detail::CurrentBackendObject().ReadClock(); }

void Sleep(uint32_t ms) { detail::CurrentBackendObject().Sleep(ms); }

} // namespace platform
