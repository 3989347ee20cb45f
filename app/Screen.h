#pragma once

#include <cstdint>

// One of the game's screens, built once at start and kept for the whole run.
class Screen {
public:
    Screen() = default;
    virtual ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Restart the screen at its first state.
    virtual void Reset() = 0;
    // Give back the screen's surfaces and text resources.
    virtual void Release() = 0;
    // One step of the state machine; non-zero asks to run again within the same frame.
    virtual int32_t Run() = 0;
    virtual int32_t GetMode() { return -1; }
    virtual void SetMode(int32_t mode) {}
    virtual void ClearSelection() {}
    virtual void SetLineWait(int32_t wait) {}
    virtual void SetShownEntry(int32_t entry) {}
    virtual void SetLoadMode(int32_t loadMode) {}
};
