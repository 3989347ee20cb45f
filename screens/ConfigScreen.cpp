/*
 * Shows and edits the settings page: option pairs, sliders, a font list and two confirm boxes. Run
 * lays the page out, then handles input, a slider drag or a box according to state. Choices go
 * straight into the settings block, and the drawing code reads them back from there, so a redraw
 * is enough to show a change. Constant tables tie item numbers to click rectangles, sheet
 * positions, settings bytes and key movement, and must agree with one another. The work surface
 * carries the full page for the transition and afterwards the plain background that slider drags
 * restore from.
 */
#include "screens/ConfigScreen.h"

#include <algorithm>
#include <cstring>

#include "app/AppContext.h"
#include "app/InputState.h"
#include "app/ScreenIndex.h"
#include "app/SystemData.h"
#include "engine/DrawingSurface.h"
#include "message/FontFaceNames.h"
#include "platform/Sjis.h"
#include "screens/ScreenCalls.h"
#include "screens/ScreenInput.h"
#include "script/SaveData.h"
#include "sound/MoviePlayer.h"

// --- the game's binding

int32_t ConfigCalls::FontCount() { return std::clamp(g_FontFaceCount, 0, kFontFaceNameCapacity); }
std::string ConfigCalls::FontName(int32_t i) {
    return i >= 0 && i < FontCount() ? std::string(g_FontFaceNames[i].c_str()) : std::string();
}
// Without a sound device the call does nothing; the value remains in the settings.
void ConfigCalls::SetMusicVolume(int32_t v) {
    if (g_AppContext.soundDevice)
        g_AppContext.SetChannelVolume(g_AppContext.musicHandle, v);
}
// One setting drives two channels, the effect and the looping effect, so both must be set
// together.
void ConfigCalls::SetEffectVolume(int32_t v) {
    if (!g_AppContext.soundDevice)
        return;
    g_AppContext.SetChannelVolume(kEffectHandle, v);
    g_AppContext.SetChannelVolume(kLoopEffectHandle, v);
}
void ConfigCalls::SetVoiceVolume(int32_t v) {
    if (g_AppContext.soundDevice)
        g_AppContext.SetChannelVolume(kVoiceHandle, v);
}
void ConfigCalls::SetMovieVolume(int32_t hundredthsDb) {
    if (g_AppContext.moviePlayer)
        g_AppContext.moviePlayer->SetVolume(hundredthsDb, -1);
}
void ConfigCalls::SetDefaults() { g_SystemData.SetDefaults(); }
// All slots are reset in memory first, then the file is written once.
void ConfigCalls::ResetAllSlots() {
    for (int i = 0; i < kSaveSlotCount; ++i) g_SaveData.ResetSlot(i);
    g_SaveData.WriteFile();
}

