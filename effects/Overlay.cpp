/*
 * Runs eye blinks, mouth sprites and full animations over the back buffer. A start method looks up
 * a record by name, copies its geometry into a slot and marks the slot active; drawing then sends
 * a frame of each active slot through DrawSlotFrame and colour-filters the rectangle it covered.
 * Blinks advance on two window timers per slot, a start delay followed by a frame tick, while full
 * animations advance inside their draw call by comparing the clock with stored deadlines. Slots
 * refer to sheets that nothing here releases, so a sheet has to outlive the active slots that use
 * it.
 */
#include "effects/Overlay.h"

#include <cstring>

#include "app/AppContext.h"
#include "app/SystemData.h"
#include "engine/DrawingSurface.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "script/DefineData.h"
#include "script/SaveData.h"

namespace {

// "a is later than b" on a clock that wraps every 49.7 days.
bool After(uint32_t a, uint32_t b) { return int32_t(a - b) > 0; }

// Folds ASCII letters only. The final comparison is true only when both strings ended together, so
// "s014" does not match "s0145".
bool SameNameNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char ca = *a, cb = *b;
        if (ca >= 'A' && ca <= 'Z') ca = char(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = char(cb - 'A' + 'a');
        if (ca != cb) return false;
    }
    return *a == *b;
}

// rand() mod range, 0 for an empty range.
int32_t RandomPart(int32_t range) { return range != 0 ? platform::Rand() % range : 0; }

// Gives null for a null surface or one of another kind. The slot can still become active then, but
// DrawSlotFrame skips it.
DrawingSurface* AsDrawing(Surface* s) { return dynamic_cast<DrawingSurface*>(s); }

// strncpy writes no terminator when the source fills the count, so the last byte is set by hand;
// longer names are cut to 259 characters.
void CopyName(char (&to)[260], const char* from) {
    std::strncpy(to, from, sizeof to - 1);
    to[sizeof to - 1] = 0;
}

// Each slot owns an even and an odd id: slot 0 has 2 and 3, slot 11 has 24 and 25. Both formulas
// must stay in step with kFirstBlinkTimer and kLastBlinkTimer, which StopMepachi(-1) uses to kill
// the whole range.
uint32_t BlinkStartTimerId(int32_t i) { return uint32_t(2 * i + 2); }
uint32_t BlinkFrameTimerId(int32_t i) { return uint32_t(2 * i + 3); }

}  // namespace

Overlay::Overlay() = default;

Overlay::~Overlay() { Release(); }

// The object is borrowed, not owned, and must outlive its binding. The pointer is never null,
// which is why the draw methods call through it unchecked.
void Overlay::SetServices(OverlayServices* s) { services = s ? s : &defaultServices; }

// --- eye blinks ---------------------------------------------------------------------

void Overlay::FillLayerSlot(AnimeSlot& slot, const AnimeRecord& r, DrawingSurface* sheet, int32_t layerX) {
    const int32_t w = sheet ? sheet->GetWidth() : 0;
    slot.sheet = sheet;
    slot.srcX = r.srcX;
    slot.srcY = r.srcY;
    slot.width = r.width;
    slot.height = r.height;
    // The mask lies half a sheet to the right of the picture: on a sheet 1600 wide, an offsetX of
    // 100 puts it at 900.
    slot.maskX = w / 2 + r.offsetX;
    slot.maskY = r.offsetY;
    slot.screenX = layerX + r.offsetX;
    // Rows are counted from source row 600, so a record with srcY 600 lands exactly at its offsetY
    // and one with srcY 650 lands 50 rows higher.
    slot.screenY = r.offsetY + 600 - r.srcY;
    slot.frame = 0;
}

void Overlay::StartMepachi(int32_t i, const char* name, Surface* layer, int32_t layerX) {
    if (i < 0 || i >= kBlinkSlots || !name || !*name)
        return;
    const AnimeRecord* r = g_DefineData.FindMepachiAnime(name);
    if (!r) {
        // An unknown name ends the blink already in this slot, whereas an empty name returned
        // above and left it running.
        StopMepachi(i);
        return;
    }
    AnimeSlot& slot = blink[i];
    FillLayerSlot(slot, *r, AsDrawing(layer), layerX);
    CopyName(slot.spriteName, name);
    const MepachiTiming t = timing ? *timing : MepachiTiming{};
    int32_t delay = RandomPart(t.randomRange) + t.baseDelay;
    // This one name skips the configured wait and begins its blink after 1 ms.
    if (SameNameNoCase(name, "s014"))
        delay = 1;
    // Slots past the routed timer ids would never blink: they get no timer at all.
    if (i < kTimedBlinkSlots)
        platform::SetTimer(g_AppContext.mainWindow, BlinkStartTimerId(i), uint32_t(delay));
    blinkActive[i] = 1;
}

