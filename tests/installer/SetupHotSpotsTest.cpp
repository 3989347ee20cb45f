/*
 * Drives the installer's hot spots with made-up keys, pointer positions and buttons, checking the
 * answer together with the focus and the hover. Query is one turn of input, and focus and hover
 * carry over to the next, so the order of calls is part of what is tested. An answer is -1 for
 * nothing, an area's number when it is merely focused or hovered, or that number plus a multiple
 * of 1000 when it is activated.
 */
#include <gtest/gtest.h>

#include "installer/SetupHotSpots.h"

namespace {

using platform::VK_DOWN;
using platform::VK_ESCAPE;
using platform::VK_RETURN;
using platform::VK_RIGHT;
using platform::VK_UP;

// Input bit that accompanies a key press in these tests; turns without it pass 0 as the key.
constexpr int32_t kKey = 0x100;

// Three menu rows linked up and down, and the Escape area as the installer registers it.
void MenuAreas(SetupHotSpots& h) {
    // Areas 0 to 2 belong to the bound group 1, and their last two arguments are the links for Up
    // and Down. Area 91 is in group 0 yet still answers while group 1 is bound; having no size, it
    // is reached by its key alone.
    h.Bind(1);
    h.SetArea(0, 0, 0, 100, 20, 1, -1, -1, -1, -1, 1);
    h.SetArea(1, 0, 20, 100, 20, 1, -1, -1, -1, 0, 2);
    h.SetArea(2, 0, 40, 100, 20, 1, -1, -1, -1, 1, -1);
    h.SetArea(91, 0, 0, 0, 0, 0, int32_t(VK_ESCAPE), -1, -1, -1, -1);
}

TEST(SetupHotSpots, SequenceOfTurns) {
    SetupHotSpots h;
    MenuAreas(h);
    // One continuous sequence on a single object: a row inserted or moved changes what the later
    // rows must expect. Escape gives 1000 + 91 = 1091. With several button bits set the highest
    // decides: 0x01 alone adds 1000, but 0x11 adds 5000. The rows are 100 wide, so x = 100 is
    // already outside.
    struct Row {
        const char* what;
        int32_t input, key, x, y;
        int code, focus, hover;
    } rows[] = {
        {"nothing", 0, 0, 500, 500, -1, -1, -1},
        {"first arrow focuses the first area", kKey, int32_t(VK_DOWN), 500, 500, 0, 0, -1},
        {"idle keeps the focus", 0, 0, 500, 500, 0, 0, -1},
        {"arrow follows the link", kKey, int32_t(VK_DOWN), 500, 500, 1, 1, -1},
        {"again", kKey, int32_t(VK_DOWN), 500, 500, 2, 2, -1},
        {"no link: focus stays", kKey, int32_t(VK_DOWN), 500, 500, 2, 2, -1},
        {"no link to the right", kKey, int32_t(VK_RIGHT), 500, 500, 2, 2, -1},
        {"Escape activates 91, focus stays", kKey, int32_t(VK_ESCAPE), 500, 500, 1091, 2, -1},
        {"Enter activates the focus", kKey, int32_t(VK_RETURN), 500, 500, 1002, 2, -1},
        {"pointer onto an area drops the focus", 0, 0, 50, 5, 0, -1, 0},
        {"Enter over an area without focus", kKey, int32_t(VK_RETURN), 50, 5, 1000, 0, 0},
        {"right click moves the hover", 0x10, 0, 50, 25, 5001, -1, 1},
        {"left click", 0x01, 0, 50, 25, 1001, -1, 1},
        {"arrow starts from the hovered area", kKey, int32_t(VK_UP), 50, 25, 0, 0, 1},
        {"pointer still: the focus is the answer", 0, 0, 50, 25, 0, 0, 1},
        {"bottom and right edges are outside", 0, 0, 100, 59, -1, -1, -1},
        {"last bit wins", 0x11, 0, 50, 45, 5002, -1, 2},
        {"other buttons", 0x02 | 0x04, 0, 50, 45, 3002, -1, 2},
        {"and the high ones", 0x20 | 0x40, 0, 50, 45, 7002, -1, 2},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(h.Query(r.input, r.key, r.x, r.y), r.code) << r.what;
        EXPECT_EQ(h.Focus(), r.focus) << r.what;
        EXPECT_EQ(h.Hover(), r.hover) << r.what;
    }
}

TEST(SetupHotSpots, RemovingBindingAndBounds) {
    SetupHotSpots h;
    EXPECT_EQ(h.Query(kKey, int32_t(VK_DOWN), 0, 0), -1) << "unbound";
    MenuAreas(h);
    EXPECT_EQ(h.Query(kKey, int32_t(VK_RETURN), 500, 500), -1) << "Enter with neither focus nor hover";
    EXPECT_EQ(h.Query(0, 0, 50, 25), 1);
    // With no focus yet, the arrow starts from the hovered area 1 and follows its link down to 2.
    EXPECT_EQ(h.Query(kKey, int32_t(VK_DOWN), 50, 25), 2);
    // A link to an area that is gone is no link.
    h.RemoveArea(0);
    // Up goes from 2 to 1. The second Up finds area 1's link pointing at the removed area 0, so
    // the focus stays.
    EXPECT_EQ(h.Query(kKey, int32_t(VK_UP), 50, 25), 1);
    EXPECT_EQ(h.Query(kKey, int32_t(VK_UP), 50, 25), 1);
    EXPECT_EQ(h.Focus(), 1);
    // Area 1 is both focused and hovered here, so removing it must clear both.
    h.RemoveArea(1);
    EXPECT_EQ(h.Focus(), -1);
    EXPECT_EQ(h.Hover(), -1);
    EXPECT_EQ(h.AreaRect(1).x, -1);
    EXPECT_EQ(h.AreaRect(2).y, 40);
    EXPECT_EQ(h.AreaRect(2).h, 20);
    // An index out of range is refused, and asking for its rectangle gives the same -1 as a
    // removed area.
    EXPECT_EQ(h.SetArea(100, 0, 0, 1, 1, 1, -1, -1, -1, -1, -1), -1);
    EXPECT_EQ(h.AreaRect(100).x, -1);
    // A bound key with links takes the focus; without links it does not.
    h.SetArea(5, 200, 0, 10, 10, 1, 'Y', 2, -1, -1, -1);
    // Compare Escape in the sequence above: area 91 has no links, so it was activated while the
    // focus stayed on 2.
    EXPECT_EQ(h.Query(kKey, 'Y', 500, 500), 1005);
    EXPECT_EQ(h.Focus(), 5);
    h.RemoveAll();
    EXPECT_EQ(h.Focus(), -1);
    EXPECT_EQ(h.Query(kKey, int32_t(VK_DOWN), 500, 500), -1) << "no area of the group";
    h.SetEnabled(false);
    h.SetArea(0, 0, 0, 10, 10, 1, -1, -1, -1, -1, -1);
    EXPECT_EQ(h.Query(0, 0, 5, 5), -1) << "disabled";
}

TEST(SetupHotSpots, SpaceAsEnter) {
    SetupHotSpots h;
    MenuAreas(h);
    EXPECT_EQ(h.Query(kKey, int32_t(VK_DOWN), 500, 500), 0);
    // Until the option is set, Space activates nothing and the answer is just the focused area.
    EXPECT_EQ(h.Query(kKey, int32_t(platform::VK_SPACE), 500, 500), 0);
    h.SetSpaceAsEnter(true);
    EXPECT_EQ(h.Query(kKey, int32_t(platform::VK_SPACE), 500, 500), 1000);
}

}  // namespace