namespace {

ConfigCalls g_GameConfigCalls;
ConfigCalls* g_BoundConfigCalls = nullptr;

constexpr HitRect R(int32_t x, int32_t y, int32_t w, int32_t h) { return HitRect{x, y, w, h, 1, 0}; }

// Click rectangles of the page items 0-16, 35, 37, 38 and 41-45.
struct ItemRect {
    int32_t item;
    HitRect rect;
};
// Each item number is also the index into the input state's hitRects. Positions repeat those used
// for drawing, so moving a control means changing both: items 1 and 0 lie at x 47 and 205 here and
// in kPairs.
constexpr ItemRect kItemRects[] = {
    {0, R(205, 143, 148, 25)},  {1, R(47, 143, 148, 25)},   {2, R(47, 203, 148, 25)},
    {3, R(205, 203, 148, 25)},  {4, R(205, 263, 148, 25)},  {5, R(47, 263, 148, 25)},
    {6, R(47, 323, 148, 25)},   {7, R(205, 323, 148, 25)},  {8, R(447, 323, 148, 25)},
    {9, R(605, 323, 148, 25)},  {10, R(447, 383, 148, 25)}, {11, R(605, 383, 148, 25)},
    {12, R(47, 383, 306, 25)},  {13, R(47, 443, 306, 25)},  {14, R(447, 143, 306, 25)},
    {15, R(447, 263, 306, 25)}, {16, R(447, 203, 306, 25)}, {35, R(694, 64, 76, 36)},
    {37, R(205, 503, 148, 25)}, {38, R(47, 503, 148, 25)},  {41, R(478, 475, 272, 20)},
    {42, R(478, 495, 272, 20)}, {43, R(478, 515, 272, 20)}, {44, R(447, 473, 23, 30)},
    {45, R(447, 508, 23, 30)},
};

// The six on/off pairs: items, where their labels lie, their sheet row, the highlight
// row, the cursor mark column and the settings byte that selects an option.
struct Pair {
    int32_t left, right;
    int32_t leftX, rightX, y;
    int32_t sheetY, litY;
    int32_t markX;
    // Offset of a one-byte field, since Byte reads exactly one byte there.
    size_t offset;
};
// The order is fixed by PairRow, whose values index this table. The last two pairs share their
// label art, sheet rows 725 and 875. The left option does not always have the lower item number,
// as in 1 and 0.
constexpr Pair kPairs[] = {
    {1, 0, 47, 205, 143, 600, 750, 22, offsetof(SystemDataBlock, fullScreen)},
    {2, 3, 47, 205, 203, 625, 775, 22, offsetof(SystemDataBlock, transitionLevel)},
    {5, 4, 47, 205, 263, 650, 800, 22, offsetof(SystemDataBlock, skipUnread)},
    {6, 7, 47, 205, 323, 675, 825, 22, offsetof(SystemDataBlock, keepSkipAfterChoice)},
    {8, 9, 447, 605, 323, 725, 875, 422, offsetof(SystemDataBlock, listedSpeakersOnly)},
    {10, 11, 447, 605, 383, 725, 875, 422, offsetof(SystemDataBlock, muteListedSpeakers)},
};
enum PairRow { kDisplayRow, kTransitionRow, kSkipRow, kAfterChoiceRow, kListedRow, kMuteRow };

uint8_t Byte(const SystemDataBlock& s, size_t offset) { return reinterpret_cast<const uint8_t*>(&s)[offset]; }

// The option of a pair the settings select.
int32_t SelectedOption(int32_t row, const SystemDataBlock& s) {
    const Pair& p = kPairs[row];
    const uint8_t b = Byte(s, p.offset);
    switch (row) {
    case kDisplayRow: return b != 0 ? p.right : p.left;
    case kTransitionRow: return b == 0 ? p.left : p.right;
    case kSkipRow: return b != 0 ? p.left : p.right;
    case kAfterChoiceRow: return b == 1 ? p.left : p.right;
    default: return b != 0 ? p.right : p.left;
    }
}

// The value each option writes.
struct OptionValue {
    int32_t item;
    size_t offset;
    uint8_t value;
};
// Has to mirror SelectedOption, or a click would light the other option: item 3 writes 2, which
// reads back as item 3. Items 0 and 1 are absent because ChooseItem must also switch the display
// mode for them.
constexpr OptionValue kOptionValues[] = {
    {2, offsetof(SystemDataBlock, transitionLevel), 0}, {3, offsetof(SystemDataBlock, transitionLevel), 2},
    {4, offsetof(SystemDataBlock, skipUnread), 0},      {5, offsetof(SystemDataBlock, skipUnread), 1},
    {6, offsetof(SystemDataBlock, keepSkipAfterChoice), 1}, {7, offsetof(SystemDataBlock, keepSkipAfterChoice), 0},
    {8, offsetof(SystemDataBlock, listedSpeakersOnly), 0},  {9, offsetof(SystemDataBlock, listedSpeakersOnly), 1},
    {10, offsetof(SystemDataBlock, muteListedSpeakers), 0}, {11, offsetof(SystemDataBlock, muteListedSpeakers), 1},
};

// The sliders: origin, the cursor mark column, and the y band of a click.
struct Slider {
    int32_t item;
    int32_t x, y;
    int32_t markX;
    int32_t bandTop, bandBottom;
};
// For items 12 and 13 the band is narrower than the click rectangle: item 12 can be clicked from y
// 383, but its band starts at 386. ClickValue treats the rim between them as outside.
constexpr Slider kSliders[] = {
    {12, 47, 383, 22, 386, 404},   {13, 47, 443, 22, 446, 464},   {14, 447, 143, 422, 143, 168},
    {15, 447, 263, 422, 263, 288}, {16, 447, 203, 422, 203, 228},
};
// Also serves as the test for whether an item is a slider; null means it is not.
const Slider* FindSlider(int32_t item) {
    for (const Slider& s : kSliders)
        if (s.item == item)
            return &s;
    return nullptr;
}
// Relies on the volume items having consecutive numbers.
bool IsVolume(int32_t item) { return item >= ConfigScreen::kMusic && item <= ConfigScreen::kVoice; }

// Up and Down. A target below zero is "the selected option of pair row -1 - target".
constexpr int32_t Row(int32_t r) { return -1 - r; }
struct VerticalRow {
    int32_t from, up, down;
};
// Movement follows the screen, not the numbering: Down goes from 14 to 16 to 15 because item 16 is
// drawn between the other two. Pair rows are encoded since the item to land on depends on the
// settings at that moment.
constexpr VerticalRow kVertical[] = {
    {0, 43, Row(kTransitionRow)},           {1, 43, Row(kTransitionRow)},
    {2, Row(kDisplayRow), Row(kSkipRow)},   {3, Row(kDisplayRow), Row(kSkipRow)},
    {4, Row(kTransitionRow), Row(kAfterChoiceRow)}, {5, Row(kTransitionRow), Row(kAfterChoiceRow)},
    {6, Row(kSkipRow), 12},                 {7, Row(kSkipRow), 12},
    {8, 15, Row(kMuteRow)},                 {9, 15, Row(kMuteRow)},
    {10, Row(kListedRow), 44},              {11, Row(kListedRow), 44},
    {12, Row(kAfterChoiceRow), 13},         {13, 12, 38},
    {14, 35, 16},                           {16, 14, 15},
    {15, 16, Row(kListedRow)},              {35, 38, 14},
    {37, 13, 35},                           {38, 13, 35},
    {41, 45, 42},                           {42, 41, 43},
    {43, 42, Row(kDisplayRow)},             {44, Row(kMuteRow), 45},
    {45, 44, 41},
};
// Used for items without a row of their own, including -1 when nothing is picked.
constexpr VerticalRow kVerticalOther{-1, 43, Row(kDisplayRow)};

// Sheet regions.
constexpr Rect kPageRegion{20, 20, 780, 580};
// The sheet holds the plain page at screen coordinates, so this region, kPageRegion and kListArea
// each serve as both source and destination when a part is wiped.
constexpr Rect kHoverRegion{20, 0, 800, 580};
constexpr Rect kMark{694, 600, 710, 616};
constexpr Rect kListUpImage{602, 600, 625, 630}, kListUpLit{648, 600, 671, 630};
constexpr Rect kListDownImage{625, 600, 648, 630}, kListDownLit{671, 600, 694, 630};
// Both list buttons, lit or not, take the mask beside the up button.
constexpr int32_t kListMaskX = 602, kListMaskY = 630;
// Tracks are 306 wide: a 300 pixel bar with a 3 pixel rim on either side.
constexpr Rect kTrack{296, 600, 602, 625}, kActiveTrack{296, 625, 602, 650};
constexpr int32_t kTrackMaskX = 296, kTrackMaskY = 650;
constexpr int32_t kBarY = 870, kActiveBarY = 889, kBarHeight = 19;
// The mask row at y 900 serves every option label and both buttons.
constexpr int32_t kLabelWidth = 148, kLabelHeight = 25, kLabelMaskY = 900;
constexpr Rect kBackHalf{602, 660, 678, 696}, kBackLit{678, 660, 754, 696};
constexpr int32_t kBackMaskX = 602, kBackMaskY = 696, kBackX = 694, kBackY = 64;
constexpr Rect kBackKeysLit{172, 820, 278, 842};
constexpr Rect kListArea{475, 473, 753, 538}, kListBackground{296, 675, 574, 740};
constexpr int32_t kListMaskOriginY = 805;
constexpr Rect kListRowLight{299, 743, 571, 766};
constexpr Rect kFaceRegion{0, 0, 300, 20}, kFontRowRegion{0, 0, 222, 20};

}  // namespace

