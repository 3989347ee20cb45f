#pragma once
// The steps the screens' input maps share: the item under a moved cursor, a keyboard
// item that holds, the display keys and the release of a letter key.
#include <cstdint>

#include "app/InputState.h"
#include "platform/Window.h"
#include "screens/ConfirmBox.h"

class ScreenCalls;

namespace screen_input {

// A screen's three item indexes (hovered, keyboard, previous; -1 none).
struct Items {
    Items(int32_t& hover, int32_t& keyIndex, int32_t& previous) : hover(hover), keyIndex(keyIndex), previous(previous) {}
    Items(ConfirmItems& items) : Items(items.hover, items.keyIndex, items.previous) {}
    int32_t& hover;
    int32_t& keyIndex;
    int32_t& previous;
};

// The item under the cursor becomes the hovered and the keyboard item, the old hover
// the previous one. 1 when the hovered item changed.
int32_t FollowCursor(InputState& in, platform::WindowHandle window, Items items);

// A step with a code the map does not take: a keyboard item holds (it becomes the
// previous one); without one the hover follows the cursor. 1 when the hover changed.
int32_t HoldKeyItemOrFollow(InputState& in, platform::WindowHandle window, Items items);

// The next index round a ring of count items, forward or back; from outside the
// ring, forward starts at the first and back at the last.
int32_t RingStep(int32_t index, int32_t count, bool forward);

// "F" (70) full screen and "W" (87) window. 1 when the code was one of them.
int32_t SwitchDisplay(ScreenCalls& calls, InputCode code);

// Lets go of a letter key in both cases, so the screen it opened does not take it again.
void ReleaseLetter(InputState& in, char upper);

}  // namespace screen_input
