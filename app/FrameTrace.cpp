/*
 * Checks the backend on each call, so callers can trace under either one.
 */
#include "app/FrameTrace.h"

#include "platform/Window.h"
#include "platform/headless/Headless.h"

void FrameTrace(const std::string& line) {
    if (platform::CurrentBackend() == platform::BackendKind::Headless)
        platform::headless::AddLogLine(line);
}
