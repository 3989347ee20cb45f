/*
 * Keeps a fixed table of rectangles and turns each turn's input into an area index, an index plus
 * an offset, or -1. Query handles the key first, then the pointer, which takes over when it
 * changes area or a button is down. Focus and hover last between calls, so an answer depends on
 * earlier turns. Until Bind is called, Query gives -1.
 */
#include "installer/SetupHotSpots.h"

void SetupHotSpots::Bind(platform::WindowHandle window) {
    bound_ = true;
    window_ = window;
    groupBit_ = 0;
    focus_ = hover_ = -1;
}

int SetupHotSpots::SetArea(int index, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t group, int32_t key,
                           int32_t left, int32_t right, int32_t up, int32_t down) {
    if (index < 0 || index >= kAreas) return -1;
    Area& a = areas_[index];
    a.active = true;
    a.rect = {x, y, x + w, y + h};
    a.group = group;
    a.key = key;
    a.left = left;
    a.right = right;
    a.up = up;
    a.down = down;
    return index;
}

SetupHotSpots::Box SetupHotSpots::AreaRect(int index) const {
    if (!Active(index)) return {-1, -1, -1, -1};
    const platform::Rect& r = areas_[index].rect;
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void SetupHotSpots::RemoveArea(int index) {
    if (index < 0 || index >= kAreas) return;
    // Query returns the focus without testing that its area is active, so a removed area must not
    // keep it.
    if (focus_ == index) focus_ = -1;
    if (hover_ == index) hover_ = -1;
    areas_[index].active = false;
}

void SetupHotSpots::RemoveAll() {
    for (Area& a : areas_) a.active = false;
    focus_ = hover_ = -1;
}

// The neighbour in the arrow's direction; a link to an inactive area is no link.
int SetupHotSpots::Link(int from, int32_t key) const {
    const Area& a = areas_[from];
    int to = -1;
    switch (key) {
    case int32_t(platform::VK_LEFT): to = a.left; break;
    case int32_t(platform::VK_UP): to = a.up; break;
    case int32_t(platform::VK_RIGHT): to = a.right; break;
    case int32_t(platform::VK_DOWN): to = a.down; break;
    default: return -1;
    }
    return Active(to) ? to : -1;
}

namespace {
// Relies on left, up, right and down having consecutive key codes.
bool IsArrow(int32_t key) { return key >= int32_t(platform::VK_LEFT) && key <= int32_t(platform::VK_DOWN); }
}  // namespace

int SetupHotSpots::Query(int32_t input, int32_t key, int32_t x, int32_t y) {
    if (!bound_ || !enabled_) return -1;
    lastX_ = x;
    lastY_ = y;
    int r = -1;
    if ((input & kKeyBit) && groupBit_ >= 0) {
        bool handleKey = true;
        if (focus_ == -1) {
            // With no focus yet, the hovered area takes it, and its lowest group bit becomes
            // current: group 6 gives bit 1.
            if (Active(hover_) && areas_[hover_].group != 0) {
                focus_ = hover_;
                const uint16_t g = areas_[hover_].group;
                groupBit_ = 0;
                while (!(g & (1u << groupBit_))) ++groupBit_;
            } else if (IsArrow(key)) {
                handleKey = false;
                // The first arrow press only places the focus, on the lowest active index in the
                // current group; it doesn't also move it.
                for (int i = 0; i < kAreas; ++i)
                    if (areas_[i].active && groupBit_ < 16 && (areas_[i].group & (1u << groupBit_))) {
                        focus_ = r = i;
                        break;
                    }
                if (r == -1) return -1;
            }
        }
        if (handleKey) {
            if (focus_ != -1 && IsArrow(key)) {
                const int to = Link(focus_, key);
                if (to != -1) focus_ = r = to;
            }
            // Done before the key search, so an area's own space key can't match while this is on.
            if (spaceAsEnter_ && key == int32_t(platform::VK_SPACE)) key = int32_t(platform::VK_RETURN);
            if (r == -1) {
                if (key == int32_t(platform::VK_RETURN)) {
                    if (focus_ != -1)
                        r = focus_ + 1000;
                    else if (hover_ != -1)
                        r = hover_ + 1000;
                } else {
                    for (int i = 0; i < kAreas; ++i) {
                        const Area& a = areas_[i];
                        if (a.active && a.key == key) {
                            // Only an area linked to a neighbour takes the focus. The return skips
                            // the pointer step, so hover stays as it was.
                            if (a.left != -1 || a.up != -1 || a.right != -1 || a.down != -1) focus_ = i;
                            return i + 1000;
                        }
                    }
                }
            }
        }
    }
    int h = -1;
    for (int i = 0; i < kAreas; ++i) {
        const platform::Rect& rc = areas_[i].rect;
        if (areas_[i].active && x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom) {
            h = i;
            break;
        }
    }
    // A still pointer leaves the keyboard result alone. Moving to another area, or off one, drops
    // the focus and replaces even an Enter result with the plain index.
    if (hover_ == h && (input == 0 || input == kKeyBit)) {
        if (r == -1) r = focus_ != -1 ? focus_ : h;
    } else {
        hover_ = h;
        focus_ = -1;
        r = h;
    }
    // Later table entries win: input 0x11 over area 4 gives 1004, then 5004.
    if (hover_ != -1)
        for (const ButtonOffset& b : kButtonOffsets)
            if (input & b.bit) r = h + b.offset;
    return r;
}

int SetupHotSpots::QueryAtPointer(int32_t input, int32_t key) {
    platform::Point p;
    platform::GetCursorPos(&p);
    platform::ScreenToClient(window_, &p);
    return Query(input, key, p.x, p.y);
}