// The object is borrowed, not owned; null returns to the game's binding.
void SetConfigCalls(ConfigCalls* calls) { g_BoundConfigCalls = calls; }
ConfigCalls& CurrentConfigCalls() { return g_BoundConfigCalls ? *g_BoundConfigCalls : g_GameConfigCalls; }

// --- slider arithmetic: double arithmetic on the single-precision constants

int32_t ConfigScreen::DragValue(int32_t slider, int32_t x) {
    if (IsVolume(slider)) {
        x = std::clamp(x, 450, 750);
        // Maps 450 to 750 onto 0 to 100. The constant lies slightly above a third, so truncation
        // does not lose whole results: x 600 gives 150 * 0.33333334 and thus 50.
        return int32_t(double(x - 450) * double(0.33333334f));
    }
    x = std::clamp(x, 50, 350);
    // These two sliders run backwards: the left end gives the largest value, 200 or 50. The
    // constant is slightly above 1/300, so truncation can drop a unit: text speed at x 200 gives
    // 99, not 100.
    const double f = 1.0 - double(x - 50) * double(0.0033333334f);
    const int32_t v = int32_t(f * (slider == kTextSpeed ? 200.0 : 50.0));
    // The right end truncates to 0, which is below the smallest value SetSliderValue stores.
    return v == 0 ? 1 : v;
}

int32_t ConfigScreen::ClickValue(int32_t slider, int32_t x, int32_t y) {
    const Slider* s = FindSlider(slider);
    if (!s)
        return 0;
    // A click above or below the band counts as the right end of the track, except left of the
    // track, which is tested first. With band 386 to 404, a click at x 100, y 384 gives 1 on a
    // reversed slider.
    const bool outside = y < s->bandTop || y > s->bandBottom;
    if (IsVolume(slider)) {
        if (x < 450)
            return 0;
        if (x >= 750 || outside)
            return 100;
        return DragValue(slider, x);
    }
    if (x < 50)
        return slider == kTextSpeed ? 200 : 50;
    if (x >= 349 || outside)
        return 1;
    return DragValue(slider, x);
}

// Inverse of DragValue up to rounding, giving 0 to 300 pixels. As 0.01f lies just below a
// hundredth, volume 50 gives 149 and volume 100 gives 299.
int32_t ConfigScreen::BarWidth(int32_t slider, int32_t value) {
    // Stored values come from the settings file unchecked.
    double f;
    if (IsVolume(slider)) {
        f = double(std::clamp(value, 0, 100)) * double(0.01f);
    } else if (slider == kTextSpeed) {
        value = std::clamp(value, 1, 200);
        // Value 1 stands for the right end and fills the bar; the formula alone would stop at 298
        // pixels here and at 293 for the auto wait.
        f = value == 1 ? 1.0 : double(200 - value) * double(0.005f);
    } else {
        value = std::clamp(value, 1, 50);
        f = value == 1 ? 1.0 : double(50 - value) * double(0.02f);
    }
    return int32_t(f * 300.0);
}

// Converts 1 to 100 into -4950 to 0 in steps of 50, so 50 gives -2500. Zero is set apart because
// the formula would give just -5000.
int32_t ConfigScreen::MovieVolume(int32_t volume) { return volume == 0 ? -9999 : volume * 50 - 5000; }

