#pragma once

#include <cstdint>

// Times how long one input code has been held for the key-repeat filter.
class RepeatTimer {
public:
    RepeatTimer() = default;
    virtual ~RepeatTimer();

    static int32_t KeyOf(int32_t key) { return key; }

    void Start(int32_t key, int32_t delay, uint32_t now);
    void Update(uint32_t now);
    // 0 idle or another key (stops), 1 same key within its delay, 2 delay over (stops).
    int32_t Poll(int32_t key);
    int32_t Release(int32_t key);

    bool IsRunning() const { return running; }

    uint32_t startTime = 0;
    uint32_t elapsed = 0;
    int32_t delay = 0;
    int32_t key = 0;

private:
    // Kept apart from startTime: a clock that reads 0 must not make a running timer idle.
    bool running = false;
};
