/*
 * Turns SDL keycodes into Win32 virtual-key codes. Letters and digits are computed from their
 * place in a run of consecutive codes; other keys are looked up by a linear search of a constant
 * table, and a key in neither gives 0. The code keeps no state, so calls do not depend on one
 * another.
 */
#include "platform/sdl/SdlKeys.h"

#include <SDL.h>

#include "platform/Window.h"

namespace platform::sdl {

namespace {

struct KeyEntry {
    SDL_Keycode sdl;
    uint32_t vk;
};

// Several SDL keys may share one virtual key: left and right Shift both give VK_SHIFT, and keypad
// Enter gives VK_RETURN, so the side or pad is lost here. The search stops at the first match, so
// a keycode entered twice would use its earlier row.
constexpr KeyEntry kKeys[] = {
    {SDLK_BACKSPACE, VK_BACK},   {SDLK_TAB, VK_TAB},           {SDLK_CLEAR, VK_CLEAR},
    {SDLK_RETURN, VK_RETURN},    {SDLK_KP_ENTER, VK_RETURN},   {SDLK_LSHIFT, VK_SHIFT},
    {SDLK_RSHIFT, VK_SHIFT},     {SDLK_LCTRL, VK_CONTROL},     {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},        {SDLK_RALT, VK_MENU},         {SDLK_PAUSE, VK_PAUSE},
    {SDLK_CAPSLOCK, VK_CAPITAL}, {SDLK_ESCAPE, VK_ESCAPE},     {SDLK_SPACE, VK_SPACE},
    {SDLK_PAGEUP, VK_PRIOR},     {SDLK_PAGEDOWN, VK_NEXT},     {SDLK_END, VK_END},
    {SDLK_HOME, VK_HOME},        {SDLK_LEFT, VK_LEFT},         {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},      {SDLK_DOWN, VK_DOWN},         {SDLK_PRINTSCREEN, VK_SNAPSHOT},
    {SDLK_INSERT, VK_INSERT},    {SDLK_DELETE, VK_DELETE},     {SDLK_LGUI, VK_LWIN},
    {SDLK_RGUI, VK_RWIN},        {SDLK_APPLICATION, VK_APPS},  {SDLK_KP_0, VK_NUMPAD0},
    {SDLK_KP_1, VK_NUMPAD0 + 1}, {SDLK_KP_2, VK_NUMPAD0 + 2},  {SDLK_KP_3, VK_NUMPAD0 + 3},
    {SDLK_KP_4, VK_NUMPAD0 + 4}, {SDLK_KP_5, VK_NUMPAD0 + 5},  {SDLK_KP_6, VK_NUMPAD0 + 6},
    {SDLK_KP_7, VK_NUMPAD0 + 7}, {SDLK_KP_8, VK_NUMPAD0 + 8},  {SDLK_KP_9, VK_NUMPAD0 + 9},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY}, {SDLK_KP_PLUS, VK_ADD},   {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, VK_DECIMAL}, {SDLK_KP_DIVIDE, VK_DIVIDE}, {SDLK_F1, VK_F1},
    {SDLK_F2, VK_F2},            {SDLK_F3, VK_F3},             {SDLK_F4, VK_F4},
    {SDLK_F5, VK_F5},            {SDLK_F6, VK_F6},             {SDLK_F7, VK_F7},
    {SDLK_F8, VK_F8},            {SDLK_F9, VK_F9},             {SDLK_F10, VK_F10},
    {SDLK_F11, VK_F11},          {SDLK_F12, VK_F12},           {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDLK_SCROLLLOCK, VK_SCROLL}, {SDLK_SEMICOLON, VK_OEM_1},  {SDLK_EQUALS, VK_OEM_PLUS},
    {SDLK_COMMA, VK_OEM_COMMA},  {SDLK_MINUS, VK_OEM_MINUS},   {SDLK_PERIOD, VK_OEM_PERIOD},
    {SDLK_SLASH, VK_OEM_2},      {SDLK_BACKQUOTE, VK_OEM_3},   {SDLK_LEFTBRACKET, VK_OEM_4},
    {SDLK_BACKSLASH, VK_OEM_5},  {SDLK_RIGHTBRACKET, VK_OEM_6}, {SDLK_QUOTE, VK_OEM_7},
};

} // namespace

uint32_t VkFromSdlKeycode(int32_t keycode)
{
    // SDL's letter keycodes are the lowercase ASCII codes while virtual keys use the uppercase
    // ones: SDLK_c is 99, 99 - 97 = 2, and 'A' + 2 = 67, which is 'C'.
    if (keycode >= SDLK_a && keycode <= SDLK_z) return static_cast<uint32_t>('A' + (keycode - SDLK_a));
    if (keycode >= SDLK_0 && keycode <= SDLK_9) return static_cast<uint32_t>('0' + (keycode - SDLK_0));
    for (const KeyEntry& k : kKeys)
        if (k.sdl == keycode) return k.vk;
    return 0;
}

} // namespace platform::sdl