int32_t ConfigScreen::VerticalTarget(int32_t current, int32_t code, const SystemDataBlock& settings) {
    const VerticalRow* row = &kVerticalOther;
    for (const VerticalRow& r : kVertical)
        if (r.from == current)
            row = &r;
    const int32_t t = code == 38 ? row->up : code == 40 ? row->down : current;
    // The code is tested along with the sign because other codes return current, which may itself
    // be -1 and must not be decoded. From item 12 Up gives -4, hence row 3 and item 6 or 7,
    // whichever is selected.
    return t < 0 && (code == 38 || code == 40) ? SelectedOption(-1 - t, settings) : t;
}

// Left and Right both jump to the partner, so a row of two needs no direction. -1 means there is
// none, and HandleInput then tries the item as a slider.
int32_t ConfigScreen::PairPartner(int32_t item) {
    for (const Pair& p : kPairs) {
        if (p.left == item)
            return p.right;
        if (p.right == item)
            return p.left;
    }
    switch (item) {
    case kBack: return kBackKeys;
    case kBackKeys: return kBack;
    case kReset: return kDeleteAll;
    case kDeleteAll: return kReset;
    default: return -1;
    }
}

// --- the screen

ConfigScreen::~ConfigScreen() = default;

void ConfigScreen::Release() {
    ScreenCalls& calls = CurrentScreenCalls();
    calls.ReleaseSurface(workSurface);
    calls.ReleaseSurface(pageSheet);
    // Init creates just what is null, so clearing the pointers is what lets the screen be set up
    // again.
    workSurface = pageSheet = nullptr;
    box.Release(calls);
}

void ConfigScreen::Init() {
    ScreenCalls& calls = CurrentScreenCalls();
    // Existing surfaces are kept, so a repeated Init neither leaks nor reloads them.
    if (!workSurface)
        workSurface = calls.CreateSurface(0, 800, 600);
    if (!pageSheet) {
        pageSheet = calls.CreateSurface(0, 0, 0);
        if (pageSheet)
            calls.LoadImage(pageSheet, kSheetName);
    }
    // The face box and the font list share the box's 400x60 text and colour surfaces.
    box.Init(calls, 400, 60);
    if (workSurface && pageSheet)
        workSurface->Blit(0, 0, pageSheet, nullptr);
    font = ScreenFont{BoxFontFace(calls.Settings()), 18, 9};
}

int32_t ConfigScreen::SliderValue(int32_t slider) {
    const SystemDataBlock& s = CurrentScreenCalls().Settings();
    switch (slider) {
    case kTextSpeed: return s.textSpeed;
    case kAutoWait: return s.autoWait;
    case kMusic: return s.musicVolume;
    case kEffect: return s.effectVolume;
    case kVoice: return s.voiceVolume;
    default: return 0;
    }
}

// Limits the value before storing it, so callers may step past an end. Volume 0 minus 1 stays 0;
// without the clamp the byte would wrap to 255.
void ConfigScreen::SetSliderValue(int32_t slider, int32_t value) {
    SystemDataBlock& s = CurrentScreenCalls().Settings();
    switch (slider) {
    case kTextSpeed: s.textSpeed = std::clamp(value, 1, 200); break;
    case kAutoWait: s.autoWait = std::clamp(value, 1, 50); break;
    case kMusic: s.musicVolume = uint8_t(std::clamp(value, 0, 100)); break;
    case kEffect: s.effectVolume = uint8_t(std::clamp(value, 0, 100)); break;
    case kVoice: s.voiceVolume = uint8_t(std::clamp(value, 0, 100)); break;
    default: break;
    }
}

void ConfigScreen::SetHitAreas() {
    InputState& in = CurrentScreenCalls().Input();
    in.ClearHitRects();
    // The result depends on state, which is why Layout sets the state first. Both boxes use the
    // reset box's button rectangles, so their buttons must lie in the same places.
    if (state == kStateResetBox || state == kStateDeleteBox) {
        in.hitRects[kYes] = kConfigResetBox.yesRect;
        in.hitRects[kNo] = kConfigResetBox.noRect;
        return;
    }
    for (const ItemRect& r : kItemRects) in.hitRects[r.item] = r.rect;
}

// On a match, ignoring case, the face becomes the top row of the list. If it is not installed the
// list stays where it was.
int32_t ConfigScreen::FindCurrentFont() {
    ConfigCalls& fonts = CurrentConfigCalls();
    const std::string face = BoxFontFace(CurrentScreenCalls().Settings());
    const int32_t n = fonts.FontCount();
    for (int32_t i = 0; i < n; ++i)
        if (platform::CompareNoCase(fonts.FontName(i), face) == 0)
            return fontTop = i;
    return fontTop;
}

void ConfigScreen::DrawText(DrawingSurface* target, const ScreenFont& f, const std::string& text, uint32_t colour,
                            const Rect& region, int32_t x, int32_t y) {
    DrawingSurface* textSurface = box.textSurface;
    DrawingSurface* colourSurface = box.colourSurface;
    if (!textSurface || !colourSurface)
        return;
    // The glyphs act as a mask: the text is drawn on one surface, the colour fills the other, and
    // the masked blit lets the colour through where there are glyphs.
    CurrentScreenCalls().DrawGlyphString(textSurface, f, 0, 0, text);
    colourSurface->FillRect(colour, nullptr);
    target->BlitMasked(x, y, colourSurface, &region, textSurface, 0, 0);
    // The surface is shared by all texts, so leftovers of a longer string would show up behind the
    // next one.
    textSurface->FillRect(0xFF000000, nullptr);
}

