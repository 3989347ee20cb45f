/*
 * Updates a screen's hover, keyboard and previous indexes through Items, whose members are
 * references, so the by-value argument still writes the screen's own fields.
 */
#include "screens/ScreenInput.h"

#include "screens/ScreenCalls.h"

namespace screen_input {

int32_t FollowCursor(InputState& in, platform::WindowHandle window, Items items) {
    // Saved before the hit test overwrites hover; the result is 1 when the two differ.
    items.previous = items.hover;
    items.hover = items.keyIndex = in.HitTest(window);
    return items.hover != items.previous ? 1 : 0;
}

int32_t HoldKeyItemOrFollow(InputState& in, platform::WindowHandle window, Items items) {
    if (items.keyIndex != -1) {
        items.previous = items.keyIndex;
        return 0;
    }
    return FollowCursor(in, window, items);
}

int32_t RingStep(int32_t index, int32_t count, bool forward) {
    // With count 7, forward from 6 gives 0 and back from -1 gives 6.
    if (forward)
        return index < 0 || index >= count - 1 ? 0 : index + 1;
    return index <= 0 || index >= count ? count - 1 : index - 1;
}

int32_t SwitchDisplay(ScreenCalls& calls, InputCode code) {
    if (code != 'F' && code != 'W')
        return 0;
    calls.SetFullScreen(code == 'F' ? 1 : 0);
    return 1;
}

void ReleaseLetter(InputState& in, char upper) {
    in.Release(InputCode(upper - 'A' + 'a'));
    in.Release(InputCode(upper));
}

}  // namespace screen_input
