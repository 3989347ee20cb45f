/*
 * Plays the ending: a timed roll of text strips over changing backgrounds, followed by a logo that
 * rises and then stands still. Run sets up the surfaces, the line table and the start time once,
 * then draws a frame per call until the roll ends or input is held. Each position is computed from
 * the time since the start, not from the previous frame, so slow frames skip ahead without
 * delaying the end. Leaving starts a fade to black, resets the state for the next visit and
 * switches to the title screen.
 */
#include "screens/EndingScreen.h"

#include "app/InputState.h"
#include "engine/DrawingSurface.h"
#include "engine/Rect.h"
#include "screens/ScreenCalls.h"

namespace {

constexpr const char* kStaffSheetName = "p_endstaff";
constexpr const char* kLogoName = "p_endlogo";
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
// The first filled line of the roll is 21, so the rows 0 to 20 seen at the start are empty and the
// text enters from below.
constexpr int32_t kVisibleLines = 21;
// Rise speed in px per ms; evaluated in double from its single-precision value.
constexpr float kLogoRiseRate = 0.057142857f;
constexpr int32_t kLogoStandY = 200;

constexpr const char* kBackgrounds[EndingScreen::kBackgroundCount] = {
    "BG010", "BG010", "BG020", "BG030", "BG031", "BG040", "BG050", "BG060", "BG080", "black", "black"};

struct RollEntry {
    int32_t line;
    int32_t strip;
};
constexpr RollEntry kRollEntries[] = {
    {21, 15},  {22, 0},   {28, 16},  {29, 1},   {35, 17},  {36, 2},   {42, 18},  {43, 3},   {49, 19},  {50, 4},
    {51, 5},   {57, 20},  {58, 6},   {59, 7},   {60, 8},   {61, 9},   {67, 21},  {68, 10},  {74, 22},  {75, 11},
    {81, 23},  {82, 1},   {88, 24},  {89, 12},  {95, 25},  {96, 26},  {97, 27},  {98, 28},  {104, 29}, {105, 13},
    {106, 14}, {112, 30}, {113, 1},  {114, 4},  {115, 5},  {121, 31}, {122, 4},  {123, 5},
};

}  // namespace

const char* EndingScreen::BackgroundName(int32_t index) {
    return index >= 0 && index < kBackgroundCount ? kBackgrounds[index] : kBackgrounds[kBackgroundCount - 1];
}

int32_t EndingScreen::BackgroundIndex(uint32_t elapsed) {
    // A frame that comes long after the roll's end stays on the last picture.
    const uint32_t b = elapsed / kBackgroundMs;
    return b < uint32_t(kBackgroundCount) ? int32_t(b) : kBackgroundCount - 1;
}

int32_t EndingScreen::RollPosition(uint32_t elapsed) {
    if (elapsed >= kRollEndMs)
        return kRollHeight;
    // 5160 * 173,999 stays below 2^31.
    return int32_t(uint32_t(kRollHeight) * elapsed / kRollMs);
}

// Expects a time after kLogoRiseMs, since the unsigned difference would otherwise wrap to a huge
// value; DrawEndLogo checks this first. 1000 ms into the rise gives 57 px, a logo top at y 543.
int32_t EndingScreen::LogoRise(uint32_t elapsed) {
    const double rise = double(elapsed - kLogoRiseMs) * double(kLogoRiseRate);
    const int32_t r = int32_t(rise);
    return r > kLogoRiseMax ? kLogoRiseMax : r;
}

EndingScreen::~EndingScreen() = default;

void EndingScreen::Release() {
    ScreenCalls& calls = CurrentScreenCalls();
    calls.ReleaseSurface(staff);
    calls.ReleaseSurface(background);
    calls.ReleaseSurface(logo);
    calls.ReleaseSurface(fade);
    staff = background = logo = fade = nullptr;
    // The next background surface starts without a picture, so the remembered index must not match
    // any.
    loadedBackground = -1;
}

void EndingScreen::CreateSurfaces() {
    ScreenCalls& calls = CurrentScreenCalls();
    if (!staff)
        staff = calls.CreateSurface(0, 0, 0);
    if (!background)
        background = calls.CreateSurface(0, 0, 0);
    if (!logo)
        logo = calls.CreateSurface(0, 0, 0);
    if (!fade)
        fade = calls.CreateSurface(1, 0, 0);
    // The fade surface was made without a size and gets the full screen here. The background's
    // picture is loaded later, when a frame first needs it.
    if (fade)
        fade->Create(kWidth, kHeight);
    if (staff)
        calls.LoadImage(staff, kStaffSheetName);
    if (logo)
        calls.LoadImage(logo, kLogoName);
}

