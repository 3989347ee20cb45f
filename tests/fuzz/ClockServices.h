// Services whose clock moves while the script sleeps, as the game's does: the null
// services' clock stands still, which would hold a timed wait (a movie's) for ever.
#pragma once

#include <cstdint>

#include "script/ScenarioServices.h"

class ClockServices : public ScenarioServices {
public:
    uint32_t now = 0;
    void SleepMs(uint32_t ms) override { now += ms ? ms : 1; }
    uint32_t NowMs() override { return now; }
};