void ConfigScreen::DrawSlider(DrawingSurface* target, int32_t slider, int32_t active) {
    const Slider* s = FindSlider(slider);
    if (!s)
        return;
    const Rect& track = active ? kActiveTrack : kTrack;
    if (active)
        target->BlitMasked(s->x, s->y, pageSheet, &track, pageSheet, kTrackMaskX, kTrackMaskY);
    else
        target->BlitMaskedOpacity(s->x, s->y, pageSheet, &track, pageSheet, kTrackMaskX, kTrackMaskY, kHalf);
    const int32_t w = BarWidth(slider, SliderValue(slider));
    if (w <= 0)
        return;
    const int32_t top = active ? kActiveBarY : kBarY;
    const Rect bar{296, top, 296 + w, top + kBarHeight};
    // The 3 pixel inset puts the bar's left edge at x 50 or 450, exactly where DragValue starts
    // counting, so the bar ends under the cursor.
    target->Blit(s->x + 3, s->y + 3, pageSheet, &bar);
}

void ConfigScreen::DrawSliders(DrawingSurface* target, int32_t except) {
    for (const Slider& s : kSliders)
        if (s.item != except)
            DrawSlider(target, s.item, 0);
}

// Wipes the list area before drawing, as its translucent panel would otherwise build up over the
// old rows. Callers must have checked target and pageSheet.
void ConfigScreen::DrawFontList(DrawingSurface* target, int32_t hovered) {
    target->Blit(kListArea.left, kListArea.top, pageSheet, &kListArea);
    target->BlitMaskedOpacity(kListArea.left, kListArea.top, pageSheet, &kListBackground, pageSheet,
                              kListBackground.left, kListMaskOriginY, kHalf);
    ConfigCalls& fonts = CurrentConfigCalls();
    const int32_t count = fonts.FontCount();
    if (count <= 0)
        return;
    while (fontTop < 0) fontTop += count;
    // Scrolling leaves fontTop out of range and it is wrapped here: with 4 fonts, -1 becomes 3 and
    // the rows show 3, 0 and 1. With fewer than three fonts the list repeats.
    fontTop %= count;
    for (int32_t k = 0; k < 3; ++k) {
        const std::string name = fonts.FontName((fontTop + k) % count);
        // Each row in its own face, at 20x10.
        const ScreenFont f{name, 20, 10};
        const uint32_t colour = hovered - kFirstFontRow == k ? kFontRowHover : 0xFFFFFF;
        DrawText(target, f, name, colour, kFontRowRegion, 478, 475 + 20 * k);
    }
}

// Redraws the controls from the current settings over a fresh background. The back button is not
// included; Layout and DrawHover add it.
void ConfigScreen::DrawPage(DrawingSurface* target, int32_t hovered) {
    if (!target || !pageSheet)
        return;
    const SystemDataBlock& s = CurrentScreenCalls().Settings();
    target->Blit(kPageRegion.left, kPageRegion.top, pageSheet, &kPageRegion);

    // List buttons.
    const bool upLit = hovered == kListUp, downLit = hovered == kListDown;
    target->BlitMasked(447, 473, pageSheet, upLit ? &kListUpLit : &kListUpImage, pageSheet, kListMaskX,
                       kListMaskY);
    target->BlitMasked(447, 508, pageSheet, downLit ? &kListDownLit : &kListDownImage, pageSheet, kListMaskX,
                       kListMaskY);
    if (upLit || downLit)
        target->Blit(422, 421, pageSheet, &kMark);

    // Reset and delete all.
    const struct { int32_t item, x, sheetX; } buttons[] = {{kReset, 205, 148}, {kDeleteAll, 47, 0}};
    for (const auto& b : buttons) {
        if (hovered == b.item) {
            target->Blit(22, 481, pageSheet, &kMark);
            const Rect lit{b.sheetX, 850, b.sheetX + kLabelWidth, 875};
            target->BlitMasked(b.x, 503, pageSheet, &lit, pageSheet, 0, kLabelMaskY);
        } else {
            const Rect half{b.sheetX, 700, b.sheetX + kLabelWidth, 725};
            target->BlitMaskedOpacity(b.x, 503, pageSheet, &half, pageSheet, 0, kLabelMaskY, kHalf);
        }
    }

    // The pairs: the selected option full, the other half; a hovered one is left for the hover.
    for (int32_t row = 0; row < int32_t(std::size(kPairs)); ++row) {
        const Pair& p = kPairs[row];
        const int32_t selected = SelectedOption(row, s);
        const struct { int32_t item, x, sheetX; } options[] = {{p.left, p.leftX, 0}, {p.right, p.rightX, 148}};
        for (const auto& o : options) {
            // DrawHover draws this option lit, and its masked edges would otherwise show the
            // normal label beneath.
            if (o.item == hovered)
                continue;
            const Rect label{o.sheetX, p.sheetY, o.sheetX + kLabelWidth, p.sheetY + kLabelHeight};
            if (o.item == selected)
                target->BlitMasked(o.x, p.y, pageSheet, &label, pageSheet, 0, kLabelMaskY);
            else
                target->BlitMaskedOpacity(o.x, p.y, pageSheet, &label, pageSheet, 0, kLabelMaskY, kHalf);
        }
    }

    // The face box with the settings' face drawn in itself.
    target->BlitMaskedOpacity(447, 443, pageSheet, &kTrack, pageSheet, kTrackMaskX, kTrackMaskY, kHalf);
    DrawText(target, font, font.face, 0xFFFFFF, kFaceRegion, 451, 447);

    // A dragged slider is left to DragSlider, which draws it active. -1 matches no slider, so all
    // are drawn.
    DrawSliders(target, state == kStateDrag ? dragSlider : -1);
    DrawFontList(target, hovered);
}

