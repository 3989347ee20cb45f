/*
 * Checks how InputState filters the codes it is given: a code passes to a frame, waits out a
 * repeat delay, and can be consumed, released or overwritten in between. Time, window focus and
 * cursor come from a FakeSource, so a test sets the clock by hand and nothing really waits. The
 * longer tests are timelines of Event steps that Play runs against the fixture, comparing what
 * each frame sees. Update runs before GetCode in a frame, because it decides whether the current
 * code is shown or swallowed. The last tests cover hit rectangles and cursor tracking.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/InputState.h"

namespace {

struct FakeSource : InputSource {
    uint32_t NowMs() override { return now; }
    bool IsMainWindowActive() override { return active; }
    void CursorClientPos(platform::WindowHandle, int32_t& x, int32_t& y) override {
        x = cx;
        y = cy;
    }
    uint32_t now = 1000;
    bool active = true;
    int32_t cx = 0;
    int32_t cy = 0;
};

struct Input : ::testing::Test {
    FakeSource src;
    InputState input{&src};

    // One frame of a screen: filter, read.
    InputCode Frame(uint32_t t) {
        src.now = t;
        input.Update();
        return input.GetCode();
    }
};

// A timeline of key-down messages and frames: what a screen sees at each frame.
struct Event {
    // Down/Up: a code written and released (held semantics); Press/Lift: the window
    // procedure's key or button going down and up; Move: a move without the button.
    // Held: IsHeld without an Update, as the ending screen looks. Moved: a step that
    // finds the cursor moved and handles only that (the cursor follows, nothing is read).
    // LeftHeld: IsLeftHeld after the last frame.
    enum Kind { Down, Up, Frame, FrameConsume, Press, Lift, Move, Held, Moved, LeftHeld } kind;
    uint32_t t;
    InputCode code;   // for Down/Up: the key; for frames: what the screen must see
};

// Runs the steps in order. The code of a step is an input for Down, Up, Press and Lift, the
// expected result for Frame, FrameConsume, Held and LeftHeld, and unused for Move and Moved.
void Play(Input& f, const std::vector<Event>& events) {
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        SCOPED_TRACE(testing::Message() << "event " << i << " at " << e.t);
        f.src.now = e.t;
        switch (e.kind) {
        case Event::Down:
            f.input.SetCode(e.code);
            break;
        case Event::Up:
            f.input.Release(e.code);
            break;
        case Event::Press:
            f.input.Press(e.code);
            break;
        case Event::Lift:
            f.input.ReleasePressed(e.code);
            break;
        case Event::Move:
            f.input.ConsumeOnMove();
            break;
        case Event::Held:
            EXPECT_EQ(f.input.IsHeld(), e.code);
            break;
        case Event::LeftHeld:
            EXPECT_EQ(f.input.IsLeftHeld(), e.code);
            break;
        case Event::Moved:
            // Update shows the press to this step, the cursor then jumps by 7, and CursorMoved
            // reports it. HitTest records the new position, so the next step finds the cursor
            // still.
            f.input.Update();
            f.src.cx += 7;
            EXPECT_EQ(f.input.CursorMoved(0), 1);
            f.input.HitTest(0);
            break;
        case Event::Frame:
            EXPECT_EQ(f.Frame(e.t), e.code);
            break;
        case Event::FrameConsume: {
            InputCode c = f.Frame(e.t);
            EXPECT_EQ(c, e.code);
            if (c)
                f.input.Consume();
            break;
        }
        }
    }
}

TEST_F(Input, HeldKeyPassesAtOnceThenAfter400ThenEvery150) {
    // A repeat message before every frame, one frame every 30 ms, never consumed.
    std::vector<uint32_t> passed;
    for (uint32_t t = 1000; t <= 1800; t += 30) {
        input.SetCode(13);
        if (Frame(t) == 13)
            passed.push_back(t);
    }
    // The first press passes at 1000. The delay ends at 1400, between two frames, so the next pass
    // is the frame at 1420; from there 150 ms gives 1570 and 1720, and 1870 lies past the end.
    EXPECT_EQ(passed, (std::vector<uint32_t>{1000, 1420, 1570, 1720}));
}

TEST_F(Input, Timelines) {
    SCOPED_TRACE("swallowed within the delay, key-up lets the next press pass");
    // At 1100 the repeat is swallowed, only 100 ms after the first pass. The release at 1200 ends
    // the delay, so the press at 1250 passes although 1400 has not come.
    Play(*this, {{Event::Down, 1000, 13}, {Event::Frame, 1000, 13}, {Event::Frame, 1010, 0},
                 {Event::Down, 1100, 13}, {Event::Frame, 1100, 0}, {Event::Up, 1200, 13},
                 {Event::Frame, 1200, 0}, {Event::Down, 1250, 13}, {Event::Frame, 1250, 13}});
}

TEST_F(Input, ConsumedKeyPassesOnEveryRepeat) {
    // Consume ends the repeat delay, so a repeat 33 ms later passes too. At 1070 no new message
    // has come and the frame reads 0.
    Play(*this, {{Event::Down, 1000, 13}, {Event::FrameConsume, 1000, 13},
                 {Event::Down, 1033, 13}, {Event::FrameConsume, 1033, 13},
                 {Event::Down, 1066, 13}, {Event::FrameConsume, 1066, 13},
                 {Event::Frame, 1070, 0}});
}

TEST_F(Input, CtrlIsNeverSwallowed) {
    // Code 17 passes on every frame, also without a new message; the frames at 1399 and 1400 sit
    // on both sides of the delay that holds back other codes.
    Play(*this, {{Event::Down, 1000, 17}, {Event::Frame, 1000, 17}, {Event::Frame, 1010, 17},
                 {Event::Down, 1030, 17}, {Event::Frame, 1030, 17}, {Event::Frame, 1399, 17},
                 {Event::Frame, 1400, 17}, {Event::Frame, 1410, 17}});
}

TEST_F(Input, AnotherKeyWithinTheDelayPassesAtOnce) {
    // The delay belongs to the code that started it: 27 passes 50 ms after 13, then is held back
    // itself at 1060.
    Play(*this, {{Event::Down, 1000, 13}, {Event::Frame, 1000, 13}, {Event::Down, 1050, 27},
                 {Event::Frame, 1050, 27}, {Event::Frame, 1060, 0}});
}

TEST_F(Input, PressReleasedBeforeAnyFrameCountsOnce) {
    using E = Event;
    struct Case {
        const char* what;
        std::vector<Event> events;
    };
    // A press stays owed until a frame or an IsHeld look has read it. Its own up before that
    // leaves it for the next frame; its up after that clears it. A wheel code or the up of another
    // key ends it even when unread. In the last case Release is given 'c', not 1, and the next
    // click still passes.
    const Case cases[] = {
        {"quick click: seen by one frame, gone at the next",
         {{E::Press, 1000, 1}, {E::Lift, 1000, 1}, {E::Frame, 1002, 1}, {E::Frame, 1004, 0}}},
        {"held button as before: passes, then swallowed, up clears",
         {{E::Press, 1000, 1}, {E::Frame, 1002, 1}, {E::Frame, 1004, 0}, {E::Lift, 1100, 1},
          {E::Frame, 1102, 0}}},
        {"a second quick click within the repeat delay passes too",
         {{E::Press, 1000, 1}, {E::Lift, 1000, 1}, {E::Frame, 1002, 1}, {E::Press, 1003, 1},
          {E::Lift, 1003, 1}, {E::Frame, 1004, 1}, {E::Frame, 1006, 0}}},
        {"quick key, then the same key again at once",
         {{E::Press, 1000, 13}, {E::Lift, 1000, 13}, {E::Frame, 1002, 13}, {E::Frame, 1004, 0},
          {E::Press, 1010, 13}, {E::Frame, 1012, 13}}},
        {"a move after the up does not take the click away",
         {{E::Press, 1000, 1}, {E::Lift, 1000, 1}, {E::Move, 1001, 0}, {E::Frame, 1002, 1}}},
        {"a move once the frame has read the click clears it, as for a held one",
         {{E::Press, 1000, 1}, {E::Frame, 1002, 1}, {E::Move, 1003, 0}, {E::Frame, 1004, 0}}},
        {"a drag between down and up is still a click",
         {{E::Press, 1000, 1}, {E::Down, 1001, kInputDrag}, {E::Lift, 1002, 1}, {E::Frame, 1004, 1},
          {E::Frame, 1006, 0}}},
        {"a wheel turn after the click overwrites it",
         {{E::Press, 1000, 1}, {E::Lift, 1000, 1}, {E::Down, 1001, kInputWheelUp},
          {E::Frame, 1002, kInputWheelUp}}},
        {"the up of another key clears as before",
         {{E::Press, 1000, 13}, {E::Lift, 1001, 27}, {E::Frame, 1002, 0}}},
        {"a consumed quick click leaves no repeat wait behind",
         {{E::Press, 1000, 1}, {E::Lift, 1000, 1}, {E::FrameConsume, 1002, 1}, {E::Frame, 1004, 0},
          {E::Press, 1005, 1}, {E::Lift, 1005, 1}, {E::Frame, 1006, 1}}},
        {"seen by a look without an Update: the next Update does not pass it again",
         {{E::Press, 1000, 1}, {E::Lift, 1000, 1}, {E::Held, 1001, 1}, {E::Frame, 1002, 0}}},
        {"seen by such a look while held: its up clears it as before",
         {{E::Press, 1000, 1}, {E::Held, 1001, 1}, {E::Lift, 1002, 1}, {E::Frame, 1003, 0}}},
        {"released by a screen while shown: the next click passes at once",
         {{E::Press, 1000, 1}, {E::Lift, 1000, 1}, {E::Frame, 1002, 1}, {E::Up, 1003, 'c'},
          {E::Press, 1004, 1}, {E::Lift, 1004, 1}, {E::Frame, 1006, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input = InputState{&src};
        Play(*this, c.events);
    }
}

// A tap or a click at the end of a flick: the step that is shown the press sees the
// cursor moved and only follows it; the next step, with the cursor still, takes the press.
TEST_F(Input, APressThatCameWithAMoveComesAgainAtTheNextStep) {
    using E = Event;
    struct Case {
        const char* what;
        std::vector<Event> events;
    };
    // Only a press that the moved step itself was first to see comes again. Once FrameConsume has
    // taken it at 1002, the move at 1004 brings nothing back.
    const Case cases[] = {
        {"quick click: once at the next step, then gone",
         {{E::Press, 1000, 1}, {E::Lift, 1000, 1}, {E::Moved, 1002, 0}, {E::Frame, 1004, 1}, {E::Frame, 1006, 0}}},
        {"held through both steps: once, then swallowed as a held button",
         {{E::Press, 1000, 1}, {E::Moved, 1002, 0}, {E::Frame, 1004, 1}, {E::Frame, 1006, 0}, {E::Lift, 1100, 1},
          {E::Frame, 1102, 0}}},
        {"let go between the two steps: still once",
         {{E::Press, 1000, 1}, {E::Moved, 1002, 0}, {E::Lift, 1003, 1}, {E::Frame, 1004, 1}, {E::Frame, 1006, 0}}},
        {"a move without the button before the next step keeps it",
         {{E::Press, 1000, 1}, {E::Lift, 1000, 1}, {E::Moved, 1002, 0}, {E::Move, 1003, 0}, {E::Frame, 1004, 1}}},
        {"a newer code replaces it",
         {{E::Press, 1000, 1}, {E::Moved, 1002, 0}, {E::Down, 1003, kInputWheelDown}, {E::Frame, 1004, kInputWheelDown}}},
        {"consumed, it is gone",
         {{E::Press, 1000, 1}, {E::Moved, 1002, 0}, {E::Up, 1003, 'x'}, {E::Frame, 1004, 0}}},
        {"a press read before the move is not passed again",
         {{E::Press, 1000, 1}, {E::FrameConsume, 1002, 1}, {E::Moved, 1004, 0}, {E::Frame, 1006, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input = InputState{&src};
        // Moved leaves the cursor 7 to the right, and the new state has not followed it, so the
        // cursor goes back to 0.
        src.cx = 0;
        Play(*this, c.events);
    }
}

// A held left button at the frame pace (10 ms): the filter passes its code once, then
// swallows it, but a drag still sees the button down at every step until it goes up or
// other input comes.
TEST_F(Input, LeftButtonStaysHeldAcrossFramesTheFilterSwallows) {
    using E = Event;
    // Builds the middle of a timeline: one frame every 10 ms, each expecting IsLeftHeld to be 1,
    // whether the filter lets a code pass or not.
    auto held = [](uint32_t from, int frames, bool moving) {
        // The drag code itself keeps the key pace: at once, after 400 ms, then every 150.
        std::vector<Event> out;
        uint32_t due = from, wait = 400;
        for (int i = 0; i < frames; ++i) {
            const uint32_t t = from + 10 * uint32_t(i);
            const bool passes = moving && t >= due;
            // The next due time uses the old wait before the wait drops to 150: from 1010 the drag
            // passes at 1010, 1410, 1560, 1710 and 1860.
            if (passes) due = t + wait, wait = 150;
            if (moving) out.push_back({E::Down, t, kInputDrag});
            out.push_back({E::Frame, t, passes ? kInputDrag : 0});
            out.push_back({E::LeftHeld, t, 1});
        }
        return out;
    };
    struct Case {
        const char* what;
        std::vector<Event> events;
    };
    // Each timeline joins an opening from this list, 100 middle frames from 1010 to 2000, and the
    // entry of ends with the same index, so the two lists must stay in step.
    std::vector<Case> cases = {
        {"held still for a second, then up", {{E::Press, 1000, 1}, {E::Frame, 1000, 1}}},
        {"dragged every frame, then up", {{E::Press, 1000, 1}, {E::Frame, 1000, 1}}},
        {"a key ends it", {{E::Press, 1000, 1}, {E::Frame, 1000, 1}}},
        {"a wheel turn ends it", {{E::Press, 1000, 1}, {E::Frame, 1000, 1}}},
        {"a move without the button ends it", {{E::Press, 1000, 1}, {E::Frame, 1000, 1}}},
        {"a screen's consume does not lift the button", {{E::Press, 1000, 1}, {E::FrameConsume, 1000, 1}}},
    };
    // In the last ending the frame reads 0 while the button still counts as down, because
    // consuming its code at 1000 did not lift it; the Lift at 2510 shows at once, without another
    // Update.
    const std::vector<Event> ends[] = {
        {{E::Lift, 2500, 1}, {E::Frame, 2500, 0}, {E::LeftHeld, 2500, 0}},
        {{E::Lift, 2500, 1}, {E::Frame, 2500, 0}, {E::LeftHeld, 2500, 0}},
        {{E::Press, 2500, 'X'}, {E::Frame, 2500, 'X'}, {E::LeftHeld, 2500, 0}, {E::Frame, 2510, 0},
         {E::LeftHeld, 2510, 0}},
        {{E::Down, 2500, kInputWheelUp}, {E::Frame, 2500, kInputWheelUp}, {E::LeftHeld, 2500, 0}},
        {{E::Move, 2500, 0}, {E::Frame, 2500, 0}, {E::LeftHeld, 2500, 0}},
        {{E::Frame, 2500, 0}, {E::LeftHeld, 2500, 1}, {E::Lift, 2510, 1}, {E::LeftHeld, 2510, 0}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        input = InputState{&src};
        std::vector<Event> ev = cases[i].events;
        const std::vector<Event> middle = held(1010, 100, i == 1);
        ev.insert(ev.end(), middle.begin(), middle.end());
        ev.insert(ev.end(), ends[i].begin(), ends[i].end());
        Play(*this, ev);
    }
    SCOPED_TRACE("a quick click: held for the one frame that passes it");
    input = InputState{&src};
    // IsLeftHeld already gives 1 at 3001, before a frame, stays so through the frame that passes
    // the click, and drops at the next Update.
    Play(*this, {{E::Press, 3000, 1}, {E::Lift, 3000, 1}, {E::LeftHeld, 3001, 1}, {E::Frame, 3002, 1},
                 {E::LeftHeld, 3002, 1}, {E::Frame, 3012, 0}, {E::LeftHeld, 3012, 0}});
}

TEST_F(Input, ClockAtZeroStillTimes) {
    // A key timed at clock value 0 must not look idle in the next frame.
    Play(*this, {{Event::Down, 0, 13}, {Event::Frame, 0, 13}, {Event::Down, 10, 13},
                 {Event::Frame, 10, 0}});
}

TEST_F(Input, ClockWrapKeepsTheDelay) {
    // The unsigned difference carries across the wrap: from 0xFFFFFF00 to 0x10 is 0x110, or 272
    // ms, so the repeat is swallowed. To 0x90 it is 0x190, exactly 400 ms, which is enough to
    // pass.
    Play(*this, {{Event::Down, 0xFFFFFF00u, 13}, {Event::Frame, 0xFFFFFF00u, 13},
                 {Event::Down, 0x00000010u, 13}, {Event::Frame, 0x00000010u, 0},
                 {Event::Down, 0x00000090u, 13}, {Event::Frame, 0x00000090u, 13}});
}

TEST_F(Input, InactiveWindowHidesTheCode) {
    input.SetCode(13);
    // An inactive window hides the code from GetCode and IsHeld without clearing it, while IsCode
    // still sees it; once the window is active again, the code is back.
    src.active = false;
    EXPECT_EQ(input.GetCode(), 0);
    EXPECT_EQ(input.IsHeld(), 0);
    EXPECT_EQ(input.IsCode(13), 1);
    src.active = true;
    EXPECT_EQ(input.GetCode(), 13);
    EXPECT_EQ(input.IsHeld(), 1);
}

TEST_F(Input, HitTest) {
    // Rectangle 3 spans 10 to 29 in both directions, since the right and bottom edges lie outside,
    // and it overlaps rectangle 5. The lower index wins where both match, so 29,29 hits 3 and
    // 30,15 falls through to 5.
    input.SetHitRect(3, 10, 10, 20, 20);
    input.SetHitRect(5, 0, 0, 100, 100);
    input.hitRects[1] = HitRect{0, 0, 100, 100, 2, 0};  // enabled 2 never hits
    struct Case {
        int32_t x, y, hit;
    };
    const Case cases[] = {{10, 10, 3}, {29, 29, 3}, {30, 15, 5}, {15, 30, 5}, {9, 9, 5},
                          {99, 99, 5}, {100, 50, -1}, {50, 100, -1}, {-1, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        src.cx = c.x;
        src.cy = c.y;
        // HitTest also stores the cursor position it read, which is what CursorMoved compares
        // with; one pixel further counts as moved.
        EXPECT_EQ(input.HitTest(0), c.hit);
        EXPECT_EQ(input.cursorX, c.x);
        EXPECT_EQ(input.CursorMoved(0), 0);
        src.cx++;
        EXPECT_EQ(input.CursorMoved(0), 1);
    }
}

TEST_F(Input, HitRectTable) {
    input.SetHitRect(2, 1, 2, 3, 4);
    input.SetHitRect(7, 1, 2, 3, 4);
    input.SetHitRect(549, 1, 2, 3, 4);
    input.SetHitRect(550, 1, 2, 3, 4);  // past the table: ignored
    input.SetHitRect(-1, 1, 2, 3, 4);
    // The argument counts the enabled rectangles from 0 in table order, so gaps are skipped; a
    // count past the last one, or below 0, gives -1.
    EXPECT_EQ(input.FindNthEnabled(0), 2);
    EXPECT_EQ(input.FindNthEnabled(1), 7);
    EXPECT_EQ(input.FindNthEnabled(2), 549);
    EXPECT_EQ(input.FindNthEnabled(3), -1);
    EXPECT_EQ(input.FindNthEnabled(-1), -1);
    input.hitRects[7].flag = 9;
    // Clearing only disables the entries; position and flag keep their values.
    input.ClearHitRects();
    EXPECT_EQ(input.FindNthEnabled(0), -1);
    EXPECT_EQ(input.hitRects[7].x, 1);
    EXPECT_EQ(input.hitRects[7].flag, 9);
}

} // namespace
