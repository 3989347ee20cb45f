/*
 * Times one code at a time: Start arms the timer, and Poll judges by the elapsed time Update last
 * stored, so Update must run first.
 */
#include "app/RepeatTimer.h"

RepeatTimer::~RepeatTimer() = default;

void RepeatTimer::Start(int32_t k, int32_t d, uint32_t now) {
    startTime = now;
    elapsed = 0;
    delay = d;
    key = KeyOf(k);
    running = true;
}

void RepeatTimer::Update(uint32_t now) {
    // Unsigned subtraction survives a clock wrap: from 0xFFFFFFF0 to 0x10 gives 32.
    if (running)
        elapsed = now - startTime;
}

int32_t RepeatTimer::Poll(int32_t k) {
    if (running && k == key) {
        if (elapsed < static_cast<uint32_t>(delay))
            return 1;
        running = false;
        startTime = 0;
        return 2;
    }
    running = false;
    startTime = 0;
    return 0;
}

int32_t RepeatTimer::Release(int32_t k) {
    if (k == key) {
        running = false;
        startTime = 0;
    }
    return k;
}