// Rebuilds the page on the back buffer and lays the highlights over it. The order matters: the
// wipe removes the previous mark and highlight, and DrawPage would paint over anything drawn
// earlier.
void ConfigScreen::DrawHover() {
    DrawingSurface* back = CurrentScreenCalls().BackBuffer();
    if (!back || !pageSheet)
        return;
    const int32_t h = items.hover;
    back->Blit(kHoverRegion.left, kHoverRegion.top, pageSheet, &kHoverRegion);
    DrawPage(back, h);
    for (const Pair& p : kPairs) {
        if (h != p.left && h != p.right)
            continue;
        back->Blit(p.markX, p.y - 22, pageSheet, &kMark);
        const int32_t sheetX = h == p.left ? 0 : 148;
        const Rect lit{sheetX, p.litY, sheetX + kLabelWidth, p.litY + kLabelHeight};
        back->BlitMasked(h == p.left ? p.leftX : p.rightX, p.y, pageSheet, &lit, pageSheet, 0, kLabelMaskY);
    }
    if (const Slider* s = FindSlider(h)) {
        back->Blit(s->markX, s->y - 22, pageSheet, &kMark);
        DrawSlider(back, h, 1);
    }
    if (h == kBack)
        back->BlitMasked(kBackX, kBackY, pageSheet, &kBackLit, pageSheet, kBackMaskX, kBackMaskY);
    if (h == kBackKeys)
        back->BlitMasked(558, 20, pageSheet, &kBackKeysLit, pageSheet, 516, 820);
    if (h >= kFirstFontRow && h < kFirstFontRow + 3) {
        back->Blit(422, 421, pageSheet, &kMark);
        // Follows the row positions of DrawFontList: item 41 gives y 475, item 43 gives 515.
        // Multiplying tints the row without hiding its text.
        back->BlitMultiply(478, 20 * h - 345, pageSheet, &kListRowLight);
    }
    if (h != kBack)
        back->BlitMaskedOpacity(kBackX, kBackY, pageSheet, &kBackHalf, pageSheet, kBackMaskX, kBackMaskY, kHalf);
}

void ConfigScreen::Present() { CurrentScreenCalls().Present(nullptr); }

void ConfigScreen::Layout() {
    ScreenCalls& calls = CurrentScreenCalls();
    // SetHitAreas looks at the state and would keep a box's two buttons if this were still a box
    // state.
    state = kStateLayout;
    SetHitAreas();
    // Holds the style as an item number, so style 2 is kept as 29; ChooseItem subtracts the 27
    // again.
    frameStyleItem = calls.Settings().frameStyle + 27;
    FindCurrentFont();
    font.face = BoxFontFace(calls.Settings());
    DrawPage(workSurface, -1);
    if (workSurface && pageSheet)
        workSurface->BlitMaskedOpacity(kBackX, kBackY, pageSheet, &kBackHalf, pageSheet, kBackMaskX, kBackMaskY,
                                       kHalf);
    calls.StartTransition(workSurface, 20);
    // With the transition done, the surface goes back to the plain page. DragSlider restores from
    // it and would otherwise bring back old bars and tracks.
    if (workSurface && pageSheet)
        workSurface->Blit(0, 0, pageSheet, nullptr);
    // A box's buttons are gone: no item of it stays picked.
    items = ConfirmItems();
    state = kStateIdle;
}

int32_t ConfigScreen::Run() {
    switch (state) {
    case kStateSetUp:
        Init();
        // Setting up and the first layout happen in the same step.
        [[fallthrough]];
    case kStateLayout:
        Layout();
        break;
    case kStateIdle:
        HandleInput();
        break;
    case kStateResetBox:
    case kStateDeleteBox:
        HandleConfirmInput();
        break;
    case kStateDrag:
        DragSlider();
        if (state != kStateDrag)
            return 0;  // the drag ended: nothing new to show
        break;
    default:
        break;
    }
    if (state != kStateSetUp)
        Present();
    return 0;
}

// Pushes the stored value to its channel; sliders other than the volumes have nothing to apply.
// The movie follows the music value, and just when withMovie is set.
void ConfigScreen::ApplySliderVolume(int32_t slider, int32_t withMovie) {
    ConfigCalls& media = CurrentConfigCalls();
    const int32_t v = SliderValue(slider);
    switch (slider) {
    case kMusic:
        media.SetMusicVolume(v);
        if (withMovie)
            media.SetMovieVolume(MovieVolume(v));
        break;
    case kEffect: media.SetEffectVolume(v); break;
    case kVoice: media.SetVoiceVolume(v); break;
    default: break;
    }
}