void EndingScreen::BuildRoll() {
    for (int32_t& line : roll)
        line = kBlankLine;
    for (const RollEntry& e : kRollEntries)
        roll[e.line] = e.strip;
    rollHeight = kRollHeight;
}

int32_t EndingScreen::Run() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    if (state == kStateStart) {
        calls.StopMusic();
        calls.PlayMusic(kEndingTrack, 0);
        CreateSurfaces();
        if (DrawingSurface* back = calls.BackBuffer())
            back->FillRect(0, nullptr);
        BuildRoll();
        // Taken after the images are loaded, so loading time does not eat into the roll.
        startTime = calls.NowMs();
        state = kStateRolling;
    }
    // The start step falls through to here, so the first frame is drawn in the same call.
    switch (state) {
    case kStateRolling:
        if (in.IsHeld())
            state = kStateLeaving;
        else
            DrawFrame();
        break;
    // Nothing is drawn any more; the last frame stays up until input is held.
    case kStateFinished:
        if (in.IsHeld())
            state = kStateLeaving;
        break;
    default:
        break;
    }
    if (state == kStateLeaving) {
        if (fade)
            fade->FillRect(0, nullptr);
        calls.StartTransition(fade, kTransitionFade);
        // The screen object can be run again, and the next visit must go through the setup with a
        // new start time.
        state = kStateStart;
        calls.SetScreen(kScreenTitle);
    }
    return 0;
}

void EndingScreen::DrawFrame() {
    ScreenCalls& calls = CurrentScreenCalls();
    frameTime = calls.NowMs();
    DrawingSurface* back = calls.BackBuffer();
    if (back) {
        DrawBackground(back, frameTime);
        DrawRoll(back, frameTime);
        DrawEndLogo(back, frameTime);
    }
    calls.Present(nullptr);
}

void EndingScreen::DrawBackground(DrawingSurface* target, uint32_t now) {
    const int32_t b = BackgroundIndex(now - startTime);
    // Loads only when the index changes, not on every frame.
    if (b != loadedBackground && background) {
        CurrentScreenCalls().LoadImage(background, BackgroundName(b));
        loadedBackground = b;
    }
    if (background) {
        const Rect whole{0, 0, kWidth, kHeight};
        target->Blit(0, 0, background, &whole);
    }
}

void EndingScreen::DrawRoll(DrawingSurface* target, uint32_t now) {
    // The 32-bit unsigned difference stays right even if the clock wraps during the roll.
    const uint32_t t = now - startTime;
    // Set before the sheet check, so the roll also finishes without a staff sheet. The current
    // frame is still drawn to its end.
    if (t >= kRollEndMs)
        state = kStateFinished;
    const int32_t c = RollPosition(t);
    if (!staff)
        return;
    int32_t y = -(c % kLineHeight);
    for (int32_t i = 0; i < kVisibleLines; ++i, y += kLineHeight) {
        const int32_t line = c / kLineHeight + i;
        if (y >= kHeight + kLineHeight || line >= kRollLines)
            break;
        const int32_t s = roll[line];
        if (s == kBlankLine)
            continue;
        Rect from{0, kLineHeight * s, kWidth, kLineHeight * s + kLineHeight};
        int32_t drawY = y;
        if (y < 0) {
            // The row cut by the top edge starts lower in its strip and is drawn at 0. The mask,
            // 800 px to the right in the sheet, uses the same top and so stays aligned.
            from.top -= y;
            drawY = 0;
        }
        target->BlitMasked(0, drawY, staff, &from, staff, kWidth, from.top);
    }
}

void EndingScreen::DrawEndLogo(DrawingSurface* target, uint32_t now) {
    const uint32_t t = now - startTime;
    if (t <= kLogoRiseMs || !logo)
        return;
    const Rect whole{0, 0, kWidth, logo->GetHeight()};
    // The logo sheet holds two masks beside the picture: the one at x 800 serves the rise, the one
    // at x 1600 the standing logo.
    if (t < kLogoStandMs)
        target->BlitMasked(0, kHeight - LogoRise(t), logo, &whole, logo, kWidth, 0);
    else
        target->BlitMasked(0, kLogoStandY, logo, &whole, logo, 2 * kWidth, 0);
}