void Overlay::StopMepachi(int32_t i) {
    if (i == -1) {
        // All twenty slots: a background load or a save restore ends every blink.
        for (int32_t& a : blinkActive) a = 0;
        for (uint32_t id = kFirstBlinkTimer; id <= kLastBlinkTimer; ++id)
            platform::KillTimer(g_AppContext.mainWindow, id);
        HideVolume();
        return;
    }
    if (i < 0 || i >= kBlinkSlots)
        return;
    blinkActive[i] = 0;
    if (i < kTimedBlinkSlots) {
        platform::KillTimer(g_AppContext.mainWindow, BlinkStartTimerId(i));
        platform::KillTimer(g_AppContext.mainWindow, BlinkFrameTimerId(i));
    }
}

// Window timers repeat, so the start timer is killed on its first tick and the frame timer takes
// over. The active check drops a tick that was already queued when the slot was stopped.
void Overlay::OnMepachiStartTimer(int32_t i) {
    if (i < 0 || i >= kTimedBlinkSlots || blinkActive[i] != 1)
        return;
    platform::KillTimer(g_AppContext.mainWindow, BlinkStartTimerId(i));
    platform::SetTimer(g_AppContext.mainWindow, BlinkFrameTimerId(i), uint32_t(timing ? timing->frameInterval : 0));
}

void Overlay::OnMepachiFrameTimer(int32_t i) {
    if (i < 0 || i >= kTimedBlinkSlots || blinkActive[i] != 1)
        return;
    // Ticks one to four move through blinkSequence; the fifth brings the counter to 5, which is
    // past its end, and the cycle goes back to waiting.
    if (++blink[i].frame >= kBlinkFrames) {
        StopMepachi(i);
        // Must follow StopMepachi, which clears the active flag and kills both timers; this sets
        // the flag again and arms a new start delay. The slot's geometry is reused as it stands.
        RestartMepachi(i);
    }
}

void Overlay::RestartMepachi(int32_t i) {
    if (i < 0 || i >= kBlinkSlots)
        return;
    const MepachiTiming t = timing ? *timing : MepachiTiming{};
    const int32_t delay = (t.randomRange > 0 ? platform::Rand() % t.randomRange : 1) + t.baseDelay;
    if (i < kTimedBlinkSlots)
        platform::SetTimer(g_AppContext.mainWindow, BlinkStartTimerId(i), uint32_t(delay));
    blinkActive[i] = 1;
    blink[i].frame = 0;
}

// Timers already set keep their old interval; new values count from the next start delay or frame
// timer.
void Overlay::SetMepachiTime(const MepachiTiming& t) {
    if (timing)
        *timing = t;
    else
        g_DefineData.timing = t;
}

Rect Overlay::ScreenRect(const AnimeSlot& s) const {
    return Rect{s.screenX, s.screenY, s.screenX + s.width, s.screenY + s.height};
}

// Frames are stacked downwards in the sheet: with srcY 600 and height 40, frame 2 is rows 680 to
// 720. The mask offset is separate because blinks and mouths share one mask for all frames, while
// full animations move the mask along with the frame.
void Overlay::DrawSlotFrame(const AnimeSlot& s, int32_t frame, int32_t maskDy) {
    DrawingSurface* back = g_AppContext.backBuffer;
    if (!back || !s.sheet)
        return;
    const Rect src{s.srcX, s.srcY + frame * s.height, s.srcX + s.width, s.srcY + frame * s.height + s.height};
    if (s.HasMask())
        back->BlitMultiplyMasked(s.screenX, s.screenY, s.sheet, &src, s.sheet, s.maskX, s.maskY + maskDy);
    else
        back->Blit(s.screenX, s.screenY, s.sheet, &src);
}

void Overlay::DrawMepachi() {
    if (g_SystemData.block.blinkAnimations == 0 || services->SelectWindowOpen())
        return;
    DrawingSurface* back = g_AppContext.backBuffer;
    if (!back)
        return;
    for (int32_t i = 0; i < kBlinkSlots; ++i) {
        if (!blinkActive[i])
            continue;
        const AnimeSlot& s = blink[i];
        // The counter indexes a five-entry table, so a value out of range falls back to entry 0. A
        // slot waiting for its start timer also stays at 0 and is still drawn.
        const int32_t counter = s.frame >= 0 && s.frame < kBlinkFrames ? s.frame : 0;
        const Rect rect = ScreenRect(s);
        if (s.HasMask()) {
            // The sprite is multiplied in: put the background under it first.
            if (DrawingSurface* bg = services->BackgroundImage())
                back->Blit(rect.left, rect.top, bg, &rect);
        }
        DrawSlotFrame(s, blinkSequence[counter], 0);
        // The fresh pixels have not been through the colour filter, so they would stand out from a
        // filtered picture.
        ApplyColorMode(rect);
    }
}

// --- mouth sprites ------------------------------------------------------------------

void Overlay::StartKuti(int32_t i, const char* name, Surface* layer, int32_t layerX) {
    if (!name || !*name || i < 0 || i >= kMouthSlots)
        return;
    // A failed lookup passes null on, and the record overload then switches the slot off.
    StartKuti(i, g_DefineData.FindKutiAnime(name), layer, layerX);
}