// Called when leaving, which also brings the movie volume up to date after a drag, where it is not
// touched.
void ConfigScreen::ApplyVolumes() {
    ApplySliderVolume(kMusic, 1);
    ApplySliderVolume(kEffect, 1);
    ApplySliderVolume(kVoice, 1);
}

void ConfigScreen::OpenBox(const ConfirmBoxUse& use) {
    ScreenCalls& calls = CurrentScreenCalls();
    box.Open(calls, use, calls.SystemMessage(use.message), font, items);
    // From the next step Run sends input to the box instead of the page.
    state = use.boxState;
}

void ConfigScreen::ChooseFace(int32_t row) {
    ConfigCalls& fonts = CurrentConfigCalls();
    const int32_t count = fonts.FontCount();
    if (count <= 0)
        return;
    while (fontTop < 0) fontTop += count;
    // Uses the same wrapped order as DrawFontList, so the row clicked is the name shown: with 4
    // fonts, top 3 and row 2 give font 1.
    const std::string name = fonts.FontName((fontTop % count + row) % count);
    SystemDataBlock& s = CurrentScreenCalls().Settings();
    char field[32];
    CopyFaceName(field, name.c_str());
    // Clears the whole field first, so no tail of a longer name remains. The field must hold at
    // least the 32 bytes copied next.
    std::memset(s.fontFace, 0, sizeof s.fontFace);
    std::memcpy(s.fontFace, field, sizeof field);
    font.face = BoxFontFace(s);
}

void ConfigScreen::ScrollList(int32_t delta) {
    if (CurrentConfigCalls().FontCount() <= 0)
        return;
    // May leave the range in either direction; DrawFontList wraps it.
    fontTop += delta;
    DrawingSurface* back = CurrentScreenCalls().BackBuffer();
    if (back && pageSheet)
        DrawFontList(back, items.hover);
    // Without this the same wheel code would scroll again in the next step.
    CurrentScreenCalls().Input().Consume();
    DrawHover();
}

// Returns 1 when the caller should redraw the page, and 0 when the screen was left or a box
// opened, since a redraw would then cover what is shown.
int32_t ConfigScreen::ChooseItem(int32_t item) {
    ScreenCalls& calls = CurrentScreenCalls();
    SystemDataBlock& s = calls.Settings();
    if (item == 0 || item == 1) {
        const int32_t on = item == 0 ? 1 : 0;
        // The display is switched just on a real change; choosing the active option leaves the
        // window alone.
        if (s.fullScreen != on)
            calls.SetFullScreen(on);
        s.fullScreen = uint8_t(on);
        return 1;
    }
    for (const OptionValue& o : kOptionValues)
        if (o.item == item) {
            reinterpret_cast<uint8_t*>(&s)[o.offset] = o.value;
            return 1;
        }
    if (FindSlider(item)) {
        const InputState& in = calls.Input();
        // The value is taken from where the click landed, so the bar jumps there at once.
        SetSliderValue(item, ClickValue(item, in.cursorX, in.cursorY));
        ApplySliderVolume(item, 1);
        return 1;
    }
    switch (item) {
    case kBack:
        ApplyVolumes();
        calls.SelectInstalledFace(BoxFontFace(s).c_str());
        Leave();
        return 0;
    case kBackKeys:
        calls.SelectInstalledFace(BoxFontFace(s).c_str());
        calls.ApplyTextColors();
        calls.SetFrameStyle(frameStyleItem - 27);
        // Stores the style that was just applied, so settings and display agree after leaving.
        s.frameStyle = frameStyleItem - 27;
        Leave();
        return 0;
    case kReset:
        OpenBox(kConfigResetBox);
        return 0;
    case kDeleteAll:
        OpenBox(kConfigDeleteBox);
        return 0;
    case kListUp:
    case kListDown:
        if (CurrentConfigCalls().FontCount() > 0)
            fontTop += item == kListUp ? -5 : 5;
        return 1;
    default:
        break;
    }
    if (item >= kFirstFontRow && item < kFirstFontRow + 3) {
        ChooseFace(item - kFirstFontRow);
        return 1;
    }
    return 1;
}

// Changes no value yet: the first one is read from the cursor in the next step.
void ConfigScreen::BeginSliderDrag(int32_t slider) {
    dragSlider = slider;
    state = kStateDrag;
}

void ConfigScreen::DragSlider() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    in.Update();
    const Slider* s = FindSlider(dragSlider);
    // Releasing the button ends the drag and keeps the value of the last step.
    if (!s || !in.IsLeftHeld()) {
        state = kStateIdle;
        dragSlider = -1;
        return;
    }
    in.HitTest(calls.MainWindow());  // reads the cursor position
    SetSliderValue(dragSlider, DragValue(dragSlider, in.cursorX));
    DrawingSurface* back = calls.BackBuffer();
    if (back && workSurface && pageSheet) {
        const Rect area{s->x, s->y, s->x + 306, s->y + 25};
        // Wipes the old track and bar first, as a bar that got shorter would otherwise leave its
        // longer end visible.
        back->Blit(s->x, s->y, workSurface, &area);
        DrawSlider(back, dragSlider, 1);
    }
    // Sound channels follow the drag live, while the movie volume waits for the next full apply.
    ApplySliderVolume(dragSlider, 0);
}

