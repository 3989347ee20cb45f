#pragma once
// Mouse and keyboard input turned into one code per turn: the area under the pointer
// or the keyboard focus (n), activated (n + 1000), right-clicked (n + 5000).
#include <array>
#include <cstdint>

#include "platform/Window.h"

class SetupHotSpots {
public:
    static constexpr int kAreas = 100;
    // Input word bits, with the code offset each gives, in the order a later one wins.
    struct ButtonOffset {
        int32_t bit;
        int32_t offset;
    };
    static constexpr std::array<ButtonOffset, 6> kButtonOffsets = {
        {{0x01, 1000}, {0x02, 2000}, {0x04, 3000}, {0x10, 5000}, {0x20, 6000}, {0x40, 7000}}};
    static constexpr int32_t kKeyBit = 0x100;

    struct Area {
        bool active = false;
        platform::Rect rect;
        uint16_t group = 0;
        int32_t key = -1;
        int32_t left = -1, up = -1, right = -1, down = -1;
    };
    struct Box {
        int32_t x, y, w, h;
    };

    void Bind(platform::WindowHandle window);
    void Unbind() { bound_ = false; }
    void SetEnabled(bool on) { enabled_ = on; }
    void SetSpaceAsEnter(bool on) { spaceAsEnter_ = on; }
    // The index, or -1 when it is out of range.
    int SetArea(int index, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t group, int32_t key, int32_t left,
                int32_t right, int32_t up, int32_t down);
    Box AreaRect(int index) const;
    void RemoveArea(int index);
    void RemoveAll();
    int Query(int32_t input, int32_t key, int32_t x, int32_t y);
    int QueryAtPointer(int32_t input, int32_t key);

    int Focus() const { return focus_; }
    int Hover() const { return hover_; }
    int GroupBit() const { return groupBit_; }

private:
    bool Active(int i) const { return i >= 0 && i < kAreas && areas_[i].active; }
    int Link(int from, int32_t key) const;

    bool bound_ = false;
    bool enabled_ = true;
    platform::WindowHandle window_ = 0;
    int32_t groupBit_ = 0;
    bool spaceAsEnter_ = false;
    int focus_ = -1;
    int hover_ = -1;
    int32_t lastX_ = 0, lastY_ = 0;
    std::array<Area, kAreas> areas_{};
};
