/*
 * Translates virtual-key codes to names and back through one table, searched from the top in both
 * directions. Letters and digits are handled before the table, since their code is their own
 * character. Each name that VirtualKeyName returns is accepted by VirtualKeyFromName and gives the
 * same code again.
 */
#include "platform/VirtualKeys.h"

#include <cctype>
#include <string>

#include "platform/Window.h"

namespace platform {

namespace {

struct KeyName {
    uint32_t vk;
    const char* name;
};

// Names must be upper case and without the prefix, because VirtualKeyFromName compares them
// exactly with its upper-cased, stripped input. If a code were listed twice, VirtualKeyName would
// return the earlier name.
constexpr KeyName kKeyNames[] = {
    {VK_LBUTTON, "LBUTTON"}, {VK_RBUTTON, "RBUTTON"}, {VK_CANCEL, "CANCEL"}, {VK_MBUTTON, "MBUTTON"},
    {VK_BACK, "BACK"}, {VK_TAB, "TAB"}, {VK_CLEAR, "CLEAR"}, {VK_RETURN, "RETURN"}, {VK_SHIFT, "SHIFT"},
    {VK_CONTROL, "CONTROL"}, {VK_MENU, "MENU"}, {VK_PAUSE, "PAUSE"}, {VK_CAPITAL, "CAPITAL"},
    {VK_ESCAPE, "ESCAPE"}, {VK_SPACE, "SPACE"}, {VK_PRIOR, "PRIOR"}, {VK_NEXT, "NEXT"}, {VK_END, "END"},
    {VK_HOME, "HOME"}, {VK_LEFT, "LEFT"}, {VK_UP, "UP"}, {VK_RIGHT, "RIGHT"}, {VK_DOWN, "DOWN"},
    {VK_SNAPSHOT, "SNAPSHOT"}, {VK_INSERT, "INSERT"}, {VK_DELETE, "DELETE"}, {VK_LWIN, "LWIN"},
    {VK_RWIN, "RWIN"}, {VK_APPS, "APPS"}, {VK_MULTIPLY, "MULTIPLY"}, {VK_ADD, "ADD"},
    {VK_SEPARATOR, "SEPARATOR"}, {VK_SUBTRACT, "SUBTRACT"}, {VK_DECIMAL, "DECIMAL"}, {VK_DIVIDE, "DIVIDE"},
    {VK_F1, "F1"}, {VK_F2, "F2"}, {VK_F3, "F3"}, {VK_F4, "F4"}, {VK_F5, "F5"}, {VK_F6, "F6"},
    {VK_F7, "F7"}, {VK_F8, "F8"}, {VK_F9, "F9"}, {VK_F10, "F10"}, {VK_F11, "F11"}, {VK_F12, "F12"},
    {VK_NUMLOCK, "NUMLOCK"}, {VK_SCROLL, "SCROLL"}, {VK_OEM_1, "OEM_1"}, {VK_OEM_PLUS, "OEM_PLUS"},
    {VK_OEM_COMMA, "OEM_COMMA"}, {VK_OEM_MINUS, "OEM_MINUS"}, {VK_OEM_PERIOD, "OEM_PERIOD"},
    {VK_OEM_2, "OEM_2"}, {VK_OEM_3, "OEM_3"}, {VK_OEM_4, "OEM_4"}, {VK_OEM_5, "OEM_5"}, {VK_OEM_6, "OEM_6"},
    {VK_OEM_7, "OEM_7"},
    {VK_NUMPAD0 + 0, "NUMPAD0"}, {VK_NUMPAD0 + 1, "NUMPAD1"}, {VK_NUMPAD0 + 2, "NUMPAD2"},
    {VK_NUMPAD0 + 3, "NUMPAD3"}, {VK_NUMPAD0 + 4, "NUMPAD4"}, {VK_NUMPAD0 + 5, "NUMPAD5"},
    {VK_NUMPAD0 + 6, "NUMPAD6"}, {VK_NUMPAD0 + 7, "NUMPAD7"}, {VK_NUMPAD0 + 8, "NUMPAD8"},
    {VK_NUMPAD0 + 9, "NUMPAD9"},
};

} // namespace

const char* VirtualKeyName(uint32_t vk)
{
    // One slot per code, so a returned pointer stays valid and later calls for other keys do not
    // overwrite it. Static storage starts as zeros, which supplies the terminating NUL.
    static char single[256][2];
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        single[vk][0] = static_cast<char>(vk);
        return single[vk];
    }
    for (const KeyName& k : kKeyNames)
        if (k.vk == vk) return k.name;
    return nullptr;
}

uint32_t VirtualKeyFromName(std::string_view name)
{
    std::string upper;
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.rfind("VK_", 0) == 0) upper.erase(0, 3);
    if (upper.empty()) return 0;
    // Tested before numbers, so "7" is the 7 key (code 55), while "07" or "0x7" gives code 7.
    if (upper.size() == 1 && std::isalnum(static_cast<unsigned char>(upper[0])))
        return static_cast<uint8_t>(upper[0]);
    for (const KeyName& k : kKeyNames)
        if (upper == k.name) return k.vk;
    // A number: decimal or 0x hex.
    const bool hex = upper.size() > 2 && upper[0] == '0' && upper[1] == 'X';
    uint32_t value = 0;
    const size_t begin = hex ? 2 : 0;
    for (size_t i = begin; i < upper.size(); ++i) {
        const char c = upper[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (hex && c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
        else return 0;
        value = value * (hex ? 16 : 10) + digit;
        // Checking after each digit keeps value from overflowing on long input: "256" goes 2, 25,
        // 256 and returns 0.
        if (value > 0xFF) return 0;
    }
    return value;
}

} // namespace platform