void ConfigScreen::HandleInput() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    in.Update();
    const platform::WindowHandle window = calls.MainWindow();
    if (in.CursorMoved(window)) {
        const int32_t changed = screen_input::FollowCursor(in, window, items);
        // A held button starts a drag just when the cursor moves over a slider; a click without
        // movement goes through ChooseItem.
        if (in.IsLeftHeld() && FindSlider(items.hover)) {
            BeginSliderDrag(items.hover);
            return;
        }
        if (changed)
            DrawHover();
        return;
    }
    const InputCode code = in.GetCode();
    switch (code) {
    case kInputLeftButton:
    case 13:
        // ChooseItem may have opened a box or left the screen, and the page must not be drawn over
        // that.
        if (ChooseItem(items.hover) && state == kStateIdle)
            DrawHover();
        return;
    case kInputRightButton:
    case 27:
        ApplyVolumes();
        calls.SelectInstalledFace(BoxFontFace(calls.Settings()).c_str());
        Leave();
        return;
    case 33:
    case 34:
        // These codes move five rows, as the list buttons do; a wheel step moves one.
        ScrollList(code == 33 ? -5 : 5);
        return;
    case kInputWheelUp:
    case kInputWheelDown:
        ScrollList(code == kInputWheelUp ? -1 : 1);
        return;
    case 'F':
    case 'W':
        // The page shows the display option from the settings byte: it is set first.
        calls.Settings().fullScreen = code == 'F' ? 1 : 0;
        screen_input::SwitchDisplay(calls, code);
        return;
    case 37:
    case 39: {
        const int32_t item = items.keyIndex;
        const int32_t partner = PairPartner(item);
        if (partner >= 0) {
            items.previous = item;
            // Hover follows the key item, so highlight and confirming act on the same item
            // whichever device picked it.
            items.keyIndex = items.hover = partner;
        } else if (FindSlider(item)) {
            // Left lengthens the text-speed and auto-wait values, shortens the volumes.
            const int32_t step = IsVolume(item) ? (code == 37 ? -1 : 1) : (code == 37 ? 1 : -1);
            // May step past an end; SetSliderValue limits it.
            SetSliderValue(item, SliderValue(item) + step);
            ApplySliderVolume(item, 1);
        }
        DrawHover();
        return;
    }
    case 38:
    case 40:
        items.previous = items.keyIndex;
        items.keyIndex = items.hover = VerticalTarget(items.keyIndex, code, calls.Settings());
        DrawHover();
        return;
    default:
        break;
    }
    if (screen_input::HoldKeyItemOrFollow(in, window, items))
        DrawHover();
}

void ConfigScreen::HandleConfirmInput() {
    ScreenCalls& calls = CurrentScreenCalls();
    const int32_t chosen = box.HandleInput(calls, items);
    // Negative means the box is still waiting for an answer.
    if (chosen < 0)
        return;
    SystemDataBlock& s = calls.Settings();
    if (chosen == kYes && state == kStateResetBox) {
        // Read before SetDefaults overwrites the block that s refers to; otherwise a change of
        // display mode could not be noticed.
        const uint8_t wasFull = s.fullScreen;
        CurrentConfigCalls().SetDefaults();
        calls.SetDisplayMode(s.fullScreen ? 1 : 0);
        if (s.fullScreen != wasFull)
            calls.CentreWindow();
        // Just the music is adjusted at once; the other channels get their defaults from
        // ApplyVolumes on leaving by the back button.
        CurrentConfigCalls().SetMusicVolume(s.musicVolume);
        font.face = BoxFontFace(s);
    } else if (chosen == kYes && state == kStateDeleteBox) {
        // Clears progress, not preferences: flags, seen pictures and read marks go, then the save
        // slots, while volumes, font and display stay.
        std::memset(s.globalFlags, 0, sizeof s.globalFlags);
        std::memset(s.cgSeenFlags, 0, sizeof s.cgSeenFlags);
        std::memset(s.sceneFlags, 0, sizeof s.sceneFlags);
        std::memset(s.readMarks, 0, sizeof s.readMarks);
        CurrentConfigCalls().ResetAllSlots();
    }
    // The page is laid out and drawn again in the next step.
    state = kStateLayout;
}

void ConfigScreen::Leave() {
    ScreenCalls& calls = CurrentScreenCalls();
    // A returnScreen outside the known range leaves the current screen selected.
    if (returnScreen >= 0 && returnScreen <= kScreenQuit)
        calls.SetScreen(returnScreen);
    // Any target but the title is composed and faded in here, after SetScreen has chosen it.
    if (returnScreen != kScreenTitle)
        if (DrawingSurface* scene = calls.ComposeScreen())
            calls.StartTransition(scene, 20);
    // The surfaces are kept, so the next visit begins with a layout from the settings as they are
    // then, without Init.
    state = kStateLayout;
    dragSlider = -1;
    items = ConfirmItems();
    // Keeps the input that closed this page from acting on the next screen too.
    calls.Input().Consume();
}