void Overlay::StartKuti(int32_t i, const AnimeRecord* record, Surface* layer, int32_t layerX) {
    if (i < 0 || i >= kMouthSlots)
        return;
    if (!record) {
        mouthActive[i] = 0;
        return;
    }
    FillLayerSlot(mouth[i], *record, AsDrawing(layer), layerX);
    mouthNextFrame[i] = platform::TimeGetTime() + uint32_t(mouthInterval);
    mouthActive[i] = 1;
}

void Overlay::StartKutiInGroup(int32_t i, const char* name, Surface* sheet, int32_t x, const char* group) {
    // The group starter counts members without a bound: only the 20 slots exist.
    if (!name || !*name || i < 0 || i >= kMouthSlots)
        return;
    const AnimeRecord* r = g_DefineData.FindKutiAnimeInGroup(name, group ? group : "");
    if (!r) {
        mouthActive[i] = 0;
        return;
    }
    AnimeSlot& s = mouth[i];
    s.sheet = AsDrawing(sheet);
    s.srcX = r->srcX;
    s.srcY = r->srcY;
    s.width = r->width;
    s.height = r->height;
    // Unlike FillLayerSlot, the mask origin is fixed at 0, 0 and offsetY is used directly as the
    // screen row, without the 600-row shift.
    s.maskX = 0;
    s.maskY = 0;
    s.screenX = x + r->offsetX;
    s.screenY = r->offsetY;
    s.frame = 0;
    mouthNextFrame[i] = platform::TimeGetTime() + uint32_t(mouthInterval);
    mouthActive[i] = 1;
}

void Overlay::ResetKuti() {
    if (g_SystemData.block.mouthAnimations == 0)
        return;
    for (int32_t i = 0; i < kMouthSlots; ++i) {
        if (!mouthActive[i])
            continue;
        AnimeSlot& s = mouth[i];
        // Leaves each active mouth on its first frame before the flags are cleared, so no
        // half-finished movement stays on the screen.
        DrawSlotFrame(s, 0, 0);
        s.frame = 0;
        ApplyColorMode(ScreenRect(s));
    }
    // All twenty: slots left set would be drawn again at every later line.
    for (int32_t& a : mouthActive) a = 0;
}

// --- full animations ----------------------------------------------------------------

void Overlay::StartFullAnime(int32_t i, const char* name, Surface* sheet, int32_t x) {
    // A group of more than ten members must not run past the slots.
    if (!name || !*name || i < 0 || i >= kFullSlots)
        return;
    // The slot number is part of the lookup. A failed lookup leaves whatever the slot was playing
    // untouched.
    const AnimeRecord* r = g_DefineData.FindFullAnime(i, name);
    // No frames: nothing to show, and the frame counter is taken modulo the count.
    if (!r || r->frames < 1)
        return;
    const uint32_t now = platform::TimeGetTime();
    AnimeSlot& s = full[i];
    s.sheet = AsDrawing(sheet);
    s.srcX = r->srcX;
    s.srcY = r->srcY;
    s.width = r->width;
    s.height = r->height;
    s.maskX = r->maskX;
    s.maskY = r->maskY;
    s.screenX = x + r->offsetX;
    s.screenY = r->offsetY + 600 - r->srcY;
    s.frames = r->frames;
    s.frameMs = r->frameMs;
    s.repeatMs = r->repeatMs;
    s.randomMs = r->randomMs;
    s.frame = 0;
    fullNextFrame[i] = now + uint32_t(s.frameMs);
    // Up to randomMs of delay before the first showing keeps animations started together from
    // running in step.
    s.nextStart = now + uint32_t(RandomPart(s.randomMs));
    fullActive[i] = 1;
}

void Overlay::StopFullAnime() {
    for (int32_t& a : fullActive) a = 0;
}

void Overlay::DrawFullAnime() {
    if (g_SystemData.block.fullAnimations != 1 || g_SaveData.Current().fullAnimeSwitch != 1)
        return;
    for (int32_t i = 0; i < kFullSlots; ++i) {
        AnimeSlot& s = full[i];
        if (!fullActive[i] || s.frames < 1)
            continue;
        const uint32_t now = platform::TimeGetTime();
        // Between runs the slot is not drawn at all.
        if (!After(now, s.nextStart))
            continue;
        if (After(now, fullNextFrame[i])) {
            ++s.frame;
            if (s.frame < s.frames) {
                fullNextFrame[i] = now + uint32_t(s.frameMs);
            } else if (s.frame == s.frames) {
                // The run is over: with repeatMs 2000, randomMs 0 and the clock at 5000, the next
                // run starts after 7000 and, at frameMs 100, its second frame is due after 7100.
                s.nextStart = now + uint32_t(s.randomMs > 0 ? platform::Rand() % s.randomMs : 0) + uint32_t(s.repeatMs);
                fullNextFrame[i] = s.nextStart + uint32_t(s.frameMs);
            }
            // Turns the count reached at the end of a run back to 0, so this call still draws
            // frame 0 once before the pause.
            s.frame %= s.frames;
        }
        DrawSlotFrame(s, s.frame, s.frame * s.height);
        ApplyColorMode(ScreenRect(s));
    }
}
